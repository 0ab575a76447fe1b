// The covering driver: the passes of the cover, the rules that decide which frags
// and signals must be retained, the cover list, the topological bookkeeping, and
// the partition into maximum fanout-free sub-circuits. The cut lists are in
// basmacuts.
//
// Model operations used: MM_CCT's signal and frag walks, get_max_sig_tag,
// get_max_frag_tag, compact_lut; MM_FRAG::is_lut, is_0_or_1,
// get_single_out_pin and its pin walks; MM_SIG::no_merge, get_single_drive_pin,
// get_num_load_pins, get_num_phantom_connections and its load walk;
// MM_PIN::no_collapse_lut; MM_FRAG::is_lut_var_redundant.
#include <vector>

#include "basmadynam.h"
#include "basmmcct.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "ut/ut_graph.h"

// Chooses which LUTs to merge and carries the merges out. The signals driven by collapsible LUTs
// are listed inputs first and split into fanout-free sub-circuits; for each of these, cuts and
// solution sets are built upwards and the solutions to keep are picked downwards. The collapses
// come last, over the whole list. The passes share toposigs_, the list now being worked on, and
// topoidxs_, which gives a signal's position in it or -1, so each list must be installed before
// the passes that ask for positions and dropped before the next one.
static const char KOR_UNIT[] = "basmadynam";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmadynam_msg_init;

namespace {

// Answers kept per tag: 0 not yet known, 1 false, 2 true.
signed char cached(MA_TAG_TABLE<signed char>& cache, std::int32_t tag, auto compute) {
    // The compute step runs once per tag while the table lives. The signal rule asks about frags
    // but the frag rule asks about no signal, so a lookup cannot come back to itself.
    signed char known = cache.get(tag);
    if (known == 0) {
        known = compute() ? 2 : 1;
        cache.set(tag, known);
    }
    return known == 2;
}

} // namespace

// ---- the passes

void MA_DYNAM::cover(unsigned short, unsigned short k) {
    // A size of 0 accepts whatever k comes in. After a cover with 4 the settings hold 4, and a
    // later call with 5 ends in the fatal message unless they have been changed.
    if (settings_.lut_size != 0 && k != settings_.lut_size)
        KOR_MSG->issueFatal(2, "cover: LUT size %d differs from the settings' LUT size %d.\n",
                            static_cast<int>(k), static_cast<int>(settings_.lut_size));
    settings_.lut_size = k;
    DARRAY_MMSIGPTR* cover_list = select_cover();
    collapse_keepsols(cover_list);
    delete cover_list;
    // The kept solutions and the position table are both read during the collapses, so they can go
    // only now. The retention answers go too, because the collapses have changed the circuit they
    // describe.
    delete_keepsols();
    delete_topoidxs();
    frag_retain_.reset();
    sig_retain_.reset();
    count_luts();
}

DARRAY_MMSIGPTR* MA_DYNAM::select_cover() {
    stats_ = {};
    Port_MsgManData::traceStub("\nstarting cover()...\n\n");
    // Compaction precedes cache_retention so that the stored answers describe the compacted LUTs.
    compact_luts();
    cache_retention();
    init_topoidxs();
    init_keepsols();
    list_cover_sigs();
    // delete_toposigs drops the pointer and the positions but not the list object, which is held
    // here and passes to the caller, who deletes it.
    DARRAY_MMSIGPTR* cover_list = toposigs_;
    DARRAY_SIGLISTPTR* subccts = list_subccts();
    // Positions must be back at -1 before the sub-circuits are covered: each one installs its own,
    // and a signal outside it has to read as -1.
    delete_toposigs();
    cover_subccts(subccts);
    delete subccts;
    return cover_list;
}

void MA_DYNAM::compact_luts() {
    for (MM_FRAG* frag : mm_frags(cct_))
        cct_->compact_lut(frag);
}

