// Shared main of every test program. Death tests observe fatal paths (which end the
// process) in a forked child that runs only the dying statement: the engine starts no
// threads, and re-running the whole program for each such statement costs seconds
// under the sanitizers.
//
// Each run writes its scratch files in a temp folder of its own (the test temp folder
// all tests ask for), removed when every test passed; a failed run keeps it for a look
// and names it. A death-test child never returns here, so it removes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string make_run_folder() {
    std::string pattern = ::testing::TempDir() + "kortest.XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!::mkdtemp(path.data()))
        return "";
    ::setenv("TEST_TMPDIR", path.data(), 1);
    return path.data();
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = make_run_folder();
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "fast");
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    if (status == 0 && !folder.empty())
        std::filesystem::remove_all(folder, ignored);
    else if (!folder.empty())
        std::fprintf(stderr, "test files kept in %s\n", folder.c_str());
    return status;
}
