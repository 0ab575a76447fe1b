/*
 * Checks UT_BTR_TREE with C strings as items: order, lookup, stable slots and removal. TextTree
 * supplies the comparison and records what removal passes to del_func. The tree stores pointers
 * into strings owned by the test, so the key vectors are filled before the first put and left
 * unchanged afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ut/ut_btr_tree.h"

namespace {

// The sign is that of the key relative to the item, though the item is the first parameter.
// Swapping the strcmp arguments would reverse the order.
int text_compare(void* item, const char* key) {
    return std::strcmp(key, static_cast<const char*>(item));
}

// Items are texts owned by the test; counts what removal hands over.
class TextTree : public UT_BTR_TREE {
public:
    TextTree() : UT_BTR_TREE(text_compare) {}
    std::vector<std::string> removed;

    // Adds key, filling a new slot with the key's own text.
    void** put(const std::string& key) {
        // add returns the slot for the key, empty if the key is new. A filled slot keeps its first
        // pointer, so a second put of equal text changes nothing.
        void** slot = add(key.c_str());
        if (!*slot)
            *slot = const_cast<char*>(key.c_str());
        return slot;
    }

protected:
    void del_func(void* item) override { removed.push_back(static_cast<const char*>(item)); }
};

void collect(void** slot, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(static_cast<const char*>(*slot));
}

std::vector<std::string> in_order(TextTree& tree) {
    std::vector<std::string> out;
    tree.flush(collect, &out);
    return out;
}

std::string key_of(int i) {
    char buf[16];
    // Zero padding to seven digits makes text order equal to number order.
    std::snprintf(buf, sizeof buf, "k%07d", i);
    return buf;
}

} // namespace

TEST(UtBtrTree, SortedInsertionOfManyKeysStaysFindableAndOrdered) {
    std::vector<std::string> keys;
    for (int i = 0; i < 200000; ++i)
        keys.push_back(key_of(i));
    TextTree tree;
    // Ascending keys are the worst case for an unbalanced tree, which would become a chain 200000
    // nodes deep.
    for (const std::string& k : keys)
        tree.put(k);
    EXPECT_EQ(tree.get_num_items(), 200000);
    for (int i = 0; i < 200000; i += 101)
        ASSERT_NE(tree.find(keys[i].c_str()), nullptr);
    // "k" is a prefix of the stored keys but not a key itself.
    EXPECT_EQ(tree.find("k"), nullptr);
    EXPECT_EQ(in_order(tree), keys);
}

TEST(UtBtrTree, SlotsKeepTheirAddressAndAddFindsAnExistingKey) {
    std::vector<std::string> keys = {"m", "c", "x", "a", "e", "z", "b"};
    TextTree tree;
    void** first = tree.put(keys[0]);
    for (const std::string& k : keys)
        tree.put(k);
    // Equal text at another address, so a match must come from the comparison and not from the
    // pointer.
    std::string again = "m";
    EXPECT_EQ(tree.add(again.c_str()), first);
    EXPECT_EQ(tree.find("m"), first);
    EXPECT_EQ(*first, keys[0].c_str());
    EXPECT_EQ(tree.get_num_items(), 7);
}

TEST(UtBtrTree, RemoveHandsTheItemToDelFuncAndKeepsTheOrder) {
    std::vector<std::string> keys;
    // 7919 has no factor in common with 1000, so this visits 0 to 999 once each in scattered
    // order: 0, 919, 838 and so on.
    for (int i = 0; i < 1000; ++i)
        keys.push_back(key_of((i * 7919) % 1000));
    TextTree tree;
    for (const std::string& k : keys)
        tree.put(k);
    std::vector<std::string> kept;
    for (int i = 0; i < 1000; ++i) {
        if (i % 3 == 0)
            EXPECT_TRUE(tree.remove(key_of(i).c_str()));
        else
            kept.push_back(key_of(i));
    }
    // Removing a key that is gone returns false and does not call del_func: the count below stays
    // at 334, the multiples of 3 from 0 to 999.
    EXPECT_FALSE(tree.remove(key_of(0).c_str()));
    EXPECT_EQ(tree.removed.size(), 334u);
    EXPECT_EQ(tree.removed[1], key_of(3));
    EXPECT_EQ(tree.find(key_of(3).c_str()), nullptr);
    EXPECT_EQ(in_order(tree), kept);
    EXPECT_EQ(tree.get_num_items(), 666);
}
