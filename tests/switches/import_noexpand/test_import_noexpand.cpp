// With VOR_MAP_NO_PRE_EXPAND_PLIST set at load: the import does not grow the circuit's
// lists before the walk, and says nothing of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "import_fixture.h"
#include "port/port_msg.h"

TEST(ImportNoPreExpand, ListsGrowOnlyAsTheWalkFillsThem) {
    Port_MsgCapture capture;
    ImportFixture t;
    Qdm_Block* buf = t.b.prim(t.top, "buf", Qdh_PrimBlock::PRIM_BUF, 1);
    t.b.signal(t.top, "a", {buf->GetPin(0)});
    t.b.signal(t.top, "y", {buf->GetPin(1)});
    t.import();
    EXPECT_EQ(t.cct->get_num_frags(), 1);
    EXPECT_EQ(t.cct->get_num_sigs(), 2);
    EXPECT_THAT(capture.get_texts(Port_MsgLevel::Debug),
                ::testing::Not(::testing::Contains(::testing::StartsWith("Pre-Expand"))));
}
