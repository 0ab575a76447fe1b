// The cross-reference maps of guided mapping and the comparison of a guide's
// logical view with the target's.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "basmaguide.h"
#include "basmagxref.h"
#include "cct_fixture.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "ut/ut_str.h"

using ::testing::ExitedWithCode;

namespace {

// ---- the tree of pairs

TEST(GuideXref, TheFirstValueOfAKeyStaysAndRemoveForgetsIt) {
    MA_GUIDE_XREF_OBJ tree;
    // The four ints hold the same value 0, so k1 and k2 can differ as keys, and v1 and v2 as
    // results, by address alone.
    int k1 = 0, k2 = 0, v1 = 0, v2 = 0;
    EXPECT_TRUE(tree.add_xref(&k1, &v1));
    // A refused add must leave the stored value alone: the look-up of k1 below still gives v1, not
    // v2.
    EXPECT_FALSE(tree.add_xref(&k1, &v2));
    EXPECT_TRUE(tree.add_xref(&k2, &v2));
    EXPECT_EQ(tree.get_xref(&k1), &v1);
    EXPECT_EQ(tree.get_xref(&k2), &v2);
    EXPECT_TRUE(tree.remove_xref(&k1));
    EXPECT_FALSE(tree.remove_xref(&k1));
    EXPECT_EQ(tree.get_xref(&k1), nullptr);
    // Once removed, a key is free again, so this add succeeds with the value that was refused
    // before.
    EXPECT_TRUE(tree.add_xref(&k1, &v2));
    EXPECT_EQ(tree.get_xref(&k1), &v2);
    // k1 and k2 are both entered at this point, so the count of 0 and the null for k2 come from
    // the clearing itself.
    tree.remove_all();
    EXPECT_EQ(tree.get_num_items(), 0);
    EXPECT_EQ(tree.get_xref(&k2), nullptr);
}

// ---- the frag map

struct FragMap : CctFixture {
    // The builder is declared before top and ctx because their initialisers use it, and members
    // are initialised in declaration order.
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("chip"), "MAPEXPANDED"), "chip");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    // The map is one shared instance, not a member of the circuit, so entries can outlast a
    // fixture. The tests call find_new_xrefs to fill it afresh before they look anything up.
    MA_GUIDE_NEWLOG_TO_NEWPHYS* map = MA_GUIDE_NEWLOG_TO_NEWPHYS::Instance();

    Qdh_PrimBlock* blk(const char* name) { return QdmResolve(&ctx, b.prim(top, name, 2, 2)); }
    // Setting the original block is what lets find_new_xrefs file the frag under a key. Nothing is
    // entered in the map here, so a frag made after a run stays unknown to it until the next run
    // or an explicit add.
    MM_FRAG* made_from(const char* name, Qdh_PrimBlock* from) {
        MM_FRAG* f = frag(name);
        set_orig_blk(f, from);
        return f;
    }
    // The circuit goes along with the key because a stored frag counts only while it is still in
    // that circuit.
    MM_FRAG* get(Qdh_PrimBlock* from) { return map->get_newlog_to_newphys_xref(cct, from); }
};

// Two frags share block a and the one created first is expected back. Block b has no frag and
// gives null, and the frag "free", which has no block, must not disturb the run.
TEST(GuideXref, FragsAreEnteredUnderTheirBlockTheFirstInCircuitOrderWinning) {
    FragMap t;
    Qdh_PrimBlock* a = t.blk("a");
    Qdh_PrimBlock* b = t.blk("b");
    MM_FRAG* fa = t.made_from("fa", a);
    t.made_from("fa2", a);
    t.frag("free");
    MA_GUIDE_TASK::find_new_xrefs(t.cct);
    EXPECT_EQ(t.get(a), fa);
    EXPECT_EQ(t.get(b), nullptr);
    EXPECT_TRUE(t.map->remove_newlog_to_newphys_xref(a));
    EXPECT_EQ(t.get(a), nullptr);
}

