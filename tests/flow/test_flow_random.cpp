// The whole flow on seeded random designs: each design goes through every mapping
// stage in a kormap process of its own, and the mapped file must compute what the
// design computes. The process runs with KOR_CHECK set: a stage that leaves a
// circuit inconsistent ends it, and the seed's fault names that stage. Each seed
// keeps its folder under the build's tests/flow_random/ with the design, the
// script, the log and the mapped file. For a sweep (`make
// flow-sweep`): KOR_FLOW_SEEDS=N runs seeds 1..N instead of the few of CI,
// KOR_FLOW_SCALE=K makes the designs K times as large.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "flow_check.h"
#include "random_design.h"
#include "test_files.h"
#include "test_scale.h"

namespace {

// The stages in the order a device script runs them.
std::string flow_script(int lut_size) {
    const std::string k = std::to_string(lut_size);
    return "set f [create_factory]\nset c [create_cct $f]\nread_qdm $c\nlogical_drc $c\n"
           "set_no_clip $c\ntrim $c\ngather_constants $c\npush_bufinv $c\nprocess_lutmaps $c\n"
           "decompose_cct $c " +
           k + " " + k + "\ncover $c " + k + "\ntie_off $c\nwrite_qdm $c\n";
}

// The circuit check's report in a run's log (the failed command and the problems
// it found), or an empty text.
std::string check_failure(const std::string& log) {
    const std::size_t at = log.find("circuit check failed after command ");
    if (at == std::string::npos)
        return "";
    std::size_t end = log.find('\n', at);
    while (end != std::string::npos && log.compare(end + 1, 4, "    ") == 0)
        end = log.find('\n', end + 1);
    return log.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// What went wrong with one seed, or an empty text.
std::string run_seed(std::uint64_t seed, const RandomDesignOptions& options) {
    const std::string dir =
        std::string(KOR_BINARY_DIR) + "/tests/flow_random/seed" + std::to_string(seed);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (!RandomDesign(seed, options).save(dir + "/design.qdb"))
        return "the design was not saved";
    kor_test::write_all(dir + "/flow.tcl", flow_script(seed % 2 ? 4 : 6));
    const std::string command = "cd '" + dir + "' && KOR_CHECK=1 '" + KOR_BINARY_DIR +
                                "/bin/kormap' --design design.qdb --output mapped.qdb -s flow.tcl"
                                " > run.log 2>&1";
    const int raw = std::system(command.c_str());
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
        if (std::string check = check_failure(kor_test::read_all(dir + "/run.log")); !check.empty())
            return check;
        return "kormap ended with status " + std::to_string(WEXITSTATUS(raw)) + ", see " + dir +
               "/run.log";
    }
    FlowCheckResult result = check_mapped_design(dir + "/mapped.qdb", seed);
    if (!result.input_error.empty())
        return result.input_error;
    std::string text;
    for (std::size_t i = 0; i < result.problems.size() && i < 6; ++i)
        text += "\n    " + result.problems[i];
    if (result.problems.size() > 6)
        text += "\n    ... " + std::to_string(result.problems.size() - 6) + " more";
    return text.empty()
               ? ""
               : "flowcheck --seed " + std::to_string(seed) + " " + dir + "/mapped.qdb:" + text;
}

RandomDesignOptions options() {
    RandomDesignOptions options;
    const int scale = std::max(1, static_cast<int>(kor_test::env_number("KOR_FLOW_SCALE", 1)));
    for (int* size : {&options.logic, &options.storage, &options.inputs, &options.outputs})
        *size *= scale;
    return options;
}

TEST(FlowRandom, MappedDesignsComputeWhatTheirDesignsCompute) {
    std::string failures;
    for (int seed = 1; seed <= static_cast<int>(kor_test::env_number("KOR_FLOW_SEEDS", 24)); ++seed)
        if (std::string why = run_seed(static_cast<std::uint64_t>(seed), options()); !why.empty())
            failures += "seed " + std::to_string(seed) + ": " + why + "\n";
    EXPECT_EQ(failures, "");
}

} // namespace
