// Splitting the logical blocks behind a decomposed look-up table, so that the
// bound and the free frag are each annotated with, and their pins refer to,
// logical blocks that compute exactly their functions: one AND, OR or XOR gate
// is split into a "bound" and a "free" gate; a cone of gates is cut where every
// path from the bound inputs passes.
//
// Model operations used: annotations and the annotation list, pin references
// through the pin nuggets, LUT functions (evaluate_zero_vars, complement,
// invert_var), and the logical view through the design-database clients.
#include "basmmdecomp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "basmmanno.h"
#include "basmmbdd.h"
#include "basmmfrag.h"
#include "basmmlnwrap.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmpinref.h"
#include "basmmsig.h"
#include "basmmtmgr.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmlapse";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmdecomp_msg_init;

static const std::int32_t NODE_CAPACITY = 8;
static const std::int32_t NODE_STEP = 4;

// ---- the logical view

static std::uint32_t block_tag(const Qdh_PrimBlock* blk) {
    return static_cast<std::uint32_t>(Qdh_TagManager::GetTag(blk->GetNativeQdmBlock()));
}

static bool is_input(const Qdm_Pin* pin) {
    return pin->GetDirection() == Qdm_Pin::PIN_INPUT;
}

// The block's first pin, in pin order, whose direction is not input; null when none is.
static Qdm_Pin* find_out_pin(Qdm_Block* blk, unsigned short* idx) {
    const auto n = static_cast<unsigned short>(blk->GetNumPins());
    for (unsigned short i = 0; i < n; ++i) {
        Qdm_Pin* pin = LNW::get_pin(blk, i);
        if (!is_input(pin)) {
            *idx = i;
            return pin;
        }
    }
    return nullptr;
}

static bool is_simple_gate(int type) {
    return type == Qdh_PrimBlock::PRIM_AND || type == Qdh_PrimBlock::PRIM_OR ||
           type == Qdh_PrimBlock::PRIM_XOR;
}

// The value of a gate whose inputs hold `ones` ones; false for a type it cannot evaluate.
static bool gate_value(int type, std::int32_t num_pins, std::int32_t ones, signed char* val) {
    switch (type) {
    case Qdh_PrimBlock::PRIM_BUF:
    case Qdh_PrimBlock::PRIM_OR:
        *val = ones > 0;
        return true;
    case Qdh_PrimBlock::PRIM_AND:
        *val = ones == num_pins - 1;
        return true;
    case Qdh_PrimBlock::PRIM_XOR:
        *val = (ones & 1) != 0;
        return true;
    case Qdh_PrimBlock::PRIM_VCC:
        *val = 1;
        return true;
    case Qdh_PrimBlock::PRIM_GND:
        *val = 0;
        return true;
    default:
        return false;
    }
}

// Whether the logical pin leads nowhere: it has no signal, or its signal leaves
// its enclosing block through a port that, level by level, ends unconnected.
// A signal that stays at its level, or reaches a port of a top-level block, counts
// as connected.
static bool is_dangler(Qdm_Pin* pin) {
    for (;;) {
        Qdm_Signal* sig = pin->GetSignal();
        if (!sig)
            return true;
        if (!sig->GetBlock()->GetParentBlock())
            return false;
        Qdm_Pin* port = nullptr;
        Qdm_PinItr pins = sig->GetPinItr();
        for (Qdm_Pin* q = pins.Next(); q && !port; q = pins.Next())
            if (q != pin && sig->IsParentPin(q))
                port = q;
        if (!port)
            return false;
        pin = port;
    }
}

// A new signal inside blk, named by the part of netname below blk, or else by its last part.
static Qdm_Signal* add_signal_by_netname(Qdh_PrimBlock* blk, const char* netname) {
    Qdm_Block* native = blk->GetNativeQdmBlock();
    const std::string blk_name = native->GetHierName();
    const auto len = static_cast<std::int32_t>(blk_name.size());
    const char* leaf = netname;
    if (UT_STR::INCompare(netname, blk_name.c_str(), len) == 0 && netname[len] == '/') {
        leaf = netname + len + 1;
    } else {
        const char* slash = std::strrchr(netname, '/');
        if (slash)
            leaf = slash + 1;
    }
    return Qdm_Signal::NewSignal(leaf, native, true, true);
}

static void add_conn_preserve_net_name(Qdm_Signal* sig, Qdh_PrimBlock* blk, unsigned short idx) {
    Qdh_PrimPin* pin = LNW::get_prim_pin(blk, idx);
    if (pin)
        pin->GetNativeQdmPin()->AddSignalInternal(sig, true, true);
}

// The pins inside blk stand behind blk's pins: they take their inversions and properties.
static void propagate_pin_props(Qdh_PrimBlock* blk) {
    const auto n = static_cast<unsigned short>(blk->GetNumPins());
    for (unsigned short i = 0; i < n; ++i) {
        Qdh_PrimPin* outer = LNW::get_prim_pin(blk, i);
        Qdh_PrimSignal* inner = outer->GetChildSignal();
        if (!inner)
            continue;
        Qdm_PinItr pins = inner->GetNativeQdmSignal()->GetPinItr();
        for (Qdm_Pin* q = pins.Next(); q; q = pins.Next()) {
            Qdh_PrimPin* other = QdmResolve(blk->GetContext(), q);
            if (inner->IsParentPin(other))
                continue;
            other->SetInverted(outer->IsInverted());
            other->CopyProperties(outer);
        }
    }
}

