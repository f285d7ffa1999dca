#include "server/admin/admin.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

/// REVODIVI_RELEASE_TOOL, else the revodivi-release installed beside this
/// program, else the one on PATH.
std::string releaseTool() {
    if (std::string given = environmentValue("REVODIVI_RELEASE_TOOL"); !given.empty())
        return given;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto beside = self.parent_path() / "revodivi-release";
    if (!error && std::filesystem::is_regular_file(beside, error))
        return beside.string();
    return "revodivi-release";
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const revodivi::admin::Environment environment{
        .databaseUrl = environmentValue("REVODIVI_DATABASE_URL"), .releaseTool = releaseTool()};
    return revodivi::admin::runAdmin(arguments, environment, std::cout, std::cerr);
}
