// The dynamic-programming LUT cover: a solution per signal from its best legal
// cut under the mode (area, speed or balanced), the solutions that are kept for
// the outputs of each sub-circuit and the leaves they need, and the collapse of
// every kept solution into one LUT.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "basmadynam.h"

enum MA_COVER_MODE : std::int32_t { MA_COVER_AREA = 0, MA_COVER_SPEED = 1, MA_COVER_BALANCED = 2 };

// What the comparison of two solutions looks at.
struct MA_LUT_SCORE {
    std::int64_t cost = 0;
    std::int64_t depth = 0;
    std::int32_t num_leaves = 0;
    std::int32_t num_interiors = 0;

    // Under the current mode; a full tie is not better.
    bool is_better(const MA_LUT_SCORE& other) const;
};

class MA_LUT_SOL : public MA_CUT {
public:
    // The cut's cone, or for a trivial cut the root's LUT as it stands; costs its
    // own LUT only, at depth 0.
    explicit MA_LUT_SOL(MA_CUT* cut);

    std::int64_t get_cost() const { return cost_; }
    std::int64_t get_depth() const { return depth_; }
    void set_cost(std::int64_t cost) { cost_ = cost; }
    void set_depth(std::int64_t depth) { depth_ = depth; }
    MA_LUT_SCORE get_score() const;
    // Adds a leaf solution's cost and raises the depth above it; null adds nothing.
    void add_leafcost(MA_LUT_SOL* leaf);
    // True when this solution beats other (null: true).
    signed char is_better(MA_LUT_SOL* other) const;

    // One LUT of n inputs: 1, or 2^(n - FG size) beyond the FG size (saturated).
    static std::int64_t lut_cost(std::int32_t num_leaves);
    // Cost and depth sums that stop at the largest value instead of overflowing.
    static std::int64_t add_saturated(std::int64_t a, std::int64_t b);

    static MA_COVER_MODE cover_mode;
    static unsigned short cover_fg_size;

private:
    std::int64_t cost_;
    std::int64_t depth_ = 0;
};

class MA_LUT_DYNAM : public MA_DYNAM {
public:
    // The mode text is "area", "speed" or "balanced" in any case (null: area).
    MA_LUT_DYNAM(MM_CCT* cct, const char* mode, unsigned short fg_size);
    // Sets the mode and the FG size the solutions read, and keeps the settings.
    MA_LUT_DYNAM(MM_CCT* cct, const MA_COVER_SETTINGS& settings);

    // x beats y, the leaf limit of x's root first, then the mode.
    signed char is_better(MA_LUT_SOL* x, MA_LUT_SOL* y);

    void init_solsets() override;
    void delete_solsets() override;
    void init_cutlist_solset() override;
    void derive_cut_solset(MA_CUT* cut) override;
    void update_cutlist_solset() override;
    void update_solset(std::int32_t i) override;
    void init_keepsols() override;
    void delete_keepsols() override;
    void select_keepsol(MM_SIG* sig) override;
    void update_prerequisite_keepsols(MM_SIG* sig) override;
    signed char has_keepsol(MM_SIG* sig) override;
    void collapse_keepsol(MM_SIG* sig) override;

    MA_LUT_SOL* get_keepsol(const MM_SIG* sig) const;

    void dump_lutsols() {}
    void dump_keepsols() {}
    void assert_sol(MA_LUT_SOL*) {}
    void assert_lutsols() {}
    void assert_keepsols() {}

private:
    // The candidate is only scored; a solution is made when it beats the best.
    struct CANDIDATE {
        MA_CUT* cut = nullptr;
        MA_LUT_SCORE score;
    };

    bool beats(std::int32_t limit, const MA_LUT_SCORE& x, const MA_LUT_SCORE* y) const;
    std::int32_t limit_of(const MM_SIG* root) const;
    MA_LUT_SOL* get_leaf_solution(MM_SIG* leaf) const;
    void add_leaf_score(MM_SIG* leaf, MA_LUT_SCORE& score) const;
    void set_keepsol(const MM_SIG* sig, MA_LUT_SOL* sol);
    bool is_kept(const MA_LUT_SOL* sol) const { return get_keepsol(sol->get_root()) == sol; }
    // A solution leaving the solution table: kept on when it is kept, else freed.
    void retire(std::unique_ptr<MA_LUT_SOL> sol);

    // The kept solution per signal tag; exists from init_keepsols to delete_keepsols.
    // It only names them: a kept solution is owned by the solution table until its
    // sub-circuit ends, by kept_ from then on.
    std::optional<MA_TAG_TABLE<MA_LUT_SOL*>> keepsols_;
    std::vector<std::unique_ptr<MA_LUT_SOL>> kept_;
    // The best solution per position of the current order (one sub-circuit).
    std::vector<std::unique_ptr<MA_LUT_SOL>> solsets_;
    CANDIDATE candidate_;
    std::unique_ptr<MA_LUT_SOL> best_;
    std::vector<unsigned short> limits_;
};
