// The circuit text dump: a golden document, round trips and what a dump keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "basmmanno.h"
#include "basmmlut.h"
#include "basmmlutmap.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmruler.h"
#include "basmmsignug.h"
#include "dump_fixture.h"
#include "model_fixture.h"
#include "test_files.h"

using ::testing::ExitedWithCode;

namespace {

// KOR_SOURCE_DIR has to expand to a string literal, as it is joined to the next one at compile
// time. The closing slash lets tests append a bare file name.
const std::string golden_dir = KOR_SOURCE_DIR "/tests/circuit/golden/";

// The registered model of that type, made on first use.
MM_MODEL* model(const char* type, std::vector<std::string> ins, std::vector<std::string> outs,
                std::vector<std::string> in_rules = {}) {
    // An existing model wins: the pins and rules passed along are then ignored, so two callers
    // using one type name must mean the same model.
    MM_MODEL* m = MM_MODEL::find_model(type);
    return m ? m : make_model(type, std::move(ins), std::move(outs), std::move(in_rules));
}

// One of each thing the dump carries: look-up tables with the type "LUT" and
// another, cells of models with the model's type and with another, a phantom
// of 4 inputs and 2 outputs, signal values and marks, pin flags, a pin lock,
// pin references, default, GROUP, BUFINV and CLIPPED annotations naming
// logical blocks, and the models listing (a model without cells is left out;
// "bufo" comes before "FDRE" as the listing ignores case).
struct SmallCircuit : ModelFixture {
    // Holds the logical blocks the annotations name. Reading the dump back needs its prim_design
    // to resolve their tags, so it has to outlive the circuits read with it.
    ExpandedDesign logic;
    // Members initialise in the order of declaration, so this is the order in which signals and
    // frags join the circuit. Rearranging them can change tags and with them the golden text.
    MM_SIG* a = sig("a");
    MM_SIG* b = sig("b");
    MM_SIG* c = sig("c");
    MM_SIG* y = sig("y");
    MM_SIG* z = sig("z");
    MM_FRAG* and2 = add("and2", new MM_LUT_NUGGET(2, "(<0>*<1>)"));
    MM_FRAG* mux = add("mux", new MM_LUT_NUGGET(3, "((!<0>*<1>)+(<0>*<2>))"));
    MM_FRAG* inv = add("inv", new MM_LUT_NUGGET(1, "!<0>"));
    MM_FRAG* map = add("map", new MM_LUTMAP_NUGGET(4, 2));
    MM_FRAG* ff = add("ff", new MM_RULE_NUGGET(model("FDRE", {"D", "C"}, {"Q"}, {"0 = D * X 1"})));
    MM_FRAG* pad = add("pad", new MM_RULE_NUGGET(model("bufo", {"I"}, {"O"})));

