// The cut lists of the covering driver: one list per position of the current
// order, derived by merging the lists of the fan-in signals under the LUT size,
// the two inside tests and the limit on cuts that are not fanout-free, and freed
// as soon as the last load of a signal has been processed.
//
// Model operations used: MM_SIG::get_single_drive_pin and its load walk, MM_FRAG's
// pin walks; Port_Env::GetInt32.
#include <algorithm>

#include "basmadynam.h"
#include "basmmcct.h"
#include "basmmwalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmacuts";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmacuts_msg_init;

std::int32_t MA_DYNAM::multi_limit = 200;

// What the fanout-free tests read of the loads of the signals of the current
// order, read once per sub-circuit: whether a signal has one load pin, the tags
// of the output signals of its load frags, and the largest position among them.
// Signals outside the order are walked on each question.
class MA_DYNAM::LOAD_TABLE {
public:
    void build(const MA_DYNAM& dynam) {
        dynam_ = &dynam;
        const std::int32_t n = dynam.get_num_toposigs();
        begin_.assign(1, 0);
        outputs_.clear();
        one_load_pin_.clear();
        max_position_.clear();
        for (std::int32_t i = 0; i < n; ++i) {
            const std::size_t first = outputs_.size();
            one_load_pin_.push_back(MA_CUT::list_load_outputs(dynam.get_toposig(i), outputs_));
            begin_.push_back(static_cast<std::int32_t>(outputs_.size()));
            std::int32_t highest = -1;
            for (std::size_t j = first; j < outputs_.size(); ++j)
                highest = std::max(highest, dynam.get_topoidx_of_tag(outputs_[j]));
            max_position_.push_back(highest);
        }
    }

    bool has_one_load_pin(const MM_SIG* sig, std::int32_t tag) const {
        const std::int32_t t = dynam_->get_topoidx_of_tag(tag);
        return t >= 0 ? one_load_pin_[static_cast<std::size_t>(t)] : sig->get_num_load_pins() == 1;
    }
    template <class TEST> bool any_output_tag(const MM_SIG* sig, std::int32_t tag, TEST test) {
        const std::int32_t t = dynam_->get_topoidx_of_tag(tag);
        const std::int32_t* first = nullptr;
        const std::int32_t* last = nullptr;
        if (t >= 0) {
            first = outputs_.data() + begin_[static_cast<std::size_t>(t)];
            last = outputs_.data() + begin_[static_cast<std::size_t>(t) + 1];
        } else {
            walked_.clear();
            MA_CUT::list_load_outputs(sig, walked_);
            first = walked_.data();
            last = first + walked_.size();
        }
        for (; first != last; ++first)
            if (test(*first))
                return true;
        return false;
    }
    std::int32_t get_max_position(std::int32_t t) const {
        return max_position_[static_cast<std::size_t>(t)];
    }

private:
    const MA_DYNAM* dynam_ = nullptr;
    std::vector<std::int32_t> begin_;
    std::vector<std::int32_t> outputs_;
    std::vector<bool> one_load_pin_;
    std::vector<std::int32_t> max_position_;
    std::vector<std::int32_t> walked_;
};

