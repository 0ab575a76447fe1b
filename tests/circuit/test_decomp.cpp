// Splitting the logical blocks behind a decomposed look-up table: the single-gate
// split, the cut of a cone of gates, and the refusals that leave the blocks whole.
// Every test installs the expanded view's tag manager, so each runs in its own process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "basmmanno.h"
#include "basmmbdd.h"
#include "basmmdecomp.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmtmgr.h"
#include "basmmwalk.h"
#include "cct_fixture.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "qdm/qdm_builder.h"
#include "qdm/qdm_io.h"
#include "test_scale.h"

namespace {

constexpr int BUF = Qdh_PrimBlock::PRIM_BUF;
constexpr int AND = Qdh_PrimBlock::PRIM_AND;
constexpr int OR = Qdh_PrimBlock::PRIM_OR;
constexpr int XOR = Qdh_PrimBlock::PRIM_XOR;
constexpr int VCC = Qdh_PrimBlock::PRIM_VCC;
constexpr int GND = Qdh_PrimBlock::PRIM_GND;

// A logical pin as a frag pin refers to it; a null block means no reference.
struct REF {
    Qdm_Block* blk = nullptr;
    unsigned short idx = 0;
    bool inv = false;
};

// A logical view built with the design-database builder, and a circuit whose LUTs
// carry annotations and pin references into it. Build the view, call ready(), then
// make LUTs: each LUT's function is what the view computes from its inputs.
struct DecompFixture {
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("d"), "EXPANDED");
    Qdm_Block* top = b.top(view, "d");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_TagManager tags{view};
    CctFixture c;

    // ---- the view
    Qdm_Block* gate(const char* name, int type, int inputs, Qdm_Block* parent = nullptr) {
        return b.prim(parent ? parent : top, name, type, inputs);
    }
    // A net at the top (or in the given block) on the pins (block, index).
    Qdm_Signal* net(const char* name, std::vector<std::pair<Qdm_Block*, int>> pins,
                    Qdm_Block* owner = nullptr) {
        Qdm_Signal* s = b.signal(owner ? owner : top, name);
        for (auto& [blk, i] : pins)
            b.connect(s, blk->GetPin(i));
        return s;
    }
    void ready() {
        tags.SynchronizeView(Qdh_TagManager::BLOCK);
        tags.SynchronizeView(Qdh_TagManager::NETWORK);
        Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(&tags);
        auto* design = new Qdh_PrimDesign(&ctx, view->GetDesign()); // the context owns it
        design->SpecializeView(view);
        c.nug->set_lnd(design);
    }
    Qdh_PrimBlock* prim(Qdm_Block* blk) { return QdmResolve(&ctx, blk); }
    static std::uint32_t tag(const Qdm_Block* blk) {
        return static_cast<std::uint32_t>(Qdh_TagManager::GetTag(blk));
    }

    // ---- evaluating the view
    // Net values: the given ones, else the value of the leaf gate driving the net.
    // An input on no net, or on a net nothing gives or drives, takes the gate's
    // neutral value, as a dangling input does.
    std::map<const Qdm_Network*, bool> given;

    int value(const Qdm_Network* n, int depth = 0) {
        if (depth > 200) {
            ADD_FAILURE() << "combinational loop in the view";
            return 0;
        }
        if (auto it = given.find(n); it != given.end())
            return it->second;
        int result = -1;
        qdm_walk_blocks(top, [&](Qdm_Block* blk) {
            if (result >= 0 || blk->GetPrimType() < 0 || blk->GetNumBlocks() > 0)
                return;
            for (Qdm_Pin* pin : blk->pins())
                if (pin->GetDirection() != Qdm_Pin::PIN_INPUT && pin->GetSignal() &&
                    pin->GetSignal()->GetNetwork() == n)
                    result = eval_gate(blk, depth);
        });
        return result;
    }
    int eval_gate(Qdm_Block* blk, int depth) {
        const int type = blk->GetPrimType();
        int ones = 0;
        bool out_inv = false;
        for (Qdm_Pin* pin : blk->pins()) {
            if (pin->GetDirection() != Qdm_Pin::PIN_INPUT) {
                out_inv = out_inv != pin->IsInverted();
                continue;
            }
            const int v = pin->GetSignal() ? value(pin->GetSignal()->GetNetwork(), depth + 1) : -1;
            ones += v < 0 ? type == AND : (v != 0) != pin->IsInverted();
        }
        const int n_in = blk->GetNumPins() - 1;
        bool r = false;
        switch (type) {
        case BUF:
        case Qdh_PrimBlock::PRIM_CLKBUF:
        case OR:
            r = ones > 0;
            break;
        case AND:
            r = ones == n_in;
            break;
        case XOR:
            r = ones % 2 == 1;
            break;
        case VCC:
            r = true;
            break;
        default:
            break;
        }
        return r != out_inv;
    }
    const Qdm_Network* net_of(const MM_PINREF* ref) {
        Qdm_Block* blk = tags.FindBlock(ref->get_logblk_tag());
        if (!blk) {
            ADD_FAILURE() << "reference to an unknown block tag " << ref->get_logblk_tag();
            return nullptr;
        }
        Qdm_Signal* s = blk->GetPin(ref->get_lndpin_idx())->GetSignal();
        return s ? s->GetNetwork() : nullptr;
    }
    std::vector<MM_PINREF*> refs(MM_PIN* pin) { return mm_collect(mm_pinrefs(pin)); }
    // The logical pins a frag pin refers to, as (block name, index, inverted).
    std::vector<std::string> ref_names(MM_PIN* pin) {
        std::vector<std::string> out;
        for (MM_PINREF* r : refs(pin)) {
            Qdm_Block* blk = tags.FindBlock(r->get_logblk_tag());
            out.push_back(std::string(blk ? blk->GetHierName() : "?") + "." +
                          std::to_string(r->get_lndpin_idx()) + (r->is_phys_inv() ? "~" : ""));
        }
        return out;
    }
    // Gives the nets the pin refers to the value the pin carries.
    void give(MM_PIN* pin, bool v) {
        for (MM_PINREF* r : refs(pin))
            if (const Qdm_Network* n = net_of(r))
                given[n] = v != (r->is_phys_inv() != 0);
    }
    // Whether the logical view computes, at every net the pin refers to, the value v.
    bool agrees(MM_PIN* pin, bool v) {
        bool ok = true;
        for (MM_PINREF* r : refs(pin))
            if (const Qdm_Network* n = net_of(r))
                ok = ok && value(n) == (v != (r->is_phys_inv() != 0));
        return ok;
    }

