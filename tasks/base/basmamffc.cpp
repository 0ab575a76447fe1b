// The flip-flop cone finder.
//
// The cone is collected on an explicit stack, in the order a depth-first
// walk takes (driver order, then input-pin order), since whether a signal
// feeds only the cone is decided with the frags collected so far. Hash sets
// beside the arrays keep each membership test constant; an input found to be
// inside leaves a gap that is squeezed out when the walk ends.
//
// A signal reached again once all its loads are in the cone is walked again,
// and so is everything below it; a LUT that reads a signal both directly and
// through another LUT doubles the walks per level. A walk that would go
// exactly as the last one did is replayed from a summary instead: each walk
// records its depth and, in order, the signals it moved to the end of the
// input array (those driven by a frag that may not join) and the nested walks
// it made or replayed. A later walk goes the same way unless a signal that
// was found to feed outside the cone has come to feed only the cone since the
// last walk began (the only answer that can change: the cone only grows), so
// a counter of such changes tells when a summary holds.
//
// Circuit operations used: MM_SIG drive and load pins, no_merge; MM_FRAG
// pins, names, pm and model types, is_lut, pack constraint; MM_PIN signal,
// no_collapse_lut; PC_CONSTRAINT location and packing getters.
#include "basmamffc.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmplist.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "pc/pc_constraint.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmamffc";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmamffc_msg_init;

namespace {

const char* name_of(const char* name) {
    return name ? name : "NULL";
}

// Whether the frag of every load pin of sig passes the test; stops at the
// first that does not.
template <class IN_CONE> bool feeds_only(const MM_SIG* sig, IN_CONE in_cone) {
    return !mm_any_load_pin(sig, [&](MM_PIN* load) { return !in_cone(load->get_frag()); });
}

// The frags of a cone, hashed.
class FRAG_SET {
public:
    explicit FRAG_SET(DARRAY_FRAGS* frags) {
        for (std::int32_t i = 0, n = frags->get_count(); i < n; ++i)
            set_.insert(frags->get(i));
    }
    // False when the frag was there already.
    bool insert(MM_FRAG* frag) { return set_.insert(frag).second; }
    bool contains(MM_FRAG* frag) const { return set_.count(frag) != 0; }
    bool feeds_only_cone(const MM_SIG* sig) const {
        return feeds_only(sig, [&](MM_FRAG* frag) { return contains(frag); });
    }

private:
    std::unordered_set<MM_FRAG*> set_;
};

// The arrays of a cone being collected, with their hash sets.
class CONE {
public:
    CONE(DARRAY_FRAGS* frags, DARRAY_SIGS* inputs)
        : frags_(frags), frag_set_(frags), inputs_(inputs) {
        for (std::int32_t i = 0, n = inputs->get_count(); i < n; ++i)
            input_pos_.emplace(inputs->get(i), i);
    }
    ~CONE() { squeeze_inputs(); }
    CONE(const CONE&) = delete;
    CONE& operator=(const CONE&) = delete;

    bool is_empty() const { return frags_->get_count() == 0; }
    bool feeds_only_cone(const MM_SIG* sig) const { return frag_set_.feeds_only_cone(sig); }
    // The number of signals found to feed outside the cone that feed only the
    // cone by now.
    std::int64_t get_changes() const { return changes_; }
    void add_frag(MM_FRAG* frag) {
        if (!frag_set_.insert(frag))
            return;
        frags_->append(frag);
        for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i) {
            auto it = outside_loads_.find(frag->get_in_pin_by_count(i)->get_sig());
            if (it != outside_loads_.end() && it->second > 0 && --it->second == 0)
                ++changes_;
        }
    }
    // A signal found to feed outside the cone: its loads outside are counted
    // down as their frags join.
    void watch_outside(MM_SIG* sig) {
        if (outside_loads_.count(sig))
            return;
        std::int32_t outside = 0;
        for (MM_PIN* load : mm_load_pins(sig))
            outside += frag_set_.contains(load->get_frag()) ? 0 : 1;
        outside_loads_.emplace(sig, outside);
    }
    // False when the signal was there already.
    bool add_input(MM_SIG* sig) {
        if (!input_pos_.emplace(sig, inputs_->get_count()).second)
            return false;
        inputs_->append(sig);
        return true;
    }
    void remove_input(MM_SIG* sig) {
        auto it = input_pos_.find(sig);
        if (it == input_pos_.end())
            return;
        inputs_->set(it->second, nullptr);
        input_pos_.erase(it);
    }

private:
    // The gaps left by removed inputs go; the others keep their order.
    void squeeze_inputs() {
        std::int32_t kept = 0;
        for (std::int32_t i = 0, n = inputs_->get_count(); i < n; ++i)
            if (MM_SIG* sig = inputs_->get(i))
                inputs_->set(kept++, sig);
        while (inputs_->get_count() > kept)
            inputs_->remove_at(inputs_->get_count() - 1);
    }

