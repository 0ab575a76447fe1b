/*
 * Checks the cache that maps exact names to records of owners (signal, frag, network) and replaces
 * temporary names with lasting ones. A deferred record first gets a counted name such as "< 1 >".
 * Fixing it picks the first free number after a base, N/1 for network N or UNIQUE_NAME/1 for a
 * record without owners, and moves the owners to the record of that name. The old record stays in
 * the table, so the tests look at both.
 */
#include <gtest/gtest.h>

#include <string>

#include "basmmxref.h"
#include "cct_fixture.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

namespace {

// A signal owner is only stored, never used: any address stands for it.
int owners[2];
MM_SIG* const kSig = reinterpret_cast<MM_SIG*>(&owners[0]);

std::string fixed_name(MM_XREF_CACHE& cache, MM_XREF* xref) {
    return cache.fix_deferred_xref(xref)->get_name();
}

// One logical network "N" (of a top-level signal N) seen through the primitive view.
struct LogicalNet {
    // The order of the members matters, as each initializer uses ones above it: the builder makes
    // the signal, and its network is then resolved through ctx.
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("chip"), "EXPANDED");
    Qdm_Block* top = b.top(view, "chip");
    Qdm_Signal* net_signal = b.signal(top, "N");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_PrimNetwork* network = QdmResolve(&ctx, net_signal->GetNetwork());
};

} // namespace

TEST(XrefCache, NamesAreExactAndNullFindsNothing) {
    MM_XREF_CACHE cache;
    MM_XREF* upper = cache.find_create_xref("A");
    MM_XREF* lower = cache.find_create_xref("a");
    EXPECT_NE(upper, lower);
    EXPECT_EQ(cache.find_create_xref("A"), upper);
    EXPECT_EQ(cache.find_xref("a"), lower);
    EXPECT_EQ(cache.find_xref("B"), nullptr);
    EXPECT_EQ(cache.find_xref(nullptr), nullptr);
    EXPECT_EQ(cache.find_create_xref(nullptr), nullptr);
    EXPECT_EQ(upper->get_sig(), nullptr);
    EXPECT_EQ(upper->get_frag(), nullptr);
    EXPECT_EQ(upper->get_network(), nullptr);
}

TEST(XrefCache, TemporaryNamesCountUp) {
    MM_XREF_CACHE cache;
    EXPECT_STREQ(cache.create_deferred_xref()->get_name(), "< 1 >");
    EXPECT_STREQ(cache.create_deferred_xref()->get_name(), "< 2 >");
    EXPECT_EQ(cache.get_num_deferred(), 2);
    EXPECT_TRUE(cache.find_xref("< 2 >")->is_table_temporary());
}

