#include "gateway/http_message.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace revodivi::gateway {
namespace {

/// A request whose head (without its closing blank line) is `headBytes` long.
QByteArray requestWithHeadOf(qsizetype headBytes) {
    QByteArray head = "GET /health HTTP/1.1\r\nX-Pad: ";
    head += QByteArray(headBytes - head.size(), 'a');
    return head + "\r\n\r\n";
}

/// The reader's state after the stream arrived in reads of `piece` bytes.
HttpRequestParser::State readInPieces(const QByteArray& stream, qsizetype piece, int& status) {
    HttpRequestParser parser;
    QByteArray buffer;
    HttpRequestParser::State state = HttpRequestParser::State::NeedMore;
    for (qsizetype at = 0; at < stream.size() && state == HttpRequestParser::State::NeedMore;
         at += piece) {
        buffer += stream.mid(at, piece);
        state = parser.feed(buffer);
    }
    status = parser.failureStatus();
    return state;
}

TEST(HttpRequestReader, HeadOfTheLargestSizeIsTakenHoweverTheStreamIsCut) {
    // A read that ended inside the closing blank line was refused as too
    // long, although the whole head was within the limit.
    const QByteArray largest = requestWithHeadOf(HttpRequestParser::kMaxHeadBytes);
    const QByteArray tooLong = requestWithHeadOf(HttpRequestParser::kMaxHeadBytes + 1);
    for (const qsizetype piece : {qsizetype(3), qsizetype(64), qsizetype(1000), largest.size()}) {
        int status = 0;
        EXPECT_EQ(readInPieces(largest, piece, status), HttpRequestParser::State::Complete)
            << "reads of " << piece << " bytes";
        EXPECT_EQ(readInPieces(tooLong, piece, status), HttpRequestParser::State::Failed)
            << "reads of " << piece << " bytes";
        EXPECT_EQ(status, 431) << "reads of " << piece << " bytes";
    }
}

} // namespace
} // namespace revodivi::gateway