    SmallCircuit() {
        model("UNUSED", {"A"}, {"Q"});
        // These two types differ from what the nuggets supply. The other table frags stay "LUT"
        // and ff keeps its model's type, so both forms reach the dump.
        fn(mux)->set_pm_type("MUXF5");
        fn(pad)->set_pm_type("OPAD");
        // ff and pad are connected before the frags declared ahead of them. Reading connects pins
        // frag by frag, so the pin comments of y and z come back in another order, which is what
        // expect_same_but_pin_order allows for.
        connect(in(ff, 0), z);
        connect(in(pad, 0), y);
        set_value(a, Val::Any);
        set_value(b, Val::V1);
        set_value(c, Val::V0);
        // A signal from sig() is dumped with the word "redundant" unless this is cleared, so a
        // supplies the form of the line without it.
        nug->get_nugget(a)->set_redundant(0);
        nug->get_nugget(y)->set_no_clip();
        nug->get_nugget(z)->set_no_merge();
        connect(in(and2, 0), a);
        connect(in(and2, 1), b);
        connect(out(and2), y);
        connect(in(mux, 0), a);
        connect(in(mux, 1), y);
        connect(in(mux, 2), c);
        connect(out(mux), z);
        connect(in(inv, 0), z);
        // Only inputs 0 and 2 and output 1 of the phantom are connected, which leaves unconnected
        // pins among connected ones in the dump.
        connect(in(map, 0), a);
        connect(in(map, 2), z);
        connect(out(map, 1), c);
        MM_PIN_NUGGET* p = nug->get_nugget(in(and2, 1));
        // The toggle comes before set_no_toggle, since a pin with that mark refuses to be toggled.
        p->toggle();
        p->set_redundant(1);
        // The dump can express "vital" only after "redundant", so the pin carries both.
        p->set_vital(1);
        p->set_no_toggle(1);
        p->set_pinlock("P3");
        nug->get_nugget(in(mux, 0))->set_redundant(1);
        MM_PIN_NUGGET* q = nug->get_nugget(out(mux));
        q->set_no_push_bufinv(1);
        q->set_no_collapse_lut(1);
        // An output pin starts as "01", that is, never Z. Clearing the flag makes this one "01Z".
        q->set_never_Z(0);
        // The arguments are the tag of a logical block, the index of a pin on it and whether it is
        // physically inverted.
        q->add_pinref(7, 2, 1);
        q->add_pinref(8, 0, 0);
        // Together with the initial never-Z flag this leaves 1 as the only possible value, so the
        // control token is "1".
        nug->get_nugget(out(inv))->set_never_0(1);
        mux->set_no_trim();
        inv->set_was_guided();

        MM_ANNO_LIST* annos = nug->get_annos();
        // Later tests fetch annotations by position: 0 is this one on and2, 1 the group, 2 the
        // BUFINV one. New entries therefore belong after these.
        auto* single = new MM_ANNO(and2, logic.block(logic.and7));
        annos->add_anno(single);
        fn(and2)->set_anno(single);
        // The cast selects the constructor that takes a kind, as a bare 0 could also convert to a
        // pointer. Kind 0 reads back as "GROUP".
        auto* group = new MM_ANNO(static_cast<signed char>(0));
        group->add_frag(mux);
        group->add_frag(map);
        annos->add_anno(group);
        annos->add_anno(new MM_ANNO(z));
        annos->get_clipped_anno()->add_logblk(logic.block(logic.buf8));
        annos->get_constant_anno(); // empty: not written
    }
};

// The pin comment lines of signal blocks come back in reading order; the rest
// of the text must not change.
std::string without_pin_comments(const std::string& text) {
    // Searching backwards from position 0 can match only at the start of the line, so rfind serves
    // here as a test for the prefix of eight spaces and a comment mark.
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("        // ", 0) != 0)
            kept += line + "\n";
    return kept;
}

// Collects just the lines that without_pin_comments drops, sorted so that their order no longer
// counts. Repeated lines are kept, so a lost or doubled pin still shows.
std::vector<std::string> pin_comments(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        if (line.rfind("        // ", 0) == 0)
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The two filters split the text between them, so every line is compared, one part in order and
// the other as a sorted list.
void expect_same_but_pin_order(const std::string& first, const std::string& again) {
    EXPECT_EQ(without_pin_comments(first), without_pin_comments(again));
    EXPECT_EQ(pin_comments(first), pin_comments(again));
}

} // namespace

TEST(Dump, SmallCircuitMatchesGoldenAndIsAFixedPoint) {
    SmallCircuit t;
    std::string first = dump_text(t.cct);
    kor_test::expect_golden(golden_dir + "small.mmm", first);
    // The first reading may reorder pin comments. After that the pins already stand in reading
    // order, so a second round must return exactly the same text.
    std::string again = reread(first, t.logic.prim_design);
    expect_same_but_pin_order(first, again);
    EXPECT_EQ(reread(again, t.logic.prim_design), again);
}