static Qdh_TagManager* expanded_tagmgr() {
    Qdh_TagManager* mgr = Kl_MAPEXP_tagmgr::Instance()->get_tagmgr();
    if (!mgr)
        KOR_MSG->issueFatal(2, "No tag manager for the expanded view.\n");
    return mgr;
}

// Blocks and networks made by the mapper get tags of the expanded view, as every other
// object of the view has, so that references can name them.
static void register_block(Qdh_PrimBlock* blk) {
    expanded_tagmgr()->UpdateBlock(blk->GetNativeQdmBlock(), 0);
}

static void register_network(Qdm_Signal* sig) {
    expanded_tagmgr()->UpdateNetwork(sig->GetNetwork());
}

// ---- the circuit side

static MM_PIN* find_correlated_in_pin(MM_FRAG* frag, Qdh_PrimBlock* blk, unsigned short idx) {
    const Qdm_Block* native = blk->GetNativeQdmBlock();
    return mm_find(mm_in_pins(frag),
                   [&](MM_PIN* pin) { return pin->is_correlated_to_logpin(native, idx); });
}

// Whether the pin refers to pin idx of the block tagged tag with the physical-inversion
// mark: the pin carries the complement of the logical pin's value.
static bool refers_inverted(MM_PIN* pin, std::uint32_t tag, unsigned short idx) {
    return mm_any(mm_pinrefs(pin), [&](MM_PINREF* ref) {
        return ref->get_logblk_tag() == tag && ref->get_lndpin_idx() == idx && ref->is_phys_inv();
    });
}

// Whether some input of frag refers to pin idx of blk with the physical-inversion mark:
// the logical pin then sees 1 when the frag's inputs are all 0.
static bool is_mapinverted(MM_FRAG* frag, Qdh_PrimBlock* blk, unsigned short idx) {
    const std::uint32_t tag = block_tag(blk);
    return mm_any(mm_in_pins(frag), [&](MM_PIN* pin) { return refers_inverted(pin, tag, idx); });
}

// The networks of the logical pins that the frag's inputs refer to.
static std::unordered_set<const Qdm_Network*> referred_nets(MM_FRAG* frag) {
    Qdh_TagManager* mgr = expanded_tagmgr();
    std::unordered_set<const Qdm_Network*> nets;
    for (MM_PIN* pin : mm_in_pins(frag))
        for (MM_PINREF* ref : mm_pinrefs(pin))
            if (Qdm_Block* blk = mgr->FindBlock(ref->get_logblk_tag()))
                if (Qdm_Pin* lp = LNW::get_pin(blk, ref->get_lndpin_idx()))
                    if (const Qdm_Signal* sig = lp->GetSignal())
                        nets.insert(sig->GetNetwork());
    return nets;
}

// The primitive pin that drives the net from below its signals' level, or null.
static const Qdm_Pin* net_driver(const Qdm_Network* net) {
    Qdm_SignalItr sigs = net->GetSignalItr();
    for (const Qdm_Signal* s = sigs.Next(); s; s = sigs.Next()) {
        Qdm_PinItr pins = s->GetPinItr();
        for (const Qdm_Pin* pin = pins.Next(); pin; pin = pins.Next())
            if (!is_input(pin) && pin->GetBlock() != s->GetBlock() &&
                pin->GetBlock()->GetPrimType() >= 0)
                return pin;
    }
    return nullptr;
}

// The value of a logical net that enters a cone from elsewhere, as far as it is known:
// the constant of the circuit signal made from it, else 1 when a VCC primitive drives it,
// else 0 (GND, other logic, no driver). Plain buffers and inverters are followed to the
// net they read, so that two nets one inverter apart get opposite values (a table may
// have cancelled a net against its inverted copy). The walk stops at the first other
// driving primitive.
static signed char net_value(const MM_CCT_NUGGET* nug, const Qdm_Network* net) {
    bool inverted = false;
    std::unordered_set<const Qdm_Network*> seen;
    while (net && seen.insert(net).second) {
        if (const MM_SIG* sig = nug->find_sig_by_lndnet(net))
            if (sig->is_stuck_at_0() || sig->is_stuck_at_1())
                return sig->is_stuck_at_1() != inverted;
        const Qdm_Pin* out = net_driver(net);
        if (!out)
            break;
        const Qdm_Block* blk = out->GetBlock();
        if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_BUF || blk->GetNumPins() != 2)
            return (blk->GetPrimType() == Qdh_PrimBlock::PRIM_VCC) != inverted;
        const Qdm_Pin* in = blk->GetPin(blk->GetPin(0) == out ? 1 : 0);
        if (!is_input(in) || !in->GetSignal())
            break;
        inverted = inverted != (in->IsInverted() != out->IsInverted());
        net = in->GetSignal()->GetNetwork();
    }
    return inverted;
}

static MM_BDD_FUNC* lut_func(MM_CCT_NUGGET* nug, MM_FRAG* frag) {
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nug->get_nugget(frag));
    if (!lut)
        KOR_MSG->issueFatal(2, "Frag %s is not a LUT.\n", frag->get_name());
    return lut->get_func();
}

