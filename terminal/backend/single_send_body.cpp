#include "terminal/backend/single_send_body.h"

#include <algorithm>
#include <cstring>

namespace revodivi::backend {

SingleSendBody::SingleSendBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent)
    , m_bytes(std::move(bytes)) {
    // Unbuffered: QIODevice keeps no copy of its own, so what was read is gone.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 SingleSendBody::bytesAvailable() const {
    return m_bytes.size() - m_position + QIODevice::bytesAvailable();
}

bool SingleSendBody::atEnd() const {
    return m_position >= m_bytes.size();
}

qint64 SingleSendBody::readData(char* data, qint64 maxSize) {
    // A sequential device says it has ended with -1; 0 would mean "wait".
    if (m_position >= m_bytes.size())
        return -1;
    const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_position);
    std::memcpy(data, m_bytes.constData() + m_position, static_cast<std::size_t>(count));
    m_position += count;
    return count;
}

qint64 SingleSendBody::writeData(const char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

} // namespace revodivi::backend