TEST(Dump, ReadingRebuildsConnectionsMarksAndAnnotations) {
    SmallCircuit t;
    std::unique_ptr<MM_CCT> cct(read_text(dump_text(t.cct), t.logic.prim_design));
    EXPECT_CCT_OK(cct.get());
    MM_FRAG* mux = cct->find_frag_by_name("mux");
    MM_FRAG* map = cct->find_frag_by_name("map");
    ASSERT_TRUE(mux && map);
    // Tags come from the dump and are not handed out anew on reading.
    EXPECT_EQ(mux->get_tag(), t.mux->get_tag());
    EXPECT_STREQ(mux->get_pm_type(), "MUXF5");
    EXPECT_STREQ(cct->find_frag_by_name("and2")->get_pm_type(), "LUT");
    EXPECT_TRUE(mux->no_trim());
    EXPECT_TRUE(cct->find_frag_by_name("inv")->was_guided());
    EXPECT_TRUE(map->is_phantom());
    EXPECT_EQ(map->get_num_in_pins(), 4);
    EXPECT_EQ(map->get_num_out_pins(), 2);
    // Signal c has an ordinary load on mux and the phantom's output 1, and only the latter counts
    // here.
    EXPECT_EQ(cct->find_sig_by_name("c")->get_num_phantom_connections(), 1);
    MM_FRAG* ff = cct->find_frag_by_name("ff");
    EXPECT_STREQ(ff->get_model_type(), "FDRE");
    // This compares addresses, not characters: a rule frag without a type of its own shares the
    // string of its model. The pad below has its own type.
    EXPECT_EQ(ff->get_pm_type(), ff->get_model_type());
    EXPECT_EQ(ff->get_in_pin_by_count(0)->get_sig(), cct->find_sig_by_name("z"));
    EXPECT_STREQ(cct->find_frag_by_name("pad")->get_pm_type(), "OPAD");

    MM_PIN* vital = cct->find_frag_by_name("and2")->get_in_pin_by_count(1);
    MM_PIN_NUGGET* p = cct->get_nugget(vital);
    EXPECT_TRUE(p->is_inverted() && p->is_redundant() && p->is_vital() && p->no_toggle());
    EXPECT_STREQ(p->get_pinlock(), "P3");
    MM_PIN* mux_out = mux->get_out_pin_by_count(0);
    ASSERT_EQ(mux_out->get_num_pinrefs(), 2);
    PLIST_ITER it;
    // The iterator is pushed before the first pin reference and popped after the last use, and the
    // two calls must balance.
    mux_out->push_pinref_iter(it);
    MM_PINREF* ref = mux_out->get_first_pinref(it);
    // The first reference was added as (7, 2, 1) and the second as (8, 0, 0), so order, tag, index
    // and inversion are all checked.
    EXPECT_EQ(ref->get_logblk_tag(), 7u);
    EXPECT_EQ(ref->get_lndpin_idx(), 2);
    EXPECT_TRUE(ref->is_phys_inv());
    EXPECT_FALSE(mux_out->get_next_pinref(it)->is_phys_inv());
    mux_out->pop_pinref_iter(it);

    MM_SIG* z = cct->find_sig_by_name("z");
    EXPECT_TRUE(z->no_merge());
    EXPECT_TRUE(cct->find_sig_by_name("y")->no_clip());
    // b was given the value V1, which comes back from its control token as stuck at 1.
    EXPECT_TRUE(cct->find_sig_by_name("b")->is_stuck_at_1());
    EXPECT_FALSE(cct->find_sig_by_name("a")->is_redundant());

    // Frags of the list's annotations point back to them; the singletons do not.
    MM_ANNO* group = mux->get_anno();
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->get_type(), "GROUP");
    EXPECT_EQ(map->get_anno(), group);
    MM_ANNO* single = cct->find_frag_by_name("and2")->get_anno();
    EXPECT_EQ(single->get_root_logblk(), t.logic.block(t.logic.and7));
    MM_ANNO_LIST* annos = cct->get_nugget(cct.get())->get_annos();
    // The BUFINV annotation was added third and must still be at index 2, since the list keeps its
    // order through a dump.
    EXPECT_EQ(annos->get_anno_by_count(2)->get_bufinv_sig(), z);
    EXPECT_EQ(annos->get_clipped_anno()->get_root_logblk(), t.logic.block(t.logic.buf8));
}

TEST(Dump, WhatTheDumpDoesNotCarryComesBackAtItsInitialValue) {
    SmallCircuit t;
    // Each setter below moves a flag away from its initial value, because otherwise a flag that
    // was lost could not be told from one that was kept.
    t.nug->get_nugget(t.z)->set_no_trim();
    t.fn(t.inv)->set_iob_in();
    t.nug->get_nugget(t.in(t.inv, 0))->set_cycle_start();
    // Control values are written for output pins only, so this one on an input pin is lost.
    t.nug->get_nugget(t.in(t.inv, 0))->set_never_1(1);
    // The reverse of the line above: "redundant" is written for input pins but not for output
    // pins.
    t.nug->get_nugget(t.out(t.inv))->set_redundant(1);
    std::unique_ptr<MM_CCT> cct(read_text(dump_text(t.cct), t.logic.prim_design));
    EXPECT_FALSE(cct->find_sig_by_name("z")->no_trim());
    MM_FRAG* inv = cct->find_frag_by_name("inv");
    EXPECT_FALSE(inv->is_iob_in());
    EXPECT_FALSE(inv->get_in_pin_by_count(0)->is_cycle_start());
    EXPECT_FALSE(cct->get_nugget(inv->get_in_pin_by_count(0))->is_never_1());
    EXPECT_FALSE(inv->get_out_pin_by_count(0)->is_redundant());
}

