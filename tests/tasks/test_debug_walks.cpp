// The fan-in and fan-out dumps: the order of the dumped objects, marks, the parse,
// a literal recursive walk as a reference on random circuits, and a long chain.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "basmadebug.h"
#include "basmmwalk.h"
#include "debug_fixture.h"
#include "test_files.h"
#include "test_scale.h"

namespace {

// The names in the dump blocks on standard output, in order: each block opens a line
// "MM_FRAG( <tag> <name> " or "MM_SIG( <tag> <name> ".
std::vector<std::string> dumped(const std::string& text) {
    std::vector<std::string> names;
    // Resuming one character after a match is enough to get past it, since the pattern starts with
    // a newline.
    for (std::size_t at = text.find("\nMM_"); at != std::string::npos;
         at = text.find("\nMM_", at + 1)) {
        // The lengths 10 and 9 cover the newline, the word, the bracket and the space. Other lines
        // that merely begin with MM_ are passed over.
        const bool block =
            text.compare(at, 10, "\nMM_FRAG( ") == 0 || text.compare(at, 9, "\nMM_SIG( ") == 0;
        if (!block)
            continue;
        // In "\nMM_FRAG( 4 gd ..." the tag starts two characters after the bracket, the name one
        // after the next space, and it ends at the space after that, which gives "gd".
        const std::size_t tag = text.find("( ", at) + 2;
        const std::size_t name = text.find(' ', tag) + 1;
        names.push_back(text.substr(name, text.find(' ', name) - name));
    }
    return names;
}

std::vector<std::int32_t> marks() {
    const auto& marked = ma_debug_state().marked;
    std::vector<std::int32_t> tags(marked.begin(), marked.end());
    // Sorted so that the tests can compare with plain ascending lists, whatever order the marks
    // are stored in.
    std::sort(tags.begin(), tags.end());
    return tags;
}

// ga and gb feed gc; na reaches gd directly and through gc; ge and gf form a loop.
struct FanFixture : InspectFixture {
    // The order of these calls fixes the tags the tests use: ga to gf are frags 1 to 6, and na,
    // the third net to be named, is signal 3.
    FanFixture() {
        lut("ga", "(<0>*<1>)", {"i0", "i1"}, "na");
        lut("gb", "!<0>", {"i1"}, "nb");
        lut("gc", "(<0>+<1>)", {"na", "nb"}, "nc");
        lut("gd", "(<0>@<1>)", {"na", "nc"}, "nd");
        // Reads nf before gf, its driver, exists; the last call then closes the loop.
        lut("ge", "(<0>*<1>)", {"nd", "nf"}, "ne");
        lut("gf", "!<0>", {"ne"}, "nf");
    }
    std::vector<std::string> walk(const std::string& line) {
        auto printed = print(line);
        // An EXPECT and not an ASSERT, because a function that returns a value can't use the
        // ASSERT macros.
        EXPECT_EQ(printed.first, 0) << line;
        return dumped(printed.second);
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST(FanDumps, DumpEachReachedObjectOnceDepthFirst) {
    FanFixture t;
    // Without a number the walk goes two levels: from ge it reaches gd and gf, and behind gd also
    // ga and gc, but gb only with 3 or -c. Each branch is followed to its end before the next one,
    // so gf comes last although it is only one level away.
    const struct {
        const char* line;
        Names names;
    } rows[] = {
        {"dump_fanin_by_frag gd 1", {"gd", "ga", "gc"}},
        {"dump_fanin_by_frag gd", {"gd", "ga", "gc", "gb"}},
        {"dump_fanin_by_frag ge 1", {"ge", "gd", "gf"}},
        {"dump_fanin_by_frag ge", {"ge", "gd", "ga", "gc", "gf"}},
        {"dump_fanin_by_frag ge 3", {"ge", "gd", "ga", "gc", "gb", "gf"}},
        {"dump_fanin_by_frag -c ge", {"ge", "gd", "ga", "gc", "gb", "gf"}},
        {"dump_fanin_by_sig nf 1", {"nf", "gf"}},
        {"dump_fanin_by_sig nf", {"nf", "gf", "ge"}},
        {"dump_fanin_by_sig -c nf", {"nf", "gf", "ge", "gd", "ga", "gc", "gb"}},
        {"dump_fanout_by_frag ga 1", {"ga", "gc", "gd"}},
        {"dump_fanout_by_frag ga", {"ga", "gc", "gd"}},
        // gd is first reached through gc, one level deeper than through na.
        {"dump_fanout_by_frag ga 3", {"ga", "gc", "gd", "ge"}},
        {"dump_fanout_by_frag -c ga", {"ga", "gc", "gd", "ge", "gf"}},
        {"dump_fanout_by_sig na 1", {"na", "gc", "gd"}},
        {"dump_fanout_by_sig -c 3", {"na", "gc", "gd", "ge", "gf"}},
        // No drivers, no inputs: only the start.
        {"dump_fanin_by_sig i0", {"i0"}},
        {"dump_fanin_by_sig -c i0", {"i0"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(t.walk(row.line), row.names) << row.line;
    // A table with no inputs has nothing behind it, so its whole cone is the table itself.
    MM_FRAG* lone = t.lut("lone", "1", {}, "k");
    EXPECT_EQ(t.walk("dump_fanin_by_frag -c " + InspectFixture::tag(lone)), Names{"lone"});
}

TEST(FanDumps, MarkEveryReachedFragAlsoFromASignal) {
    FanFixture t;
    // nb feeds gc and gc feeds gd, which are tags 3 and 4 at the default two levels. The start is
    // a signal and adds no mark of its own.
    t.walk("dump_fanout_by_sig -m nb");
    EXPECT_EQ(marks(), (std::vector<std::int32_t>{3, 4}));
    // The option holds for one command only: the flag must be down again once the walk ends.
    EXPECT_FALSE(ma_debug_state().mark_frags);
    // A frag given as the start is marked too, so gd (4) appears along with ga, gb and gc.
    t.walk("dump_fanin_by_frag -m -c gd");
    EXPECT_EQ(marks(), (std::vector<std::int32_t>{1, 2, 3, 4}));
    // A frag met twice is marked although not dumped again.
    t.run("clear_marked_frags");
    // One level back from nc is only gc, tag 3. Without the clearing above, the marks of the
    // earlier walks would still be in the set.
    t.walk("dump_fanin_by_sig -m nc 1");
    EXPECT_EQ(marks(), (std::vector<std::int32_t>{3}));
}

TEST(FanDumps, ParseTable) {
    FanFixture t;
    const std::string usage_head = "usage: dump_fanin_by_frag [-m] [-c] <frag> [<num_levels>]\n";
    // An empty text means that no status message follows the echo. Where the text is null, a
    // failing row must print the usage of dump_fanin_by_frag, so such rows have to use that
    // command, and a passing row is checked for its status alone.
    const struct {
        const char* line;
        int status;
        const char* text; // what follows the echo, or null to skip the check
    } rows[] = {
        {"dump_fanin_by_frag -c -m gd", 1, ""},
        {"dump_fanin_by_frag gd 0", 1, "invalid number of fanin levels!\n"},
        {"dump_fanout_by_sig na -1", 1, "invalid number of fanout levels!\n"},
        {"dump_fanin_by_frag gd x", 1, ""},
        {"dump_fanin_by_frag nope", 1, ""},
        {"dump_fanin_by_frag 0", 1, "invalid frag!\n"},
        {"dump_fanin_by_frag -m", 1, nullptr},
        {"dump_fanin_by_frag -m -c", 1, nullptr},
        {"dump_fanin_by_frag gd 1 2 3", 1, nullptr},
        {"dump_fanin_by_frag -c gd 3", 0, nullptr},
        {"dump_fanin_by_frag 004 1", 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // A new capture for each row, so that messages of an earlier command can't be counted as
        // output of this one.
        Port_MsgCapture capture;
        EXPECT_EQ(t.run(row.line).first, row.status);
        const auto texts = capture.get_texts(Port_MsgLevel::Status);
        std::string after_echo;
        bool echo = true;
        for (const std::string& text : texts) {
            if (!echo)
                after_echo += text;
            // The echo ends with a message that is just a newline. The flag drops after the append
            // above, so that newline is left out, and once down it stays down, so later lone
            // newlines are kept as output.
            echo = echo && text != "\n";
        }
        if (row.text) {
            EXPECT_EQ(after_echo, row.text);
        } else if (row.status) {
            EXPECT_EQ(after_echo.rfind(usage_head, 0), 0u);
        }
    }
    // Digits name a tag; with -c a levels word is not needed, and the walk runs.
    EXPECT_EQ(t.walk("dump_fanin_by_frag 004 1"), (Names{"gd", "ga", "gc"}));
    auto printed = t.print("dump_fanin_by_frag -c gd 3");
    EXPECT_NE(printed.second.find("'Number of levels' argument not needed...\n"),
              std::string::npos);
    // The 3 is ignored and the whole cone is dumped.
    EXPECT_EQ(dumped(printed.second), (Names{"gd", "ga", "gc", "gb"}));
}

namespace {

// A literal recursive reading of the walks, as the reference.
struct LiteralWalk {
    bool fanout;
    bool cone;
    bool mark;
    std::set<std::int32_t> visited;
    std::set<std::int32_t> marked;
    std::vector<std::int32_t> order;

    // Crosses one signal to the frags on its far side: its drivers for a fan-in, its readers for a
    // fan-out.
    int step(MM_SIG* sig, std::int32_t levels) {
        for (MM_PIN* p : mm_pins(sig, !fanout)) {
            MM_FRAG* d = p->get_frag();
            // Read before the insert below, since it decides both whether the frag is dumped and
            // whether the walk goes on through it.
            const bool was = visited.count(d->get_tag()) != 0;
            if (!was) {
                visited.insert(d->get_tag());
                order.push_back(d->get_tag());
            }
            if (mark)
                marked.insert(d->get_tag());
            // A frag already met is not followed again, even when it is now met with more levels
            // left. In FanFixture, "ga 3" reaches gd first through gc, with one level left there,
            // so ge is dumped but gf is not, although ga, gd, ge, gf is only three steps.
            if (!was && levels > 1)
                frag_walk(d, levels - 1);
        }
        return 0;
    }
    int frag_walk(MM_FRAG* f, std::int32_t levels) {
        const std::int32_t n = mm_num_pins(f, fanout);
        if (n == 0)
            return 0;
        // Setting the count back to 2 at every frag keeps step above its limit of 1, so a cone
        // never runs out of levels; only the visited set ends it, also on loops.
        if (cone)
            levels = 2;
        for (std::int32_t i = 0; i < n; ++i) {
            MM_PIN* pin = mm_pin(f, fanout, i);
            // Unconnected pins have no signal and lead nowhere.
            if (pin->get_sig())
                step(pin->get_sig(), levels);
        }
        return 0;
    }
    // A cone needs the 2 here as well: step does not set it, and with 1 the walk would stop at the
    // first frags.
    int sig_walk(MM_SIG* s, std::int32_t levels) { return step(s, cone ? 2 : levels); }
};

} // namespace

TEST(FanDumps, MatchALiteralRecursiveWalkOnRandomCircuits) {
    // The seed is fixed and the numbers are reduced with a plain remainder, so each run builds the
    // same circuits.
    std::mt19937 rng(19);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        InspectFixture t;
        const int n = 8 + static_cast<int>(rng() % 12);
        // Each table drives one of fewer signals than tables (some signals get two
        // drivers) from inputs anywhere (loops and reconvergence).
        for (int i = 0; i < n; ++i) {
            const int k = 1 + static_cast<int>(rng() % 3);
            std::vector<std::string> ins;
            for (int j = 0; j < k; ++j)
                ins.push_back("s" + std::to_string(rng() % n));
            // Builds a nested sum that uses each input: for k = 3 it is "((<0>+<1>)+<2>)".
            std::string eqn = "<0>";
            for (int j = 1; j < k; ++j)
                eqn = "(" + eqn + "+<" + std::to_string(j) + ">)";
            // The outputs use only s0 to s(n-3), so n tables share at most n - 2 nets and at least
            // one net has two drivers.
            t.lut(("f" + std::to_string(i)).c_str(), eqn.c_str(), ins,
                  "s" + std::to_string(rng() % (n - 2)));
        }
        const std::string path = kor_test::shared_temp_path("walk" + std::to_string(round));
        ASSERT_EQ(t.run("dump_file on " + path).first, 0);
        ASSERT_EQ(t.run("current_cct " + InspectFixture::tag(t.cct)).first, 0);
        for (const char* command : {"dump_fanin_by_frag", "dump_fanout_by_frag",
                                    "dump_fanin_by_sig", "dump_fanout_by_sig"}) {
            const bool by_sig = std::string(command).find("sig") != std::string::npos;
            const bool fanout = std::string(command).find("out") != std::string::npos;
            for (const std::string levels : {"1", "2", "3", "4", "c"}) {
                const std::int32_t start = 1 + static_cast<std::int32_t>(rng() % (n - 2));
                const bool cone = levels == "c";
                // Gives for example "dump_fanin_by_frag -m 5 3", or "dump_fanin_by_frag -m -c 5"
                // for the cone. The same string is expected in the file's echo.
                const std::string line = std::string(command) + " -m " + (cone ? "-c " : "") +
                                         std::to_string(start) + (cone ? "" : " " + levels);
                SCOPED_TRACE(line);
                LiteralWalk ref{fanout, cone, true, {}, {}, {}};
                MM_FRAG* frag = by_sig ? nullptr : t.cct->find_frag_by_tag(start);
                MM_SIG* sig = by_sig ? t.cct->find_sig_by_tag(start) : nullptr;
                // Rebuilds the file text piece by piece. Only the fan-out from a signal has the
                // extra blank lines: one after the first heading, and one after the levels heading
                // but not after the cone's.
                std::string expected_file = "Command: " + line + " \n";
                expected_file += by_sig ? "dumping input signal...\n" : "dumping input frag...\n";
                if (by_sig && fanout)
                    expected_file += "\n";
                expected_file += (by_sig ? ma_debug_text(sig) : ma_debug_text(frag)) + "\n";
                expected_file +=
                    cone ? "dumping remainder of cone...\n"
                         : "dumping " + levels + (fanout ? " fanout" : " fanin") + " level(s)...\n";
                if (!cone && by_sig && fanout)
                    expected_file += "\n";
                const std::int32_t depth = cone ? 2 : std::stoi(levels);
                if (by_sig) {
                    ref.sig_walk(sig, depth);
                } else {
                    // The start frag is visited and marked before the walk, so a loop back to it
                    // does not dump it twice. A start signal has no such frag: a loop may lead
                    // back to its driver, which is then dumped like the others.
                    ref.visited.insert(start);
                    ref.marked.insert(start);
                    ref.frag_walk(frag, depth);
                }
                for (std::int32_t tag : ref.order)
                    expected_file += ma_debug_text(t.cct->find_frag_by_tag(tag)) + "\n";
                expected_file += "\n";

                std::vector<std::string> expected_names;
                expected_names.push_back(by_sig ? sig->get_name() : frag->get_name());
                for (std::int32_t tag : ref.order)
                    expected_names.push_back(t.cct->find_frag_by_tag(tag)->get_name());

                // Marks add up over commands, so they are emptied before each walk; otherwise the
                // comparison with the reference would see those of earlier lines.
                t.run("clear_marked_frags");
                kor_test::write_all(path, "");
                auto printed = t.print(line);
                EXPECT_EQ(printed.first, 0);
                EXPECT_EQ(dumped(printed.second), expected_names);
                EXPECT_EQ(marks(), std::vector<std::int32_t>(ref.marked.begin(), ref.marked.end()));
                std::string file = kor_test::read_all(path);
                // The clear_marked_frags lines come first.
                file = file.substr(file.find("Command: " + line));
                EXPECT_EQ(file, expected_file);
            }
        }
        std::remove(path.c_str());
    }
}

TEST(FanDumps, AChainOfAHundredThousandTablesInTheWholeCone) {
    InspectFixture t;
    // The depth of the cone equals the number of tables, so a walk that used a call for each level
    // would need that many nested calls.
    const int n = kor_test::by_flavour(100000, 40000);
    // The constant table has no inputs and ends the chain.
    t.lut("c0", "1", {}, "s0");
    for (int i = 1; i < n; ++i)
        t.lut(("c" + std::to_string(i)).c_str(), "!<0>", {"s" + std::to_string(i - 1)},
              "s" + std::to_string(i));
    auto printed = t.print("dump_fanin_by_frag -c c" + std::to_string(n - 1));
    EXPECT_EQ(printed.first, 0);
    const Names names = dumped(printed.second);
    // Stops the test on a mismatch, since front and back below need a list that is not empty.
    ASSERT_EQ(names.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(names.front(), "c" + std::to_string(n - 1));
    EXPECT_EQ(names.back(), "c0");
}
