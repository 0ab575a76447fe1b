// Helpers over the design database's blocks: pins by position and by name, string properties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basmmlnwrap.h"
#include "basmmtype.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

namespace {

// Lookup by name ignores case but needs the whole name: "OUT" finds "Out" at position 2, while
// "OU" finds nothing. Both directions report a miss by value, get_pin with null and find_pin with
// no_pin, and no_pin may be passed back to get_pin, which then gives null.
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
    // A block without pins gives no_pin as well.
    EXPECT_EQ(LNW::find_pin(QdmResolve(&ctx, top), "DATA"), LNW::no_pin);
}

// get_string_prop gives a text only for a string property with at least one element. An empty
// list, a flag, an integer and a missing name all give null, and so does "type", because property
// names are matched with their case.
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
    // This compares the two pointers, not the texts: equal strings on different blocks must share
    // one address.
    EXPECT_EQ(listed, LNW::get_string_prop(u2, "LIST")) << "interned";
    for (const char* name : {"EMPTY", "FLAG", "COUNT", "type", "MISSING"})
        EXPECT_EQ(LNW::get_string_prop(u1, name), nullptr) << name;
}

// get_prim_index takes a pin type and a count within that type, but returns the position among all
// pins of the block. The data pins sit at positions 1 and 3, so data pin number 1 is at position
// 3, and asking for number 2 gives no_pin.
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

// The environment is state of the whole process, so the first check holds only if nothing has
// created it earlier in the same run. Until then the helpers that need it return null and do not
// create it themselves.
TEST(Lnw, TheEnvironmentIsMadeOnceAndOnlyWhenAsked) {
    EXPECT_EQ(LNW::get_ln_env(), nullptr);
    EXPECT_EQ(LNW::ln_env_create_library("lib", 0), nullptr);
    EXPECT_EQ(LNW::ln_env_get_namecache(), nullptr);
    EXPECT_EQ(LNW::get_ln_env(), nullptr);
    LNW::create_ln_env();
    LN_ENVIRONMENT* env = LNW::get_ln_env();
    ASSERT_NE(env, nullptr);
    // A second call must keep the existing environment, so that pointers handed out earlier stay
    // valid.
    LNW::create_ln_env();
    EXPECT_EQ(LNW::get_ln_env(), env);
    EXPECT_NE(LNW::ln_env_create_library("lib", 0), nullptr);
}

TEST(Lnw, OwnerIndexIsComputedOnce) {
    // Kept for the whole process: the block holds one pin twice below.
    static auto* design = new LN_DESIGN("d", nullptr);
    LN_BASEPHYSBLOCK* phys = design->create_physblock(nullptr, 3, "p");
    LN_MAPSIGNAL* sig = phys->create_map_signal(1, "m");
    // This first call has to come before add_pin, since it fixes the remembered index at 1. The
    // block starts with positions 0 to 2, so the pin added again below lands at 3.
    EXPECT_EQ(LNW::get_owner_idx(sig), 1);
    phys->add_pin(phys->get_pin(1)); // a fresh computation would now find position 3
    EXPECT_EQ(LNW::get_owner_idx(sig), 1);
}

TEST(Lnw, IteratorsAreTheCallersAndNullOnesAreAccepted) {
    LN_DESIGN design("d", nullptr);
    LN_BLOCK* root = design.get_log_root();
    design.create_logblock(root, "a");
    UT_BLIST_ITER* it = nullptr;
    // The iterator comes back through the reference argument and belongs to the caller, who must
    // pass it to delete_child_iter. The end of the children is reported as null.
    LNW::create_child_iter(root, it);
    ASSERT_NE(it, nullptr);
    EXPECT_STREQ(LNW::get_name(LNW::child_iter_next(it)), "a");
    EXPECT_EQ(LNW::child_iter_next(it), nullptr);
    LNW::delete_child_iter(root, it);
    LNW::delete_child_iter(root, nullptr);
    LNW::delete_prop_iter(root, nullptr);
}

