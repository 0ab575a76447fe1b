// The logical-netlist model: environment, designs, primitives, connections,
// map signals and properties.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ln/ln.h"
#include "ln/lnd_util.h"
#include "port/port_msg.h"

namespace {

// Drains the iterator and deletes it, so the caller must neither use nor delete it afterwards.
// Names come back in list order, which lets a test compare order as well as content.
std::vector<std::string> names(UT_BLIST_ITER* iter) {
    std::vector<std::string> out;
    // The iterator hands out untyped pointers and a null at the end. The cast is unchecked, so
    // only iterators over LN_OBJECT items may be passed in.
    while (void* item = iter->l_next())
        out.push_back(static_cast<LN_OBJECT*>(item)->get_name());
    delete iter;
    return out;
}

} // namespace

TEST(LnEnvironment, OneEnvironmentMadeOnDemandWithLibrariesAndDesigns) {
    // The environment is a global pointer that starts null. The test sets it back to null at the
    // end, so a repeated run in the same process meets the same condition.
    EXPECT_EQ(ln_env, nullptr);
    UT_NCH_CACHE cache;
    ln_env = new LN_ENVIRONMENT(&cache, nullptr);
    EXPECT_EQ(ln_env->get_namecache(), &cache);
    LN_LIBRARY* lib = ln_env->create_library("lib", 1);
    LN_DESIGN* d1 = lib->create_design("d1");
    lib->create_design("d2");
    UT_BLIST_ITER* links = nullptr;
    lib->create_liblink_iter(links);
    EXPECT_EQ(static_cast<LN_LIBLINK*>(links->l_next())->get_design(), d1);
    delete links;
    // The design is deleted through the environment, not the library that made it, yet its link
    // must leave the library too: of d1 and d2, a new iterator finds d2 alone.
    ln_env->delete_design(d1);
    lib->create_liblink_iter(links);
    EXPECT_STREQ(static_cast<LN_LIBLINK*>(links->l_next())->get_design()->get_name(), "d2");
    EXPECT_EQ(links->l_next(), nullptr);
    delete links;

    // Each of the four calls below is refused with a null or 0 result and reports one error, hence
    // the count of 4. The capture has to exist before the first of them.
    Port_MsgCapture capture;
    EXPECT_EQ(ln_env->create_design(nullptr, 0), nullptr);
    // The cast chooses the overload that takes a stream, since a bare nullptr does not name a
    // type.
    EXPECT_EQ(ln_env->create_library(static_cast<UT_STREAM*>(nullptr)), nullptr);
    EXPECT_EQ(ln_env->write_design(nullptr, nullptr), 0);
    EXPECT_EQ(ln_env->write_library(nullptr, lib), 0);
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Error).size(), 4u);
    delete ln_env;
    ln_env = nullptr;
}

TEST(LnDesign, BlocksPrimitivesConnectionsAndTags) {
    LN_LIBRARY lib("lib");
    LN_DESIGN* d = lib.create_design("top");
    LN_BASELOGBLOCK* root = d->get_log_root();
    EXPECT_EQ(root->get_child_count(), 0);
    LN_BASELOGBLOCK* grp = d->create_logblock(root, "grp");
    LN_LOGPRIM* gate = d->create_logprim(grp, LN_PRIM_AND, 3, "g");
    // Bit 1 marks the primitive. Bit 0 is clear on a logical block and set on a physical one, as
    // the map-signal test checks.
    EXPECT_EQ(gate->get_kind() & 2, 2);
    EXPECT_EQ(grp->get_kind() & 1, 0);
    // The path leaves out the root block: g inside grp reads "grp/g".
    EXPECT_STREQ(gate->get_hiername(), "grp/g");
    EXPECT_EQ(ln_find_lblk_tag(d, gate->get_tag()), gate);
    EXPECT_EQ(Lnd_Util::find_blk(grp, "g"), gate);

    LN_PRIMITIVE* prim = gate->get_primptr();
    EXPECT_EQ(prim->get_prim_type(), LN_PRIM_AND);
    EXPECT_EQ(prim->get_prim_index(LN_PPIN_DATA, 1), 1);
    // Of the gate's three pins, 0 and 1 are data and 2 is left for the output, so data pin 2 does
    // not exist and gives 0xFFFF, the "no index" value. The next line passes the same value to ask
    // for the output without an index.
    EXPECT_EQ(prim->get_prim_index(LN_PPIN_DATA, 2), 0xFFFF);
    EXPECT_STREQ(prim->get_prim_pin(LN_PPIN_OUTPUT, 0xFFFF)->get_name(), "O");
    EXPECT_EQ(Lnd_Util::find_pin(gate, "i1", 1), gate->get_pin(1));
    EXPECT_EQ(Lnd_Util::find_pin(gate, "i1", 0), nullptr);

    LN_SIGNAL* inner = d->create_signal(grp, "x");
    d->create_conn(inner, gate, 2);
    EXPECT_EQ(gate->get_pin(2)->get_parent_signal(), inner);
    LN_SIGNAL* top = d->create_signal(root, "a");
    EXPECT_EQ(d->find_net_tag(top->get_network()->get_tag()), top->get_network());
    // The inner signal is put straight into the other network's list. With x in grp and a in the
    // root block, the highest signal is a.
    top->get_network()->signals().push_back(inner);
    EXPECT_EQ(top->get_network()->get_highest_signal(), top);

    UT_BLIST_ITER* iter = nullptr;
    grp->create_child_iter(iter);
    EXPECT_EQ(names(iter), std::vector<std::string>{"g"});
    d->delete_block(gate, nullptr);
    EXPECT_EQ(grp->get_child_count(), 0);
    // The helper has already deleted the previous iterator, so the pointer is filled anew here.
    // Deleting the gate must also have removed its connection from the signal, or this list would
    // still hold a pin of a dead block.
    inner->create_conn_iter(iter);
    EXPECT_EQ(iter->l_next(), nullptr);
    delete iter;
}

