// Growable list of non-null pointers it does not own, walked by iterators that
// all sit on one process-wide stack. While an iterator is bound to a list,
// removal leaves holes, so every slot index a walker holds stays valid; the
// holes are squeezed out when the last iterator bound to the list goes.
//
// Layout: the allocation (a short list's own inline slots until it outgrows them)
// holds front_ free slots, then data_[0 .. alloc_). The
// first used_ slots of data_ are the list: live entries in list order, holes and
// gaps (null slots). A hole is a null slot the interface shows (get_by_idx gives
// null, walks skip it); a gap is one it does not, left by a removal from the middle
// of an indexed list so that no entry moves. Invariants:
//   - busy (used_ - gaps_) <= capacity_ <= alloc_, and used_ <= alloc_;
//   - among the used slots, exactly holes_ + gaps_ are null;
//   - gaps exist only on an indexed list, whose gap tree marks exactly gaps_ null
//     used slots; busy slot i is the i-th used slot not marked;
//   - the index, once built (an index is wanted and used_ reached INDEX_MIN), maps
//     every live entry's pointer to the positions (front_ + slot) of its slots, and
//     nothing else; a pointer's first position is its lowest;
//   - num_iters_ counts the iterators on the stack bound to the list, and the stack
//     is linked both ways.
// check() tests them (for the tests).
#pragma once

#include <cstdint>

class PLIST;
class PLIST_INDEX;

class PLIST_ITER {
public:
    PLIST_ITER() = default;
    // An iterator must be popped or unlocked before it goes; a bound one is fatal.
    ~PLIST_ITER();
    PLIST_ITER(const PLIST_ITER&) = delete;
    PLIST_ITER& operator=(const PLIST_ITER&) = delete;

    bool is_busy() const { return list_ != nullptr; }

private:
    friend class PLIST;

    const PLIST* list_ = nullptr;
    std::int32_t idx_ = 0;
    PLIST_ITER* next_ = nullptr; // the iterator below this one on the stack
    PLIST_ITER* prev_ = nullptr; // the iterator above this one on the stack
};

class PLIST {
public:
    explicit PLIST(std::int32_t capacity);
    ~PLIST();
    PLIST(const PLIST&) = delete;
    PLIST& operator=(const PLIST&) = delete;

    void expand(std::int32_t step);
    // The slot p now occupies; a full list first grows by step slots.
    std::int32_t append(void* p, std::int32_t step);
    bool is_full() const { return get_num_busy() == capacity_; }

    // Slots in use, holes included.
    std::int32_t get_num_busy() const { return used_ - gaps_; }
    std::int32_t get_num_live() const { return used_ - gaps_ - holes_; }
    std::int32_t get_num_holes() const { return holes_; }
    std::int32_t get_capacity() const { return capacity_; }
    // The content of slot i (null for a hole), null out of range. O(log n) on an indexed
    // list that lost entries from its middle, O(1) otherwise.
    void* get_by_idx(std::int32_t i) const;
    // The n-th live entry, holes skipped; null out of range.
    void* get_by_counting(std::int32_t n) const;
    bool contains(const void* p) const;
    void dump() const;
    // The first invariant (see the top of this header) the list breaks, or null.
    const char* check() const;

    // Finds entries through an index from pointer to slots from now on, so that contains
    // costs O(1) and remove_first O(log n) on long lists, whatever the order of removal
    // (built once the list is long).
    void enable_index();

    void remove_first(const void* p);
    void remove_by_idx(const void* p, std::int32_t i);
    void remove_all();

    // i and j count live entries, as in get_by_counting.
    void swap(std::int32_t i, std::int32_t j);
    // cmp receives the stored pointers themselves; entries that compare equal keep their order.
    void sort(int (*cmp)(const void*, const void*));

    // The walk: push, first, next ... until null, pop. Only the top iterator may advance.
    // Walking leaves the live entries as they are, so it is allowed on a const list.
    void push_iter(PLIST_ITER& it) const;
    void* first(PLIST_ITER& it) const;
    void* next(PLIST_ITER& it) const;
    void pop_iter(PLIST_ITER& it) const;
    void assert_iter(const PLIST_ITER& it) const;
    bool has_iter() const { return num_iters_ > 0; }
    // The entry at the iterator's slot or the next live one after it; null at the end.
    void* get_non_null(PLIST_ITER& it) const;

    // A locked iterator goes to the bottom of the stack and marks the list as walked until
    // it is unlocked; unlocking never compacts.
    void lock_iter(PLIST_ITER& it) const;
    void unlock_iter(PLIST_ITER& it) const;

    // For tests and the fuzz harness only. The walks on the stack (locked iterators
    // not counted); and, when a fatal message is about to abandon the frames that
    // walk, the walks above depth popped as their frames would have, while those
    // frames still hold them.
    static std::int32_t get_walk_depth();
    static void unwind_walks(std::int32_t depth);

private:
    void compact();
    void squeeze();
    std::int32_t find_first(const void* p) const;
    void take_out(std::int32_t slot);
    void shift_out(std::int32_t slot);
    void leave_gap(std::int32_t slot);
    // The slot of busy slot i as the interface counts them, gaps skipped.
    std::int32_t slot_at(std::int32_t i) const { return gaps_ > 0 ? slot_past_gaps(i) : i; }
    std::int32_t slot_past_gaps(std::int32_t i) const;
    void relayout(std::int32_t alloc);
    void free_buffer();
    void build_index();
    std::int32_t slot_of_live(std::int32_t n) const;
    void bind(PLIST_ITER& it) const;
    void unbind(PLIST_ITER& it) const;

    static constexpr std::int32_t INLINE_SLOTS = 4;

    void** buffer_ = nullptr; // the allocation (or inline_); data_ starts front_ slots into it
    void** data_ = nullptr;
    std::int32_t front_ = 0;    // free slots before data_, left by removals at the front
    std::int32_t capacity_ = 0; // slots the list counts as allocated
    std::int32_t used_ = 0;     // slots in use, holes and gaps included
    std::int32_t holes_ = 0;    // null slots among the used ones that the interface shows
    std::int32_t gaps_ = 0;     // null slots among the used ones that it does not (indexed lists)
    std::int32_t alloc_ = 0;    // slots allocated from data_ on; grows geometrically past capacity_
    mutable std::int32_t num_iters_ = 0; // iterators on the stack bound to this list
    bool index_wanted_ = false;
    PLIST_INDEX* index_ = nullptr; // pointer -> buffer positions, once built
    void* inline_[INLINE_SLOTS] = {};
};