// When the bound frag's value with every input 0 is not z, the bound frag takes the
// complement and the free frag reads its input 0 inverted: the whole is unchanged.
static void fix_polarity(MM_CCT_NUGGET* nug, MM_FRAG* bound, MM_FRAG* free, signed char z) {
    MM_BDD_FUNC* f = lut_func(nug, bound);
    if ((f->evaluate_zero_vars() != 0) == (z != 0))
        return;
    f->complement();
    lut_func(nug, free)->invert_var(0);
}

// ---- splitting one gate

namespace {

struct MM_GATE_SPLIT {
    Qdh_PrimBlock* bound_gate;
    Qdh_PrimBlock* free_gate;
    Qdm_Signal* cut;
    unsigned short cut_in; // the free gate's input on the cut signal
};

} // namespace

// A signal inside blk on each of its pins; a pin without an outer net gives its signal
// a network of its own, which gets its tag here.
static void add_inner_signals(Qdh_PrimBlock* blk) {
    Qdm_Block* native = blk->GetNativeQdmBlock();
    const auto n = static_cast<unsigned short>(native->GetNumPins());
    for (unsigned short i = 0; i < n; ++i) {
        Qdm_Pin* pin = LNW::get_pin(native, i);
        Qdm_Signal* inner = Qdm_Signal::NewSignal(pin->GetName(), native, true, true);
        pin->AddSignalInternal(inner, true, true);
        register_network(inner);
    }
}

static Qdh_PrimBlock* make_gate(const char* name, Qdh_PrimBlock* blk, unsigned short n_inputs) {
    auto* gate = new Qdh_PrimBlock(name, blk, blk->GetPrimType(), n_inputs);
    register_block(gate);
    return gate;
}

static bool is_data_input(Qdh_PrimBlock* blk, unsigned short i) {
    return LNW::get_prim_pin(blk, i)->GetPrimType() == Qdh_PrimPin::PIN_DATA;
}

// Puts a "bound" and a "free" gate of blk's type inside blk, each input of blk
// feeding the gate its side says, the cut signal from the bound gate's output to
// the free gate's last input, and the free gate driving blk's output; the frag
// pins' references follow. is_free holds one side per input of blk, in pin order.
static MM_GATE_SPLIT split_gate(MM_CCT_NUGGET* nug, MM_FRAG* bound, MM_FRAG* free,
                                Qdh_PrimBlock* blk, const std::vector<bool>& is_free,
                                const char* name, bool out_must_correlate) {
    Qdm_Block* native = blk->GetNativeQdmBlock();
    unsigned short n_free = 0;
    for (bool f : is_free)
        n_free += f ? 1 : 0;
    const auto n_bound = static_cast<unsigned short>(is_free.size() - n_free);
    add_inner_signals(blk);
    MM_GATE_SPLIT split;
    split.bound_gate = make_gate("bound", blk, n_bound);
    split.cut = add_signal_by_netname(blk, name);
    register_network(split.cut);
    split.free_gate = make_gate("free", blk, static_cast<unsigned short>(n_free + 1));

    unsigned short kb = 0, kf = 0, input = 0;
    const auto n = static_cast<unsigned short>(native->GetNumPins());
    for (unsigned short i = 0; i < n; ++i) {
        if (!is_data_input(blk, i))
            continue;
        Qdm_Signal* inner = LNW::get_pin(native, i)->GetChildSignal();
        const bool on_free = is_free[input++];
        Qdh_PrimBlock* gate = on_free ? split.free_gate : split.bound_gate;
        const unsigned short k =
            LNW::get_prim_index(gate, Qdh_PrimPin::PIN_DATA, on_free ? kf++ : kb++);
        add_conn_preserve_net_name(inner, gate, k);
        MM_PIN* pin = find_correlated_in_pin(on_free ? free : bound, blk, i);
        if (pin)
            nug->get_nugget(pin)->modify_correlation(native, i, gate->GetNativeQdmBlock(), k);
    }

    split.cut_in = LNW::get_prim_index(split.free_gate, Qdh_PrimPin::PIN_DATA, kf);
    add_conn_preserve_net_name(split.cut, split.free_gate, split.cut_in);
    nug->get_nugget(free->get_in_pin_by_count(0))
        ->add_pinref(block_tag(split.free_gate), split.cut_in, 0);
    const unsigned short cut_out =
        LNW::get_prim_index(split.bound_gate, Qdh_PrimPin::PIN_OUTPUT, 0);
    add_conn_preserve_net_name(split.cut, split.bound_gate, cut_out);
    nug->get_nugget(bound->get_out_pin_by_count(0))
        ->add_pinref(block_tag(split.bound_gate), cut_out, 0);

    const unsigned short o = LNW::get_prim_index(blk, Qdh_PrimPin::PIN_OUTPUT, 0);
    MM_PIN* free_out = free->get_out_pin_by_count(0);
    const bool correlated = free_out->is_correlated_to_logpin(native, o);
    if (out_must_correlate && !correlated)
        KOR_MSG->issueFatal(2, "dstfrag %s outpin is not correlated to a logical pin.\n",
                            free->get_name());
    const unsigned short free_o = LNW::get_prim_index(split.free_gate, Qdh_PrimPin::PIN_OUTPUT, 0);
    add_conn_preserve_net_name(LNW::get_pin(native, o)->GetChildSignal(), split.free_gate, free_o);
    if (correlated)
        nug->get_nugget(free_out)->modify_correlation(native, o,
                                                      split.free_gate->GetNativeQdmBlock(), free_o);

    propagate_pin_props(blk);
    return split;
}

