#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <string>

namespace revodivi::gateway {

// The release manifest terminals check, production/latest.json of the
// updates bucket under the public storage root.
class ManifestFile {
public:
    explicit ManifestFile(const QString& storageRoot);

    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] bool exists() const;
    // Replaces the file whole: a reader sees the old manifest or the new one.
    [[nodiscard]] std::expected<void, std::string> write(const QByteArray& manifest) const;

private:
    QString m_path;
};

} // namespace revodivi::gateway
