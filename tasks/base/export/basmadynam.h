// The covering driver: the passes of a LUT cover over cuts, with the topological
// bookkeeping, the rules that decide what must be retained, the partition into
// fanout-free sub-circuits and the cut lists. Everything about solutions is left
// to the derived class (the twelve pure virtual operations).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "basmacut.h"
#include "basmatagtab.h"
#include "basmmsig.h"

class MM_CCT;
class MM_FRAG;
class MM_SIG;

// What a cover runs with. The cover command builds it from its switches; the LUT
// cover's constructor is the one place that makes the mode and the FG size the
// process-wide values the solutions read.
struct MA_COVER_SETTINGS {
    unsigned short lut_size = 0; // K: the most inputs of a LUT
    unsigned short fg_size = 0;  // 0: none
    const char* mode = "area";   // "area", "speed" or "balanced" in any case (null: area)
};

// What a cover did.
struct MA_COVER_STATS {
    std::int32_t luts = 0;      // LUT frags of the circuit after the cover
    std::int32_t lut_depth = 0; // the most LUTs on a path through them
    std::int32_t subccts = 0;   // fanout-free sub-circuits covered
    // Collapses the cover asked for and the circuit refused (none, when the
    // retention rules hold).
    std::int32_t refused_collapses = 0;
    // The cut enumeration: the pairs of cuts that are candidates for a merge, those
    // that the index skipped (too many inputs together, so never visited), and the
    // limit warnings.
    std::int64_t pairs = 0;
    std::int64_t skipped_pairs = 0;
    std::int32_t limit_warnings = 0;
};

class MA_DYNAM {
public:
    explicit MA_DYNAM(MM_CCT* cct);
    MA_DYNAM(const MA_DYNAM&) = delete;
    MA_DYNAM& operator=(const MA_DYNAM&) = delete;

    // The whole cover with LUTs of at most k inputs; the first argument is unused.
    // K is the settings' lut_size: k is that same value, or gives it when the
    // settings have none (the constructor of mode and FG size); a k that differs
    // from the settings' is a misuse, and fatal. The stats are counted afresh.
    void cover(unsigned short unused, unsigned short k);
    // The cover up to its kept solutions (nothing collapsed yet), with the
    // settings' K: compaction, the cover list, the partition and the dynamic
    // program of every sub-circuit. Answers the cover list, which the caller frees.
    DARRAY_MMSIGPTR* select_cover();
    // The dynamic program over the current order (one sub-circuit).
    void dynam_cover();

    // ---- retention rules
    signed char must_retain(MM_FRAG* frag);
    signed char must_retain(MM_SIG* sig);
    signed char is_cover_sink(MM_SIG* sig) { return must_retain(sig); }
    // Answers from here on are kept per tag: the circuit must not change meanwhile.
    void cache_retention();

    // ---- the cover list
    void list_cover_sigs();
    void add_cover_cone_to_toposigs(MM_SIG* sig);
    unsigned short get_num_outsigs(MM_FRAG* frag);
    std::int32_t get_num_luts() { return 0; }

    // ---- the steps of dynam_cover one by one
    void generate_solsets();
    void derive_solset(std::int32_t i);
    void select_keepsols();
    // Whether a solution may be made of the cut: fanout-free, and every interior's
    // LUT can be packed with the root's (so that collapsing it is allowed).
    signed char is_legal(MA_CUT* cut);

    // ---- topological bookkeeping
    void init_topoidxs();
    void delete_topoidxs();
    // Makes the list the current order; it stays its owner's.
    void init_toposigs(DARRAY_MMSIGPTR* list);
    // Takes every signal of the current order out of it; the list stays its owner's.
    void delete_toposigs();
    void add_toposig(MM_SIG* sig);
    std::int32_t get_topoidx(const MM_SIG* sig) const;
    MM_SIG* get_toposig(std::int32_t i) const { return toposigs_->get(i); }
    std::int32_t get_num_toposigs() const { return toposigs_ ? toposigs_->get_count() : 0; }
    DARRAY_MMSIGPTR* get_toposigs() const { return toposigs_; }
    signed char is_sink(std::int32_t i);
    signed char is_cycle(std::int32_t i);

    // ---- fanout-free sub-circuits
    // The partition of the current order; the caller owns the lists.
    DARRAY_SIGLISTPTR* list_subccts();
    std::int32_t derive_mffcroot(std::int32_t i);
    std::int32_t get_root(std::int32_t i) const { return roots_->get(i); }
    void init_roots();
    void delete_roots();
    DARRAY_MMSIGPTR* list_mffcsigs(std::int32_t r);
    signed char is_mffcsource(std::int32_t i, std::int32_t r);

