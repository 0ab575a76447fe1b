// Shared main of every test program. Death tests observe fatal paths (which end the
// process) in a forked child that runs only the dying statement: the engine starts no
// threads, and re-running the whole program for each such statement costs seconds
// under the sanitizers.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "fast");
    return RUN_ALL_TESTS();
}