void MA_DYNAM::cover_subccts(DARRAY_SIGLISTPTR* subccts) {
    stats_.subccts = subccts->get_count();
    for (std::int32_t j = 0; j < subccts->get_count(); ++j) {
        DARRAY_MMSIGPTR* list = subccts->get(j);
        init_toposigs(list);
        dynam_cover();
        delete_toposigs();
        delete list;
    }
}

void MA_DYNAM::collapse_keepsols(DARRAY_MMSIGPTR* cover_list) {
    init_toposigs(cover_list);
    // In a cone the inputs stand before the root, so when a root's collapse deletes the signals
    // inside it, the loop has already gone past them.
    for (std::int32_t i = 0; i < cover_list->get_count(); ++i)
        if (has_keepsol(cover_list->get(i)))
            collapse_keepsol(cover_list->get(i));
    // The collapses deleted interior signals of the list: the order is only dropped
    // (the index table goes next).
    toposigs_ = nullptr;
}

// The LUT frags and the most of them on a path (a loop is cut as UT_GRAPH cuts it).
void MA_DYNAM::count_luts() {
    std::vector<MM_FRAG*> luts;
    // Maps a frag's tag to its place in luts; -1 marks frags that are not LUTs, which the load
    // walk then leaves out.
    MA_TAG_TABLE<std::int32_t> index(cct_->get_max_frag_tag(), cct_->get_num_frags(), -1);
    for (MM_FRAG* frag : mm_frags(cct_))
        if (frag->is_lut()) {
            index.set(frag->get_tag(), static_cast<std::int32_t>(luts.size()));
            luts.push_back(frag);
        }
    // The LUTs that read each LUT's outputs, once per load pin.
    std::vector<std::vector<std::size_t>> loads(luts.size());
    // If LUT 0 feeds LUTs 1 and 2, and LUT 1 feeds LUT 2, the lists are {1, 2}, {2} and {}, giving
    // three LUTs and a depth of three.
    for (std::size_t i = 0; i < luts.size(); ++i)
        for (MM_PIN* out : mm_out_pins(luts[i]))
            if (out->get_sig())
                for (MM_PIN* load : mm_load_pins(out->get_sig())) {
                    const std::int32_t l = index.get(load->get_frag()->get_tag());
                    if (l >= 0)
                        loads[i].push_back(static_cast<std::size_t>(l));
                }
    stats_.luts = static_cast<std::int32_t>(luts.size());
    stats_.lut_depth = static_cast<std::int32_t>(UT_GRAPH::longest_chain(loads));
}

// Works on the list that init_toposigs installed last. Cut lists and solution sets live for one
// sub-circuit, while the kept solutions stay until the collapses have used them.
void MA_DYNAM::dynam_cover() {
    init_cutlists();
    init_solsets();
    generate_solsets();
    select_keepsols();
    delete_solsets();
    delete_cutlists();
}

void MA_DYNAM::generate_solsets() {
    // Ascending order has the inputs of a signal handled before the signal itself, and lets fanin
    // cut lists go during the walk instead of holding them all to the end.
    for (std::int32_t i = 0; i < get_num_toposigs(); ++i) {
        derive_cutlist(i);
        derive_solset(i);
        delete_obsolete_fanin_cutlists(i);
    }
}

void MA_DYNAM::derive_solset(std::int32_t i) {
    // Starts an empty collection for this signal. Each legal cut adds its solutions to it, and
    // update_solset takes the sum once after the loop.
    init_cutlist_solset();
    DARRAY_CUTPTR* list = cutlists_->get(i);
    for (std::int32_t j = 0; j < list->get_count(); ++j)
        if (is_legal(list->get(j))) {
            derive_cut_solset(list->get(j));
            update_cutlist_solset();
        }
    update_solset(i);
}

void MA_DYNAM::select_keepsols() {
    // Runs from outputs to inputs. Sinks and cycle signals pick a solution of their own; any other
    // signal has one here only if a solution kept further up asked for it, so the users of a
    // signal must be settled first.
    for (std::int32_t i = get_num_toposigs() - 1; i >= 0; --i) {
        MM_SIG* sig = get_toposig(i);
        if (is_sink(i) || is_cycle(i))
            select_keepsol(sig);
        if (has_keepsol(sig))
            update_prerequisite_keepsols(sig);
    }
}

