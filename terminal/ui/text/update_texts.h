#pragma once

#include "terminal/ui/text/locale.h"
#include "terminal/updates/update_state.h"

#include <QString>

#include <optional>

namespace revodivi::ui {

// What the register's layouts say about an update, in the locale. The
// banner, the compact bar's ready button and the edge tab all take their
// texts from here, so the three never disagree about a version.

/// "" while no length is known, else " · " with the percent and "%", in
/// ASCII digits in both languages.
[[nodiscard]] QString progressText(std::optional<int> percent);

/// The banner's sentence; none while the banner is hidden (idle, current).
[[nodiscard]] std::optional<QString> bannerText(const updates::UpdateState& state, Locale locale);

/// The "update ready" sentence with its version; none unless ready. The
/// compact bar shows its update button, labelled and titled with this,
/// exactly when there is one.
[[nodiscard]] std::optional<QString> readyText(const updates::UpdateState& state, Locale locale);

/// The edge tab carries its update dot while an update is ready.
[[nodiscard]] bool showsUpdateDot(const updates::UpdateState& state);

/// The edge tab's accessible label: "expand", and with an update ready
/// " · " and the ready sentence.
[[nodiscard]] QString edgeTabLabel(const updates::UpdateState& state, Locale locale);

/// The edge tab's tooltip: the ready sentence, else "expand".
[[nodiscard]] QString edgeTabToolTip(const updates::UpdateState& state, Locale locale);

} // namespace revodivi::ui