TEST(LnDesign, MapSignalsCacheTheirOwnerIndex) {
    LN_LIBRARY lib("lib");
    LN_DESIGN* d = lib.create_design("top");
    // A null parent places the block under the design's physical root.
    LN_BASEPHYSBLOCK* phys = d->create_physblock(nullptr, 3, nullptr);
    EXPECT_EQ(phys->get_parent(), d->get_phys_root());
    EXPECT_EQ(phys->get_kind() & 1, 1);
    LN_MAPSIGNAL* sig = phys->create_map_signal(2, "m");
    EXPECT_EQ(phys->get_pin(2)->get_map_signal(), sig);
    // The index is cached, not computed on reading: it stays 0xFFFF until set_owner_idx runs,
    // although the pin already knows its signal.
    EXPECT_EQ(sig->get_owner_idx(), 0xFFFF);
    sig->set_owner_idx();
    EXPECT_EQ(sig->get_owner_idx(), 2);
    // Three pins allow the indices 0 to 2, so 3 makes no signal.
    EXPECT_EQ(phys->create_map_signal(3, "none"), nullptr);
    LN_LOGPRIM* buf = d->create_logprim(d->get_log_root(), LN_PRIM_BUF, 2, "b");
    d->set_block_phys_parent(buf, phys);
    EXPECT_EQ(buf->get_phys_parent(), phys);
    UT_BLIST_ITER* iter = nullptr;
    phys->create_log_child_iter(iter);
    EXPECT_EQ(names(iter), std::vector<std::string>{"b"});
}

TEST(LnProperties, ReplacingLeavesOneAndValuesReadByKind) {
    LN_OBJECT obj("o");
    obj.create_prop("P", "one", 1);
    obj.create_prop("P", "two", 1);
    Lnd_Util::replace_prop(&obj, "P", 3L);
    Lnd_Util::set_prop(&obj, "Q");
    Lnd_Util::set_prop(&obj, "Q");
    // Five calls on two names leave two properties, P and Q.
    EXPECT_EQ(obj.get_properties()->items.size(), 2u);
    long value = 0;
    const char* text = "unchanged";
    EXPECT_EQ(obj.find_prop("P")->get_data(&value), 1);
    EXPECT_EQ(value, 3);
    // The type of the pointer selects the kind wanted. P now holds a long, so asking for text
    // returns 0 and leaves the variable as it was.
    EXPECT_EQ(obj.find_prop("P")->get_data(&text), 0);
    EXPECT_STREQ(text, "unchanged");
    obj.create_prop("S", static_cast<const char*>(nullptr), 1);
    // A null string still counts as a string: the call succeeds and stores null, so a result of 1
    // does not promise usable text.
    EXPECT_EQ(obj.find_prop("S")->get_data(&text), 1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Lnd_Util::get_string_prop(&obj, "P"), nullptr);
    LN_OBJECT copy("c");
    copy.copy_properties(obj.get_properties(), 1);
    UT_BLISTS_ITER* props = copy.create_prop_iter();
    EXPECT_STREQ(props->l_next()->get_name(), "P");
    EXPECT_STREQ(props->l_next()->get_name(), "Q");
    delete props;
    obj.delete_prop(obj.find_prop("Q"));
    EXPECT_EQ(obj.find_prop("Q"), nullptr);
    EXPECT_STREQ(LN_PROP_BLOCK_SECURE_CONFIG, "SECURE_CONFIG");
}
