// With VOR_MAP_NO_STUCK_AT set at load the export writes no STUCK_AT.
#include <gtest/gtest.h>

#include <cstdlib>

#include "basmmfactory.h"
#include "basmmnug.h"
#include "phys_fixture.h"

TEST(FactoryNoStuckAt, TheFlagIsReadAtLoadOnly) {
    unsetenv("VOR_MAP_NO_STUCK_AT");
    EXPECT_FALSE(MM_FACTORY::get_write_stuck_at());
}

// An undriven constant signal still gets POWER; its logical network gets no STUCK_AT.
TEST(FactoryNoStuckAt, PowerWithoutStuckAt) {
    PhysFixture t;
    Qdm_Signal* logical = t.b.signal(t.top, "l1");
    t.ready();
    Qdm_Network* net = Qdm_Signal::NewSignal("one", t.root, true, true)->GetNetwork();
    MM_SIG* one = t.sig("one");
    t.logical(one, logical->GetNetwork());
    MM_SIG_NUGGET* n = t.nug->get_nugget(one);
    n->set_never_0(1);
    n->set_never_1(0);
    n->set_never_Z(1);
    t.c.factory->write_sig_info(one, net);
    ASSERT_TRUE(net->GetPropertyByName("POWER"));
    EXPECT_EQ(net->GetPropertyByName("POWER")->GetInt32Value(), 1);
    EXPECT_EQ(logical->GetNetwork()->GetNumProperties(), 0);
}
