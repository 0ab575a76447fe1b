// The dynamic-programming LUT cover: solutions, their comparison under the mode
// and the leaf limit, kept solutions, and the collapse of each kept solution.
//
// Model operations used: MM_SIG::get_single_drive_pin, MM_FRAG's input walk,
// is_lut and get_pack_constraint, MM_CCT::get_max_sig_tag, collapse_lut and
// compact_lut; UT_STR::ICompare.
#include "basmalutmp.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "basmmcct.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

// Each cut is scored as own LUT cost plus the costs of its leaves' solutions, and the winner per
// signal lands in solsets_ by topological index, so leaves must be solved before the signals that
// read them. The per-cut order is init_cutlist_solset once, then derive_cut_solset and
// update_cutlist_solset for each cut, then update_solset. Chosen solutions are recorded by signal
// tag in keepsols_, spread from a root to its leaves, and finally turned into circuit edits by
// collapse_keepsol. Mode and FG size are static, so the cover constructed last sets them for all
// solutions.
static const char KOR_UNIT[] = "basmalutmp";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmalutmp_msg_init;

MA_COVER_MODE MA_LUT_SOL::cover_mode = MA_COVER_AREA;
unsigned short MA_LUT_SOL::cover_fg_size = 0;

namespace {

// -1, 0 or 1 as a is smaller than, equal to or larger than b.
template <class T> int order(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

MM_FRAG* driver_of(MM_SIG* sig, const char* fatal) {
    MM_PIN* drv = sig->get_single_drive_pin();
    if (!drv)
        KOR_MSG->issueFatal(2, fatal, sig->get_name());
    return drv->get_frag();
}

} // namespace

// ---- scores and solutions

bool MA_LUT_SCORE::is_better(const MA_LUT_SCORE& other) const {
    const int by_cost = order(cost, other.cost);
    const int by_depth = order(depth, other.depth);
    const int by_leaves = order(num_leaves, other.num_leaves);
    // Smaller wins on every key here, and a later key counts only when the earlier ones tie. In
    // area mode, cost 2 with 5 leaves beats cost 2 with 6 leaves even if it is deeper.
    int keys[3] = {by_cost, by_leaves, by_depth};
    if (MA_LUT_SOL::cover_mode == MA_COVER_SPEED)
        keys[0] = by_depth, keys[1] = by_cost, keys[2] = by_leaves;
    else if (MA_LUT_SOL::cover_mode == MA_COVER_BALANCED)
        keys[0] = by_cost, keys[1] = by_depth, keys[2] = by_leaves;
    for (int key : keys)
        if (key != 0)
            return key < 0;
    // More interiors win the last tie, since the LUT then absorbs more logic. A complete tie gives
    // false, so the solution already held stays.
    return num_interiors > other.num_interiors;
}

std::int64_t MA_LUT_SOL::add_saturated(std::int64_t a, std::int64_t b) {
    // Testing against INT64_MAX - b avoids overflowing the sum itself; this holds for b of zero or
    // more, as costs and depths are.
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}

std::int64_t MA_LUT_SOL::lut_cost(std::int32_t num_leaves) {
    if (cover_fg_size == 0 || num_leaves <= cover_fg_size)
        return 1;
    const std::int32_t excess = num_leaves - cover_fg_size;
    // The cost doubles per leaf above the FG size: with size 4, 6 leaves give an excess of 2 and a
    // cost of 4. A shift by 63 would not fit the signed type, so it saturates.
    return excess >= 63 ? INT64_MAX : std::int64_t{1} << excess;
}

MA_LUT_SOL::MA_LUT_SOL(MA_CUT* cut) : MA_CUT(cut->get_root()) {
    // A trivial cut stands for the root's driving LUT alone: the signals on its input pins become
    // the leaves and the root is the sole interior.
    if (cut->is_trivial()) {
        MM_FRAG* frag = driver_of(root_, "Cannot get drive pin from sig %s\n");
        reserve(frag->get_num_in_pins(), 1);
        for (MM_PIN* pin : mm_in_pins(frag))
            if (pin->get_sig())
                add_leafsig(pin->get_sig());
        add_interiorsig(root_);
        fanout_free_ = cut->is_fanout_free();
    } else {
        copy_contents(cut);
    }
    // This covers the LUT itself only; the leaves' share comes later through add_leafcost or
    // set_cost.
    cost_ = lut_cost(get_num_leafsigs());
}

MA_LUT_SCORE MA_LUT_SOL::get_score() const {
    return {cost_, depth_, get_num_leafsigs(), get_num_interiorsigs()};
}

void MA_LUT_SOL::add_leafcost(MA_LUT_SOL* leaf) {
    if (!leaf)
        return;
    cost_ = add_saturated(cost_, leaf->cost_);
    // Costs add up over the leaves, but depth follows the deepest one: leaves of depth 0 and 2
    // give 3.
    depth_ = std::max(depth_, add_saturated(leaf->depth_, 1));
}

signed char MA_LUT_SOL::is_better(MA_LUT_SOL* other) const {
    return !other || get_score().is_better(other->get_score());
}

// ---- the cover

MA_LUT_DYNAM::MA_LUT_DYNAM(MM_CCT* cct, const char* mode, unsigned short fg_size)
    : MA_LUT_DYNAM(cct, MA_COVER_SETTINGS{0, fg_size, mode}) {}

MA_LUT_DYNAM::MA_LUT_DYNAM(MM_CCT* cct, const MA_COVER_SETTINGS& settings) : MA_DYNAM(cct) {
    settings_ = settings;
    const char* mode = settings.mode;
    MA_LUT_SOL::cover_mode = MA_COVER_AREA;
    if (mode && UT_STR::ICompare(mode, "speed") == 0)
        MA_LUT_SOL::cover_mode = MA_COVER_SPEED;
    else if (mode && UT_STR::ICompare(mode, "balanced") == 0)
        MA_LUT_SOL::cover_mode = MA_COVER_BALANCED;
    else if (mode && UT_STR::ICompare(mode, "area") != 0)
        KOR_MSG->issueWarning("Unknown cover mode (%s) -- using 'area'.\n", mode);
    MA_LUT_SOL::cover_fg_size = settings.fg_size;
}

std::int32_t MA_LUT_DYNAM::limit_of(const MM_SIG* root) const {
    // Zero means no limit, which is also the answer for a root outside the current order or while
    // limits_ is empty.
    const std::int32_t t = get_topoidx(root);
    return t < 0 || t >= static_cast<std::int32_t>(limits_.size())
               ? 0
               : limits_[static_cast<std::size_t>(t)];
}

// A LUT with a pack constraint keeps to the FG size when it can, whatever the mode.
bool MA_LUT_DYNAM::beats(std::int32_t limit, const MA_LUT_SCORE& x, const MA_LUT_SCORE* y) const {
    if (!y)
        return true;
    // A candidate over the limit loses even to a solution that is over it too, so with limit 4 a
    // 5-leaf cut is taken only when nothing is held yet.
    if (limit != 0 && x.num_leaves > limit)
        return false;
    // Here x fits and y does not, so x wins whatever its cost or depth.
    if (limit != 0 && y->num_leaves > limit)
        return true;
    return x.is_better(*y);
}

signed char MA_LUT_DYNAM::is_better(MA_LUT_SOL* x, MA_LUT_SOL* y) {
    const MA_LUT_SCORE ys = y ? y->get_score() : MA_LUT_SCORE{};
    return beats(limit_of(x->get_root()), x->get_score(), y ? &ys : nullptr);
}

void MA_LUT_DYNAM::init_solsets() {
    const std::int32_t n = get_num_toposigs();
    solsets_.clear();
    solsets_.resize(static_cast<std::size_t>(n));
    limits_.assign(static_cast<std::size_t>(n), 0);
    for (std::int32_t i = 0; i < n; ++i) {
        MM_PIN* drv = get_toposig(i)->get_single_drive_pin();
        MM_FRAG* frag = drv ? drv->get_frag() : nullptr;
        if (frag && frag->is_lut() && frag->get_pack_constraint())
            limits_[static_cast<std::size_t>(i)] = MA_LUT_SOL::cover_fg_size;
    }
}

void MA_LUT_DYNAM::delete_solsets() {
    for (std::unique_ptr<MA_LUT_SOL>& sol : solsets_)
        if (sol)
            retire(std::move(sol));
    solsets_.clear();
    limits_.clear();
}

void MA_LUT_DYNAM::retire(std::unique_ptr<MA_LUT_SOL> sol) {
    // keepsols_ holds plain pointers to table entries, so a kept solution must move to kept_ to
    // stay alive; one that is not kept is destroyed on return.
    if (is_kept(sol.get()))
        kept_.push_back(std::move(sol));
}

void MA_LUT_DYNAM::init_cutlist_solset() {
    best_.reset();
}

MA_LUT_SOL* MA_LUT_DYNAM::get_leaf_solution(MM_SIG* leaf) const {
    const std::int32_t t = get_topoidx(leaf);
    // A leaf outside the current order has no table entry, so its kept solution is used, which may
    // be null.
    return t >= 0 ? solsets_[static_cast<std::size_t>(t)].get() : get_keepsol(leaf);
}

void MA_LUT_DYNAM::add_leaf_score(MM_SIG* leaf, MA_LUT_SCORE& score) const {
    MA_LUT_SOL* sol = get_leaf_solution(leaf);
    if (!sol)
        return;
    score.cost = MA_LUT_SOL::add_saturated(score.cost, sol->get_cost());
    score.depth = std::max(score.depth, MA_LUT_SOL::add_saturated(sol->get_depth(), 1));
}

void MA_LUT_DYNAM::derive_cut_solset(MA_CUT* cut) {
    // Only a score is computed here; a solution object is built later, and only for a cut that
    // wins.
    candidate_.cut = cut;
    MA_LUT_SCORE& score = candidate_.score;
    score = {};
    if (cut->is_trivial()) {
        MM_FRAG* frag = driver_of(cut->get_root(), "Cannot get drive pin from sig %s\n");
        std::vector<MM_SIG*> seen;
        mm_any_in_pin(frag, [&](MM_PIN* pin) {
            MM_SIG* in = pin->get_sig();
            // A signal on two input pins counts as one leaf, so a LUT with pins a, a, b has 2
            // leaves.
            if (in && std::find(seen.begin(), seen.end(), in) == seen.end())
                seen.push_back(in);
            return false;
        });
        score.num_leaves = static_cast<std::int32_t>(seen.size());
        score.num_interiors = 1;
        score.cost = MA_LUT_SOL::lut_cost(score.num_leaves);
        for (MM_SIG* leaf : seen)
            add_leaf_score(leaf, score);
        return;
    }
    score.num_leaves = cut->get_num_leafsigs();
    score.num_interiors = cut->get_num_interiorsigs();
    score.cost = MA_LUT_SOL::lut_cost(score.num_leaves);
    for (std::int32_t i = 0; i < cut->get_num_leafsigs(); ++i)
        add_leaf_score(cut->get_leafsig(i), score);
}

void MA_LUT_DYNAM::update_cutlist_solset() {
    const MA_LUT_SCORE best = best_ ? best_->get_score() : MA_LUT_SCORE{};
    if (candidate_.cut &&
        beats(limit_of(candidate_.cut->get_root()), candidate_.score, best_ ? &best : nullptr)) {
        best_ = std::make_unique<MA_LUT_SOL>(candidate_.cut);
        // The constructor knows only the LUT's own cost, so the totals with the leaves' shares are
        // copied from the score.
        best_->set_cost(candidate_.score.cost);
        best_->set_depth(candidate_.score.depth);
    }
    // Clearing the cut makes a repeated call without a new derive_cut_solset do nothing.
    candidate_.cut = nullptr;
}

// The best solution moves into the table; the one it replaces, if any, leaves it.
void MA_LUT_DYNAM::update_solset(std::int32_t i) {
    if (!best_)
        return;
    std::unique_ptr<MA_LUT_SOL>& entry = solsets_[static_cast<std::size_t>(i)];
    if (entry)
        retire(std::move(entry));
    entry = std::move(best_);
}

void MA_LUT_DYNAM::init_keepsols() {
    keepsols_.emplace(get_cct()->get_max_sig_tag(), get_cct()->get_num_sigs(), nullptr);
}

void MA_LUT_DYNAM::delete_keepsols() {
    kept_.clear();
    keepsols_.reset();
}

MA_LUT_SOL* MA_LUT_DYNAM::get_keepsol(const MM_SIG* sig) const {
    return keepsols_ ? keepsols_->get(sig->get_tag()) : nullptr;
}

void MA_LUT_DYNAM::set_keepsol(const MM_SIG* sig, MA_LUT_SOL* sol) {
    keepsols_->set(sig->get_tag(), sol);
}

void MA_LUT_DYNAM::select_keepsol(MM_SIG* sig) {
    // The signal must be in the current order and the table still filled, since the index is used
    // unchecked.
    set_keepsol(sig, solsets_[static_cast<std::size_t>(get_topoidx(sig))].get());
}

void MA_LUT_DYNAM::update_prerequisite_keepsols(MM_SIG* sig) {
    MA_LUT_SOL* kept = get_keepsol(sig);
    const std::int32_t p = get_topoidx(sig);
    for (std::int32_t j = 0; j < kept->get_num_leafsigs(); ++j) {
        MM_SIG* leaf = kept->get_leafsig(j);
        const std::int32_t t = get_topoidx(leaf);
        if (t < 0)
            continue;
        MA_LUT_SOL* sol = solsets_[static_cast<std::size_t>(t)].get();
        MA_LUT_SOL* cur = get_keepsol(leaf);
        if (!sol)
            KOR_MSG->issueFatal(2, "prereq leaf_sol == NULL\n");
        if (t == p && !cur)
            KOR_MSG->issueFatal(2, "prereq tight loop\n");
        // Leaves earlier in the order receive their solutions below, so signals are to be handled
        // from the highest index down; a later leaf must already have one.
        if (t > p && !cur)
            KOR_MSG->issueFatal(2, "prereq out of order\n");
        // A leaf shared by several roots keeps its earlier choice unless the table's solution is
        // strictly better.
        if (t < p && (!cur || is_better(sol, cur)))
            set_keepsol(leaf, sol);
    }
}

signed char MA_LUT_DYNAM::has_keepsol(MM_SIG* sig) {
    return get_keepsol(sig) != nullptr;
}

// Each interior is collapsed into its load, from the one next to the root back to
// the first, so that every interior has a single load left when its turn comes.
void MA_LUT_DYNAM::collapse_keepsol(MM_SIG* sig) {
    MA_LUT_SOL* kept = get_keepsol(sig);
    if (kept->get_num_leafsigs() == 0)
        return;
    // The last interior is the root, which stays as the resulting LUT, hence the start at count -
    // 2. With 3 interiors, j runs 1, 0; with one, nothing is collapsed.
    for (std::int32_t j = kept->get_num_interiorsigs() - 2; j >= 0; --j) {
        MM_FRAG* frag = driver_of(kept->get_interiorsig(j), "Cannot get drive pin from sig %s\n");
        // A refusal is counted and the loop goes on, leaving that LUT separate.
        if (!get_cct()->collapse_lut(frag))
            ++stats_.refused_collapses;
    }
    get_cct()->compact_lut(driver_of(kept->get_root(), "Cannot find drive pin from sig %s\n"));
}
