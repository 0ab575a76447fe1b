// The decomposition pass, evaluated in a map manager over tables built in C++.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmamgr.h"
#include "basmmwalk.h"
#include "lut_fixture.h"
#include "port/port_msg.h"

namespace {

using R = std::pair<int, std::string>;

struct DecmpFixture : LutCctFixture {
    MA_MAPMGR mapmgr;

    // Any nonzero result of the script becomes 1, so a clean run compares equal to R(0, "").
    R run(const std::string& line) {
        int status = mapmgr.eval_script(line.c_str()) ? 1 : 0;
        return {status, mapmgr.get_result()};
    }
    std::string decompose(int from, int to) {
        return "decompose_cct " + std::to_string(cct->get_tag()) + " " + std::to_string(from) +
               " " + std::to_string(to);
    }
    // The exclusive or of n inputs on signals i0, i1, ...: every input matters.
    static std::string xor_eqn(int n) {
        std::string e = "<0>";
        for (int i = 1; i < n; ++i)
            e = "(" + e + "@<" + std::to_string(i) + ">)";
        return e;
    }
    // Tables with the same prefix share their input signals, since a signal that exists is reused.
    // Different prefixes, such as "a" and "b", keep two tables apart.
    MM_FRAG* xor_table(const char* name, int n, const std::string& first = "i") {
        std::vector<std::string> ins;
        for (int i = 0; i < n; ++i) {
            ins.push_back(first + std::to_string(i));
            if (!cct->find_sig_by_name(ins.back().c_str()))
                input(ins.back().c_str());
        }
        std::string out_sig = std::string("o_") + name;
        MM_FRAG* f = lut_frag(name, static_cast<unsigned short>(n), xor_eqn(n).c_str());
        for (int i = 0; i < n; ++i)
            connect(in(f, i), net(ins[i]));
        connect(out(f), net(out_sig));
        observe(out_sig.c_str());
        return f;
    }
    // "name:inputs" of every table but the given one, in frag order.
    std::string new_tables(MM_FRAG* except) {
        // Passing null leaves no table out.
        std::string t;
        for (MM_FRAG* f : mm_frags(cct))
            if (f->is_lut() && f != except)
                t += std::string(t.empty() ? "" : " ") + f->get_name() + ":" +
                     std::to_string(f->get_num_in_pins());
        return t;
    }
};

} // namespace

TEST(DecomposeCct, WorkedCases) {
    struct Case {
        int inputs, from, to;
        // Inputs expected on the original table afterwards.
        int left;
        const char* tables;
    };
    // Each new table replaces its inputs with one signal. 10 inputs with two tables of four leave
    // 10 - 8 + 2 = 4. 9 inputs in pairs leave 4 + 1 = 5, still above 4, and a second level leaves
    // 2 + 1 = 3. The new names hold the level and the position of the first input taken: t/1.4
    // starts at input 4 of level 1.
    const Case cases[] = {
        {10, 4, 4, 4, "t/1.0:4 t/1.4:4"},
        {6, 4, 4, 2, "t/1.0:4 t/1.4:2"},
        {7, 4, 4, 4, "t/1.0:4"},
        // One input left over at a level stays on the table, and the next level goes on.
        {9, 4, 2, 3, "t/1.0:2 t/1.2:2 t/1.4:2 t/1.6:2 t/2.0:2 t/2.2:2"},
        {4, 4, 4, 4, ""},
        {12, 6, 3, 4, "t/1.0:3 t/1.3:3 t/1.6:3 t/1.9:3"},
        {20, 4, 4, 2, "t/1.0:4 t/1.4:4 t/1.8:4 t/1.12:4 t/1.16:4 t/2.0:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inputs) + " inputs, " + std::to_string(c.from) + " to " +
                     std::to_string(c.to));
        DecmpFixture t;
        MM_FRAG* table = t.xor_table("t", c.inputs);
        t.cct->simulate();
        // Evaluating every assignment of 20 inputs would take too long.
        const bool evaluate = c.inputs <= 12;
        // Must be taken before the run, which changes the circuit in place. The limit of 12 inputs
        // means at most 4096 assignments, against 1048576 for 20.
        const auto before = evaluate ? t.tables() : std::map<std::string, std::string>();
        EXPECT_EQ(t.run(t.decompose(c.from, c.to)), R(0, ""));
        EXPECT_EQ(table->get_num_in_pins(), c.left);
        EXPECT_EQ(t.new_tables(table), c.tables);
        if (evaluate)
            lut_eval::expect_same_functions(before, t.tables());
        EXPECT_CCT_OK(t.cct);
    }
}

TEST(DecomposeCct, LimitsOutsideTheirRangeChangeNothing) {
    DecmpFixture t;
    MM_FRAG* table = t.xor_table("t", 10);
    t.cct->simulate();
    // One pair for each bound: a target below 2, a target above the starting limit, and a negative
    // starting limit.
    for (auto [from, to] : {std::pair{4, 1}, std::pair{4, 5}, std::pair{-1, 2}}) {
        SCOPED_TRACE(t.decompose(from, to));
        EXPECT_EQ(t.run(t.decompose(from, to)).first, 1);
        EXPECT_EQ(table->get_num_in_pins(), 10);
    }
    EXPECT_EQ(t.run("decompose_cct 99 4 4").first, 1);
    testing::internal::CaptureStdout();
    // With one argument missing the command prints its usage to standard output, which is why that
    // is captured here.
    EXPECT_EQ(t.run("decompose_cct 1 4").first, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "usage:  decompose_cct <cct_tag> <from_inlimit> <to_inlimit>\n");
    EXPECT_EQ(t.new_tables(table), "");
}

TEST(DecomposeCct, ARefusedSplitLeavesTheTableQuietly) {
    DecmpFixture t;
    MM_FRAG* first = t.xor_table("t", 6, "a");
    MM_FRAG* second = t.xor_table("u", 10, "b");
    // The name the first split of u needs is taken.
    t.sig("u/1.0");
    t.cct->simulate();
    const auto before = t.tables();
    Port_MsgCapture capture;
    // The refusal is not an error of the pass: the status is 0, the result is empty and no message
    // is recorded.
    EXPECT_EQ(t.run(t.decompose(4, 4)), R(0, ""));
    EXPECT_TRUE(capture.get_records().empty());
    // t is still split, into groups of four and two, so a table that can't be split does not keep
    // the others from it.
    EXPECT_EQ(first->get_num_in_pins(), 2);
    EXPECT_EQ(second->get_num_in_pins(), 10);
    // u keeps all 10 inputs and no table named after it appears, so nothing is left half split.
    EXPECT_EQ(t.new_tables(nullptr), "t:2 u:10 t/1.0:4 t/1.4:2");
    lut_eval::expect_same_functions(before, t.tables());
    EXPECT_CCT_OK(t.cct);
}