TEST(GuideXref, AFragGoneFromTheCircuitIsNeverHandedOut) {
    FragMap t;
    Qdh_PrimBlock* a = t.blk("a");
    Qdh_PrimBlock* b = t.blk("b");
    MM_FRAG* fa = t.made_from("fa", a);
    t.made_from("fb", b);
    MA_GUIDE_TASK::find_new_xrefs(t.cct);
    // The trim happens behind the map's back: a's entry still holds fa when the next look-up
    // comes.
    ASSERT_TRUE(t.cct->trim_frag(fa));
    EXPECT_EQ(t.get(a), nullptr);
    // The stale entry went with the look-up: a new frag can be entered.
    MM_FRAG* fa3 = t.made_from("fa3", a);
    // The result matters as much as the look-up after it: an add under a key still in use would be
    // refused.
    EXPECT_TRUE(t.map->add_newlog_to_newphys_xref(a, fa3));
    EXPECT_EQ(t.get(a), fa3);
    // A new run drops the old entries and enters the first live frag of each block.
    MM_FRAG* fb = t.get(b);
    ASSERT_NE(fb, nullptr);
    // No look-up of b follows this trim, so its stale entry is still in the map when the second
    // run starts. If the run kept old entries, fb2 could not be entered under b.
    ASSERT_TRUE(t.cct->trim_frag(fb));
    MM_FRAG* fb2 = t.made_from("fb2", b);
    MA_GUIDE_TASK::find_new_xrefs(t.cct);
    EXPECT_EQ(t.get(b), fb2);
    // fa3 was added by hand before, but the second run finds it too, since it is live and has a as
    // its original block.
    EXPECT_EQ(t.get(a), fa3);
}

// ---- the logical comparison

// A block of a logical view: prim -1 is not a primitive; each pin is
// (name, pin type, net), the net "" leaving the pin unconnected.
struct PIN_SPEC {
    // The texts are held as plain pointers, so whoever fills a spec must keep them alive as long
    // as the spec is used.
    const char* name;
    int type;
    const char* net;
};
struct BLOCK_SPEC {
    const char* name;
    int prim;
    // May be null for a primitive, which is told apart by its number. A block that is not a
    // primitive and has no contents needs a TYPE, or the comparison ends the program.
    const char* type; // TYPE, or null
    std::vector<PIN_SPEC> pins;
};
const int AND = Qdh_PrimBlock::PRIM_AND, OR = Qdh_PrimBlock::PRIM_OR;

// A two-input gate on nets i0, i1 driving o.
BLOCK_SPEC gate(const char* name, int prim, const char* i0, const char* i1, const char* o) {
    return {name, prim, nullptr, {{"I0", 0, i0}, {"I1", 0, i1}, {"O", 1, o}}};
}

// A guide and a target design, each with its logical view, in one database.
struct Compare : CctFixture {
    Qdm_Builder b;
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdm_Design* guide_design = b.design("guide");
    Qdm_Design* target_design = b.design("target");
    Qdm_Block* guide_top = b.top(b.view(guide_design, "MAPEXPANDED"), "guide");
    Qdm_Block* target_top = b.top(b.view(target_design, "MAPEXPANDED"), "target");
    // Keyed by parent and exact name: "a" and "A" under one parent are two signals, and the same
    // name under two parents gives two as well.
    std::map<std::pair<Qdm_Block*, std::string>, Qdm_Signal*> nets;
    std::map<Qdm_Design*, Qdh_PrimDesign*> clients;

