/*
 * Exercises the annotation objects that tie frags to logical blocks, the list that owns their
 * slots, and the two holders that keep one tag manager for the process. The annotation tests build
 * a fixture circuit, fill annotations with frags and made-up block pointers, register them through
 * the nugget, then merge or remove them and read back type, order and slots. Misuse is run in
 * death tests, where the program must end with exit code 3 and a given message. The holder test
 * depends on process-wide state, so its steps only hold in the order written.
 */
#include <gtest/gtest.h>

#include <functional>

#include "basmmanno.h"
#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmtmgr.h"
#include "basmmtype.h"
#include "basmmwalk.h"
#include "cct_fixture.h"

using ::testing::ExitedWithCode;

namespace {

// Hands out distinct, stable addresses to stand for blocks; i must stay within 0 to 15. No block
// lives there, so these pointers may be stored and compared but not dereferenced.
Qdh_PrimBlock* blk(int i) {
    static char blocks[16];
    return reinterpret_cast<Qdh_PrimBlock*>(&blocks[i]);
}

// Keeps the annotation's own order, so a comparison with a vector checks sequence as well as
// content.
std::vector<MM_FRAG*> frags_of(MM_ANNO* anno) {
    return mm_collect(mm_frags(anno));
}

std::vector<Qdh_PrimBlock*> blocks_of(MM_ANNO* anno) {
    return mm_collect(mm_logblks(anno));
}

} // namespace

// Merging appends the source's frags and blocks behind the target's, and the two types together
// decide the type of the result.
TEST(Anno, MergeSettlesTheTypeAndKeepsOrder) {
    struct Case {
        const char* from;
        const char* to;
        const char* result;
    };
    // GROUP_REP wins over GROUP from either side, and GROUP wins over default and BUFINV. The
    // lower-case rows show that type names are matched without regard to case and reported in
    // upper case: "group_rep" into "default" gives "GROUP_REP".
    const Case cases[] = {
        {"default", "default", "default"},     {"GROUP", "GROUP_REP", "GROUP_REP"},
        {"GROUP_REP", "GROUP", "GROUP_REP"},   {"GROUP", "BUFINV", "GROUP"},
        {"group_rep", "default", "GROUP_REP"}, {"Group", "default", "GROUP"},
        {"BUFINV", "default", "default"},
    };
    for (const Case& c : cases) {
        CctFixture t;
        MM_FRAG* f = t.frag("F");
        MM_FRAG* g = t.frag("G");
        MM_ANNO_LIST* annos = t.nug->get_annos();
        auto* from = new MM_ANNO(f, blk(1));
        auto* to = new MM_ANNO(g, blk(2));
        from->set_type(c.from);
        to->set_type(c.to);
        // The target is added before the source, so the slots are 0 for to, 1 for from and 2 for
        // last.
        t.nug->add_anno(to);
        t.nug->add_anno(from);
        auto* last = new MM_ANNO(static_cast<signed char>(1));
        t.nug->add_anno(last);
        annos->merge_anno(from, to);
        EXPECT_STREQ(to->get_type(), c.result) << c.from << " into " << c.to;
        EXPECT_EQ(frags_of(to), (std::vector<MM_FRAG*>{g, f}));
        EXPECT_EQ(blocks_of(to), (std::vector<Qdh_PrimBlock*>{blk(2), blk(1)}));
        // The root block stays the target's first one, even though a block was appended.
        EXPECT_EQ(to->get_root_logblk(), blk(2));
        // from left a hole; the others keep their slots.
        EXPECT_EQ(annos->get_num_annos(), 2);
        // Counting skips the hole while indexing does not: last is number 1 of the two remaining
        // annotations but still sits at index 2.
        EXPECT_EQ(annos->get_anno_by_count(1), last);
        EXPECT_EQ(last->get_idx(), 2);
        EXPECT_EQ(annos->get_by_idx(1), nullptr);
        // Merging an annotation into itself must change nothing; appending its own frags would
        // give 4 instead of 2.
        annos->merge_anno(to, to);
        EXPECT_EQ(to->get_num_frags(), 2);
    }
}

