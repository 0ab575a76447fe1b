// The cut lists of the covering driver: one list per position of the current
// order, derived by merging the lists of the fan-in signals under the LUT size,
// the two inside tests and the limit on cuts that are not fanout-free, and freed
// as soon as the last load of a signal has been processed.
//
// Model operations used: MM_SIG::get_single_drive_pin and its load walk, MM_FRAG's
// pin walks; Port_Env::GetInt32.
#include <algorithm>

#include "basmadynam.h"
#include "basmawalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmacuts";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmacuts_msg_init;

std::int32_t MA_DYNAM::multi_limit = 200;

namespace {

// Appends to passing the positions of the signatures whose union with b has at
// most k bits: a tight loop over the signatures side by side, made for processors
// with a population-count instruction as well as for any other.
__attribute__((target_clones("popcnt", "default"))) void
select_small_unions(const std::vector<std::uint64_t>& signatures, std::uint64_t b, int k,
                    std::vector<std::int32_t>& passing) {
    passing.clear();
    for (std::size_t j = 0; j < signatures.size(); ++j)
        if (__builtin_popcountll(signatures[j] | b) <= k)
            passing.push_back(static_cast<std::int32_t>(j));
}

} // namespace

void MA_DYNAM::init_cutlists() {
    const std::int32_t n = get_num_toposigs();
    cutlists_.emplace(n);
    for (std::int32_t i = 0; i < n; ++i)
        cutlists_->append(nullptr);
    max_fanout_.assign(static_cast<std::size_t>(n), -2);
    read_multi_limit();
}

void MA_DYNAM::read_multi_limit() {
    Port_Env::GetInt32("VOR_MAP_MULTI_OUT_CUT_LIMIT", multi_limit, KOR_MSG);
}

void MA_DYNAM::delete_cutlists() {
    for (std::int32_t i = 0; i < cutlists_->get_count(); ++i)
        delete_cuts(cutlists_->get(i));
    cutlists_.reset();
}

void MA_DYNAM::delete_cuts(DARRAY_CUTPTR* list) {
    if (!list)
        return;
    for (std::int32_t j = 0; j < list->get_count(); ++j)
        delete list->get(j);
    delete list;
}

DARRAY_CUTPTR* MA_DYNAM::get_cutlist(MM_SIG* sig) {
    const std::int32_t t = get_topoidx(sig);
    return t < 0 ? nullptr : cutlists_->get(t);
}

void MA_DYNAM::set_cutlist(std::int32_t i, DARRAY_CUTPTR* list) {
    delete_cuts(cutlists_->get(i));
    cutlists_->set(i, list);
}

void MA_DYNAM::delete_cutlist(std::int32_t i) {
    set_cutlist(i, nullptr);
}

DARRAY_CUTPTR* MA_DYNAM::fake_source_cutlist(MM_SIG* sig) {
    auto* list = new DARRAY_CUTPTR(1);
    list->append(new MA_CUT(sig));
    return list;
}

DARRAY_MMSIGPTR* MA_DYNAM::list_fanin_sigs(MM_SIG* sig) {
    MM_PIN* drv = sig->get_single_drive_pin();
    if (!drv)
        KOR_MSG->issueFatal(2, "Cannot find drive pin from sig %s\n", sig->get_name());
    if (must_retain(drv->get_frag()))
        KOR_MSG->issueFatal(2, "list_fanin_topidxs(%d), must retain driver.\n", sig->get_tag());
    auto* fanins = new DARRAY_MMSIGPTR(4);
    ma_any_in_pin(drv->get_frag(), [fanins](MM_PIN* pin) {
        MM_SIG* in = pin->get_sig();
        bool seen = !in;
        for (std::int32_t j = 0; !seen && j < fanins->get_count(); ++j)
            seen = fanins->get(j) == in;
        if (!seen)
            fanins->append(in);
        return false;
    });
    return fanins;
}