    // Nets are the parent's signals, one per name.
    Qdm_Block* add(Qdm_Block* parent, const BLOCK_SPEC& spec) {
        Qdm_Block* blk = b.block(parent, spec.name, spec.prim);
        if (spec.type)
            b.prop(blk, "TYPE", spec.type);
        for (const PIN_SPEC& p : spec.pins) {
            // Direction and type are passed separately. Type 1 makes an output and any other
            // number an input, so a pin of type 3 is an input that still differs in type from one
            // of type 0.
            Qdm_Pin* pin =
                b.pin(blk, p.name, p.type == 1 ? Qdm_Pin::PIN_OUTPUT : Qdm_Pin::PIN_INPUT, p.type);
            if (*p.net)
                connect(parent, p.net, pin);
        }
        return blk;
    }
    void connect(Qdm_Block* owner, const char* net, Qdm_Pin* pin) {
        // The first use of a net inserts a null entry. The reference lets the signal created
        // below, with this pin as its first, be stored in that same entry.
        Qdm_Signal*& sig = nets[{owner, net}];
        if (sig)
            b.connect(sig, pin);
        else
            sig = b.signal(owner, net, {pin});
    }
    void build(const std::vector<BLOCK_SPEC>& guide, const std::vector<BLOCK_SPEC>& target) {
        for (const BLOCK_SPEC& spec : guide)
            add(guide_top, spec);
        for (const BLOCK_SPEC& spec : target)
            add(target_top, spec);
    }
    Qdh_PrimDesign* prim_design(Qdm_Design* design) {
        // The context owns the client, made once per design.
        Qdh_PrimDesign*& d = clients[design];
        if (!d)
            d = new Qdh_PrimDesign(&ctx, design);
        // A design without this view still gets a client, just not a specialised one. The test of
        // designs without a logical view depends on that.
        if (Qdm_View* view = design->GetViewByName("MAPEXPANDED"))
            d->SpecializeView(view);
        return d;
    }
    signed char compare() {
        // The target goes first and the guide second, the reverse of build's order.
        return MA_GUIDE_TASK::compare_logical(prim_design(target_design), prim_design(guide_design),
                                              factory);
    }
    // Each guide block's partner: "g1=t2 g2=-".
    std::string pairs() {
        std::string text;
        // Blocks come in the order they were added, not in the name order of the comparison, with
        // a parent before its contents. Call compare first, since it records the partners read
        // here.
        for (Qdm_Block* blk : guide_top->blocks())
            describe(blk, text);
        return text;
    }
    void describe(Qdm_Block* blk, std::string& text) {
        Qdh_PrimBlock* partner =
            MA_GUIDE_OLDLOG_TO_NEWLOG::Instance()->get_oldlog_to_newlog_xref(QdmResolve(&ctx, blk));
        // The space is put before a block's text, and only when some text is there already, so the
        // recursion needs no special case for the first or last block.
        text += (text.empty() ? "" : " ") + std::string(blk->GetName()) + "=" +
                (partner ? partner->GetNativeQdmBlock()->GetName() : "-");
        for (Qdm_Block* child : blk->blocks())
            describe(child, text);
    }
};

struct COMPARE_ROW {
    const char* what;
    std::vector<BLOCK_SPEC> guide, target;
    // Expected text of Compare::pairs, in the order the guide's blocks are listed above.
    const char* pairs;
    // In these rows true goes with a partner for each guide block; one "-" in the pairs makes it
    // false.
    bool result;
};

// GoogleTest finds this overload by argument type and prints the row's description instead of its
// raw bytes.
void PrintTo(const COMPARE_ROW& row, std::ostream* os) {
    *os << row.what;
}

class CompareLogical : public ::testing::TestWithParam<COMPARE_ROW> {};

TEST_P(CompareLogical, PairsAndResult) {
    const COMPARE_ROW& row = GetParam();
    Compare t;
    t.build(row.guide, row.target);
    // The comparison returns a signed char, so it is turned into a bool before being checked
    // against the row. It must also run before pairs, which reads what it recorded.
    EXPECT_EQ(t.compare() != 0, row.result);
    EXPECT_EQ(t.pairs(), row.pairs);
}

