// Pushing buffers and inverters forward and backward, adding a buffer, inserting an inverter.
#include <gtest/gtest.h>

#include <functional>

#include "basmmanno.h"
#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "lut_fixture.h"
#include "pc/pc_constraint.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

namespace {

// Builds on LutCctFixture and reaches the nugget for what the circuit's own interface is not used
// for here: annotations and pin locks. The static blocks() turns an annotation's walk into a
// vector, so that a test can compare the content and the order in one expectation.
struct BufinvFixture : LutCctFixture {
    // An annotation of the frag holding one (stand-in) logical block.
    MM_ANNO* annotate(MM_FRAG* f, Qdh_PrimBlock* blk) {
        // Three separate steps: the annotation is built for the frag, entered in the circuit's
        // list, then set on the frag. The last step is what lets the frag lead to it.
        auto* anno = new MM_ANNO(f, blk);
        nug->add_anno(anno);
        nug->get_nugget(f)->set_anno(anno);
        return anno;
    }
    void set_pinlock(MM_PIN* pin, const char* lock) { nug->get_nugget(pin)->set_pinlock(lock); }
    static std::vector<Qdh_PrimBlock*> blocks(MM_ANNO* anno) {
        return mm_collect(mm_logblks(anno));
    }
};

// Returns the address of element i of a static array, so equal i gives an equal pointer on every
// call and different i give different ones. That is enough for comparing annotation contents. No
// Qdh_PrimBlock lives at that address, so the result must never be dereferenced, and i must stay
// within 0 to 7.
Qdh_PrimBlock* blk(int i) {
    static char blocks[8];
    return reinterpret_cast<Qdh_PrimBlock*>(&blocks[i]);
}

TEST(PushForward, AnInverterIntoTwoTablesKeepsTheFunctions) {
    Qdm_Builder b;
    Qdm_View* logical = b.view(b.design("chip"), "MAPEXPANDED");
    Qdm_Block* top = b.top(logical, "chip");
    Qdm_Network* net_a = b.signal(top, "a")->GetNetwork();
    Qdm_Network* net_n = b.signal(top, "n")->GetNetwork();
    Qdh_PrimContext ctx("Korlib", b.get_qdm());

    BufinvFixture t;
    // The nugget deletes its correlation manager along with the circuit, so this needs no delete.
    // The builder b is declared before t and therefore outlives it, which keeps both views alive
    // until then.
    t.nug->set_corr_mgr(new Qdh_MapCorr(logical, b.view(b.design("phys"), "FRAGCOVERED")));
    for (const char* name : {"a", "b", "c"})
        t.input(name);
    // In a table's text <k> stands for entry k of the input list that follows. L2 thus reads c as
    // <0>, n as <1> and b as <2>.
    MM_FRAG* inv = t.lut("I", "!<0>", {"a"}, "n");
    MM_FRAG* l1 = t.lut("L1", "(<0>*<1>)", {"n", "b"}, "o1");
    MM_FRAG* l2 = t.lut("L2", "(<0>+(<1>*<2>))", {"c", "n", "b"}, "o2");
    // Both signals need a network of their own, since the push makes a and n one signal and the
    // test later asks the correlation manager whether net_a and net_n were merged.
    t.nug->get_xref_cache()->find_xref("a")->set_network(QdmResolve(&ctx, net_a));
    t.nug->get_xref_cache()->find_xref("n")->set_network(QdmResolve(&ctx, net_n));
    t.observe("o1");
    t.observe("o2");
    t.annotate(inv, blk(1));
    // The simulation has to follow the wiring: the tables taken below and the inverter check
    // depend on it. Asserting is_inv() first keeps a wrong classification apart from a wrong push.
    t.cct->simulate();
    ASSERT_TRUE(inv->is_inv());
    const auto before = t.tables();

    MM_SIG* a = t.cct->find_sig_by_name("a");
    EXPECT_EQ(t.cct->push_bufinv_forward(inv, 0), a);
    lut_eval::expect_same_functions(before, t.tables());
    EXPECT_EQ(t.cct->find_frag_by_name("I"), nullptr);
    EXPECT_EQ(t.cct->find_sig_by_name("n"), nullptr);
    EXPECT_EQ(LutCctFixture::inputs(l1), "I0:a I1:b");
    EXPECT_EQ(LutCctFixture::inputs(l2), "I0:c I1:a I2:b");
    // With n = !a the old function c + n*b becomes c + !a*b, so only the moved pin <1> is
    // inverted. For a=0, b=1, c=0 the output is 1 both before and after.
    EXPECT_TRUE(t.computes(l2, "(<0>+(!<1>*<2>))"));
    // The deleted inverter's logical block must not get lost: it moves to an annotation of type
    // BUFINV on the surviving signal.
    ASSERT_NE(a->get_anno(), nullptr);
    EXPECT_STREQ(a->get_anno()->get_type(), "BUFINV");
    EXPECT_EQ(a->get_anno()->get_bufinv_sig(), a);
    EXPECT_EQ(BufinvFixture::blocks(a->get_anno()), std::vector<Qdh_PrimBlock*>{blk(1)});
    EXPECT_TRUE(t.cct->get_corr_mgr()->AreNetworksMerged(net_a, net_n));
    EXPECT_EQ(t.cct->get_num_bufinvs(), 0);
    EXPECT_CCT_OK(t.cct);
}

// Compacting a moved load's table drops its other, unused pin on the same signal.
TEST(PushForward, ALoadTableLosesItsOtherPinsOnTheSignalOnTheWay) {
    BufinvFixture t;
    t.input("a");
    t.input("b");
    MM_FRAG* buf = t.lut("B", "<0>", {"a"}, "n");
    // The function reads <0> and <2> only, so the second pin sits on n without any effect on the
    // output. After the push the first two pins would both be on a.
    MM_FRAG* l = t.lut("L", "(<0>*<2>)", {"n", "n", "b"}, "o");
    t.lut("M", "!<0>", {"n"}, "p");
    t.observe("o");
    t.observe("p");
    t.cct->simulate();
    const auto before = t.tables();
    ASSERT_NE(t.cct->push_bufinv_forward(buf, 0), nullptr);
    // With the second pin gone, b is no longer the third input but the second. The table has to be
    // renumbered from <2> to <1> along with it, which the comparison of the functions checks.
    EXPECT_EQ(LutCctFixture::inputs(l), "I0:a I1:b");
    lut_eval::expect_same_functions(before, t.tables());
    EXPECT_CCT_OK(t.cct);
}

// A buffer B from a to n with loads L (a table) and K (a test frag); each row spoils one thing.
struct REFUSAL_ROW {
    const char* what;
    // Runs after the simulation on an otherwise pushable circuit, so a refusal comes from this one
    // change.
    std::function<void(BufinvFixture&, MM_FRAG* buf)> spoil;
    // The answers expected from can_push_bufinv_forward and can_push_bufinv_backward.
    bool forward, backward;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// REFUSAL_ROW. Without it the parameter would be printed as raw bytes.
void PrintTo(const REFUSAL_ROW& row, std::ostream* os) {
    *os << row.what;
}

class PushRefusals : public ::testing::TestWithParam<REFUSAL_ROW> {};

TEST_P(PushRefusals, CheckBothWays) {
    const REFUSAL_ROW& row = GetParam();
    BufinvFixture t;
    t.input("a");
    MM_FRAG* buf = t.lut("B", "<0>", {"a"}, "n");
    t.lut("L", "!<0>", {"n"}, "o");
    t.connect(t.in(t.frag("K", {"I0"}, {}), 0), t.net("n"));
    t.observe("o");
    t.cct->simulate();
    ASSERT_TRUE(buf->is_buf());
    row.spoil(t, buf);
    EXPECT_EQ(t.cct->can_push_bufinv_forward(buf, nullptr), row.forward);
    EXPECT_EQ(t.cct->can_push_bufinv_backward(buf, nullptr), row.backward);
    // A push is tried only where it is expected to be refused. It must then return null and leave
    // B in place, which the last line relies on; a push that succeeded would remove B.
    if (!row.forward) {
        EXPECT_EQ(t.cct->push_bufinv_forward(buf, 0), nullptr);
    }
    if (!row.backward) {
        EXPECT_EQ(t.cct->push_bufinv_backward(buf), nullptr);
    }
    EXPECT_EQ(t.cct->find_frag_by_name("B"), buf);
}

MM_SIG* sig_n(BufinvFixture& t) {
    return t.cct->find_sig_by_name("n");
}
MM_SIG* sig_a(BufinvFixture& t) {
    return t.cct->find_sig_by_name("a");
}

// Trouble on n or its loads stops the forward push only, except that a second driver of n or the
// mark on B's own output pin stops both. Trouble on a, its driver or B's input pin stops the
// backward push only. The group annotation and the packer concern B itself and stop both, and
// no_toggle on a load stops neither, as B is no inverter.
INSTANTIATE_TEST_SUITE_P(
    Rows, PushRefusals,
    ::testing::Values(
        REFUSAL_ROW{"nothing spoiled", [](BufinvFixture&, MM_FRAG*) {}, true, true},
        REFUSAL_ROW{"output signal without loads",
                    [](BufinvFixture& t, MM_FRAG*) {
                        // L and K are the only loads of n, so both must go to leave it without
                        // any.
                        t.nug->disconnect(t.in(t.cct->find_frag_by_name("L"), 0));
                        t.nug->disconnect(t.in(t.cct->find_frag_by_name("K"), 0));
                    },
                    false, true},
        REFUSAL_ROW{
            "output signal with two drivers",
            [](BufinvFixture& t, MM_FRAG*) { t.connect(t.out(t.frag("D2", {}, {"O"})), sig_n(t)); },
            false, false},
        REFUSAL_ROW{"output signal no_clip",
                    [](BufinvFixture& t, MM_FRAG*) { t.cct->set_no_clip(sig_n(t)); }, false, true},
        REFUSAL_ROW{"input signal no_clip",
                    [](BufinvFixture& t, MM_FRAG*) { t.cct->set_no_clip(sig_a(t)); }, true, false},
        REFUSAL_ROW{
            "output signal with a phantom connection",
            [](BufinvFixture& t, MM_FRAG*) { t.connect(t.in(t.phantom("P"), 0), sig_n(t)); }, false,
            true},
        REFUSAL_ROW{
            "output signal no_merge",
            [](BufinvFixture&, MM_FRAG* b) { b->get_single_out_pin()->get_sig()->set_no_merge(); },
            false, true},
        REFUSAL_ROW{
            "output pin no_push_bufinv of a table",
            [](BufinvFixture&, MM_FRAG* b) { b->get_single_out_pin()->set_no_push_bufinv(); },
            false, false},
        REFUSAL_ROW{"a load no_push_bufinv",
                    [](BufinvFixture& t, MM_FRAG*) {
                        t.in(t.cct->find_frag_by_name("K"), 0)->set_no_push_bufinv();
                    },
                    false, true},
        REFUSAL_ROW{"a load no_toggle (a buffer needs no toggle)",
                    [](BufinvFixture& t, MM_FRAG*) {
                        t.in(t.cct->find_frag_by_name("K"), 0)->set_no_toggle();
                    },
                    true, true},
        REFUSAL_ROW{"group annotation",
                    [](BufinvFixture& t, MM_FRAG* b) { t.annotate(b, nullptr)->set_type("GROUP"); },
                    false, false},
        REFUSAL_ROW{
            "input signal with two drivers",
            [](BufinvFixture& t, MM_FRAG*) { t.connect(t.out(t.frag("D2", {}, {"O"})), sig_a(t)); },
            true, false},
        REFUSAL_ROW{
            "input signal with a phantom connection",
            [](BufinvFixture& t, MM_FRAG*) { t.connect(t.in(t.phantom("P"), 0), sig_a(t)); }, true,
            false},
        REFUSAL_ROW{"input signal no_merge",
                    [](BufinvFixture& t, MM_FRAG*) { sig_a(t)->set_no_merge(); }, true, false},
        REFUSAL_ROW{
            "data input no_push_bufinv",
            [](BufinvFixture&, MM_FRAG* b) { b->get_single_in_pin()->set_no_push_bufinv(); }, true,
            false},
        REFUSAL_ROW{"driver no_push_bufinv",
                    [](BufinvFixture& t, MM_FRAG*) {
                        sig_a(t)->get_single_drive_pin()->set_no_push_bufinv();
                    },
                    true, false},
        REFUSAL_ROW{"the packer keeps the frags apart",
                    [](BufinvFixture& t, MM_FRAG* b) {
                        // B's constraint forbids combining. K is B's partner in a forward push and
                        // the driver of a in a backward one, so each of them gets a constraint
                        // too.
                        auto* c = new PC_CONSTRAINT();
                        c->set_can_combine(false);
                        b->set_pack_constraint(c);
                        t.cct->find_frag_by_name("K")->set_pack_constraint(new PC_CONSTRAINT());
                        sig_a(t)->get_single_drive_pin()->get_frag()->set_pack_constraint(
                            new PC_CONSTRAINT());
                    },
                    false, false}));

TEST(PushChecks, AnythingButABufferNeedsItsDataInputNamed) {
    BufinvFixture t;
    t.input("a");
    t.input("b");
    // A gate with two inputs has no obvious data input, so null is refused both ways. Naming pin
    // 1, the one on b, settles the choice.
    MM_FRAG* gate = t.lut("G", "(<0>*<1>)", {"a", "b"}, "n");
    t.lut("L", "!<0>", {"n"}, "o");
    t.cct->simulate();
    EXPECT_FALSE(t.cct->can_push_bufinv_forward(gate, nullptr));
    EXPECT_TRUE(t.cct->can_push_bufinv_forward(gate, t.in(gate, 1)));
    EXPECT_FALSE(t.cct->can_push_bufinv_backward(gate, nullptr));
    EXPECT_TRUE(t.cct->can_push_bufinv_backward(gate, t.in(gate, 1)));
    // A loop: the data input on the output signal.
    MM_FRAG* loop = t.lut("Q", "(<0>*<1>)", {"a", "m"}, "m");
    // Pin 1 of Q is on m, which Q itself drives. A push would have to merge m with itself, so
    // naming the data input does not help here.
    EXPECT_FALSE(t.cct->can_push_bufinv_forward(loop, t.in(loop, 1)));
    EXPECT_FALSE(t.cct->can_push_bufinv_backward(loop, t.in(loop, 1)));
}

TEST(PushChecks, InverterNeedsTogglablePins) {
    BufinvFixture t;
    t.input("a");
    MM_FRAG* inv = t.lut("I", "!<0>", {"a"}, "n");
    MM_FRAG* k = t.frag("K", {"I0"}, {});
    MM_FRAG* other = t.frag("J", {"I0"}, {});
    t.connect(t.in(k, 0), t.net("n"));
    // J reads the inverter's input signal. It matters to the backward push, which moves the other
    // loads of that signal behind the inversion, just as K matters to the forward push.
    t.connect(t.in(other, 0), t.net("a"));
    t.cct->simulate();
    ASSERT_TRUE(inv->is_inv());
    EXPECT_TRUE(t.cct->can_push_bufinv_forward(inv, nullptr));
    EXPECT_TRUE(t.cct->can_push_bufinv_backward(inv, nullptr));
    // Each mark blocks one direction: K can no longer absorb the inversion going forward, nor J
    // going backward.
    t.in(k, 0)->set_no_toggle();
    t.in(other, 0)->set_no_toggle();
    EXPECT_FALSE(t.cct->can_push_bufinv_forward(inv, nullptr));
    EXPECT_FALSE(t.cct->can_push_bufinv_backward(inv, nullptr));
}

TEST(PushBackward, ThroughAnInverterKeepsTheFunctions) {
    BufinvFixture t;
    for (const char* name : {"a", "b", "c"})
        t.input(name);
    MM_FRAG* d = t.lut("D", "(<0>*<1>)", {"a", "b"}, "m");
    MM_FRAG* inv = t.lut("I", "!<0>", {"m"}, "n");
    MM_FRAG* l1 = t.lut("L1", "(<0>@<1>)", {"n", "c"}, "o1");
    // L2 reads m directly and so bypasses the inverter. Once D drives n = !m, this input has to be
    // inverted to make up for it: a=b=1 gave m=1 and now gives n=0, which L2 must still take as 1.
    MM_FRAG* l2 = t.lut("L2", "(<0>+<1>)", {"m", "c"}, "o2");
    t.observe("o1");
    t.observe("o2");
    MM_ANNO* anno = t.annotate(inv, blk(2));
    t.annotate(l1, blk(3));
    t.cct->simulate();
    ASSERT_TRUE(inv->is_inv());
    const auto before = t.tables();

    MM_SIG* n = t.cct->find_sig_by_name("n");
    // Going backward the output signal survives and m disappears, the reverse of the forward push.
    EXPECT_EQ(t.cct->push_bufinv_backward(inv), n);
    lut_eval::expect_same_functions(before, t.tables());
    EXPECT_EQ(t.cct->find_sig_by_name("m"), nullptr);
    EXPECT_EQ(d->get_single_out_pin()->get_sig(), n);
    EXPECT_EQ(LutCctFixture::inputs(l2), "I0:n I1:c");
    EXPECT_EQ(LutCctFixture::inputs(l1), "I0:n I1:c");
    ASSERT_NE(n->get_anno(), nullptr);
    // The signal gets an annotation of its own instead of taking over the inverter's object. It
    // holds the inverter's block alone; blk(3) stays out although L1 is a load of n.
    EXPECT_NE(n->get_anno(), anno);
    EXPECT_EQ(BufinvFixture::blocks(n->get_anno()), std::vector<Qdh_PrimBlock*>{blk(2)});
    EXPECT_CCT_OK(t.cct);
}

TEST(PushForward, FastLocksOfTheLoads) {
    // FAST is dropped only as a whole leading word, together with the comma or colon behind it:
    // "FAST:A:B" leaves "A:B", while "XFAST" stays. If nothing is left, the lock becomes null and
    // not an empty string.
    const struct {
        const char* lock;
        const char* after; // null: cleared
    } rows[] = {
        {"FAST", nullptr},   {"FAST,", nullptr}, {"FAST,SLOW", "SLOW"},
        {"FAST:A:B", "A:B"}, {"XFAST", "XFAST"}, {"SLOW", "SLOW"},
    };
    // The second argument of the push decides whether FAST survives: 0 strips it and 1 leaves the
    // locks as they were. Each value needs a fresh circuit, since the push uses up the buffer.
    for (signed char keep : {0, 1}) {
        BufinvFixture t;
        t.input("a");
        MM_FRAG* buf = t.lut("B", "<0>", {"a"}, "n");
        std::vector<MM_PIN*> loads;
        for (const auto& row : rows) {
            // The lock text doubles as the frag's name, so the locks in the rows must differ from
            // each other.
            MM_FRAG* k = t.frag(row.lock, {"I0"}, {});
            t.connect(t.in(k, 0), t.net("n"));
            t.set_pinlock(t.in(k, 0), row.lock);
            loads.push_back(t.in(k, 0));
        }
        t.cct->simulate();
        ASSERT_NE(t.cct->push_bufinv_forward(buf, keep), nullptr);
        for (std::size_t i = 0; i < loads.size(); ++i) {
            const char* want = keep ? rows[i].lock : rows[i].after;
            if (want)
                EXPECT_STREQ(loads[i]->get_pinlock(), want) << rows[i].lock;
            else
                EXPECT_EQ(loads[i]->get_pinlock(), nullptr) << rows[i].lock;
        }
    }
}

TEST(AddBuffer, InFrontOfTheFirstLoads) {
    BufinvFixture t;
    t.input("a");
    t.input("b");
    t.lut("G", "(<0>*<1>)", {"a", "b"}, "s");
    MM_FRAG* l1 = t.lut("L1", "!<0>", {"s"}, "o1");
    MM_FRAG* l2 = t.lut("L2", "<0>", {"s"}, "o2");
    t.cct->simulate();
    const auto before = t.tables();

    MM_SIG* s = t.cct->find_sig_by_name("s");
    // The number says how many loads move behind the buffer. s has two, so 3 is refused.
    EXPECT_FALSE(t.cct->can_add_buffer(s, 3, "BUF1"));
    // The name goes to both the new frag and its output signal, so it must be unused by signals
    // and by frags alike.
    EXPECT_FALSE(t.cct->can_add_buffer(s, 1, "o1")) << "a signal's name";
    EXPECT_FALSE(t.cct->can_add_buffer(s, 1, "L2")) << "a frag's name";
    EXPECT_EQ(t.cct->add_buffer(s, 3, "BUF1"), nullptr);

    // Loads are taken from the front of the list: L1 moves to the new signal, L2 stays on s, and
    // the buffer itself becomes a load of s.
    MM_SIG* b1 = t.cct->add_buffer(s, 1, "BUF1");
    ASSERT_NE(b1, nullptr);
    MM_FRAG* buf = t.cct->find_frag_by_name("BUF1");
    ASSERT_NE(buf, nullptr);
    EXPECT_STREQ(buf->get_pm_type(), "BUF");
    EXPECT_STREQ(b1->get_name(), "BUF1");
    EXPECT_EQ(l1->get_single_in_pin()->get_sig(), b1);
    EXPECT_EQ(l2->get_single_in_pin()->get_sig(), s);
    EXPECT_EQ(buf->get_single_in_pin()->get_sig(), s);
    ASSERT_NE(buf->get_anno(), nullptr);
    EXPECT_STREQ(buf->get_anno()->get_type(), "default");
    EXPECT_EQ(buf->get_anno()->get_num_logblks(), 0);
    EXPECT_TRUE(buf->is_buf());
    lut_eval::expect_same_functions(before, t.tables());

    // Zero loads are allowed and give a buffer whose output nobody reads.
    MM_SIG* empty = t.cct->add_buffer(s, 0, "BUF0");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_num_load_pins(), 0);
    EXPECT_EQ(s->get_num_load_pins(), 3) << "L2 and the two buffers";
    EXPECT_EQ(t.tables()["BUF0"], t.tables()["s"]);
    EXPECT_CCT_OK(t.cct);
}

TEST(InsertInverter, OnAnOutputPinAndOnAnInputPin) {
    BufinvFixture t;
    t.input("a");
    t.input("b");
    MM_FRAG* g = t.lut("G", "(<0>*<1>)", {"a", "b"}, "s");
    MM_FRAG* l = t.lut("L", "(<0>+<1>)", {"s", "a"}, "o");
    t.add_pinref(g->get_single_out_pin(), 5, 2);
    t.cct->simulate();
    const auto before = t.tables();

    // On an output pin the new signal goes between G and the inverter, and s is now driven by the
    // inverter. G must compute !(a*b) so that s still carries a*b.
    MM_FRAG* on_out = t.cct->insert_inverter(g->get_single_out_pin(), "INV1");
    ASSERT_NE(on_out, nullptr);
    EXPECT_STREQ(on_out->get_pm_type(), "INV");
    MM_SIG* s = t.cct->find_sig_by_name("s");
    MM_SIG* inv1 = t.cct->find_sig_by_name("INV1");
    EXPECT_EQ(g->get_single_out_pin()->get_sig(), inv1);
    EXPECT_EQ(on_out->get_single_in_pin()->get_sig(), inv1);
    EXPECT_EQ(on_out->get_single_out_pin()->get_sig(), s);
    EXPECT_EQ(s->get_num_load_pins(), 1) << "s keeps its loads";
    // Inverting the pin also marks its reference 5.2 as inverted, shown by the tilde.
    EXPECT_EQ(LutCctFixture::pinrefs(g->get_single_out_pin()), "~5.2");
    EXPECT_TRUE(on_out->is_inv());
    lut_eval::expect_same_functions(before, t.tables());

    // On an input pin only that pin moves to the new signal. L then reads !a and has to invert
    // this input, while a keeps its other loads.
    MM_FRAG* on_in = t.cct->insert_inverter(t.in(l, 1), "INV2");
    ASSERT_NE(on_in, nullptr);
    EXPECT_EQ(on_in->get_single_in_pin()->get_sig(), t.cct->find_sig_by_name("a"));
    EXPECT_EQ(t.in(l, 1)->get_sig(), t.cct->find_sig_by_name("INV2"));
    lut_eval::expect_same_functions(before, t.tables());

    // Each refusal has its own cause: pin 1 is connected but must not be toggled, pin 0 has no
    // signal, and L's pin 0 would do were the name not taken.
    MM_FRAG* k = t.frag("K", {"I0", "I1"}, {});
    t.connect(t.in(k, 1), s);
    t.in(k, 1)->set_no_toggle();
    EXPECT_FALSE(t.cct->can_insert_inverter(t.in(k, 1), "INV3")) << "no_toggle";
    EXPECT_FALSE(t.cct->can_insert_inverter(t.in(k, 0), "INV3")) << "unconnected";
    EXPECT_FALSE(t.cct->can_insert_inverter(t.in(l, 0), "INV1")) << "used name";
    EXPECT_EQ(t.cct->insert_inverter(t.in(k, 0), "INV3"), nullptr);
    EXPECT_CCT_OK(t.cct);
}

} // namespace
