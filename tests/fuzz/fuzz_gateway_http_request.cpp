// The gateway's HTTP/1.1 request reader over what a connection may send. The
// first byte sets how many bytes each read of the socket brings (1 to 64);
// the rest is the byte stream. However the stream is cut into reads, the
// reader must take the same requests off it and stop at the same place, each
// request must be what its head says, and a refusal must carry one of the
// statuses the gateway answers with.
#include "fuzz_check.h"
#include "gateway/http_message.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using namespace revodivi::gateway;

namespace {

struct Outcome {
    std::vector<HttpRequest> requests;
    HttpRequestParser::State last = HttpRequestParser::State::NeedMore;
    int failureStatus = 0;
};

bool sameRequest(const HttpRequest& left, const HttpRequest& right) {
    return left.method == right.method && left.target == right.target && left.path == right.path &&
           left.query == right.query && left.http11 == right.http11 &&
           left.headers == right.headers && left.body == right.body;
}

/// Feeds the stream in reads of `piece` bytes, taking every complete request
/// as the server does, until the reader fails or the stream ends.
Outcome readAll(const QByteArray& stream, qsizetype piece) {
    Outcome outcome;
    HttpRequestParser parser;
    QByteArray buffer;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        buffer += stream.mid(at, piece);
        for (;;) {
            outcome.last = parser.feed(buffer);
            if (outcome.last == HttpRequestParser::State::Complete) {
                outcome.requests.push_back(parser.take());
                continue;
            }
            if (outcome.last == HttpRequestParser::State::Failed) {
                outcome.failureStatus = parser.failureStatus();
                return outcome;
            }
            break;
        }
    }
    return outcome;
}

bool isToken(const QByteArray& text) {
    return !text.isEmpty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               QByteArray("!#$%&'*+-.^_`|~").contains(c);
    });
}

void checkRequest(const HttpRequest& request) {
    FUZZ_CHECK(isToken(request.method));
    FUZZ_CHECK(request.target.startsWith('/') && request.path.startsWith('/'));
    FUZZ_CHECK(!request.path.contains('?'));
    FUZZ_CHECK(request.target.startsWith(request.path));
    for (const auto& [name, value] : request.headers) {
        FUZZ_CHECK(isToken(name) && name == name.toLower());
        FUZZ_CHECK(value == value.trimmed());
        FUZZ_CHECK(!value.contains('\n'));
    }
    FUZZ_CHECK(!request.header("transfer-encoding"));
    const qsizetype length =
        request.header("content-length") ? request.header("content-length")->toLongLong() : 0;
    FUZZ_CHECK(request.body.size() == length);
    FUZZ_CHECK(length <= HttpRequestParser::kMaxBodyBytes);

    // What the handlers ask of every request.
    static_cast<void>(request.wantsKeepAlive());
    static_cast<void>(request.isWebSocketUpgrade());
    static_cast<void>(request.queryValue("apikey"));
    const QByteArray response = serializeResponse(
        HttpResponse::json(200, request.body), request.wantsKeepAlive(), request.method == "HEAD");
    FUZZ_CHECK(response.startsWith("HTTP/1.1 200 OK\r\n"));
    const QByteArray declared = "\r\nContent-Length: " + QByteArray::number(request.body.size());
    FUZZ_CHECK(response.contains(declared + "\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] % 64 + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1),
                            static_cast<qsizetype>(size - 1));

    const Outcome whole = readAll(stream, std::max<qsizetype>(stream.size(), 1));
    const Outcome pieces = readAll(stream, piece);
    FUZZ_CHECK(pieces.last == whole.last);
    FUZZ_CHECK(pieces.failureStatus == whole.failureStatus);
    FUZZ_CHECK(pieces.requests.size() == whole.requests.size());
    for (std::size_t index = 0; index < whole.requests.size(); ++index) {
        FUZZ_CHECK(sameRequest(pieces.requests[index], whole.requests[index]));
        checkRequest(whole.requests[index]);
    }
    if (whole.last == HttpRequestParser::State::Failed) {
        static constexpr std::array kStatuses{400, 413, 431, 501, 505};
        FUZZ_CHECK(std::ranges::count(kStatuses, whole.failureStatus) == 1);
    }
    return 0;
}
