// With VOR_MAP_BDD_ASSERT set at load: the optional checks run in every
// simplification and find nothing in the package's own work.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "bdd_test_util.h"
#include "port/port_msg.h"

using namespace bdd_test;

TEST(BddOptionalChecks, OperationsLeaveNoSoftFindings) {
    // The capture opens before the first operation and is read once after all rounds, so a finding
    // from any step still reaches the final loop.
    Port_MsgCapture capture;
    // The fixed seed gives the same sequence of random draws on each run, so a failure can be
    // repeated.
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        unsigned nv = 1 + rng() % 6;
        std::unique_ptr<MM_BDD_FUNC> f(from_tt(random_tt(rng, nv)));
        for (int step = 0; step < 10; ++step) {
            unsigned short v = static_cast<unsigned short>(rng() % nv);
            // v and w are drawn independently from 0 to nv - 1, so they may be equal; with nv = 1
            // both are 0 and swap_vars gets the same variable twice.
            unsigned short w = static_cast<unsigned short>(rng() % nv);
            switch (rng() % 4) {
            case 0:
                f->binary_op(static_cast<char>(rng() % 16), from_tt(random_tt(rng, nv)));
                break;
            case 1:
                f->swap_vars(v, w);
                break;
            case 2:
                f->substitute_var_with_func(v, from_tt(random_tt(rng, nv)));
                break;
            default:
                f->invert_var(v);
                break;
            }
        }
        // The steps above work on functions built by from_tt; this one comes from random_raw_func
        // and goes through simplify_top by an explicit call.
        std::unique_ptr<MM_BDD_FUNC> raw(random_raw_func(rng, static_cast<unsigned short>(nv), 20));
        raw->simplify_top();
    }
    // Each captured debug line becomes its own non-fatal failure, so one run lists them all.
    for (const std::string& line : capture.get_texts(Port_MsgLevel::Debug))
        ADD_FAILURE() << line;
}

TEST(BddOptionalChecks, ReportSoftFindings) {
    Port_MsgCapture capture;
    MM_BDD_FUNC f(1);
    // Calls the checks directly on the top of a fresh function, where both have something to
    // report.
    bdd_pkg::test_visited(f.get_top());
    bdd_pkg::test_hashed(f.get_top());
    auto lines = capture.get_texts(Port_MsgLevel::Debug);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("test_visited, visited == FALSE ", 0), 0u);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.rfind("test_hashed, found == NULL ", 0) == 0;
                           }),
              lines.end());
}
