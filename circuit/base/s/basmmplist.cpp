#include "basmmplist.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "port/port_msg.h"
#include "ut/ut_assert.h"
#include "ut/ut_sort.h"

static const char KOR_UNIT[] = "basmmplist";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmplist_msg_init;

// The process-wide stack of active iterators, linked through next_ (downwards) and
// prev_ (upwards), so that locking at the bottom and unlocking anywhere cost O(1).
static PLIST_ITER* top_iter_ = nullptr;
static PLIST_ITER* bottom_iter_ = nullptr;
// The pushed iterators, which lie above every locked one.
static std::int32_t num_walks_ = 0;

// The comparator of the sort in progress, called on the stored pointers.
static int (*ptr_cmpfunc)(const void*, const void*) = nullptr;

static int ptrptr_cmpfunc(const void* a, const void* b) {
    return ptr_cmpfunc(*static_cast<void* const*>(a), *static_cast<void* const*>(b));
}

// Lists shorter than this are searched directly, even with the index wanted.
static const std::int32_t INDEX_MIN = 32;

// The gaps of an indexed list: slots whose entries were taken out without moving the
// others. Shifting the entries after a removed one would cost an index update each, O(n)
// per removal; a gap keeps every position as it is. A gap is a null slot the interface
// never shows: the n-th busy slot is found through a Fenwick tree over the slots (counted
// from data_) that counts the gaps, in O(log n) while there are gaps and for free without.
class PLIST_GAPS {
public:
    void clear() { tree_.assign(2, 0); }

    void add(std::int32_t slot) {
        while (slot >= size())
            grow();
        for (std::int32_t k = slot + 1; k <= size(); k += k & -k)
            ++tree_[k];
    }

    std::int32_t count() const { return count_to(size()); }

    // Whether the slot is a gap: the count up to it less the count before it.
    bool has(std::int32_t slot) const {
        return slot < size() && count_to(slot + 1) - count_to(slot) == 1;
    }

    // The slot of the n-th slot that is not a gap; the slots past the tree have none.
    std::int32_t find(std::int32_t n) const {
        std::int32_t slot = 0;
        for (std::int32_t step = size(); step > 0; step /= 2) {
            if (slot + step > size())
                continue;
            std::int32_t seen = step - tree_[slot + step];
            if (seen <= n) {
                slot += step;
                n -= seen;
            }
        }
        return slot + n;
    }

private:
    std::int32_t size() const { return static_cast<std::int32_t>(tree_.size()) - 1; }

    // Gaps among the first n slots.
    std::int32_t count_to(std::int32_t n) const {
        std::int32_t sum = 0;
        for (std::int32_t k = n; k > 0; k -= k & -k)
            sum += tree_[k];
        return sum;
    }

    // The size stays a power of two, so doubling only adds the node that covers the whole.
    void grow() {
        std::int32_t n = size();
        tree_.resize(2 * static_cast<std::size_t>(n) + 1, 0);
        tree_[2 * n] = tree_[n];
    }

    std::vector<std::int32_t> tree_ = {0, 0}; // 1-based: node k covers the k & -k slots up to k
};

// Positions (counted from the start of the allocation) of the live entries, by pointer.
// Allocation order is slot order, so a pointer's lowest position is its first live slot.
// Removal leaves a gap instead of moving entries, so positions never change between
// rebuilds and removing at random costs O(log n); the gaps go when they outnumber the
// busy slots, or with the holes.
class PLIST_INDEX {
public:
    void clear() { map_.clear(); }

    void add(const void* p, std::int32_t pos) {
        auto [it, fresh] = map_.try_emplace(p, Slots{pos, {}});
        if (fresh)
            return;
        Slots& slots = it->second;
        if (pos < slots.first)
            std::swap(pos, slots.first);
        slots.more.insert(std::lower_bound(slots.more.begin(), slots.more.end(), pos), pos);
    }