    DARRAY_FRAGS* frags_;
    FRAG_SET frag_set_;
    DARRAY_SIGS* inputs_;
    std::unordered_map<MM_SIG*, std::int32_t> input_pos_;
    std::unordered_map<const MM_SIG*, std::int32_t> outside_loads_;
    std::int64_t changes_ = 0;
};

constexpr std::int32_t none = std::numeric_limits<std::int32_t>::max();

// What one walk of a signal did, enough to replay it (see the top of the unit).
struct SUMMARY {
    struct ITEM {
        MM_SIG* moved; // a signal moved to the end of the inputs, or null
        SUMMARY* walk; // else a nested walk, made or replayed
    };
    std::int64_t changes_at_start = 0;
    std::int32_t depth = 0;
    std::vector<ITEM> items;
    // The signals moved, each once, in the order of their last move; made on
    // the first replay.
    bool listed = false;
    std::vector<MM_SIG*> moved;
};

// One signal of a walk backwards through the cone. The cone walk counts the
// signal's depth so far and records its summary; the shortest-path walk
// counts the drivers that may join so far and keeps the least offset yet.
struct WALK_FRAME : MM_DRIVER_FRAME {
    std::int32_t count = 0;
    std::int32_t best = none;
    SUMMARY* summary = nullptr;
};

// The cone walk, as compute_mffc describes it, with replays.
class CONE_WALK {
public:
    CONE_WALK(DARRAY_FRAGS* frags, DARRAY_SIGS* inputs, MA_MFFC::WALK_STATS* stats)
        : cone_(frags, inputs), stats_(stats) {}
    // The depth of sig.
    std::int32_t run(MM_SIG* sig);

private:
    // The walk's hooks. A driver that joins sets the depth to 1; one that may
    // not join moves the signal to the inputs once the cone has frags.
    friend class MM_DRIVER_WALK<WALK_FRAME>;
    bool take_driver(WALK_FRAME& frame, MM_PIN* pin);
    void input(WALK_FRAME& frame, MM_PIN* pin);
    void driver_done(WALK_FRAME&) {}
    void leave(WALK_FRAME& frame, WALK_FRAME* parent);
    // A signal that feeds only the cone, taken out of the inputs: walked,
    // or replayed when its last walk would go the same way.
    void reach_inside(WALK_FRAME& frame, MM_SIG* sig);
    void walk(MM_SIG* sig, SUMMARY* summary);
    const std::vector<MM_SIG*>& moved_by(SUMMARY* summary);
    static void take_depth(WALK_FRAME& frame, std::int32_t depth) {
        if (depth + 1 > frame.count)
            frame.count = depth + 1;
    }

    CONE cone_;
    MA_MFFC::WALK_STATS* stats_;
    MM_DRIVER_WALK<WALK_FRAME> stack_;
    std::int32_t depth_ = 0; // of the signal last left
    std::deque<SUMMARY> summaries_;
    std::unordered_map<MM_SIG*, SUMMARY*> last_walk_;
    std::unordered_set<MM_SIG*> on_stack_;
};

std::int32_t CONE_WALK::run(MM_SIG* sig) {
    summaries_.emplace_back();
    walk(sig, &summaries_.back());
    depth_ = 0;
    stack_.run(*this);
    return depth_;
}

