// The guide report: the records of the guide designs, the matching of guide
// blocks to frags, the gate of the command, the guided marks and the texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basmaglnm.h"
#include "basmagrpt.h"
#include "basmamgr.h"
#include "basmmwalk.h"
#include "cct_fixture.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "ut/ut_cmdargs.h"

using ::testing::ExitedWithCode;

namespace {

using NAMES = std::vector<std::string>;

// A guide design (both views, in one database) and a circuit.
struct GuideFixture : CctFixture {
    // Members are initialised in the order they are declared, so the builder must stay first: the
    // context takes its database, and the design, the two views and their top blocks are all made
    // through it.
    Qdm_Builder b;
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdm_Design* design = b.design("guide");
    Qdm_View* logical = b.view(design, "MAPEXPANDED");
    Qdm_View* physical = b.view(design, "FRAGCOVERED");
    Qdm_Block* lroot = b.top(logical, "guide");
    Qdm_Block* root = b.top(physical, "guide");
    // Keyed by the owning block as well as the name, so "q" under the root and "q" inside a group
    // are two separate signals, while two pins given the same name under one parent share one.
    std::map<std::pair<Qdm_Block*, std::string>, Qdm_Signal*> nets;
    // Stays null until guide() is first called. ReportFixture::record() sets it back to null, so
    // that the next call makes a client for the next design.
    Qdh_PrimDesign* client = nullptr;

    // A block with "TYPE" (none for null), input pins on the nets ins and
    // bidirectional pins on outs; "" leaves a pin unconnected.
    Qdm_Block* block(Qdm_Block* parent, const char* name, const char* type, const NAMES& ins = {},
                     const NAMES& outs = {}) {
        Qdm_Block* blk = b.block(parent, name);
        if (type)
            b.prop(blk, "TYPE", type);
        // One loop runs over both lists, inputs first, so the pin numbers go on from one list to
        // the next: ins {"a", "b"} and outs {"y"} give I0, I1 and O2. In cell() the outputs start
        // again at O0.
        for (std::size_t i = 0; i < ins.size() + outs.size(); ++i) {
            bool in = i < ins.size();
            std::string pin_name = (in ? "I" : "O") + std::to_string(i);
            Qdm_Pin* pin =
                b.pin(blk, pin_name.c_str(), in ? Qdm_Pin::PIN_INPUT : Qdm_Pin::PIN_BIDIR);
            // An index past the inputs is shifted back to the start of outs: with two inputs, i =
            // 2 reads outs[0].
            const std::string& net = in ? ins[i] : outs[i - ins.size()];
            if (!net.empty())
                attach(parent, net, pin);
        }
        return blk;
    }
    // Puts a pin on the named net of the owner. The first pin creates the signal, and later pins
    // are connected to that same signal.
    void attach(Qdm_Block* owner, const std::string& net, Qdm_Pin* pin) {
        // The subscript adds a null entry for a net not met before, and the reference lets the
        // branch below store the new signal straight into the map.
        Qdm_Signal*& sig = nets[{owner, net}];
        if (sig)
            b.connect(sig, pin);
        else
            sig = b.signal(owner, net.c_str(), {pin});
    }
    // The context owns the design's client, made once.
    Qdh_PrimDesign* guide() {
        if (!client)
            client = new Qdh_PrimDesign(&ctx, design);
        return client;
    }
    // Builds a record from the design as it stands at the time of the call, so the blocks have to
    // be in place first. The tests hold the result in a unique_ptr, since the caller has to free
    // it.
    MA_GUIDE_LNMINFO* info() { return MA_GUIDE_LNM_LISTOBJ::create_lnminfo(guide()); }