// Creating a property whose name is already on the object leaves one property with the later text,
// so the list does not grow with repeated writes.
TEST(Lnw, StringPropertyOnAnObjectReplacesItsNamesake) {
    LN_DESIGN design("d", nullptr);
    LN_OBJECT* root = design.get_log_root();
    LNW::create_prop(root, "P", "one", 1);
    LNW::create_prop(root, "P", "two", 1);
    EXPECT_EQ(root->get_properties()->items.size(), 1u);
    EXPECT_STREQ(LNW::get_string_prop(root, "P"), "two");
}

// ---- property copies into the design database

struct CopyTarget {
    // The initialisers below use the builder and one another, so the members must stay in this
    // declaration order.
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("chip"), "EXPANDED"), "chip");
    Qdm_Block* src = b.block(top, "src");
    Qdm_Block* blk = b.block(top, "dst");
    Qdm_Pin* pin = b.pin(blk, "P", Qdm_Pin::PIN_INPUT);
};

// A copy replaces a property of the same name even when the type differs: the text "text" on the
// target becomes the integer 7 and the count stays 1.
TEST(LnwCopy, DesignDatabaseProperties) {
    CopyTarget t;
    t.b.prop(t.blk, "VALUE", "text");
    t.b.prop(t.src, "VALUE", std::int32_t(7));
    LNW::create_prop(t.blk, t.src->GetPropertyByName("VALUE"));
    EXPECT_EQ(t.blk->GetNumProperties(), 1);
    EXPECT_EQ(t.blk->GetPropertyByName("VALUE")->GetInt32Value(), 7);

    t.b.prop(t.src, "LIST", {"COPIED_A", "COPIED_B", "COPIED_A"});
    // The null result proves that building the source list did not intern its elements, so the
    // later check can credit the copy. It needs names that nothing else in the process has
    // interned.
    EXPECT_EQ(MM_TYPE_CACHE::find_type("COPIED_B"), nullptr);
    LNW::create_prop(t.pin, t.src->GetPropertyByName("LIST"));
    const Qdm_Property* list = t.pin->GetPropertyByName("LIST");
    ASSERT_EQ(list->GetNumStrings(), 3);
    EXPECT_STREQ(list->GetStringAt(0), "COPIED_A");
    EXPECT_STREQ(list->GetStringAt(1), "COPIED_B");
    EXPECT_STREQ(list->GetStringAt(2), "COPIED_A");
    EXPECT_NE(MM_TYPE_CACHE::find_type("COPIED_B"), nullptr) << "elements are interned";

    // Since -0.0 == 0.0 holds, the value check alone would miss a lost sign, hence signbit. 1e300
    // does not fit a float, so it shows that the copy keeps double precision range.
    for (double value : {-0.0, 1e300}) {
        t.b.prop(t.src, "F", value);
        LNW::create_prop(t.blk, t.src->GetPropertyByName("F"));
        double copied = t.blk->GetPropertyByName("F")->GetFloat64Value();
        EXPECT_EQ(copied, value);
        EXPECT_EQ(std::signbit(copied), std::signbit(value));
    }

    t.b.prop(t.src, "FLAG");
    LNW::create_prop(t.blk, t.src->GetPropertyByName("FLAG"));
    EXPECT_EQ(t.blk->GetPropertyByName("FLAG")->GetPropertyType(), Qdm_Property::QDM_PROPERTY_BOOL);

    t.b.prop_object(t.src, "OBJ", t.blk);
    // The exit happens in the child process of the death test, so the target block here is left as
    // it was.
    EXPECT_EXIT(LNW::create_prop(t.blk, t.src->GetPropertyByName("OBJ")),
                ::testing::ExitedWithCode(3), "cannot copy properties with LND object values\n");
}

