/*
 * Keeps entries in singly linked chains, one per bucket, with hashing and matching left to
 * overridable callbacks. Lookup and removal share one search that yields the link to an entry,
 * while adding puts the entry at the head of its chain, after any growth. A key's hash must stay
 * the same while its entry is stored, because growth hashes the stored keys again.
 */
#include "ut/ut_hash.h"

UT_HASH::UT_HASH(unsigned int buckets, int flag) : buckets_(buckets ? buckets : 1), flag_(flag) {}

UT_HASH::~UT_HASH() {
    for (Entry* head : buckets_)
        while (head) {
            Entry* next = head->next;
            delete head;
            head = next;
        }
}

std::uintptr_t UT_HASH::hash_func(void* key) {
    return reinterpret_cast<std::uintptr_t>(key);
}

int UT_HASH::comp_func(void* key, void* item) {
    // Matching looks at the item, not the stored key, so this default suits items that serve as
    // their own keys.
    return key == item ? 0 : 1;
}

void UT_HASH::del_func(void*, void*) {}

// The link that points at the entry of key, or at the null end of its chain.
UT_HASH::Entry** UT_HASH::find_link(void* key) {
    Entry** link = &buckets_[hash_func(key) % buckets_.size()];
    while (*link && comp_func(key, (*link)->item) != 0)
        link = &(*link)->next;
    return link;
}

void UT_HASH::s_add(void* key, void* item) {
    // Growth comes before the bucket is chosen, since it replaces the bucket array: with 4
    // buckets, the fifth add first makes 8.
    if (flag_ == 0 && static_cast<std::size_t>(num_entries_) >= buckets_.size())
        grow();
    Entry*& head = buckets_[hash_func(key) % buckets_.size()];
    // Duplicates are not checked; the newest matching entry is found first and hides older ones
    // until removed.
    head = new Entry{key, item, head};
    ++num_entries_;
}

void* UT_HASH::s_find(void* key) {
    Entry* entry = *find_link(key);
    return entry ? entry->item : nullptr;
}

void* UT_HASH::s_remove(void* key) {
    Entry** link = find_link(key);
    Entry* entry = *link;
    if (!entry)
        return nullptr;
    void* item = entry->item;
    *link = entry->next;
    delete entry;
    --num_entries_;
    return item;
}

// Doubles the buckets; chains keep their relative order so that walks stay deterministic.
void UT_HASH::grow() {
    std::vector<Entry*> old(buckets_.size() * 2, nullptr);
    old.swap(buckets_);
    std::vector<Entry**> tails(buckets_.size());
    for (std::size_t b = 0; b < buckets_.size(); ++b)
        tails[b] = &buckets_[b];
    for (Entry* head : old)
        while (head) {
            Entry* next = head->next;
            std::size_t b = hash_func(head->key) % buckets_.size();
            head->next = nullptr;
            *tails[b] = head;
            tails[b] = &head->next;
            head = next;
        }
}

void UT_HASH::remove_all() {
    for (Entry*& head : buckets_)
        while (head) {
            Entry* entry = head;
            head = entry->next;
            // The entry is already unlinked and uncounted when del_func receives its item.
            --num_entries_;
            del_func(entry->key, entry->item);
            delete entry;
        }
}

void UT_HASH::visit(VisitFunc func, void* data) const {
    for (Entry* entry : buckets_)
        for (; entry; entry = entry->next)
            func(entry->key, entry->item, data);
}