    // A frag with inputs I0.. on ins and outputs O0.. on outs ("" unconnected).
    MM_FRAG* cell(const char* name, const NAMES& ins, const NAMES& outs,
                  const char* pm_type = nullptr, const char* model = "TEST",
                  const char* logical_type = nullptr) {
        // The pins are all created, including those named "", and only the named ones are
        // connected further down. This is how a row gets a frag with a spare, unconnected input.
        NAMES in_pins, out_pins;
        for (std::size_t i = 0; i < ins.size(); ++i)
            in_pins.push_back("I" + std::to_string(i));
        for (std::size_t i = 0; i < outs.size(); ++i)
            out_pins.push_back("O" + std::to_string(i));
        MM_FRAG* f = frag(name, in_pins, out_pins, "RULE", 0, model);
        if (pm_type)
            set_pm_type(f, pm_type);
        // The logical TYPE is not set on the frag itself. It sits on a block of the same name
        // under the logical root, and the frag is given that block, resolved through the context,
        // as its original block.
        if (logical_type) {
            Qdm_Block* from = b.block(lroot, name);
            b.prop(from, "TYPE", logical_type);
            set_orig_blk(f, QdmResolve(&ctx, from));
        }
        // Signals are found or made by name, so frags built in turn with the same net name become
        // drivers and loads of one signal, in the order in which the cells were made.
        for (std::size_t i = 0; i < ins.size(); ++i)
            if (!ins[i].empty())
                connect(in(f, static_cast<int>(i)), named_sig(ins[i]));
        for (std::size_t i = 0; i < outs.size(); ++i)
            if (!outs[i].empty())
                connect(out(f, static_cast<int>(i)), named_sig(outs[i]));
        return f;
    }
    // Looks for an existing signal before making one. Without the lookup each cell would get its
    // own signal, and the frags would not be joined to each other.
    MM_SIG* named_sig(const std::string& name) {
        MM_SIG* s = cct->find_sig_by_name(name.c_str());
        return s ? s : sig(name.c_str());
    }
};

// "name:type:orig:in,in>out,out"
std::string describe(const MA_GUIDE_LNMBLK* blk) {
    // A missing original type is written as "-", which keeps it apart from an empty one and avoids
    // building a string from null. A full example is "F1:GROUP:MUXF5:a,b>y2".
    std::string text = std::string(blk->get_name()) + ":" + blk->get_type() + ":" +
                       (blk->get_orig_type() ? blk->get_orig_type() : "-") + ":";
    for (std::int32_t i = 0; i < blk->get_num_input_names(); ++i)
        text += (i ? "," : "") + std::string(blk->get_input_name(i));
    text += ">";
    for (std::int32_t i = 0; i < blk->get_num_output_names(); ++i)
        text += (i ? "," : "") + std::string(blk->get_output_name(i));
    return text;
}

// The record's name comes first and then one text for each block in order, so a single comparison
// checks the name, the number of blocks, their order and their contents.
NAMES describe(const MA_GUIDE_LNMINFO* info) {
    NAMES texts{info->get_name()};
    for (std::int32_t i = 0; i < info->get_num_blocks(); ++i)
        texts.push_back(describe(info->get_block(i)));
    return texts;
}

} // namespace

// ---- records

TEST(GuideRecords, TheRootsChildrenWithTrashAndTimingLeftOutAndOrdinaryGroupsOpened) {
    GuideFixture t;
    // The middle input has no net. The record is expected to leave it out and close the gap,
    // giving "a,b" and not an empty name between the two.
    t.block(t.root, "L1", "LUT", {"a", "", "b"}, {"y1"});
    // This block, marked NOT_PHYS, and the ts_timegrp block after it do not appear in the expected
    // list, although both have a connected input.
    t.b.prop(t.block(t.root, "trash", "CLIPPED", {"a"}), "NOT_PHYS");
    t.block(t.root, "ts", "ts_timegrp", {"a"});
    // An ordinary group: its members are recorded, the group's own name and a
    // separator taken off the names of the nets inside it ("physical_group_7/d"),
    // unless nothing would be left.
    Qdm_Block* group = t.block(t.root, "physical_group_7", "GROUP");
    // "q" is driven here and read by m2 below through the same map entry, so both records have to
    // show the same shortened name.
    t.block(group, "m1", "FF", {"d"}, {"q"});
    // The output pin exists but has no net, so nothing follows ">" in the text expected for m2.
    Qdm_Block* m2 = t.block(group, "m2", "LUT", {"q"}, {""});
    // These signals are made directly because the names of nets made through block() carry the
    // group's name in front. Taking the 16 characters of the group's name and one separator off
    // either name leaves nothing, as the "x" falls where the separator would be, so both are
    // expected whole.
    for (const char* bare : {"physical_group_7", "physical_group_7x"})
        t.b.connect(Qdm_Signal::NewSignal(bare, group, Qdm_Network::NewNetwork(bare, t.physical)),
                    t.b.pin(m2, bare, Qdm_Pin::PIN_INPUT));
    // FMDECOMP groups are blocks of their own; with a correlated member they
    // keep the member's type from before grouping.
    Qdm_Block* f1 = t.block(t.root, "F1", "GROUP", {"a", "b"}, {"y2"});
    t.b.prop(f1, "GROUPTYPE", "FMDECOMP");
    Qdm_Block* f2 = t.block(t.root, "F2", "GROUP", {"c"}, {"y3"});
    t.b.prop(f2, "GROUPTYPE", "FMDECOMP");
    Qdm_Block* member = t.b.block(t.lroot, "mux");
    t.b.prop(member, "TYPE", "MUXF5");
    // The correspondence ties the physical group to the logical block "mux", and that is where
    // MUXF5 comes from. F2 gets a correspondence block without a child, so it is expected to have
    // no original type.
    Qdh_MapCorr(t.logical, t.physical).CreateCorrBlock(f1)->AddChild(member);
    Qdh_MapCorr(t.logical, t.physical).CreateCorrBlock(f2);
    // A group of another kind is opened too, and "GROUP" is case-sensitive.
    Qdm_Block* other = t.block(t.root, "G2", "GROUP");
    t.b.prop(other, "GROUPTYPE", "RPM");
    t.block(other, "m3", "INV", {"a"}, {"na"});
    // With the type in lower case the block is not opened as a group but recorded under its own
    // name, like a LUT.
    t.block(t.root, "g3", "group", {"c"}, {"d"});

    // Members of an opened group stand where the group stood among the root's children: m1 and m2
    // come between L1 and F1, and m3 between F2 and g3.
    std::unique_ptr<MA_GUIDE_LNMINFO> info(t.info());
    EXPECT_EQ(describe(info.get()),
              (NAMES{"guide", "L1:LUT:-:a,b>y1", "m1:FF:-:d>q",
                     "m2:LUT:-:q,physical_group_7,physical_group_7x>", "F1:GROUP:MUXF5:a,b>y2",
                     "F2:GROUP:-:c>y3", "m3:INV:-:G2/a>G2/na", "g3:group:-:c>d"}));
    // F1 does have a correlated member, but with null as the second argument no original type is
    // expected, and the call must return an empty optional and not fail.
    EXPECT_EQ(MA_GUIDE_LNMBLK::make_orig_type(f1, nullptr), std::nullopt);
}

