// The old mapped-netlist reader: read_lnm reads nothing and refuses an imported
// circuit; the two equation conversions between the mapper's and the packer's forms.
#include <gtest/gtest.h>

#include "basmmlnmrd.h"
#include "basmmnug.h"
#include "cct_fixture.h"
#include "dump_fixture.h"
#include "port/port_msg.h"
#include "ut/ut_strobj.h"

using ::testing::ExitedWithCode;

namespace {

TEST(ReadLnm, RefusesACircuitHoldingALogicalDesign) {
    EXPECT_EXIT(
        {
            ExpandedDesign d;
            CctFixture t;
            t.nug->set_lnd(d.prim_design);
            t.cct->read_lnm(nullptr);
        },
        ExitedWithCode(3), "already been read");
}

TEST(ReadLnm, LeavesAnEmptyCircuitAloneAndSaysSoOnce) {
    CctFixture t;
    const std::string before = dump_text(t.cct);
    Port_MsgCapture capture;
    t.cct->read_lnm(nullptr);
    t.cct->read_lnm(nullptr);
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Debug),
              std::vector<std::string>{"need to port read_lnm() to Qdm\n"});
    EXPECT_EQ(dump_text(t.cct), before);
}

std::string converted(void (*convert)(const char*, UT_STROBJ*), const char* text) {
    UT_STROBJ out;
    convert(text, &out);
    return out.get_text();
}

TEST(LnmEquations, MapperAndPackerForms) {
    struct Case {
        const char* map;
        const char* pack;
    };
    // Both directions.
    const Case inverse[] = {
        {"<0>*!<1>", "O=I0*~I1"},
        {"((<0>@<11>)+!(<2>*<3>))", "O=((I0@I11)+~(I2*I3))"},
        {"", "O="},
    };
    for (const Case& c : inverse) {
        EXPECT_EQ(converted(mapeqn_to_packeqn, c.map), c.pack);
        EXPECT_EQ(converted(packeqn_to_mapeqn, c.pack), c.map);
    }
    // The packer's form read back: no "=" converts the whole text, an "I" without
    // digits becomes an empty pair of brackets, and only the first "=" is skipped.
    const Case packed[] = {
        {"<3>*!<4>", "I3*~I4"},
        {"<>+<2>", "O=I+I2"},
        {"<0>=<1>", "O=I0=I1"},
    };
    for (const Case& c : packed)
        EXPECT_EQ(converted(packeqn_to_mapeqn, c.pack), c.map) << c.pack;
}

} // namespace