// The bound frag is annotated with the bound gate; the free gate replaces blk in the free frag's.
static void annotate_split(MM_CCT_NUGGET* nug, MM_FRAG* bound, MM_ANNO* free_anno,
                           Qdh_PrimBlock* blk, const MM_GATE_SPLIT& split) {
    auto* anno = new MM_ANNO(bound, split.bound_gate);
    nug->get_nugget(bound)->set_anno(anno);
    nug->add_anno(anno);
    nug->get_annos()->remove_anno_logblk(free_anno, blk);
    nug->get_annos()->add_anno_logblk(free_anno, split.free_gate);
}

// The gate's output value when every leaf of the frag side is 0; leaf_value gives
// what input j sees before the pin's own inversion. A dangling input holds the
// gate's neutral value, and so does every input for which is_neutral holds.
template <class LEAF_VALUE, class IS_NEUTRAL>
static bool zero_value(Qdh_PrimBlock* gate, LEAF_VALUE leaf_value, IS_NEUTRAL is_neutral,
                       signed char* z) {
    const int type = gate->GetPrimType();
    const auto n = static_cast<unsigned short>(gate->GetNumPins());
    bool out_inv = false;
    std::int32_t ones = 0;
    for (unsigned short j = 0; j < n; ++j) {
        Qdh_PrimPin* pin = LNW::get_prim_pin(gate, j);
        Qdm_Pin* native = pin->GetNativeQdmPin();
        if (!is_input(native)) {
            out_inv = out_inv != pin->IsInverted();
            continue;
        }
        bool v = leaf_value(j, native) != pin->IsInverted();
        if (is_dangler(native) || is_neutral(j))
            v = type == Qdh_PrimBlock::PRIM_AND;
        ones += v ? 1 : 0;
    }
    if (!is_simple_gate(type) || !gate_value(type, n, ones, z))
        return false;
    *z = *z != out_inv;
    return true;
}

// Whether a gate of the cone other than blk that the free inputs reach reads the net
// leaf: the table may have cancelled the net's value there against blk's own inputs on
// it, which must then be on the free side too.
static bool feeds_free_gate(const MM_DECOMP_GRAPH* graph, const MM_DECOMP_NODE* leaf,
                            const Qdh_PrimBlock* blk) {
    for (std::int32_t i = 0; i < graph->get_num_nodes(); ++i) {
        const MM_DECOMP_NODE* node = graph->get_node(i);
        if (node->get_logblk() && node->get_logblk() != blk && node->get_free_paths() > 0 &&
            node->is_fanin(leaf))
            return true;
    }
    return false;
}

// The side of each input of blk, in pin order: free when the free frag refers to it,
// bound when the bound frag does. Another input is free when the free frag's inputs
// reach it through the cone's gate that drives it (graph, when there is a cone), when
// it reads a net that the free frag reads elsewhere (the table merged the pins), or,
// unless the bound frag reads the net elsewhere, when it reads a net that enters the
// cone and a gate of the free side reads too; else it is bound: a constant or
// dangling input, a bound cone, a pin merged with a bound one.
static std::vector<bool> gate_sides(Qdh_PrimBlock* blk, MM_FRAG* bound, MM_FRAG* free,
                                    const MM_DECOMP_GRAPH* graph) {
    Qdm_Block* native = blk->GetNativeQdmBlock();
    const auto n = static_cast<unsigned short>(blk->GetNumPins());
    const std::unordered_set<const Qdm_Network*> free_nets = referred_nets(free);
    const std::unordered_set<const Qdm_Network*> bound_nets = referred_nets(bound);
    std::vector<bool> is_free;
    for (unsigned short i = 0; i < n; ++i) {
        if (!is_data_input(blk, i))
            continue;
        if (find_correlated_in_pin(free, blk, i) || find_correlated_in_pin(bound, blk, i)) {
            is_free.push_back(find_correlated_in_pin(free, blk, i) != nullptr);
            continue;
        }
        Qdm_Signal* sig = LNW::get_pin(native, i)->GetSignal();
        const MM_DECOMP_NODE* node = graph ? graph->find_node(sig) : nullptr;
        if (node && (node->get_type() == DECOMP_BOUND || node->get_type() == DECOMP_FREE))
            KOR_MSG->issueFatal(2, "Node is not free nor bound.\n");
        const Qdm_Network* net = sig ? sig->GetNetwork() : nullptr;
        is_free.push_back((node && node->get_free_paths() > 0) || free_nets.count(net) ||
                          (node && node->get_type() == DECOMP_NET && !bound_nets.count(net) &&
                           feeds_free_gate(graph, node, blk)));
    }
    return is_free;
}