TEST(GuideRecords, EachGuideFileAddsOneRecordInOrder) {
    GuideFixture t;
    t.block(t.root, "L1", "LUT", {"a"}, {"y"});
    // Instance() hands out the same object on each call, so what is added through one pointer is
    // seen through the others. The counts below start from an empty list.
    MA_GUIDE_LNM_LISTOBJ* list = MA_GUIDE_LNM_LISTOBJ::Instance();
    EXPECT_EQ(list, MA_GUIDE_LNM_LISTOBJ::Instance());
    EXPECT_EQ(list->get_num_guide_lnminfo(), 0);
    // The same design is added twice with a block created in between. Each call must add a record
    // of its own, and the first must keep its single block although the design has grown to two by
    // the time it is checked.
    list->add_guide_lnminfo(t.guide());
    t.block(t.root, "L2", "LUT", {"y"}, {"z"});
    list->add_guide_lnminfo(t.guide());
    ASSERT_EQ(list->get_num_guide_lnminfo(), 2);
    EXPECT_EQ(list->get_guide_lnminfo(0)->get_num_blocks(), 1);
    EXPECT_EQ(list->get_guide_lnminfo(1)->get_num_blocks(), 2);
}

TEST(GuideRecords, ABlockWithoutTypeIsFatal) {
    // The statement runs in a child process, since a fatal error ends the program with status 3.
    // Here the block without a TYPE is a direct child of the root.
    EXPECT_EXIT(
        {
            GuideFixture t;
            t.block(t.root, "nameless", nullptr, {"a"});
            t.info();
        },
        ExitedWithCode(3), "Physblk nameless has NULL TYPE\\.");
    // The group has a TYPE, but the member inside it has none. The member is reached by opening
    // the group, and it is reported with a different message from a child of the root.
    EXPECT_EXIT(
        {
            GuideFixture t;
            t.block(t.block(t.root, "grp", "GROUP"), "member", nullptr, {"a"});
            t.info();
        },
        ExitedWithCode(3), "Frag physblk member in LNM should have a TYPE\\.");
}

// ---- matching

namespace {

// The arguments for one call of cell(). A null pm_type or logical_type leaves that property unset,
// and "" in ins or outs makes an unconnected pin.
struct FRAG_SPEC {
    const char* name;
    NAMES ins, outs;
    const char* pm_type;
    const char* model;
    const char* logical_type;
};

// One guide block, the frags of the circuit and the two expected results. A null orig_type gives a
// plain block, while a value turns it into an FMDECOMP group with a logical member of that type.
struct MATCH_ROW {
    const char* what;
    const char* type;      // the guide block's TYPE
    const char* orig_type; // the type of its FMDECOMP member, or null
    NAMES ins, outs;
    // Created in this order, which decides which candidate the search meets first. One of them has
    // to be named "f", since match_frag is tried on that one.
    std::vector<FRAG_SPEC> frags;
    const char* env;   // a variable set for the row, or null
    // This can be true while found is "-". In the pad rows the frag reads the net "p" that the
    // guide block has as its output, so it compares equal, but the search looks among the drivers
    // of "p" and does not meet it.
    bool f_matches;    // match_frag on the frag "f"
    const char* found; // match_frag_to_lnmblk's frag, or "-"
};

// GoogleTest finds this function through the type's namespace and uses it to print the parameter.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const MATCH_ROW& row, std::ostream* os) {
    *os << row.what;
}

// The body is empty because the circuit is built inside the test, where the row is known.
class GuideMatch : public ::testing::TestWithParam<MATCH_ROW> {};

} // namespace

