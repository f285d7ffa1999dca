#include "terminal/ui/text/update_texts.h"

#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

using updates::UpdateState;
using Kind = UpdateState::Kind;

QString progressText(std::optional<int> percent) {
    if (!percent)
        return {};
    return QStringLiteral(" · %1%").arg(*percent);
}

std::optional<QString> bannerText(const UpdateState& state, Locale locale) {
    switch (state.kind) {
    case Kind::Idle:
    case Kind::Current:
        return std::nullopt;
    case Kind::Checking:
        return text(locale, TextKey::updateChecking);
    case Kind::Downloading:
        return fill(text(locale, TextKey::updateDownloading),
                    {{u"{version}", state.version}, {u"{progress}", progressText(state.percent)}});
    case Kind::Ready:
        return fill(text(locale, TextKey::updateReady), {{u"{version}", state.version}});
    case Kind::Installing:
        return fill(text(locale, TextKey::updateInstalling), {{u"{version}", state.version}});
    case Kind::Error:
        return text(locale, TextKey::updateError);
    }
    return std::nullopt;
}

std::optional<QString> readyText(const UpdateState& state, Locale locale) {
    if (state.kind != Kind::Ready)
        return std::nullopt;
    return bannerText(state, locale);
}

bool showsUpdateDot(const UpdateState& state) {
    return state.kind == Kind::Ready;
}

QString edgeTabLabel(const UpdateState& state, Locale locale) {
    const QString expand = text(locale, TextKey::expand);
    const auto ready = readyText(state, locale);
    return ready ? expand + QStringLiteral(" · ") + *ready : expand;
}

QString edgeTabToolTip(const UpdateState& state, Locale locale) {
    return readyText(state, locale).value_or(text(locale, TextKey::expand));
}

} // namespace revodivi::ui
