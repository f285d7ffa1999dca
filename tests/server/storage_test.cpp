#include "support/backend_test.h"

#include <QDir>
#include <QFile>

namespace revodivi::gateway::test {
namespace {

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(BackendEnv::get().storageDir);
        ASSERT_TRUE(QDir().mkpath(root + "/velto-terminal-updates/production"));
        write(root + "/velto-terminal-updates/production/notes.json", R"({"version":"0.3.19"})");
        // A secret beside the buckets, and a link from a bucket pointing at it.
        write(root + "/../outside-secret.txt", "secret");
        QFile::remove(root + "/velto-terminal-updates/escape.txt");
        QFile::link(root + "/../outside-secret.txt", root + "/velto-terminal-updates/escape.txt");
    }
    static void write(const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    HttpAnswer get(const std::string& path, const std::string& method = "GET") {
        auto answer = http.request(method, "/storage/v1/object/public/" + path);
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(HttpAnswer{});
    }

    QString root;
    HttpClient http;
};

TEST_F(StorageTest, ServesPublicObjectsWithoutAKey) {
    HttpAnswer answer = get("velto-terminal-updates/production/notes.json");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"version":"0.3.19"})");
    EXPECT_EQ(answer.headers["content-type"], "application/json");
    answer = get("velto-terminal-updates/production/notes.json", "HEAD");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.headers["content-length"], "20");
    EXPECT_EQ(get("velto-terminal-updates/production/missing.json").status, 404);
}

TEST_F(StorageTest, PathsThatLeaveTheBucketRootAreRefused) {
    for (const std::string path :
         {"velto-terminal-updates/../outside-secret.txt",
          "velto-terminal-updates/%2e%2e/%2e%2e/outside-secret.txt",
          "velto-terminal-updates/..%2f..%2foutside-secret.txt",
          "velto-terminal-updates/escape.txt", "velto-terminal-updates//production/notes.json",
          "%2e%2e/outside-secret.txt", "velto-terminal-updates/production/notes.json%00.txt",
          "velto-terminal-updates/..\\..\\x"}) {
        const HttpAnswer answer = get(path);
        EXPECT_EQ(answer.status, 404) << path;
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << path;
    }
}

} // namespace
} // namespace revodivi::gateway::test