TEST_P(GuideMatch, TypePinsAndSignature) {
    const MATCH_ROW& row = GetParam();
    GuideFixture t;
    Qdm_Block* blk = t.block(t.root, "B", row.type, row.ins, row.outs);
    // The group property and the correspondence must be in place before info() is called, as the
    // original type is read while the record is built.
    if (row.orig_type) {
        t.b.prop(blk, "GROUPTYPE", "FMDECOMP");
        Qdm_Block* member = t.b.block(t.lroot, "member");
        t.b.prop(member, "TYPE", row.orig_type);
        Qdh_MapCorr(t.logical, t.physical).CreateCorrBlock(blk)->AddChild(member);
    }
    std::unique_ptr<MA_GUIDE_LNMINFO> info(t.info());
    // "B" is the only child of the root, so its record is the first.
    MA_GUIDE_LNMBLK* record = info->get_block(0);
    // Only the frag named "f" is kept for the direct comparison. The others stay in the circuit as
    // candidates that the search has to pass over or prefer.
    MM_FRAG* f = nullptr;
    for (const FRAG_SPEC& spec : row.frags) {
        MM_FRAG* made =
            t.cell(spec.name, spec.ins, spec.outs, spec.pm_type, spec.model, spec.logical_type);
        f = std::string(spec.name) == "f" ? made : f;
    }
    // Set only once the circuit is ready, and removed at the end of the row, because the
    // environment belongs to the process and would change the rows that follow.
    if (row.env)
        setenv(row.env, "1", 1);
    ASSERT_NE(f, nullptr);
    // The direct comparison and the search are checked separately, since the search adds its own
    // rule about which frags are compared at all.
    EXPECT_EQ(MA_GUIDE_REPORT_TASK::match_frag(f, record), row.f_matches);
    MM_FRAG* found = MA_GUIDE_REPORT_TASK::match_frag_to_lnmblk(t.cct, record);
    EXPECT_STREQ(found ? found->get_name() : "-", row.found);
    if (row.env)
        unsetenv(row.env);
}

// With this variable set, a frag with the same net names matches even if they are split otherwise
// between inputs and outputs: a,b>y against a>y,b has counts 2/1 and 1/2.
const char* const SKIP_PINS = "VOR_MAP_GUIDE_SKIP_PIN_CHECK";
// With this variable set, the search does not go on to the loads of the block's inputs. A block
// without outputs then finds nothing, though match_frag still accepts the frag.
const char* const SKIP_LOADS = "VOR_MAP_GUIDE_SKIP_LOAD_CHECK";

// In "pm type" the frag has b, a and an unconnected pin against the block's a, b, so neither pin
// order nor spare pins count. In "first matching load" g fails by type and x by counts, 1/1
// against 2/0, which leaves f ahead of h. In "outputs not in the circuit" there is no signal
// "gone", so the search goes on to the loads of "a", where f is met but has "y" in place of
// "gone".
INSTANTIATE_TEST_SUITE_P(
    Rows, GuideMatch,
    ::testing::Values(MATCH_ROW{"pm type",
                                "LUT",
                                nullptr,
                                {"a", "b"},
                                {"y"},
                                {{"f", {"b", "a", ""}, {"y"}, "LUT", "TEST", nullptr}},
                                nullptr,
                                true,
                                "f"},
                      MATCH_ROW{"model type",
                                "BUFG",
                                nullptr,
                                {"a"},
                                {"y"},
                                {{"f", {"a"}, {"y"}, "OTHER", "BUFG", nullptr}},
                                nullptr,
                                true,
                                "f"},
                      MATCH_ROW{"types compare with case",
                                "lut",
                                nullptr,
                                {"a"},
                                {"y"},
                                {{"f", {"a"}, {"y"}, "LUT", "TEST", nullptr}},
                                nullptr,
                                false,
                                "-"},
                      MATCH_ROW{"logical TYPE",
                                "AND2",
                                nullptr,
                                {"a"},
                                {"y"},
                                {{"f", {"a"}, {"y"}, "X", "TEST", "AND2"}},
                                nullptr,
                                true,
                                "f"},
                      MATCH_ROW{"logical TYPE against the type before grouping",
                                "GROUP",
                                "MUXF5",
                                {"a"},
                                {"y"},
                                {{"f", {"a"}, {"y"}, "X", "TEST", "MUXF5"}},
                                nullptr,
                                true,
                                "f"},
                      MATCH_ROW{"the type before grouping replaces the block's",
                                "GROUP",
                                "MUXF5",
                                {"a"},
                                {"y"},
                                {{"f", {"a"}, {"y"}, "X", "TEST", "GROUP"}},
                                nullptr,
                                false,
                                "-"},
                      MATCH_ROW{"signature differs",
                                "LUT",
                                nullptr,
                                {"a", "b"},
                                {"y"},
                                {{"f", {"a", "c"}, {"y"}, "LUT", "TEST", nullptr}},
                                nullptr,
                                false,
                                "-"},
                      // The same names, split otherwise between inputs and outputs.
                      MATCH_ROW{"pin counts differ",
                                "LUT",
                                nullptr,
                                {"a", "b"},
                                {"y"},
                                {{"f", {"a"}, {"y", "b"}, "LUT", "TEST", nullptr}},
                                nullptr,
                                false,
                                "-"},
                      MATCH_ROW{"pin counts skipped",
                                "LUT",
                                nullptr,
                                {"a", "b"},
                                {"y"},
                                {{"f", {"a"}, {"y", "b"}, "LUT", "TEST", nullptr}},
                                SKIP_PINS,
                                true,
                                "f"},
                      // A pad signs with its inputs only and is not held to the input count.
                      MATCH_ROW{"BIPAD",
                                "BIPAD",
                                nullptr,
                                {},
                                {"p"},
                                {{"f", {"p"}, {"x"}, nullptr, "BIPAD", nullptr}},
                                nullptr,
                                true,
                                "-"},
                      MATCH_ROW{"UPAD",
                                "UPAD",
                                nullptr,
                                {},
                                {"p"},
                                {{"f", {"p"}, {"x"}, nullptr, "UPAD", nullptr}},
                                nullptr,
                                true,
                                "-"},
                      MATCH_ROW{"another model is held to both",
                                "TEST",
                                nullptr,
                                {},
                                {"p"},
                                {{"f", {"p"}, {"x"}, nullptr, "TEST", nullptr}},
                                nullptr,
                                false,
                                "-"},
                      // Candidates in the order of the signal's drivers, then of its loads.
                      MATCH_ROW{"first matching driver",
                                "LUT",
                                nullptr,
                                {"a"},
                                {"y"},
                                {{"g", {"a"}, {"y"}, "INV", "TEST", nullptr},
                                 {"f", {"a"}, {"y"}, "LUT", "TEST", nullptr},
                                 {"h", {"a"}, {"y"}, "LUT", "TEST", nullptr}},
                                nullptr,
                                true,
                                "f"},
                      MATCH_ROW{"first matching load",
                                "LUT",
                                nullptr,
                                {"s", "a"},
                                {},
                                {{"g", {"a", "s"}, {""}, "INV", "TEST", nullptr},
                                 {"x", {"s"}, {"a"}, "LUT", "TEST", nullptr},
                                 {"f", {"a", "s"}, {""}, "LUT", "TEST", nullptr},
                                 {"h", {"s", "a"}, {""}, "LUT", "TEST", nullptr}},
                                nullptr,
                                true,
                                "f"},
                      MATCH_ROW{"load check skipped",
                                "LUT",
                                nullptr,
                                {"s", "a"},
                                {},
                                {{"f", {"a", "s"}, {""}, "LUT", "TEST", nullptr}},
                                SKIP_LOADS,
                                true,
                                "-"},
                      MATCH_ROW{"outputs not in the circuit",
                                "LUT",
                                nullptr,
                                {"a"},
                                {"gone"},
                                {{"f", {"a"}, {"y"}, "LUT", "TEST", nullptr}},
                                nullptr,
                                false,
                                "-"}));