// The bound gate's value when every input of the bound frag is 0. For AND and OR an
// input the bound frag does not refer to (a constant, a dangling input, one the table
// merged with another pin on its net) holds the neutral value: any other would make
// the gate, and so the table, constant. For XOR such inputs add what only the old
// table knew: the bound gate's value is the old table's at all zeros, less what the
// free gate's other inputs add, and less the inversion between the table's output
// and the gate's (an inverter pushed back onto the output leaves one).
static signed char bound_zero_value(MM_CCT_NUGGET* nug, MM_FRAG* bound, MM_FRAG* free,
                                    const MM_GATE_SPLIT& split) {
    signed char z = 0;
    if (split.bound_gate->GetPrimType() != Qdh_PrimBlock::PRIM_XOR) {
        auto mapinverted = [&](unsigned short j, Qdm_Pin*) {
            return is_mapinverted(bound, split.bound_gate, j);
        };
        auto unreferred = [&](unsigned short j) {
            return !find_correlated_in_pin(bound, split.bound_gate, j);
        };
        if (!zero_value(split.bound_gate, mapinverted, unreferred, &z))
            KOR_MSG->issueFatal(2, "Can only decompose AND/OR/XOR primitive types.\n");
        return z;
    }
    auto free_leaf = [&](unsigned short j, Qdm_Pin*) {
        return j != split.cut_in && is_mapinverted(free, split.free_gate, j);
    };
    signed char rest = 0;
    zero_value(
        split.free_gate, free_leaf, [](unsigned short) { return false; }, &rest);
    MM_BDD_FUNC old(lut_func(nug, free));
    old.substitute_var_with_constant(0, lut_func(nug, bound)->evaluate_zero_vars());
    const unsigned short o = LNW::get_prim_index(split.free_gate, Qdh_PrimPin::PIN_OUTPUT, 0);
    const bool out_inv =
        refers_inverted(free->get_out_pin_by_count(0), block_tag(split.free_gate), o);
    return static_cast<signed char>((old.evaluate_zero_vars() != rest) != out_inv);
}

// ---- the circuit nugget

Qdm_Signal* MM_CCT_NUGGET::decompose_logblks(MM_FRAG* bound, MM_FRAG* free, const char* name) {
    MM_ANNO* anno = free->get_anno();
    if (!anno || UT_STR::ICompare(anno->get_type(), "default") != 0)
        return nullptr;
    Qdm_Signal* cut = decompose_single_logblk(bound, free, name);
    return cut ? cut : decompose_multi_logblks(bound, free, name);
}

Qdm_Signal* MM_CCT_NUGGET::decompose_single_logblk(MM_FRAG* bound, MM_FRAG* free,
                                                   const char* name) {
    MM_ANNO* anno = free->get_anno();
    if (!anno || anno->get_num_logblks() != 1)
        return nullptr;
    Qdh_PrimBlock* blk = anno->get_root_logblk();
    if (!blk->IsPrim() || !is_simple_gate(blk->GetPrimType()))
        return nullptr;
    if (!lnd_)
        KOR_MSG->issueFatal(2, "NULL Qdm design.\n");
    const MM_GATE_SPLIT split =
        split_gate(this, bound, free, blk, gate_sides(blk, bound, free, nullptr), name, true);
    fix_polarity(this, bound, free, bound_zero_value(this, bound, free, split));
    annotate_split(this, bound, anno, blk, split);
    return split.cut;
}

Qdm_Signal* MM_CCT_NUGGET::decompose_cut_logblk(MM_FRAG* bound, MM_FRAG* free,
                                                MM_DECOMP_GRAPH* graph, MM_DECOMP_NODE* cut,
                                                const char* name) {
    Qdh_PrimBlock* blk = cut->get_logblk();
    if (!blk->IsPrim() || !is_simple_gate(blk->GetPrimType()))
        return nullptr;
    if (!lnd_)
        KOR_MSG->issueFatal(2, "NULL Qdm.\n");
    const MM_GATE_SPLIT split =
        split_gate(this, bound, free, blk, gate_sides(blk, bound, free, graph), name, false);
    // The cone's value with every bound input 0: a pin the bound frag refers to sees
    // its reference's inversion, any other the value of the cone's node on its net.
    signed char z = 0;
    auto cone_value = [&](unsigned short j, Qdm_Pin* pin) {
        if (find_correlated_in_pin(bound, split.bound_gate, j))
            return is_mapinverted(bound, split.bound_gate, j);
        const MM_DECOMP_NODE* node = graph->find_node(pin->GetSignal());
        return node && node->get_val();
    };
    if (!zero_value(
            split.bound_gate, cone_value, [](unsigned short) { return false; }, &z))
        KOR_MSG->issueFatal(2, "Invalid primitive type.\n");
    fix_polarity(this, bound, free, z);
    annotate_split(this, bound, free->get_anno(), blk, split);
    return split.cut;
}

// The free frag's input 0 stands for every pin of the cone that reads the cut's net.
static void refer_cut_loads(MM_CCT_NUGGET* nug, const MM_DECOMP_GRAPH* graph,
                            const MM_DECOMP_NODE* cut, MM_PIN* free_in) {
    MM_PIN_NUGGET* pn = nug->get_nugget(free_in);
    const std::int32_t num_nodes = graph->get_num_nodes();
    for (std::int32_t i = 0; i < num_nodes; ++i) {
        MM_DECOMP_NODE* node = graph->get_node(i);
        if (!node->is_fanin(cut))
            continue;
        Qdm_Block* blk = node->get_logblk()->GetNativeQdmBlock();
        const auto n = static_cast<unsigned short>(blk->GetNumPins());
        for (unsigned short k = 0; k < n; ++k) {
            Qdm_Pin* pin = LNW::get_pin(blk, k);
            if (is_input(pin) && pin->GetSignal() &&
                pin->GetSignal()->GetNetwork() == cut->get_lognet())
                pn->add_pinref(block_tag(node->get_logblk()), k, 0);
        }
    }
}

