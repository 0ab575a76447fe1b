// Replacing a frag by a look-up table or a model cell, and the input order of a frag.
#include <gtest/gtest.h>

#include "basmmanno.h"
#include "basmmmodel.h"
#include "basmmnug.h"
#include "basmmruler.h"
#include "lut_fixture.h"
#include "pc/pc_constraint.h"

namespace {

// A model with inputs A, B (or as given), output O and an equivalent function.
MM_MODEL* gate_model(const char* type, const char* eqn, std::vector<std::string> ins = {"A", "B"},
                     std::vector<std::string> outs = {"O"}, signed char weak_0 = 0) {
    // The pin count is taken from the name lists, for example 2 inputs and 1 output give 3, so it
    // always matches the names added below.
    auto* m = new MM_MODEL(type, static_cast<unsigned short>(ins.size() + outs.size()), weak_0, 0);
    for (const std::string& name : ins)
        m->add_in_name(name.c_str(), 0);
    for (const std::string& name : outs)
        m->add_out_name(name.c_str(), 0);
    // A null equation leaves the model without an equivalent function, which the refusal tests
    // rely on.
    if (eqn)
        m->set_equiv_func(eqn);
    // Some tests ignore this pointer and look the model up by its type later.
    return m;
}

// Adds cells of a model to the look-up table fixture, so that tests can convert in both directions
// between the two kinds and compare nets, marks and functions.
struct ConvFixture : LutCctFixture {
    // A cell of the model on the named signals (inputs, then outputs).
    MM_FRAG* cell(const char* name, MM_MODEL* model, std::vector<std::string> ins,
                  std::vector<std::string> outs = {}) {
        MM_FRAG* f = nug->create_frag(new MM_RULE_NUGGET(model));
        name_frag(f, name);
        nug->add_frag(f);
        // Nets are assigned by position, not by pin name. The lists may be shorter than the pins:
        // without outs, the outputs stay unconnected.
        for (std::size_t i = 0; i < ins.size(); ++i)
            connect(in(f, static_cast<int>(i)), net(ins[i]));
        for (std::size_t i = 0; i < outs.size(); ++i)
            connect(out(f, static_cast<int>(i)), net(outs[i]));
        return f;
    }
    // The frag's function with its pins' inversions applied.
    bool computes_with_inversions(MM_FRAG* f, const char* eqn) {
        // Works on a copy, since the complement and the inversions below change the function in
        // place and the frag must keep its own.
        auto* g = new MM_BDD_FUNC(nug->get_nugget(f)->get_equiv_func());
        if (f->get_single_out_pin()->is_inverted())
            g->complement();
        // Each inverted input is folded in under its own index. For AND2 with input 0 and the
        // output inverted, the result is "!(!<0>*<1>)".
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
            if (in(f, i)->is_inverted())
                g->invert_var(static_cast<unsigned short>(i));
        MM_BDD_FUNC* want = MM_BDD_FUNC::read_from_name(eqn);
        // Compared as logic functions, so two different spellings of the same function are equal.
        const bool same = g->is_equivalent(want);
        delete g;
        delete want;
        return same;
    }
    // Writes three characters for each input, T for no toggle, P for no push and C for no
    // collapse, with a dash for a mark that is not set. Two inputs with only the first barred from
    // pushing give "-P- ---".
    std::string marks(MM_FRAG* f) {
        std::string t;
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
            t += std::string(i ? " " : "") + (in(f, i)->no_toggle() ? "T" : "-") +
                 (in(f, i)->no_push_bufinv() ? "P" : "-") +
                 (in(f, i)->no_collapse_lut() ? "C" : "-");
        return t;
    }
};

TEST(ConvertToLut, FoldsTheInversionsAndTakesTheFragsPlace) {
    ConvFixture t;
    MM_MODEL* and2 = gate_model("AND2", "(<0>*<1>)");
    MM_FRAG* f = t.cell("F", and2, {"a", "b"}, {"o"});
    // Inverting input 1 and the output turns the AND into "!(<0>*!<1>)", the function expected of
    // the table.
    t.nug->toggle_pin(t.in(f, 1));
    t.nug->toggle_pin(t.out(f));
    // Pin references and the mark on input 0 sit on single pins, so they show whether each is
    // carried over to the matching pin.
    t.add_pinref(t.in(f, 1), 7, 1);
    t.add_pinref(t.out(f), 7, 2);
    t.in(f, 0)->set_no_push_bufinv();
    auto* anno = new MM_ANNO(f, nullptr);
    t.nug->get_annos()->add_anno(anno);
    t.nug->get_nugget(f)->set_anno(anno);
    // Serves only as a distinct address to compare afterwards; the test itself never reads through
    // it as a block.
    auto* blk = reinterpret_cast<Qdh_PrimBlock*>(&t);
    t.nug->get_nugget(f)->set_orig_blk(blk);
    f->set_pack_constraint(new PC_CONSTRAINT());
    PC_CONSTRAINT* old_constraint = f->get_pack_constraint();
    // Saved beforehand, because the new table takes the place of f and the test does not use f
    // after the conversion.
    const std::int32_t old_tag = f->get_tag();

    MM_FRAG* lut = t.cct->convert_frag_to_lut(f);
    ASSERT_NE(lut, nullptr);
    EXPECT_TRUE(lut->is_lut());
    EXPECT_TRUE(t.computes(lut, "!(<0>*!<1>)"));
    EXPECT_EQ(ConvFixture::inputs(lut), "I0:a I1:b");
    EXPECT_STREQ(lut->get_single_out_pin()->get_sig()->get_name(), "o");
    // The inversions are now part of the function. Left on the pins as well, they would be applied
    // twice.
    EXPECT_FALSE(t.in(lut, 1)->is_inverted() || t.out(lut)->is_inverted());
    EXPECT_STREQ(lut->get_name(), "F");
    EXPECT_EQ(t.cct->find_frag_by_name("F"), lut);
    // The name passes to the table but the tag does not: the old one becomes empty and the table
    // has the highest tag in the circuit.
    EXPECT_EQ(t.cct->find_frag_by_tag(old_tag), nullptr);
    EXPECT_EQ(lut->get_tag(), t.cct->get_max_frag_tag());
    EXPECT_EQ(ConvFixture::pinrefs(t.in(lut, 1)), "7.1");
    EXPECT_EQ(ConvFixture::pinrefs(t.out(lut)), "7.2");
    EXPECT_EQ(t.marks(lut), "-P- ---");
    EXPECT_EQ(lut->get_anno(), anno);
    // The table replaces the old frag in the annotation rather than joining it, which would give
    // 2.
    EXPECT_EQ(anno->get_num_frags(), 1);
    EXPECT_EQ(lut->get_orig_blk(), blk);
    EXPECT_NE(lut->get_pack_constraint(), nullptr);
    // The table has a constraint object of its own, not the one that belonged to the old frag.
    EXPECT_NE(lut->get_pack_constraint(), old_constraint);
    EXPECT_CCT_OK(t.cct);
}

TEST(ConvertToLut, Refusals) {
    ConvFixture t;
    MM_MODEL* and2 = gate_model("AND2", "(<0>*<1>)");
    MM_MODEL* plain = gate_model("NOFUNC", nullptr);
    // Its function is a plain buffer with one output, so only the weak drive stands in the way.
    MM_MODEL* pulldown = gate_model("PD", "<0>", {"A"}, {"O"}, 1);
    MM_MODEL* two_out = gate_model("TWO", "(<0>*<1>)", {"A", "B"}, {"O", "P"});
    const struct {
        const char* what;
        MM_FRAG* frag;
    } rows[] = {
        {"a look-up table", t.lut("L", "(<0>*<1>)", {"a", "b"})},
        {"no equivalent function", t.cell("N", plain, {"a", "b"})},
        {"weak drive", t.cell("W", pulldown, {"a"})},
        {"two outputs", t.cell("T", two_out, {"a", "b"})},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(t.cct->can_convert_frag_to_lut(row.frag)) << row.what;
        EXPECT_EQ(t.cct->convert_frag_to_lut(row.frag), nullptr) << row.what;
        // A refused frag must still be registered under its name, not half replaced.
        EXPECT_EQ(t.cct->find_frag_by_name(row.frag->get_name()), row.frag) << row.what;
    }
    // The counterpart to the refusals: an ordinary two-input cell with a function and one output
    // is accepted.
    EXPECT_TRUE(t.cct->can_convert_frag_to_lut(t.cell("OK", and2, {"a", "b"})));
}

TEST(ConvertToModel, KeepsTheInversionsOnThePins) {
    ConvFixture t;
    gate_model("AND2", "(<0>*<1>)");
    // The function names its inputs in the other order, but AND is symmetric, so the model still
    // matches. Nets follow the position: a goes to X and b to Y.
    gate_model("AND2X", "(<1>*<0>)", {"X", "Y"});
    MM_FRAG* f = t.cell("F", MM_MODEL::find_model("AND2"), {"a", "b"}, {"o"});
    t.nug->toggle_pin(t.in(f, 0));
    t.nug->toggle_pin(t.out(f));
    MM_FRAG* g = t.cct->convert_frag_to_model(f, "AND2X");
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->get_model_type(), "AND2X");
    // Unlike in a conversion to a table, the function comes from the model and cannot absorb an
    // inversion, so the marks move to the pins of the new cell.
    EXPECT_TRUE(t.in(g, 0)->is_inverted());
    EXPECT_FALSE(t.in(g, 1)->is_inverted());
    EXPECT_TRUE(t.out(g)->is_inverted());
    EXPECT_TRUE(t.computes_with_inversions(g, "!(!<0>*<1>)"));
    EXPECT_EQ(ConvFixture::inputs(g), "X:a Y:b");
    EXPECT_EQ(t.cct->find_frag_by_name("F"), g);

