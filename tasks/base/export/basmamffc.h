// The cone of LUTs that feeds the data input of one flip-flop and may be
// packed with it, for device modules: the LUTs behind the flip-flop's D signal
// whose outputs feed only the cone, the signals entering the cone, and the
// cone's longest and shortest LUT depth.
//
// A flip-flop qualifies when its pm type is "QVK_FLOP" (any case), its model
// type is "FDCPE_I0" (PRE and CLR unconnected) or "FDRSE_I0" (PRE
// unconnected), and the D signal has that pin, whose name begins with D, as
// its single load. A LUT joins when it has no placement or packing
// constraint (LOC, RLOC, BLKNM, QBLKNM, area group), and its output pin is
// not no_collapse_lut and drives a signal that is not NOMERGE.
#pragma once

#include <cstdint>

#include "basmadarray.h"

class MM_CCT;

class MA_MFFC {
public:
    // Copies the entries of the two arrays.
    MA_MFFC(DARRAY_FRAGS* frags, DARRAY_SIGS* inputs, std::int32_t max_depth,
            std::int32_t min_depth);
    ~MA_MFFC() = default;
    MA_MFFC(const MA_MFFC&) = delete;
    MA_MFFC& operator=(const MA_MFFC&) = delete;

    // The cone before the flip-flop that d_signal feeds (the caller owns it);
    // null when the flip-flop does not qualify or no LUT joins.
    static MA_MFFC* find_mffc(MM_CCT* cct, MM_SIG* d_signal);
    // What one cone walk did: the signals it walked, and the walks it replayed
    // from an earlier walk of the same signal instead.
    struct WALK_STATS {
        std::int64_t walked = 0;
        std::int64_t replayed = 0;
    };
    // Collects the cone behind sig depth first, driver order then input-pin
    // order; returns sig's LUT depth.
    static std::int32_t compute_mffc(MM_SIG* sig, DARRAY_FRAGS* frags, DARRAY_SIGS* inputs,
                                     WALK_STATS* stats = nullptr);
    // The least positive number of LUT levels between sig and an input of the
    // cone (0 for none).
    static std::int32_t find_min_depth(MM_SIG* sig, DARRAY_FRAGS* frags, DARRAY_SIGS* inputs);
    // Lowers *min (0 stands for none) to the least level found below sig,
    // which lies at that depth (at least 0).
    static void compute_min_depth(MM_SIG* sig, DARRAY_FRAGS* frags, DARRAY_SIGS* inputs,
                                  std::int32_t depth, std::int32_t* min);
    // Whether the frag is a LUT free to join a cone.
    static bool verify_pack_constraints(MM_FRAG* frag);
    // Whether the frag of every load pin of sig is in the array.
    static bool fanout_property(MM_SIG* sig, DARRAY_FRAGS* frags);
    // The index of the entry, by identity, or -1.
    static std::int32_t is_in_mffc_frag(MM_FRAG* frag, DARRAY_FRAGS* frags);
    static std::int32_t is_in_mffc_input_sig(MM_SIG* sig, DARRAY_SIGS* inputs);

    std::int32_t get_max_lut_depth() const { return max_depth_; }
    std::int32_t get_min_lut_depth() const { return min_depth_; }
    std::int32_t get_num_frags() const { return frags_.get_count(); }
    std::int32_t get_num_inputs() const { return inputs_.get_count(); }
    MM_FRAG* get_frags(std::int32_t i) const { return frags_.get(i); }
    MM_SIG* get_inputs(std::int32_t i) const { return inputs_.get(i); }
    // The frags, the inputs and the counts on standard output.
    void report() const;

private:
    DARRAY_FRAGS frags_;
    DARRAY_SIGS inputs_;
    std::int32_t max_depth_;
    std::int32_t min_depth_;
};