signed char MA_DYNAM::is_legal(MA_CUT* cut) {
    if (!cut->is_fanout_free())
        return 0;
    MM_FRAG* root = cut->get_root()->get_single_drive_pin()->get_frag();
    // The last interior signal is left out: with four of them, 0 to 2 are tested against the
    // root's frag.
    for (std::int32_t j = 0; j + 1 < cut->get_num_interiorsigs(); ++j) {
        MM_PIN* drv = cut->get_interiorsig(j)->get_single_drive_pin();
        if (drv && !drv->get_frag()->can_packer_combine(root))
            return 0;
    }
    return 1;
}

unsigned short MA_DYNAM::get_num_outsigs(MM_FRAG* frag) {
    unsigned short n = 0;
    for (MM_PIN* pin : mm_out_pins(frag))
        n += pin->get_sig() ? 1 : 0;
    return n;
}

// ---- retention rules

signed char MA_DYNAM::must_retain(MM_FRAG* frag) {
    // Outside a cover the tables do not exist and the rule is worked out afresh on each call.
    if (!frag_retain_)
        return compute_must_retain(frag);
    return cached(*frag_retain_, frag->get_tag(), [&] { return compute_must_retain(frag); });
}

signed char MA_DYNAM::must_retain(MM_SIG* sig) {
    if (!sig_retain_)
        return compute_must_retain(sig);
    return cached(*sig_retain_, sig->get_tag(), [&] { return compute_must_retain(sig); });
}

void MA_DYNAM::cache_retention() {
    frag_retain_.emplace(cct_->get_max_frag_tag(), cct_->get_num_frags(), 0);
    sig_retain_.emplace(cct_->get_max_sig_tag(), cct_->get_num_sigs(), 0);
}

signed char MA_DYNAM::compute_must_retain(MM_FRAG* frag) {
    if (!frag->is_lut() || frag->is_0_or_1())
        return 1;
    MM_PIN* out = frag->get_single_out_pin();
    if (!out || !out->get_sig())
        return 1;
    // A LUT with no connected input has nothing that could be merged into it.
    if (!mm_any_in_pin(frag, [](MM_PIN* pin) { return pin->get_sig() != nullptr; }))
        return 1;
    // Collapsing cannot carry an input the function reads but no signal drives.
    return has_unconnected_used_input(frag);
}

signed char MA_DYNAM::has_unconnected_used_input(MM_FRAG* frag) const {
    // An open input matters only if the function depends on it: a LUT that ignores its open third
    // input passes, one that reads it is retained.
    return mm_any_in_pin(frag, [frag](MM_PIN* pin) {
        return !pin->get_sig() && !frag->is_lut_var_redundant(pin->get_idx());
    });
}

signed char MA_DYNAM::compute_must_retain(MM_SIG* sig) {
    if (sig->no_merge())
        return 1;
    // No single driver means there is no one LUT whose function could be moved into the readers.
    MM_PIN* drv = sig->get_single_drive_pin();
    if (!drv || drv->no_collapse_lut())
        return 1;
    // A phantom reader would lose its signal in a collapse.
    if (sig->get_num_phantom_connections() > 0)
        return 1;
    if (sig->get_num_load_pins() == 0)
        return 1;
    // One reader that cannot absorb the driver is enough, since the signal must then go on
    // existing for it.
    return mm_any_load_pin(sig, [this](MM_PIN* pin) {
        return pin->no_collapse_lut() || must_retain(pin->get_frag());
    });
}

// ---- the cover list