// Whether a gate of the cone below node reads a net leaf that a gate outside the cone
// reads too: the table may have cancelled that net's value across the two, and then no
// split at node computes what the two frags compute.
static bool shares_net_leaf(const MM_DECOMP_GRAPH* graph, MM_DECOMP_NODE* node) {
    std::unordered_set<const MM_DECOMP_NODE*> cone;
    std::vector<const MM_DECOMP_NODE*> leaves;
    std::vector<MM_DECOMP_NODE*> stack{node};
    while (!stack.empty()) {
        MM_DECOMP_NODE* n = stack.back();
        stack.pop_back();
        if (!n->get_logblk()) {
            if (n->get_type() == DECOMP_NET)
                leaves.push_back(n);
            continue;
        }
        if (!cone.insert(n).second)
            continue;
        for (unsigned short i = 0; i < n->get_num_fanin(); ++i)
            stack.push_back(n->get_fanin_node(i));
    }
    for (std::int32_t i = 0; i < graph->get_num_nodes(); ++i) {
        const MM_DECOMP_NODE* gate = graph->get_node(i);
        if (gate->get_logblk() && !cone.count(gate))
            for (const MM_DECOMP_NODE* leaf : leaves)
                if (gate->is_fanin(leaf))
                    return true;
    }
    return false;
}

Qdm_Signal* MM_CCT_NUGGET::decompose_multi_logblks(MM_FRAG* bound, MM_FRAG* free,
                                                   const char* name) {
    MM_DECOMP_GRAPH graph;
    MM_DECOMP_NODE* root = graph.build_graf(bound, free);
    MM_DECOMP_NODE* cut = nullptr;
    if (root) {
        for (std::int32_t i = 0; i < graph.get_num_nodes(); ++i)
            if (graph.get_node(i)->get_type() == DECOMP_NET)
                graph.get_node(i)->set_val(
                    graph.get_net_val(graph.get_node(i)->get_lognet(),
                                      net_value(this, graph.get_node(i)->get_lognet())));
        graph.count_in_paths(root);
        graph.count_out_paths(root);
        // Without bound paths there is nothing to cut off.
        if (!graph.is_overflow() && root->get_bound_paths() > 0)
            cut = graph.find_cut_node(root, root->get_bound_paths());
    }
    if (!cut)
        return nullptr;
    MM_ANNO* anno = free->get_anno();
    if (!anno)
        KOR_MSG->issueFatal(2, "dst anno is null.\n");

    if (cut->get_free_paths() > 0) {
        for (unsigned short i = 0; i < cut->get_num_fanin(); ++i)
            if (cut->get_fanin_node(i)->get_free_paths() == 0 &&
                shares_net_leaf(&graph, cut->get_fanin_node(i)))
                return nullptr;
        Qdm_Signal* sig = decompose_cut_logblk(bound, free, &graph, cut, name);
        // The bound frag implements the cones the bound gate reads; those of the free
        // side stay with the free frag, which computes them.
        if (sig)
            for (unsigned short i = 0; i < cut->get_num_fanin(); ++i)
                if (cut->get_fanin_node(i)->get_free_paths() == 0)
                    transfer_cone(cut->get_fanin_node(i), bound->get_anno(), anno);
        return sig;
    }

    // A cone of bound inputs only: it moves whole to the bound frag.
    if (shares_net_leaf(&graph, cut))
        return nullptr;
    Qdh_PrimBlock* blk = cut->get_logblk();
    unsigned short o = 0;
    Qdm_Pin* out = find_out_pin(blk->GetNativeQdmBlock(), &o);
    if (!out)
        KOR_MSG->issueFatal(2, "cannot find logical out pin.\n");
    Qdm_Signal* sig = out->GetSignal();
    if (sig) {
        get_nugget(bound->get_out_pin_by_count(0))->add_pinref(block_tag(blk), o, 0);
        refer_cut_loads(this, &graph, cut, free->get_in_pin_by_count(0));
        auto* bound_anno = new MM_ANNO(bound, nullptr);
        get_nugget(bound)->set_anno(bound_anno);
        add_anno(bound_anno);
        transfer_cone(cut, bound_anno, anno);
    }
    fix_polarity(this, bound, free, cut->get_val());
    return sig;
}

void MM_CCT_NUGGET::transfer_cone(MM_DECOMP_NODE* node, MM_ANNO* to, MM_ANNO* from) {
    std::vector<MM_DECOMP_NODE*> stack{node};
    while (!stack.empty()) {
        MM_DECOMP_NODE* n = stack.back();
        stack.pop_back();
        if (n->get_type() != DECOMP_DONE)
            continue;
        n->set_type(DECOMP_BUSY); // moves once
        annos_->remove_anno_logblk(from, n->get_logblk());
        annos_->add_anno_logblk(to, n->get_logblk());
        for (unsigned short i = n->get_num_fanin(); i-- > 0;)
            stack.push_back(n->get_fanin_node(i));
    }
}

// ---- MM_DECOMP_NODE

MM_DECOMP_NODE::MM_DECOMP_NODE(MM_DECOMP_NODE_TYPE type, Qdh_PrimBlock* blk, Qdm_Signal* sig)
    : type_(type), logblk_(blk), bound_paths_(type == DECOMP_BOUND ? 1 : 0),
      free_paths_(type == DECOMP_FREE ? 1 : 0), fanins_(NODE_CAPACITY) {
    if (blk) {
        unsigned short idx = 0;
        Qdm_Pin* out = find_out_pin(blk->GetNativeQdmBlock(), &idx);
        if (!out)
            KOR_MSG->issueFatal(2, "Cannot find logical out pin.\n");
        sig = out->GetSignal();
        if (!sig)
            KOR_MSG->issueFatal(2, "Cannot find signal for logical pin.\n");
    }
    if (sig)
        lognet_ = sig->GetNetwork();
}