    // ---- the circuit
    MM_BDD_FUNC* func(MM_FRAG* f) { return MM_LUT_NUGGET::cast(c.nug->get_nugget(f))->get_func(); }
    static bool eval_lut(MM_BDD_FUNC* f, const std::vector<bool>& x) {
        MM_BDD_NODE* n = f->get_top();
        while (!n->is_terminal())
            n = x.at(n->get_idx()) ? n->get_if_child() : n->get_else_child();
        return n->is_one();
    }
    // The function the view computes at out from the logical pins ins.
    MM_BDD_FUNC* view_function(const std::vector<REF>& ins, REF out) {
        const auto n = static_cast<unsigned short>(ins.size());
        auto* f = new MM_BDD_FUNC();
        for (unsigned m = 0; m < (1u << n); ++m) {
            given.clear();
            for (unsigned short i = 0; i < n; ++i)
                if (ins[i].blk && ins[i].blk->GetPin(ins[i].idx)->GetSignal())
                    given[ins[i].blk->GetPin(ins[i].idx)->GetSignal()->GetNetwork()] =
                        ((m >> i) & 1) != ins[i].inv;
            Qdm_Signal* os = out.blk->GetPin(out.idx)->GetSignal();
            if ((value(os->GetNetwork()) != 0) == out.inv)
                continue;
            auto* minterm = new MM_BDD_FUNC();
            minterm->complement();
            for (unsigned short i = 0; i < n; ++i) {
                auto* lit = new MM_BDD_FUNC(static_cast<int>(i));
                if (!((m >> i) & 1))
                    lit->complement();
                minterm->binary_op(8, lit);
            }
            f->binary_op(14, minterm);
        }
        return f;
    }
    // A LUT on the logical pins ins, whose output refers to out, annotated with blocks;
    // its function is the given equation, or else what the view computes.
    MM_FRAG* lut(const char* name, std::vector<REF> ins, REF out, std::vector<Qdm_Block*> blocks,
                 const char* eqn = nullptr) {
        const auto n = static_cast<unsigned short>(ins.size());
        MM_BDD_FUNC* f = eqn ? MM_BDD_FUNC::read_from_name(eqn) : view_function(ins, out);
        f->expand_vars(n);
        MM_FRAG* frag = c.nug->create_frag(new MM_LUT_NUGGET(f));
        c.name_frag(frag, name);
        c.nug->add_frag(frag);
        for (unsigned short i = 0; i < n; ++i)
            if (ins[i].blk)
                c.nug->get_nugget(c.in(frag, i))
                    ->add_pinref(tag(ins[i].blk), ins[i].idx, ins[i].inv);
        c.nug->get_nugget(c.out(frag))->add_pinref(tag(out.blk), out.idx, out.inv);
        auto* anno = new MM_ANNO(frag, prim(blocks[0]));
        for (std::size_t i = 1; i < blocks.size(); ++i)
            anno->add_logblk(prim(blocks[i]));
        c.nug->get_nugget(frag)->set_anno(anno);
        c.nug->add_anno(anno);
        return frag;
    }
    // What the LUT decomposition does before it splits the logical blocks: the
    // function split, and the references of the first n inputs moved to the new frag.
    MM_FRAG* split(MM_FRAG* old, unsigned short n) {
        MM_LUT_NUGGET* nugget = MM_LUT_NUGGET::cast(c.nug->get_nugget(old));
        EXPECT_TRUE(nugget->can_decompose(n));
        MM_FRAG* bound = c.nug->create_frag(nugget->decompose(n));
        for (unsigned short i = 0; i < n; ++i) {
            MM_PIN_NUGGET* from = c.nug->get_nugget(c.in(old, i));
            for (MM_PINREF* r : refs(c.in(old, i)))
                c.nug->get_nugget(c.in(bound, i))->add_pinref(r);
            from->remove_all_pinrefs();
        }
        return bound;
    }
    // The bound frag joins the circuit, as the LUT decomposition then does.
    void adopt(MM_FRAG* bound, const char* name) {
        c.name_frag(bound, name);
        c.nug->add_frag(bound);
    }
    // Splits old at n and returns the bound frag, which joins the circuit.
    MM_FRAG* decompose(MM_FRAG* old, unsigned short n, const char* name, Qdm_Signal** cut) {
        MM_FRAG* bound = split(old, n);
        *cut = c.nug->decompose_logblks(bound, old, name);
        adopt(bound, (std::string(old->get_name()) + "_b").c_str());
        return bound;
    }

    // The oracle: over every value of the circuit's inputs, bound feeding input 0 of
    // free gives at free's output what the view gives at the net that output refers
    // to, and bound's output agrees with its net too.
    void expect_oracle(MM_FRAG* bound, MM_FRAG* free) {
        std::vector<MM_PIN*> inputs;
        for (std::int32_t i = 0; bound && i < bound->get_num_in_pins(); ++i)
            inputs.push_back(c.in(bound, i));
        for (std::int32_t i = bound ? 1 : 0; i < free->get_num_in_pins(); ++i)
            inputs.push_back(c.in(free, i));
        for (unsigned m = 0; m < (1u << inputs.size()); ++m) {
            given.clear();
            std::vector<bool> x;
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                x.push_back((m >> i) & 1);
                give(inputs[i], x.back());
            }
            std::vector<bool> fx(x);
            if (bound) {
                const auto nb = static_cast<std::size_t>(bound->get_num_in_pins());
                const bool bv = eval_lut(func(bound), {x.begin(), x.begin() + nb});
                EXPECT_TRUE(agrees(c.out(bound), bv)) << free->get_name() << " cut, m=" << m;
                fx.assign(x.begin() + nb, x.end());
                fx.insert(fx.begin(), bv);
            }
            EXPECT_TRUE(agrees(c.out(free), eval_lut(func(free), fx)))
                << free->get_name() << " output, m=" << m;
        }
    }

    std::vector<std::string> anno_blocks(MM_FRAG* f) {
        std::vector<std::string> out;
        MM_ANNO* a = f->get_anno();
        for (Qdh_PrimBlock* blk : mm_logblks(a))
            out.push_back(blk->GetNativeQdmBlock()->GetHierName());
        return out;
    }
    std::vector<std::string> children(Qdm_Block* blk) {
        std::vector<std::string> out;
        for (Qdm_Block* child : blk->blocks())
            out.push_back(std::string(child->GetName()) + "/" +
                          std::to_string(child->GetPrimType()) + "/" +
                          std::to_string(child->GetNumPins() - 1) +
                          (Qdh_TagManager::GetTag(child) ? "" : "/untagged"));
        return out;
    }
    // The signals inside blk whose network has no tag.
    std::vector<std::string> untagged_signals(Qdm_Block* blk) {
        std::vector<std::string> out;
        for (Qdm_Signal* s : blk->signals())
            if (!Qdh_TagManager::GetTag(s->GetNetwork()))
                out.push_back(s->GetName());
        return out;
    }
};

using S = std::vector<std::string>;

