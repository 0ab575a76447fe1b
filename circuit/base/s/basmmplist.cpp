#include "basmmplist.h"

#include <algorithm>
#include <cstring>

#include "port_msg.h"
#include "ut_assert.h"
#include "ut_sort.h"

static const char KOR_UNIT[] = "basmmplist";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmplist_msg_init;

// The process-wide stack of active iterators, linked through next_ (downwards) and
// prev_ (upwards), so that locking at the bottom and unlocking anywhere cost O(1).
static PLIST_ITER* top_iter_ = nullptr;
static PLIST_ITER* bottom_iter_ = nullptr;

// The comparator of the sort in progress, called on the stored pointers.
static int (*ptr_cmpfunc)(const void*, const void*) = nullptr;

static int ptrptr_cmpfunc(const void* a, const void* b) {
    return ptr_cmpfunc(*static_cast<void* const*>(a), *static_cast<void* const*>(b));
}

PLIST_ITER::~PLIST_ITER() {
    if (list_)
        KOR_MSG->issueFatal(2, "deleting active iter.\n");
}

PLIST::PLIST(std::int32_t capacity) {
    capacity_ = std::max<std::int32_t>(capacity, 0);
    alloc_ = capacity_;
    data_ = new void*[alloc_]();
}

PLIST::~PLIST() {
    if (has_iter())
        KOR_MSG->issueFatal(2, "deleting plist with active iter.\n");
    delete[] data_;
}

// The list counts step more slots; the allocation behind it at least doubles when it
// must grow, so that appending one small step at a time stays amortised O(1).
void PLIST::expand(std::int32_t step) {
    capacity_ += step;
    if (capacity_ <= alloc_)
        return;
    std::int32_t alloc = std::max(capacity_, 2 * alloc_);
    void** data = new void*[alloc]();
    std::copy(data_, data_ + alloc_, data);
    delete[] data_;
    data_ = data;
    alloc_ = alloc;
}

std::int32_t PLIST::append(void* p, std::int32_t step) {
    if (!p)
        KOR_MSG->issueFatal(2, "can't append NULL pointer to plist.\n");
    if (is_full())
        expand(std::max<std::int32_t>(step, 1));
    data_[used_] = p;
    return used_++;
}

void* PLIST::get_by_idx(std::int32_t i) const {
    return i >= 0 && i < used_ ? data_[i] : nullptr;
}

// The slot of the n-th live entry, or -1.
std::int32_t PLIST::slot_of_live(std::int32_t n) const {
    if (n < 0 || n >= get_num_live())
        return -1;
    if (holes_ == 0)
        return n;
    for (std::int32_t i = 0; i < used_; ++i)
        if (data_[i] && n-- == 0)
            return i;
    return -1;
}

void* PLIST::get_by_counting(std::int32_t n) const {
    std::int32_t slot = slot_of_live(n);
    return slot < 0 ? nullptr : data_[slot];
}

bool PLIST::contains(const void* p) const {
    return p && std::find(data_, data_ + used_, p) != data_ + used_;
}

void PLIST::dump() const {
    KOR_MSG->issueDebug("PLIST %d %d %d\n", capacity_, used_, holes_);
    for (std::int32_t i = 0; i < capacity_; ++i)
        KOR_MSG->issueDebug("%p\n", data_[i]);
}

void PLIST::remove_first(const void* p) {
    void** slot = std::find(data_, data_ + used_, p);
    if (!p || slot == data_ + used_)
        KOR_MSG->issueFatal(2, "remove_first did not find pointer.\n");
    if (has_iter()) {
        *slot = nullptr;
        ++holes_;
    } else if (holes_ > 0) {
        *slot = nullptr;
        ++holes_;
        compact();
    } else {
        std::copy(slot + 1, data_ + used_, slot);
        data_[--used_] = nullptr;
    }
}

void PLIST::remove_by_idx(const void* p, std::int32_t i) {
    if (!p)
        KOR_MSG->issueFatal(2, "remove_by_idx null target.\n");
    if (get_by_idx(i) != p)
        KOR_MSG->issueFatal(2, "remove_by_idx, target does not match idx.\n");
    data_[i] = nullptr;
    ++holes_;
}

void PLIST::remove_all() {
    if (has_iter())
        std::fill(data_, data_ + capacity_, nullptr);
    used_ = 0;
    holes_ = 0;
}

void PLIST::swap(std::int32_t i, std::int32_t j) {
    std::int32_t a = slot_of_live(i);
    std::int32_t b = slot_of_live(j);
    if (a < 0 || b < 0)
        KOR_MSG->issueFatal(2, "swap index too large.\n");
    std::swap(data_[a], data_[b]);
}

void PLIST::sort(int (*cmp)(const void*, const void*)) {
    if (has_iter())
        KOR_MSG->issueFatal(2, "can't sort when we have an iter.\n");
    if (holes_ != 0)
        KOR_MSG->issueFatal(2, "can't sort when we are not compacted.\n");
    ptr_cmpfunc = cmp;
    UT_SORT::qsort(data_, static_cast<std::size_t>(used_), sizeof(void*), ptrptr_cmpfunc);
    ptr_cmpfunc = nullptr;
}

// Squeezes the holes out, keeping the live entries in order. Only called when no
// iterator is bound to the list.
void PLIST::compact() {
    if (holes_ == 0 || holes_ == used_)
        return;
    void** end = std::remove(data_, data_ + used_, nullptr);
    std::fill(end, data_ + used_, nullptr);
    used_ -= holes_;
    holes_ = 0;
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
    if (holes_ > 0 && !has_iter())
        const_cast<PLIST*>(this)->compact();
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
