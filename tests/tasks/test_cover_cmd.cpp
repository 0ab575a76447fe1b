// The cover command: its words, the host's switches and the LUT size range. Each
// row runs in a process of its own, since the host's switches register once.
#include <gtest/gtest.h>

#include <sstream>

#include "basmacov.h"
#include "basmamgr.h"
#include "basmmwalk.h"
#include "cover_fixture.h"
#include "ut/ut_cmdargs.h"

namespace {

struct CmdCase {
    const char* name;
    std::vector<std::string> words; // after "cover"; "T" stands for the circuit's tag
    const char* host;               // the host's switches; null: no argument object
    int parse_status;
    const char* usage; // printed by parseargs, or ""
    int exec_status;
    long long lut_size;  // LUT size the switches give (when parsed)
    unsigned short fg;   // FG size the cover ran with
    MA_COVER_MODE mode;  // mode it ran with
    const char* message; // error or warning, or ""
};

const char usage_words[] = "usage: cover <cct_tag> [<lut_size>]\n";
const char usage_cl[] = "usage: cover <cct_tag> requires -cl command line arg\n";
const char* const range = "cover: LUT size %lld is out of range (1 to 16).\n";

const CmdCase cmd_cases[] = {
    {"SizeArgument", {"T", "4"}, "", 0, "", 0, 4, 0, MA_COVER_AREA, ""},
    {"SizeWithoutArgumentObject", {"T", "3"}, nullptr, 0, "", 0, 3, 0, MA_COVER_AREA, ""},
    {"KTakesTheSizeAsFg", {"T", "4"}, "-k 6", 0, "", 0, 6, 4, MA_COVER_AREA, ""},
    {"KZeroIsOneMore", {"T", "4"}, "-k 0", 0, "", 0, 5, 4, MA_COVER_AREA, ""},
    {"KZeroOnTheLargestSize",
     {"T", "2147483647"},
     "-k 0",
     0,
     "",
     1,
     2147483648,
     65535,
     MA_COVER_AREA,
     "2147483648"},
    {"KMasksClAndCf", {"T", "4"}, "-k 6 -cl 3 -cf 2", 0, "", 0, 6, 4, MA_COVER_AREA, ""},
    {"ClOverridesTheSize", {"T", "4"}, "-cl 6", 0, "", 0, 6, 0, MA_COVER_AREA, ""},
    {"ClAndCf", {"T", "4"}, "-cl 5 -cf 3", 0, "", 0, 5, 3, MA_COVER_AREA, ""},
    {"TagAloneTakesCl", {"T"}, "-cl 3", 0, "", 0, 3, 0, MA_COVER_AREA, ""},
    {"TagAloneWithoutCl", {"T"}, "-cm speed", 1, usage_cl, 1, 2, 0, MA_COVER_AREA, ""},
    {"TagAloneWithoutArgumentObject", {"T"}, nullptr, 1, usage_cl, 1, 2, 0, MA_COVER_AREA, ""},
    {"NoTag", {}, "", 1, usage_words, 1, 2, 0, MA_COVER_AREA, ""},
    {"ExtraWord", {"T", "4", "x"}, "", 1, usage_words, 1, 2, 0, MA_COVER_AREA, ""},
    {"SizeNotANumber", {"T", "four"}, "", 1, "", 1, 2, 0, MA_COVER_AREA, ""},
    {"UnknownTag", {"999", "4"}, "", 0, "", 1, 0, 0, MA_COVER_AREA, ""},
    {"ZeroSizeIsSilent", {"T", "0"}, "-cl 4", 0, "", 1, 0, 0, MA_COVER_AREA, ""},
    {"NegativeCl", {"T", "4"}, "-cl -1", 0, "", 1, -1, 0, MA_COVER_AREA, "-1"},
    {"NegativeK", {"T", "4"}, "-k -3", 0, "", 1, -3, 0, MA_COVER_AREA, "-3"},
    {"SizeAboveTheLimit", {"T", "17"}, "", 0, "", 1, 17, 0, MA_COVER_AREA, "17"},
    {"ModeSpeedInCapitals", {"T", "4"}, "-cm SPEED", 0, "", 0, 4, 0, MA_COVER_SPEED, ""},
    {"UnknownModeIsArea",
     {"T", "4"},
     "-cm fast",
     0,
     "",
     0,
     4,
     0,
     MA_COVER_AREA,
     "Unknown cover mode (fast) -- using 'area'.\n"},
};

void PrintTo(const CmdCase& c, std::ostream* os) {
    *os << c.name;
}

class CoverCommand : public ::testing::TestWithParam<CmdCase> {};

// c1 = f(i0, i1), c(k) = f(c(k-1), i(k)) up to c7.
TEST_P(CoverCommand, Row) {
    const CmdCase& c = GetParam();
    CoverFixture fx;
    MM_SIG* chain = fx.lut("c1", {fx.input("i0"), fx.input("i1")});
    for (int k = 2; k < 8; ++k)
        chain = fx.lut(("c" + std::to_string(k)).c_str(),
                       {chain, fx.input(("i" + std::to_string(k)).c_str())});
    if (c.host) {
        std::vector<std::string> host;
        std::istringstream in(c.host);
        for (std::string w; in >> w;)
            host.push_back(w);
        std::vector<const char*> argv;
        for (const std::string& w : host)
            argv.push_back(w.c_str());
        MA_MAPMGR::init_utargs(new UT_CMDARGS(static_cast<int>(argv.size()), argv.data()));
    }
    std::vector<std::string> words = {"cover"};
    for (const std::string& w : c.words)
        words.push_back(w == "T" ? std::to_string(fx.cct->get_tag()) : w);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    MA_LUT_SOL::cover_fg_size = 99;
    MA_COVER_TASK task;
    Port_MsgCapture capture;
    ASSERT_EQ(task.parseargs(static_cast<int>(words.size()), argv.data()), c.parse_status);
    const auto status = capture.get_texts(Port_MsgLevel::Status);
    EXPECT_EQ(status.empty() ? "" : status.front(), c.usage);
    if (c.parse_status != 0)
        return;
    capture.clear();
    EXPECT_EQ(task.execute(), c.exec_status);
    std::string message;
    for (Port_MsgLevel level : {Port_MsgLevel::Error, Port_MsgLevel::Warning})
        for (const std::string& t : capture.get_texts(level))
            message += t;
    std::string expected = c.message;
    if (!expected.empty() && expected[0] != 'U') {
        char text[100];
        std::snprintf(text, sizeof text, range, std::stoll(expected));
        expected = text;
    }
    EXPECT_EQ(message, expected);
    std::int32_t widest = 0;
    for (MM_FRAG* f : mm_frags(fx.cct))
        widest = std::max(widest, f->get_num_in_pins());
    // A refused LUT size is in the message; the cover runs with none.
    EXPECT_EQ(task.get_settings().lut_size, c.exec_status == 0 ? c.lut_size : 0);
    // With no FG size the chain is covered by LUTs of exactly the LUT size; a refused
    // command leaves it alone.
    if (c.exec_status != 0) {
        EXPECT_EQ(widest, 2);
    } else if (c.fg == 0 && c.mode == MA_COVER_AREA) {
        EXPECT_EQ(widest, c.lut_size);
    }
    if (c.exec_status == 0) {
        EXPECT_EQ(capture.get_texts(Port_MsgLevel::Status).at(0), "Running cover...\n");
        EXPECT_EQ(MA_LUT_SOL::cover_fg_size, c.fg);
        EXPECT_EQ(MA_LUT_SOL::cover_mode, c.mode);
        // The result line says what made it: K, the mode it ran in, an FG size.
        static const char* const modes[] = {"area", "speed", "balanced"};
        std::string made = " (K " + std::to_string(c.lut_size) + ", " + modes[c.mode] +
                           (c.fg ? ", FG size " + std::to_string(c.fg) : "") + ").\n";
        const std::string line = capture.get_texts(Port_MsgLevel::Status).back();
        EXPECT_TRUE(line.ends_with(made)) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CoverCommand, ::testing::ValuesIn(cmd_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The status line after the cover counts the LUTs and the longest chain of them.
TEST(CoverCommand, ResultLineGivesLutsAndDepth) {
    struct Case {
        const char* name;
        void (*build)(CoverFixture&);
        const char* line;
    };
    // c1 = f(i0, i1), c(k) = f(c(k-1), i(k)) up to c7, and the names of the chain.
    static const auto chain = [](CoverFixture& fx) {
        MM_SIG* c = fx.lut("c1", {fx.input("i0"), fx.input("i1")});
        for (int k = 2; k < 8; ++k)
            c = fx.lut(("c" + std::to_string(k)).c_str(),
                       {c, fx.input(("i" + std::to_string(k)).c_str())});
    };
    const Case cases[] = {
        {"ChainIntoLutsOfFour", [](CoverFixture& fx) { chain(fx); },
         "Cover result: 3 LUTs, LUT depth 3 (K 4, area).\n"},
        {"NoMergeKeepsEveryLevel",
         [](CoverFixture& fx) {
             chain(fx);
             for (int k = 1; k < 7; ++k)
                 fx.named(("c" + std::to_string(k)).c_str())->set_no_merge();
         },
         "Cover result: 7 LUTs, LUT depth 7 (K 4, area).\n"},
        {"NoLuts", [](CoverFixture& fx) { fx.cell("ff", {fx.input("d")}); },
         "Cover result: 0 LUTs, LUT depth 0 (K 4, area).\n"},
        // y = f(x, b) with x = f(a, q), q = f(y, c) becomes one LUT reading its own
        // output; o = f(y, d) follows it.
        {"LoopIsCut",
         [](CoverFixture& fx) {
             MM_SIG* y = fx.sig("y");
             MM_SIG* x = fx.lut("x", {fx.input("a"), fx.lut("q", {y, fx.input("c")})});
             fx.lut("o", {fx.lut_onto(y, {x, fx.input("b")}), fx.input("d")});
         },
         "Cover result: 2 LUTs, LUT depth 2 (K 4, area).\n"},
    };
    MA_MAPMGR mapmgr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoverFixture fx;
        c.build(fx);
        Port_MsgCapture capture;
        ASSERT_EQ(mapmgr.eval_script(("cover " + std::to_string(fx.cct->get_tag()) + " 4").c_str()),
                  0);
        EXPECT_EQ(capture.get_texts(Port_MsgLevel::Status).back(), c.line);
    }
}

} // namespace
