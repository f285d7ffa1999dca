#include "terminal/updates/update_texts.h"

#include "terminal/ui/text/register_texts.h"

namespace revodivi::updates {

using ui::TextKey;
using Kind = UpdateState::Kind;

QString progressText(std::optional<int> percent) {
    if (!percent)
        return {};
    return QStringLiteral(" · %1%").arg(*percent);
}

std::optional<QString> bannerText(const UpdateState& state, ui::Locale locale) {
    switch (state.kind) {
    case Kind::Idle:
    case Kind::Current:
        return std::nullopt;
    case Kind::Checking:
        return ui::text(locale, TextKey::updateChecking);
    case Kind::Downloading:
        return ui::fill(
            ui::text(locale, TextKey::updateDownloading),
            {{u"{version}", state.version}, {u"{progress}", progressText(state.percent)}});
    case Kind::Ready:
        return ui::fill(ui::text(locale, TextKey::updateReady), {{u"{version}", state.version}});
    case Kind::Installing:
        return ui::fill(ui::text(locale, TextKey::updateInstalling),
                        {{u"{version}", state.version}});
    case Kind::Error:
        return ui::text(locale, TextKey::updateError);
    }
    return std::nullopt;
}

std::optional<QString> readyText(const UpdateState& state, ui::Locale locale) {
    if (state.kind != Kind::Ready)
        return std::nullopt;
    return bannerText(state, locale);
}

bool showsUpdateDot(const UpdateState& state) {
    return state.kind == Kind::Ready;
}

QString edgeTabLabel(const UpdateState& state, ui::Locale locale) {
    const QString expand = ui::text(locale, TextKey::expand);
    const auto ready = readyText(state, locale);
    return ready ? expand + QStringLiteral(" · ") + *ready : expand;
}

QString edgeTabToolTip(const UpdateState& state, ui::Locale locale) {
    return readyText(state, locale).value_or(ui::text(locale, TextKey::expand));
}

} // namespace revodivi::updates
