#pragma once

#include <QSettings>
#include <QString>

#include <optional>

namespace revodivi::ui {

inline constexpr auto kLocaleSettingKey = "velto-terminal-locale";

/// Where the register keeps the cashier's language between runs.
class LocaleStore {
public:
    virtual ~LocaleStore() = default;
    [[nodiscard]] virtual std::optional<QString> read() const = 0;
    virtual void write(const QString& word) = 0;
};

/// The locale in the terminal's local settings file.
class SettingsLocaleStore final : public LocaleStore {
public:
    SettingsLocaleStore(QString file, QSettings::Format format)
        : m_file(std::move(file))
        , m_format(format) {}

    [[nodiscard]] std::optional<QString> read() const override {
        const QSettings settings(m_file, m_format);
        const QVariant value = settings.value(QLatin1String(kLocaleSettingKey));
        if (!value.isValid())
            return std::nullopt;
        return value.toString();
    }

    void write(const QString& word) override {
        QSettings settings(m_file, m_format);
        settings.setValue(QLatin1String(kLocaleSettingKey), word);
        settings.sync();
    }

private:
    QString m_file;
    QSettings::Format m_format;
};

} // namespace revodivi::ui