// The cuts of the accumulated list of a merge step indexed by the bits of their
// inputs' signatures (one bit per input tag modulo 64; the bits of a union
// undercount its inputs), so that for a cut b of the other list exactly the cuts
// whose inputs together with b's number at most K are visited, in list order.
// Every bit gets a rank, the rarer in the list the earlier, and each cut has a
// place under each of its bits: that bit's position among its bits in rank order.
// When b's signature has nb bits, a cut qualifies only when at most K - nb of its
// bits lie outside b's: then it has at most K - nb bits, or one of its first
// K - nb + 1 bits is one of b's. The index keeps, per bit and place, the bitmap of
// the cuts filed under that bit at that place or earlier, and per count the cuts
// with at most that many bits; their union for b holds every cut that qualifies,
// and the signatures, then the inputs, settle each.
class MA_DYNAM::PAIR_INDEX {
public:
    void build(const DARRAY_CUTPTR* list, std::int32_t k) {
        for (std::uint64_t bits = present_; bits; bits &= bits - 1)
            std::fill_n(row(__builtin_ctzll(bits), 0), places() * words_, 0);
        k_ = k;
        n_ = list->get_count();
        words_ = (static_cast<std::size_t>(n_) + 63) / 64;
        if (filed_.size() < 64 * places() * words_)
            filed_.assign(64 * places() * words_, 0);
        small_.assign(places() * words_, 0);
        candidates_.resize(words_);
        signatures_.resize(static_cast<std::size_t>(n_));
        sizes_.resize(static_cast<std::size_t>(n_));
        inputs_.resize(static_cast<std::size_t>(n_) * places());
        std::int32_t count[64] = {};
        present_ = 0;
        for (std::int32_t j = 0; j < n_; ++j) {
            const MA_CUT* a = list->get(j);
            const std::uint64_t sig = a->get_input_signature();
            signatures_[static_cast<std::size_t>(j)] = sig;
            sizes_[static_cast<std::size_t>(j)] = a->get_size();
            if (a->get_size() > k_) // never within K: filed nowhere
                continue;
            std::copy_n(a->get_input_tags(), a->get_size(),
                        inputs_.begin() + static_cast<std::ptrdiff_t>(j) * k_);
            for (std::uint64_t bits = sig; bits; bits &= bits - 1)
                ++count[__builtin_ctzll(bits)];
            present_ |= sig;
        }
        std::int32_t order[64];
        for (std::int32_t bit = 0; bit < 64; ++bit)
            order[bit] = bit;
        std::sort(order, order + 64, [&count](std::int32_t x, std::int32_t y) {
            return count[x] != count[y] ? count[x] < count[y] : x < y;
        });
        std::int32_t rank[64];
        for (std::int32_t r = 0; r < 64; ++r)
            rank[order[r]] = r;
        for (std::int32_t j = 0; j < n_; ++j)
            if (sizes_[static_cast<std::size_t>(j)] <= k_)
                file(j, signatures_[static_cast<std::size_t>(j)], rank, order);
    }

    // Calls visit(j) for each cut j of the list that b can merge with, ascending.
    template <class VISIT> void for_each_partner(const MA_CUT* b, VISIT visit) {
        const std::uint64_t sig = b->get_input_signature();
        const std::int32_t nb = b->get_size();
        const std::int32_t spare = k_ - num_bits(sig);
        if (spare < 0 || nb > k_)
            return;
        std::uint64_t* candidates = candidates_.data();
        std::copy_n(small_.data() + static_cast<std::size_t>(spare) * words_, words_, candidates);
        for (std::uint64_t bits = sig & present_; bits; bits &= bits - 1) {
            const std::uint64_t* filed = row(__builtin_ctzll(bits), spare);
            for (std::size_t w = 0; w < words_; ++w)
                candidates[w] |= filed[w];
        }
        const std::int32_t* b_tags = b->get_input_tags();
        for (std::size_t w = 0; w < words_; ++w)
            for (std::uint64_t bits = candidates[w]; bits; bits &= bits - 1) {
                const std::size_t j = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                // More than spare bits outside b's: too many inputs together.
                const std::uint64_t sa = signatures_[j];
                if (const std::uint64_t outside = sa & ~sig;
                    outside && (spare == 0 || more_bits(outside, spare)))
                    continue;
                const std::int32_t na = sizes_[j];
                // No bit in common: no input in common either.
                if (!(sa & sig)) {
                    if (na + nb <= k_)
                        visit(static_cast<std::int32_t>(j));
                    continue;
                }
                if (na + nb -
                        MA_CUT::num_shared_tags(inputs_.data() + j * places(), na, b_tags, nb) <=
                    k_)
                    visit(static_cast<std::int32_t>(j));
            }
    }

private:
    std::size_t places() const { return static_cast<std::size_t>(k_); }
    std::uint64_t* row(std::int32_t bit, std::int32_t place) {
        return filed_.data() +
               (static_cast<std::size_t>(bit) * places() + static_cast<std::size_t>(place)) *
                   words_;
    }
    // Files cut j under each of its bits from its place there on, and among the
    // small cuts from its count of bits on.
    void file(std::int32_t j, std::uint64_t sig, const std::int32_t* rank,
              const std::int32_t* order) {
        const std::uint64_t mask = std::uint64_t{1} << (j % 64);
        const std::size_t word = static_cast<std::size_t>(j) / 64;
        std::uint64_t ranks = 0;
        for (std::uint64_t bits = sig; bits; bits &= bits - 1)
            ranks |= std::uint64_t{1} << rank[__builtin_ctzll(bits)];
        std::int32_t place = 0;
        for (; ranks; ranks &= ranks - 1, ++place) {
            std::uint64_t* at = row(order[__builtin_ctzll(ranks)], place) + word;
            for (std::int32_t p = place; p < k_; ++p, at += words_)
                *at |= mask;
        }
        std::uint64_t* at = small_.data() + static_cast<std::size_t>(place) * words_ + word;
        for (std::int32_t p = place; p < k_; ++p, at += words_)
            *at |= mask;
    }
    // Whether bits has more than n bits set; counts at most n + 1.
    static bool more_bits(std::uint64_t bits, std::int32_t n) {
        for (; bits; bits &= bits - 1)
            if (--n < 0)
                return true;
        return false;
    }
    static std::int32_t num_bits(std::uint64_t bits) {
        std::int32_t n = 0;
        for (; bits; bits &= bits - 1)
            ++n;
        return n;
    }

