#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpSocket;

namespace revodivi::gateway::test {

// Where the throw-away backend started by tests/support/with-backend.sh is.
struct BackendEnv {
    std::string baseUrl; // ends in "/"
    std::string host;
    int port = 0;
    std::string anonKey;
    std::string databaseUrl;
    std::string pairCode;
    std::string deviceId;
    std::string deviceToken;
    std::string merchantId;
    std::string storageDir;

    // Reads the environment; fails the calling test when it is incomplete.
    static const BackendEnv& get();
};

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;

    [[nodiscard]] nlohmann::ordered_json json() const;
};

// A blocking HTTP/1.1 client over one keep-alive connection; usable from any
// thread. A request whose connection closes before the answer fails.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    [[nodiscard]] std::expected<HttpAnswer, std::string>
    request(const std::string& method, const std::string& path, const std::string& body = {},
            const std::vector<std::pair<std::string, std::string>>& headers = {});
    // POST /rest/v1/rpc/<name> with the anonymous key, as the terminal sends it.
    [[nodiscard]] std::expected<HttpAnswer, std::string>
    rpc(const std::string& name, const nlohmann::ordered_json& arguments);
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> keyHeaders() const;
    [[nodiscard]] int connectionsOpened() const { return m_connectionsOpened; }

private:
    [[nodiscard]] bool ensureConnected(std::string& error);

    std::unique_ptr<QTcpSocket> m_socket;
    int m_connectionsOpened = 0;
};

// A superuser connection to the backend's database, for fixtures.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs a statement with text parameters; returns the rows as texts
    // ("" for NULL). Fails the calling test on an error.
    std::vector<std::vector<std::string>> query(const std::string& sql,
                                                const std::vector<std::string>& parameters = {});
    // The same, for a statement that is meant to fail: the rows or the
    // database's error message.
    std::expected<std::vector<std::vector<std::string>>, std::string>
    tryQuery(const std::string& sql, const std::vector<std::string>& parameters = {});
    std::string scalar(const std::string& sql, const std::vector<std::string>& parameters = {});

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};

} // namespace revodivi::gateway::test
