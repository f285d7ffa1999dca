#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace revodivi::gateway {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QByteArray path;   // percent-encoded, without the query
    QByteArray query;
    bool http11 = true;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    [[nodiscard]] std::optional<QByteArray> header(const QByteArray& lowerName) const;
    [[nodiscard]] std::optional<QByteArray> queryValue(const QByteArray& name) const;
    [[nodiscard]] bool wantsKeepAlive() const;
    [[nodiscard]] bool isWebSocketUpgrade() const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Stands in for the body's size when a HEAD answer carries no body.
    std::optional<qsizetype> contentLength;

    static HttpResponse json(int status, QByteArray body);
    static HttpResponse json(int status, const std::string& body);
    static HttpResponse empty(int status);
};

// Serialises a response; the body is left out for HEAD requests while the
// length still describes it.
[[nodiscard]] QByteArray serializeResponse(const HttpResponse& response, bool keepAlive,
                                           bool headRequest);

[[nodiscard]] QByteArray reasonPhrase(int status);

// Reads one HTTP/1.1 request at a time from a connection's buffer.
class HttpRequestParser {
public:
    enum class State { NeedMore, Complete, Failed };

    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

    // Parses the request line and headers at the start of the data without
    // consuming anything. Sets headLength to the bytes taken by the head.
    [[nodiscard]] static State parseHead(const QByteArray& data, HttpRequest& request,
                                         qsizetype& headLength, qsizetype& contentLength,
                                         int& failureStatus);

    // Takes a complete request off the front of the buffer, if there is one.
    [[nodiscard]] State feed(QByteArray& buffer);
    [[nodiscard]] HttpRequest take() { return std::move(m_request); }
    [[nodiscard]] int failureStatus() const { return m_failureStatus; }
    // True once the head of the pending request has been read and it asks
    // for "100 Continue" before its body.
    [[nodiscard]] bool expectsContinue() const;

private:
    HttpRequest m_request;
    int m_failureStatus = 400;
    bool m_headRead = false;
    qsizetype m_headLength = 0;
    qsizetype m_contentLength = 0;
};

} // namespace revodivi::gateway