void MA_DYNAM::list_cover_sigs() {
    init_toposigs(new DARRAY_MMSIGPTR(10));
    // Cones of retained signals come first. The second walk picks up what they did not reach, such
    // as a loop of LUTs with no retained signal in it; signals already listed are passed over by
    // their position.
    for (MM_SIG* sig : mm_sigs(cct_))
        if (must_retain(sig))
            add_cover_cone_to_toposigs(sig);
    for (MM_SIG* sig : mm_sigs(cct_)) {
        MM_PIN* drv = sig->get_single_drive_pin();
        if (drv && !must_retain(drv->get_frag()))
            add_cover_cone_to_toposigs(sig);
    }
}

// A post-order of the cone (inputs first), on an explicit stack: LUT chains may be
// far deeper than the machine stack. A signal's entry is set on entry, as the
// visiting mark, and to its final position when it is appended.
void MA_DYNAM::add_cover_cone_to_toposigs(MM_SIG* sig) {
    struct FRAME {
        MM_SIG* sig;
        MM_FRAG* frag;
        std::int32_t next_pin;
    };
    auto enter = [this](MM_SIG* s, std::vector<FRAME>& stack) {
        // Any position other than -1 stops the walk, whether the signal is finished or still on
        // the stack. The second case is what ends a walk around a loop.
        if (get_topoidx(s) != -1)
            return;
        MM_PIN* drv = s->get_single_drive_pin();
        if (!drv || must_retain(drv->get_frag()))
            return;
        topoidxs_->set(s->get_tag(), toposigs_->get_count());
        stack.push_back({s, drv->get_frag(), 0});
    };
    std::vector<FRAME> stack;
    enter(sig, stack);
    while (!stack.empty()) {
        FRAME& top = stack.back();
        if (top.next_pin < top.frag->get_num_in_pins()) {
            // The pin counter is advanced before enter is called, because a push may move the
            // stack's storage and leave top dangling. Nothing may use top after that call.
            MM_SIG* in = top.frag->get_in_pin_by_count(top.next_pin++)->get_sig();
            // A retained input bounds the cone and is listed from its own start in
            // list_cover_sigs, so inputs-first order is not assured across it.
            if (in && !must_retain(in))
                enter(in, stack);
            continue;
        }
        // The signal is copied out first, as pop_back destroys the frame that top refers to.
        MM_SIG* done = top.sig;
        stack.pop_back();
        add_toposig(done);
    }
}

// ---- topological bookkeeping

void MA_DYNAM::init_topoidxs() {
    topoidxs_.emplace(cct_->get_max_sig_tag(), cct_->get_num_sigs(), -1);
}

void MA_DYNAM::delete_topoidxs() {
    topoidxs_.reset();
}

void MA_DYNAM::init_toposigs(DARRAY_MMSIGPTR* list) {
    toposigs_ = list;
    for (std::int32_t i = 0; i < list->get_count(); ++i)
        topoidxs_->set(list->get(i)->get_tag(), i);
}

void MA_DYNAM::delete_toposigs() {
    // Resets just the listed signals, not the whole table. It reads each one's tag, so the signals
    // must still exist; after collapses this function cannot be used.
    for (std::int32_t i = 0; i < get_num_toposigs(); ++i)
        topoidxs_->set(toposigs_->get(i)->get_tag(), -1);
    toposigs_ = nullptr;
}

void MA_DYNAM::add_toposig(MM_SIG* sig) {
    topoidxs_->set(sig->get_tag(), toposigs_->get_count());
    toposigs_->append(sig);
}

signed char MA_DYNAM::is_sink(std::int32_t i) {
    MM_SIG* sig = get_toposig(i);
    // The answer depends on the installed list: a signal inside the full cover list becomes a sink
    // in a sub-circuit that does not hold its reader's output.
    if (sig->get_num_load_pins() == 0)
        return 1;
    return mm_any_load_pin(sig, [this](MM_PIN* pin) {
        MM_FRAG* frag = pin->get_frag();
        if (must_retain(frag))
            return true;
        return mm_any_out_pin(frag, [this](MM_PIN* out) {
            return out->get_sig() && get_topoidx(out->get_sig()) == -1;
        });
    });
}