    // ---- cut lists
    void init_cutlists();
    void delete_cutlists();
    void derive_cutlist(std::int32_t i);
    void delete_obsolete_fanin_cutlists(std::int32_t i);
    std::int32_t max_fanout_topoidx(std::int32_t t);
    DARRAY_MMSIGPTR* list_fanin_sigs(MM_SIG* sig);
    DARRAY_CUTPTR* fake_source_cutlist(MM_SIG* sig);
    DARRAY_CUTPTR* get_cutlist(MM_SIG* sig);
    DARRAY_CUTPTR* get_cutlist(std::int32_t i) const { return cutlists_->get(i); }
    void set_cutlist(std::int32_t i, DARRAY_CUTPTR* list);
    void delete_cutlist(std::int32_t i);
    // Frees the list and its cuts (which live in the enumeration's pool).
    void delete_cuts(DARRAY_CUTPTR* list);

    // The most cuts that are not fanout-free kept per root (0: no limit); read from
    // VOR_MAP_MULTI_OUT_CUT_LIMIT at the start of every sub-circuit.
    static std::int32_t multi_limit;

    const MA_COVER_SETTINGS& get_settings() const { return settings_; }
    const MA_COVER_STATS& get_stats() const { return stats_; }

    MM_CCT* get_cct() const { return cct_; }

    void dump_sig(MM_SIG*) {}
    void dump_siglist(DARRAY_MMSIGPTR*) {}
    void dump_sigs() {}
    void dump_comps() {}
    void dump_toposigs() {}
    void dump_roots() {}
    void dump_cct() {}
    void dump_cutlist(DARRAY_CUTPTR*) {}

    // ---- what the derived class decides about solutions
    // A solution is owned by the solution table until it becomes a signal's kept
    // solution; from then on the kept-solution table owns it and delete_keepsols frees it.
    virtual void init_solsets() = 0;
    virtual void delete_solsets() = 0;
    virtual void init_cutlist_solset() = 0;
    virtual void derive_cut_solset(MA_CUT* cut) = 0;
    virtual void update_cutlist_solset() = 0;
    virtual void update_solset(std::int32_t i) = 0;
    virtual void init_keepsols() = 0;
    virtual void delete_keepsols() = 0;
    virtual void select_keepsol(MM_SIG* sig) = 0;
    virtual void update_prerequisite_keepsols(MM_SIG* sig) = 0;
    virtual signed char has_keepsol(MM_SIG* sig) = 0;
    virtual void collapse_keepsol(MM_SIG* sig) = 0;

protected:
    // Not virtual: the object is only ever destroyed as its concrete class.
    ~MA_DYNAM();

    MA_COVER_SETTINGS settings_;
    MA_COVER_STATS stats_;

private:
    class LOAD_TABLE;
    class PAIR_INDEX;

    std::int32_t get_topoidx_of_tag(std::int32_t tag) const {
        return topoidxs_ ? topoidxs_->get(tag) : -1;
    }

    signed char compute_must_retain(MM_FRAG* frag);
    signed char compute_must_retain(MM_SIG* sig);
    signed char has_unconnected_used_input(MM_FRAG* frag) const;
    void read_multi_limit();
    DARRAY_CUTPTR* merge_fanin_cutlists(MM_SIG* sig, DARRAY_MMSIGPTR* fanins,
                                        std::int32_t& not_free);
    void merge_pair(MM_SIG* sig, MA_CUT* a, MA_CUT* b, DARRAY_CUTPTR* merged,
                    std::int32_t& not_free);
    void compact_luts();
    void cover_subccts(DARRAY_SIGLISTPTR* subccts);
    void collapse_keepsols(DARRAY_MMSIGPTR* cover_list);
    void count_luts();

    // The owned tables exist between their init_ and delete_ calls; the index
    // table is -1 for a signal outside the current order.
    std::optional<MA_TAG_TABLE<std::int32_t>> topoidxs_;
    DARRAY_MMSIGPTR* toposigs_ = nullptr;
    std::optional<DARRAY_Util_INT32> roots_;
    std::optional<DARRAY_CUTLISTPTR> cutlists_;
    MM_CCT* cct_;

    // Retention answers per frag and signal tag once cached (0: not yet known).
    std::optional<MA_TAG_TABLE<signed char>> frag_retain_;
    std::optional<MA_TAG_TABLE<signed char>> sig_retain_;
    // The cut enumeration's memory, what it reads of the loads of the current
    // order, and the index that finds the cuts to merge.
    MA_CUT_POOL pool_;
    std::unique_ptr<LOAD_TABLE> loads_;
    std::unique_ptr<PAIR_INDEX> index_;
};

inline std::int32_t MA_DYNAM::get_topoidx(const MM_SIG* sig) const {
    return get_topoidx_of_tag(sig->get_tag());
}