// The scan: partners by type, pins and nets, never by name, walking forward.
INSTANTIATE_TEST_SUITE_P(
    Scan, CompareLogical,
    ::testing::Values(COMPARE_ROW{"a partner of another name at or after the start",
                                  {gate("g1", AND, "a", "b", "x"), gate("g2", OR, "c", "d", "y")},
                                  {gate("t1", AND, "a", "b", "x"), gate("t2", OR, "c", "d", "y")},
                                  "g1=t1 g2=t2",
                                  true},
                      COMPARE_ROW{
                          "a partner before the start is not found; the last index keeps the start",
                          {gate("g1", OR, "c", "d", "y"), gate("g2", AND, "a", "b", "x"),
                           gate("g3", AND, "e", "f", "z"), gate("g4", AND, "e", "f", "z")},
                          {gate("t1", AND, "a", "b", "x"), gate("t2", OR, "c", "d", "y"),
                           gate("t3", AND, "e", "f", "z")},
                          "g1=t2 g2=- g3=t3 g4=t3",
                          false},
                      COMPARE_ROW{"after a match at the last index the scan starts again earlier",
                                  {gate("g1", OR, "c", "d", "y"), gate("g2", AND, "a", "b", "x")},
                                  {gate("t1", AND, "a", "b", "x"), gate("t2", OR, "c", "d", "y")},
                                  "g1=t2 g2=t1",
                                  true},
                      COMPARE_ROW{"lists are walked in name order, case-blind",
                                  {gate("G2", OR, "c", "d", "y"), gate("g1", AND, "a", "b", "x")},
                                  {gate("T2", OR, "c", "d", "y"), gate("t1", AND, "a", "b", "x")},
                                  "G2=T2 g1=t1",
                                  true}));

// One guide block against one target block.
COMPARE_ROW pin_case(const char* what, BLOCK_SPEC target, bool match) {
    // With a single block on each side, one flag settles both the text and the result. The target
    // passed in has to be named "t", because the expected text says so.
    return {
        what, {gate("g", AND, "a", "b", "x")}, {std::move(target)}, match ? "g=t" : "g=-", match};
}

// Each row departs from the gate g in one respect. The extra pin gives three pins of type 0
// against two, and the pin of type 3 leaves one against two. With I2 in place of I1 the counts
// agree, and the missing name decides.
INSTANTIATE_TEST_SUITE_P(
    Pins, CompareLogical,
    ::testing::Values(
        pin_case("the same gate", gate("t", AND, "a", "b", "x"), true),
        pin_case("another primitive", gate("t", OR, "a", "b", "x"), false),
        pin_case("a net of another name", gate("t", AND, "a", "c", "x"), false),
        pin_case("net names differing only in case", gate("t", AND, "A", "b", "X"), true),
        pin_case("a pin left unconnected", gate("t", AND, "a", "", "x"), false),
        pin_case("pins in another order",
                 {"t", AND, nullptr, {{"I1", 0, "b"}, {"O", 1, "x"}, {"I0", 0, "a"}}}, true),
        pin_case("pin names differing only in case",
                 {"t", AND, nullptr, {{"i0", 0, "a"}, {"i1", 0, "b"}, {"o", 1, "x"}}}, true),
        pin_case("a missing pin name",
                 {"t", AND, nullptr, {{"I0", 0, "a"}, {"I2", 0, "b"}, {"O", 1, "x"}}}, false),
        pin_case(
            "a pin more of one type",
            {"t", AND, nullptr, {{"I0", 0, "a"}, {"I1", 0, "b"}, {"I2", 0, "c"}, {"O", 1, "x"}}},
            false),
        pin_case("a pin of another type",
                 {"t", AND, nullptr, {{"I0", 0, "a"}, {"I1", 3, "b"}, {"O", 1, "x"}}}, false),
        pin_case("a block that is not a primitive",
                 {"t", -1, "AND", {{"I0", 0, "a"}, {"I1", 0, "b"}, {"O", 1, "x"}}}, false)));

BLOCK_SPEC cell(const char* name, const char* type, const char* net) {
    // Q is on net q in each cell, so two cells can differ only in TYPE and in the net of D.
    return {name, -1, type, {{"D", 0, net}, {"Q", 1, "q"}}};
}