// An empty signature must stop the program and not pass as a mismatch. In the first case the
// search reaches the pad as a driver of "p", and a pad signs with its inputs only, of which none
// is connected. These plain tests can share the suite name because the rows are registered as
// "Rows/GuideMatch".
TEST(GuideMatch, AnEmptySignatureIsFatal) {
    // A pad driving the block's net with no connected input.
    EXPECT_EXIT(
        {
            GuideFixture t;
            t.block(t.root, "B", "BIPAD", {}, {"p"});
            std::unique_ptr<MA_GUIDE_LNMINFO> info(t.info());
            t.cell("pad", {""}, {"p"}, nullptr, "BIPAD");
            MA_GUIDE_REPORT_TASK::match_frag_to_lnmblk(t.cct, info->get_block(0));
        },
        ExitedWithCode(3), "Frag pad has NULL signature\\.");
    // Here the guide block is the side without nets. The counts, 1/1 for the frag against 0/0,
    // would already rule the frag out, so the pin check is switched off to get as far as the
    // signatures. The variable is set in the child process and needs no cleaning up.
    EXPECT_EXIT(
        {
            GuideFixture t;
            t.block(t.root, "B", "LUT", {""}, {""});
            std::unique_ptr<MA_GUIDE_LNMINFO> info(t.info());
            MM_FRAG* f = t.cell("f", {"a"}, {"y"}, "LUT");
            setenv(SKIP_PINS, "1", 1);
            MA_GUIDE_REPORT_TASK::match_frag(f, info->get_block(0));
        },
        ExitedWithCode(3), "LNM blk B has NULL signature\\.");
    // For contrast, an ordinary frag signs with the names of both its input and its output nets.
    GuideFixture t;
    MM_FRAG* f = t.cell("f", {"a"}, {"y"});
    EXPECT_EQ(GUIDE_SIGNATURE(f).get_text(), "ay");
}