TEST(Dump, EmptyCircuitHasNoPhantomsSectionAndAnEmptyAnnotationList) {
    // The cast gives the null pointer a type, so that the constructor taking a factory is chosen.
    std::unique_ptr<MM_CCT> cct(new MM_CCT(static_cast<MM_FACTORY*>(nullptr)));
    std::string text = dump_text(cct.get());
    EXPECT_EQ(text.find("MM_CCT_PHANTOMS("), std::string::npos);
    // The annotation list is written even when it is empty, whereas the phantoms section is left
    // out.
    EXPECT_NE(text.find("MM_ANNO_LIST( \n) \n) \n"), std::string::npos);
    EXPECT_EQ(reread(text), text);
}

TEST(Dump, AnAnnotationWithoutFragsKeepsAnIndentedEmptyLine) {
    ModelFixture t;
    // Kind 1 reads back as "GROUP_REP".
    t.nug->get_annos()->add_anno(new MM_ANNO(static_cast<signed char>(1)));
    std::string text = dump_text(t.cct);
    // The list of frags keeps its own line even when it has no entries, and the reader must accept
    // that blank line.
    EXPECT_NE(text.find("        MM_ANNO_FRAGS( \n            \n        ) \n"), std::string::npos);
    std::unique_ptr<MM_CCT> cct(read_text(text));
    MM_ANNO* anno = cct->get_nugget(cct.get())->get_annos()->get_anno_by_count(0);
    EXPECT_STREQ(anno->get_type(), "GROUP_REP");
    EXPECT_EQ(anno->get_num_frags(), 0);
}

TEST(Dump, ClippedThatOnlyHoldsFragsIsNotWritten) {
    ModelFixture t;
    MM_FRAG* f = t.add("f", new MM_LUT_NUGGET(1, "<0>"));
    // The annotation has a frag but no logical block. Writing it would also produce a dump that
    // the reader refuses, since CLIPPED may not list a live frag.
    t.nug->get_annos()->get_clipped_anno()->add_frag(f);
    EXPECT_EQ(dump_text(t.cct).find("CLIPPED"), std::string::npos);
}

// As trimming does it: the group's frags leave the circuit once it is merged.
TEST(Dump, AGroupMergedIntoClippedComesBackAsClipped) {
    SmallCircuit t;
    MM_ANNO_LIST* annos = t.nug->get_annos();
    // Index 1 is the group of mux and map. Its frags move to CLIPPED, so both have to leave the
    // circuit before the dump can be read again.
    t.nug->merge_anno(annos->get_anno_by_count(1), annos->get_clipped_anno());
    t.nug->remove_frag(t.mux);
    // The phantom is taken out of the annotation before it is removed from the circuit, so the
    // annotation never lists a frag that is gone.
    annos->get_clipped_anno()->remove_frag(t.map);
    t.cct->remove_phantom(t.map);
    std::unique_ptr<MM_CCT> cct(read_text(dump_text(t.cct), t.logic.prim_design));
    MM_ANNO* clipped = cct->get_nugget(cct.get())->get_annos()->get_clipped_anno();
    EXPECT_STREQ(clipped->get_type(), "CLIPPED");
    EXPECT_EQ(clipped->get_num_frags(), 0);
    // The one block is buf8, which CLIPPED held before the merge, as the group had no logical
    // blocks.
    EXPECT_EQ(clipped->get_num_logblks(), 1);
}

// The signal a BUFINV annotation is bound to points back to it, so that removing
// the signal or pushing onto it again finds it; a frag points to its annotation.
TEST(Dump, AnnotationsAreLinkedBackWhenRead) {
    SmallCircuit t;
    std::unique_ptr<MM_CCT> cct(read_text(dump_text(t.cct), t.logic.prim_design));
    MM_SIG* z = cct->find_sig_by_name("z");
    // The dump names z only inside the annotation, so the pointer from signal to annotation must
    // be set up by the reader.
    ASSERT_NE(z->get_anno(), nullptr);
    EXPECT_STREQ(z->get_anno()->get_type(), "BUFINV");
    EXPECT_EQ(z->get_anno()->get_bufinv_sig(), z);
    EXPECT_TRUE(cct->find_frag_by_name("mux")->get_anno()->is_group_anno());
}

