#include "terminal/ui/look/motion.h"

#include <QFile>
#include <QPointF>
#include <QProcess>
#include <QStandardPaths>

namespace revodivi::ui::look {

namespace {

/// gsettings reads dconf's file directly; anything slower than this is a
/// broken session, and the register then animates as usual.
constexpr int kGsettingsTimeoutMs = 300;

std::optional<bool> yesOrNo(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == u"1" || word == u"true" || word == u"yes" || word == u"on")
        return true;
    if (word == u"0" || word == u"false" || word == u"no" || word == u"off")
        return false;
    return std::nullopt;
}

/// One key of one section of a desktop INI file, without QSettings: its
/// escaping rules differ from the desktops' and a missing file must stay
/// missing rather than be created.
std::optional<QString> iniValue(const QString& path, QStringView section, QStringView key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inSection = line == QStringLiteral("[%1]").arg(section);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inSection && equals > 0 && QStringView(line).left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> firstIniValue(const QStringList& relativePaths, QStringView section,
                                     QStringView key) {
    for (const QString& relative : relativePaths) {
        const QString path =
            QStandardPaths::locate(QStandardPaths::GenericConfigLocation, relative);
        if (path.isEmpty())
            continue;
        if (auto value = iniValue(path, section, key))
            return value;
    }
    return std::nullopt;
}

std::optional<QString> gnomeEnableAnimations() {
    if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(u"GNOME", Qt::CaseInsensitive))
        return std::nullopt;
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations")});
    if (!process.waitForFinished(kGsettingsTimeoutMs) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(kGsettingsTimeoutMs);
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

std::optional<bool>& decision() {
    static std::optional<bool> value;
    return value;
}

} // namespace

bool wantsReducedMotion(const MotionSettings& settings) {
    if (settings.override) {
        if (const auto forced = yesOrNo(*settings.override))
            return *forced;
    }
    if (settings.gnomeEnableAnimations) {
        if (const auto enabled = yesOrNo(*settings.gnomeEnableAnimations))
            return !*enabled;
    }
    if (settings.kdeAnimationDurationFactor) {
        bool isNumber = false;
        const double factor = settings.kdeAnimationDurationFactor->toDouble(&isNumber);
        if (isNumber && factor >= 0)
            return factor == 0;
    }
    if (settings.gtkEnableAnimations) {
        if (const auto enabled = yesOrNo(*settings.gtkEnableAnimations))
            return !*enabled;
    }
    return false;
}

MotionSettings readMotionSettings() {
    MotionSettings settings;
    if (qEnvironmentVariableIsSet("REVODIVI_REDUCED_MOTION"))
        settings.override = qEnvironmentVariable("REVODIVI_REDUCED_MOTION");
    if (settings.override && yesOrNo(*settings.override))
        return settings;
    settings.gnomeEnableAnimations = gnomeEnableAnimations();
    settings.kdeAnimationDurationFactor =
        firstIniValue({QStringLiteral("kdeglobals")}, u"KDE", u"AnimationDurationFactor");
    settings.gtkEnableAnimations = firstIniValue(
        {QStringLiteral("gtk-4.0/settings.ini"), QStringLiteral("gtk-3.0/settings.ini")},
        u"Settings", u"gtk-enable-animations");
    return settings;
}

bool reducedMotion() {
    auto& value = decision();
    if (!value)
        value = wantsReducedMotion(readMotionSettings());
    return *value;
}

void overrideReducedMotion(std::optional<bool> reduced) {
    decision() = reduced;
}

int motionDuration(int milliseconds) {
    return reducedMotion() ? 0 : milliseconds;
}

QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace revodivi::ui::look