// The report's search, which indexes loads by signature, against a plain walk
// of drivers and loads with match_frag.
TEST(GuideMatch, TheIndexedSearchFindsWhatAPlainWalkFinds) {
    // The seed is fixed, and the standard defines the numbers this generator produces, so a
    // failure can be repeated.
    std::mt19937 rng(7);
    // Gives a number from 0 to n - 1, so n must be above zero. The remainder is used because the
    // results of the standard distributions differ between libraries.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* types[] = {"LUT", "INV", "FF"};
    // Gives between 0 and max names out of s0 to s5. Names may repeat within a list, and with so
    // few of them the nets get many drivers and loads, so that several frags often compete for one
    // block.
    auto names = [&](int max) {
        NAMES list;
        for (int i = pick(max + 1); i > 0; --i)
            list.push_back("s" + std::to_string(pick(6)));
        return list;
    };
    GuideFixture t;
    // A frag may be drawn without a single net. It is then on no signal, so the plain walk cannot
    // come to it.
    for (int i = 0; i < 60; ++i)
        t.cell(("f" + std::to_string(i)).c_str(), names(3), names(1), types[pick(3)]);
    for (int i = 0; i < 80; ++i) {
        // The blocks are drawn from the same names and types as the frags, and this is what makes
        // chance matches likely enough to be worth comparing.
        NAMES ins = names(3);
        NAMES outs = names(1);
        // A block without nets would have an empty signature, which is fatal in a comparison, so
        // it is given one input.
        if (ins.empty() && outs.empty())
            ins.push_back("s0");
        t.block(t.root, ("b" + std::to_string(i)).c_str(), types[pick(3)], ins, outs);
    }
    std::unique_ptr<MA_GUIDE_LNMINFO> info(t.info());
    // Written to be plainly right and not fast: the drivers of each output first, then the loads
    // of each input, with the first match taken. The order matters, since the result is compared
    // as a pointer and another frag that fits equally well would fail.
    auto walk = [&](MA_GUIDE_LNMBLK* blk) -> MM_FRAG* {
        for (int out = 1; out >= 0; --out) {
            // The value of out selects the names here and the side of the signal below: 1 means
            // the block's outputs and the signal's drivers, 0 the inputs and the loads.
            std::int32_t n = out ? blk->get_num_output_names() : blk->get_num_input_names();
            for (std::int32_t i = 0; i < n; ++i) {
                MM_SIG* s =
                    t.cct->find_sig_by_name(out ? blk->get_output_name(i) : blk->get_input_name(i));
                // A net of the guide need not exist in the circuit. It is passed over and the next
                // name is tried.
                if (!s)
                    continue;
                if (MM_PIN* pin = mm_find(mm_pins(s, out), [&](MM_PIN* p) {
                        return MA_GUIDE_REPORT_TASK::match_frag(p->get_frag(), blk);
                    }))
                    return pin->get_frag();
            }
        }
        return nullptr;
    };
    // Counts the blocks that have a match, for the check after the loop.
    int found = 0;
    for (std::int32_t i = 0; i < info->get_num_blocks(); ++i) {
        MA_GUIDE_LNMBLK* blk = info->get_block(i);
        MM_FRAG* expected = walk(blk);
        found += expected ? 1 : 0;
        // Null is compared too, so a block the walk cannot place must not be placed by the search
        // either.
        EXPECT_EQ(MA_GUIDE_REPORT_TASK::match_frag_to_lnmblk(t.cct, blk), expected)
            << blk->get_name();
    }
    // The comparisons would also hold if both sides found nothing for all blocks. This makes sure
    // that real matches were among them.
    EXPECT_GT(found, 5);
}

// ---- the command

namespace {

// Guide designs recorded in the list and a circuit with a map manager.
struct ReportFixture : GuideFixture {
    MA_MAPMGR mapmgr;

    // Records the guide as it stands and starts a new one.
    void record() {
        // The design has to be recorded before the members are turned to a new one. The circuit is
        // left alone, so all the guides are matched against the same frags, and the entries in
        // nets cannot clash because they are keyed by the old root.
        MA_GUIDE_LNM_LISTOBJ::Instance()->add_guide_lnminfo(guide());
        // The counter is raised before use, so the designs are called "guide", "guide1", "guide2"
        // and so on, and these names appear in the breakdown.
        design = b.design(("guide" + std::to_string(++guides)).c_str());
        client = nullptr;
        logical = b.view(design, "MAPEXPANDED");
        physical = b.view(design, "FRAGCOVERED");
        lroot = b.top(logical, design->GetName());
        root = b.top(physical, design->GetName());
    }
    // The command's status and the status messages it issued.
    std::pair<int, NAMES> run(const std::string& line) {
        // The capture must exist before the command runs. Any nonzero status is turned into 1, and
        // only messages of the Status level are returned, so an error shows in the status and not
        // in the texts.
        Port_MsgCapture capture;
        int status = mapmgr.eval_script(line.c_str()) ? 1 : 0;
        return {status, capture.get_texts(Port_MsgLevel::Status)};
    }
    std::pair<int, NAMES> report() { return run("guide_report " + std::to_string(cct->get_tag())); }
    // A guide LUT reading ins and driving out, and the frag that matches it.
    MM_FRAG* lut(const char* name, const NAMES& ins, const char* out) {
        // Both sides are made from the same nets, so they match. A test that wants a later guide
        // to name the same frag calls block() alone, since a second lut() would add another frag
        // to the circuit.
        block(root, name, "LUT", ins, {out});
        return cell(name, ins, {out}, "LUT");
    }
    int guides = 0;
};

const std::string summary_head = "\nGuided Mapping Summary Info\n---------------------------\n";

} // namespace