bool CONE_WALK::take_driver(WALK_FRAME& frame, MM_PIN* pin) {
    MM_FRAG* frag = pin->get_frag();
    if (!MA_MFFC::verify_pack_constraints(frag)) {
        if (!cone_.is_empty() && cone_.add_input(frame.sig))
            frame.summary->items.push_back({frame.sig, nullptr});
        return false;
    }
    cone_.add_frag(frag);
    frame.count = 1;
    return true;
}

void CONE_WALK::input(WALK_FRAME& frame, MM_PIN* pin) {
    MM_SIG* t = pin->get_sig();
    if (!t)
        return;
    if (cone_.feeds_only_cone(t)) {
        cone_.remove_input(t);
        reach_inside(frame, t);
    } else {
        cone_.watch_outside(t);
        cone_.add_input(t);
    }
}

void CONE_WALK::leave(WALK_FRAME& frame, WALK_FRAME* parent) {
    depth_ = frame.summary->depth = frame.count;
    last_walk_[frame.sig] = frame.summary;
    on_stack_.erase(frame.sig);
    if (parent)
        take_depth(*parent, depth_);
}

void CONE_WALK::reach_inside(WALK_FRAME& frame, MM_SIG* sig) {
    // A loop of LUTs that feed only the cone: met again on its own path, the
    // signal is not walked again (that walk would never end).
    if (on_stack_.count(sig))
        return;
    auto last = last_walk_.find(sig);
    if (last != last_walk_.end() && last->second->changes_at_start == cone_.get_changes()) {
        SUMMARY* summary = last->second;
        frame.summary->items.push_back({nullptr, summary});
        for (MM_SIG* moved : moved_by(summary)) {
            cone_.remove_input(moved);
            cone_.add_input(moved);
        }
        take_depth(frame, summary->depth);
        if (stats_)
            ++stats_->replayed;
        return;
    }
    SUMMARY* summary = &summaries_.emplace_back();
    frame.summary->items.push_back({nullptr, summary});
    walk(sig, summary);
}

void CONE_WALK::walk(MM_SIG* sig, SUMMARY* summary) {
    summary->changes_at_start = cone_.get_changes();
    on_stack_.insert(sig);
    if (stats_)
        ++stats_->walked;
    stack_.push(sig).summary = summary;
}

// Backwards through the items, nested walks included, the first sight of a
// signal is its last move; a nested walk seen before moved nothing later.
const std::vector<MM_SIG*>& CONE_WALK::moved_by(SUMMARY* summary) {
    if (summary->listed)
        return summary->moved;
    std::vector<MM_SIG*> last_first;
    std::unordered_set<MM_SIG*> seen;
    std::unordered_set<const SUMMARY*> seen_walks;
    auto take = [&](MM_SIG* sig) {
        if (seen.insert(sig).second)
            last_first.push_back(sig);
    };
    struct AT {
        const SUMMARY* summary;
        std::size_t left;
    };
    std::vector<AT> todo{{summary, summary->items.size()}};
    while (!todo.empty()) {
        AT& at = todo.back();
        if (at.left == 0) {
            todo.pop_back();
            continue;
        }
        const SUMMARY::ITEM& item = at.summary->items[--at.left];
        if (item.moved) {
            take(item.moved);
        } else if (seen_walks.insert(item.walk).second) {
            if (item.walk->listed)
                std::for_each(item.walk->moved.rbegin(), item.walk->moved.rend(), take);
            else
                todo.push_back({item.walk, item.walk->items.size()});
        }
    }
    summary->moved.assign(last_first.rbegin(), last_first.rend());
    summary->listed = true;
    return summary->moved;
}