// In the last row the target cell has no TYPE, which is fatal when read. A plain "no partner"
// therefore shows that a primitive and a cell are told apart before any TYPE is looked at.
INSTANTIATE_TEST_SUITE_P(
    NotPrimitive, CompareLogical,
    ::testing::Values(
        COMPARE_ROW{"TYPEs equal apart from case",
                    {cell("g", "MYCELL", "d")},
                    {cell("t", "mycell", "d")},
                    "g=t",
                    true},
        COMPARE_ROW{
            "TYPEs differ", {cell("g", "MYCELL", "d")}, {cell("t", "OTHER", "d")}, "g=-", false},
        COMPARE_ROW{"same TYPE, another net",
                    {cell("g", "MYCELL", "d")},
                    {cell("t", "MYCELL", "e")},
                    "g=-",
                    false},
        // Blocks with no partner are also blocks never compared at all.
        COMPARE_ROW{"a prim guide block never reads a cell's TYPE",
                    {gate("g", AND, "a", "b", "x")},
                    {cell("t", nullptr, "d")},
                    "g=-",
                    false}));

// The fixture is built inside EXPECT_EXIT, so the fatal exit happens in a child process and the
// loop goes on to the next row. The message is a regular expression matched against the child's
// error output, hence the escaped full stop.
TEST(GuideCompare, ACellWithoutTypeIsFatal) {
    struct ROW {
        bool guide_lacks;
        const char* message;
    } rows[] = {{true, "terminal non-prim old_blk g has NULL TYPE\\."},
                {false, "terminal non-prim new_blk t has NULL TYPE\\."}};
    for (const ROW& row : rows)
        EXPECT_EXIT(
            {
                Compare t;
                t.build({cell("g", row.guide_lacks ? nullptr : "MYCELL", "d")},
                        {cell("t", row.guide_lacks ? "MYCELL" : nullptr, "d")});
                t.compare();
            },
            ExitedWithCode(3), row.message);
}

TEST(GuideCompare, LutMapsAndTrashAreLeftOutWithTheirContents) {
    // The target's "sub" holds the guide's gate; as a LUT map it is not compared.
    // Both fixtures stay alive: the pairs are keyed by the blocks' addresses.
    Compare fixtures[2];
    // Null leaves the target's "sub" an ordinary block with contents, which needs no TYPE. The
    // lower-case "fmap" makes it a LUT map, and also shows that the TYPE is recognised in any
    // case.
    const char* target_types[2] = {nullptr, "fmap"};
    for (int i = 0; i < 2; ++i) {
        Compare& t = fixtures[i];
        const char* target_type = target_types[i];
        // add returns the new block, so the inner call makes the parent and the outer one puts the
        // gate inside it.
        t.add(t.add(t.guide_top, {"sub", -1, nullptr, {}}), gate("g1", AND, "a", "b", "x"));
        // Nothing in the target matches g2. The first round still expects true, so g2 has to be
        // skipped along with the LUT map around it.
        t.add(t.add(t.guide_top, cell("m1", "FMAP", "a")), gate("g2", OR, "q", "r", "s"));
        t.b.prop(t.add(t.guide_top, cell("ts", "TIMESPEC", "a")), "TERMINAL");
        t.add(t.add(t.target_top, {"sub", -1, target_type, {}}), gate("t1", AND, "a", "b", "x"));
        // In the first round g1 is compared and finds t1. In the second t1 is left out with its
        // parent, so g1 has no partner and the result is false.
        EXPECT_EQ(t.compare() != 0, target_type == nullptr);
        EXPECT_EQ(t.pairs(),
                  target_type ? "sub=- g1=- m1=- g2=- ts=-" : "sub=- g1=t1 m1=- g2=- ts=-");
    }
}

