#include "tests/host/updates/update_test_support.h"

#include "host/updates/archive_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <memory>

namespace revodivi::host::testing {

QString SigningKey::configKey() const {
    return base64(readFile(fs::path(publicKeyFile.toStdString())));
}

QString minisignExecutable() {
    const QString path = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    EXPECT_FALSE(path.isEmpty()) << "minisign is not installed (scripts/bootstrap.sh installs it)";
    return path;
}

namespace {

void runMinisign(const QStringList& arguments) {
    QProcess process;
    process.start(minisignExecutable(), arguments);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace

SigningKey generateSigningKey(const QString& directory) {
    SigningKey key{.publicKeyFile = QDir(directory).filePath(QStringLiteral("release.pub")),
                   .secretKeyFile = QDir(directory).filePath(QStringLiteral("release.key"))};
    runMinisign({QStringLiteral("-G"), QStringLiteral("-p"), key.publicKeyFile,
                 QStringLiteral("-s"), key.secretKeyFile, QStringLiteral("-W")});
    return key;
}

QByteArray minisignSignature(const SigningKey& key, const QByteArray& data,
                             const QString& workDirectory, bool legacy,
                             const std::string& trustedComment) {
    const QString file = QDir(workDirectory).filePath(QStringLiteral("signed.bin"));
    const QString signature = file + QStringLiteral(".minisig");
    writeFile(fs::path(file.toStdString()), data);
    QStringList arguments{QStringLiteral("-S"),
                          QStringLiteral("-s"),
                          key.secretKeyFile,
                          QStringLiteral("-m"),
                          file,
                          QStringLiteral("-x"),
                          signature};
    if (legacy)
        arguments << QStringLiteral("-l");
    if (!trustedComment.empty())
        arguments << QStringLiteral("-t") << QString::fromStdString(trustedComment);
    runMinisign(arguments);
    return readFile(fs::path(signature.toStdString()));
}

std::string trustedCommentOf(const QString& signatureBase64) {
    const QByteArray line = QByteArray::fromBase64(signatureBase64.toLatin1()).split('\n').value(2);
    const QByteArray prefix = "trusted comment: ";
    EXPECT_TRUE(line.startsWith(prefix)) << line.toStdString();
    return line.mid(prefix.size()).toStdString();
}

QString base64(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray readFile(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll();
}

void writeFile(const fs::path& path, const QByteArray& bytes) {
    fs::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    file.write(bytes);
}

void writeBundle(const fs::path& bundle, const QByteArray& marker, qsizetype padding) {
    writeFile(bundle / "revodivi", marker);
    fs::permissions(bundle / "revodivi", fs::perms::owner_exec, fs::perm_options::add);
    fs::create_directories(bundle / "lib");
    fs::create_symlink("../revodivi", bundle / "lib" / "revodivi-link");
    if (padding > 0) {
        QByteArray filler(padding, Qt::Uninitialized);
        // Random, so gzip cannot shrink the archive below the chunk size.
        QRandomGenerator generator(7);
        for (char& byte : filler)
            byte = static_cast<char>(generator.bounded(256));
        writeFile(bundle / "lib" / "filler.bin", filler);
    }
}

std::map<std::string, QByteArray> filesBelow(const fs::path& root) {
    std::map<std::string, QByteArray> files;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(root, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().lexically_relative(root).string();
        if (entry->is_directory())
            files.emplace(name + "/", QByteArray());
        else
            files.emplace(name, readFile(entry->path()));
    }
    EXPECT_FALSE(error) << error.message();
    return files;
}

QByteArray bundleMarker(const fs::path& bundle) {
    return readFile(bundle / "revodivi");
}

QByteArray packBundle(const fs::path& bundle, const fs::path& workDirectory) {
    const fs::path archive = workDirectory / "bundle.tar.gz";
    const auto packed = packTarGz(bundle, archive);
    EXPECT_TRUE(packed.has_value()) << (packed ? std::string() : packed.error().toStdString());
    return readFile(archive);
}

QByteArray craftTarGz(const std::vector<Member>& members) {
    QByteArray output(4 * 1024 * 1024, '\0');
    size_t used = 0;
    const std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                         &archive_write_free);
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_open_memory(writer.get(), output.data(), static_cast<size_t>(output.size()),
                              &used);
    for (const Member& member : members) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(
            archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), member.name.c_str());
        archive_entry_set_perm(entry.get(), 0755);
        archive_entry_set_size(entry.get(), 0);
        switch (member.kind) {
        case Member::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(member.data.size()));
            break;
        case Member::Kind::Directory:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case Member::Kind::SymbolicLink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), member.data.c_str());
            break;
        case Member::Kind::HardLink:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), member.data.c_str());
            break;
        case Member::Kind::CharacterDevice:
            archive_entry_set_filetype(entry.get(), AE_IFCHR);
            archive_entry_set_rdev(entry.get(), 0x0103);
            break;
        }
        EXPECT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK) << member.name;
        if (member.kind == Member::Kind::File && !member.data.empty())
            archive_write_data(writer.get(), member.data.data(), member.data.size());
    }
    archive_write_close(writer.get());
    output.resize(static_cast<qsizetype>(used));
    return output;
}

} // namespace revodivi::host::testing
