// With VOR_MAP_NO_STUCK_AT set at load the export writes no STUCK_AT.
#include <gtest/gtest.h>

#include <cstdlib>

#include "basmmfactory.h"

TEST(FactoryNoStuckAt, TheFlagIsReadAtLoadOnly) {
    unsetenv("VOR_MAP_NO_STUCK_AT");
    EXPECT_FALSE(MM_FACTORY::get_write_stuck_at());
}