TEST(GuideCompare, ADesignWithoutLogicalViewGivesFalseAndNoPairs) {
    Compare t;
    t.build({gate("g", AND, "a", "b", "x")}, {gate("t", AND, "a", "b", "x")});
    // Its one view is named EXPANDED, so a search for MAPEXPANDED finds nothing. The design is
    // tried as the target and then as the guide, followed by a null target.
    Qdm_Design* other = t.b.design("unmapped");
    t.b.top(t.b.view(other, "EXPANDED"), "unmapped");
    EXPECT_FALSE(MA_GUIDE_TASK::compare_logical(t.prim_design(other), t.prim_design(t.guide_design),
                                                t.factory));
    EXPECT_FALSE(MA_GUIDE_TASK::compare_logical(t.prim_design(t.target_design),
                                                t.prim_design(other), t.factory));
    EXPECT_FALSE(MA_GUIDE_TASK::compare_logical(nullptr, t.prim_design(t.guide_design), t.factory));
    // g and t would match if compared, so the "-" shows that none of the three calls recorded a
    // pair.
    EXPECT_EQ(t.pairs(), "g=-");
}

// ---- the indexed search against a literal scan

bool same_text(const char* a, const char* b) {
    // Two empty net names are equal here, so a pin left unconnected on both sides counts as a
    // match.
    return UT_STR::ICompare(a, b) == 0;
}

// The literal match of two specs of top-level blocks.
bool reference_match(const BLOCK_SPEC& g, const BLOCK_SPEC& t) {
    // Kind is checked first, so TYPE texts are read only when both blocks are cells. The specs
    // must then give both a TYPE.
    if ((g.prim < 0) != (t.prim < 0) ||
        (g.prim >= 0 ? g.prim != t.prim : !same_text(g.type, t.type)))
        return false;
    // Pins with a type outside 0 to 15 would go unchecked; the specs in these tests use 0, 1 and
    // 3.
    for (int type = 0; type < 16; ++type) {
        auto of_type = [type](const PIN_SPEC& p) { return p.type == type; };
        // The loop below walks the guide's pins only, so a surplus pin on the target side is
        // caught by this count.
        if (std::count_if(g.pins.begin(), g.pins.end(), of_type) !=
            std::count_if(t.pins.begin(), t.pins.end(), of_type))
            return false;
        for (const PIN_SPEC& p : g.pins) {
            // With repeated names the first target pin of that type and name stands for them all.
            // Pins I0 on a and i0 on b do not even match an identical list: the guide's i0 on b is
            // held against I0 on a. The indexed search has to agree with this.
            auto q = std::find_if(t.pins.begin(), t.pins.end(), [&](const PIN_SPEC& q) {
                return q.type == type && same_text(p.name, q.name);
            });
            if (p.type == type && (q == t.pins.end() || !same_text(p.net, q->net)))
                return false;
        }
    }
    return true;
}

// The pairs, in the guide's order as Compare::pairs gives them, and the result
// of a literal scan over the name-sorted lists.
std::pair<std::string, bool> reference_scan(const std::vector<BLOCK_SPEC>& guide,
                                            std::vector<BLOCK_SPEC> target) {
    auto by_name = [](const BLOCK_SPEC& x, const BLOCK_SPEC& y) {
        return UT_STR::ICompare(x.name, y.name) < 0;
    };
    // The guide is sorted in a copy because the text at the end follows its original order. The
    // target was passed by value and can be sorted in place.
    std::vector<BLOCK_SPEC> sorted = guide;
    std::stable_sort(sorted.begin(), sorted.end(), by_name);
    std::stable_sort(target.begin(), target.end(), by_name);
    // Keyed by name, so the blocks of one guide list must have distinct names.
    std::map<std::string, std::string> partner;
    std::size_t start = 0;
    bool result = true;
    for (const BLOCK_SPEC& g : sorted) {
        std::size_t j = start;
        while (j < target.size() && !reference_match(g, target[j]))
            ++j;
        partner[g.name] = j < target.size() ? target[j].name : "-";
        // A miss makes the result false but does not stop the scan, since later blocks can still
        // find partners.
        result = result && j < target.size();
        // A match at the last index, or a miss, leaves the start alone. With targets t1 to t3, a
        // match at index 1 moves the start to 2. A miss from there ends at 3 and keeps 2, so the
        // next two guide blocks can both be paired with t3.
        if (j + 1 < target.size())
            start = j + 1;
    }
    std::string text;
    for (const BLOCK_SPEC& g : guide)
        text += (text.empty() ? "" : " ") + std::string(g.name) + "=" + partner[g.name];
    return {text, result};
}

