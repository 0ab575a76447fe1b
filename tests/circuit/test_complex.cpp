/*
 * Exercises complex frags, whose nugget holds a circuit of its own: creating them, moving frags
 * and annotations into the body, popping them back out, swapping the body for a doodle, and
 * dumping it. A signal that crosses between circuit and body exists on both sides under one name,
 * joined by a boundary pin of the complex frag, and most tests compare that boundary as one string
 * from pins(). PushFixture wires a short chain of simulated frags, and ReplaceFixture starts from
 * it with G already inside. Misuse ends the process with status 3, so each such case builds its
 * fixture inside a death test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basmmanno.h"
#include "basmmcomplex.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "doodle_fixture.h"
#include "dump_fixture.h"
#include "sim_fixture.h"
#include "sim_nugget.h"

using ::testing::ExitedWithCode;

TEST(Complex, AddComplexFragMakesAnEmptyBodyOnTheSameFactory) {
    CctFixture t;
    t.frag("F");
    MM_FRAG* cx = t.cct->add_complex_frag("CX");
    // F was added first, so tag 2 shows that complex frags draw on the same numbering as plain
    // ones.
    EXPECT_EQ(cx->get_tag(), 2);
    EXPECT_EQ(t.cct->find_frag_by_name("CX"), cx);
    EXPECT_TRUE(cx->is_complex());
    EXPECT_STREQ(cx->get_nugget_type(), "COMPLEX");
    EXPECT_STREQ(cx->get_model_type(), "COMPLEX");
    EXPECT_EQ(cx->get_num_in_pins(), 0);
    EXPECT_EQ(cx->get_num_out_pins(), 0);

    MM_COMPLEX_NUGGET* cn = MM_COMPLEX_NUGGET::cast(t.nug->get_nugget(cx));
    ASSERT_NE(cn, nullptr);
    // The frag has no pins yet, so a known name comes from the index alone: 3 gives I3.
    EXPECT_STREQ(cn->get_known_in_pin_name(3), "I3");
    EXPECT_STREQ(cn->get_known_out_pin_name(0), "O0");
    // The cast gives null for the nugget of a plain frag, so its result needs a check before use.
    EXPECT_EQ(MM_COMPLEX_NUGGET::cast(t.nug->get_nugget(t.cct->find_frag_by_name("F"))), nullptr);

    MM_CCT* body = cn->get_int_cct();
    EXPECT_EQ(MM_CCT::find_cct_by_tag(body->get_tag()), body);
    EXPECT_EQ(body->get_nugget(body)->get_factory(), t.factory);
    // The body counts as a circuit of the factory too: the outer one plus the body makes two.
    EXPECT_EQ(t.factory->get_num_ccts(), 2);
    EXPECT_EQ(body->get_enclosing_cct(), t.cct);
    EXPECT_EQ(t.cct->get_enclosing_cct(), nullptr);
    // A mismatch here is fatal, so simply returning is the passing result.
    cn->assert_ext_cct(t.cct);
    EXPECT_CCT_OK(t.cct);
}

TEST(Complex, TheBodyDiesWithTheCircuit) {
    // The test deletes the circuit itself and then asks the factory for its count, so the factory
    // is made here and must outlive the circuit.
    auto* factory = make_factory();
    auto* cct = new MM_CCT(factory);
    MM_CCT* body =
        MM_COMPLEX_NUGGET::cast(cct->get_nugget(cct->add_complex_frag("CX")))->get_int_cct();
    // Read before the delete, because the body pointer is dangling afterwards and only the tag can
    // still be looked up.
    const std::int32_t body_tag = body->get_tag();
    delete cct;
    EXPECT_EQ(MM_CCT::find_cct_by_tag(body_tag), nullptr);
    EXPECT_EQ(factory->get_num_ccts(), 0);
    delete factory;
}

TEST(Complex, Misuse) {
    struct Case {
        const char* text;
        void (*act)(DoodleFixture&);
    };
    const Case cases[] = {
        {"frag CX already exists!\n",
         [](DoodleFixture& t) {
             t.frag("CX");
             t.cct->add_complex_frag("CX");
         }},
        {"simulation of complex frag CX not implemented yet.\n",
         [](DoodleFixture& t) { t.cct->simulate_from_frag(t.cct->add_complex_frag("CX")); }},
        {"assert_ext_cct.\n",
         [](DoodleFixture& t) {
             // CX lives in the doodle, so naming t.cct as its outer circuit is the mismatch that
             // must be fatal.
             MM_FRAG* cx = t.doodle->add_complex_frag("CX");
             MM_COMPLEX_NUGGET::cast(t.dnug->get_nugget(cx))->assert_ext_cct(t.cct);
         }},
    };
    // Each fixture is built in the child process, so a fatal exit leaves nothing behind for the
    // next case. The text is used as a regular expression, in which a full stop also matches
    // itself.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                DoodleFixture t;
                c.act(t);
            },
            ExitedWithCode(3), c.text)
            << c.text;
}

namespace {

// G (inputs on a and b, output g) between drivers A and B and the load L (g to l), which
// M loads; pushed into the complex frag CX.
struct PushFixture : SimFixture {
    MM_FRAG* a = sim_frag("A", 0, 1);
    MM_FRAG* b = sim_frag("B", 0, 1);
    MM_FRAG* g = sim_frag("G", 2, 1);
    MM_FRAG* l = sim_frag("L", 1, 1);
    MM_FRAG* m = sim_frag("M", 1, 0);
    // CX starts without pins, and the pushes in the tests give it its boundary.
    MM_FRAG* cx = cct->add_complex_frag("CX");
    MM_COMPLEX_NUGGET* cn = MM_COMPLEX_NUGGET::cast(nug->get_nugget(cx));
    MM_CCT* body = cn->get_int_cct();

    PushFixture() {
        // The driver's line creates each signal and the loads look it up by name afterwards, so
        // drivers have to be connected first.
        connect(out(a), sig("a"));
        connect(out(b), sig("b"));
        connect(in(g, 0), cct->find_sig_by_name("a"));
        connect(in(g, 1), cct->find_sig_by_name("b"));
        connect(out(g), sig("g"));
        connect(in(l, 0), cct->find_sig_by_name("g"));
        connect(out(l), sig("l"));
        connect(in(m, 0), cct->find_sig_by_name("l"));
    }

    // "NAME:sig" for every pin of the frag, inputs then outputs.
    static std::string pins(MM_FRAG* f) {
        // An unconnected pin is shown as "-", so a lost connection changes the text instead of
        // crashing the helper.
        std::string text;
        for (int o = 0; o < 2; ++o) {
            for (MM_PIN* p : mm_pins(f, o != 0)) {
                text += std::string(text.empty() ? "" : " ") + p->get_name() + ":" +
                        (p->get_sig() ? p->get_sig()->get_name() : "-");
            }
        }
        return text;
    }
};

} // namespace

TEST(ComplexPush, AFragMovesInsideBehindBoundaryPins) {
    PushFixture t;
    const std::int32_t g_tag = t.g->get_tag();
    // Kept because the body gets a signal of the same name, and only the pointers tell the two
    // apart.
    MM_SIG* outer_a = t.cct->find_sig_by_name("a");
    t.cct->push_frag_into_complex(t.g, t.cx);

    // All three signals of G have their other end outside, at A, B and L, so each one needs a
    // boundary pin.
    EXPECT_EQ(PushFixture::pins(t.cx), "I0:a I1:b O0:g");
    EXPECT_EQ(t.cx->get_in_pin_by_count(0)->get_sig(), outer_a);
    EXPECT_EQ(t.cct->find_frag_by_name("G"), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_tag(g_tag), nullptr);
    EXPECT_EQ(t.body->find_frag_by_name("G"), t.g);
    EXPECT_EQ(t.body->find_frag_by_tag(g_tag), t.g);
    // A push keeps both the frag object and its tag, and moves only the lookups by name and tag to
    // the body.
    EXPECT_EQ(t.g->get_tag(), g_tag);
    EXPECT_EQ(PushFixture::pins(t.g), "I0:a I1:b O0:g");
    EXPECT_EQ(t.in(t.g, 0)->get_sig(), t.body->find_sig_by_name("a"));
    EXPECT_NE(t.in(t.g, 0)->get_sig(), outer_a);
    // The body holds its own a, b and g, one for each signal that G touches.
    EXPECT_EQ(t.body->get_num_sigs(), 3);
    EXPECT_CCT_OK(t.cct);
    EXPECT_CCT_OK(t.body);
}

// Pushing G gives I0:a I1:b O0:g. Pushing L then puts the driver and the only load of g inside, so
// O0:g goes and l takes the number O0. With no_clip set, g has to survive outside, so it keeps
// O0:g, L's input adds I2:g, and l becomes O1.
TEST(ComplexPush, ASignalThatGoesInsideLosesItsBoundaryPinsAndLeaves) {
    struct Case {
        const char* what;
        bool no_clip;
        bool annotated;
        const char* boundary;
    };
    const Case cases[] = {
        {"plain", false, false, "I0:a I1:b O0:l"},
        {"annotated", false, true, "I0:a I1:b O0:l"},
        {"no_clip", true, false, "I0:a I1:b I2:g O0:g O1:l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PushFixture t;
        MM_SIG* g = t.cct->find_sig_by_name("g");
        // The test only compares this pointer, so the fixture's own address serves as a distinct
        // block.
        auto* blk = reinterpret_cast<Qdh_PrimBlock*>(&t);
        if (c.no_clip)
            t.nug->get_nugget(g)->set_no_clip();
        if (c.annotated) {
            auto* anno = new MM_ANNO(g);
            anno->add_logblk(blk);
            t.nug->get_nugget(g)->set_anno(anno);
            t.nug->add_anno(anno);
        }
        t.cct->push_frag_into_complex(t.g, t.cx);
        t.cct->push_frag_into_complex(t.l, t.cx);
        EXPECT_EQ(PushFixture::pins(t.cx), c.boundary);
        EXPECT_EQ(t.cct->find_sig_by_name("g") != nullptr, c.no_clip);
        // The body has its own g in every case, whether or not the outer one survived.
        MM_SIG* inner_g = t.body->find_sig_by_name("g");
        ASSERT_NE(inner_g, nullptr);
        EXPECT_EQ(PushFixture::pins(t.l), "I0:g O0:l");
        if (c.annotated) {
            // The outer g is gone in this case, so the annotation must have moved to the body and
            // must name the inner signal instead of the removed one.
            MM_ANNO* moved = inner_g->get_anno();
            ASSERT_NE(moved, nullptr);
            EXPECT_STREQ(moved->get_type(), "BUFINV");
            EXPECT_EQ(moved->get_bufinv_sig(), inner_g);
            EXPECT_EQ(moved->get_root_logblk(), blk);
            // An iterator is registered with the circuit before use and has to be popped again, in
            // this order.
            PLIST_ITER it;
            t.body->push_anno_iter(it);
            EXPECT_EQ(t.body->get_first_anno(it), moved);
            t.body->pop_anno_iter(it);
        }
        EXPECT_CCT_OK(t.cct);
        EXPECT_CCT_OK(t.body);
    }
}

TEST(ComplexPush, ConstantInputsKeepTheirBoundaryPin) {
    // The inputs of G are undriven inside and out once G is in: only a constant keeps its pin.
    for (bool stuck : {false, true}) {
        SCOPED_TRACE(stuck);
        SimFixture t;
        MM_FRAG* g = t.sim_frag("G", 1, 1);
        MM_FRAG* m = t.sim_frag("M", 1, 0);
        MM_SIG* c = t.sig("c");
        MM_SIG* o = t.sig("o");
        t.connect(t.in(g, 0), c);
        t.connect(t.out(g), o);
        t.connect(t.in(m, 0), o);
        MM_SIG_NUGGET* cn = t.nug->get_nugget(c);
        // When stuck is true the signal can be neither 1 nor Z, which leaves 0 as its one value
        // and makes it a constant. When false, nothing is ruled out.
        cn->set_never_1(stuck);
        cn->set_never_Z(stuck);
        cn->set_never_0(false);
        MM_FRAG* cx = t.cct->add_complex_frag("CX");
        t.cct->push_frag_into_complex(g, cx);
        // Signal o keeps its pin in both rounds because M still loads it from outside. Signal c
        // keeps its pin, and its place in the outer circuit, only when it is constant.
        EXPECT_EQ(PushFixture::pins(cx), stuck ? "I0:c O0:o" : "O0:o");
        EXPECT_EQ(t.cct->find_sig_by_name("c") != nullptr, stuck);
        EXPECT_CCT_OK(t.cct);
    }
}

TEST(ComplexPush, PopPutsTheFragsBackAndSimulatesThem) {
    PushFixture t;
    // The pop deletes CX and its body, so the tags are read now for the lookups that prove them
    // gone.
    const std::int32_t g_tag = t.g->get_tag();
    const std::int32_t l_tag = t.l->get_tag();
    const std::int32_t cx_tag = t.cx->get_tag();
    const std::int32_t body_tag = t.body->get_tag();
    t.cct->push_frag_into_complex(t.g, t.cx);
    t.cct->push_frag_into_complex(t.l, t.cx);
    // With g gone from the outer circuit, the pop has to bring the signal back from the body, not
    // just reconnect to it.
    ASSERT_EQ(t.cct->find_sig_by_name("g"), nullptr);
    // Empties the log so that what it holds below comes from the pop alone.
    sim_log().clear();

    t.cct->pop_complex(t.cx);
    EXPECT_EQ(t.cct->find_frag_by_tag(cx_tag), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_name("CX"), nullptr);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(body_tag), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_tag(g_tag), t.g);
    EXPECT_EQ(t.cct->find_frag_by_tag(l_tag), t.l);
    EXPECT_EQ(t.cct->find_frag_by_name("G"), t.g);
    EXPECT_EQ(PushFixture::pins(t.g), "I0:a I1:b O0:g");
    EXPECT_EQ(PushFixture::pins(t.l), "I0:g O0:l");
    EXPECT_EQ(t.in(t.g, 0)->get_sig(), t.cct->find_sig_by_name("a"));
    // Both ends of g must sit on one signal object; two signals of the same name would still pass
    // the text comparison above.
    EXPECT_EQ(t.in(t.l, 0)->get_sig(), t.out(t.g)->get_sig());
    // A, B, M and the returned G and L make five, with CX no longer counted.
    EXPECT_EQ(t.cct->get_num_frags(), 5);
    ASSERT_FALSE(sim_log().empty());
    // G feeds L, so it has to be simulated first.
    EXPECT_EQ(sim_log().front(), "G");
    EXPECT_NE(std::find(sim_log().begin(), sim_log().end(), "L"), sim_log().end());
    EXPECT_CCT_OK(t.cct);
}

TEST(ComplexPush, AnnotationsMoveWholeAndComeBackOut) {
    PushFixture t;
    auto* blk = reinterpret_cast<Qdh_PrimBlock*>(&t);
    auto* anno = new MM_ANNO(t.g, blk);
    // The annotation covers two frags, so neither may be pushed alone. It moves as a unit, taking
    // both frags along.
    anno->add_frag(t.l);
    t.nug->get_nugget(t.g)->set_anno(anno);
    t.nug->get_nugget(t.l)->set_anno(anno);
    t.nug->add_anno(anno);

    t.cct->push_anno_into_complex(anno, t.cx);
    EXPECT_EQ(t.body->find_frag_by_name("G"), t.g);
    EXPECT_EQ(t.body->find_frag_by_name("L"), t.l);
    EXPECT_EQ(t.nug->get_annos()->get_num_annos(), 0);
    EXPECT_EQ(t.body->get_nugget(t.body)->get_annos()->get_num_annos(), 1);

    t.cct->pop_complex(t.cx);
    EXPECT_EQ(t.nug->get_annos()->get_num_annos(), 1);
    // The same annotation object goes in and comes out, and G points to it throughout.
    EXPECT_EQ(t.g->get_anno(), anno);
    EXPECT_CCT_OK(t.cct);
}

TEST(ComplexPush, ANestedComplexFragFollowsItsCircuit) {
    PushFixture t;
    MM_FRAG* outer = t.cct->add_complex_frag("CY");
    MM_CCT* outer_body = MM_COMPLEX_NUGGET::cast(t.nug->get_nugget(outer))->get_int_cct();
    // CX gets its boundary first, so pushing CX into CY can derive the pins of CY from those of
    // CX.
    t.cct->push_frag_into_complex(t.g, t.cx);
    t.cct->push_frag_into_complex(t.cx, outer);
    EXPECT_EQ(outer_body->find_frag_by_name("CX"), t.cx);
    // The circuits now nest three deep: the body of CX lies in the body of CY, which lies in the
    // outer circuit.
    EXPECT_EQ(t.body->get_enclosing_cct(), outer_body);
    EXPECT_EQ(outer_body->get_enclosing_cct(), t.cct);
    EXPECT_EQ(PushFixture::pins(outer), "I0:a I1:b O0:g");
    // The moved complex frag answers to its new circuit.
    t.cn->assert_ext_cct(outer_body);
    EXPECT_CCT_OK(t.cct);
    EXPECT_CCT_OK(outer_body);
}

TEST(ComplexPush, Misuse) {
    struct Case {
        const char* text;
        void (*act)(PushFixture&);
    };
    const Case cases[] = {
        {"Frag G pushed into complex does not have anno with only one frag.\n",
         [](PushFixture& t) {
             auto* anno = new MM_ANNO(t.g, nullptr);
             // With L listed as well, pushing G alone would split the annotation between two
             // circuits.
             anno->add_frag(t.l);
             t.nug->get_nugget(t.g)->set_anno(anno);
             t.nug->add_anno(anno);
             t.cct->push_frag_into_complex(t.g, t.cx);
         }},
        {"Invalid Nugget.\n", [](PushFixture& t) { t.cct->push_frag_into_complex(t.g, t.l); }},
        {"Invalid nugget for complex.\n",
         [](PushFixture& t) {
             auto* anno = new MM_ANNO(t.g, nullptr);
             t.nug->get_nugget(t.g)->set_anno(anno);
             t.nug->add_anno(anno);
             t.cct->push_anno_into_complex(anno, t.l);
         }},
        {"Invalid Nugget.\n", [](PushFixture& t) { t.cct->pop_complex(t.g); }},
        {"assert_ext_cct.\n",
         [](PushFixture& t) {
             auto* other = new MM_CCT(t.factory);
             // CZ is a proper complex frag, but its outer circuit is other, so the push from t.cct
             // must be refused.
             MM_FRAG* foreign = other->add_complex_frag("CZ");
             auto* anno = new MM_ANNO(t.g, nullptr);
             t.nug->get_nugget(t.g)->set_anno(anno);
             t.nug->add_anno(anno);
             t.cct->push_anno_into_complex(anno, foreign);
         }},
        {"Complex frag CX cannot be pushed into itself.\n",
         [](PushFixture& t) { t.cct->push_frag_into_complex(t.cx, t.cx); }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                PushFixture t;
                c.act(t);
            },
            ExitedWithCode(3), c.text)
            << c.text;
}

namespace {

// PushFixture with G inside CX (G's annotation holds a block; G.I0 and G.O carry pin
// references) and a doodle drawing D1 (a, b to t) and D2 (t to g), whose output pin holds a
// reference of its own.
struct ReplaceFixture : PushFixture {
    Qdh_PrimBlock* blk = reinterpret_cast<Qdh_PrimBlock*>(this);
    MM_DOODLE_CCT* doodle = new MM_DOODLE_CCT();
    MM_CCT_NUGGET* dnug = doodle->get_nugget(doodle);
    MM_FRAG* d1 = nullptr;
    MM_FRAG* d2 = nullptr;

    ReplaceFixture() {
        // The annotation and pin references are attached before the push, so they travel into the
        // body with G and are there to be handed over on replacement.
        auto* anno = new MM_ANNO(g, blk);
        nug->get_nugget(g)->set_anno(anno);
        nug->add_anno(anno);
        nug->get_nugget(in(g, 0))->add_pinref(7, 0, 0);
        nug->get_nugget(out(g))->add_pinref(7, 2, 0);
        cct->push_frag_into_complex(g, cx);
        d1 = doodle_frag("D1", 2, {"a", "b", "t"});
        // The doodle names its signals a, b and g to match the boundary of CX, I0:a I1:b O0:g. Its
        // inner signal t has no counterpart there.
        d2 = doodle_frag("D2", 1, {"t", "g"});
        dnug->get_nugget(d2->get_out_pin_by_count(0))->add_pinref(9, 5, 0);
    }
    ~ReplaceFixture() {
        // A replacement deletes the doodle, which leaves the pointer dangling. The lookup goes by
        // the saved tag, so the doodle is deleted here only if it still exists.
        if (MM_DOODLE_CCT::find_doodle_by_tag(doodle_tag))
            delete doodle;
    }
    // A simulation frag of the doodle with its pins on the named signals, inputs first.
    MM_FRAG* doodle_frag(const char* name, unsigned short n_in, std::vector<std::string> sigs) {
        MM_FRAG* f = dnug->create_frag(new SIM_NUGGET(n_in, 1));
        dnug->add_frag(f, name);
        for (std::size_t i = 0; i < sigs.size(); ++i) {
            // The first n_in names go to inputs and the one after them to the single output. For
            // D1, with n_in 2, a and b land on inputs 0 and 1 and t on output 0.
            MM_PIN* p = i < n_in ? f->get_in_pin_by_count(static_cast<std::int32_t>(i))
                                 : f->get_out_pin_by_count(0);
            dnug->connect(p, doodle->add_sig(sigs[i].c_str()));
        }
        return f;
    }
    // Must be declared after doodle, since it reads the tag from it during initialisation.
    std::int32_t doodle_tag = doodle->get_tag();
};

std::vector<std::pair<std::uint32_t, unsigned short>> refs(MM_PIN* pin) {
    // Keeps only the block tag and the pin index of each reference, in the order the pin holds
    // them.
    std::vector<std::pair<std::uint32_t, unsigned short>> out;
    for (MM_PINREF* r : mm_pinrefs(pin))
        out.emplace_back(r->get_logblk_tag(), r->get_lndpin_idx());
    return out;
}

} // namespace

TEST(ComplexReplace, TheDoodleBecomesTheBodyAndIsFlattened) {
    ReplaceFixture t;
    // Read before the replacement, because the new frags are numbered upwards from it.
    const std::int32_t max_tag = t.cct->get_max_frag_tag();
    const std::int32_t body_tag = t.body->get_tag();
    t.cct->replace_complex_with_doodle(t.cx, t.doodle);

    EXPECT_EQ(MM_CCT::find_cct_by_tag(t.doodle_tag), nullptr);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(body_tag), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_name("CX"), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_name("G"), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_name("D1"), t.d1);
    // The doodle's own tags could clash with those of the circuit, so D1 and D2 get the next two
    // free ones.
    EXPECT_EQ(t.d1->get_tag(), max_tag + 1);
    EXPECT_EQ(t.d2->get_tag(), max_tag + 2);
    EXPECT_EQ(t.cct->find_frag_by_tag(max_tag + 2), t.d2);
    EXPECT_EQ(PushFixture::pins(t.d1), "I0:a I1:b O0:t");
    EXPECT_EQ(PushFixture::pins(t.d2), "I0:t O0:g");
    EXPECT_EQ(t.in(t.d1, 0)->get_sig(), t.cct->find_sig_by_name("a"));
    EXPECT_EQ(t.out(t.d2)->get_sig(), t.in(t.l, 0)->get_sig());

    // Pin references go only onto bare doodle pins.
    using Refs = std::vector<std::pair<std::uint32_t, unsigned short>>;
    // G.I0 carried (7, 0), which passes to the bare D1.I0. G.I1 had nothing to pass on. The output
    // of G carried (7, 2), but D2's output already holds (9, 5) and keeps just that.
    EXPECT_EQ(refs(t.in(t.d1, 0)), (Refs{{7, 0}}));
    EXPECT_EQ(refs(t.in(t.d1, 1)), Refs{});
    EXPECT_EQ(refs(t.out(t.d2)), (Refs{{9, 5}}));

    // One group holds the old body's blocks and the new frags.
    MM_ANNO* group = t.d1->get_anno();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(t.d2->get_anno(), group);
    EXPECT_STREQ(group->get_type(), "GROUP");
    EXPECT_EQ(group->get_num_frags(), 2);
    EXPECT_EQ(group->get_num_logblks(), 1);
    // The block came from G's annotation. G itself is gone, but the group still leads back to the
    // logic it was made from.
    EXPECT_EQ(group->get_root_logblk(), t.blk);
    EXPECT_CCT_OK(t.cct);
}

TEST(ComplexReplace, ABoundaryTheDoodleCannotMeetIsFatalFirst) {
    struct Case {
        const char* text;
        void (*act)(ReplaceFixture&);
    };
    const Case cases[] = {
        {"Cannot find complex input sig b in doodle circuit.\n",
         [](ReplaceFixture& t) {
             // The pin comes off first, so that b has no load left when it is removed.
             t.dnug->disconnect(t.in(t.d1, 1));
             t.dnug->remove_sig(t.doodle->find_sig_by_name("b"));
         }},
        {"Cannot find complex output sig g in doodle cct.\n",
         [](ReplaceFixture& t) {
             // D2 drives g, so the frag goes before the signal.
             t.doodle->remove_frag(t.d2);
             t.doodle->remove_sig(t.doodle->find_sig_by_name("g"));
         }},
        {"NULL complex input sig.\n",
         [](ReplaceFixture& t) { t.nug->disconnect(t.cx->get_in_pin_by_count(0)); }},
        {"NULL complex output sig.\n",
         [](ReplaceFixture& t) { t.nug->disconnect(t.cx->get_out_pin_by_count(0)); }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                ReplaceFixture t;
                c.act(t);
                t.cct->replace_complex_with_doodle(t.cx, t.doodle);
            },
            ExitedWithCode(3), c.text)
            << c.text;
    // Stands apart from the table because it passes the plain frag L where the others pass CX.
    EXPECT_EXIT(
        {
            ReplaceFixture t;
            t.cct->replace_complex_with_doodle(t.l, t.doodle);
        },
        ExitedWithCode(3), "Nugget is not a complex.\n");
}

TEST(ComplexDump, TheBodyIsWrittenAsADocumentInsideItsBlock) {
    PushFixture t;
    t.cct->push_frag_into_complex(t.g, t.cx);
    std::string text = dump_text(t.cct);
    // Each search starts where the last one ended. Finding G's record after the inner circuit
    // header therefore shows that it is written within the block of CX and not in the outer list.
    std::size_t block = text.find("MM_COMPLEX_FRAG( ");
    ASSERT_NE(block, std::string::npos);
    std::size_t inner = text.find("MM_CCT( ", block);
    ASSERT_NE(inner, std::string::npos);
    EXPECT_NE(text.find("MM_FRAG( " + std::to_string(t.g->get_tag()) + " G ", inner),
              std::string::npos);
}