signed char MA_DYNAM::is_cycle(std::int32_t i) {
    MM_SIG* sig = get_toposig(i);
    return mm_any_load_pin(sig, [this, i](MM_PIN* pin) {
        MM_FRAG* frag = pin->get_frag();
        if (must_retain(frag))
            return false;
        return mm_any_out_pin(frag, [this, i](MM_PIN* out) {
            // Signal 5 read by a LUT whose output stands at 3 counts, and so does a LUT reading
            // its own output, where t equals i. Without any loop, a retained signal listed after
            // its reader's output is caught as well.
            const std::int32_t t = out->get_sig() ? get_topoidx(out->get_sig()) : -1;
            return t >= 0 && t <= i;
        });
    });
}

// ---- fanout-free sub-circuits

std::int32_t MA_DYNAM::derive_mffcroot(std::int32_t i) {
    MM_SIG* sig = get_toposig(i);
    // Such signals must exist as nets of their own, so each roots its own sub-circuit.
    if (is_sink(i) || is_cycle(i) || must_retain(sig))
        return i;
    std::int32_t candidate = -1;
    // The signal joins a root only if all its listed readers lead there. With readers at 5 and 6
    // both rooted at 7, signal 2 gets root 7; if 6 is its own root, the roots differ and signal 2
    // starts a sub-circuit.
    const bool split = mm_any_load_output(sig, [&](MM_SIG* out) {
        const std::int32_t t = get_topoidx(out);
        if (t < 0)
            return false;
        if (t <= i)
            return true;
        const std::int32_t root = roots_->get(t);
        if (candidate == -1)
            candidate = root;
        return root != candidate;
    });
    return split || candidate == -1 ? i : candidate;
}

void MA_DYNAM::init_roots() {
    roots_.emplace(get_num_toposigs());
    for (std::int32_t i = 0; i < get_num_toposigs(); ++i)
        roots_->append(i);
}

void MA_DYNAM::delete_roots() {
    roots_.reset();
}

DARRAY_SIGLISTPTR* MA_DYNAM::list_subccts() {
    init_roots();
    const std::int32_t n = get_num_toposigs();
    // Has to descend, because derive_mffcroot reads the roots of later signals and these must be
    // final.
    for (std::int32_t i = n - 1; i >= 0; --i)
        roots_->set(i, derive_mffcroot(i));
    // One ascending pass files every signal under its root; roots ascend too.
    std::vector<DARRAY_MMSIGPTR*> by_root(static_cast<std::size_t>(n), nullptr);
    auto* result = new DARRAY_SIGLISTPTR(4);
    // A root is the last member of its group, so its list is complete when i reaches it. Roots {2,
    // 2, 2, 3} give the lists {0, 1, 2} and {3}. The lists now belong to the result, and
    // cover_subccts deletes them.
    for (std::int32_t i = 0; i < n; ++i) {
        auto& list = by_root[static_cast<std::size_t>(roots_->get(i))];
        if (!list)
            list = new DARRAY_MMSIGPTR(4);
        list->append(get_toposig(i));
        if (roots_->get(i) == i)
            result->append(list);
    }
    delete_roots();
    return result;
}

DARRAY_MMSIGPTR* MA_DYNAM::list_mffcsigs(std::int32_t r) {
    auto* list = new DARRAY_MMSIGPTR(4);
    // Members do not stand after their root, so the scan can end at r. The roots must have been
    // derived, and the caller owns the new list.
    for (std::int32_t j = 0; j <= r; ++j)
        if (get_root(j) == r)
            list->append(get_toposig(j));
    return list;
}

signed char MA_DYNAM::is_mffcsource(std::int32_t i, std::int32_t r) {
    // Looks at the readers' outputs alone; signal i may itself belong to another root.
    return mm_any_load_output(get_toposig(i), [this, r](MM_SIG* out) {
        const std::int32_t t = get_topoidx(out);
        return t >= 0 && get_root(t) == r;
    });
}
