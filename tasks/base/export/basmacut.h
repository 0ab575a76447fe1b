// Cuts: a cone of logic that ends in a root signal and could become one LUT.
// Its leaves are the LUT's inputs; its interior signals are swallowed by it, the
// root last. A trivial cut has neither and stands for the root used as an input.
#pragma once

#include <cstdint>

#include "ut_darray.h"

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
    ~MA_CUT();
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
    MM_SIG* root_;
    DARRAY_MMSIGPTR leafsigs_;
    DARRAY_MMSIGPTR interiorsigs_;
    signed char fanout_free_ = 1;

private:
    // Membership marks: the cut's serial identifies its marks in the shared tables.
    std::uint32_t serial_;

    static void require_driver(MM_SIG* root);
    signed char merged_fanout_free(MA_CUT* a, MA_CUT* b) const;
};
