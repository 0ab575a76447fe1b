// Helpers over the design database's blocks: pins by position and by name, string properties.
#include <gtest/gtest.h>

#include "basmmlnwrap.h"
#include "qdh_prim.h"
#include "qdm_builder.h"

namespace {

TEST(Lnw, PinsByPositionAndByName) {
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("chip"), "EXPANDED"), "chip");
    Qdm_Block* blk = b.block(top, "u1");
    Qdm_Pin* first = b.pin(blk, "DATA", Qdm_Pin::PIN_INPUT);
    b.pin(blk, "data", Qdm_Pin::PIN_INPUT);
    Qdm_Pin* last = b.pin(blk, "Out", Qdm_Pin::PIN_OUTPUT);
    Qdh_PrimContext ctx("Korlib", b.get_qdm());
    Qdh_PrimBlock* prim = QdmResolve(&ctx, blk);

    EXPECT_EQ(LNW::get_pin(blk, 0), first);
    EXPECT_EQ(LNW::get_pin(blk, 2), last);
    EXPECT_EQ(LNW::get_pin(blk, 3), nullptr);
    EXPECT_EQ(LNW::get_pin(blk, LNW::no_pin), nullptr);

    EXPECT_EQ(LNW::find_pin(prim, "data"), 0) << "the first of two names equal but for case";
    EXPECT_EQ(LNW::find_pin(prim, "OUT"), 2);
    EXPECT_EQ(LNW::find_pin(prim, "OU"), LNW::no_pin);
    EXPECT_EQ(LNW::find_pin(QdmResolve(&ctx, top), "DATA"), LNW::no_pin);
}

TEST(Lnw, StringPropertiesAndTheFirstOfAList) {
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("chip"), "EXPANDED"), "chip");
    Qdm_Block* u1 = b.block(top, "u1");
    Qdm_Block* u2 = b.block(top, "u2");
    b.prop(u1, "TYPE", "AND2");
    b.prop(u1, "LIST", {"FIRST", "SECOND"});
    b.prop(u2, "LIST", {"FIRST"});
    b.prop(u1, "EMPTY", std::initializer_list<const char*>{});
    b.prop(u1, "FLAG");
    b.prop(u1, "COUNT", std::int32_t(3));

    EXPECT_STREQ(LNW::get_string_prop(u1, "TYPE"), "AND2");
    const char* listed = LNW::get_string_prop(u1, "LIST");
    EXPECT_STREQ(listed, "FIRST");
    EXPECT_EQ(listed, LNW::get_string_prop(u2, "LIST")) << "interned";
    for (const char* name : {"EMPTY", "FLAG", "COUNT", "type", "MISSING"})
        EXPECT_EQ(LNW::get_string_prop(u1, name), nullptr) << name;
}

TEST(Lnw, PrimitivePinsByPositionAndByType) {
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("chip"), "EXPANDED"), "chip");
    Qdm_Block* ff = b.block(top, "ff", Qdh_PrimBlock::PRIM_FF);
    b.pin(ff, "Q", Qdm_Pin::PIN_OUTPUT, Qdh_PrimPin::PIN_OUTPUT);
    b.pin(ff, "D0", Qdm_Pin::PIN_INPUT, Qdh_PrimPin::PIN_DATA);
    b.pin(ff, "C", Qdm_Pin::PIN_INPUT, Qdh_PrimPin::PIN_CLOCK);
    Qdm_Pin* d1 = b.pin(ff, "D1", Qdm_Pin::PIN_INPUT, Qdh_PrimPin::PIN_DATA);
    Qdh_PrimContext ctx("Korlib", b.get_qdm());
    Qdh_PrimBlock* prim = QdmResolve(&ctx, ff);

    EXPECT_EQ(LNW::get_prim_pin(prim, 3), QdmResolve(&ctx, d1));
    EXPECT_EQ(LNW::get_prim_pin(prim, 4), nullptr);
    EXPECT_EQ(LNW::get_prim_index(prim, Qdh_PrimPin::PIN_OUTPUT, 0), 0);
    EXPECT_EQ(LNW::get_prim_index(prim, Qdh_PrimPin::PIN_DATA, 0), 1);
    EXPECT_EQ(LNW::get_prim_index(prim, Qdh_PrimPin::PIN_DATA, 1), 3);
    EXPECT_EQ(LNW::get_prim_index(prim, Qdh_PrimPin::PIN_DATA, 2), LNW::no_pin);
    EXPECT_EQ(LNW::get_prim_index(prim, Qdh_PrimPin::PIN_CLEAR, 0), LNW::no_pin);
}

} // namespace
