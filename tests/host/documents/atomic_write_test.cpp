#include "host/documents/atomic_write.h"
#include "tests/host/documents/document_test_support.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <csignal>

namespace revodivi::host {
namespace {

namespace fs = std::filesystem;
using testing::fileBytes;
using testing::permissionBits;
using testing::writeFileBytes;

class AtomicWriteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_directory.isValid()); }

    [[nodiscard]] fs::path path(const char* name) const {
        return fs::path(m_directory.path().toStdString()) / name;
    }

    QTemporaryDir m_directory;
};

TEST_F(AtomicWriteTest, PendingSiblingReplacesTheExtension) {
    EXPECT_EQ(pendingPath("/data/offline-queue.velto"), fs::path("/data/offline-queue.pending"));
    EXPECT_EQ(pendingPath("register-draft.velto"), fs::path("register-draft.pending"));
}

TEST_F(AtomicWriteTest, CreatesOwnerOnlyFileWhateverTheUmask) {
    const mode_t previous = ::umask(0);
    const auto written = atomicWrite(path("a.velto"), "content");
    ::umask(previous);
    ASSERT_TRUE(written.has_value()) << written.error().toStdString();
    EXPECT_EQ(fileBytes(path("a.velto")), "content");
    EXPECT_EQ(permissionBits(path("a.velto")), 0600U);
    EXPECT_FALSE(fs::exists(path("a.pending")));
}

TEST_F(AtomicWriteTest, ReplacesTheWholeContentAndTruncatesAStalePendingFile) {
    writeFileBytes(path("a.velto"), std::string(1000, 'o'));
    writeFileBytes(path("a.pending"), std::string(5000, 's'));
    ASSERT_TRUE(atomicWrite(path("a.velto"), "new").has_value());
    EXPECT_EQ(fileBytes(path("a.velto")), "new");
    EXPECT_FALSE(fs::exists(path("a.pending")));
}

TEST_F(AtomicWriteTest, FailedRenameNamesTheCallAndLeavesTheTargetAlone) {
    // A non-empty directory cannot be replaced by a file.
    fs::create_directories(path("a.velto") / "inside");
    const auto written = atomicWrite(path("a.velto"), "new");
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().startsWith(QLatin1String("rename of ")))
        << written.error().toStdString();
    EXPECT_TRUE(fs::is_directory(path("a.velto") / "inside"));
    EXPECT_EQ(fileBytes(path("a.pending")), "new") << "the pending file stays for the next save";
}

TEST_F(AtomicWriteTest, FailedOpenNamesThePendingFile) {
    const auto written = atomicWrite(path("missing") / "a.velto", "new");
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().startsWith(QLatin1String("open of ")));
    EXPECT_TRUE(written.error().contains(QLatin1String("a.pending")));
}

// A write that runs out of room (here: the file size limit) must not reach
// the document. Run in a child so the limit stays there.
TEST_F(AtomicWriteTest, FailedWriteLeavesTheCurrentFileUntouched) {
    writeFileBytes(path("a.velto"), "old content");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto written = atomicWrite(path("a.velto"), std::string(100000, 'n'));
        const bool reported =
            !written.has_value() && written.error().startsWith(QLatin1String("write of "));
        ::_exit(reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write failure was not reported as such";
    EXPECT_EQ(fileBytes(path("a.velto")), "old content");
}

} // namespace
} // namespace revodivi::host
