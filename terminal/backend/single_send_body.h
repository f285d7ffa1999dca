#pragma once

#include <QByteArray>
#include <QIODevice>

namespace revodivi::backend {

/// A request body that can be read once, front to back, and never rewound.
///
/// Qt's HTTP/1 channel sends a request again by itself when the connection
/// closes after the request went out but before an answer came; it rewinds
/// the body for that, and gives up with ContentReSendError when the body
/// refuses. A procedure the server already ran would then run twice, so the
/// procedure calls post this body: the resend ends in that error instead.
class SingleSendBody : public QIODevice {
public:
    /// Opened for reading at once.
    explicit SingleSendBody(QByteArray bytes, QObject* parent = nullptr);

    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override;
    [[nodiscard]] bool atEnd() const override;
    /// Always false: the body goes out once.
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_bytes;
    qsizetype m_position = 0;
};

} // namespace revodivi::backend
