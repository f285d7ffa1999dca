#pragma once

#include <QEasingCurve>
#include <QString>

#include <optional>

namespace revodivi::ui::look {

/// Whether the platform asks for reduced motion. Read once, then kept.
/// REVODIVI_REDUCED_MOTION=1 or 0 decides over the desktop's setting.
[[nodiscard]] bool reducedMotion();

/// Replaces what the platform said, or with nullopt asks it again on the
/// next call (tests and tools).
void overrideReducedMotion(std::optional<bool> reduced);

/// An animation's duration: `milliseconds`, or 0 (finished at once) under
/// reduced motion.
[[nodiscard]] int motionDuration(int milliseconds);

/// The web's "ease-out": cubic Bézier (0, 0, 0.58, 1).
[[nodiscard]] QEasingCurve easeOut();

/// What the desktop says, as read from its settings. Each is absent when
/// that source was not found.
struct MotionSettings {
    /// REVODIVI_REDUCED_MOTION.
    std::optional<QString> override;
    /// KDE: AnimationDurationFactor of [KDE] in kdeglobals.
    std::optional<QString> kdeAnimationDurationFactor;
    /// GTK: gtk-enable-animations of [Settings] in gtk-3.0 or gtk-4.0's
    /// settings.ini.
    std::optional<QString> gtkEnableAnimations;
    /// GNOME: the enable-animations key of org.gnome.desktop.interface.
    std::optional<QString> gnomeEnableAnimations;
};

/// The decision, first source that gives a clear answer wins: the
/// override, then GNOME, KDE and GTK.
[[nodiscard]] bool wantsReducedMotion(const MotionSettings& settings);

/// Reads the sources of this machine and session.
[[nodiscard]] MotionSettings readMotionSettings();

} // namespace revodivi::ui::look