void MM_DECOMP_NODE::add_out_paths(std::int64_t n) {
    out_paths_ = std::min(out_paths_ + n, MM_DECOMP_PATH_LIMIT);
}

unsigned short MM_DECOMP_NODE::get_num_fanin() const {
    return static_cast<unsigned short>(fanins_.get_num_live());
}

MM_DECOMP_NODE* MM_DECOMP_NODE::get_fanin_node(unsigned short i) const {
    return static_cast<MM_DECOMP_NODE*>(fanins_.get_by_idx(i));
}

void MM_DECOMP_NODE::add_fanin_node(MM_DECOMP_NODE* node) {
    fanins_.append(node, NODE_STEP);
}

bool MM_DECOMP_NODE::is_fanin(const MM_DECOMP_NODE* node) const {
    return fanins_.contains(node);
}

// ---- MM_DECOMP_GRAPH

MM_DECOMP_GRAPH::MM_DECOMP_GRAPH() : nodes_(NODE_CAPACITY) {}

MM_DECOMP_GRAPH::~MM_DECOMP_GRAPH() {
    for (std::int32_t i = 0; i < nodes_.get_num_busy(); ++i)
        delete static_cast<MM_DECOMP_NODE*>(nodes_.get_by_idx(i));
}

std::int32_t MM_DECOMP_GRAPH::get_num_nodes() const {
    return nodes_.get_num_live();
}

MM_DECOMP_NODE* MM_DECOMP_GRAPH::get_node(std::int32_t i) const {
    return static_cast<MM_DECOMP_NODE*>(nodes_.get_by_idx(i));
}

MM_DECOMP_NODE* MM_DECOMP_GRAPH::add_node(MM_DECOMP_NODE_TYPE type, Qdh_PrimBlock* blk,
                                          Qdm_Signal* sig) {
    auto* node = new MM_DECOMP_NODE(type, blk, sig);
    nodes_.append(node, NODE_STEP);
    if (node->get_lognet())
        first_on_net_.emplace(node->get_lognet(), node);
    return node;
}

MM_DECOMP_NODE* MM_DECOMP_GRAPH::find_node(Qdm_Signal* sig) const {
    if (!sig)
        return nullptr;
    auto it = first_on_net_.find(sig->GetNetwork());
    return it == first_on_net_.end() ? nullptr : it->second;
}

signed char MM_DECOMP_GRAPH::get_net_val(const Qdm_Network* net, signed char fallback) const {
    auto it = bound_net_val_.find(net);
    return it == bound_net_val_.end() ? fallback : it->second;
}

MM_DECOMP_NODE* MM_DECOMP_GRAPH::build_graf(MM_FRAG* bound, MM_FRAG* free) {
    MM_ANNO* anno = free->get_anno();
    if (!anno)
        KOR_MSG->issueFatal(2, "anno is null.\n");
    for (Qdh_PrimBlock* blk : mm_logblks(anno)) {
        if (!LNW::is_prim_gate(blk))
            return nullptr;
        add_node(DECOMP_GATE, blk, nullptr);
    }

    MM_PIN* free_out = free->get_out_pin_by_count(0);
    MM_DECOMP_NODE* root = nullptr;
    for (Qdh_PrimBlock* blk : mm_logblks(anno)) {
        Qdm_Block* native = blk->GetNativeQdmBlock();
        unsigned short o = 0;
        Qdm_Pin* out = find_out_pin(native, &o);
        if (!out)
            KOR_MSG->issueFatal(2, "Cannot find logical out pin.\n");
        MM_DECOMP_NODE* gate = find_node(out->GetSignal());
        const auto n = static_cast<unsigned short>(native->GetNumPins());
        for (unsigned short k = 0; k < n; ++k) {
            Qdm_Pin* pin = LNW::get_pin(native, k);
            if (!is_input(pin))
                continue;
            // A bound leaf's value with every bound input 0 is its reference's inversion;
            // a net leaf's is set by the caller.
            MM_DECOMP_NODE* fanin = nullptr;
            if (find_correlated_in_pin(free, blk, k)) {
                fanin = add_node(DECOMP_FREE, nullptr, nullptr);
            } else if (find_correlated_in_pin(bound, blk, k)) {
                fanin = add_node(DECOMP_BOUND, nullptr, nullptr);
                fanin->set_val(is_mapinverted(bound, blk, k));
                if (pin->GetSignal())
                    bound_net_val_.emplace(pin->GetSignal()->GetNetwork(), fanin->get_val());
            } else if (!(fanin = find_node(pin->GetSignal()))) {
                fanin = add_node(DECOMP_NET, nullptr, pin->GetSignal());
            }
            gate->add_fanin_node(fanin);
        }
        if (free_out && free_out->is_correlated_to_logpin(native, o)) {
            if (root)
                return nullptr; // two roots
            root = gate;
        }
    }
    return root;
}