// The clipped, constant and removed collections are handed out by the list but are not entries of
// it, so a walk over the circuit's annotations must not meet them.
TEST(Anno, SingletonsKeepTheirTypeAndStayOutOfTheList) {
    CctFixture t;
    MM_ANNO_LIST* annos = t.nug->get_annos();
    MM_ANNO* clipped = annos->get_clipped_anno();
    EXPECT_EQ(annos->get_clipped_anno(), clipped);
    EXPECT_NE(annos->get_constant_anno(), clipped);
    EXPECT_STREQ(annos->get_removed_anno()->get_type(), "REMOVED");
    // The cast selects the flag constructor; a bare 0 would convert equally well to a signal
    // pointer.
    auto* group = new MM_ANNO(static_cast<signed char>(0));
    group->add_frag(t.frag("F"));
    group->add_logblk(blk(3));
    t.nug->add_anno(group);
    annos->merge_anno(group, clipped);
    // A merged group must not turn the clipped collection into an empty-looking group.
    EXPECT_EQ(clipped->get_type(), MM_TYPE_CACHE::find_type("CLIPPED"));
    EXPECT_FALSE(clipped->is_group_anno());
    // The type is kept, yet the content still moves: blk(3) came from the group.
    EXPECT_EQ(clipped->get_num_logblks(), 1);
    PLIST_ITER it;
    t.cct->push_anno_iter(it);
    // The walk is empty for two reasons: the merge took the group out of the list, and the clipped
    // collection was not in it.
    EXPECT_EQ(t.cct->get_first_anno(it), nullptr);
    t.cct->pop_anno_iter(it);
}

// A source must hold a slot in the list. The first case passes a singleton, the second an
// annotation that was not added; both end with the same message.
TEST(Anno, MergingFromOutsideTheListIsFatal) {
    EXPECT_EXIT(
        {
            CctFixture t;
            MM_ANNO_LIST* annos = t.nug->get_annos();
            auto* to = new MM_ANNO(static_cast<signed char>(0));
            t.nug->add_anno(to);
            annos->merge_anno(annos->get_constant_anno(), to);
        },
        ExitedWithCode(3), "merge_anno, from anno is not in the anno list.\n");
    EXPECT_EXIT(
        {
            CctFixture t;
            auto* to = new MM_ANNO(static_cast<signed char>(0));
            t.nug->add_anno(to);
            t.nug->get_annos()->merge_anno(new MM_ANNO(static_cast<signed char>(1)), to);
        },
        ExitedWithCode(3), "merge_anno, from anno is not in the anno list.\n");
}

// The predicates do more than compare the type: they also check that the content fits it, and a
// mismatch is fatal instead of false.
TEST(Anno, PredicatesCheckWhatTheTypePromises) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_SIG* s = t.sig("S");
    MM_ANNO one(f, nullptr);
    MM_ANNO bufinv(s);
    MM_ANNO group(static_cast<signed char>(0));
    EXPECT_TRUE(one.is_frag_anno());
    EXPECT_FALSE(one.is_group_anno());
    EXPECT_EQ(one.get_root_logblk(), nullptr);
    EXPECT_EQ(one.get_single_frag(), f);
    EXPECT_TRUE(bufinv.is_sig_anno());
    EXPECT_TRUE(bufinv.is_trash_anno());
    EXPECT_FALSE(group.is_frag_anno());
    EXPECT_FALSE(group.is_sig_anno());
    group.add_frag(f);
    // The same frag may be entered twice and counts twice, so there is no single frag until one
    // entry is removed; remove_frag takes out one occurrence, not both.
    group.add_frag(f);
    EXPECT_TRUE(group.is_group_anno());
    EXPECT_EQ(group.get_single_frag(), nullptr);
    group.remove_frag(f);
    EXPECT_EQ(group.get_single_frag(), f);

    struct Case {
        const char* text;
        std::function<void(MM_ANNO&, MM_FRAG*)> act;
    };
    // Each action starts from an annotation holding one frag and no block, and breaks one promise.
    // The first adds a second entry, making two frags where one is allowed.
    const Case cases[] = {
        {"Expected anno object to have only 1 frag.\n",
         [](MM_ANNO& a, MM_FRAG* g) {
             a.add_frag(g);
             a.is_frag_anno();
         }},
        {"Anno group has zero frags.\n",
         [](MM_ANNO& a, MM_FRAG* g) {
             a.set_type("GROUP_REP");
             a.remove_frag(g);
             a.is_group_anno();
         }},
        {"Anno type expected to be BUFINV.\n",
         [](MM_ANNO& a, MM_FRAG*) {
             // Any non-null address will do as the signal, since the fault under test is a signal
             // on an annotation whose type is not BUFINV.
             a.set_bufinv_sig(reinterpret_cast<MM_SIG*>(&a));
             a.is_sig_anno();
         }},
        {"remove_first did not find pointer.\n",
         [](MM_ANNO& a, MM_FRAG*) { a.remove_logblk(blk(5)); }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                MM_ANNO a(f, nullptr);
                c.act(a, f);
            },
            ExitedWithCode(3), c.text)
            << c.text;
}