// An n-input gate on its own nets i0.., driving net o; returns the gate.
Qdm_Block* lone_gate(DecompFixture& t, const char* name, int type, int n, Qdm_Block* parent) {
    Qdm_Block* g = t.gate(name, type, n, parent);
    for (int i = 0; i < n; ++i)
        t.net((std::string(name) + "_i" + std::to_string(i)).c_str(), {{g, i}}, parent);
    t.net((std::string(name) + "_o").c_str(), {{g, n}}, parent);
    return g;
}

TEST(DecompSingle, AndFourSplitsIntoABoundAndAFreeGate) {
    DecompFixture t;
    Qdm_Block* u1 = t.b.block(t.top, "u1");
    Qdm_Block* g = lone_gate(t, "g", AND, 4, u1);
    t.ready();
    MM_FRAG* old = t.lut("g", {{g, 0}, {g, 1}, {g, 2}, {g, 3}}, {g, 4}, {g});
    t.expect_oracle(nullptr, old);

    Qdm_Signal* cut = nullptr;
    MM_FRAG* bound = t.decompose(old, 2, "u1/g/mid", &cut);
    ASSERT_NE(cut, nullptr);
    EXPECT_STREQ(cut->GetName(), "mid");
    EXPECT_EQ(cut->GetBlock(), g);
    EXPECT_EQ(t.children(g), (S{"bound/2/2", "free/2/3"}));
    EXPECT_EQ(t.ref_names(t.c.in(bound, 0)), S{"u1/g/bound.0"});
    EXPECT_EQ(t.ref_names(t.c.in(bound, 1)), S{"u1/g/bound.1"});
    EXPECT_EQ(t.ref_names(t.c.out(bound)), S{"u1/g/bound.2"});
    EXPECT_EQ(t.ref_names(t.c.in(old, 0)), S{"u1/g/free.2"});
    EXPECT_EQ(t.ref_names(t.c.in(old, 1)), S{});
    EXPECT_EQ(t.ref_names(t.c.in(old, 2)), S{"u1/g/free.0"});
    EXPECT_EQ(t.ref_names(t.c.in(old, 3)), S{"u1/g/free.1"});
    EXPECT_EQ(t.ref_names(t.c.out(old)), S{"u1/g/free.3"});
    EXPECT_EQ(t.anno_blocks(bound), S{"u1/g/bound"});
    EXPECT_STREQ(bound->get_anno()->get_type(), "default");
    EXPECT_EQ(t.anno_blocks(old), S{"u1/g/free"});
    t.expect_oracle(bound, old);
    EXPECT_CCT_OK(t.c.cct);
}

// The whole LUT decomposition: the function split, the logical split and the
// circuit edits, which name the bound frag after the view's new block and the cut
// after the view's new net, or after the given name when the circuit has those.
TEST(DecompSingle, DecomposeLutNamesTheFragAndTheCutAfterTheSplitView) {
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "names taken" : "names free");
        DecompFixture t;
        Qdm_Block* u1 = t.b.block(t.top, "u1");
        Qdm_Block* g = lone_gate(t, "g", AND, 4, u1);
        t.ready();
        MM_FRAG* old = t.lut("g", {{g, 0}, {g, 1}, {g, 2}, {g, 3}}, {g, 4}, {g});
        std::vector<MM_SIG*> ins;
        for (const char* name : {"i0", "i1", "i2", "i3"}) {
            ins.push_back(t.c.sig(name));
            t.c.connect(t.c.in(old, static_cast<int>(ins.size()) - 1), ins.back());
        }
        t.c.connect(t.c.out(old), t.c.sig("o"));
        if (taken) {
            t.c.frag("bound", {}, {});
            t.c.sig("u1/g/cut");
        }

        MM_FRAG* bound = t.c.cct->decompose_lut(old, 2, "cut");
        ASSERT_NE(bound, nullptr);
        EXPECT_STREQ(bound->get_name(), taken ? "cut" : "bound");
        EXPECT_EQ(t.c.cct->find_frag_by_name(bound->get_name()), bound);
        MM_SIG* cut = t.c.out(bound)->get_sig();
        ASSERT_NE(cut, nullptr);
        EXPECT_STREQ(cut->get_name(), taken ? "cut" : "u1/g/cut");
        EXPECT_EQ(t.c.in(bound, 0)->get_sig(), ins[0]);
        EXPECT_EQ(t.c.in(bound, 1)->get_sig(), ins[1]);
        // The free frag reads the cut and keeps only the inputs it uses.
        ASSERT_EQ(old->get_num_in_pins(), 3);
        EXPECT_EQ(t.c.in(old, 0)->get_sig(), cut);
        EXPECT_EQ(t.c.in(old, 1)->get_sig(), ins[2]);
        EXPECT_EQ(t.c.in(old, 2)->get_sig(), ins[3]);
        EXPECT_EQ(t.children(g), (S{"bound/2/2", "free/2/3"}));
        EXPECT_EQ(t.ref_names(t.c.out(bound)), S{"u1/g/bound.2"});
        EXPECT_EQ(t.ref_names(t.c.in(old, 0)), S{"u1/g/free.2"});
        EXPECT_EQ(t.anno_blocks(bound), S{"u1/g/bound"});
        EXPECT_EQ(t.anno_blocks(old), S{"u1/g/free"});
        t.expect_oracle(bound, old);
        EXPECT_CCT_OK(t.c.cct);
    }
}