    void remove(const void* p, std::int32_t pos) {
        auto it = map_.find(p);
        UT_ASSERT(it != map_.end());
        Slots& slots = it->second;
        if (slots.first == pos) {
            if (slots.more.empty()) {
                map_.erase(it);
                return;
            }
            slots.first = slots.more.front();
            slots.more.erase(slots.more.begin());
            return;
        }
        auto at = std::lower_bound(slots.more.begin(), slots.more.end(), pos);
        UT_ASSERT(at != slots.more.end() && *at == pos);
        slots.more.erase(at);
    }

    void move(const void* p, std::int32_t from, std::int32_t to) {
        remove(p, from);
        add(p, to);
    }

    // Gives p's entry at from the position to, which keeps its place among p's positions.
    void renumber(const void* p, std::int32_t from, std::int32_t to) {
        auto it = map_.find(p);
        UT_ASSERT(it != map_.end());
        Slots& slots = it->second;
        if (slots.first == from) {
            slots.first = to;
            return;
        }
        auto at = std::lower_bound(slots.more.begin(), slots.more.end(), from);
        UT_ASSERT(at != slots.more.end() && *at == from);
        *at = to;
    }

    // The lowest position of p, or -1.
    std::int32_t lowest(const void* p) const {
        auto it = map_.find(p);
        return it == map_.end() ? -1 : it->second.first;
    }

    // What PLIST::check finds broken in the gaps of the used slots (data[0 .. used))
    // or in the index, or null.
    const char* check(void* const* data, std::int32_t used, std::int32_t front,
                      std::int32_t num_gaps) const {
        std::int32_t marked = 0;
        for (std::int32_t slot = 0; slot < used; ++slot) {
            if (!gaps.has(slot))
                continue;
            if (data[slot])
                return "a gap holds an entry";
            ++marked;
        }
        if (marked != num_gaps || gaps.count() != num_gaps)
            return "the gap tree does not mark gaps_ used slots";
        for (std::int32_t i = 0, slot = 0; i < used - num_gaps; ++i, ++slot) {
            while (gaps.has(slot))
                ++slot;
            if ((num_gaps > 0 ? gaps.find(i) : i) != slot)
                return "a busy slot is not found past the gaps";
        }
        return matches(data, used, front) ? nullptr
                                          : "the index does not map exactly the live entries";
    }

    PLIST_GAPS gaps;

private:
    // Whether the index maps each non-null one of the used slots to its position
    // (front + slot) and nothing else, each pointer's positions ascending.
    bool matches(void* const* data, std::int32_t used, std::int32_t front) const {
        std::int32_t positions = 0;
        for (const auto& [p, slots] : map_) {
            std::int32_t last = -1;
            for (std::size_t k = 0; k <= slots.more.size(); ++k) {
                std::int32_t pos = k == 0 ? slots.first : slots.more[k - 1];
                std::int32_t slot = pos - front;
                if (pos <= last || slot < 0 || slot >= used || data[slot] != p)
                    return false;
                last = pos;
                ++positions;
            }
        }
        return positions ==
               used - static_cast<std::int32_t>(std::count(data, data + used, nullptr));
    }

    struct Slots {
        std::int32_t first;
        std::vector<std::int32_t> more; // ascending, all above first; empty as a rule
    };
    std::unordered_map<const void*, Slots> map_;
};

PLIST_ITER::~PLIST_ITER() {
    if (list_)
        KOR_MSG->issueFatal(2, "deleting active iter.\n");
}

PLIST::PLIST(std::int32_t capacity) {
    capacity_ = std::max<std::int32_t>(capacity, 0);
    // Most lists stay short: those start in the object's own slots.
    if (capacity_ <= INLINE_SLOTS) {
        alloc_ = INLINE_SLOTS;
        buffer_ = data_ = inline_;
    } else {
        alloc_ = capacity_;
        buffer_ = data_ = new void*[alloc_]();
    }
}

PLIST::~PLIST() {
    if (has_iter())
        KOR_MSG->issueFatal(2, "deleting plist with active iter.\n");
    delete index_;
    free_buffer();
}

void PLIST::free_buffer() {
    if (buffer_ != inline_)
        delete[] buffer_;
}