void MA_DYNAM::derive_cutlist(std::int32_t i) {
    MM_SIG* sig = get_toposig(i);
    DARRAY_MMSIGPTR* fanins = list_fanin_sigs(sig);
    if (fanins->get_count() == 0)
        KOR_MSG->issueFatal(2, "derive_cutlist(%d), no fanin sigs.\n", sig->get_tag());
    std::int32_t not_free = 0;
    DARRAY_CUTPTR* list = nullptr;
    if (fanins->get_count() == 1) {
        DARRAY_CUTPTR* in = get_cutlist(fanins->get(0));
        DARRAY_CUTPTR* temp = in ? nullptr : fake_source_cutlist(fanins->get(0));
        if (temp)
            in = temp;
        list = new DARRAY_CUTPTR(in->get_count() + 1);
        for (std::int32_t j = 0; j < in->get_count(); ++j)
            list->append(new MA_CUT(sig, in->get(j)));
        delete_cuts(temp);
    } else {
        list = merge_fanin_cutlists(sig, fanins, not_free);
    }
    list->append(new MA_CUT(sig));
    delete fanins;
    set_cutlist(i, list);
    if (not_free > multi_limit && multi_limit != 0) {
        ++cut_stats_.limit_warnings;
        KOR_MSG->issueWarning(
            "Cover did not consider all possible solutions root at the signal %s. The number of "
            "solutions considered can be controlled by the environment variable "
            "VOR_MAP_MULTI_OUT_CUT_LIMIT. The current value of this limit is %d.\n",
            sig->get_name(), static_cast<int>(multi_limit));
    }
}

// Merges the fan-ins' lists pairwise, fan-in by fan-in: the cuts of each further
// fan-in (outer) with the cuts accumulated so far (inner).
DARRAY_CUTPTR* MA_DYNAM::merge_fanin_cutlists(MM_SIG* sig, DARRAY_MMSIGPTR* fanins,
                                              std::int32_t& not_free) {
    DARRAY_CUTPTR* acc = get_cutlist(fanins->get(0));
    bool acc_temp = !acc;
    if (acc_temp)
        acc = fake_source_cutlist(fanins->get(0));
    for (std::int32_t f = 1; f < fanins->get_count(); ++f) {
        DARRAY_CUTPTR* in = get_cutlist(fanins->get(f));
        const bool in_temp = !in;
        if (in_temp)
            in = fake_source_cutlist(fanins->get(f));
        auto* merged = new DARRAY_CUTPTR(4);
        // The inputs' signatures of the accumulated cuts side by side: when the bits
        // of a pair's union exceed K, so do its leaves, and most pairs end there.
        inputs_.clear();
        for (std::int32_t ja = 0; ja < acc->get_count(); ++ja)
            inputs_.push_back(acc->get(ja)->get_input_signature());
        for (std::int32_t jb = 0; jb < in->get_count(); ++jb) {
            MA_CUT* b = in->get(jb);
            const std::uint64_t b_inputs = b->get_input_signature();
            select_small_unions(inputs_, b_inputs, lut_size_, passing_);
            cut_stats_.pairs += acc->get_count();
            cut_stats_.quick_rejects +=
                acc->get_count() - static_cast<std::int32_t>(passing_.size());
            for (std::int32_t ja : passing_)
                merge_pair(sig, acc->get(ja), b, merged, not_free);
        }
        if (in_temp)
            delete_cuts(in);
        if (acc_temp)
            delete_cuts(acc);
        acc = merged;
        acc_temp = true;
    }
    return acc;
}

void MA_DYNAM::merge_pair(MM_SIG* sig, MA_CUT* a, MA_CUT* b, DARRAY_CUTPTR* merged,
                          std::int32_t& not_free) {
    const int size = a->get_size() + b->get_size() - a->num_shared_leafsigs(b);
    if (size > lut_size_ || a->any_leafsig_inside(b) || b->any_leafsig_inside(a))
        return;
    // A cut beyond the limit would be deleted at once: it is not made.
    const signed char fanout_free = MA_CUT::merged_fanout_free(sig, a, b);
    if (!fanout_free && ++not_free > multi_limit && multi_limit != 0)
        return;
    merged->append(new MA_CUT(sig, a, b, fanout_free));
}

std::int32_t MA_DYNAM::max_fanout_topoidx(std::int32_t t) {
    std::int32_t& known = max_fanout_[static_cast<std::size_t>(t)];
    if (known != -2)
        return known;
    known = -1;
    ma_any_load_output(get_toposig(t), [this, &known](MM_SIG* out) {
        known = std::max(known, get_topoidx(out));
        return false;
    });
    return known;
}

void MA_DYNAM::delete_obsolete_fanin_cutlists(std::int32_t i) {
    MM_SIG* sig = get_toposig(i);
    MM_PIN* drv = sig->get_single_drive_pin();
    if (!drv)
        KOR_MSG->issueFatal(2, "Cannot find drive pin from sig %s.\n", sig->get_name());
    ma_any_in_pin(drv->get_frag(), [this, i](MM_PIN* pin) {
        const std::int32_t t = pin->get_sig() ? get_topoidx(pin->get_sig()) : -1;
        if (t >= 0 && max_fanout_topoidx(t) == i)
            delete_cutlist(t);
        return false;
    });
}
