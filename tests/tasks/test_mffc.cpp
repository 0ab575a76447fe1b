/*
 * Builds small netlists of LUTs, buffers and flip-flops and checks the LUT cone that MA_MFFC
 * collects behind a flip-flop's D signal. The first tests run find_mffc, which gives a whole cone
 * or null, and compare the result as one line of text. Later tests call compute_mffc and
 * find_min_depth directly and hold them against the recursive walks of LiteralMffc, on random and
 * on stacked netlists. compute_mffc has to fill the frag and input arrays before find_min_depth is
 * given them. The order of frags and inputs is part of the expected result throughout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basmamffc.h"
#include "basmmwalk.h"
#include "cell_fixture.h"
#include "pc/pc_areagroup.h"
#include "pc/pc_constraint.h"
#include "pc/pc_loc.h"
#include "port/port_msg.h"

namespace {

// Flip-flops of the two qualifying models, with their pm type set as device code does.
struct FlopCctFixture : CellCctFixture {
    // A flip-flop of the model on d; the other signals go to the pins after D, in order.
    MM_FRAG* flop(const char* name, MM_SIG* d, const char* type = "FDCPE_I0",
                  std::vector<MM_SIG*> others = {}, const char* pm_type = "QVK_FLOP") {
        // The third letter of the type picks the fifth pin: "FDRSE_I0" has 'R' there and gets R,
        // while "FDCPE_I0" and the lower case "fdcpe_i0" get CLR.
        MM_MODEL* m = type[2] == 'R' ? model(type, {"D", "C", "CE", "PRE", "R"}, {"Q"})
                                     : model(type, {"D", "C", "CE", "PRE", "CLR"}, {"Q"});
        // Signals are matched to pins by position, so d has to come first to land on D. With
        // others = {nullptr, nullptr, nullptr, x}, C, CE and PRE stay open and x reaches CLR or R.
        others.insert(others.begin(), d);
        MM_FRAG* f = cell_of(name, m, others);
        // A null pm_type leaves the frag without one, which is how the "no pm type" case is made.
        if (pm_type)
            f->set_pm_type(pm_type);
        return f;
    }
};

// "<inputs> <frags> <max> <min>: <frag names> / <input names>", or "none".
std::string cone_text(MA_MFFC* cone) {
    // A null cone is an expected result, not an error, so it gets a text of its own that the case
    // tables can name.
    if (!cone)
        return "none";
    // For "3 2 2 1: Ld Lm / a b c" the cone has three inputs and two frags, its longest path
    // passes two LUTs and its shortest one.
    std::string t = std::to_string(cone->get_num_inputs()) + " " +
                    std::to_string(cone->get_num_frags()) + " " +
                    std::to_string(cone->get_max_lut_depth()) + " " +
                    std::to_string(cone->get_min_lut_depth()) + ":";
    for (std::int32_t i = 0; i < cone->get_num_frags(); ++i)
        t += std::string(" ") + cone->get_frags(i)->get_name();
    t += " /";
    for (std::int32_t i = 0; i < cone->get_num_inputs(); ++i)
        t += std::string(" ") + cone->get_inputs(i)->get_name();
    return t;
}

// A new pack constraint on the driver of the signal of that name.
PC_CONSTRAINT* constrain(FlopCctFixture& t, const char* sig_name) {
    // The constraint is attached while still empty and the caller fills it through the returned
    // pointer, which works because the cone is only searched afterwards. The signal must exist and
    // have a driver, since both results are dereferenced.
    auto* pc = new PC_CONSTRAINT;
    t.driver(t.named(sig_name))->set_pack_constraint(pc);
    return pc;
}

// The caller of find_mffc owns the cone; here it is freed as soon as its text is taken, before the
// fixture with the netlist goes away.
std::string find_cone(FlopCctFixture& t, MM_SIG* d) {
    std::unique_ptr<MA_MFFC> cone(MA_MFFC::find_mffc(t.cct, d));
    return cone_text(cone.get());
}

} // namespace

TEST(FlopCone, QualifyingFlipFlopsAndTheConesBehindThem) {
    // Each case builds its own netlist and hands back the signal to search from. That signal need
    // not reach a D pin: the clock load case returns one that drives C.
    struct Case {
        const char* what;
        std::function<MM_SIG*(FlopCctFixture&)> build; // gives the D signal
        const char* cone;
    };
    // d = Ld(m, c); m = Lm(a, b); a, b and c from input buffers.
    auto two_levels = [](FlopCctFixture& t) {
        // Input c reaches Ld directly, so the minimum depth is 1, while a and b pass Lm and then
        // Ld, so the maximum is 2. A LUT's frag name is 'L' plus the name of its output signal.
        MM_SIG* m = t.lut("m", {t.ibuf("a"), t.ibuf("b")});
        return t.lut("d", {m, t.ibuf("c")});
    };
    auto single = [](FlopCctFixture& t) { return t.lut("d", {t.ibuf("a"), t.ibuf("b")}); };
    const Case cases[] = {
        {"one LUT on buffers",
         [&](FlopCctFixture& t) {
             MM_SIG* d = single(t);
             t.flop("ff", d);
             return d;
         },
         "2 1 1 1: Ld / a b"},
        {"two levels and one",
         [&](FlopCctFixture& t) {
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             return d;
         },
         "3 2 2 1: Ld Lm / a b c"},
        {"a LUT feeding outside stays out",
         [&](FlopCctFixture& t) {
             // The output buffer is a second load of m that can't be in the cone, so Lm stays out
             // and m itself becomes an input, ahead of c because Ld reads it first.
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             t.obuf(t.named("m"));
             return d;
         },
         "2 1 1 1: Ld / m c"},
        {"a LOC stops the cone",
         [&](FlopCctFixture& t) {
             // Here m has no load outside the cone, so the constraint on Lm alone decides. The
             // cone ends at m just as it does with an outside load; the next four cases do the
             // same with other kinds of constraint.
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             constrain(t, "m")->setLoc(new PC_LOC("SLICE_X0Y0", 0));
             return d;
         },
         "2 1 1 1: Ld / m c"},
        {"an RLOC stops the cone",
         [&](FlopCctFixture& t) {
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             constrain(t, "m")->setRloc(PC_RLOC::createRloc("R0C0"));
             return d;
         },
         "2 1 1 1: Ld / m c"},
        {"a BLKNM stops the cone",
         [&](FlopCctFixture& t) {
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             constrain(t, "m")->setBlkname("blk");
             return d;
         },
         "2 1 1 1: Ld / m c"},
        {"a QBLKNM stops the cone",
         [&](FlopCctFixture& t) {
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             constrain(t, "m")->setXBlkname("qblk");
             return d;
         },
         "2 1 1 1: Ld / m c"},
        {"an area group stops the cone",
         [&](FlopCctFixture& t) {
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             constrain(t, "m")->setAreaGroup(new PC_AREA_GROUP("AG"));
             return d;
         },
         "2 1 1 1: Ld / m c"},
        {"a constraint that places nothing",
         [&](FlopCctFixture& t) {
             // Having a pack constraint isn't enough to stop the cone: one that carries only a
             // macro name lets Lm join, and the result equals the unconstrained one.
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             constrain(t, "m")->setMacroname("macro");
             return d;
         },
         "3 2 2 1: Ld Lm / a b c"},
        {"a LOC on the root's LUT leaves no cone",
         [&](FlopCctFixture& t) {
             // When the LUT driving D itself may not join, there is no first frag to grow from, so
             // the result is null rather than a cone with d as its input.
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             constrain(t, "d")->setLoc(new PC_LOC("SLICE_X0Y0", 0));
             return d;
         },
         "none"},
        {"a no_collapse_lut output stops the cone",
         [&](FlopCctFixture& t) {
             // This mark sits on the output pin of Lm, whereas the no-merge mark of the next case
             // sits on the signal m. Either one keeps Lm out.
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             t.out(t.driver(t.named("m")))->set_no_collapse_lut();
             return d;
         },
         "2 1 1 1: Ld / m c"},
        {"a NOMERGE output stops the cone",
         [&](FlopCctFixture& t) {
             MM_SIG* d = two_levels(t);
             t.flop("ff", d);
             t.named("m")->set_no_merge();
             return d;
         },
         "2 1 1 1: Ld / m c"},
        {"a signal met again inside moves to the end",
         [&](FlopCctFixture& t) {
             // Ld reads x before Lm is in the cone, so x is first listed as an input. Once Lm has
             // joined, all loads of x are inside: x is taken off the list, walked, found to come
             // from a buffer and appended again after y. The direct pin keeps the minimum depth at
             // 1 although the maximum is 2.
             MM_SIG* x = t.ibuf("x");
             MM_SIG* d = t.lut("d", {x, t.ibuf("y"), t.lut("m", {x})});
             t.flop("ff", d);
             return d;
         },
         "2 2 2 1: Ld Lm / y x"},
        {"D from no LUT",
         [&](FlopCctFixture& t) {
             MM_SIG* d = t.ibuf("d");
             t.flop("ff", d);
             return d;
         },
         "none"},
        {"two loads",
         [&](FlopCctFixture& t) {
             // Both loads are D pins of qualifying flip-flops, yet the signal has to have a single
             // load for a cone to be built.
             MM_SIG* d = single(t);
             t.flop("ff", d);
             t.flop("ff2", d);
             return d;
         },
         "none"},
        {"a clock load",
         [&](FlopCctFixture& t) {
             // The one entry in others goes to the pin after D, so d drives C and a different
             // signal drives D. A single load on the right flip-flop isn't enough if it is the
             // wrong pin.
             MM_SIG* d = single(t);
             t.flop("ff", t.ibuf("other"), "FDCPE_I0", {d});
             return d;
         },
         "none"},
        {"CLR connected",
         [&](FlopCctFixture& t) {
             // The three nulls skip C, CE and PRE so that only CLR is connected.
             MM_SIG* d = single(t);
             t.flop("ff", d, "FDCPE_I0", {nullptr, nullptr, nullptr, t.ibuf("clr")});
             return d;
         },
         "none"},
        {"PRE connected",
         [&](FlopCctFixture& t) {
             MM_SIG* d = single(t);
             t.flop("ff", d, "FDCPE_I0", {nullptr, nullptr, t.ibuf("pre")});
             return d;
         },
         "none"},
        {"FDRSE_I0 with R connected",
         [&](FlopCctFixture& t) {
             // A connected R leaves this model qualified, unlike CLR on the other one; the next
             // case shows that PRE still rules it out.
             MM_SIG* d = single(t);
             t.flop("ff", d, "FDRSE_I0", {nullptr, nullptr, nullptr, t.ibuf("r")});
             return d;
         },
         "2 1 1 1: Ld / a b"},
        {"FDRSE_I0 with PRE connected",
         [&](FlopCctFixture& t) {
             MM_SIG* d = single(t);
             t.flop("ff", d, "FDRSE_I0", {nullptr, nullptr, t.ibuf("pre")});
             return d;
         },
         "none"},
        {"pm type in lower case",
         [&](FlopCctFixture& t) {
             // The pm type is matched without regard to case, but the model type is not, as the
             // last case shows with "fdcpe_i0".
             MM_SIG* d = single(t);
             t.flop("ff", d, "FDCPE_I0", {}, "qvk_flop");
             return d;
         },
         "2 1 1 1: Ld / a b"},
        {"no pm type",
         [&](FlopCctFixture& t) {
             MM_SIG* d = single(t);
             t.flop("ff", d, "FDCPE_I0", {}, nullptr);
             return d;
         },
         "none"},
        {"model type in lower case",
         [&](FlopCctFixture& t) {
             MM_SIG* d = single(t);
             t.flop("ff", d, "fdcpe_i0");
             return d;
         },
         "none"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps the reused names, such as "d", "m" and "ff", from
        // meeting in one netlist.
        FlopCctFixture t;
        MM_SIG* d = c.build(t);
        EXPECT_EQ(find_cone(t, d), c.cone) << c.what;
    }
}

TEST(FlopCone, MissingAsynchronousPinCountsAsUnconnected) {
    FlopCctFixture t;
    // This model has neither CE nor CLR, and PRE is left open because only D is given a signal.
    // The search must not depend on finding every pin by name.
    MM_MODEL* m = CellCctFixture::model("FDCPE_I0", {"D", "C", "PRE"}, {"Q"});
    MM_SIG* d = t.lut("d", {t.ibuf("a")});
    t.cell_of("ff", m, {d})->set_pm_type("QVK_FLOP");
    EXPECT_EQ(find_cone(t, d), "1 1 1 1: Ld / a");
}

TEST(FlopCone, ReportListsFragsInputsAndCounts) {
    FlopCctFixture t;
    MM_SIG* m = t.lut("m", {t.ibuf("x"), t.ibuf("y")});
    MM_SIG* d = t.lut("d", {m, t.ibuf("b")});
    t.flop("ff", d);
    std::unique_ptr<MA_MFFC> cone(MA_MFFC::find_mffc(t.cct, d));
    ASSERT_TRUE(cone);
    // The capture has to be in place before report() runs, as it is what the text is read back
    // from.
    Port_MsgCapture capture;
    cone->report();
    std::string text;
    // Joining the pieces keeps the check independent of how the report is split into messages.
    for (const std::string& line : capture.get_texts(Port_MsgLevel::Status))
        text += line;
    // The inputs follow the walk: Ld's first pin leads through m to x and y, and only then comes
    // b. The volume is the number of frags, and b, read directly by Ld, gives the minimum depth of
    // 1.
    EXPECT_EQ(text, "   dumping MFFC frag set\n\tLd  LUT\n\tLm  LUT\n"
                    "   dumping MFFC input signal set\n\tx\n\ty\n\tb\n"
                    "\tinputs=3  volume=2  max_depth=2  min_depth=1\n");
}

TEST(FlopCone, ArrayHelpersAnswerByIdentity) {
    FlopCctFixture t;
    MM_SIG* m = t.lut("m", {t.ibuf("x")});
    MM_SIG* d = t.lut("d", {m, m});
    t.obuf(m);
    DARRAY_FRAGS frags(1);
    DARRAY_SIGS sigs(1);
    // An empty array is a legal argument and answers -1, the same as an element that isn't found.
    EXPECT_EQ(MA_MFFC::is_in_mffc_frag(t.driver(d), &frags), -1);
    // The frags go in with the driver of m first and the signals with d first, so both lookups
    // below must give index 1, not merely some index that isn't negative.
    frags.append(t.driver(m));
    frags.append(t.driver(d));
    sigs.append(d);
    sigs.append(m);
    EXPECT_EQ(MA_MFFC::is_in_mffc_frag(t.driver(d), &frags), 1);
    EXPECT_EQ(MA_MFFC::is_in_mffc_input_sig(m, &sigs), 1);
    EXPECT_EQ(MA_MFFC::is_in_mffc_input_sig(t.named("x"), &sigs), -1);
    // The only load of x is the LUT of m, which is in the array. The LUT of d is there too, so for
    // m it is the output buffer alone that makes the answer false.
    EXPECT_TRUE(MA_MFFC::fanout_property(t.named("x"), &frags));
    EXPECT_FALSE(MA_MFFC::fanout_property(m, &frags)); // the output buffer reads it
    EXPECT_TRUE(MA_MFFC::verify_pack_constraints(t.driver(d)));
    // An input buffer fails this check without any constraint on it; that is how the walks stop at
    // the edge of the LUT logic.
    EXPECT_FALSE(MA_MFFC::verify_pack_constraints(t.driver(t.named("x"))));
}

namespace {

// The cone walks as first written: recursive, over plain arrays.
struct LiteralMffc {
    // The reference uses the same fanout, constraint and lookup helpers as the code under test, so
    // the comparisons check the order and depths of the walks, not these helpers.
    static bool feeds_only(MM_SIG* s, DARRAY_FRAGS* frags) {
        return MA_MFFC::fanout_property(s, frags);
    }
    // Adds the LUTs behind s to frags and the signals where the walk stops to inputs, and returns
    // the depth in LUTs, 0 when no driver may join. Both arrays carry over between the nested
    // calls, so the order of visits shapes the result.
    static std::int32_t compute(MM_SIG* s, DARRAY_FRAGS* frags, DARRAY_SIGS* inputs) {
        std::int32_t depth = 0;
        for (MM_PIN* p : mm_drive_pins(s)) {
            MM_FRAG* f = p->get_frag();
            if (!MA_MFFC::verify_pack_constraints(f)) {
                // With no frag collected yet, s is the root, and the root doesn't become an input
                // of its own cone. Otherwise s is listed once, even when two of its drivers are
                // refused.
                if (frags->get_count() && MA_MFFC::is_in_mffc_input_sig(s, inputs) < 0)
                    inputs->append(s);
                continue;
            }
            if (MA_MFFC::is_in_mffc_frag(f, frags) < 0)
                frags->append(f);
            // The depth starts again for each driver that joins, so with two of them the last one
            // counts: depths 3 and then 1 give 1. The walk under test is compared with exactly
            // this value.
            depth = 1;
            std::int32_t deepest = 1;
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
                MM_SIG* x = f->get_in_pin_by_count(i)->get_sig();
                if (!x)
                    continue;
                // The answer depends on the frags collected so far. A signal refused at one pin
                // can be accepted at a later one, once its other loads have joined.
                if (feeds_only(x, frags)) {
                    std::int32_t at = MA_MFFC::is_in_mffc_input_sig(x, inputs);
                    // A signal that is now walked through can't stay an input. If its driver turns
                    // out not to be allowed in, the nested call appends it again at the end, which
                    // changes its place in the list.
                    if (at >= 0)
                        inputs->remove_at(at);
                    std::int32_t d = compute(x, frags, inputs);
                    if (d + 1 > deepest)
                        deepest = depth = d + 1;
                } else if (MA_MFFC::is_in_mffc_input_sig(x, inputs) < 0) {
                    inputs->append(x);
                }
            }
        }
        return depth;
    }
    // Needs the complete frag set, because a signal's loads are tested against it. It visits each
    // path separately, so its cost can double with every reconvergent level.
    static void min_depth(MM_SIG* s, DARRAY_FRAGS* frags, std::int32_t depth, std::int32_t* min) {
        auto take = [&]() {
            // Zero stands for no depth recorded yet, so the first depth is taken whatever its size
            // and later ones only if smaller.
            if (*min == 0 || *min > depth)
                *min = depth;
        };
        for (MM_PIN* p : mm_drive_pins(s)) {
            MM_FRAG* f = p->get_frag();
            if (!MA_MFFC::verify_pack_constraints(f)) {
                take();
                continue;
            }
            // The count isn't reset between drivers: starting from 0, the pins of a first joining
            // driver are at depth 1 and those of a second at depth 2.
            ++depth;
            for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
                MM_SIG* x = f->get_in_pin_by_count(i)->get_sig();
                if (x && feeds_only(x, frags))
                    min_depth(x, frags, depth, min);
                else if (x)
                    take();
            }
        }
    }
};

std::string names(const DARRAY_FRAGS& frags) {
    std::string t;
    for (std::int32_t i = 0; i < frags.get_count(); ++i)
        t += std::string(" ") + frags.get(i)->get_name();
    return t;
}

// A small reconvergent netlist: signals 0 .. 3 from input buffers, the others
// driven by LUTs (some by two, or by a cell) over earlier signals, some also
// read by output buffers; the last signal is the root.
MM_SIG* random_cone(CellCctFixture& t, std::mt19937& rng, int num_sigs) {
    std::vector<MM_SIG*> sigs;
    for (int i = 0; i < 4; ++i)
        sigs.push_back(t.ibuf(("s" + std::to_string(i)).c_str()));
    for (int i = 4; i < num_sigs; ++i) {
        MM_SIG* s = t.sig(("s" + std::to_string(i)).c_str());
        // About one signal in eight gets two drivers, which exercises the loops over driving pins.
        const int drivers = rng() % 8 == 0 ? 2 : 1;
        for (int d = 0; d < drivers; ++d) {
            std::vector<MM_SIG*> ins(1 + rng() % 3);
            // About one pin in twelve stays open. The others read one of the last five signals:
            // with ten signals so far, an index from 5 to 9. Staying close makes paths meet again
            // often.
            for (MM_SIG*& in : ins)
                in = rng() % 12 == 0
                         ? nullptr
                         : sigs[sigs.size() - 1 - rng() % std::min<std::size_t>(sigs.size(), 5)];
            const std::string name = "f" + std::to_string(i) + "_" + std::to_string(d);
            MM_FRAG* f = rng() % 9 == 0
                             ? t.cell(name.c_str(), {})
                             : t.lut_frag(name.c_str(), static_cast<unsigned short>(ins.size()),
                                          CoverFixture::xor_of(ins.size()).c_str());
            // Only LUTs are given inputs; the cell that sometimes takes a LUT's place is a driver
            // for the walk to stop at.
            if (f->is_lut()) {
                for (std::size_t k = 0; k < ins.size(); ++k)
                    if (ins[k])
                        t.connect(t.in(f, static_cast<int>(k)), ins[k]);
            }
            t.connect(t.out(f), s);
        }
        // The root gets no output buffer, as the index test leaves out the last signal. Buffers on
        // the others give the cones loads outside.
        if (i + 1 < num_sigs && rng() % 6 == 0)
            t.cell_of(("ob" + std::to_string(i)).c_str(), CellCctFixture::model("OBUF"), {s});
        sigs.push_back(s);
    }
    return sigs.back();
}

} // namespace

TEST(FlopCone, MatchesTheRecursiveWalksOnRandomReconvergentCones) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        CellCctFixture t;
        std::mt19937 rng(seed);
        // The cones have 6 to 19 signals, small enough for the reference walk that follows every
        // path.
        MM_SIG* root = random_cone(t, rng, 6 + static_cast<int>(seed % 14));

        DARRAY_FRAGS want_frags(1), got_frags(1);
        DARRAY_SIGS want_inputs(1), got_inputs(1);
        const std::int32_t want_max = LiteralMffc::compute(root, &want_frags, &want_inputs);
        const std::int32_t got_max = MA_MFFC::compute_mffc(root, &got_frags, &got_inputs);
        EXPECT_EQ(got_max, want_max) << "seed " << seed;
        EXPECT_EQ(names(got_frags), names(want_frags)) << "seed " << seed;
        EXPECT_EQ(names(got_inputs), names(want_inputs)) << "seed " << seed;

        // Zero has to go in as the starting value, since min_depth reads it as nothing recorded.
        std::int32_t want_min = 0;
        LiteralMffc::min_depth(root, &want_frags, 0, &want_min);
        EXPECT_EQ(MA_MFFC::find_min_depth(root, &got_frags, &got_inputs), want_min)
            << "seed " << seed;
    }
}

TEST(FlopCone, StackedDiamondsCompleteWithTheirDepths) {
    // x(k) = H(P(x(k+1)), Q(x(k+1))): 2^40 paths from the buffer to D.
    FlopCctFixture t;
    // Each level adds three LUTs and two steps of depth, so 40 levels give 120 frags and a depth
    // of 80 on every path. The literal minimum depth search would double its work at each level
    // and not finish.
    const int levels = 40;
    MM_SIG* x = t.ibuf("x40");
    for (int k = levels - 1; k >= 0; --k) {
        const std::string n = std::to_string(k);
        MM_SIG* p = t.lut(("p" + n).c_str(), {x});
        MM_SIG* q = t.lut(("q" + n).c_str(), {x});
        x = t.lut(("x" + n).c_str(), {p, q});
    }
    t.flop("ff", x);
    std::unique_ptr<MA_MFFC> cone(MA_MFFC::find_mffc(t.cct, x));
    ASSERT_TRUE(cone);
    EXPECT_EQ(cone->get_num_frags(), 3 * levels);
    EXPECT_EQ(cone->get_num_inputs(), 1);
    EXPECT_EQ(cone->get_max_lut_depth(), 2 * levels);
    EXPECT_EQ(cone->get_min_lut_depth(), 2 * levels);
}

TEST(FlopCone, LongChainIsWalkedWithoutDeepRecursionOrWrapping) {
    FlopCctFixture t;
    // The count lies above 65535, so a depth or frag number kept in 16 bits would wrap. One stack
    // frame per LUT would also mean 100000 nested calls.
    const int n = 100000;
    MM_SIG* s = t.ibuf("s0");
    for (int i = 1; i <= n; ++i)
        s = t.lut(("s" + std::to_string(i)).c_str(), {s}, "<0>");
    t.flop("ff", s);
    std::unique_ptr<MA_MFFC> cone(MA_MFFC::find_mffc(t.cct, s));
    ASSERT_TRUE(cone);
    EXPECT_EQ(cone->get_num_frags(), n);
    EXPECT_EQ(cone->get_max_lut_depth(), n);
    EXPECT_EQ(cone->get_min_lut_depth(), n);
}

namespace {

// What the walk and the literal walk give, as text, and the walk's counts.
struct WALKS {
    std::string literal;
    std::string walk;
    MA_MFFC::WALK_STATS stats;
};

// Each walk starts on empty arrays of its own, because both read and extend what they are given.
// Skipping the literal walk is needed where it would take too long or, on a loop, not return.
WALKS both_walks(MM_SIG* root, bool with_literal = true) {
    WALKS w;
    auto text = [](std::int32_t depth, const DARRAY_FRAGS& frags, const DARRAY_SIGS& inputs) {
        std::string t = std::to_string(depth) + ":" + names(frags) + " /";
        for (std::int32_t i = 0; i < inputs.get_count(); ++i)
            t += std::string(" ") + inputs.get(i)->get_name();
        return t;
    };
    if (with_literal) {
        DARRAY_FRAGS frags(1);
        DARRAY_SIGS inputs(1);
        const std::int32_t depth = LiteralMffc::compute(root, &frags, &inputs);
        w.literal = text(depth, frags, inputs);
    }
    DARRAY_FRAGS frags(1);
    DARRAY_SIGS inputs(1);
    const std::int32_t depth = MA_MFFC::compute_mffc(root, &frags, &inputs, &w.stats);
    w.walk = text(depth, frags, inputs);
    return w;
}

// Levels x(k) = H(P(x(k+1)), ...) over an input buffer, k from levels - 1 down to 0:
// "diamond" H(P(x), Q(x)); "direct" H(P(x), x), which reaches x(k+1) again once all its
// loads are in the cone; "both" H(P(x), Q(x), x), where x(k+1) feeds outside the cone
// when P first reads it. Every LUT but P reads a buffer of its own as well, so that
// the inputs have an order to keep.
MM_SIG* stacked(FlopCctFixture& t, const std::string& shape, int levels) {
    MM_SIG* x = t.ibuf(("x" + std::to_string(levels)).c_str());
    for (int k = levels - 1; k >= 0; --k) {
        const std::string n = std::to_string(k);
        // The pin order matters: P comes first and the direct x after P and Q. That decides
        // whether x(k+1) is accepted at its first reading or only later.
        std::vector<MM_SIG*> ins{t.lut(("p" + n).c_str(), {x})};
        if (shape != "direct")
            ins.push_back(t.lut(("q" + n).c_str(), {x, t.ibuf(("b" + n).c_str())}));
        if (shape != "diamond")
            ins.push_back(x);
        ins.push_back(t.ibuf(("a" + n).c_str()));
        x = t.lut(("x" + n).c_str(), ins);
    }
    return x;
}

} // namespace

TEST(FlopCone, ReconvergentLevelsGiveTheLiteralResultWithoutWalkingEveryPath) {
    // The literal walk takes 2^levels walks on "direct" and "both"; this one a few per
    // level.
    for (const std::string shape : {"diamond", "direct", "both"}) {
        SCOPED_TRACE(shape);
        FlopCctFixture small;
        // Twelve levels keep the literal walk to about 2^12 = 4096 steps, so it can still be
        // compared in full.
        WALKS w = both_walks(stacked(small, shape, 12));
        EXPECT_EQ(w.walk, w.literal);
        for (int levels : {12, 200}) {
            FlopCctFixture t;
            const MA_MFFC::WALK_STATS s = both_walks(stacked(t, shape, levels), false).stats;
            // The bound grows with the levels, not the paths: 192 for 12 levels and 3200 for 200.
            // A walk that follows each path on the direct shape would exceed it at both sizes.
            EXPECT_LE(s.walked + s.replayed, 16 * levels) << levels << " levels";
            if (shape == "direct") {
                EXPECT_EQ(s.replayed, levels) << "each level's second reach is replayed";
            }
        }
    }
}

TEST(FlopCone, ReplaysMatchTheLiteralWalkOnRandomCones) {
    // Random cones with LUTs that read a signal both directly and through another LUT,
    // signals with two drivers or a driver that may not join, and loads outside.
    std::int64_t replayed = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        CellCctFixture t;
        // The offset keeps these generator seeds, 1001 to 1300, apart from the 1 to 300 of the
        // earlier random test.
        std::mt19937 rng(seed + 1000);
        std::vector<MM_SIG*> sigs;
        for (int i = 0; i < 3; ++i)
            sigs.push_back(t.ibuf(("s" + std::to_string(i)).c_str()));
        const int num_sigs = 8 + static_cast<int>(seed % 18);
        for (int i = 3; i < num_sigs; ++i) {
            const std::string name = "s" + std::to_string(i);
            MM_SIG* s = t.sig(name.c_str());
            for (int d = 0, drivers = rng() % 9 == 0 ? 2 : 1; d < drivers; ++d) {
                const std::string frag = name + "_" + std::to_string(d);
                if (rng() % 10 == 0) {
                    t.connect(t.out(t.cell(frag.c_str(), {})), s);
                    continue;
                }
                std::vector<MM_SIG*> ins(1 + rng() % 3);
                // Reading only from the last three signals makes direct and indirect reads of the
                // same signal frequent, which is what brings about replays.
                for (MM_SIG*& in : ins)
                    in = sigs[sigs.size() - 1 - rng() % std::min<std::size_t>(sigs.size(), 3)];
                MM_FRAG* f = t.lut_frag(frag.c_str(), static_cast<unsigned short>(ins.size()),
                                        CoverFixture::xor_of(ins.size()).c_str());
                for (std::size_t k = 0; k < ins.size(); ++k)
                    t.connect(t.in(f, static_cast<int>(k)), ins[k]);
                t.connect(t.out(f), s);
            }
            if (i + 1 < num_sigs && rng() % 7 == 0)
                t.obuf(s);
            sigs.push_back(s);
        }
        WALKS w = both_walks(sigs.back());
        EXPECT_EQ(w.walk, w.literal) << "seed " << seed;
        replayed += w.stats.replayed;
    }
    // Without this check the test could pass on netlists where no signal was reached twice,
    // leaving the replay path untried.
    EXPECT_GT(replayed, 0) << "no cone exercised a replay";
}

TEST(FlopCone, ALoopMetAgainOnItsOwnPathIsNotWalkedAgain) {
    // s = G(t, a), t = F(s): the walk from s meets s again below t.
    FlopCctFixture t;
    // The signal is created without a driver so that the LUT of t can read it first; lut_onto then
    // closes the loop.
    MM_SIG* s = t.sig("s");
    MM_SIG* u = t.lut("t", {s});
    t.lut_onto(s, {u, t.ibuf("a")});
    // The literal walk is left out because it would recurse from s to t and back without end. The
    // walk under test lists each LUT once and reports depth 2.
    EXPECT_EQ(both_walks(s, false).walk, "2: Ls Lt / a");
}