TEST(XrefCache, FixedNamesTakeTheFirstFreeNumber) {
    struct Case {
        const char* name;
        const char* taken; // a record made beforehand, or null
        const char* first;
        const char* second;
    };
    // In the last case the first fix gets 1; the second finds 2 in use, though that record has no
    // owner, and goes on to 3.
    const Case cases[] = {
        {"no base gives UNIQUE_NAME", nullptr, "UNIQUE_NAME/1", "UNIQUE_NAME/2"},
        {"an empty record blocks its name", "UNIQUE_NAME/1", "UNIQUE_NAME/2", "UNIQUE_NAME/3"},
        {"a later name is skipped when reached", "UNIQUE_NAME/2", "UNIQUE_NAME/1", "UNIQUE_NAME/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MM_XREF_CACHE cache;
        if (c.taken)
            cache.find_create_xref(c.taken);
        EXPECT_EQ(fixed_name(cache, cache.create_deferred_xref()), c.first);
        EXPECT_EQ(fixed_name(cache, cache.create_deferred_xref()), c.second);
        EXPECT_EQ(cache.get_num_fixed(), 2);
    }
}

// The import names the first signal of network N "N" and a second one with a temporary name.
TEST(XrefCache, SecondNetworkOfOneNameIsFixedAfterTheNetwork) {
    struct Case {
        const char* name;
        const char* taken; // a record made beforehand, or null
        const char* fixed;
    };
    const Case cases[] = {
        {"first free number", nullptr, "N/1"},
        {"an empty record blocks its name", "N/1", "N/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogicalNet net;
        ASSERT_NE(net.network, nullptr);
        MM_XREF_CACHE cache;
        // This record holds the plain name N, so temp cannot get it and becomes N/1, or N/2 when
        // N/1 exists as well.
        cache.find_create_xref("N")->set_network(net.network);
        if (c.taken)
            cache.find_create_xref(c.taken);
        MM_XREF* temp = cache.create_deferred_xref();
        EXPECT_STREQ(temp->get_name(), "< 1 >");
        temp->set_network(net.network);
        temp->set_sig(kSig);
        MM_XREF* fixed = cache.fix_deferred_xref(temp);
        EXPECT_STREQ(fixed->get_name(), c.fixed);
        EXPECT_EQ(fixed->get_network(), net.network);
        EXPECT_EQ(fixed->get_sig(), kSig);
        EXPECT_EQ(temp->get_network(), nullptr);
        // Only the temporary gives up its network. The first record keeps its own link, so two
        // records now point to one network.
        EXPECT_EQ(cache.find_xref("N")->get_network(), net.network);
    }
}

TEST(XrefCache, FixMovesEveryOwnerAndLeavesTheTemporaryEmpty) {
    CctFixture t; // the fix reads the frag's original block, so the frag is a real one
    MM_FRAG* const kFrag = t.frag("F");
    MM_XREF_CACHE cache;
    MM_XREF* temp = cache.create_deferred_xref();
    temp->set_sig(kSig);
    temp->set_frag(kFrag);
    MM_XREF* fixed = cache.fix_deferred_xref(temp);
    EXPECT_NE(fixed, temp);
    EXPECT_EQ(fixed->get_sig(), kSig);
    EXPECT_EQ(fixed->get_frag(), kFrag);
    EXPECT_FALSE(fixed->is_table_temporary());
    // The emptied record can still be found under its old name, so callers must go on with the
    // pointer that the fix returned.
    EXPECT_EQ(cache.find_xref("< 1 >"), temp);
    EXPECT_EQ(temp->get_sig(), nullptr);
    EXPECT_EQ(temp->get_frag(), nullptr);
    EXPECT_EQ(cache.get_num_fixed(), 1);
    EXPECT_EQ(cache.get_num_fixed_table_temporaries(), 1);
}

TEST(XrefCache, DesignNameWithABlankIsFixedButNotCountedAsTheTables) {
    MM_XREF_CACHE cache;
    MM_XREF* plain = cache.find_create_xref("net_7");
    // A name without a blank needs no fix: the same record comes back and the count of fixed names
    // does not rise.
    EXPECT_EQ(cache.fix_deferred_xref(plain), plain);
    MM_XREF* spaced = cache.find_create_xref("bus 3");
    spaced->set_sig(kSig);
    // The new name is not built from "bus 3": with no network set, the base is UNIQUE_NAME.
    MM_XREF* fixed = cache.fix_deferred_xref(spaced);
    EXPECT_STREQ(fixed->get_name(), "UNIQUE_NAME/1");
    EXPECT_EQ(fixed->get_sig(), kSig);
    // The record came from find_create_xref, so it counts neither as deferred nor as a fixed table
    // temporary.
    EXPECT_EQ(cache.get_num_deferred(), 0);
    EXPECT_EQ(cache.get_num_fixed(), 1);
    EXPECT_EQ(cache.get_num_fixed_table_temporaries(), 0);
}

TEST(XrefCache, ManyTemporariesOfOneBaseAreFixedInLinearTime) {
    MM_XREF_CACHE cache;
    // Trying numbers from 1 for each record would take 100000 * 100001 / 2, about five billion,
    // tries in all, so a search that starts over shows up as a very long run.
    for (int i = 1; i <= 100000; ++i)
        ASSERT_EQ(fixed_name(cache, cache.create_deferred_xref()),
                  "UNIQUE_NAME/" + std::to_string(i));
    // Each round leaves two records, the emptied temporary and the fixed one.
    EXPECT_EQ(cache.get_num_items(), 200000);
}