// A string property with null text has no single counterpart: on a block it becomes a boolean
// property, on a pin an empty string.
TEST(LnwCopy, LogicalNetlistProperties) {
    CopyTarget t;
    LN_DESIGN design("d", nullptr);
    LN_OBJECT* o = design.get_log_root();
    LN_PROPERTY* textless = o->create_prop("NOTEXT", nullptr, 1);
    LNW::create_prop(t.blk, textless);
    LNW::create_prop(t.pin, textless);
    EXPECT_EQ(t.blk->GetPropertyByName("NOTEXT")->GetPropertyType(),
              Qdm_Property::QDM_PROPERTY_BOOL);
    EXPECT_STREQ(t.pin->GetPropertyByName("NOTEXT")->GetStringValue(), "");

    LNW::create_prop(t.blk, o->create_prop("N", 42L));
    EXPECT_EQ(t.blk->GetPropertyByName("N")->GetInt32Value(), 42);
    LNW::create_prop(t.blk, o->create_prop("D", 2.5));
    EXPECT_EQ(t.blk->GetPropertyByName("D")->GetFloat64Value(), 2.5);
    // The text replaces the integer 42 copied under the same name, so the block ends with three
    // properties: NOTEXT, N and D.
    LNW::create_prop(t.blk, o->create_prop("N", "now text", 1));
    EXPECT_STREQ(t.blk->GetPropertyByName("N")->GetStringValue(), "now text");
    EXPECT_EQ(t.blk->GetNumProperties(), 3);

    LN_PROPERTY* object = o->create_prop("OBJ", LN_PROP_OBJECT);
    EXPECT_EXIT(LNW::create_prop(t.blk, object), ::testing::ExitedWithCode(3),
                "cannot copy properties with LND object values\n");
}

// ---- design files, with neither switch set

TEST(LnwFiles, MissingDesignIsReportedBeforeTheConverter) {
    // The "%s" in the path must come out unchanged in the message, which shows that the path is
    // not itself used as a format.
    EXPECT_EXIT(LNW::create_design("/no/such/100%s.lnd", 0), ::testing::ExitedWithCode(3),
                "Cannot open lnd file /no/such/100%s.lnd.\n");
    EXPECT_EXIT(LNW::create_library("/no/such/lib.lnl"), ::testing::ExitedWithCode(3),
                "Cannot open lnl file /no/such/lib.lnl.\n");
}

TEST(LnwFiles, WritesGoThroughTheEnvironmentAndAFailedWriteIsFatal) {
    std::string file = std::string(KOR_BINARY_DIR) + "/lnw_default.lnm";
    LN_DESIGN design("d", nullptr);
    // The pattern leaves the directory open because it depends on the build. Each fatal write runs
    // in a child process, so this test continues with the library afterwards.
    EXPECT_EXIT(LNW::write_design(file.c_str(), &design), ::testing::ExitedWithCode(3),
                "Cannot write lnm file .*lnw_default.lnm.\n");
    LN_LIBRARY library("lib");
    EXPECT_EXIT(LNW::write_library(file.c_str(), &library), ::testing::ExitedWithCode(3),
                "Problem writing model library file .*lnw_default.lnm.\n");
}

TEST(LnwFiles, DesignDatabaseFilesOpenThroughTheConverter) {
    Qdm* qdm = nullptr;
    Qdm_Txn* txn = nullptr;
    // Both results come back through references and are the caller's to delete, the transaction
    // before the database it belongs to.
    LNW::open_qdm_file((std::string(KOR_SOURCE_DIR) + "/data/mapfrags.qda").c_str(), qdm, txn);
    ASSERT_NE(qdm, nullptr);
    EXPECT_TRUE(qdm->IsReadOnly());
    delete txn;
    delete qdm;
    // qdm still holds the old address at this point, so finding null afterwards proves that the
    // failed call assigned it.
    LNW::create_qdm_library("/no/such/file.qda", qdm, txn);
    EXPECT_EQ(qdm, nullptr);
}

} // namespace