// Random blocks of distinct names over few types, pin names and nets, so that
// many match; with repeated pin names, unconnected pins, texts differing in case.
std::vector<BLOCK_SPEC> random_blocks(std::mt19937& rng, const char* prefix,
                                      std::vector<std::unique_ptr<std::string>>& names) {
    static const char* const pin_names[] = {"I0", "i0", "I1", "O"};
    static const char* const nets[] = {"", "a", "A", "b", "c"};
    static const char* const types[] = {"CELL", "cell", "OTHER"};
    // Twenty numbers, 10 to 29, are shuffled and at most 12 are used, so no name repeats within a
    // list.
    std::vector<int> numbers(20);
    std::iota(numbers.begin(), numbers.end(), 10);
    std::shuffle(numbers.begin(), numbers.end(), rng);
    std::vector<BLOCK_SPEC> blocks(rng() % 12 + 1);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The shared prefix X lets a guide and a target block have the same name, which must not
        // influence the pairing.
        std::string name = (rng() % 2 ? prefix : "X") + std::to_string(numbers[i]);
        // Turns the capital into its small letter about half the time, 'G' into 'g' for example,
        // so the sorting has to ignore case. The prefix must start with a capital.
        name[0] = rng() % 2 ? name[0] : static_cast<char>(name[0] + 'a' - 'A');
        // The spec keeps a pointer to the characters. Each string has its own heap object, so that
        // pointer stays valid when the vector grows and moves its elements.
        names.push_back(std::make_unique<std::string>(name));
        BLOCK_SPEC& spec = blocks[i];
        spec.name = names.back()->c_str();
        spec.prim = rng() % 3 ? AND : -1;
        // A cell gets a TYPE each time, because one without it would end the test program.
        spec.type = spec.prim < 0 ? types[rng() % 3] : nullptr;
        // One to three pins; n is drawn once, before the loop. Type and name are drawn
        // independently, so "O" may be an input and "I0" an output.
        for (std::size_t p = 0, n = rng() % 3 + 1; p < n; ++p)
            spec.pins.push_back(
                {pin_names[rng() % 4], static_cast<int>(rng() % 2), nets[rng() % 5]});
    }
    return blocks;
}

TEST(GuideCompare, TheIndexedSearchFindsWhatTheLiteralScanFinds) {
    // The fixed seed repeats the same rounds on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 rng(7);
    // Fixtures stay alive: the pairs are keyed by the blocks' addresses.
    std::vector<std::unique_ptr<Compare>> fixtures;
    // Holds the names that the specs of each round point to, so it must outlive them.
    std::vector<std::unique_ptr<std::string>> names;
    for (int round = 0; round < 300; ++round) {
        std::vector<BLOCK_SPEC> guide = random_blocks(rng, "G", names);
        std::vector<BLOCK_SPEC> target = random_blocks(rng, "T", names);
        // Each fixture is a heap object of its own, so this reference and the block addresses hold
        // while the vector grows.
        Compare& t = *fixtures.emplace_back(std::make_unique<Compare>());
        t.build(guide, target);
        bool result = t.compare() != 0;
        // The reference works from the specs alone and shares no result with the comparison it
        // checks.
        auto [pairs, expected] = reference_scan(guide, target);
        EXPECT_EQ(result, expected) << "round " << round;
        EXPECT_EQ(t.pairs(), pairs) << "round " << round;
    }
}

} // namespace
