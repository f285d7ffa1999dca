// Runs a fuzz target over files and directories of inputs, for builds
// without libFuzzer. Any failed check in the target aborts the process.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void runFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    // A heap copy of the exact size, so an overread past the end is visible to sanitizers.
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

} // namespace

int main(int argc, char** argv) {
    std::size_t runs = 0;
    for (int index = 1; index < argc; ++index) {
        const std::filesystem::path path(argv[index]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    runFile(entry.path());
                    ++runs;
                }
            }
        } else if (std::filesystem::is_regular_file(path)) {
            runFile(path);
            ++runs;
        } else {
            std::fprintf(stderr, "No such input: %s\n", argv[index]);
            return 2;
        }
    }
    if (runs == 0) {
        std::fprintf(stderr, "No inputs given\n");
        return 2;
    }
    std::printf("Ran %zu inputs\n", runs);
    return 0;
}