    // A look-up table becomes a cell of the same function.
    MM_FRAG* lut = t.lut("L", "(<0>*<1>)", {"c", "d"}, "e");
    MM_FRAG* cell = t.cct->convert_frag_to_model(lut, "AND2");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(ConvFixture::inputs(cell), "A:c B:d");
    EXPECT_STREQ(cell->get_single_out_pin()->get_sig()->get_name(), "e");
    EXPECT_CCT_OK(t.cct);
}

TEST(ConvertToModel, Refusals) {
    ConvFixture t;
    gate_model("AND2", "(<0>*<1>)");
    gate_model("OR2", "(<0>+<1>)");
    gate_model("AND3", "(<0>*(<1>*<2>))", {"A", "B", "C"});
    gate_model("NOFUNC", nullptr);
    gate_model("WEAK", "(<0>*<1>)", {"A", "B"}, {"O"}, 1);
    gate_model("TWO", "(<0>*<1>)", {"A", "B"}, {"O", "P"});
    MM_FRAG* lut = t.lut("L", "(<0>*<1>)", {"a", "b"}, "o");
    MM_FRAG* two = t.cell("T", MM_MODEL::find_model("TWO"), {"a", "b"});
    MM_FRAG* locked = t.lut("K", "(<0>*<1>)", {"a", "b"}, "k");
    locked->set_locked_pins();
    // Each row departs from the accepted pair of lut and AND2, checked at the end, in the one
    // respect that its text names.
    const struct {
        const char* what;
        MM_FRAG* frag;
        const char* model;
    } rows[] = {
        {"no such model", lut, "NAND9"},        {"another input count", lut, "AND3"},
        {"another weak drive", lut, "WEAK"},    {"model without function", lut, "NOFUNC"},
        {"another function", lut, "OR2"},       {"locked pins", locked, "AND2"},
        {"model with two outputs", lut, "TWO"}, {"frag with two outputs", two, "AND2"},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(t.cct->can_convert_frag_to_model(row.frag, row.model)) << row.what;
        EXPECT_EQ(t.cct->convert_frag_to_model(row.frag, row.model), nullptr) << row.what;
    }
    EXPECT_TRUE(t.cct->can_convert_frag_to_model(lut, "AND2"));
}