// Moves the slots to a new allocation of alloc slots, with no free slots in front.
void PLIST::relayout(std::int32_t alloc) {
    void** data = new void*[alloc]();
    std::copy(data_, data_ + std::min(alloc_, alloc), data);
    free_buffer();
    buffer_ = data_ = data;
    front_ = 0;
    alloc_ = alloc;
    if (index_)
        build_index();
}

void PLIST::enable_index() {
    index_wanted_ = true;
    if (used_ >= INDEX_MIN && !index_)
        build_index();
}

void PLIST::build_index() {
    if (!index_)
        index_ = new PLIST_INDEX;
    index_->clear();
    for (std::int32_t i = 0; i < used_; ++i)
        if (data_[i])
            index_->add(data_[i], front_ + i);
}

// The list counts step more slots; the allocation behind it at least doubles when it
// must grow, so that appending one small step at a time stays amortised O(1).
void PLIST::expand(std::int32_t step) {
    capacity_ += step;
    if (capacity_ <= alloc_)
        return;
    relayout(std::max(capacity_, 2 * alloc_));
}

std::int32_t PLIST::append(void* p, std::int32_t step) {
    if (!p)
        KOR_MSG->issueFatal(2, "can't append NULL pointer to plist.\n");
    if (is_full())
        expand(std::max<std::int32_t>(step, 1));
    if (used_ == alloc_) // gaps fill the allocation
        relayout(2 * alloc_);
    data_[used_++] = p;
    if (index_)
        index_->add(p, front_ + used_ - 1);
    else if (index_wanted_ && used_ >= INDEX_MIN)
        build_index();
    return get_num_busy() - 1;
}

std::int32_t PLIST::slot_past_gaps(std::int32_t i) const {
    return index_->gaps.find(i);
}

void* PLIST::get_by_idx(std::int32_t i) const {
    return i >= 0 && i < get_num_busy() ? data_[slot_at(i)] : nullptr;
}

// The slot of the n-th live entry, or -1.
std::int32_t PLIST::slot_of_live(std::int32_t n) const {
    if (n < 0 || n >= get_num_live())
        return -1;
    if (holes_ == 0)
        return slot_at(n);
    for (std::int32_t i = 0; i < used_; ++i)
        if (data_[i] && n-- == 0)
            return i;
    return -1;
}

void* PLIST::get_by_counting(std::int32_t n) const {
    std::int32_t slot = slot_of_live(n);
    return slot < 0 ? nullptr : data_[slot];
}

// The first live slot holding p, or -1.
std::int32_t PLIST::find_first(const void* p) const {
    if (index_) {
        std::int32_t pos = index_->lowest(p);
        return pos < 0 ? -1 : pos - front_;
    }
    void** slot = std::find(data_, data_ + used_, p);
    return slot == data_ + used_ ? -1 : static_cast<std::int32_t>(slot - data_);
}

bool PLIST::contains(const void* p) const {
    return p && find_first(p) >= 0;
}

void PLIST::dump() const {
    KOR_MSG->issueDebug("PLIST %d %d %d\n", capacity_, get_num_busy(), holes_);
    for (std::int32_t i = 0; i < capacity_; ++i)
        KOR_MSG->issueDebug("%p\n", get_by_idx(i));
}

const char* PLIST::check() const {
    if (data_ != buffer_ + front_ || front_ < 0)
        return "data_ is not front_ slots into the allocation";
    if (get_num_busy() > capacity_ || capacity_ > alloc_ || used_ > alloc_)
        return "busy <= capacity <= alloc and used <= alloc do not hold";
    if (std::count(data_, data_ + used_, nullptr) != holes_ + gaps_)
        return "the null used slots are not the holes and the gaps";
    if (gaps_ > 0 && !index_)
        return "a list without an index has gaps";
    if (!index_ && index_wanted_ && used_ >= INDEX_MIN)
        return "a wanted index is not built";
    if (const char* broken = index_ ? index_->check(data_, used_, front_, gaps_) : nullptr)
        return broken;
    std::int32_t bound = 0;
    if (top_iter_ && top_iter_->prev_)
        return "the iterator stack is not linked both ways";
    for (const PLIST_ITER* it = top_iter_; it; it = it->next_) {
        if (it->next_ ? it->next_->prev_ != it : bottom_iter_ != it)
            return "the iterator stack is not linked both ways";
        bound += it->list_ == this;
    }
    if (bound != num_iters_)
        return "num_iters_ does not count the iterators bound to the list";
    return nullptr;
}

