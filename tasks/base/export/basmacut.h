// Cuts: a cone of logic that ends in a root signal and could become one LUT.
// Its leaves are the LUT's inputs; its interior signals are swallowed by it, the
// root last. A trivial cut has neither and stands for the root used as an input.
#pragma once

#include <cstdint>
#include <vector>

#include "ut/ut_darray.h"

class MA_CUT;
class MM_SIG;

using DARRAY_Util_INT32 = UT_DARRAY<std::int32_t>;
using DARRAY_MMSIGPTR = UT_DARRAY<MM_SIG*>;
using DARRAY_CUTPTR = UT_DARRAY<MA_CUT*>;
using DARRAY_CUTLISTPTR = UT_DARRAY<DARRAY_CUTPTR*>;
using DARRAY_SIGLISTPTR = UT_DARRAY<DARRAY_MMSIGPTR*>;

class MA_CUT {
public:
    // The trivial cut of root: fanout-free.
    explicit MA_CUT(MM_SIG* root);
    // c extended through root, whose single fan-in signal is c's root.
    MA_CUT(MM_SIG* root, MA_CUT* c);
    // a and b merged under root.
    MA_CUT(MM_SIG* root, MA_CUT* a, MA_CUT* b);
    // The same, with the fanout-free flag that merged_fanout_free answered.
    MA_CUT(MM_SIG* root, MA_CUT* a, MA_CUT* b, signed char fanout_free);
    ~MA_CUT() = default;
    MA_CUT(const MA_CUT&) = delete;
    MA_CUT& operator=(const MA_CUT&) = delete;

    MM_SIG* get_root() const { return root_; }
    unsigned short get_num_leafsigs() const {
        return static_cast<unsigned short>(leafsigs_.get_count());
    }
    MM_SIG* get_leafsig(std::int32_t i) const { return leafsigs_.get(i); }
    std::int32_t get_num_interiorsigs() const { return interiorsigs_.get_count(); }
    MM_SIG* get_interiorsig(std::int32_t i) const { return interiorsigs_.get(i); }
    bool is_trivial() const { return leafsigs_.get_count() == 0; }
    signed char is_fanout_free() const { return fanout_free_; }
    // Leaves as the LUT would count them: a trivial cut is its root.
    unsigned short get_size() const { return is_trivial() ? 1 : get_num_leafsigs(); }
    // Signatures: one bit per signal, by tag modulo 64, so that a bit the other set
    // lacks proves a signal absent, and the bits of a union undercount its signals.
    // The inputs are the leaves, or the root of a trivial cut; the interiors have
    // theirs too.
    std::uint64_t get_input_signature() const;
    // Whether the merge of a and b under root would be fanout-free, without making it.
    static signed char merged_fanout_free(MM_SIG* root, MA_CUT* a, MA_CUT* b);

    void include_cut(MA_CUT* c);
    // Each appends the signal unless it is there already.
    void add_interiorsig(MM_SIG* sig);
    void add_leafsig(MM_SIG* sig);
    signed char is_leafsig(MM_SIG* sig) const;
    signed char is_interiorsig(MM_SIG* sig) const;
    // Leaves of c that are leaves of this cut (a trivial cut counts as its root).
    unsigned short num_shared_leafsigs(MA_CUT* c) const;
    // Whether an interior signal of c is a leaf of this cut.
    signed char any_leafsig_inside(MA_CUT* c) const;
    // Whether sig feeds a frag outside this cut.
    signed char any_exterior_fanout_sigs(MM_SIG* sig) const;

    void dump() const {}
    void dump_leafsigs() const {}
    void dump_interiorsigs() const {}

protected:
    // An empty cut of root with room for that many leaves and interiors.
    MA_CUT(MM_SIG* root, std::int32_t leaves, std::int32_t interiors);
    // The leaves and interiors of c, with the order and the flag (this cut empty).
    void copy_contents(const MA_CUT* c);

    MM_SIG* root_;
    DARRAY_MMSIGPTR leafsigs_;
    DARRAY_MMSIGPTR interiorsigs_;
    signed char fanout_free_ = 1;

private:
    static std::uint64_t tag_bit(const MM_SIG* sig);
    static void require_driver(MM_SIG* root);
    // Whether sig is an input of this cut: a leaf, or the root of a trivial cut.
    bool is_input(const MM_SIG* sig) const;
    bool has_leaf_tag(std::int32_t tag) const;
    bool has_interior_tag(std::int32_t tag) const;

    // The tags of the leaves and of the interiors in ascending order, so that a
    // membership test, a count of shared leaves and a merge of two cuts take time
    // of the sizes of the cuts, and the signatures of both sets.
    std::vector<std::int32_t> leaf_tags_;
    std::vector<std::int32_t> interior_tags_;
    std::uint64_t leaf_signature_ = 0;
    std::uint64_t interior_signature_ = 0;
};
