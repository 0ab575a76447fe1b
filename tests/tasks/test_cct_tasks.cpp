// The circuit commands over text dumps (dump_cct, simulate_cct, read_cct, write_cct) and
// over design files (build_cct, write_qdm, write_lnm, read_physical).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "basmacct.h"
#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmsig.h"
#include "flow_check.h"
#include "port/port_msg.h"
#include "qdm/qdm.h"
#include "test_files.h"

using ::testing::ExitedWithCode;

namespace {

// Runs the circuit, factory and design commands through a map manager and checks what each one
// leaves: status, result text, messages, standard output and files. The dump tests make a circuit
// in C++, hand its tag to the script and compare the files written with a fixture. The design
// tests work by script alone: create a factory, create a circuit in it, build it from a design
// file, write it, then delete the circuit before its factory. Where a command ends the process,
// the test runs it in a death-test child.
const std::string two_luts = KOR_SOURCE_DIR "/tests/scripts/data/two_luts.mmm";

// A scratch circuit that the commands find by its tag.
struct Scratch {
    std::unique_ptr<MM_CCT> cct{new MM_CCT(static_cast<MM_FACTORY*>(nullptr))};
    // Members are initialized in the order of declaration, so cct has to stay above tag, which
    // reads it.
    std::string tag = std::to_string(cct->get_tag());
};

int eval(MA_MAPMGR& mapmgr, const std::string& line) {
    return mapmgr.eval_script(line.c_str());
}

} // namespace

TEST(CctCommands, ZeroUnknownAndNonNumericTagsFailWithoutText) {
    MA_MAPMGR mapmgr;
    const char* lines[] = {
        "dump_cct 0",        "dump_cct 99",       "dump_cct x",         "simulate_cct 0",
        "simulate_cct 99",   "simulate_cct 1x",   "read_cct 0 f.mmm",   "read_cct 99 f.mmm d",
        "read_cct x f.mmm",  "write_cct 0 f.mmm", "write_cct 99 f.mmm", "write_cct - f.mmm",
        "build_cct 0 d.qdb", "build_cct x d.qdb", "write_qdm 0",        "write_qdm 99 d.qdb",
        "write_qdm x",       "write_lnm 0 d.qdb", "write_lnm x d.qdb",  "read_physical 0",
        "read_physical x",
    };
    // build_cct prints a status line before it opens its file, as a later test shows. Empty output
    // and no messages therefore mean that the tag was turned down first.
    for (const char* line : lines) {
        Port_MsgCapture capture;
        testing::internal::CaptureStdout();
        EXPECT_NE(eval(mapmgr, line), 0) << line;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << line;
        EXPECT_STREQ(mapmgr.get_result(), "") << line;
        EXPECT_TRUE(capture.get_records().empty()) << line;
    }
}

TEST(CctCommands, WrongWordCountsPrintTheirUsage) {
    MA_MAPMGR mapmgr;
    struct Case {
        const char* line;
        const char* usage;
    };
    // The command word counts too: read_cct takes three or four words, so the rows with two and
    // with five lie just outside both ends. The usage text is the only message, so the count is
    // checked before the tag is looked up.
    const Case cases[] = {
        {"dump_cct", "usage: dump_cct <cct_tag>\n"},
        {"simulate_cct 1 2", "usage: simulate_cct <cct_tag>\n"},
        {"read_cct 1", "usage: read_cct <cct_tag> <mmm_file> [lnd_file]\n"},
        {"read_cct 1 a b c", "usage: read_cct <cct_tag> <mmm_file> [lnd_file]\n"},
        {"write_cct 1", "usage: write_cct <cct_tag> <mmm_name>\n"},
        {"write_cct 1 a b", "usage: write_cct <cct_tag> <mmm_name>\n"},
        {"build_cct 1", "usage: build_cct <cct_tag> <lnd_file>\n"},
        {"write_lnm 1", "usage: write_lnm <cct_tag> <lnm_name>\n"},
        {"write_qdm", "usage: write_qdm <cct_tag> [file_name]\n"},
        {"write_qdm 1 a b", "usage: write_qdm <cct_tag> [file_name]\n"},
        {"read_physical 1 2", "usage: read_physical <cct_tag>\n"},
    };
    for (const Case& c : cases) {
        Port_MsgCapture capture(true);
        EXPECT_NE(eval(mapmgr, c.line), 0) << c.line;
        ASSERT_EQ(capture.get_records().size(), 1u) << c.line;
        EXPECT_EQ(capture.get_records()[0].text, c.usage);
    }
}