// Single gates with inverted logical pins, physically inverted references, pins no frag
// pin refers to and dangling inputs: after the split, the view still computes the circuit,
// and every network inside the split gate, a dangling input's too, has a tag.
TEST(DecompSingle, InversionsAndDanglingInputsKeepTheViewInStepWithTheCircuit) {
    DecompFixture t;
    struct CASE {
        const char* name;
        int type;
        int inputs;
        std::vector<int> inverted_pins; // logical inversion marks (index inputs = output)
        std::vector<int> phys_inv;      // frag inputs whose reference is physically inverted
        std::vector<int> unreferenced;  // gate inputs on no net and no frag pin
        unsigned short n;               // bound inputs
        int bound_inputs, free_inputs;  // of the new gates
    };
    const std::vector<CASE> cases = {
        {"and_first_inverted", AND, 4, {0}, {}, {}, 2, 2, 3},
        {"and_both_inverted", AND, 4, {0, 1}, {}, {}, 2, 2, 3},
        {"and_phys_inverted", AND, 4, {}, {1}, {}, 2, 2, 3},
        {"and_out_inverted", AND, 3, {3}, {0}, {}, 2, 2, 2},
        {"or_dangling", OR, 4, {2}, {}, {3}, 2, 3, 2},
        {"and_dangling", AND, 4, {}, {}, {1}, 2, 3, 2},
        {"xor_inverted", XOR, 4, {1, 4}, {2}, {}, 3, 3, 2},
        {"or_three_of_five", OR, 5, {0, 5}, {0, 3}, {}, 3, 3, 3},
    };
    std::vector<Qdm_Block*> gates;
    for (const CASE& k : cases) {
        Qdm_Block* g = t.gate(k.name, k.type, k.inputs);
        for (int i = 0; i < k.inputs; ++i)
            if (std::find(k.unreferenced.begin(), k.unreferenced.end(), i) == k.unreferenced.end())
                t.net((std::string(k.name) + std::to_string(i)).c_str(), {{g, i}});
        t.net((std::string(k.name) + "_o").c_str(), {{g, k.inputs}});
        for (int p : k.inverted_pins)
            g->GetPin(p)->SetInverted(true);
        gates.push_back(g);
    }
    t.ready();
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const CASE& k = cases[c];
        Qdm_Block* g = gates[c];
        std::vector<REF> ins;
        for (int i = 0; i < k.inputs; ++i) {
            if (std::find(k.unreferenced.begin(), k.unreferenced.end(), i) != k.unreferenced.end())
                continue;
            const bool inv = std::find(k.phys_inv.begin(), k.phys_inv.end(),
                                       static_cast<int>(ins.size())) != k.phys_inv.end();
            ins.push_back({g, static_cast<unsigned short>(i), inv});
        }
        MM_FRAG* old = t.lut(k.name, ins, {g, static_cast<unsigned short>(k.inputs)}, {g});
        Qdm_Signal* cut = nullptr;
        MM_FRAG* bound = t.decompose(old, k.n, "cut", &cut);
        ASSERT_NE(cut, nullptr) << k.name;
        EXPECT_EQ(t.children(g),
                  (S{"bound/" + std::to_string(k.type) + "/" + std::to_string(k.bound_inputs),
                     "free/" + std::to_string(k.type) + "/" + std::to_string(k.free_inputs)}))
            << k.name;
        EXPECT_EQ(t.untagged_signals(g), S{}) << k.name;
        t.expect_oracle(bound, old);
    }
}

// Gate inputs the table no longer reads: one on a constant net (the table folded the
// constant in) and one on the net of another input (the table merged the two pins).
// The bound gate reads only what the bound frag does, or constants, its value with
// every bound input 0 counts each constant as it is, and the cut net is tagged.
TEST(DecompSingle, ConstantsAndMergedPinsKeepTheViewInStepWithTheCircuit) {
    DecompFixture t;
    struct CASE {
        const char* name;
        int type;
        std::vector<const char*> nets; // per input: "" a net of its own, else a shared net
        std::vector<int> inverted;     // logical inversion marks (index inputs = output)
        std::vector<int> unreferenced; // inputs no frag pin refers to
        int bound_inputs, free_inputs;
    };
    const std::vector<CASE> cases = {
        {"or_inverted_vcc", OR, {"", "", "vcc", ""}, {2}, {2}, 3, 2},
        {"and_vcc", AND, {"", "", "", "vcc"}, {}, {3}, 3, 2},
        {"xor_vcc", XOR, {"", "vcc", "", ""}, {}, {1}, 3, 2},
        {"xor_two_constants", XOR, {"", "", "vcc", "gnd", ""}, {2, 3}, {2, 3}, 4, 2},
        {"and_merged_into_free", AND, {"", "", "m", "", "m"}, {1}, {4}, 2, 4},
        {"or_merged_into_bound", OR, {"m", "", "m", ""}, {3}, {2}, 3, 2},
        {"xor_merged_pair", XOR, {"", "", "m", "m", ""}, {3}, {2, 3}, 4, 2},
    };
    std::vector<Qdm_Block*> gates;
    for (const CASE& k : cases) {
        const std::string n = k.name;
        const int inputs = static_cast<int>(k.nets.size());
        Qdm_Block* g = t.gate(k.name, k.type, inputs);
        std::map<std::string, Qdm_Signal*> shared;
        for (int i = 0; i < inputs; ++i) {
            const std::string net = k.nets[i];
            if (net.empty()) {
                t.net((n + std::to_string(i)).c_str(), {{g, i}});
            } else if (shared.count(net)) {
                t.b.connect(shared[net], g->GetPin(i));
            } else if (net == "vcc" || net == "gnd") {
                Qdm_Block* c = t.gate((n + "_" + net).c_str(), net == "vcc" ? VCC : GND, 0);
                shared[net] = t.net((n + "_" + net + "_o").c_str(), {{c, 0}, {g, i}});
            } else {
                shared[net] = t.net((n + "_" + net).c_str(), {{g, i}});
            }
        }
        t.net((n + "_o").c_str(), {{g, inputs}});
        for (int p : k.inverted)
            g->GetPin(p)->SetInverted(true);
        gates.push_back(g);
    }
    t.ready();
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const CASE& k = cases[c];
        SCOPED_TRACE(k.name);
        Qdm_Block* g = gates[c];
        const int inputs = static_cast<int>(k.nets.size());
        std::vector<REF> ins;
        for (int i = 0; i < inputs; ++i)
            if (std::find(k.unreferenced.begin(), k.unreferenced.end(), i) == k.unreferenced.end())
                ins.push_back({g, static_cast<unsigned short>(i)});
        MM_FRAG* old = t.lut(k.name, ins, {g, static_cast<unsigned short>(inputs)}, {g});
        Qdm_Signal* cut = nullptr;
        MM_FRAG* bound = t.decompose(old, 2, "cut", &cut);
        ASSERT_NE(cut, nullptr);
        EXPECT_NE(Qdh_TagManager::GetTag(cut->GetNetwork()), 0);
        EXPECT_EQ(t.children(g),
                  (S{"bound/" + std::to_string(k.type) + "/" + std::to_string(k.bound_inputs),
                     "free/" + std::to_string(k.type) + "/" + std::to_string(k.free_inputs)}));
        t.expect_oracle(bound, old);
    }
}

// An input that leaves its block through a port unconnected outside dangles: it counts
// as 1 in an AND, so with both bound inputs inverted the bound gate's zero value is 1.
TEST(DecompSingle, AnInputLeavingItsBlockThroughAnOpenPortDangles) {
    DecompFixture t;
    Qdm_Block* h = t.b.block(t.top, "h");
    Qdm_Pin* port = t.b.pin(h, "P", Qdm_Pin::PIN_INPUT);
    Qdm_Block* g = t.gate("g", AND, 4, h);
    for (int i = 0; i < 3; ++i)
        t.net(("i" + std::to_string(i)).c_str(), {{g, i}}, h);
    Qdm_Signal* open = t.net("open", {{g, 3}}, h);
    t.b.connect(open, port);
    t.net("o", {{g, 4}}, h);
    g->GetPin(0)->SetInverted(true);
    g->GetPin(1)->SetInverted(true);
    t.ready();
    MM_FRAG* old = t.lut("g", {{g, 0}, {g, 1}, {g, 2}}, {g, 4}, {g});
    Qdm_Signal* cut = nullptr;
    MM_FRAG* bound = t.decompose(old, 2, "cut", &cut);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(t.children(g), (S{"bound/2/3", "free/2/2"}));
    EXPECT_EQ(t.eval_lut(t.func(bound), {false, false}), true);
    t.expect_oracle(bound, old);
}