TEST(Dump, SignalLineAcceptsAntecedentAfterRedundant) {
    // Everything stands on one line, as the reader goes by tokens and not by lines. "antecedent"
    // is accepted between "redundant" and the control token, and 01 means that only Z is ruled
    // out.
    const char text[] = "MM_CCT( MM_CCT_SIGS( MM_SIG( 3 s redundant antecedent 01 "
                        "MM_DRIVE_PINS( ) MM_LOAD_PINS( ) ) ) MM_CCT_FRAGS( ) )";
    std::unique_ptr<MM_CCT> cct(read_text(text));
    MM_SIG* s = cct->find_sig_by_tag(3);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->is_redundant());
    EXPECT_FALSE(s->is_never_0() || s->is_never_1());
    EXPECT_TRUE(s->is_never_Z());
}

TEST(Dump, ControlTokensOfEverySettableValue) {
    // These are the seven non-empty choices out of 0, 1 and Z. The empty choice has no token and
    // is fatal, as AllThreeNeverFlagsCannotBeWritten shows.
    const std::string tokens[] = {"01Z", "01", "0Z", "0", "1Z", "1", "Z"};
    ModelFixture t;
    for (const std::string& token : tokens) {
        MM_SIG_NUGGET* n = t.nug->get_nugget(t.sig(token.c_str()));
        // A never flag is set exactly when its character is missing: "0Z" sets never_1 alone. The
        // token doubles as the signal's name, so it can be found again after reading.
        n->set_never_0(token.find('0') == std::string::npos);
        n->set_never_1(token.find('1') == std::string::npos);
        n->set_never_Z(token.find('Z') == std::string::npos);
    }
    std::string text = dump_text(t.cct);
    std::unique_ptr<MM_CCT> cct(read_text(text));
    for (const std::string& token : tokens) {
        // The text around the token matters: without the ending, a search for "01" would also
        // match "01Z".
        EXPECT_NE(text.find("\n    redundant " + token + " \n"), std::string::npos) << token;
        MM_SIG* s = cct->find_sig_by_name(token.c_str());
        EXPECT_EQ(s->is_never_0(), token.find('0') == std::string::npos) << token;
        EXPECT_EQ(s->is_never_1(), token.find('1') == std::string::npos) << token;
        EXPECT_EQ(s->is_never_Z(), token.find('Z') == std::string::npos) << token;
    }
}

TEST(Dump, AllThreeNeverFlagsCannotBeWritten) {
    // A new signal already rules out 0 and 1, so adding never Z leaves it no value at all.
    EXPECT_EXIT(
        {
            ModelFixture t;
            MM_SIG_NUGGET* n = t.nug->get_nugget(t.sig("s"));
            n->set_never_Z(1);
            dump_text(t.cct);
        },
        ExitedWithCode(3), "basmmsig:[0-9]+: bad sig control\\.");
    // An output pin starts with never Z set, so here it takes the other two flags to leave no
    // value.
    EXPECT_EXIT(
        {
            ModelFixture t;
            MM_FRAG* f = t.add("f", new MM_LUT_NUGGET(1, "<0>"));
            MM_PIN_NUGGET* n = t.nug->get_nugget(t.out(f));
            n->set_never_0(1);
            n->set_never_1(1);
            dump_text(t.cct);
        },
        ExitedWithCode(3), "basmmpin:[0-9]+: bad pin control\\.");
}

TEST(Dump, DebugDumpsPrintAnEmptyLineThenTheBlock) {
    SmallCircuit t;
    testing::internal::CaptureStdout();
    t.y->dump();
    t.mux->dump();
    t.out(t.mux)->dump();
    std::fflush(stdout);
    std::string printed = testing::internal::GetCapturedStdout();
    // The expected text is built with the same write methods the dumps print, each preceded by a
    // newline, so the test fixes the framing and not the content of the blocks.
    UT_STROBJ expected;
    auto* ts = new MM_TOKEN_STREAM(&expected);
    ts->write_newline();
    t.y->write(ts);
    ts->write_newline();
    t.mux->write(ts);
    ts->write_newline();
    t.out(t.mux)->write(ts);
    delete ts;
    EXPECT_EQ(printed, expected.get_text());
}

TEST(Dump, CircuitDumpPrintsTheDocumentWithModels) {
    SmallCircuit t;
    testing::internal::CaptureStdout();
    t.cct->dump();
    std::fflush(stdout);
    // The circuit's dump obeys the same rule of a leading newline, followed by the full document.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n" + dump_text(t.cct));
}

