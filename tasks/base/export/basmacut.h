// Cuts: a cone of logic that ends in a root signal and could become one LUT.
// Its leaves are the LUT's inputs; its interior signals are swallowed by it, the
// root last. A trivial cut has neither and stands for the root used as an input.
#pragma once

#include <algorithm>
#include <cstddef>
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

// Memory for the cuts of one enumeration: blocks by size class with a free list
// each, so that a freed cut's memory serves the next one of its size, carved
// from large chunks; reset releases everything at once and keeps the chunks.
class MA_CUT_POOL {
public:
    MA_CUT_POOL() = default;
    ~MA_CUT_POOL();
    MA_CUT_POOL(const MA_CUT_POOL&) = delete;
    MA_CUT_POOL& operator=(const MA_CUT_POOL&) = delete;

    void* allocate(std::size_t bytes);
    void release(void* block, std::size_t bytes);
    void reset();

    // A cut and its arrays in one block: the trivial cut of root, c extended
    // through root, or a and b merged under root. The fanout-free flag is left to
    // the caller (the trivial cut's is set). destroy gives the block back.
    MA_CUT* make_trivial(MM_SIG* root);
    MA_CUT* make_extended(MM_SIG* root, const MA_CUT* c);
    MA_CUT* make_merged(MM_SIG* root, const MA_CUT* a, const MA_CUT* b);
    void destroy(MA_CUT* cut);

private:
    static constexpr std::size_t granule = 64;
    static constexpr std::size_t num_small = 16;   // classes of 64 to 1024 bytes
    static constexpr std::size_t num_classes = 26; // then powers of two to 1 MB
    static constexpr std::size_t chunk_bytes = 1 << 20;
    static std::size_t class_of(std::size_t bytes);
    static std::size_t class_bytes(std::size_t c);
    MA_CUT* make(MM_SIG* root, std::int32_t leaves, std::int32_t interiors);

    struct FREE {
        FREE* next;
    };
    FREE* free_[num_classes] = {};
    std::vector<char*> chunks_;
    std::size_t chunk_ = 0; // the chunk being carved
    std::size_t used_ = 0;  // its bytes handed out
    // Blocks beyond the largest class, straight from the heap until released.
    std::vector<void*> large_;
};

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
    unsigned short get_num_leafsigs() const { return leaves_.num; }
    MM_SIG* get_leafsig(std::int32_t i) const { return leaves_.sigs[i]; }
    std::int32_t get_num_interiorsigs() const { return interiors_.num; }
    MM_SIG* get_interiorsig(std::int32_t i) const { return interiors_.sigs[i]; }
    bool is_trivial() const { return leaves_.num == 0; }
    signed char is_fanout_free() const { return fanout_free_; }
    void set_fanout_free(signed char fanout_free) { fanout_free_ = fanout_free; }
    // Leaves as the LUT would count them: a trivial cut is its root.
    unsigned short get_size() const { return is_trivial() ? 1 : get_num_leafsigs(); }
    // The tags of the inputs (the leaves, or the root of a trivial cut) in
    // ascending order.
    const std::int32_t* get_input_tags() const {
        return is_trivial() ? &root_tag_ : leaves_.sorted;
    }
    // One bit per input tag modulo 64: a bit the other set lacks proves a tag absent.
    std::uint64_t get_input_signature() const {
        return is_trivial() ? tag_bit(root_tag_) : leaves_.signature;
    }

    // Whether the cut made of c extended through the root, or of a and b merged
    // under it, is fanout-free. LOADS answers has_one_load_pin(sig, tag) and
    // any_output_tag(sig, tag, test): whether the tag of some output signal of a
    // load frag of the signal passes the test.
    template <class LOADS> signed char extended_fanout_free(const MA_CUT* c, LOADS& loads) const;
    template <class LOADS>
    signed char merged_fanout_free(const MA_CUT* a, const MA_CUT* b, LOADS& loads) const;

    void include_cut(MA_CUT* c);
    // Each appends the signal unless it is there already.
    void add_interiorsig(MM_SIG* sig);
    void add_leafsig(MM_SIG* sig);
    signed char is_leafsig(MM_SIG* sig) const;
    signed char is_interiorsig(MM_SIG* sig) const;
    bool has_leaf_tag(std::int32_t tag) const { return leaves_.holds(tag); }
    bool has_interior_tag(std::int32_t tag) const { return interiors_.holds(tag); }
    // Leaves of c that are leaves of this cut (a trivial cut counts as its root).
    unsigned short num_shared_leafsigs(const MA_CUT* c) const;
    // The tags two ascending runs share.
    static std::int32_t num_shared_tags(const std::int32_t* x, std::int32_t nx,
                                        const std::int32_t* y, std::int32_t ny);
    // Whether an interior signal of c is a leaf of this cut.
    signed char any_leafsig_inside(const MA_CUT* c) const;
    // Whether sig feeds a frag outside this cut.
    signed char any_exterior_fanout_sigs(MM_SIG* sig) const;
    template <class LOADS>
    bool has_exterior_fanout(MM_SIG* sig, std::int32_t tag, LOADS& loads) const;

    // Whether sig has exactly one load pin; the tags of the output signals of its
    // load frags, in load and pin order, are appended to outputs.
    static bool list_load_outputs(const MM_SIG* sig, std::vector<std::int32_t>& outputs);

    void dump() const {}
    void dump_leafsigs() const {}
    void dump_interiorsigs() const {}