TEST(DecompSingle, GatesMadeInsideAPrimitiveSurviveWritingAndReading) {
    DecompFixture t;
    Qdm_Block* g = lone_gate(t, "g", XOR, 3, nullptr);
    g->GetPin(1)->SetInverted(true);
    t.b.prop(g->GetPin(1), "KEEP", "yes");
    t.ready();
    MM_FRAG* old = t.lut("g", {{g, 0}, {g, 1}, {g, 2}}, {g, 3}, {g});
    Qdm_Signal* cut = nullptr;
    t.decompose(old, 2, "g/mid", &cut);
    ASSERT_NE(cut, nullptr);
    std::string text, again, error;
    ASSERT_TRUE(qdm_write_text(t.b.get_qdm()->GetNativeQdm(), &text, &error)) << error;
    Qdm* copy = Qdm_Builder::FromJson(text.c_str());
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(qdm_write_text(copy->GetNativeQdm(), &again, &error)) << error;
    EXPECT_EQ(again, text);
    Qdm_Block* top =
        copy->GetNativeQdm()->GetDesignItr().Next()->GetViewByName("EXPANDED")->GetBlock();
    Qdm_Block* g2 = top->blocks().at(0);
    EXPECT_EQ(t.children(g2), (S{"bound/4/2", "free/4/2"}));
    Qdm_Pin* moved = g2->blocks().at(0)->GetPin(1);
    EXPECT_TRUE(moved->IsInverted());
    EXPECT_NE(moved->GetPropertyByName("KEEP"), nullptr);
    EXPECT_EQ(moved->GetSignal(), g2->GetPin(1)->GetChildSignal());
    EXPECT_EQ(moved->GetSignal()->GetNetwork(), g2->GetPin(1)->GetSignal()->GetNetwork());
    delete copy;
}

TEST(DecompSingle, CutSignalNamesComeFromTheNameBelowTheBlock) {
    DecompFixture t;
    Qdm_Block* top_blk = t.b.block(t.top, "top");
    Qdm_Block* u1 = t.b.block(top_blk, "u1"); // named top/u1
    Qdm_Block* m = t.b.block(t.top, "m");
    struct CASE {
        Qdm_Block* parent;
        const char* name;
        const char* want;
    };
    const std::vector<CASE> cases = {
        {u1, "top/u1/carry", "carry"}, {u1, "TOP/U1/carry", "carry"}, {m, "carry/x", "x"},
        {m, "carry", "carry"},         {u1, "top/u1x/c", "c"},        {u1, "top/u1", "u1"},
    };
    std::vector<Qdm_Block*> gates;
    for (std::size_t i = 0; i < cases.size(); ++i)
        gates.push_back(lone_gate(t, ("g" + std::to_string(i)).c_str(), AND, 3, cases[i].parent));
    t.ready();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Qdm_Block* g = gates[i];
        MM_FRAG* old =
            t.lut(("g" + std::to_string(i)).c_str(), {{g, 0}, {g, 1}, {g, 2}}, {g, 3}, {g});
        Qdm_Signal* cut = nullptr;
        t.decompose(old, 2, cases[i].name, &cut);
        ASSERT_NE(cut, nullptr) << cases[i].name;
        EXPECT_STREQ(cut->GetName(), cases[i].want) << cases[i].name;
    }
}

TEST(DecompRefusal, BlocksStayWholeWithoutADefaultAnnotationOrASimpleCone) {
    DecompFixture t;
    Qdm_Block* grouped = lone_gate(t, "grouped", AND, 3, nullptr);
    // A clock buffer is not a gate the cut can work with.
    Qdm_Block* clk = t.gate("clk", Qdh_PrimBlock::PRIM_CLKBUF, 1);
    Qdm_Block* gated = t.gate("gated", AND, 3);
    t.net("clk_i", {{clk, 0}});
    t.net("clk_o", {{clk, 1}, {gated, 0}});
    t.net("gated_b", {{gated, 1}});
    t.net("gated_c", {{gated, 2}});
    t.net("gated_o", {{gated, 3}});
    // Two blocks of the annotation drive what the free frag's output refers to.
    Qdm_Block* d1 = lone_gate(t, "d1", AND, 2, nullptr);
    Qdm_Block* d2 = t.gate("d2", AND, 2);
    t.net("d2_a", {{d2, 0}});
    t.net("d2_b", {{d2, 1}});
    t.net("d2_o", {{d2, 2}});
    // XOR(XOR(a, b), c) with a and c bound: no node gathers every bound path.
    Qdm_Block* inner = t.gate("inner", XOR, 2);
    Qdm_Block* outer = t.gate("outer", XOR, 2);
    t.net("xa", {{inner, 0}});
    t.net("xb", {{inner, 1}});
    t.net("xi", {{inner, 2}, {outer, 0}});
    t.net("xc", {{outer, 1}});
    t.net("xo", {{outer, 2}});
    t.ready();

    MM_FRAG* g =
        t.lut("grouped", {{grouped, 0}, {grouped, 1}, {grouped, 2}}, {grouped, 3}, {grouped});
    t.c.nug->get_annos()->set_anno_type(g->get_anno(), "GROUP");
    MM_FRAG* f = t.lut("gated", {{clk, 0}, {gated, 1}, {gated, 2}}, {gated, 3}, {gated, clk});
    MM_FRAG* d = t.lut("d", {{d1, 0}, {d1, 1}, {d2, 0}}, {d1, 2}, {d1, d2});
    t.c.nug->get_nugget(t.c.out(d))->add_pinref(DecompFixture::tag(d2), 2, 0);
    MM_FRAG* x = t.lut("x", {{inner, 0}, {outer, 1}, {inner, 1}}, {outer, 2}, {inner, outer});
    for (MM_FRAG* old : {g, f, d, x}) {
        const S before = t.anno_blocks(old);
        const std::size_t num_annos = t.c.nug->get_annos()->get_num_annos();
        Qdm_Signal* cut = nullptr;
        MM_FRAG* bound = t.decompose(old, 2, "cut", &cut);
        EXPECT_EQ(cut, nullptr) << old->get_name();
        EXPECT_EQ(bound->get_anno(), nullptr) << old->get_name();
        EXPECT_EQ(t.anno_blocks(old), before) << old->get_name();
        EXPECT_EQ(t.c.nug->get_annos()->get_num_annos(), num_annos);
        EXPECT_EQ(t.ref_names(t.c.in(old, 0)), S{}) << old->get_name();
    }
    EXPECT_EQ(t.children(grouped), S{});
    EXPECT_EQ(t.children(inner), S{});
    EXPECT_EQ(t.children(outer), S{});
}

