// File helpers shared by the test programs.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kor_test {

inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_all(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Compares TEXT with the committed golden file PATH; with KOR_UPDATE_GOLDENS set
// (`make update-goldens`, for a reviewed change) it rewrites the file instead.
inline void expect_golden(const std::string& path, const std::string& text) {
    if (const char* update = std::getenv("KOR_UPDATE_GOLDENS"); update && *update)
        write_all(path, text);
    EXPECT_EQ(text, read_all(path)) << "golden file " << path;
}

// A path under the test temp folder that a death-test child can also name:
// the child runs the test body again, so the path travels in the environment.
inline std::string shared_temp_path(const std::string& name) {
    std::string var = "KOR_TEST_PATH_" + name;
    if (const char* path = std::getenv(var.c_str()))
        return path;
    std::string path = ::testing::TempDir() + name + "." + std::to_string(::getpid());
    ::setenv(var.c_str(), path.c_str(), 1);
    return path;
}

} // namespace kor_test
