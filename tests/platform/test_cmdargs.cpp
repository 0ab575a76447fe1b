/*
 * Checks how a command line is split into switches with their words, and how those words read as
 * numbers. The constructor takes the word count and the words; getsw then finds a switch by name
 * and occurrence, counted from 0, and gives null when there is none.
 */
#include <gtest/gtest.h>

#include "ut/ut_cmdargs.h"

TEST(CmdArgs, SwitchesCollectTheWordsUpToTheNextSwitch) {
    const char* words[] = {"-cl", "6", "-fp", "a.ucf", "b.ucf", "-u", "-cl", "-3", "-gm", "exact"};
    UT_CMDARGS args(10, words);
    EXPECT_TRUE(args.findsw("-u"));
    EXPECT_FALSE(args.findsw("-k"));
    EXPECT_FALSE(args.findsw(nullptr));
    const UT_CMDSWINFO* cl = args.getsw("-cl", 0);
    ASSERT_NE(cl, nullptr);
    EXPECT_EQ(cl->getargnum(0), 6);
    ASSERT_NE(args.getsw("-cl", 1), nullptr);
    EXPECT_EQ(args.getsw("-cl", 1)->getargnum(0), -3);
    EXPECT_EQ(args.getsw("-cl", 2), nullptr);
    const UT_CMDSWINFO* fp = args.getsw("-fp", 0);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fp->get_argcount(), 2);
    EXPECT_STREQ(fp->getargtxt(1), "b.ucf");
    EXPECT_EQ(fp->getargtxt(2), nullptr);
    EXPECT_EQ(args.getsw("-u", 0)->get_argcount(), 0);
    EXPECT_STREQ(args.getsw("-gm", 0)->getargtxt(0), "exact");
}

TEST(CmdArgs, ArgumentNumberIsZeroWhenMissingMalformedOrOutOfRange) {
    const char* words[] = {"-k", "12x", "", " 4", "40000", "-32768", "0x10"};
    UT_CMDARGS args(7, words);
    const UT_CMDSWINFO* k = args.getsw("-k", 0);
    ASSERT_NE(k, nullptr);
    // Index 4 is left out because it is the one valid number. "40000" gives 0 since it exceeds
    // 32767, and 7 lies past the last argument, at index 5.
    for (int i : {0, 1, 2, 3, 5, 7})
        EXPECT_EQ(k->getargnum(i), 0) << i;
    EXPECT_EQ(k->getargnum(4), -32768);
    EXPECT_EQ(k->getargnum(-1), 0);
}

TEST(CmdArgs, SwitchNeedsALetterAfterTheDash) {
    EXPECT_TRUE(UT_CMDARGS::is_switch("-u"));
    // This is what lets a negative number such as "-3" be an argument.
    EXPECT_FALSE(UT_CMDARGS::is_switch("-5"));
    EXPECT_FALSE(UT_CMDARGS::is_switch("-"));
    EXPECT_FALSE(UT_CMDARGS::is_switch("u"));
    EXPECT_FALSE(UT_CMDARGS::is_switch(nullptr));
}