// Least offsets below signals, for the shortest path of a finished cone:
// entered at level e, the least level found below a signal t is e plus an
// offset that depends on t alone, so each signal is walked once.
class MIN_DEPTH {
public:
    explicit MIN_DEPTH(DARRAY_FRAGS* frags) : frags_(frags) {}
    bool feeds_only_cone(const MM_SIG* sig) const { return frags_.feeds_only_cone(sig); }
    // The least offset below sig, or none.
    std::int32_t offset(MM_SIG* sig);

private:
    static void take(WALK_FRAME& frame, std::int32_t offset) {
        if (offset < frame.best)
            frame.best = offset;
    }
    // The walk's hooks. A driver that may not join is a level at the drivers
    // joined so far.
    friend class MM_DRIVER_WALK<WALK_FRAME>;
    bool take_driver(WALK_FRAME& frame, MM_PIN* pin) {
        if (!MA_MFFC::verify_pack_constraints(pin->get_frag())) {
            take(frame, frame.count);
            return false;
        }
        ++frame.count;
        return true;
    }
    void input(WALK_FRAME& frame, MM_PIN* pin);
    void driver_done(WALK_FRAME&) {}
    void leave(WALK_FRAME& frame, WALK_FRAME* parent) {
        result_ = offsets_[frame.sig] = frame.best;
        if (parent && result_ != none)
            take(*parent, parent->count + result_);
    }
    void enter_new(MM_SIG* sig) {
        offsets_[sig] = none;
        stack_.push(sig);
    }

    FRAG_SET frags_;
    std::unordered_map<MM_SIG*, std::int32_t> offsets_; // none while being found
    MM_DRIVER_WALK<WALK_FRAME> stack_;
    std::int32_t result_ = none; // of the signal last left
};

std::int32_t MIN_DEPTH::offset(MM_SIG* sig) {
    auto known = offsets_.find(sig);
    if (known != offsets_.end())
        return known->second;
    enter_new(sig);
    result_ = none;
    stack_.run(*this);
    return result_;
}

void MIN_DEPTH::input(WALK_FRAME& frame, MM_PIN* pin) {
    MM_SIG* t = pin->get_sig();
    if (!t)
        return;
    if (!feeds_only_cone(t)) {
        take(frame, frame.count);
        return;
    }
    auto known = offsets_.find(t);
    if (known == offsets_.end())
        enter_new(t);
    else if (known->second != none)
        take(frame, frame.count + known->second);
}

// A flip-flop pin that is missing counts as unconnected.
bool is_unconnected(MM_FRAG* flop, const char* name) {
    MM_PIN* pin = flop->find_in_pin_by_name(name);
    return !pin || !pin->get_sig();
}

// Whether the flip-flop's asynchronous pins leave its cone free to pack.
bool is_packable_flop(MM_FRAG* flop) {
    if (UT_STR::ICompare(flop->get_pm_type(), "QVK_FLOP") != 0)
        return false;
    const char* model = flop->get_model_type();
    if (UT_STR::Compare(model, "FDCPE_I0") == 0)
        return is_unconnected(flop, "PRE") && is_unconnected(flop, "CLR");
    if (UT_STR::Compare(model, "FDRSE_I0") == 0)
        return is_unconnected(flop, "PRE");
    return false;
}

} // namespace

MA_MFFC::MA_MFFC(DARRAY_FRAGS* frags, DARRAY_SIGS* inputs, std::int32_t max_depth,
                 std::int32_t min_depth)
    : frags_(frags->get_count()), inputs_(inputs->get_count()), max_depth_(max_depth),
      min_depth_(min_depth) {
    for (std::int32_t i = 0, n = frags->get_count(); i < n; ++i)
        frags_.append(frags->get(i));
    for (std::int32_t i = 0, n = inputs->get_count(); i < n; ++i)
        inputs_.append(inputs->get(i));
}

MA_MFFC* MA_MFFC::find_mffc(MM_CCT*, MM_SIG* d_signal) {
    if (!d_signal || d_signal->get_num_load_pins() != 1)
        return nullptr;
    MM_PIN* load = d_signal->get_single_load_pin();
    if (!load || UT_STR::INCompare(load->get_name(), "D", 1) != 0 ||
        !is_packable_flop(load->get_frag()))
        return nullptr;
    DARRAY_FRAGS frags(1);
    DARRAY_SIGS inputs(1);
    std::int32_t max_depth = compute_mffc(d_signal, &frags, &inputs);
    if (frags.get_count() == 0)
        return nullptr;
    std::int32_t min_depth = find_min_depth(d_signal, &frags, &inputs);
    return new MA_MFFC(&frags, &inputs, max_depth, min_depth);
}

