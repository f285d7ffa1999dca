#pragma once

#include "host/documents/encrypted_documents.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace revodivi::host::testing {

[[nodiscard]] inline std::optional<std::string> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return std::move(content).str();
}

inline void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

[[nodiscard]] inline mode_t permissionBits(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

/// A JSON array of exactly `size` bytes (size >= 4): ["xx...x"].
[[nodiscard]] inline std::string arrayOfSize(std::size_t size) {
    std::string text(size, 'x');
    text.replace(0, 2, "[\"");
    text.replace(size - 2, 2, "\"]");
    return text;
}

} // namespace revodivi::host::testing