TEST(GuideReport, OneGuideFilePrintsTheSummaryAlone) {
    // The list variable is what lets the report run at all. The verbose variable is set to an
    // empty text, and the summary is still expected, so it counts as on by being set.
    setenv("VOR_MAP_GUIDE_LIST_FILE", "list.txt", 1);
    setenv("VOR_MAP_VERBOSE_GUIDE_REPORT", "", 1);
    ReportFixture t;
    MM_FRAG* f1 = t.lut("l1", {"a", "b"}, "x");
    MM_FRAG* f2 = t.lut("l2", {"x", "c"}, "y");
    MM_FRAG* f3 = t.lut("l3", {"y"}, "z");
    // No signal "q" or "r" exists in the circuit, so this block stays unmatched and brings the
    // result to 3 of 4, or 75.000 %.
    t.block(t.root, "lost", "LUT", {"q"}, {"r"});
    // A frag without a guide block. It is counted among the 4 frags after mapping but must not be
    // marked as guided.
    MM_FRAG* spare = t.cell("spare", {"z"}, {"w"}, "LUT");
    t.record();
    EXPECT_EQ(t.report(),
              (std::pair<int, NAMES>{0,
                                     {summary_head + "Total number of frags in guide LNMs = 4.\n"
                                                     "Total number of guided frags = 3.\n"
                                                     "75.000 % of guide LNM frags were guided.\n"
                                                     "Total number of frags after mapping = 4.\n"
                                                     "\n"}}));
    // Besides printing, the command leaves a mark on the frags themselves, and only on those a
    // guide block was matched to.
    for (MM_FRAG* f : {f1, f2, f3})
        EXPECT_TRUE(f->was_guided()) << f->get_name();
    EXPECT_FALSE(spare->was_guided());
}

TEST(GuideReport, SeveralGuideFilesAddTheBreakdownAndASecondReportCountsThemAgain) {
    setenv("VOR_MAP_GUIDE_LIST_FILE", "list.txt", 1);
    setenv("VOR_MAP_VERBOSE_GUIDE_REPORT", "1", 1);
    ReportFixture t;
    // First: 3 of 4, a PSEUDO block counted, never listed nor matched.
    t.lut("l1", {"a", "b"}, "x");
    t.lut("l2", {"x", "c"}, "y");
    t.lut("l3", {"y"}, "z");
    // Agrees with PSEUDO_1 in type and nets, so only the special treatment of that block can keep
    // this frag unmarked.
    MM_FRAG* decoy = t.cell("decoy", {"p"}, {"o"}, "LUT");
    t.block(t.root, "PSEUDO_1", "LUT", {"p"}, {"o"});
    t.record();
    // Second: no usable block. Third: 1 of 3. Fourth: 1 of 1, a frag guided twice.
    t.b.prop(t.block(t.root, "trash", "CLIPPED", {"a"}), "NOT_PHYS");
    // The single block is left out of the record, which gives a guide with 0 frags. Its percentage
    // line is missing from the breakdown, as there is nothing to divide by.
    t.record();
    // Names the same nets as the first guide's l1, so the frag made there is matched a second time
    // and no new one is needed.
    t.block(t.root, "l1", "LUT", {"a", "b"}, {"x"});
    t.block(t.root, "gone1", "LUT", {"q"}, {"r"});
    // Names of any length are listed whole.
    const std::string gone2(3000, 'g');
    t.block(t.root, gone2.c_str(), "LUT", {"s"}, {"t"});
    t.record();
    t.block(t.root, "l2", "LUT", {"x", "c"}, {"y"});
    t.record();
    // The sums over the four guides are 4 + 0 + 3 + 1 = 8 blocks and 3 + 0 + 1 + 1 = 5 matches, so
    // 5 / 8 = 62.500 %. Matches are counted and not distinct frags, which is why 5 can exceed the
    // 4 frags in the circuit.
    const std::string summary = summary_head + "Total number of frags in guide LNMs = 8.\n"
                                               "Total number of guided frags = 5.\n"
                                               "62.500 % of guide LNM frags were guided.\n"
                                               "Total number of frags after mapping = 4.\n\n";
    // A second message, separate from the summary. The first guide has an unmatched block,
    // PSEUDO_1, but no list of unguided frags, while the third lists its two. The text is compared
    // exactly, down to the missing space in "100.0%".
    const std::string breakdown = "\nBreakdown for each guide LNM\n----------------------------\n"
                                  "Total number of frags in guide LNM 'guide' = 4.\n"
                                  "Total number of frags that were guided = 3.\n"
                                  "75.0 % of guide LNM frags were guided.\n\n"
                                  "Total number of frags in guide LNM 'guide1' = 0.\n"
                                  "Total number of frags that were guided = 0.\n\n"
                                  "Unguided Frags in guide LNM 'guide2':\n"
                                  "  gone1\n"
                                  "  " +
                                  gone2 +
                                  "\n"
                                  "Total number of frags in guide LNM 'guide2' = 3.\n"
                                  "Total number of frags that were guided = 1.\n"
                                  "33.3 % of guide LNM frags were guided.\n\n"
                                  "Total number of frags in guide LNM 'guide3' = 1.\n"
                                  "Total number of frags that were guided = 1.\n"
                                  "100.0% of guide LNM frags were guided.\n\n\n";
    const std::pair<int, NAMES> expected{0, {summary, breakdown}};
    EXPECT_EQ(t.report(), expected);
    // The marks left by the first report must not change the second, and its totals must start
    // again from zero and not add up to 16 and 10.
    EXPECT_EQ(t.report(), expected);
    EXPECT_FALSE(decoy->was_guided());
}

