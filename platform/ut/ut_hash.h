// Chained hash table of opaque pointer-wide keys and items. The owner hashes
// and compares through virtual callbacks; the table never owns its items.
#pragma once

#include <cstdint>
#include <vector>

class UT_HASH {
public:
    // Visitor of visit(): receives each entry's key and item and the caller's data.
    using VisitFunc = void (*)(void* key, void* item, void* data);

    // A non-zero flag keeps the bucket count fixed; otherwise the table doubles it
    // whenever the entries outnumber the buckets.
    UT_HASH(unsigned int buckets, int flag);
    // Frees the entries, never the items.
    virtual ~UT_HASH();
    UT_HASH(const UT_HASH&) = delete;
    UT_HASH& operator=(const UT_HASH&) = delete;

    void add(void* key, void* item) { s_add(key, item); }
    // The item stored under key, or null; the entry is also removed when flag is 1.
    void* find_and_remove(void* key, int flag) { return flag == 1 ? s_remove(key) : s_find(key); }
    // Hands every entry to del_func, then empties the table.
    void remove_all();
    void visit(VisitFunc func, void* data) const;
    std::int32_t get_num_entries() const { return num_entries_; }
    unsigned int get_num_buckets() const { return static_cast<unsigned int>(buckets_.size()); }

protected:
    virtual void s_add(void* key, void* item);
    virtual void* s_find(void* key);
    virtual void* s_remove(void* key);
    // The hash of a key; the table reduces it to a bucket as an unsigned value.
    virtual std::uintptr_t hash_func(void* key);
    // 0 when item is the one stored under key.
    virtual int comp_func(void* key, void* item);
    // Called by remove_all for each item; the default keeps the item.
    virtual void del_func(void* key, void* item);

private:
    struct Entry {
        void* key;
        void* item;
        Entry* next;
    };

    Entry** find_link(void* key);
    void grow();

    std::vector<Entry*> buckets_;
    std::int32_t num_entries_ = 0;
    int flag_;
};
