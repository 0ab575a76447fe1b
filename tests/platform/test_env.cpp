/*
 * Checks the reading of a 32-bit number from an environment variable. An unset one leaves the
 * caller's value alone and gives false, a number too large is clamped to the nearest limit, and
 * text without a number is fatal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "port/port_env.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "testenv";
static const char KOR_UNIT_REVISION[] = "1.0";

namespace {

const char VAR[] = "KOR_TEST_ENV_NUMBER";

TEST(PortEnv, GetInt32ReadsClampsOrLeavesTheValue) {
    struct Case {
        const char* text; // null: unset
        bool set;
        std::int32_t value;
    };
    const Case cases[] = {
        {nullptr, false, 7},
        {"12", true, 12},
        {"-3", true, -3},
        {" 40x", true, 40},
        {"0", true, 0},
        {"99999999999", true, INT32_MAX},
        {"-99999999999", true, INT32_MIN},
    };
    for (const Case& c : cases) {
        if (c.text)
            setenv(VAR, c.text, 1);
        else
            unsetenv(VAR);
        // 7 is in no text of the table, so finding it afterwards shows that the value was not
        // touched.
        std::int32_t value = 7;
        EXPECT_EQ(Port_Env::GetInt32(VAR, value, KOR_MSG), c.set) << (c.text ? c.text : "unset");
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "unset");
    }
}

TEST(PortEnvDeathTest, GetInt32OfTextIsFatalNamingTheVariableAndTheCaller) {
    // A variable set to nothing is fatal like "abc", and is not taken for an unset one.
    for (const char* text : {"abc", ""}) {
        setenv(VAR, text, 1);
        std::int32_t value = 0;
        EXPECT_EXIT(Port_Env::GetInt32(VAR, value, KOR_MSG), ::testing::ExitedWithCode(3),
                    "testenv:[0-9]+: Couldn't parse KOR_TEST_ENV_NUMBER")
            << text;
    }
}

} // namespace
