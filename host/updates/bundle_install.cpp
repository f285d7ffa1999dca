#include "host/updates/bundle_install.h"

#include "host/updates/archive_extract.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <vector>

namespace revodivi::host {

namespace {

namespace fs = std::filesystem;

QString text(const fs::path& path) {
    return QString::fromLocal8Bit(path.c_str());
}

QString describe(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message().c_str());
}

bool isBundleName(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 4 && name.ends_with(".app");
}

} // namespace

std::error_code touchBundle(const fs::path& bundle) {
    std::error_code error;
    fs::last_write_time(bundle, fs::file_time_type::clock::now(), error);
    return error;
}

std::optional<fs::path> findApplicationBundle(const fs::path& root) {
    std::deque<fs::path> level{root};
    while (!level.empty()) {
        std::vector<fs::path> directories;
        for (const fs::path& directory : level) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(directory, error)) {
                std::error_code typeError;
                if (entry.is_directory(typeError) && !entry.is_symlink(typeError))
                    directories.push_back(entry.path());
            }
        }
        std::ranges::sort(directories);
        if (const auto bundle = std::ranges::find_if(directories, isBundleName);
            bundle != directories.end())
            return *bundle;
        level.assign(directories.begin(), directories.end());
    }
    return std::nullopt;
}

std::expected<void, QString> replaceBundle(const fs::path& installed, const fs::path& replacement,
                                           const fs::path& aside, const FinishInstall& finish) {
    std::error_code error;
    const fs::path previous = aside / installed.filename();
    fs::rename(installed, previous, error);
    if (error)
        return std::unexpected(QStringLiteral("The installed application %1 cannot be moved: %2")
                                   .arg(text(installed), describe(error)));

    QString failure;
    fs::rename(replacement, installed, error);
    if (error) {
        failure = QStringLiteral("The new application cannot be moved into place: %1")
                      .arg(describe(error));
    } else if (const std::error_code finished = finish ? finish(installed) : std::error_code();
               finished) {
        failure =
            QStringLiteral("The new application cannot be completed: %1").arg(describe(finished));
        // Out of the way again, so the old bundle can return to its place.
        fs::rename(installed, aside / "failed-update", error);
        if (error)
            return std::unexpected(
                QStringLiteral("%1; the new application could not be removed again: %2")
                    .arg(failure, describe(error)));
    }
    if (failure.isEmpty())
        return {};

    fs::rename(previous, installed, error);
    if (error)
        return std::unexpected(QStringLiteral("%1; the previous application is kept at %2: %3")
                                   .arg(failure, text(previous), describe(error)));
    return std::unexpected(failure);
}

namespace {

using Unpack = std::function<std::expected<void, QString>(const fs::path& destination)>;

std::expected<void, QString> installBundle(const Unpack& unpack, const fs::path& installed,
                                           const FinishInstall& finish) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(installed, error)))
        return std::unexpected(
            QStringLiteral("The installed application %1 was not found").arg(text(installed)));

    // Beside the installed bundle, so every move stays on one file system.
    QTemporaryDir work(text(installed.parent_path() / ".revodivi-update-XXXXXX"));
    if (!work.isValid())
        return std::unexpected(QStringLiteral("A working directory beside %1 cannot be made: %2")
                                   .arg(text(installed), work.errorString()));
    const fs::path root(QFile::encodeName(work.path()).toStdString());
    const fs::path unpacked = root / "unpacked";
    const fs::path aside = root / "previous";
    fs::create_directory(unpacked, error);
    if (!error)
        fs::create_directory(aside, error);
    if (error)
        return std::unexpected(
            QStringLiteral("A working directory cannot be made: %1").arg(describe(error)));

    if (auto extracted = unpack(unpacked); !extracted)
        return extracted;
    const auto bundle = findApplicationBundle(unpacked);
    if (!bundle)
        return std::unexpected(QStringLiteral("The update archive holds no application bundle"));

    auto replaced = replaceBundle(installed, *bundle, aside, finish);
    if (!replaced && !fs::exists(fs::symlink_status(installed, error)))
        work.setAutoRemove(false);
    return replaced;
}

} // namespace

std::expected<void, QString> installBundleArchive(QByteArrayView archive, const fs::path& installed,
                                                  const FinishInstall& finish) {
    return installBundle(
        [archive](const fs::path& destination) { return extractTarGz(archive, destination); },
        installed, finish);
}

std::expected<void, QString> installBundleArchiveFile(const fs::path& archive,
                                                      const fs::path& installed,
                                                      const FinishInstall& finish) {
    return installBundle(
        [&archive](const fs::path& destination) { return extractTarGzFile(archive, destination); },
        installed, finish);
}

} // namespace revodivi::host
