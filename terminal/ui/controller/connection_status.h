#pragma once

#include "terminal/ui/controller/register_state.h"

#include <QString>

namespace revodivi::ui {

enum class ConnectionStatus { Demo, Checking, Unpaired, Connected, ConnectionError, PairedOffline };
enum class Tone { Connected, Warning, Error, Neutral };

[[nodiscard]] ConnectionStatus connectionStatus(const RegisterState& state);
[[nodiscard]] Tone connectionTone(ConnectionStatus status);

/// The merchant name to show: the last refresh's, else the stored one.
[[nodiscard]] std::optional<QString> shownMerchantName(const RegisterState& state);

/// The connection strip's texts in the register's current locale.
struct ConnectionTexts {
    QString title;
    QString subtitle;
    QString action;
};
[[nodiscard]] ConnectionTexts connectionTexts(const RegisterState& state);

} // namespace revodivi::ui
