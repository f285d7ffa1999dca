#include "gateway/http_message.h"

#include <QUrlQuery>

#include <algorithm>

namespace revodivi::gateway {

namespace {

bool isToken(const QByteArray& text) {
    if (text.isEmpty()) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               QByteArray("!#$%&'*+-.^_`|~").contains(c);
    });
}

bool headerHasToken(const std::optional<QByteArray>& value, const QByteArray& token) {
    if (!value) {
        return false;
    }
    for (const QByteArray& part : value->split(',')) {
        if (part.trimmed().toLower() == token) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QByteArray> HttpRequest::header(const QByteArray& lowerName) const {
    for (const auto& [name, value] : headers) {
        if (name == lowerName) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> HttpRequest::queryValue(const QByteArray& name) const {
    const QUrlQuery parsed(QString::fromUtf8(query));
    const QString key = QString::fromUtf8(name);
    if (!parsed.hasQueryItem(key)) {
        return std::nullopt;
    }
    return parsed.queryItemValue(key, QUrl::FullyDecoded).toUtf8();
}

bool HttpRequest::wantsKeepAlive() const {
    const auto connection = header("connection");
    if (headerHasToken(connection, "close")) {
        return false;
    }
    return http11 || headerHasToken(connection, "keep-alive");
}

bool HttpRequest::isWebSocketUpgrade() const {
    return headerHasToken(header("upgrade"), "websocket") &&
           headerHasToken(header("connection"), "upgrade");
}

HttpResponse HttpResponse::json(int status, QByteArray body) {
    HttpResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    response.body = std::move(body);
    return response;
}

HttpResponse HttpResponse::json(int status, const std::string& body) {
    return json(status, QByteArray::fromStdString(body));
}

HttpResponse HttpResponse::empty(int status) {
    HttpResponse response;
    response.status = status;
    return response;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 300:
        return "Multiple Choices";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 426:
        return "Upgrade Required";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

QByteArray serializeResponse(const HttpResponse& response, bool keepAlive, bool headRequest) {
    QByteArray out;
    out.reserve(256 + response.body.size());
    out += "HTTP/1.1 ";
    out += QByteArray::number(response.status);
    out += ' ';
    out += reasonPhrase(response.status);
    out += "\r\n";
    for (const auto& [name, value] : response.headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    if (response.status != 204 && response.status >= 200) {
        out += "Content-Length: ";
        out += QByteArray::number(response.contentLength.value_or(response.body.size()));
        out += "\r\n";
    }
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!headRequest && response.status != 204) {
        out += response.body;
    }
    return out;
}

HttpRequestParser::State HttpRequestParser::parseHead(const QByteArray& data, HttpRequest& request,
                                                      qsizetype& headLength,
                                                      qsizetype& contentLength,
                                                      int& failureStatus) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) {
        // Up to three bytes of the blank line that ends a head of the largest
        // size may have arrived already: only more than that is too long.
        if (data.size() > kMaxHeadBytes + 3) {
            failureStatus = 431;
            return State::Failed;
        }
        return State::NeedMore;
    }
    if (end > kMaxHeadBytes) {
        failureStatus = 431;
        return State::Failed;
    }
    failureStatus = 400;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/')) {
        return State::Failed;
    }
    if (requestLine[2] == "HTTP/1.1") {
        request.http11 = true;
    } else if (requestLine[2] == "HTTP/1.0") {
        request.http11 = false;
    } else {
        failureStatus = 505;
        return State::Failed;
    }
    request.method = requestLine[0];
    request.target = requestLine[1];
    const qsizetype queryStart = request.target.indexOf('?');
    request.path = queryStart < 0 ? request.target : request.target.left(queryStart);
    request.query = queryStart < 0 ? QByteArray() : request.target.mid(queryStart + 1);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) {
            return State::Failed;
        }
        request.headers.emplace_back(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    contentLength = 0;
    if (request.header("transfer-encoding")) {
        failureStatus = 501;
        return State::Failed;
    }
    // Lengths that disagree make the body's end ambiguous: refused, as the
    // HTTP standard asks.
    for (const auto& [name, value] : request.headers) {
        if (name == "content-length" && value != request.header("content-length")) {
            return State::Failed;
        }
    }
    if (const auto length = request.header("content-length")) {
        bool ok = false;
        const qlonglong value = length->toLongLong(&ok);
        if (!ok || value < 0 || !std::all_of(length->begin(), length->end(), [](char c) {
                return c >= '0' && c <= '9';
            })) {
            return State::Failed;
        }
        if (value > kMaxBodyBytes) {
            failureStatus = 413;
            return State::Failed;
        }
        contentLength = static_cast<qsizetype>(value);
    }
    headLength = end + 4;
    return State::Complete;
}

HttpRequestParser::State HttpRequestParser::feed(QByteArray& buffer) {
    if (!m_headRead) {
        m_request = HttpRequest{};
        const State head =
            parseHead(buffer, m_request, m_headLength, m_contentLength, m_failureStatus);
        if (head != State::Complete) {
            return head;
        }
        m_headRead = true;
    }
    if (buffer.size() < m_headLength + m_contentLength) {
        return State::NeedMore;
    }
    m_request.body = buffer.mid(m_headLength, m_contentLength);
    buffer.remove(0, m_headLength + m_contentLength);
    m_headRead = false;
    return State::Complete;
}

bool HttpRequestParser::expectsContinue() const {
    const auto expect = m_request.header("expect");
    return m_headRead && expect && expect->toLower() == "100-continue";
}

} // namespace revodivi::gateway