TEST(DecompCone, AConeOfBoundInputsMovesWholeToTheBoundFrag) {
    DecompFixture t;
    Qdm_Block* and_g = t.gate("and", AND, 2);
    Qdm_Block* or_g = t.gate("or", OR, 2);
    t.net("a", {{and_g, 0}});
    t.net("b", {{and_g, 1}});
    Qdm_Signal* mid = t.net("mid", {{and_g, 2}, {or_g, 0}});
    t.net("c", {{or_g, 1}});
    t.net("o", {{or_g, 2}});
    t.ready();
    MM_FRAG* old = t.lut("o", {{and_g, 0}, {and_g, 1}, {or_g, 1}}, {or_g, 2}, {or_g, and_g});

    Qdm_Signal* cut = nullptr;
    MM_FRAG* bound = t.decompose(old, 2, "cut", &cut);
    EXPECT_EQ(cut, mid);
    EXPECT_EQ(t.ref_names(t.c.out(bound)), S{"and.2"});
    EXPECT_EQ(t.ref_names(t.c.in(old, 0)), S{"or.0"});
    EXPECT_EQ(t.ref_names(t.c.in(bound, 0)), S{"and.0"});
    EXPECT_EQ(t.anno_blocks(bound), S{"and"});
    EXPECT_STREQ(bound->get_anno()->get_type(), "default");
    EXPECT_EQ(t.anno_blocks(old), S{"or"});
    EXPECT_EQ(t.children(and_g), S{});
    t.expect_oracle(bound, old);
}

TEST(DecompCone, AMixedCutGateIsSplitAndTheConesOfItsInputsMove) {
    DecompFixture t;
    Qdm_Block* or_g = t.gate("or", OR, 3);
    Qdm_Block* and_g = t.gate("and", AND, 2);
    t.net("a", {{or_g, 0}});
    t.net("b", {{or_g, 1}});
    t.net("c", {{and_g, 0}});
    t.net("d", {{and_g, 1}});
    t.net("cd", {{and_g, 2}, {or_g, 2}});
    t.net("o", {{or_g, 3}});
    t.ready();
    MM_FRAG* old =
        t.lut("o", {{or_g, 0}, {or_g, 1}, {and_g, 0}, {and_g, 1}}, {or_g, 3}, {or_g, and_g});

    Qdm_Signal* cut = nullptr;
    MM_FRAG* bound = t.decompose(old, 2, "o/ab", &cut);
    ASSERT_NE(cut, nullptr);
    EXPECT_STREQ(cut->GetName(), "ab");
    EXPECT_EQ(t.children(or_g), (S{"bound/3/2", "free/3/2"}));
    EXPECT_EQ(t.ref_names(t.c.in(bound, 1)), S{"or/bound.1"});
    EXPECT_EQ(t.ref_names(t.c.out(bound)), S{"or/bound.2"});
    EXPECT_EQ(t.ref_names(t.c.in(old, 0)), S{"or/free.1"});
    EXPECT_EQ(t.ref_names(t.c.in(old, 2)), S{"and.0"});
    EXPECT_EQ(t.ref_names(t.c.out(old)), S{"or/free.2"});
    // The AND feeds the free side: it stays with the free frag, which computes it.
    EXPECT_EQ(t.anno_blocks(bound), S{"or/bound"});
    EXPECT_EQ(t.anno_blocks(old), (S{"and", "or/free"}));
    t.expect_oracle(bound, old);
}

// Cones with inverted pins, buffers, constants and physically inverted references: the
// function is kept, and the bound frag computes the cut net.
TEST(DecompCone, ConeVariantsKeepTheViewInStepWithTheCircuit) {
    DecompFixture t;
    struct CASE {
        const char* name;
        int cut_type, root_type;
        std::vector<int> inverted; // pins of the cut gate (its output is pin 2)
        bool with_vcc;             // a VCC on a third input of the cut gate
        bool with_buf;             // a buffer between the cut and the root
        bool phys_inv;             // both bound references physically inverted
        bool vcc_outside = false;  // the VCC is none of the table's blocks (it was folded in)
    };
    const std::vector<CASE> cases = {
        {"plain", AND, OR, {}, false, false, false},
        {"and_vcc_outside", AND, OR, {0, 1}, true, false, false, true},
        {"xor_vcc_outside", XOR, OR, {}, true, false, false, true},
        {"inverted_in", AND, OR, {0}, false, false, false},
        {"inverted_out", OR, AND, {2}, false, false, false},
        {"xor_vcc", XOR, OR, {}, true, false, false},
        {"and_vcc_buf", AND, XOR, {1}, true, true, false},
        {"phys_inv", AND, OR, {}, false, false, true},
    };
    std::vector<std::vector<Qdm_Block*>> cones;
    for (const CASE& k : cases) {
        const std::string n = k.name;
        const int cut_in = k.with_vcc ? 3 : 2;
        Qdm_Block* cut = t.gate((n + "_cut").c_str(), k.cut_type, cut_in);
        Qdm_Block* root = t.gate((n + "_root").c_str(), k.root_type, 2);
        t.net((n + "_a").c_str(), {{cut, 0}});
        t.net((n + "_b").c_str(), {{cut, 1}});
        std::vector<Qdm_Block*> blocks{root, cut};
        if (k.with_vcc) {
            Qdm_Block* vcc = t.gate((n + "_vcc").c_str(), VCC, 0);
            t.net((n + "_one").c_str(), {{vcc, 0}, {cut, 2}});
            if (!k.vcc_outside)
                blocks.push_back(vcc);
        }
        if (k.with_buf) {
            Qdm_Block* buf = t.gate((n + "_buf").c_str(), BUF, 1);
            t.net((n + "_mid").c_str(), {{cut, cut_in}, {buf, 0}});
            t.net((n + "_bufo").c_str(), {{buf, 1}, {root, 0}});
            blocks.push_back(buf);
        } else {
            t.net((n + "_mid").c_str(), {{cut, cut_in}, {root, 0}});
        }
        t.net((n + "_c").c_str(), {{root, 1}});
        t.net((n + "_o").c_str(), {{root, 2}});
        for (int p : k.inverted)
            cut->GetPin(p == 2 ? cut_in : p)->SetInverted(true);
        cones.push_back(blocks);
    }
    t.ready();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CASE& k = cases[i];
        Qdm_Block* root = cones[i][0];
        Qdm_Block* cut = cones[i][1];
        MM_FRAG* old = t.lut(k.name, {{cut, 0, k.phys_inv}, {cut, 1, k.phys_inv}, {root, 1}},
                             {root, 2}, cones[i]);
        Qdm_Signal* sig = nullptr;
        MM_FRAG* bound = t.decompose(old, 2, "cut", &sig);
        ASSERT_NE(sig, nullptr) << k.name;
        // The cut is the highest gate every bound path passes: the buffer when there is one.
        EXPECT_EQ(t.anno_blocks(bound).front(),
                  std::string(k.name) + (k.with_buf ? "_buf" : "_cut"))
            << k.name;
        t.expect_oracle(bound, old);
    }
}

