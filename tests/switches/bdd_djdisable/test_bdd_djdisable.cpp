// With VOR_MAP_DJ_DISABLE set at load: the variable-peel writers.
#include <gtest/gtest.h>

#include <memory>

#include "basmmbdd.h"
#include "bdd_test_util.h"
#include "ut/ut_strobj.h"

TEST(BddPeel, WritesTheTables) {
    struct CASE {
        const char* read;
        unsigned short num_vars;
        const char* text;
        const char* config;
    };
    // The highest variable is peeled first, so <0>*<1> comes out as <1>*<0>. In the three-variable
    // row, <2> = 0 leaves <0> and <2> = 1 leaves <1>, which gives (!<2>*<0>)+(<2>*<1>).
    const CASE cases[] = {
        {"(<0>*<1>)", 2, "(<1>*<0>)", "O=(I1*I0)"},
        {"(<0>+<1>)", 2, "(<1>+<0>)", "O=(I1+I0)"},
        {"(<0>@<1>)", 2, "(<1>@<0>)", "O=(I1@I0)"},
        {"(!<0>*!<1>)", 2, "(!<1>*!<0>)", "O=(~I1*~I0)"},
        {"((!<2>*<0>)+(<2>*<1>))", 3, "((!<2>*<0>)+(<2>*<1>))", "O=((~I2*I0)+(I2*I1))"},
        {"(<0>*<1>)", 3, "(<1>*<0>)", "O=(I1*I0)"},
        {"1", 0, "1", "O=1"},
        {"0", 2, "0", "O=0"},
        {"!<4>", 5, "!<4>", "O=~I4"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.read);
        std::unique_ptr<MM_BDD_FUNC> f(MM_BDD_FUNC::read_from_name(c.read));
        // Sets the variable count before writing. With 3 variables, <0>*<1> has an input <2> it
        // does not depend on, and neither text may mention it.
        f->expand_vars(c.num_vars);
        UT_STROBJ text, config;
        f->write_to_string(&text);
        f->write_packer_eqn_string(&config);
        EXPECT_STREQ(text.get_text(), c.text);
        EXPECT_STREQ(config.get_text(), c.config);
        EXPECT_EQ(f->get_num_vars(), c.num_vars); // the function is unchanged
        bdd_test::expect_canonical(f.get());
    }
}

TEST(BddPeel, WrittenTextsReadBack) {
    bdd_test::expect_round_trips(23, 400);
}