protected:
    // The leaves and interiors of c, with the order and the flag (this cut empty).
    void copy_contents(const MA_CUT* c);
    // Room for that many leaves and interiors, the contents kept.
    void reserve(std::int32_t leaves, std::int32_t interiors);

    MM_SIG* root_;
    signed char fanout_free_ = 1;

private:
    friend class MA_CUT_POOL;

    // The signals of a set and their tags in the order they were added, the tags
    // again in ascending order, and a signature with a bit per tag modulo 64, so
    // that most membership tests end at once.
    struct RUN {
        MM_SIG* const* sigs;
        const std::int32_t* tags;
        const std::int32_t* sorted;
        std::int32_t num;
        std::uint64_t signature;

        bool holds(std::int32_t tag) const {
            if (!(signature & tag_bit(tag)))
                return false;
            const std::int32_t* at = std::lower_bound(sorted, sorted + num, tag);
            return at != sorted + num && *at == tag;
        }
    };
    struct SET {
        MM_SIG** sigs = nullptr;
        std::int32_t* tags = nullptr;
        std::int32_t* sorted = nullptr;
        std::int32_t num = 0;
        std::int32_t capacity = 0;
        std::uint64_t signature = 0;

        RUN run() const { return {sigs, tags, sorted, num, signature}; }
        bool holds(std::int32_t tag) const { return run().holds(tag); }
        // Lays the arrays for that capacity out from storage; answers its end.
        void* place(void* storage, std::int32_t room);
        // Appends sig unless it is there.
        void add(MM_SIG* sig, std::int32_t tag);
        void copy(const SET& other);
    };

    static std::uint64_t tag_bit(std::int32_t tag) {
        return std::uint64_t{1} << (static_cast<std::uint32_t>(tag) & 63);
    }
    static std::size_t storage_bytes(std::int32_t leaves, std::int32_t interiors);
    static void require_driver(MM_SIG* root);
    // A cut with storage for that many leaves and interiors (null: none) that it
    // does not own.
    MA_CUT(MM_SIG* root, void* storage, std::int32_t leaves, std::int32_t interiors);
    RUN inputs() const;
    // This cut's contents made from c extended through the root, or from a and b
    // merged under it; the cut is empty and has room.
    void extend(const MA_CUT* c);
    void merge(const MA_CUT* a, const MA_CUT* b);
    // The union of x and y as the set (which has room): x's signals in their
    // order, then y's new ones, then last's one signal if given (x's or y's with
    // its tag are left out).
    static void unite(const RUN& x, const RUN& y, const RUN* last, SET& out);
    // The tags of both ascending runs in one ascending run, each once; answers its length.
    static std::int32_t merge_sorted(const RUN& x, const RUN& y, std::int32_t* out);

    std::int32_t root_tag_;
    SET leaves_;
    SET interiors_;
    void* owned_ = nullptr; // the arrays' storage when the cut owns it
};

// The root and a signal with one load pin never count; a leaf counts when it is
// also an interior; any other signal when one of its load frags has an output
// outside the interiors.
template <class LOADS>
bool MA_CUT::has_exterior_fanout(MM_SIG* sig, std::int32_t tag, LOADS& loads) const {
    if (loads.has_one_load_pin(sig, tag) || tag == root_tag_)
        return false;
    if (has_leaf_tag(tag))
        return has_interior_tag(tag);
    return loads.any_output_tag(sig, tag,
                                [this](std::int32_t out) { return !has_interior_tag(out); });
}

template <class LOADS>
signed char MA_CUT::extended_fanout_free(const MA_CUT* c, LOADS& loads) const {
    return c->is_fanout_free() && !has_exterior_fanout(c->root_, c->root_tag_, loads);
}

// Two fanout-free parts only need their roots checked; otherwise the grown cone
// may have absorbed the loads that made a part not fanout-free, so every interior
// is.
template <class LOADS>
signed char MA_CUT::merged_fanout_free(const MA_CUT* a, const MA_CUT* b, LOADS& loads) const {
    if (a->is_fanout_free() && b->is_fanout_free())
        return !has_exterior_fanout(a->root_, a->root_tag_, loads) &&
               !has_exterior_fanout(b->root_, b->root_tag_, loads);
    for (std::int32_t i = 0; i < interiors_.num; ++i)
        if (has_exterior_fanout(interiors_.sigs[i], interiors_.tags[i], loads))
            return 0;
    return 1;
}