void MM_DECOMP_GRAPH::count_in_paths(MM_DECOMP_NODE* root) {
    // Depth first without recursion: each frame is a gate and its next fan-in.
    struct FRAME {
        MM_DECOMP_NODE* node;
        unsigned short next;
    };
    std::vector<FRAME> stack;
    auto reach = [&stack](MM_DECOMP_NODE* node) {
        switch (node->get_type()) {
        case DECOMP_BUSY:
            KOR_MSG->issueFatal(2, "Node is busy.\n");
        case DECOMP_DONE:
            node->incr_fanout();
            break;
        case DECOMP_GATE:
            node->set_type(DECOMP_BUSY);
            stack.push_back({node, 0});
            break;
        default:
            break;
        }
    };
    reach(root);
    while (!stack.empty()) {
        FRAME& top = stack.back();
        if (top.next < top.node->get_num_fanin()) {
            MM_DECOMP_NODE* fanin = top.node->get_fanin_node(top.next++);
            reach(fanin); // may grow the stack: top is not used after this
            continue;
        }
        MM_DECOMP_NODE* node = top.node;
        stack.pop_back();
        finish_gate(node);
    }
}

// Sums the paths of a gate whose fan-ins are counted, and evaluates it with every leaf 0.
void MM_DECOMP_GRAPH::finish_gate(MM_DECOMP_NODE* node) {
    std::int64_t bound_paths = 0, free_paths = 0;
    for (unsigned short i = 0; i < node->get_num_fanin(); ++i) {
        const MM_DECOMP_NODE* fanin = node->get_fanin_node(i);
        bound_paths = std::min(bound_paths + fanin->get_bound_paths(), MM_DECOMP_PATH_LIMIT);
        free_paths = std::min(free_paths + fanin->get_free_paths(), MM_DECOMP_PATH_LIMIT);
    }
    note_count(bound_paths);
    note_count(free_paths);
    node->set_bound_paths(bound_paths);
    node->set_free_paths(free_paths);
    node->incr_fanout();

    Qdh_PrimBlock* blk = node->get_logblk();
    const int type = blk->GetPrimType();
    const auto n = static_cast<unsigned short>(blk->GetNumPins());
    unsigned short next = 0;
    std::int32_t ones = 0;
    bool out_inv = false;
    for (unsigned short j = 0; j < n; ++j) {
        Qdm_Pin* pin = LNW::get_pin(blk->GetNativeQdmBlock(), j);
        if (!is_input(pin)) {
            out_inv = out_inv != pin->IsInverted();
            continue;
        }
        bool v = (node->get_fanin_node(next++)->get_val() != 0) != pin->IsInverted();
        if (is_dangler(pin))
            v = type == Qdh_PrimBlock::PRIM_AND;
        ones += v ? 1 : 0;
    }
    signed char val = 0;
    if (!gate_value(type, n, ones, &val))
        KOR_MSG->issueFatal(2, "Invalid primitive type.\n");
    node->set_val(val != out_inv);
    node->set_type(DECOMP_DONE);
}

void MM_DECOMP_GRAPH::count_out_paths(MM_DECOMP_NODE* root) {
    // A gate passes its count down once every gate that reads it has passed its own.
    std::vector<MM_DECOMP_NODE*> ready{root};
    while (!ready.empty()) {
        MM_DECOMP_NODE* node = ready.back();
        ready.pop_back();
        if (node->get_out_paths() == 0)
            node->add_out_paths(1);
        for (unsigned short i = 0; i < node->get_num_fanin(); ++i) {
            MM_DECOMP_NODE* fanin = node->get_fanin_node(i);
            fanin->add_out_paths(node->get_out_paths());
            note_count(fanin->get_out_paths());
            fanin->decr_fanout();
            if (fanin->get_fanout() == 0)
                ready.push_back(fanin);
        }
    }
}

MM_DECOMP_NODE* MM_DECOMP_GRAPH::find_cut_node(MM_DECOMP_NODE* node, std::int64_t total) const {
    for (;;) {
        if (node->get_type() == DECOMP_BOUND)
            return nullptr;
        if (node->get_bound_paths() * node->get_out_paths() == total) {
            if (node->get_free_paths() == 0)
                return node; // a cone of bound inputs only
            std::int32_t nb = 0, nbf = 0;
            for (unsigned short i = 0; i < node->get_num_fanin(); ++i) {
                const MM_DECOMP_NODE* fanin = node->get_fanin_node(i);
                nb += fanin->get_bound_paths() > 0 ? 1 : 0;
                nbf += fanin->get_bound_paths() > 0 && fanin->get_free_paths() > 0 ? 1 : 0;
            }
            if (nb >= 2 && nbf == 0)
                return node; // bound cones on some inputs, the free paths on the others
        }
        MM_DECOMP_NODE* next = nullptr;
        for (unsigned short i = 0; i < node->get_num_fanin() && !next; ++i)
            if (node->get_fanin_node(i)->get_bound_paths() > 0)
                next = node->get_fanin_node(i);
        if (!next)
            KOR_MSG->issueFatal(2, "cannot find any bound path.\n");
        node = next;
    }
}

MM_DECOMP_NODE* MM_DECOMP_GRAPH::find_cut_load(MM_DECOMP_NODE* node) const {
    for (;;) {
        MM_DECOMP_NODE* next = nullptr;
        for (unsigned short i = 0; i < node->get_num_fanin() && !next; ++i)
            if (node->get_fanin_node(i)->get_bound_paths() > 0)
                next = node->get_fanin_node(i);
        if (!next)
            KOR_MSG->issueFatal(2, "fail to find bound path.\n");
        if (next->get_free_paths() == 0)
            return node;
        node = next;
    }
}
