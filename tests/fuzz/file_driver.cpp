// Runs a fuzz target over files, without the fuzzing engine: every file of
// the folders (and every file) named on the command line is one input, in
// name order. Used by the normal test builds for seeds and regression inputs.
// With -max_len=N first, as the engine is given it, a longer input is an error:
// the engine would cut it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace fs = std::filesystem;

static std::vector<fs::path> inputs_of(const char* arg) {
    std::vector<fs::path> files;
    fs::path path(arg);
    if (fs::is_directory(path)) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(path))
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    return files;
}

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::size_t runs = 0;
    std::size_t max_len = 0;
    int first = 1;
    if (argc > 1 && std::sscanf(argv[1], "-max_len=%zu", &max_len) == 1)
        first = 2;
    for (int i = first; i < argc; ++i) {
        for (const fs::path& file : inputs_of(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 2;
            }
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            std::fprintf(stderr, "input %s (%zu bytes)\n", file.c_str(), bytes.size());
            if (max_len && bytes.size() > max_len) {
                std::fprintf(stderr, "%s is longer than -max_len=%zu\n", file.c_str(), max_len);
                return 2;
            }
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++runs;
        }
    }
    std::fprintf(stderr, "%zu inputs run\n", runs);
    return runs == 0 ? 1 : 0;
}