void PLIST::remove_first(const void* p) {
    std::int32_t slot = p ? find_first(p) : -1;
    if (slot < 0)
        KOR_MSG->issueFatal(2, "remove_first did not find pointer.\n");
    if (!has_iter() && holes_ == 0) {
        take_out(slot);
        return;
    }
    if (index_)
        index_->remove(p, front_ + slot);
    data_[slot] = nullptr;
    ++holes_;
    if (!has_iter())
        compact();
}

// Takes a slot out of a list without holes. An indexed list leaves a gap unless the slot
// ends the list, where shifting moves nothing.
void PLIST::take_out(std::int32_t slot) {
    bool at_end = slot == used_ - 1 || (slot == 0 && gaps_ == 0);
    if (index_ && !at_end)
        leave_gap(slot);
    else
        shift_out(slot);
}

// The entries after the slot move down by one. When fewer entries stand before it, those
// move up instead and the list starts one slot later in its allocation, which gives the
// same slots at the cost of the shorter side; so emptying a list from the front is linear.
// An indexed list only comes here for a slot at an end, where nothing moves, so the
// positions in its index stay.
void PLIST::shift_out(std::int32_t slot) {
    std::int32_t tail = used_ - slot - 1;
    if (slot < tail && alloc_ <= capacity_)
        relayout(2 * capacity_);
    if (index_)
        index_->remove(data_[slot], front_ + slot);
    if (slot < tail) {
        std::copy_backward(data_, data_ + slot, data_ + slot + 1);
        data_[0] = nullptr;
        ++data_;
        ++front_;
        --alloc_;
    } else {
        std::copy(data_ + slot + 1, data_ + used_, data_ + slot);
        data_[used_ - 1] = nullptr;
    }
    --used_;
}

// Squeezing once the gaps outnumber the busy slots costs O(1) per gap.
void PLIST::leave_gap(std::int32_t slot) {
    index_->remove(data_[slot], front_ + slot);
    data_[slot] = nullptr;
    index_->gaps.add(slot);
    ++gaps_;
    if (gaps_ > get_num_busy())
        squeeze();
}

void PLIST::remove_by_idx(const void* p, std::int32_t i) {
    if (!p)
        KOR_MSG->issueFatal(2, "remove_by_idx null target.\n");
    if (get_by_idx(i) != p)
        KOR_MSG->issueFatal(2, "remove_by_idx, target does not match idx.\n");
    std::int32_t slot = slot_at(i);
    if (index_)
        index_->remove(p, front_ + slot);
    data_[slot] = nullptr;
    ++holes_;
}

void PLIST::remove_all() {
    if (has_iter())
        std::fill(data_, data_ + capacity_, nullptr);
    used_ = 0;
    holes_ = 0;
    gaps_ = 0;
    if (index_) {
        index_->clear();
        index_->gaps.clear();
    }
}

void PLIST::swap(std::int32_t i, std::int32_t j) {
    std::int32_t a = slot_of_live(i);
    std::int32_t b = slot_of_live(j);
    if (a < 0 || b < 0)
        KOR_MSG->issueFatal(2, "swap index too large.\n");
    if (index_ && data_[a] != data_[b]) {
        index_->move(data_[a], front_ + a, front_ + b);
        index_->move(data_[b], front_ + b, front_ + a);
    }
    std::swap(data_[a], data_[b]);
}

void PLIST::sort(int (*cmp)(const void*, const void*)) {
    if (has_iter())
        KOR_MSG->issueFatal(2, "can't sort when we have an iter.\n");
    if (holes_ != 0)
        KOR_MSG->issueFatal(2, "can't sort when we are not compacted.\n");
    if (gaps_ > 0)
        squeeze();
    ptr_cmpfunc = cmp;
    UT_SORT::qsort(data_, static_cast<std::size_t>(used_), sizeof(void*), ptrptr_cmpfunc);
    ptr_cmpfunc = nullptr;
    if (index_)
        build_index();
}