TEST(GuideReport, MarksFragsWithoutPrintingUnlessVerbose) {
    setenv("VOR_MAP_GUIDE_LIST_FILE", "list.txt", 1);
    // Removed explicitly, because a value left in the environment would turn the printing on.
    unsetenv("VOR_MAP_VERBOSE_GUIDE_REPORT");
    ReportFixture t;
    MM_FRAG* f = t.lut("l1", {"a", "b"}, "x");
    t.record();
    // Success with no status message. The mark checked next shows that the matching was still
    // done.
    EXPECT_EQ(t.report(), (std::pair<int, NAMES>{0, {}}));
    EXPECT_TRUE(f->was_guided());
}

TEST(GuideReport, WordsAndTags) {
    ReportFixture t;
    // The tag is taken from the live circuit, so the last row names one that exists. The other
    // rows have a missing, an extra, a non-numeric, a zero and an unknown word.
    const std::string tag = std::to_string(t.cct->get_tag());
    struct ROW {
        std::string line;
        int status;
    } rows[] = {{"guide_report", 1},   {"guide_report 1 2", 1},   {"guide_report x", 1},
                {"guide_report 0", 1}, {"guide_report 99999", 1}, {"guide_report " + tag, 0}};
    for (const ROW& row : rows)
        EXPECT_EQ(t.run(row.line).first, row.status) << row.line;
    // Calls the parser directly, without the map manager, to check the text of the usage message.
    // The word is a writable array because argv holds pointers to non-const characters.
    Port_MsgCapture capture;
    MA_GUIDE_REPORT_TASK task;
    char word[] = "guide_report";
    char* argv[] = {word, nullptr};
    EXPECT_EQ(task.parseargs(1, argv), 1);
    // An ASSERT, since the next line reads the first record and must not run if there is none.
    ASSERT_FALSE(capture.get_records().empty());
    EXPECT_EQ(capture.get_records()[0].text, "usage: guide_report <cct_tag>\n");
}

// Only a run that used a guide reports: "-gf", a guide list, or modular phase 2 or 3.
TEST(GuideReport, RunsOnlyWhenTheRunWasGuided) {
    // Each row sets at most one of the three conditions, so a failure points at a single one. With
    // phase -1 no view is registered at all, which is a different case from a registered view of
    // phase 0.
    struct ROW {
        const char* what;
        bool list;      // VOR_MAP_GUIDE_LIST_FILE set
        const char* sw; // a switch in the argument object, or null for none
        int phase;      // -1: no registered view
        bool guided;
    } rows[] = {{"nothing", false, nullptr, -1, false}, {"list variable", true, nullptr, -1, true},
                {"-gf", false, "-gf", -1, true},        {"another switch", false, "-fp", -1, false},
                {"phase 0", false, nullptr, 0, false},  {"phase 1", false, nullptr, 1, false},
                {"phase 2", false, nullptr, 2, true},   {"phase 3", false, nullptr, 3, true}};
    // Each row runs in its own child process, because the arguments, the view and the variable are
    // set for the whole process and would reach the next row. The child ends with 10 if the
    // command succeeded and marked the frag and with 11 otherwise, both distinct from the 3 of a
    // fatal error.
    for (const ROW& row : rows)
        EXPECT_EXIT(
            {
                if (row.list)
                    setenv("VOR_MAP_GUIDE_LIST_FILE", "list.txt", 1);
                ReportFixture t;
                if (row.sw) {
                    // Passed on to the map manager through a static call and not deleted here, as
                    // the command reads it later.
                    auto* args = new UT_CMDARGS();
                    args->add_switch(row.sw);
                    args->add_arg("g1.wcd");
                    MA_MAPMGR::init_utargs(args);
                }
                if (row.phase >= 0) {
                    // A design apart from the guide, standing for the one being mapped. The phase
                    // is put on its view, and the view is then registered through a client in the
                    // same context.
                    Qdm_View* view = t.b.view(t.b.design("target"), "EXPANDED");
                    t.b.top(view, "target");
                    t.b.modular(view, row.phase);
                    auto* target = new Qdh_PrimDesign(&t.ctx, view->GetDesign());
                    MA_MAPMGR::init_prim_view(target->SpecializeView(view));
                }
                MM_FRAG* f = t.lut("l1", {"a", "b"}, "x");
                t.record();
                int status = t.report().first;
                std::exit(status == 0 && f->was_guided() ? 10 : 11);
            },
            ExitedWithCode(row.guided ? 10 : 11), "")
            << row.what;
}