TEST(InputOrder, RotatingMovesThePinsAndTheFunctionTogether) {
    ConvFixture t;
    for (const char* name : {"a", "b", "c"})
        t.input(name);
    MM_FRAG* f = t.lut("L", "((<0>*!<1>)+(<2>@<0>))", {"a", "b", "c"}, "o");
    // The truth tables before the change, as the reference for each rotation: nets may move only
    // if the function is permuted with them.
    const auto before = t.tables();
    // Down moves the first net to the last place, a b c becoming b c a, while the pin names I0 to
    // I2 stay where they are.
    t.cct->rotate_down_lut_in_pins(f);
    EXPECT_EQ(ConvFixture::inputs(f), "I0:b I1:c I2:a");
    lut_eval::expect_same_functions(before, t.tables());
    // Up moves the last net to the front, so two steps lead from b c a over a b c to c a b.
    t.cct->rotate_up_lut_in_pins(f);
    t.cct->rotate_up_lut_in_pins(f);
    EXPECT_EQ(ConvFixture::inputs(f), "I0:c I1:a I2:b");
    lut_eval::expect_same_functions(before, t.tables());

    // Once the pins are locked, both rotations must leave the order c a b alone.
    f->set_locked_pins();
    t.cct->rotate_down_lut_in_pins(f);
    t.cct->rotate_up_lut_in_pins(f);
    EXPECT_EQ(ConvFixture::inputs(f), "I0:c I1:a I2:b");
}