    std::int32_t k_ = 0;
    std::int32_t n_ = 0;
    std::size_t words_ = 0;
    std::uint64_t present_ = 0;             // the bits some cut is filed under
    std::vector<std::uint64_t> filed_;      // per bit and place, the cuts filed there or before
    std::vector<std::uint64_t> small_;      // per count, the cuts with at most that many bits
    std::vector<std::uint64_t> signatures_; // per cut
    std::vector<std::int32_t> sizes_;       // per cut, its inputs
    std::vector<std::int32_t> inputs_;      // per cut, K places for its input tags, ascending
    std::vector<std::uint64_t> candidates_;
};

// Made and destroyed here, where the enumeration's tables are complete.
MA_DYNAM::MA_DYNAM(MM_CCT* cct) : cct_(cct) {}

MA_DYNAM::~MA_DYNAM() {
    if (cutlists_)
        delete_cutlists();
}

void MA_DYNAM::init_cutlists() {
    const std::int32_t n = get_num_toposigs();
    cutlists_.emplace(n);
    for (std::int32_t i = 0; i < n; ++i)
        cutlists_->append(nullptr);
    if (!loads_)
        loads_ = std::make_unique<LOAD_TABLE>();
    loads_->build(*this);
    read_multi_limit();
}

void MA_DYNAM::read_multi_limit() {
    Port_Env::GetInt32("VOR_MAP_MULTI_OUT_CUT_LIMIT", multi_limit, KOR_MSG);
}

// Every cut of the sub-circuit lives in the pool, which is released at once.
void MA_DYNAM::delete_cutlists() {
    for (std::int32_t i = 0; i < cutlists_->get_count(); ++i)
        delete cutlists_->get(i);
    cutlists_.reset();
    pool_.reset();
}

void MA_DYNAM::delete_cuts(DARRAY_CUTPTR* list) {
    if (!list)
        return;
    for (std::int32_t j = 0; j < list->get_count(); ++j)
        pool_.destroy(list->get(j));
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
    list->append(pool_.make_trivial(sig));
    return list;
}

