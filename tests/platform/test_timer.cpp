/*
 * Sets fake clocks by hand to check the differences UT_TIMER reports since its last reset, then
 * checks the texts made by asciitime.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "ut/ut_timer.h"

TEST(UtTimer, DeltasRunFromTheLastReset) {
    UT_TIMER::set_test_clocks(fake_clock::read_cpu, fake_clock::read_real);
    fake_clock::cpu = 1.0;
    fake_clock::real = 10.0;
    UT_TIMER timer;
    fake_clock::cpu = 1.25;
    fake_clock::real = 12.0;
    // 1.25 - 1.0 and 12.0 - 10.0, counted from construction, which acts as a first reset.
    EXPECT_DOUBLE_EQ(timer.get_delta_cpu(), 0.25);
    EXPECT_DOUBLE_EQ(timer.get_delta_real(), 2.0);
    timer.reset();
    EXPECT_DOUBLE_EQ(timer.get_delta_cpu(), 0.0);
    // Null pointers bring back the real clocks. The reset must follow, since the start values
    // still come from the fake ones.
    UT_TIMER::set_test_clocks(nullptr, nullptr);
    timer.reset();
    EXPECT_GE(timer.get_delta_real(), 0.0);
    EXPECT_GE(timer.get_delta_cpu(), 0.0);
}

TEST(UtTimer, EightTextsHeldAtOnceStayIntact) {
    std::vector<const char*> texts;
    // The pointers are kept and compared only after the eighth call, so a single shared buffer
    // would fail.
    for (int i = 0; i < 8; ++i)
        texts.push_back(UT_TIMER::asciitime(i * 1.5 + 0.125, 0));
    const char* expected[] = {"0.125 s", "1.625 s", "3.125 s", "4.625 s",
                              "6.125 s", "7.625 s", "9.125 s", "10.625 s"};
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(texts[i], expected[i]) << i;
    // 12.0625 is an exact tie in binary and rounds to the even digit, 12.062.
    EXPECT_STREQ(UT_TIMER::asciitime(12.0625, 0), "12.062 s");
}