TEST(CctCommands, ReadThenWriteGivesTheFixtureBackWithThreeAndFourWords) {
    MA_MAPMGR mapmgr;
    // The second value starts with a blank, so appending it makes a fourth word, while the empty
    // one leaves three. The written dump has to be the same either way.
    for (const char* design : {"", " design.qdb"}) {
        Scratch s;
        std::string out =
            kor_test::shared_temp_path(std::string("kor_write_cct") + (*design ? "4" : "3"));
        EXPECT_EQ(eval(mapmgr, "read_cct " + s.tag + " " + two_luts + design), 0);
        EXPECT_EQ(eval(mapmgr, "write_cct " + s.tag + " " + out), 0);
        EXPECT_EQ(kor_test::read_all(out), kor_test::read_all(two_luts)) << design;
    }
}

TEST(CctCommands, DumpPrintsALineEndThenTheDump) {
    MA_MAPMGR mapmgr;
    Scratch s;
    ASSERT_EQ(eval(mapmgr, "read_cct " + s.tag + " " + two_luts), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(eval(mapmgr, "dump_cct " + s.tag), 0);
    // The capture works on the file descriptor, so text still held in the stdio buffer has to
    // reach it first.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + kor_test::read_all(two_luts));
}

TEST(CctCommands, SimulateGivesTheConstantTableItsValue) {
    MA_MAPMGR mapmgr;
    Scratch s;
    ASSERT_EQ(eval(mapmgr, "read_cct " + s.tag + " " + two_luts), 0);
    MM_SIG* k = s.cct->find_sig_by_name("k");
    // Reading the dump does not compute values; k becomes stuck at 1 only through simulate_cct.
    // The value is then part of the dump, which is why the written file shows a 1 below k.
    EXPECT_FALSE(k->is_stuck_at_1());
    EXPECT_EQ(eval(mapmgr, "simulate_cct " + s.tag), 0);
    EXPECT_TRUE(k->is_stuck_at_1());
    std::string out = kor_test::shared_temp_path("kor_simulated");
    EXPECT_EQ(eval(mapmgr, "write_cct " + s.tag + " " + out), 0);
    EXPECT_NE(kor_test::read_all(out).find("MM_SIG( 2 k \n    1 \n"), std::string::npos);
}

TEST(CctCommands, AMalformedDumpEndsTheRunWithTheReadersMessage) {
    std::string bad = kor_test::shared_temp_path("kor_bad_dump");
    kor_test::write_all(bad, "MM_CCT( MM_CCT_SIGS( MM_SIG( 1 s 2Z ");
    // The reader ends the process with status 3, so the manager and the circuit are made inside
    // the child. The pattern leaves the number after basmmsig open, so that it may change.
    EXPECT_EXIT(
        {
            MA_MAPMGR mapmgr;
            Scratch s;
            eval(mapmgr, "read_cct " + s.tag + " " + bad);
        },
        ExitedWithCode(3), "basmmsig:[0-9]+: was expecting sig control\\.");
}

TEST(FactoryCommands, TagsCircuitsAndRefusals) {
    MA_MAPMGR mapmgr;
    // The literal tags 1 and 2 assume that no factory was made earlier in this process.
    ASSERT_EQ(eval(mapmgr, "create_factory"), 0);
    EXPECT_STREQ(mapmgr.get_result(), "1");
    ASSERT_EQ(eval(mapmgr, "create_factory"), 0);
    EXPECT_STREQ(mapmgr.get_result(), "2");
    ASSERT_EQ(eval(mapmgr, "create_cct 1"), 0);
    // Copied into a string because later commands replace the manager's result.
    const std::string cct = mapmgr.get_result();
    EXPECT_NE(MM_CCT::find_cct_by_tag(std::stoi(cct)), nullptr);

    // Factory 2 holds no circuit and can go at once. Its tag is then refused both for a new
    // circuit and for a second deletion.
    EXPECT_EQ(eval(mapmgr, "delete_factory 2"), 0);
    for (const char* refused :
         {"create_cct 2", "create_cct 0", "delete_factory 2", "delete_factory 0", "create_cct x"})
        EXPECT_NE(eval(mapmgr, refused), 0) << refused;

    testing::internal::CaptureStdout();
    EXPECT_NE(eval(mapmgr, "create_factory x"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "usage: create_factory\n");

    // Factory 1 still has its circuit, so deleting it ends the process. That happens in the child
    // only: the parent keeps both objects and can then delete them in the right order, circuit
    // first.
    EXPECT_EXIT(eval(mapmgr, "delete_factory 1"), ExitedWithCode(3), "1 outstanding ccts.\n");
    EXPECT_EQ(eval(mapmgr, "delete_cct " + cct), 0);
    EXPECT_EQ(eval(mapmgr, "delete_factory 1"), 0);
}

// ---- design files

namespace {

const std::string counter = KOR_SOURCE_DIR "/examples/counter/counter.qdb";

// A fresh folder, also the death-test child's, made the current one, with a copy of the
// example design.
void enter_folder_with_counter(const char* name) {
    std::string dir = kor_test::shared_temp_path(name);
    std::filesystem::create_directories(dir);
    // The working file mapexp.qdm is looked for in the current folder, so each case needs its own.
    // The change lasts for the rest of the process, and the example's path has to be absolute to
    // be readable after it. A failed assertion here leaves only this helper, not the calling test.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    kor_test::write_all("counter.qdb", kor_test::read_all(counter));
}

} // namespace

TEST(DesignCommands, ReadPhysicalWithoutARegisteredDesignFailsSilently) {
    MA_MAPMGR mapmgr;
    Scratch s;
    Port_MsgCapture capture;
    testing::internal::CaptureStdout();
    // The tag is valid, so the failure comes from the absent design and not from the circuit
    // lookup.
    EXPECT_NE(eval(mapmgr, "read_physical " + s.tag), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(mapmgr.get_result(), "");
    EXPECT_TRUE(capture.get_records().empty());
}

// The status line comes before the file is opened: a missing file still shows it.
TEST(DesignCommands, BuildCctSaysWhatItReadsBeforeOpeningTheFile) {
    // A death test matches only standard error, so the child sends its standard output there,
    // unbuffered to keep the order of the texts. The middle of the pattern allows other output
    // between the two messages.
    EXPECT_EXIT(
        {
            std::setvbuf(stdout, nullptr, _IONBF, 0);
            ::dup2(2, 1);
            MA_MAPMGR mapmgr;
            Scratch s;
            eval(mapmgr, "build_cct " + s.tag + " missing.qdb");
        },
        ExitedWithCode(3),
        "Reading LND file \"missing\\.qdb\"\\.\\.\\.(.|\n)*Qdm file missing\\.qdb does not "
        "exist\\.");
}

struct WriteCase {
    // Serves as the test's name suffix and as its folder name, so it has to be unique and made of
    // letters, digits or underscores.
    const char* name;
    const char* line;
    const char* moved_to; // null: the result stays in the working file
};

class DesignWrite : public ::testing::TestWithParam<WriteCase> {};

// A design read by build_cct, then written: with two words into the open working file,
// saved when the circuit goes; with a file name (write_qdm's third word, write_lnm's
// second) saved and moved there. The design file is only read.
TEST_P(DesignWrite, TheResultLandsInTheWorkingFileOrTheNamedOne) {
    Port_MsgCapture capture;
    const WriteCase& c = GetParam();
    enter_folder_with_counter(c.name);
    {
        MA_MAPMGR mapmgr;
        // The variables f and c stay set in the manager between calls; the write line and the
        // deletions below rely on them.
        ASSERT_EQ(eval(mapmgr, "set f [create_factory]\nset c [create_cct $f]\n"
                               "build_cct $c counter.qdb\n"),
                  0);
        EXPECT_EQ(eval(mapmgr, c.line), 0);
        EXPECT_STREQ(mapmgr.get_result(), "");
        // Absent in all cases at this point: without a file name the result is not saved yet, and
        // with one it has been moved away.
        EXPECT_EQ(std::filesystem::exists("mapexp.qdm"), false);
        // The circuit goes first, since a factory with a circuit left ends the process. For the
        // unnamed case this step also saves mapexp.qdm, so the result can be read only after it.
        EXPECT_EQ(eval(mapmgr, "delete_cct $c\ndelete_factory $f\n"), 0);
    }
    const char* result = c.moved_to ? c.moved_to : "mapexp.qdm";
    EXPECT_NE(kor_test::read_all(result).find("\"FRAGCOVERED\""), std::string::npos);
    const FlowCheckResult check = check_mapped_design(result);
    EXPECT_TRUE(check.ok) << check.input_error << ::testing::PrintToString(check.problems);
    if (c.moved_to) {
        // Deleting the circuit must not bring the working file back once the result was moved.
        EXPECT_FALSE(std::filesystem::exists("mapexp.qdm"));
    }
    EXPECT_EQ(kor_test::read_all("counter.qdb"), kor_test::read_all(counter));
    Qdm::CloseAll();
}

INSTANTIATE_TEST_SUITE_P(Lines, DesignWrite,
                         ::testing::Values(WriteCase{"Unnamed", "write_qdm $c", nullptr},
                                           WriteCase{"Named", "write_qdm $c named.qdb",
                                                     "named.qdb"},
                                           WriteCase{"Lnm", "write_lnm $c out.qdb", "out.qdb"}),
                         [](const auto& info) { return info.param.name; });