TEST(Anno, ListRemovesFragsAndAnnotations) {
    CctFixture t;
    MM_ANNO_LIST* annos = t.nug->get_annos();
    MM_FRAG* f = t.frag("F");
    auto* anno = new MM_ANNO(f, blk(0));
    // The frag's nugget needs the link as well as the list, because the list's remove_frag is
    // given only the frag and has to find its annotation.
    t.nug->get_nugget(f)->add_anno(anno);
    t.nug->add_anno(anno);
    annos->remove_frag(f);
    EXPECT_TRUE(anno->is_trash_anno());
    annos->remove_frag(t.frag("G")); // a frag without annotation
    // Losing its last frag left the annotation in the list as trash. Removing it from the list
    // does not free it, hence the delete at the end.
    annos->remove_anno(anno);
    EXPECT_EQ(annos->get_num_annos(), 0);
    EXPECT_EQ(annos->get_anno_by_count(0), nullptr);
    delete anno;
}

// The holders must still be empty when this starts, so an earlier test in the same process may not
// have filled them.
TEST(TagManagers, HoldOneManagerForTheProcess) {
    EXPECT_EQ(Kl_MAPEXP_tagmgr::Instance(), Kl_MAPEXP_tagmgr::Instance());
    EXPECT_EQ(Kl_MAPEXP_tagmgr::Instance()->get_tagmgr(), nullptr);
    EXPECT_EQ(Kl_FRAGCOV_tagmgr::Instance()->get_tagmgr(), nullptr);
    // Storing null in an empty holder does not count as the one permitted setting; the real
    // manager is still accepted afterwards.
    Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(nullptr);
    EXPECT_EQ(Kl_MAPEXP_tagmgr::Instance()->get_tagmgr(), nullptr);
    int a = 0, b = 0;
    auto* first = reinterpret_cast<Qdh_TagManager*>(&a);
    auto* second = reinterpret_cast<Qdh_TagManager*>(&b);
    Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(first);
    // Repeating the same manager is allowed; only a different one is fatal.
    Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(first);
    EXPECT_EQ(Kl_MAPEXP_tagmgr::Instance()->get_tagmgr(), first);
    EXPECT_EQ(Kl_FRAGCOV_tagmgr::Instance()->get_tagmgr(), nullptr);
    EXPECT_EXIT(Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(second), ExitedWithCode(3),
                "^FATAL\\(2\\): basmmtmgr:[0-9]+: Cannot set MAPEXPANDED tag manager more than "
                "once.\n$");
    Kl_FRAGCOV_tagmgr::Instance()->set_tagmgr(second);
    EXPECT_EXIT(Kl_FRAGCOV_tagmgr::Instance()->set_tagmgr(first), ExitedWithCode(3),
                "^FATAL\\(2\\): basmmtmgr:[0-9]+: Cannot set FRAGCOVANDED tag manager more than "
                "once.\n$");
    // Emptied (for tests and the fuzz harness), both take another manager.
    mm_empty_tagmgr_holders();
    EXPECT_EQ(Kl_MAPEXP_tagmgr::Instance()->get_tagmgr(), nullptr);
    EXPECT_EQ(Kl_FRAGCOV_tagmgr::Instance()->get_tagmgr(), nullptr);
    // The managers are swapped between the holders: without the emptying, both calls would be
    // fatal.
    Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(second);
    Kl_FRAGCOV_tagmgr::Instance()->set_tagmgr(first);
    EXPECT_EQ(Kl_MAPEXP_tagmgr::Instance()->get_tagmgr(), second);
    EXPECT_EQ(Kl_FRAGCOV_tagmgr::Instance()->get_tagmgr(), first);
}
