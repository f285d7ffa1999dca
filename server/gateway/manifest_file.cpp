#include "gateway/manifest_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace revodivi::gateway {

namespace {
constexpr auto kManifestObject = "velto-terminal-updates/production/latest.json";
} // namespace

ManifestFile::ManifestFile(const QString& storageRoot)
    : m_path(QDir(storageRoot).filePath(QString::fromLatin1(kManifestObject))) {}

bool ManifestFile::exists() const {
    return QFileInfo(m_path).isFile();
}

std::expected<void, std::string> ManifestFile::write(const QByteArray& manifest) const {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        return std::unexpected("the folder " + folder.toStdString() + " cannot be made");
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(manifest) != manifest.size() ||
        !file.commit()) {
        return std::unexpected(m_path.toStdString() +
                               " cannot be written: " + file.errorString().toStdString());
    }
    return {};
}

} // namespace revodivi::gateway
