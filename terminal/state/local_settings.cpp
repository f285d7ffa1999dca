#include "terminal/state/local_settings.h"

#include "terminal/state/stored_json.h"

#include <QDir>
#include <QFileDevice>
#include <QStandardPaths>

namespace revodivi::state {

namespace {

bool readSettings(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray content = device.readAll();
    if (content.trimmed().isEmpty())
        return true;
    const Json object =
        Json::parse(content.constData(), content.constData() + content.size(), nullptr, false);
    if (!object.is_object())
        return false;
    for (const auto& [key, value] : object.items())
        if (value.is_string())
            map.insert(QString::fromStdString(key),
                       QString::fromStdString(value.get_ref<const std::string&>()));
    return true;
}

bool writeSettings(QIODevice& device, const QSettings::SettingsMap& map) {
    Json object = Json::object();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        object[entry.key().toStdString()] = entry.value().toString().toStdString();
    const std::string text = compactJsonText(object);
    if (device.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size()))
        return false;
    // The write only filled the buffer; what reached the disk shows after a
    // flush, and the save file's commit does not look.
    auto* file = qobject_cast<QFileDevice*>(&device);
    return file == nullptr || (file->flush() && file->error() == QFileDevice::NoError);
}

} // namespace

QSettings::Format localSettingsFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readSettings, writeSettings);
    return format;
}

QString defaultLocalSettingsFile() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("terminal-settings.json"));
}

} // namespace revodivi::state