// The cut gate XORs a and b with a net y from outside the table's blocks and with its
// inverted copy x (the table folded the two into a constant 1): y, driven by a GND,
// counts as 0, x reaches y through buffers and inverters and counts as 1, so the bound
// frag computes the cut net, !(a @ b).
TEST(DecompCone, ANetOutsideTheBlocksTakesItsValueThroughBuffersAndInverters) {
    DecompFixture t;
    struct CASE {
        const char* name;
        std::vector<bool> inverter; // the chain from y to x, an inverter where true
        bool inverted_input;        // the inverter's input pin is inverted, not its output
    };
    const std::vector<CASE> cases = {
        {"inv", {true}, false},
        {"inv_in", {true}, true},
        {"buf_inv_buf", {false, true, false}, false},
        {"three_inverters", {true, true, true}, false},
    };
    std::vector<std::pair<Qdm_Block*, Qdm_Block*>> cones;
    for (const CASE& k : cases) {
        const std::string n = k.name;
        Qdm_Block* cut = t.gate((n + "_cut").c_str(), XOR, 4);
        Qdm_Block* root = t.gate((n + "_root").c_str(), OR, 2);
        t.net((n + "_a").c_str(), {{cut, 0}});
        t.net((n + "_b").c_str(), {{cut, 1}});
        Qdm_Block* gnd = t.gate((n + "_gnd").c_str(), GND, 0);
        Qdm_Signal* y = t.net((n + "_y").c_str(), {{gnd, 0}, {cut, 2}});
        for (std::size_t i = 0; i < k.inverter.size(); ++i) {
            Qdm_Block* buf = t.gate((n + "_buf" + std::to_string(i)).c_str(), BUF, 1);
            t.b.connect(y, buf->GetPin(0));
            if (k.inverter[i])
                buf->GetPin(k.inverted_input ? 0 : 1)->SetInverted(true);
            y = t.net((n + "_n" + std::to_string(i)).c_str(), {{buf, 1}});
        }
        t.b.connect(y, cut->GetPin(3));
        t.net((n + "_mid").c_str(), {{cut, 4}, {root, 0}});
        t.net((n + "_c").c_str(), {{root, 1}});
        t.net((n + "_o").c_str(), {{root, 2}});
        cones.emplace_back(root, cut);
    }
    t.ready();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto [root, cut] = cones[i];
        MM_FRAG* old = t.lut(cases[i].name, {{cut, 0}, {cut, 1}, {root, 1}}, {root, 2}, {root, cut},
                             "(!(<0>@<1>)+<2>)");
        Qdm_Signal* sig = nullptr;
        MM_FRAG* bound = t.decompose(old, 2, "cut", &sig);
        ASSERT_NE(sig, nullptr);
        EXPECT_EQ(t.anno_blocks(bound), S{std::string(cases[i].name) + "_cut"});
        EXPECT_TRUE(t.eval_lut(t.func(bound), {false, false}));
        t.expect_oracle(bound, old);
    }
}

// The cut gate XORs a and b with y, a copy of c, and the root XORs the cut net with c
// and y: the table, a @ b @ c, cancelled y across the two gates. No split of the blocks
// at the cut gate computes the cut net from a and b alone, so both frags keep them.
TEST(DecompCone, ABoundConeReadingANetThatAGateOutsideItReadsStaysWhole) {
    DecompFixture t;
    Qdm_Block* cut = t.gate("cut", XOR, 3);
    Qdm_Block* root = t.gate("root", XOR, 3);
    Qdm_Block* copy = t.gate("copy", BUF, 1);
    t.net("a", {{cut, 0}});
    t.net("b", {{cut, 1}});
    t.net("c", {{copy, 0}, {root, 1}});
    t.net("y", {{copy, 1}, {cut, 2}, {root, 2}});
    t.net("mid", {{cut, 3}, {root, 0}});
    t.net("o", {{root, 3}});
    t.ready();
    MM_FRAG* old = t.lut("o", {{cut, 0}, {cut, 1}, {root, 1}}, {root, 3}, {root, cut});
    Qdm_Signal* sig = nullptr;
    MM_FRAG* bound = t.decompose(old, 2, "cut", &sig);
    EXPECT_EQ(sig, nullptr);
    EXPECT_EQ(bound->get_anno(), nullptr);
    EXPECT_EQ(t.anno_blocks(old), (S{"root", "cut"}));
    EXPECT_EQ(t.children(cut), S{});
}

TEST(DecompCone, PathCountsBeyondThirtyTwoBitsLeaveTheConeWhole) {
    DecompFixture t;
    // g0 = AND(a, b), then each gate ANDs the previous one with itself, doubling the
    // paths; the root ORs the last one with c.
    auto chain = [&t](const std::string& n, int length) {
        std::vector<Qdm_Block*> blocks;
        Qdm_Block* g = t.gate((n + "0").c_str(), AND, 2);
        t.net((n + "_a").c_str(), {{g, 0}});
        t.net((n + "_b").c_str(), {{g, 1}});
        blocks.push_back(g);
        for (int i = 1; i <= length; ++i) {
            Qdm_Block* next = t.gate((n + std::to_string(i)).c_str(), AND, 2);
            t.net((n + "_n" + std::to_string(i)).c_str(), {{g, 2}, {next, 0}, {next, 1}});
            g = next;
            blocks.push_back(g);
        }
        Qdm_Block* root = t.gate((n + "_root").c_str(), OR, 2);
        t.net((n + "_last").c_str(), {{g, 2}, {root, 0}});
        t.net((n + "_c").c_str(), {{root, 1}});
        t.net((n + "_o").c_str(), {{root, 2}});
        blocks.insert(blocks.begin(), root);
        return blocks;
    };
    const std::vector<Qdm_Block*> shallow = chain("s", 3);
    const std::vector<Qdm_Block*> deep = chain("d", 70);
    t.ready();
    const char* eqn = "((<0>*<1>)+<2>)";
    MM_FRAG* s = t.lut("s", {{shallow[1], 0}, {shallow[1], 1}, {shallow[0], 1}}, {shallow[0], 2},
                       shallow, eqn);
    MM_FRAG* d = t.lut("d", {{deep[1], 0}, {deep[1], 1}, {deep[0], 1}}, {deep[0], 2}, deep, eqn);
    Qdm_Signal* cut = nullptr;
    MM_FRAG* bound = t.decompose(s, 2, "cut", &cut);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(t.anno_blocks(bound).size(), 4u);
    t.expect_oracle(bound, s);

    bound = t.decompose(d, 2, "cut", &cut);
    EXPECT_EQ(cut, nullptr);
    EXPECT_EQ(bound->get_anno(), nullptr);
    EXPECT_EQ(t.anno_blocks(d).size(), deep.size());
}

