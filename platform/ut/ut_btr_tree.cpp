// A treap: a search tree by key whose nodes also form a heap by a priority drawn
// from a fixed pseudo-random sequence, which keeps the expected depth logarithmic
// whatever the order of the keys, and the shape the same from run to run.
#include "ut/ut_btr_tree.h"

#include <vector>

struct UT_BTR_TREE::Node {
    void* item;
    std::uint32_t priority;
    Node* parent;
    Node* child[2]; // 0 orders before, 1 after
};

UT_BTR_TREE::UT_BTR_TREE(CompareFunc cmp) : cmp_(cmp) {}

UT_BTR_TREE::~UT_BTR_TREE() {
    std::vector<Node*> todo;
    if (root_)
        todo.push_back(root_);
    while (!todo.empty()) {
        Node* node = todo.back();
        todo.pop_back();
        for (Node* child : node->child)
            if (child)
                todo.push_back(child);
        delete node;
    }
}

void UT_BTR_TREE::del_func(void*) {}

std::uint32_t UT_BTR_TREE::next_priority() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
}

// The node of key, or null with the parent and side where it would hang.
UT_BTR_TREE::Node* UT_BTR_TREE::locate(const char* key, Node** parent, int* side) {
    Node* node = root_;
    *parent = nullptr;
    *side = 0;
    while (node) {
        int c = comp_func(node->item, key);
        if (c == 0)
            return node;
        *parent = node;
        *side = c > 0 ? 1 : 0;
        node = node->child[*side];
    }
    return nullptr;
}

// The link that holds node: its parent's child pointer, or the root.
UT_BTR_TREE::Node*& UT_BTR_TREE::link_of(Node* node) {
    Node* parent = node->parent;
    if (!parent)
        return root_;
    return parent->child[parent->child[1] == node ? 1 : 0];
}

// Lifts node above its parent, keeping the key order.
void UT_BTR_TREE::rotate_up(Node* node) {
    Node* parent = node->parent;
    int side = parent->child[1] == node ? 1 : 0;
    Node* inner = node->child[1 - side];
    link_of(parent) = node;
    node->parent = parent->parent;
    node->child[1 - side] = parent;
    parent->parent = node;
    parent->child[side] = inner;
    if (inner)
        inner->parent = parent;
}

void** UT_BTR_TREE::s_find(const char* key) {
    Node* parent;
    int side;
    Node* node = locate(key, &parent, &side);
    return node ? &node->item : nullptr;
}

void** UT_BTR_TREE::s_add(const char* key) {
    Node* parent;
    int side;
    if (Node* node = locate(key, &parent, &side))
        return &node->item;
    Node* node = new Node{nullptr, next_priority(), parent, {nullptr, nullptr}};
    (parent ? parent->child[side] : root_) = node;
    while (node->parent && node->parent->priority < node->priority)
        rotate_up(node);
    ++num_items_;
    return &node->item;
}

bool UT_BTR_TREE::s_remove(const char* key) {
    Node* parent;
    int side;
    Node* node = locate(key, &parent, &side);
    if (!node)
        return false;
    // Sink the node below its children until it is a leaf or has one child.
    while (node->child[0] && node->child[1]) {
        int up = node->child[0]->priority > node->child[1]->priority ? 0 : 1;
        rotate_up(node->child[up]);
    }
    Node* only = node->child[0] ? node->child[0] : node->child[1];
    link_of(node) = only;
    if (only)
        only->parent = node->parent;
    void* item = node->item;
    delete node;
    --num_items_;
    del_func(item);
    return true;
}

// In-order walk through the parent links.
void UT_BTR_TREE::flush(FlushFunc func, void* data) {
    Node* node = root_;
    while (node && node->child[0])
        node = node->child[0];
    while (node) {
        func(&node->item, data);
        if (node->child[1]) {
            node = node->child[1];
            while (node->child[0])
                node = node->child[0];
        } else {
            Node* from = node;
            node = node->parent;
            while (node && node->child[1] == from) {
                from = node;
                node = node->parent;
            }
        }
    }
}
