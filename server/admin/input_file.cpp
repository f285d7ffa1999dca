#include "server/admin/input_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace revodivi::admin {

namespace {

constexpr std::streamoff kMaximumSize = 64LL * 1024 * 1024;

} // namespace

std::expected<std::string, Failure> readInputFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return refuse(path + " cannot be read: " + std::strerror(errno));
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size > kMaximumSize)
        return refuse(path + " is larger than 64 MiB");
    file.seekg(0, std::ios::beg);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad())
        return refuse(path + " cannot be read");
    return std::move(bytes).str();
}

Failure badLines(const std::string& path, const std::vector<LineError>& errors) {
    Failure failure{.code = ExitCode::Refused};
    for (const LineError& error : errors)
        failure.lines.push_back(path + ":" + std::to_string(error.line) + ": " + error.text);
    failure.text = std::to_string(errors.size()) +
                   (errors.size() == 1 ? " bad line" : " bad lines") + " in " + path +
                   "; nothing was imported";
    return failure;
}

} // namespace revodivi::admin