std::int32_t MA_MFFC::compute_mffc(MM_SIG* sig, DARRAY_FRAGS* frags, DARRAY_SIGS* inputs,
                                   WALK_STATS* stats) {
    return CONE_WALK(frags, inputs, stats).run(sig);
}

std::int32_t MA_MFFC::find_min_depth(MM_SIG* sig, DARRAY_FRAGS* frags, DARRAY_SIGS* inputs) {
    std::int32_t min = 0;
    compute_min_depth(sig, frags, inputs, 0, &min);
    return min;
}

// sig's own drivers are taken one by one, so that a level 0 found at depth 0
// counts as none; below them every level is positive and a whole signal's
// share is its least one.
void MA_MFFC::compute_min_depth(MM_SIG* sig, DARRAY_FRAGS* frags, DARRAY_SIGS*, std::int32_t depth,
                                std::int32_t* min) {
    if (depth < 0)
        KOR_MSG->issueFatal(2, "compute_min_depth: negative depth %d.\n", depth);
    auto take = [min](std::int32_t level) {
        if (*min == 0 || *min > level)
            *min = level;
    };
    MIN_DEPTH below(frags);
    for (MM_PIN* pin : mm_drive_pins(sig)) {
        MM_FRAG* frag = pin->get_frag();
        if (!verify_pack_constraints(frag)) {
            take(depth);
            continue;
        }
        ++depth;
        for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i) {
            MM_SIG* t = frag->get_in_pin_by_count(i)->get_sig();
            if (!t)
                continue;
            if (!below.feeds_only_cone(t)) {
                take(depth);
                continue;
            }
            std::int32_t offset = below.offset(t);
            if (offset != none)
                take(depth + offset);
        }
    }
}

// A location, a block name or an area group ties the LUT to its place.
static bool is_placed(const PC_CONSTRAINT* pc) {
    return pc && (pc->getLoc() || pc->getRloc() || pc->getBlkname() || pc->getXBlkname() ||
                  pc->getAreaGroup());
}

bool MA_MFFC::verify_pack_constraints(MM_FRAG* frag) {
    if (!frag->is_lut() || is_placed(frag->get_pack_constraint()))
        return false;
    MM_PIN* out = frag->get_single_out_pin();
    if (!out || out->no_collapse_lut())
        return false;
    MM_SIG* sig = out->get_sig();
    return sig && !sig->no_merge();
}

bool MA_MFFC::fanout_property(MM_SIG* sig, DARRAY_FRAGS* frags) {
    return feeds_only(sig, [&](MM_FRAG* frag) { return is_in_mffc_frag(frag, frags) >= 0; });
}

std::int32_t MA_MFFC::is_in_mffc_frag(MM_FRAG* frag, DARRAY_FRAGS* frags) {
    for (std::int32_t i = 0, n = frags->get_count(); i < n; ++i)
        if (frags->get(i) == frag)
            return i;
    return -1;
}

std::int32_t MA_MFFC::is_in_mffc_input_sig(MM_SIG* sig, DARRAY_SIGS* inputs) {
    for (std::int32_t i = 0, n = inputs->get_count(); i < n; ++i)
        if (inputs->get(i) == sig)
            return i;
    return -1;
}

void MA_MFFC::report() const {
    Port_MsgManData::debugStub("   dumping MFFC frag set\n");
    for (std::int32_t i = 0, n = frags_.get_count(); i < n; ++i)
        Port_MsgManData::debugStub("\t%s  %s\n", name_of(frags_.get(i)->get_name()),
                                   name_of(frags_.get(i)->get_pm_type()));
    Port_MsgManData::debugStub("   dumping MFFC input signal set\n");
    for (std::int32_t i = 0, n = inputs_.get_count(); i < n; ++i)
        Port_MsgManData::debugStub("\t%s\n", name_of(inputs_.get(i)->get_name()));
    Port_MsgManData::debugStub("\tinputs=%d  volume=%d  max_depth=%d  min_depth=%d\n",
                               inputs_.get_count(), frags_.get_count(), max_depth_, min_depth_);
}
