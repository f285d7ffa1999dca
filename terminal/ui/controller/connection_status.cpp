#include "terminal/ui/controller/connection_status.h"

#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

namespace {

const QString kSeparator = QStringLiteral(" · ");
const QString kNoLabel = QStringLiteral("—");

std::optional<QString> deviceLabel(const RegisterState& state) {
    const auto* credentials = presentCredentials(state.credentials);
    if (credentials == nullptr || credentials->deviceLabel.empty())
        return std::nullopt;
    return QString::fromStdString(credentials->deviceLabel);
}

} // namespace

ConnectionStatus connectionStatus(const RegisterState& state) {
    if (state.demoMode)
        return ConnectionStatus::Demo;
    if (credentialsLoading(state.credentials))
        return ConnectionStatus::Checking;
    if (presentCredentials(state.credentials) == nullptr)
        return ConnectionStatus::Unpaired;
    if (!state.online)
        return ConnectionStatus::PairedOffline;
    switch (state.verification) {
    case Verification::Connected:
        return ConnectionStatus::Connected;
    case Verification::Failed:
        return ConnectionStatus::ConnectionError;
    case Verification::Idle:
    case Verification::Checking:
        break;
    }
    return ConnectionStatus::Checking;
}

Tone connectionTone(ConnectionStatus status) {
    switch (status) {
    case ConnectionStatus::Connected:
        return Tone::Connected;
    case ConnectionStatus::ConnectionError:
        return Tone::Error;
    case ConnectionStatus::Demo:
        return Tone::Neutral;
    case ConnectionStatus::Checking:
    case ConnectionStatus::Unpaired:
    case ConnectionStatus::PairedOffline:
        break;
    }
    return Tone::Warning;
}

std::optional<QString> shownMerchantName(const RegisterState& state) {
    if (state.merchantName && !state.merchantName->empty())
        return QString::fromStdString(*state.merchantName);
    const auto* credentials = presentCredentials(state.credentials);
    if (credentials != nullptr && credentials->merchantName && !credentials->merchantName->empty())
        return QString::fromStdString(*credentials->merchantName);
    return std::nullopt;
}

ConnectionTexts connectionTexts(const RegisterState& state) {
    const Locale locale = state.locale;
    const auto t = [locale](TextKey key) { return text(locale, key); };
    const std::optional<QString> label = deviceLabel(state);
    const QString registerWithLabel = t(TextKey::register_) + u' ' + label.value_or(kNoLabel);
    const QString registerOrPairAgain =
        label ? t(TextKey::register_) + u' ' + *label : t(TextKey::pairAgain);

    ConnectionTexts texts;
    switch (connectionStatus(state)) {
    case ConnectionStatus::Connected:
        texts = {shownMerchantName(state).value_or(t(TextKey::pairedRevodivi)),
                 t(TextKey::merchantConnected) + kSeparator + registerWithLabel,
                 t(TextKey::switchMerchant)};
        break;
    case ConnectionStatus::PairedOffline:
        texts = {shownMerchantName(state).value_or(t(TextKey::pairedRevodivi)),
                 t(TextKey::pairedOffline) + kSeparator + registerWithLabel,
                 t(TextKey::switchMerchant)};
        break;
    case ConnectionStatus::ConnectionError:
        texts = {t(TextKey::connectionError), registerOrPairAgain, t(TextKey::pairAgain)};
        break;
    case ConnectionStatus::Demo:
        texts = {t(TextKey::demoStatus), t(TextKey::connectMerchant), t(TextKey::connectMerchant)};
        break;
    case ConnectionStatus::Checking:
    case ConnectionStatus::Unpaired:
        texts = {t(TextKey::checkingMerchant), registerOrPairAgain, t(TextKey::pairAgain)};
        break;
    }
    if (state.appVersion)
        texts.subtitle += kSeparator + t(TextKey::versionLabel) + u' ' + *state.appVersion;
    return texts;
}

} // namespace revodivi::ui
