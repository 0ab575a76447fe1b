// The task contract's shared steps, through a probe command and the built ones.
#include <gtest/gtest.h>

#include <string>

#include "basmacct.h"
#include "basmamgr.h"
#include "basmatask.h"
#include "basmatskmgr.h"
#include "port/port_msg.h"

namespace {

// `probe <a> <b> [name]`: two numbers and an optional name.
class MA_PROBE_TASK : public MA_TASK {
public:
    const char* get_name() override { return "probe"; }
    int parseargs(int argc, char** argv) override {
        // The count includes the command word, so 3 means two numbers and 4 means a name as well.
        if (!check_word_count(argc, 3, 4, "usage: probe <a> <b> [name]\n"))
            return 1;
        // The conversions run from left to right and stop at the first failure, so a may already
        // hold its new value when b is refused.
        if (!parse_number(argv[1], a) || !parse_number(argv[2], b))
            return 1;
        // One task object serves every call of the command. Without setting null here, a name from
        // an earlier call would still be there when the word is left out.
        name.set(argc == 4 ? argv[3] : nullptr);
        return 0;
    }
    int execute() override {
        // Gives the tests a failure that happens after the words were parsed, as in "probe 0 5".
        if (a == 0)
            return 1;
        set_long_result(a + b);
        return 0;
    }

    std::int32_t a = 0;
    std::int32_t b = 0;
    MA_NAME_ARG name;
};

} // namespace

TEST(TaskContract, NumbersAreWholeDecimalWords) {
    struct Case {
        const char* word;
        bool ok;
        std::int32_t value;
    };
    // The last two numbers are the largest 32-bit value and one above it, which is refused and not
    // wrapped. Each row gets a new probe, so a refused word has to leave a at its initial 0.
    const Case cases[] = {
        {"12", true, 12},         {"-3", true, -3},  {"0", true, 0},
        {"12x", false, 0},        {"", false, 0},    {" 1", false, 0},
        {"0x10", false, 0},       {"1e3", false, 0}, {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        MA_PROBE_TASK probe;
        std::string word = c.word;
        std::string command = "probe";
        std::string two = "2";
        // The words live in strings because parseargs takes writable text; the closing null is not
        // part of the count of 3.
        char* argv[] = {command.data(), word.data(), two.data(), nullptr};
        Port_MsgCapture capture;
        EXPECT_EQ(probe.parseargs(3, argv), c.ok ? 0 : 1);
        EXPECT_TRUE(capture.get_records().empty());
        EXPECT_EQ(probe.a, c.value);
    }
}

TEST(TaskContract, WrongWordCountPrintsTheUsageTextAndFails) {
    MA_MAPMGR mapmgr;
    mapmgr.add_task(new MA_PROBE_TASK);
    struct Case {
        const char* line;
        const char* usage;
    };
    const Case cases[] = {
        {"probe 1", "usage: probe <a> <b> [name]\n"},
        {"probe 1 2 x y", "usage: probe <a> <b> [name]\n"},
        {"cct_summary", "usage: cct_summary <cct_tag>\n"},
        {"cct_summary 1 2", "usage: cct_summary <cct_tag>\n"},
        {"exit 1", "usage: exit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStdout();
        EXPECT_NE(mapmgr.eval_script(c.line), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.usage);
        EXPECT_STREQ(mapmgr.get_result(), "");
    }
    // The row "exit 1" was refused for its extra word, so it must not have ended the manager.
    EXPECT_FALSE(mapmgr.get_tskmgr()->is_done());
}

TEST(TaskContract, StatusAndResultReachTheScript) {
    MA_MAPMGR mapmgr;
    auto* probe = new MA_PROBE_TASK;
    mapmgr.add_task(probe);
    struct Case {
        const char* line;
        int failed;
        const char* result;
    };
    // The row after "probe 4 5" expects an empty result, so a failure must not leave the earlier 9
    // standing. An unknown circuit is no failure for cct_summary, but a word that is not a number
    // is. In the last row the first probe gives 1 + 1 = 2, the second 2 + 2 = 4, and the script's
    // result is that of its last command.
    const Case cases[] = {
        {"probe 4 5", 0, "9"},
        {"probe x 5", 1, ""},
        {"probe 0 5", 1, ""},
        {"cct_summary 0", 0, ""},
        {"cct_summary 99", 0, ""},
        {"cct_summary x", 1, ""},
        {"set t [probe 1 1]\nprobe $t $t", 0, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(mapmgr.eval_script(c.line) != 0, c.failed != 0);
        EXPECT_STREQ(mapmgr.get_result(), c.result);
    }
    // A failed conversion keeps the members converted before it.
    EXPECT_NE(mapmgr.eval_script("probe 7 y"), 0);
    EXPECT_EQ(probe->a, 7);
}

TEST(TaskContract, NameArgumentsAreReplacedAndResetPerCall) {
    MA_MAPMGR mapmgr;
    auto* probe = new MA_PROBE_TASK;
    mapmgr.add_task(probe);
    EXPECT_EQ(mapmgr.eval_script("probe 1 2 first"), 0);
    EXPECT_STREQ(probe->name.get(), "first");
    EXPECT_EQ(mapmgr.eval_script("probe 1 2 second"), 0);
    EXPECT_STREQ(probe->name.get(), "second");
    EXPECT_EQ(mapmgr.eval_script("probe 1 2"), 0);
    EXPECT_FALSE(probe->name.is_set());
    // The braces make one word of the text and keep [x] from being run as a command, as [probe 1
    // 1] is in the test above.
    EXPECT_EQ(mapmgr.eval_script("probe 1 2 {with blanks [x]}"), 0);
    EXPECT_STREQ(probe->name.get(), "with blanks [x]");
}
