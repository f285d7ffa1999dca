#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <expected>

namespace revodivi::host {

/// Key material: a fixed-size buffer in locked, guarded memory that is wiped
/// when the buffer goes away. Move-only, so no stray copy outlives the
/// operation that needed the key.
class SecretBytes {
public:
    /// A buffer of `size` bytes (contents unspecified), or a failure text
    /// when secure memory cannot be had.
    [[nodiscard]] static std::expected<SecretBytes, QString> allocate(std::size_t size);

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    [[nodiscard]] unsigned char* data() { return m_data; }
    [[nodiscard]] const unsigned char* data() const { return m_data; }
    [[nodiscard]] std::size_t size() const { return m_size; }

private:
    SecretBytes(unsigned char* data, std::size_t size)
        : m_data(data)
        , m_size(size) {}
    void release() noexcept;

    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

/// Overwrites the bytes of `bytes` when nothing else shares them, then
/// empties it. Shared data is left to its last owner.
void wipe(QByteArray& bytes);

/// Makes libsodium ready; false when it cannot be initialised.
[[nodiscard]] bool ensureSodium();

} // namespace revodivi::host