// Squeezes the holes out, keeping the live entries in order. Only called when no
// iterator is bound to the list. A list of holes only moves nothing and ends empty, so
// that a sort after it finds it compacted.
void PLIST::compact() {
    if (holes_ == 0)
        return;
    squeeze();
}

// Squeezes holes and gaps out, keeping the live entries in order. Entries only move down,
// so each keeps its place among the positions of its pointer and the index is renumbered
// in place.
void PLIST::squeeze() {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < used_; ++i) {
        if (!data_[i])
            continue;
        if (index_ && kept < i)
            index_->renumber(data_[i], front_ + i, front_ + kept);
        data_[kept++] = data_[i];
    }
    std::fill(data_ + kept, data_ + used_, nullptr);
    used_ = kept;
    holes_ = 0;
    gaps_ = 0;
    if (index_)
        index_->gaps.clear();
}

void PLIST::bind(PLIST_ITER& it) const {
    if (it.list_)
        KOR_MSG->issueFatal(2, "iter is busy.\n");
    it.list_ = this;
    it.idx_ = -1;
    ++num_iters_;
}

void PLIST::unbind(PLIST_ITER& it) const {
    PLIST_ITER* below = it.next_;
    PLIST_ITER* above = it.prev_;
    (above ? above->next_ : top_iter_) = below;
    (below ? below->prev_ : bottom_iter_) = above;
    it.next_ = it.prev_ = nullptr;
    --it.list_->num_iters_;
    it.list_ = nullptr;
}

void PLIST::push_iter(PLIST_ITER& it) const {
    bind(it);
    it.next_ = top_iter_;
    (top_iter_ ? top_iter_->prev_ : bottom_iter_) = &it;
    top_iter_ = &it;
    ++num_walks_;
}

void PLIST::assert_iter(const PLIST_ITER& it) const {
    if (&it != top_iter_)
        KOR_MSG->issueFatal(2, "assert iter is not top iter.\n");
}

void* PLIST::get_non_null(PLIST_ITER& it) const {
    if (it.idx_ < 0)
        return nullptr;
    while (it.idx_ < used_ && !data_[it.idx_])
        ++it.idx_;
    return it.idx_ < used_ ? data_[it.idx_] : nullptr;
}

void* PLIST::first(PLIST_ITER& it) const {
    assert_iter(it);
    it.idx_ = 0;
    return get_non_null(it);
}

void* PLIST::next(PLIST_ITER& it) const {
    assert_iter(it);
    ++it.idx_;
    return get_non_null(it);
}

// Compacting keeps every live entry and its order, so a walk of a const list may do it;
// a list defined const never has holes.
void PLIST::pop_iter(PLIST_ITER& it) const {
    assert_iter(it);
    UT_ASSERT(it.list_ == this);
    unbind(it);
    --num_walks_;
    if (holes_ > 0 && !has_iter())
        const_cast<PLIST*>(this)->compact();
}

std::int32_t PLIST::get_walk_depth() {
    return num_walks_;
}

void PLIST::unwind_walks(std::int32_t depth) {
    while (num_walks_ > depth)
        top_iter_->list_->pop_iter(*top_iter_);
}

void PLIST::lock_iter(PLIST_ITER& it) const {
    if (it.list_)
        KOR_MSG->issueFatal(2, "lock_iter: iter already is busy.\n");
    bind(it);
    it.prev_ = bottom_iter_;
    (bottom_iter_ ? bottom_iter_->next_ : top_iter_) = &it;
    bottom_iter_ = &it;
}

// A bound iterator is always on the stack, so an idle one is the only one not found there.
void PLIST::unlock_iter(PLIST_ITER& it) const {
    if (!it.list_)
        KOR_MSG->issueFatal(2, "unlock_iter: iter is not locked.\n");
    UT_ASSERT(it.list_ == this);
    unbind(it);
}