TEST(InputOrder, SwapKeepsNamesAndMarksWithThePlaces) {
    ConvFixture t;
    for (const char* name : {"a", "b", "c"})
        t.input(name);
    MM_FRAG* f = t.lut("L", "((<0>*!<1>)+<2>)", {"a", "b", "c"}, "o");
    // Marks on the two outer inputs, one of each kind, tell whether a mark stays with its place or
    // travels with its net.
    t.in(f, 0)->set_no_toggle();
    t.in(f, 2)->set_no_collapse_lut();
    const auto before = t.tables();
    EXPECT_TRUE(t.cct->swap_in_pins(f, 0, 2));
    EXPECT_EQ(ConvFixture::inputs(f), "I0:c I1:b I2:a");
    // The nets a and c have changed places, but T is still on input 0 and C on input 2.
    EXPECT_EQ(t.marks(f), "T-- --- --C");
    lut_eval::expect_same_functions(before, t.tables());
    // Swapping an input with itself counts as success and changes nothing.
    EXPECT_TRUE(t.cct->swap_in_pins(f, 1, 1));
    EXPECT_EQ(ConvFixture::inputs(f), "I0:c I1:b I2:a");
}

TEST(InputOrder, SwapRefusals) {
    ConvFixture t;
    MM_FRAG* lut = t.lut("L", "((<0>*<1>)+<2>)", {"a", "b", "c"});
    MM_FRAG* locked = t.lut("K", "(<0>*<1>)", {"a", "b"});
    locked->set_locked_pins();
    MM_FRAG* sym = t.cell("S", gate_model("AND2", "(<0>*<1>)"), {"a", "b"});
    // Swapping the nets of this cell would turn a*!b into b*!a, and a cell cannot have its
    // function rewritten to make up for it.
    MM_FRAG* asym = t.cell("A", gate_model("ANDN", "(<0>*!<1>)"), {"a", "b"});
    MM_FRAG* other = t.frag("X", {"I0", "I1"}, {"O"}, "COMPLEX");
    // A LUT input carries no INV mark of its own; a rule cell's does.
    MM_FRAG* marked = t.cell("M", gate_model("OR2", "(<0>+<1>)"), {"a", "b"});
    t.nug->toggle_pin(t.in(marked, 0));
    // A swap would have to carry the inversion from input 0 to input 1, which must not be toggled.
    // Both index orders are tried, as the check must not depend on which comes first.
    t.in(marked, 1)->set_no_toggle();
    const struct {
        const char* what;
        MM_FRAG* frag;
        unsigned short i, j;
        bool can;
    } rows[] = {
        {"look-up table", lut, 0, 2, true},
        {"index beyond the inputs", lut, 0, 3, false},
        {"locked pins", locked, 0, 1, false},
        {"symmetric cell", sym, 0, 1, true},
        {"asymmetric cell", asym, 0, 1, false},
        {"neither a table nor a cell", other, 0, 1, false},
        {"inverted input with a no-toggle input", marked, 0, 1, false},
        {"the same, other order", marked, 1, 0, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(bool(t.cct->can_swap_in_pins(row.frag, row.i, row.j)), row.can) << row.what;
    // The refused swap must leave the nets in place, while the symmetric cell below exchanges them
    // and keeps its pin names.
    EXPECT_FALSE(t.cct->swap_in_pins(asym, 0, 1));
    EXPECT_EQ(ConvFixture::inputs(asym), "A:a B:b");
    EXPECT_TRUE(t.cct->swap_in_pins(sym, 0, 1));
    EXPECT_EQ(ConvFixture::inputs(sym), "A:b B:a");
}

TEST(InputOrder, LockingMarksInputsAndTheFirstOutput) {
    ConvFixture t;
    MM_FRAG* lut = t.lut("L", "(<0>*<1>)", {"a", "b"});
    EXPECT_FALSE(lut->locked_pins());
    // Locking sets several marks at once: no decomposition on the frag, and no push and no
    // collapse on each input and on the first output. The T mark stays clear.
    lut->set_locked_pins();
    EXPECT_TRUE(lut->locked_pins());
    EXPECT_TRUE(lut->no_decompose_lut());
    EXPECT_EQ(t.marks(lut), "-PC -PC");
    EXPECT_TRUE(t.out(lut)->no_push_bufinv() && t.out(lut)->no_collapse_lut());

    // A frag without outputs has only its inputs to mark.
    MM_FRAG* sink = t.frag("SINK", {"I0"}, {});
    sink->set_locked_pins();
    EXPECT_TRUE(sink->locked_pins());
    EXPECT_EQ(t.marks(sink), "-PC");
}

} // namespace
