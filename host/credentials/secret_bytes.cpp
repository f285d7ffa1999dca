#include "host/credentials/secret_bytes.h"

#include <sodium.h>

#include <utility>

namespace revodivi::host {

bool ensureSodium() {
    // sodium_init is safe to call repeatedly and from several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::expected<SecretBytes, QString> SecretBytes::allocate(std::size_t size) {
    if (!ensureSodium())
        return std::unexpected(
            QStringLiteral("The cryptographic library could not be initialised"));
    void* memory = sodium_malloc(size);
    if (memory == nullptr)
        return std::unexpected(QStringLiteral("Secure memory for key material is not available"));
    return SecretBytes(static_cast<unsigned char*>(memory), size);
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes() {
    release();
}

void SecretBytes::release() noexcept {
    if (m_data != nullptr) {
        // sodium_free wipes the buffer before unlocking and unmapping it.
        sodium_free(m_data);
        m_data = nullptr;
        m_size = 0;
    }
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty() && bytes.isDetached())
        sodium_memzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

} // namespace revodivi::host
