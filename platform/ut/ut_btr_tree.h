// Ordered tree of item slots found through a comparison of an item with a key.
// Slots keep their address for the life of their entry. Every operation runs in
// loops, never in recursion, so a large tree cannot exhaust the stack.
#pragma once

#include <cstdint>

class UT_BTR_TREE {
public:
    // Negative when key orders before item, 0 when item is the key's, positive after it.
    using CompareFunc = int (*)(void* item, const char* key);
    using FlushFunc = void (*)(void** slot, void* data);

    explicit UT_BTR_TREE(CompareFunc cmp);
    // Frees the entries, never the items.
    virtual ~UT_BTR_TREE();
    UT_BTR_TREE(const UT_BTR_TREE&) = delete;
    UT_BTR_TREE& operator=(const UT_BTR_TREE&) = delete;

    // The address of the key's item slot, or null.
    void** find(const char* key) { return s_find(key); }
    // The address of the key's item slot; a new key gets an empty slot, which the caller
    // fills at once with an item that the comparison orders as the key.
    void** add(const char* key) { return s_add(key); }
    // Removes the key's entry and hands its item to del_func; false when there is none.
    bool remove(const char* key) { return s_remove(key); }
    // Visits every slot in key order.
    void flush(FlushFunc func, void* data);
    std::int32_t get_num_items() const { return num_items_; }

protected:
    virtual void** s_add(const char* key);
    virtual void** s_find(const char* key);
    virtual bool s_remove(const char* key);
    // Receives the item of a removed entry; the default keeps it.
    virtual void del_func(void* item);
    virtual int comp_func(void* item, const char* key) { return cmp_(item, key); }

private:
    struct Node;

    Node* locate(const char* key, Node** parent, int* side);
    void rotate_up(Node* node);
    Node*& link_of(Node* node);
    std::uint32_t next_priority();

    CompareFunc cmp_;
    Node* root_ = nullptr;
    std::int32_t num_items_ = 0;
    std::uint32_t seed_ = 2463534242u;
};
