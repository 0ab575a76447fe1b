/*
 * Checks how timing references hang on pins, signals and fragments, how they are copied from one
 * holder to another, and how a factory keeps count of its circuits. A fixture creates each timing
 * object once per name, attaches a new reference to it and puts that reference in a holder's list,
 * so every reference is known both to its owner and to its holder. The tests then trim, orphan or
 * copy through the nugget and compare the owner names still held. Misuses that end the process are
 * run as exit tests, which expect status 3 and a message.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtsref.h"
#include "basmmtswrap.h"
#include "basmmwalk.h"
#include "cct_fixture.h"

using ::testing::ExitedWithCode;

namespace {

// Timing objects by name; "TIG" alone is the global TIG, "TIG:a" the TIG a.
struct TsFixture : CctFixture {
    Tmd_Design design;
    std::map<std::string, Tmd_BaseObj*> owners;

    // Repeated calls with one name return the same object, so two references given under "B" share
    // an owner. The copy rules depend on that identity.
    Tmd_BaseObj* owner(const std::string& name) {
        // The map inserts a null pointer for a new name, and binding by reference lets the
        // creation below fill that very slot.
        Tmd_BaseObj*& o = owners[name];
        if (!o) {
            if (name == "TIG")
                o = design.newTIG(nullptr);
            else if (name.rfind("TIG:", 0) == 0)
                o = design.newTIG(name.substr(4).c_str());
            else
                o = design.newGroup(name.c_str());
        }
        return o;
    }
    // The reference is attached to its owner before it enters the pin's list, so anything that
    // reads the list can ask for the owner. The returned pointer stays valid only until the list
    // trims it.
    MM_TSREF* give(MM_PIN* pin, const std::string& name) {
        auto* ref = new MM_TSREF(pin);
        design.attach(owner(name), ref);
        nug->get_nugget(pin)->add_tsref(ref);
        return ref;
    }
    // A multiset ignores list order but keeps duplicates, so a copy that added the same owner
    // twice would fail the comparison.
    std::multiset<std::string> held(MM_TSREF_HOLDER* holder) {
        std::multiset<std::string> names;
        for (MM_TSREF* r : mm_tsrefs(holder)) {
            const char* n = r->getOwner()->getName();
            // A TIG without a name is the global one and comes back as "TIG", the spelling that
            // owner() accepts. Other owners must have a name, because a null cannot become a
            // string.
            names.insert(r->isTIG() ? (n ? std::string("TIG:") + n : "TIG") : n);
        }
        return names;
    }
};

} // namespace

TEST(TsRef, DestroyingAListTrimsInOrderAndOrphaningTrimsNothing) {
    TsFixture t;
    MM_FRAG* f = t.frag("F");
    MM_PIN* pin = t.in(f, 0);
    MM_TSREF* a = t.give(pin, "A");
    MM_TSREF* b = t.give(pin, "B");
    MM_TSREF* c = t.give(pin, "C");
    EXPECT_EQ(pin->get_num_tsrefs(), 3);
    t.nug->get_nugget(pin)->trim_all_tsrefs();
    // Trims are logged in list order, so a, b, c shows that the list is emptied from the front.
    EXPECT_EQ(t.design.getTrimmed(), (std::vector<Tmd_Ref*>{a, b, c}));
    EXPECT_EQ(pin->get_num_tsrefs(), 0);

    MM_TSREF* d = t.give(pin, "D");
    t.nug->get_nugget(pin)->orphan_all_tsrefs();
    // Orphaning has emptied the list, so this trim finds nothing: the total stays at 3 and D still
    // counts d as a member.
    t.nug->get_nugget(pin)->trim_all_tsrefs();
    EXPECT_EQ(t.design.getNumTrims(), 3);
    EXPECT_TRUE(t.owner("D")->hasMember(d));
    delete d; // the orphaned reference is the caller's business
}

TEST(TsRef, ListCountsAndLookups) {
    TsFixture t;
    MM_PIN* pin = t.in(t.frag("F"), 0);
    MM_PIN_NUGGET* n = t.nug->get_nugget(pin);
    MM_TSREF* a = t.give(pin, "A");
    MM_TSREF* b = t.give(pin, "B");
    t.give(pin, "C");
    PLIST_ITER it;
    n->push_tsref_iter(it);
    EXPECT_EQ(n->get_first_tsref(it), a);
    // The reference is removed from the middle while a walk stands on a. The count drops to 2 at
    // once and closing the walk does not change it.
    n->trim_tsref(b);
    EXPECT_EQ(n->get_num_tsrefs(), 2);
    n->pop_tsref_iter(it);
    EXPECT_EQ(n->get_num_tsrefs(), 2);
    EXPECT_FALSE(t.owner("B")->hasMember(b));

    MM_TSREF_LIST list(4);
    EXPECT_EQ(list.get_tsref_by_count(0), nullptr);
    EXPECT_EQ(list.get_tsref_by_count(-1), nullptr);
    // These two references have no owner and enter no list. They compare unequal because they sit
    // on different objects, while on_pin equals a since both sit on the same pin, although only a
    // has an owner.
    MM_TSREF on_sig(t.sig("S"));
    MM_TSREF on_pin(pin);
    EXPECT_FALSE(on_sig.isEqual(&on_pin));
    EXPECT_TRUE(on_pin.isEqual(a));
}

TEST(TsRef, TrimmingAnAbsentReferenceTrimsItThenStops) {
    // The whole fixture is built inside the exit statement, so it lives and dies in the child
    // process. The stray reference belongs to B but was never put in the pin's list.
    EXPECT_EXIT(
        {
            TsFixture t;
            MM_PIN* pin = t.in(t.frag("F"), 0);
            t.give(pin, "A");
            auto* stray = new MM_TSREF(pin);
            t.design.attach(t.owner("B"), stray);
            t.nug->get_nugget(pin)->trim_tsref(stray);
        },
        ExitedWithCode(3), "remove_first did not find pointer.\n");
}

TEST(TsRef, PlainCopySkipsOwnersHeldAndRedundantCopies) {
    TsFixture t;
    MM_FRAG* f = t.frag("F");
    MM_FRAG* g = t.frag("G");
    for (const char* name : {"A", "B", "C"}) {
        auto* ref = new MM_TSREF(f);
        t.design.attach(t.owner(name), ref);
        t.nug->get_nugget(f)->add_tsref(ref);
    }
    auto* held = new MM_TSREF(g);
    t.design.attach(t.owner("B"), held);
    t.nug->get_nugget(g)->add_tsref(held);
    // C already has g as a member through another list: the copy would be redundant.
    std::unique_ptr<MM_TSREF> elsewhere(new MM_TSREF(g));
    t.design.attach(t.owner("C"), elsewhere.get());
    // Only A is copied: B is already in g's list, and g is already a member of C.
    t.nug->copy_tsrefs(f, g);
    EXPECT_EQ(t.held(t.nug->get_nugget(g)), (std::multiset<std::string>{"A", "B"}));
    EXPECT_EQ(t.held(t.nug->get_nugget(f)), (std::multiset<std::string>{"A", "B", "C"}));

    MM_SIG* s = t.sig("S");
    MM_SIG* u = t.sig("U");
    auto* ref = new MM_TSREF(s);
    t.design.attach(t.owner("P"), ref);
    t.nug->get_nugget(s)->add_tsref(ref);
    t.nug->copy_tsrefs(s, u);
    EXPECT_EQ(u->get_num_tsrefs(), 1);
    // A second copy adds nothing, because u already holds P.
    t.nug->copy_tsrefs(s, u);
    EXPECT_EQ(u->get_num_tsrefs(), 1);
}

TEST(TsRef, PinCopiesUniteOrIntersectTheTigSets) {
    using Set = std::multiset<std::string>;
    struct Case {
        bool intersect;
        Set from, to, result;
    };
    // In a union the global TIG absorbs the named ones: "TIG:b" into "TIG" and "TIG:a" leaves just
    // "TIG". In an intersection it stands for all of them, so "TIG:a" with "TIG" gives "TIG:a",
    // and a destination without a TIG receives none. Owners that are not TIGs, such as X, are
    // added in both modes.
    const Case cases[] = {
        {false, {"A", "P"}, {"Q"}, {"A", "P", "Q"}},
        {false, {"TIG", "X"}, {"TIG:a", "TIG:b"}, {"TIG", "X"}},
        {false, {"TIG:b"}, {"TIG", "TIG:a"}, {"TIG"}},
        {false, {"TIG:a", "TIG:b"}, {"TIG:b", "TIG:c"}, {"TIG:a", "TIG:b", "TIG:c"}},
        {true, {"TIG:a", "TIG:b", "X"}, {"TIG:b", "TIG:c"}, {"TIG:b", "X"}},
        {true, {"TIG:a"}, {"TIG"}, {"TIG:a"}},
        {true, {"TIG"}, {"TIG:c"}, {"TIG:c"}},
        {true, {"TIG"}, {"TIG"}, {"TIG"}},
        {true, {"TIG:a", "TIG"}, {}, {}},
        {true, {"TIG:a"}, {"TIG:a"}, {"TIG:a"}},
    };
    for (const Case& c : cases) {
        // A new fixture per case keeps the memberships of one case from making copies in the next
        // look redundant.
        TsFixture t;
        MM_FRAG* f = t.frag("F");
        MM_PIN* from = t.in(f, 0);
        MM_PIN* to = t.in(f, 1);
        for (const std::string& n : c.from)
            t.give(from, n);
        for (const std::string& n : c.to)
            t.give(to, n);
        Set before = t.held(t.nug->get_nugget(from));
        if (c.intersect)
            t.nug->copy_tsrefs_with_tig_intersection(from, to);
        else
            t.nug->copy_tsrefs_with_tig_union(from, to);
        EXPECT_EQ(t.held(t.nug->get_nugget(to)), c.result) << (c.intersect ? "and" : "or");
        EXPECT_EQ(t.held(t.nug->get_nugget(from)), before);
    }
}

TEST(TsRef, TigIntersectionNeedsATig) {
    TsFixture t;
    MM_FRAG* f = t.frag("F");
    MM_TSREF* tig = t.give(t.in(f, 0), "TIG:a");
    // The second pin has no TIG yet, which counts as empty, and a different named TIG does not
    // change that. Only the same "TIG:a" makes the intersection non-empty.
    EXPECT_TRUE(t.nug->empty_tig_intersection(tig, t.in(f, 1)));
    t.give(t.in(f, 1), "TIG:b");
    EXPECT_TRUE(t.nug->empty_tig_intersection(tig, t.in(f, 1)));
    t.give(t.in(f, 1), "TIG:a");
    EXPECT_FALSE(t.nug->empty_tig_intersection(tig, t.in(f, 1)));
    EXPECT_TRUE(t.nug->has_global_tig(t.in(f, 0)) == false);
    MM_TSREF* plain = t.give(t.in(f, 0), "A");
    EXPECT_EXIT(t.nug->empty_tig_intersection(plain, t.in(f, 1)), ExitedWithCode(3),
                "expected dstref to be a TIG.\n");
}

TEST(Factory, CountsItsCircuitsAndLeavesTheRegistry) {
    MM_FACTORY* a = make_factory();
    EXPECT_EQ(a->get_tag(), 1);
    EXPECT_EQ(MM_FACTORY::find_factory_by_tag(1), a);
    delete a;
    MM_FACTORY* b = make_factory();
    // Tags are not reused: the second factory gets 2 although the first is gone, and looking up 1
    // then finds nothing.
    EXPECT_EQ(b->get_tag(), 2);
    EXPECT_EQ(MM_FACTORY::find_factory_by_tag(1), nullptr);
    EXPECT_EQ(MM_FACTORY::find_factory_by_tag(0), nullptr);
    auto* cct = new MM_CCT(b);
    // The fatal delete happens in the child process only, so b is still alive here and can be
    // deleted once its circuit is gone.
    EXPECT_EXIT(delete b, ExitedWithCode(3), "1 outstanding ccts.\n");
    delete cct;
    delete b;
}

TEST(Factory, BaseCombinesPinlocksOnlyWhenOneSideIsFree) {
    MM_FACTORY* factory = make_factory();
    const char* p1 = "P1";
    const char* p2 = "P2";
    EXPECT_EQ(factory->combine_pinlocks(nullptr, p2), p2);
    EXPECT_EQ(factory->combine_pinlocks(p1, nullptr), p1);
    EXPECT_EQ(factory->combine_pinlocks(nullptr, nullptr), nullptr);
    EXPECT_EQ(factory->combine_pinlocks(p1, p2), nullptr);
    // Two locks never combine here, not even when both are the same pointer.
    EXPECT_EQ(factory->combine_pinlocks(p1, p1), nullptr);
    delete factory;
}