// A cone deeper than any call stack would take: AND(a, b) behind 100,000 buffers (40,000
// under the sanitizers), ORed with c.
TEST(DecompCone, ADeepConeIsCutWithoutRecursion) {
    DecompFixture t;
    const int depth = kor_test::by_flavour(100000, 40000);
    std::vector<Qdm_Block*> blocks;
    Qdm_Block* root = t.gate("root", OR, 2);
    Qdm_Block* g = t.gate("g", AND, 2);
    blocks.push_back(root);
    blocks.push_back(g);
    t.net("a", {{g, 0}});
    t.net("b", {{g, 1}});
    Qdm_Pin* out = g->GetPin(2);
    for (int i = 0; i < depth; ++i) {
        Qdm_Block* buf = t.gate(("b" + std::to_string(i)).c_str(), BUF, 1);
        t.net(("n" + std::to_string(i)).c_str(), {});
        t.b.connect(t.top->signals().back(), out);
        t.b.connect(t.top->signals().back(), buf->GetPin(0));
        out = buf->GetPin(1);
        blocks.push_back(buf);
    }
    Qdm_Signal* last = t.net("last", {{root, 0}});
    t.b.connect(last, out);
    t.net("c", {{root, 1}});
    t.net("o", {{root, 2}});
    t.ready();
    MM_FRAG* old = t.lut("o", {{g, 0}, {g, 1}, {root, 1}}, {root, 2}, blocks, "((<0>*<1>)+<2>)");
    Qdm_Signal* cut = nullptr;
    MM_FRAG* bound = t.decompose(old, 2, "cut", &cut);
    EXPECT_EQ(cut, last);
    EXPECT_EQ(t.anno_blocks(bound).size(), static_cast<std::size_t>(depth + 1));
    EXPECT_EQ(t.anno_blocks(old), S{"root"});
}

TEST(DecompCone, BoundInputsThatReachNoPinOfTheConeLeaveItWhole) {
    DecompFixture t;
    Qdm_Block* and_g = t.gate("and", AND, 2);
    Qdm_Block* or_g = t.gate("or", OR, 2);
    Qdm_Block* other = t.gate("other", AND, 2); // not in the annotation
    t.net("a", {{and_g, 0}, {other, 0}});
    t.net("b", {{and_g, 1}, {other, 1}});
    t.net("mid", {{and_g, 2}, {or_g, 0}});
    t.net("c", {{or_g, 1}});
    t.net("o", {{or_g, 2}});
    t.net("other_o", {{other, 2}});
    t.ready();
    MM_FRAG* old = t.lut("o", {{other, 0}, {other, 1}, {or_g, 1}}, {or_g, 2}, {or_g, and_g});
    Qdm_Signal* cut = nullptr;
    t.decompose(old, 2, "cut", &cut);
    EXPECT_EQ(cut, nullptr);
    EXPECT_EQ(t.anno_blocks(old), (S{"or", "and"}));
}

TEST(DecompCone, ACombinationalLoopInTheConeIsFatal) {
    DecompFixture t;
    Qdm_Block* g1 = t.gate("g1", AND, 2);
    Qdm_Block* g2 = t.gate("g2", OR, 2);
    t.net("a", {{g1, 0}});
    t.net("b", {{g2, 1}});
    t.net("g1_o", {{g1, 2}, {g2, 0}});
    t.net("g2_o", {{g2, 2}, {g1, 1}});
    t.ready();
    MM_FRAG* old = t.lut("o", {{g1, 0}, {g2, 1}, {}}, {g1, 2}, {g1, g2}, "((<0>*<1>)+<2>)");
    MM_FRAG* bound = t.split(old, 2);
    EXPECT_EXIT(t.c.nug->decompose_logblks(bound, old, "cut"), ::testing::ExitedWithCode(3),
                "Node is busy");
    t.adopt(bound, "b");
}

// Gates reading one frag input get leaves of their own; a net from outside the cone is
// one shared leaf; a gate read twice passes its paths down once both readers have.
TEST(DecompGraph, LeavesAreSharedOnlyForNetsAndPathsAddUp) {
    DecompFixture t;
    Qdm_Block* s = t.gate("s", AND, 2);
    Qdm_Block* p = t.gate("p", OR, 3);
    Qdm_Block* q = t.gate("q", XOR, 3);
    Qdm_Block* root = t.gate("root", AND, 2);
    t.net("a", {{s, 0}, {q, 1}});
    t.net("e", {{s, 1}, {p, 1}});
    t.net("s_o", {{s, 2}, {p, 0}, {q, 0}});
    t.net("b", {{p, 2}});
    t.net("c", {{q, 2}});
    t.net("p_o", {{p, 3}, {root, 0}});
    t.net("q_o", {{q, 3}, {root, 1}});
    t.net("o", {{root, 2}});
    t.ready();
    // The function only has to split; the graph reads the references.
    MM_FRAG* old =
        t.lut("o", {{s, 0}, {p, 2}, {q, 2}}, {root, 2}, {root, p, q, s}, "((<0>*<1>)+<2>)");
    t.c.nug->get_nugget(t.c.in(old, 0))->add_pinref(DecompFixture::tag(q), 1, 0);
    MM_FRAG* bound = t.split(old, 2);

    MM_DECOMP_GRAPH graph;
    MM_DECOMP_NODE* top = graph.build_graf(bound, old);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->get_logblk(), t.prim(root));
    std::map<MM_DECOMP_NODE_TYPE, int> kinds;
    for (std::int32_t i = 0; i < graph.get_num_nodes(); ++i)
        ++kinds[graph.get_node(i)->get_type()];
    const std::map<MM_DECOMP_NODE_TYPE, int> want_kinds = {
        {DECOMP_GATE, 4}, {DECOMP_BOUND, 3}, {DECOMP_FREE, 1}, {DECOMP_NET, 1}};
    EXPECT_EQ(kinds, want_kinds);
    MM_DECOMP_NODE* sn = graph.find_node(s->GetPin(2)->GetSignal());
    MM_DECOMP_NODE* en = graph.find_node(s->GetPin(1)->GetSignal());
    ASSERT_NE(sn, nullptr);
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->get_type(), DECOMP_NET);
    EXPECT_EQ(graph.find_node(nullptr), nullptr);

    graph.count_in_paths(top);
    EXPECT_EQ(sn->get_fanout(), 2);
    EXPECT_EQ(top->get_bound_paths(), 4);
    EXPECT_EQ(top->get_free_paths(), 1);
    graph.count_out_paths(top);
    EXPECT_EQ(sn->get_out_paths(), 2);
    EXPECT_EQ(en->get_out_paths(), 3);
    EXPECT_EQ(graph.find_cut_node(top, top->get_bound_paths()), nullptr);
    EXPECT_EQ(graph.find_cut_load(top), top);
    EXPECT_FALSE(graph.is_overflow());
    t.adopt(bound, "b");
}

} // namespace
