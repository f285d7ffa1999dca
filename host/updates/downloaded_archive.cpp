#include "host/updates/downloaded_archive.h"

#include <system_error>

namespace revodivi::host {

DownloadedArchive::~DownloadedArchive() {
    // Nothing to report to: a file that cannot be removed stays in the
    // updater's own download folder.
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

} // namespace revodivi::host