TEST(Dump, TheDocumentedExampleReadsAndWritesBackUnchanged) {
    std::string doc = kor_test::read_all(KOR_SOURCE_DIR "/docs/circuit-text-dump.md");
    std::size_t start = doc.find("```mmm\n");
    ASSERT_NE(start, std::string::npos);
    // Seven is the length of the opening fence with its newline, so the example starts on the line
    // after it. The next search begins here and therefore finds the closing fence.
    start += 7;
    std::string example = doc.substr(start, doc.find("```", start) - start);
    std::unique_ptr<MM_CCT> cct(read_text(example));
    EXPECT_CCT_OK(cct.get());
    EXPECT_EQ(cct->find_sig_by_name("y")->get_single_load_pin()->get_frag(),
              cct->find_frag_by_name("inv"));
    // The example must match the writer's output to the last space, so a change to the format
    // means changing the documentation as well.
    EXPECT_EQ(dump_text(cct.get()), example);
}

TEST(Dump, ModelsListingWithoutCommentMarksRegistersItsModels) {
    MM_MODEL* m = make_model("LISTED", {"A", "B"}, {"Q"}, {"0 = A * X 1"});
    auto* out_rule = new MM_OUT_RULE(m);
    out_rule->read("X * X");
    m->add_out_rule(out_rule);
    UT_STROBJ block;
    auto* ts = new MM_TOKEN_STREAM(&block);
    m->write(ts);
    delete ts;
    // The 3 after the type is the number of pins, two inputs and one output. Rule fields are
    // padded on writing, so "A * X" comes back with wider gaps.
    EXPECT_EQ(block.get_text(), std::string("// MM_MODEL( LISTED 3 \n"
                                            "// MM_IN_NAMES( A B ) \n"
                                            "// MM_OUT_NAMES( Q ) \n"
                                            "// MM_IN_RULE( 0 = A   * X   1 ) \n"
                                            "// MM_OUT_RULE( X   * X ) \n"
                                            "// ) \n"));
    // The same block under another type and without comment marks.
    std::string text = block.get_text();
    // Each pass removes the first remaining mark and searches again from the start, until none is
    // left. With the marks in place the reader would skip the whole block as comments.
    for (std::size_t at; (at = text.find("// ")) != std::string::npos;)
        text.erase(at, 3);
    // Eight is the length of "LISTED 3". The new type is needed because a second model named
    // LISTED would collide, and weak_1 adds a flag to read.
    text.replace(text.find("LISTED 3"), 8, "COPY 3 weak_1");
    std::unique_ptr<MM_CCT> cct(
        read_text("MM_CCT( MM_MODELS( " + text + ") MM_CCT_SIGS( ) MM_CCT_FRAGS( ) )"));
    MM_MODEL* copy = MM_MODEL::find_model("COPY");
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->is_weak_0());
    EXPECT_TRUE(copy->is_weak_1());
    EXPECT_EQ(copy->get_num_in(), 2);
    EXPECT_STREQ(copy->get_out_name(0), "Q");
    EXPECT_EQ(copy->get_num_in_rules(), 1);
    EXPECT_EQ(copy->get_num_out_rules(), 1);
    // The original and the copy must agree on the parsed action, which shows that the padded rule
    // text means the same as the original.
    EXPECT_EQ(copy->get_in_rule(0)->get_out_action(0), m->get_in_rule(0)->get_out_action(0));
}

TEST(Dump, ModelsListingWithoutLiveRuleFragsHoldsOnlyItsFraming) {
    make_model("UNUSED", {"A"}, {"Q"});
    UT_STROBJ listing;
    auto* ts = new MM_TOKEN_STREAM(&listing);
    // The model is registered but no rule frag uses it, so only the opening and closing lines are
    // written.
    MM_MODEL::write_models(ts);
    delete ts;
    EXPECT_STREQ(listing.get_text(), "// MM_MODELS( \n// ) \n");
}

TEST(Dump, ModelsListingIsProcessWideAndFollowsLiveRuleFrags) {
    MM_MODEL* m = model("CELL", {"A"}, {"Q"});
    // Kept on the heap so that it can be deleted in the middle of the test while the second
    // fixture lives on.
    auto* other = new ModelFixture;
    other->add("c", new MM_RULE_NUGGET(m));
    ModelFixture t; // holds no cell of the model
    EXPECT_NE(dump_text(t.cct).find("// MM_MODEL( CELL 2 \n"), std::string::npos);
    delete other;
    // The model itself stays registered. It leaves the listing because its last rule frag went
    // away with the other fixture.
    EXPECT_NE(dump_text(t.cct).find("// MM_MODELS( \n// ) \n"), std::string::npos);
}