DARRAY_MMSIGPTR* MA_DYNAM::list_fanin_sigs(MM_SIG* sig) {
    MM_PIN* drv = sig->get_single_drive_pin();
    if (!drv)
        KOR_MSG->issueFatal(2, "Cannot find drive pin from sig %s\n", sig->get_name());
    if (must_retain(drv->get_frag()))
        KOR_MSG->issueFatal(2, "list_fanin_topidxs(%d), must retain driver.\n", sig->get_tag());
    auto* fanins = new DARRAY_MMSIGPTR(4);
    mm_any_in_pin(drv->get_frag(), [fanins](MM_PIN* pin) {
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

// list_fanin_sigs has made sure the root has a single driver: the cuts are made
// without asking again.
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
        for (std::int32_t j = 0; j < in->get_count(); ++j) {
            MA_CUT* cut = pool_.make_extended(sig, in->get(j));
            cut->set_fanout_free(cut->extended_fanout_free(in->get(j), *loads_));
            list->append(cut);
        }
        delete_cuts(temp);
    } else {
        list = merge_fanin_cutlists(sig, fanins, not_free);
    }
    list->append(pool_.make_trivial(sig));
    delete fanins;
    set_cutlist(i, list);
    if (not_free > multi_limit && multi_limit != 0) {
        ++stats_.limit_warnings;
        KOR_MSG->issueWarning(
            "Cover did not consider all possible solutions root at the signal %s. The number of "
            "solutions considered can be controlled by the environment variable "
            "VOR_MAP_MULTI_OUT_CUT_LIMIT. The current value of this limit is %d.\n",
            sig->get_name(), static_cast<int>(multi_limit));
    }
}

// Merges the fan-ins' lists pairwise, fan-in by fan-in: the cuts of each further
// fan-in (outer) with the cuts accumulated so far (inner), the latter indexed.
DARRAY_CUTPTR* MA_DYNAM::merge_fanin_cutlists(MM_SIG* sig, DARRAY_MMSIGPTR* fanins,
                                              std::int32_t& not_free) {
    if (!index_)
        index_ = std::make_unique<PAIR_INDEX>();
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
        index_->build(acc, settings_.lut_size);
        std::int64_t visited = 0;
        for (std::int32_t jb = 0; jb < in->get_count(); ++jb) {
            MA_CUT* b = in->get(jb);
            index_->for_each_partner(b, [&](std::int32_t ja) {
                ++visited;
                merge_pair(sig, acc->get(ja), b, merged, not_free);
            });
        }
        const std::int64_t pairs = std::int64_t{acc->get_count()} * in->get_count();
        stats_.pairs += pairs;
        stats_.skipped_pairs += pairs - visited;
        if (in_temp)
            delete_cuts(in);
        if (acc_temp)
            delete_cuts(acc);
        acc = merged;
        acc_temp = true;
    }
    return acc;
}

// The pair has passed the size test; the inside tests come next.
void MA_DYNAM::merge_pair(MM_SIG* sig, MA_CUT* a, MA_CUT* b, DARRAY_CUTPTR* merged,
                          std::int32_t& not_free) {
    if (a->any_leafsig_inside(b) || b->any_leafsig_inside(a))
        return;
    MA_CUT* cut = pool_.make_merged(sig, a, b);
    const signed char fanout_free = cut->merged_fanout_free(a, b, *loads_);
    if (!fanout_free && ++not_free > multi_limit && multi_limit != 0) {
        pool_.destroy(cut);
        return;
    }
    cut->set_fanout_free(fanout_free);
    merged->append(cut);
}

std::int32_t MA_DYNAM::max_fanout_topoidx(std::int32_t t) {
    return loads_->get_max_position(t);
}

void MA_DYNAM::delete_obsolete_fanin_cutlists(std::int32_t i) {
    MM_SIG* sig = get_toposig(i);
    MM_PIN* drv = sig->get_single_drive_pin();
    if (!drv)
        KOR_MSG->issueFatal(2, "Cannot find drive pin from sig %s.\n", sig->get_name());
    mm_any_in_pin(drv->get_frag(), [this, i](MM_PIN* pin) {
        const std::int32_t t = pin->get_sig() ? get_topoidx(pin->get_sig()) : -1;
        if (t >= 0 && max_fanout_topoidx(t) == i)
            delete_cutlist(t);
        return false;
    });
}
