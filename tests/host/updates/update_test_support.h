#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace revodivi::host::testing {

namespace fs = std::filesystem;

/// A key pair made by the real minisign tool, without a password.
struct SigningKey {
    QString publicKeyFile;
    QString secretKeyFile;

    /// The updater's setting: base64 of the whole public-key file.
    [[nodiscard]] QString configKey() const;
};

[[nodiscard]] QString minisignExecutable();

/// Generates a key pair in `directory` (which must exist).
[[nodiscard]] SigningKey generateSigningKey(const QString& directory);

/// The text of the signature file minisign writes for `data`; without a
/// `trustedComment`, minisign's own (the older release tool's form).
[[nodiscard]] QByteArray minisignSignature(const SigningKey& key, const QByteArray& data,
                                           const QString& workDirectory, bool legacy = false,
                                           const std::string& trustedComment = {});

/// The trusted comment of a signature file (base64 of it, as manifests hold
/// it).
[[nodiscard]] std::string trustedCommentOf(const QString& signatureBase64);

[[nodiscard]] QString base64(const QByteArray& bytes);
[[nodiscard]] QByteArray readFile(const fs::path& path);
void writeFile(const fs::path& path, const QByteArray& bytes);

/// An application bundle: its executable holding `marker`, a library
/// directory with a link to the executable, and `padding` bytes of filler
/// so archives span several network chunks.
void writeBundle(const fs::path& bundle, const QByteArray& marker, qsizetype padding = 0);

/// Everything below `root`, hidden entries too, by its path relative to
/// `root`: files with their content, folders (ending in "/") empty. A
/// snapshot to compare before and after.
[[nodiscard]] std::map<std::string, QByteArray> filesBelow(const fs::path& root);

/// The executable's content of the bundle at `bundle`.
[[nodiscard]] QByteArray bundleMarker(const fs::path& bundle);

/// `bundle` packed the way releases are.
[[nodiscard]] QByteArray packBundle(const fs::path& bundle, const fs::path& workDirectory);

/// One member of a hand-made archive.
struct Member {
    enum class Kind { File, Directory, SymbolicLink, HardLink, CharacterDevice };
    std::string name;
    Kind kind = Kind::File;
    /// File content, or the link's target.
    std::string data;
};

/// A gzip tar archive with exactly `members`, names unchanged.
[[nodiscard]] QByteArray craftTarGz(const std::vector<Member>& members);

} // namespace revodivi::host::testing
