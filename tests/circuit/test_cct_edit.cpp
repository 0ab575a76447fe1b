// Circuit edits: sorting, phantom frags, the annotation merge, pin locks, renaming,
// unattached frags, output signals and dropping timing references.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "basmmanno.h"
#include "basmmbdd.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtsref.h"
#include "basmmwalk.h"
#include "model_fixture.h"
#include "test_nugget.h"

using ::testing::ExitedWithCode;

namespace {

// Builds small circuits with CctFixture, edits them through MM_CCT or the nugget objects behind
// it, and checks what the edit left: names, list slots, tags, annotation links and counts of
// timing references. Edits that must stop the program run inside EXPECT_EXIT, which executes them
// in a child process and matches exit code 3 and the message, so the test process lives on. Timing
// hands out timing references, while BufferedNet and Annotated extend the fixture with a ready net
// or ready annotations. Their members are initialised in declaration order, and later ones use
// earlier ones, so that order must be kept.
int by_sig_name(const void* a, const void* b) {
    return std::strcmp(static_cast<const MM_SIG*>(a)->get_name(),
                       static_cast<const MM_SIG*>(b)->get_name());
}

// The casts treat the arguments as the frags themselves, not as addresses of list slots as a plain
// qsort on an array of pointers would pass them.
int by_frag_name(const void* a, const void* b) {
    return std::strcmp(static_cast<const MM_FRAG*>(a)->get_name(),
                       static_cast<const MM_FRAG*>(b)->get_name());
}

// Joins the names in walk order without a separator, so a result such as "abcd" is only
// unambiguous with one-letter signal names. The walk steps over holes: after a removal the name is
// simply absent.
std::string sig_order(MM_CCT* cct) {
    std::string names;
    for (MM_SIG* s : mm_sigs(cct))
        names += s->get_name();
    return names;
}

// Timing references given to frags, pins and signals in one timing design.
struct Timing {
    Tmd_Design design;
    // Must stay below design, because its initialiser calls newGroup on it and members are
    // constructed in declaration order.
    Tmd_BaseObj* group = design.newGroup("G");

    // The holder type is deduced, so the compiler picks the matching MM_TSREF constructor and
    // get_nugget overload for a frag, a pin or a signal. Callers here ignore the returned
    // reference and check only the holder's count.
    template <class HOLDER> MM_TSREF* give(MM_CCT_NUGGET* nug, HOLDER* holder) {
        auto* ref = new MM_TSREF(holder);
        // The reference is linked on both sides: to the group of the design here, and to its
        // holder through the nugget next.
        design.attach(group, ref);
        nug->get_nugget(holder)->add_tsref(ref);
        return ref;
    }
};

} // namespace

TEST(SortSigs, OrdersByTheComparatorAndRenumbersWithoutHoles) {
    CctFixture fx;
    // The slots start as d=0, b=1, x=2, a=3, c=4. With x removed, the sort must give a=0, b=1,
    // c=2, d=3.
    for (const char* name : {"d", "b", "x", "a", "c"})
        fx.sig(name);
    fx.nug->remove_sig(fx.cct->find_sig_by_name("x")); // leaves a hole in the locked list
    fx.cct->sort_sigs(by_sig_name);
    EXPECT_EQ(sig_order(fx.cct), "abcd");
    PLIST* sigs = fx.nug->get_proxy()->get_sigs();
    EXPECT_EQ(sigs->get_num_holes(), 0);
    // The busy count can serve as the upper bound only because the list was just shown to have no
    // holes; with a hole, the last entry would lie beyond it.
    for (std::int32_t i = 0; i < sigs->get_num_busy(); ++i)
        EXPECT_EQ(fx.nug->get_nugget(static_cast<MM_SIG*>(sigs->get_by_idx(i)))->get_idx(), i);
    // The list is locked again: a removal leaves a hole at the recorded slot.
    fx.nug->remove_sig(fx.cct->find_sig_by_name("b"));
    EXPECT_EQ(sigs->get_num_holes(), 1);
    // b had slot 1, which is now the hole; the remaining signals keep their order.
    EXPECT_EQ(sig_order(fx.cct), "acd");
    EXPECT_CCT_OK(fx.cct);
}

TEST(SortFrags, OrdersByTheComparatorAndRenumbers) {
    CctFixture fx;
    // Each frag has to change its slot: F3 goes from 0 to 2, F1 from 1 to 0 and F2 from 2 to 1. An
    // index that was not renumbered would therefore show.
    for (const char* name : {"F3", "F1", "F2"})
        fx.frag(name);
    fx.cct->sort_frags(by_frag_name);
    PLIST* frags = fx.nug->get_proxy()->get_frags();
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* f = static_cast<MM_FRAG*>(frags->get_by_idx(i));
        // Slot i must hold the name with the number i + 1, so slot 0 holds F1.
        EXPECT_EQ(std::string(f->get_name()), "F" + std::to_string(i + 1));
        EXPECT_EQ(fx.nug->get_nugget(f)->get_idx(), i);
    }
    // Removal after the sort finds each frag at its new slot.
    fx.nug->remove_frag(fx.cct->find_frag_by_name("F1"));
    // F1 left slot 0 and F3 leaves slot 2, so only F2 in the middle remains.
    fx.nug->remove_frag(fx.cct->find_frag_by_name("F3"));
    EXPECT_EQ(fx.cct->get_num_frags(), 1);
    EXPECT_CCT_OK(fx.cct);
}

// Removing every signal and frag leaves the locked lists nothing but holes: the sort
// squeezes them out too, and what is added afterwards starts at slot 0.
TEST(SortSigs, ListsOfHolesOnlySortToEmptyLists) {
    CctFixture fx;
    // Created and removed at once, so the list has had one entry and now holds only its hole.
    fx.nug->remove_sig(fx.sig("a"));
    fx.nug->remove_frag(fx.frag("F"));
    fx.cct->sort_sigs(by_sig_name);
    fx.cct->sort_frags(by_frag_name);
    PLIST* sigs = fx.nug->get_proxy()->get_sigs();
    PLIST* frags = fx.nug->get_proxy()->get_frags();
    EXPECT_EQ(sigs->get_num_busy(), 0);
    EXPECT_EQ(frags->get_num_busy(), 0);
    MM_SIG* b = fx.sig("b");
    // Had the hole survived the sort, b would have been given slot 1.
    EXPECT_EQ(fx.nug->get_nugget(b)->get_idx(), 0);
    // Sorting again covers the list with a single entry, after it was emptied and refilled.
    fx.cct->sort_sigs(by_sig_name);
    EXPECT_EQ(sig_order(fx.cct), "b");
    EXPECT_CCT_OK(fx.cct);
}

// A sort moves entries to other slots, so a walk in progress could skip or repeat some of them.
// The iterator pushed here is never popped, because the process ends in the sort.
TEST(SortSigs, DuringAWalkIsFatal) {
    EXPECT_EXIT(
        {
            CctFixture fx;
            fx.sig("a");
            PLIST_ITER it;
            fx.cct->push_sig_iter(it);
            fx.cct->sort_sigs(by_sig_name);
        },
        ExitedWithCode(3), "can't sort when we have an iter.\n");
}

TEST(AddPhantom, SharesASignalsNameAndIsTaggedNext) {
    CctFixture fx;
    // Takes the first tag, so that the phantom has to come out with tag 2.
    fx.frag("F");
    MM_SIG* s = fx.sig("P");
    MM_FRAG* p = fx.cct->add_phantom("P", 2, 1);
    EXPECT_TRUE(p->is_phantom());
    EXPECT_EQ(p->get_tag(), 2);
    EXPECT_EQ(p->get_num_in_pins(), 2);
    EXPECT_EQ(p->get_num_out_pins(), 1);
    // The two lookups by the same name must not disturb each other: one finds the phantom, the
    // other the signal that had the name first.
    EXPECT_EQ(fx.cct->find_frag_by_name("P"), p);
    EXPECT_EQ(fx.cct->find_sig_by_name("P"), s);
    EXPECT_EQ(fx.cct->get_num_phantoms(), 1);

    // One input goes on the signal and the other is explicitly given no signal, so the signal
    // counts one phantom connection although the phantom has two inputs.
    fx.cct->connect_phantom_pin(p->get_in_pin_by_count(0), s);
    fx.cct->connect_phantom_pin(p->get_in_pin_by_count(1), nullptr);
    EXPECT_EQ(s->get_num_phantom_connections(), 1);
    EXPECT_EQ(p->get_in_pin_by_count(1)->get_sig(), nullptr);
    // Removing the phantom has to undo its connection as well, or the signal would go on counting
    // a pin that is gone.
    fx.cct->remove_phantom(p);
    EXPECT_EQ(s->get_num_phantom_connections(), 0);
}

// The first case collides with another frag, whereas the name of a signal is accepted above. The
// second passes a pin of an ordinary frag, which connect_phantom_pin refuses by naming that frag.
TEST(AddPhantom, Fatals) {
    EXPECT_EXIT(
        {
            CctFixture fx;
            fx.frag("F");
            fx.cct->add_phantom("F", 1, 1);
        },
        ExitedWithCode(3), "add_phantom name collision.\n");
    EXPECT_EXIT(
        {
            CctFixture fx;
            MM_FRAG* f = fx.frag("F");
            fx.cct->connect_phantom_pin(fx.in(f, 0), fx.sig("s"));
        },
        ExitedWithCode(3), "Frag F is not a phantom frag.\n");
}

// A device factory that joins two locks with a '+'.
class JOINING_FACTORY : public MM_FACTORY {
public:
    // With either lock missing there is nothing to join, and the base class decides. Otherwise the
    // result points into joined_, so it is valid only until the next join or the end of the
    // factory; a caller that keeps the lock needs its own copy.
    const char* combine_pinlocks(const char* old_lock, const char* new_lock) override {
        if (!old_lock || !new_lock)
            return MM_FACTORY::combine_pinlocks(old_lock, new_lock);
        joined_ = std::string(old_lock) + "+" + new_lock;
        return joined_.c_str();
    }

private:
    std::string joined_;
};

TEST(PinLock, TableOfLocksAndFactories) {
    enum class FACTORY { None, Base, Joining };
    const struct {
        const char* what;
        FACTORY factory;
        const char* old_lock;
        const char* new_lock;
        // Expected from both can_add_pinlock and add_pinlock, which have to agree in each row.
        bool result;
        // The lock on the pin after the call; for a refused lock this is still the old one.
        const char* after;
    } rows[] = {
        {"null lock", FACTORY::Base, "P1", nullptr, true, "P1"},
        {"no lock, base factory", FACTORY::Base, nullptr, "P2", true, "P2"},
        {"no lock, no factory", FACTORY::None, nullptr, "P2", true, "P2"},
        {"second lock refused by the base factory", FACTORY::Base, "P1", "P2", false, "P1"},
        {"second lock combined by a device factory", FACTORY::Joining, "P1", "P2", true, "P1+P2"},
        {"second lock without factory", FACTORY::None, "P1", "P2", true, "P2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The factory is created by the test and remains its own to delete; the row without one
        // passes a null pointer to the circuit.
        MM_FACTORY* factory = row.factory == FACTORY::Base      ? make_factory()
                              : row.factory == FACTORY::Joining ? new JOINING_FACTORY()
                                                                : nullptr;
        auto* cct = new MM_CCT(factory);
        MM_CCT_NUGGET* nug = cct->get_nugget(cct);
        MM_FRAG* f = nug->create_frag(new TEST_NUGGET("RULE", {"I0"}, {}));
        MM_PIN* pin = f->get_in_pin_by_count(0);
        // Sets the starting state directly, without the combining rules under test; a null
        // old_lock means an unlocked pin.
        nug->get_nugget(pin)->set_pinlock(row.old_lock);
        // The query comes first and must leave the pin as it is. If it stored its result, the
        // joining row would end with "P1+P2+P2" instead of "P1+P2".
        EXPECT_EQ(cct->can_add_pinlock(pin, row.new_lock), row.result);
        EXPECT_EQ(cct->add_pinlock(pin, row.new_lock), row.result);
        EXPECT_STREQ(pin->get_pinlock(), row.after);
        // The stored lock is interned.
        EXPECT_EQ(pin->get_pinlock(), MM_TYPE_CACHE::find_create_type(row.after));
        // The frag was created but not added to the circuit, so it is deleted by hand while the
        // nugget still exists. The circuit goes next and its factory last; deleting a null factory
        // does nothing.
        nug->delete_frag(f);
        delete cct;
        delete factory;
    }
}

TEST(RenameSignal, MovesTheSignalToTheNewRecord) {
    CctFixture fx;
    MM_SIG* s = fx.sig("old");
    // Gives the name "new" a record before the rename, so the signal has to join an existing
    // record without pushing out the frag.
    MM_FRAG* f = fx.frag("new");
    // A null signal or a null name is refused with false, and the signal keeps its old name for
    // the rename that follows.
    EXPECT_FALSE(fx.cct->rename_signal(nullptr, "x"));
    EXPECT_FALSE(fx.cct->rename_signal(s, nullptr));
    EXPECT_TRUE(fx.cct->rename_signal(s, "new"));
    EXPECT_EQ(fx.cct->find_sig_by_name("old"), nullptr);
    EXPECT_EQ(fx.cct->find_sig_by_name("new"), s);
    EXPECT_EQ(fx.cct->find_frag_by_name("new"), f); // the frag shares the record
    EXPECT_STREQ(s->get_name(), "new");
    EXPECT_TRUE(fx.cct->rename_signal(s, "new")); // the same name changes nothing
    EXPECT_EQ(fx.cct->find_sig_by_name("new"), s);
    EXPECT_EQ(fx.cct->find_frag_by_name("new"), f);
    EXPECT_CCT_OK(fx.cct);
}

// Only a signal blocks the name: above, a frag called "new" did not stop the rename. Here "a"
// belongs to another signal, and the call exits instead of returning false.
TEST(RenameSignal, ANameHeldByAnotherSignalIsFatal) {
    EXPECT_EXIT(
        {
            CctFixture fx;
            fx.sig("a");
            fx.cct->rename_signal(fx.sig("b"), "a");
        },
        ExitedWithCode(3), "Unable to change signal name to a, name already in database. \n");
}

TEST(CreateOutputSig, CountsPastTakenSignalNamesOnly) {
    CctFixture fx;
    MM_FRAG* f = fx.frag("F", {}, {"O"});
    // The name is built from the frag and the pin, F and O giving "F/O". With that and "F/O/1"
    // taken, the count goes on to "F/O/2".
    fx.sig("F/O");
    fx.sig("F/O/1");
    fx.cct->create_output_sig(fx.out(f));
    // Stops the test here when no signal was made, since the next line dereferences it.
    ASSERT_NE(fx.out(f)->get_sig(), nullptr);
    EXPECT_STREQ(fx.out(f)->get_sig()->get_name(), "F/O/2");
    MM_SIG* made = fx.out(f)->get_sig();
    fx.cct->create_output_sig(fx.out(f)); // a connected pin is left alone
    EXPECT_EQ(fx.out(f)->get_sig(), made);

    // A name held only by a frag is free for the signal, which shares the record.
    MM_FRAG* taken = fx.frag("G/O");
    MM_FRAG* g = fx.frag("G", {}, {"O"});
    fx.cct->create_output_sig(fx.out(g));
    EXPECT_STREQ(fx.out(g)->get_sig()->get_name(), "G/O");
    // The new signal must not displace the frag that held the name first.
    EXPECT_EQ(fx.cct->find_frag_by_name("G/O"), taken);
    EXPECT_CCT_OK(fx.cct);
}

TEST(UnattachedFrags, LookUpTablesAndModelFrags) {
    // The create functions are static and need no circuit, so the frag has neither a name nor a
    // tag yet: null and 0.
    MM_FRAG* lut = MM_CCT::create_lut_frag(2, "(<0>*<1>)");
    EXPECT_TRUE(lut->is_lut());
    EXPECT_EQ(lut->get_num_in_pins(), 2);
    EXPECT_EQ(lut->get_tag(), 0);
    EXPECT_EQ(lut->get_name(), nullptr);

    // Constructing the model is enough for create_model_frag to find it by its type "CELLT"; the
    // pointer serves only to add the pin names.
    auto* model = new MM_MODEL("CELLT", 3, 0, 0);
    model->add_in_name("A", 0);
    // The second argument becomes the no-toggle mark of the pin: 0 for A leaves it clear, 1 for B
    // and Q sets it.
    model->add_in_name("B", 1);
    model->add_out_name("Q", 1);
    MM_FRAG* cell = MM_CCT::create_model_frag("CELLT");
    EXPECT_FALSE(cell->find_in_pin_by_name("A")->no_toggle());
    EXPECT_TRUE(cell->find_in_pin_by_name("B")->no_toggle());
    EXPECT_TRUE(cell->find_out_pin_by_name("Q")->no_toggle());

    MM_FRAG* phantom = MM_CCT::create_phantom_frag(3, 2);
    EXPECT_TRUE(phantom->is_phantom());
    EXPECT_EQ(phantom->get_num_out_pins(), 2);

    CctFixture fx; // a proxy to delete them through
    for (MM_FRAG* f : {lut, cell, phantom})
        fx.nug->delete_frag(f);
    EXPECT_EXIT(MM_CCT::create_model_frag("NOSUCH"), ExitedWithCode(3), "missing model.\n");
}

// s drives the single input of a look-up table whose output is o.
struct BufferedNet : CctFixture {
    Timing timing;
    MM_SIG* s = sig("s");
    MM_SIG* o = sig("o");

    // create_lut_frag returns a frag without name or circuit, so both are supplied here before a
    // test connects its pins.
    MM_FRAG* lut(const char* name, unsigned short n_in, const char* eqn) {
        MM_FRAG* f = MM_CCT::create_lut_frag(n_in, eqn);
        name_frag(f, name);
        nug->add_frag(f);
        return f;
    }
};

TEST(PushTspecsThroughBuffer, MovesTheReferencesToTheOutputSignal) {
    BufferedNet fx;
    // The function "<0>" passes input 0 on unchanged, which makes this table a buffer.
    MM_FRAG* buf = fx.lut("B", 1, "<0>");
    fx.connect(fx.in(buf, 0), fx.s);
    fx.connect(fx.out(buf), fx.o);
    fx.timing.give(fx.nug, fx.s);
    EXPECT_TRUE(fx.cct->push_tspecs_through_buffer(fx.s));
    // The reference is moved, not copied: s goes from 1 to 0 and o from 0 to 1.
    EXPECT_EQ(fx.s->get_num_tsrefs(), 0);
    EXPECT_EQ(fx.o->get_num_tsrefs(), 1);
}

TEST(PushTspecsThroughBuffer, Refusals) {
    const struct {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each row can carry
        // its own way of wiring the net.
        void (*build)(BufferedNet&);
    } rows[] = {
        {"two loads",
         [](BufferedNet& fx) {
             // Each table alone would be a valid buffer from s to o; having two of them on s is
             // what causes the refusal.
             for (const char* n : {"B1", "B2"}) {
                 MM_FRAG* b = fx.lut(n, 1, "<0>");
                 fx.connect(fx.in(b, 0), fx.s);
                 fx.connect(fx.out(b), fx.o);
             }
         }},
        {"an inverter",
         [](BufferedNet& fx) {
             MM_FRAG* b = fx.lut("I", 1, "!<0>");
             fx.connect(fx.in(b, 0), fx.s);
             fx.connect(fx.out(b), fx.o);
         }},
        {"two inputs",
         [](BufferedNet& fx) {
             // The function still passes input 0 on unchanged and the second input stays
             // unconnected, so the refusal comes from the number of inputs, not from the logic.
             MM_FRAG* b = fx.lut("A", 2, "<0>");
             fx.connect(fx.in(b, 0), fx.s);
             fx.connect(fx.out(b), fx.o);
         }},
        {"no function",
         [](BufferedNet& fx) {
             // Wired exactly like a buffer, but the frag has no function that could show it to be
             // one.
             MM_FRAG* b = fx.frag("R", {"I0"}, {"O"});
             fx.connect(fx.in(b, 0), fx.s);
             fx.connect(fx.out(b), fx.o);
         }},
        {"unconnected output",
         [](BufferedNet& fx) { fx.connect(fx.in(fx.lut("B", 1, "<0>"), 0), fx.s); }},
        {"no load", [](BufferedNet&) {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new net for each row, so no load or reference carries over from the row before.
        BufferedNet fx;
        row.build(fx);
        fx.timing.give(fx.nug, fx.s);
        EXPECT_FALSE(fx.cct->push_tspecs_through_buffer(fx.s));
        // A refusal must leave the reference where it was, not drop it or move it halfway.
        EXPECT_EQ(fx.s->get_num_tsrefs(), 1);
        EXPECT_EQ(fx.o->get_num_tsrefs(), 0);
    }
}

TEST(TrimDanglePadTsrefs, OnlyPadsAloneOnTheirSignalLoseThem) {
    CctFixture fx;
    Timing timing;
    // lone: a pad alone on its signal; shared: a pad whose signal feeds another frag;
    // bare: an unconnected pad; cell: not a pad.
    MM_FRAG* lone = fx.frag("lone", {}, {"PAD"});
    MM_FRAG* shared = fx.frag("shared", {"PAD"}, {});
    MM_FRAG* bare = fx.frag("bare", {"I"}, {"O"});
    MM_FRAG* cell = fx.frag("cell", {"I0"}, {"O"});
    // cell gets no pad type, which makes it the control that has to keep its references.
    for (MM_FRAG* pad : {lone, shared, bare})
        fx.nug->get_nugget(pad)->set_pm_type("OPAD");
    MM_SIG* a = fx.sig("a");
    MM_SIG* b = fx.sig("b");
    fx.connect(fx.out(lone), a);
    fx.connect(fx.in(shared, 0), b);
    fx.connect(fx.out(cell), b);
    for (MM_FRAG* f : {lone, shared, bare, cell}) {
        // One reference for the frag and one for each pin, whether connected or not. That gives
        // lone 2, shared 2, bare 3 and cell 3, and the signals a and b get one each below.
        timing.give(fx.nug, f);
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
            timing.give(fx.nug, fx.in(f, i));
        for (std::int32_t i = 0; i < f->get_num_out_pins(); ++i)
            timing.give(fx.nug, fx.out(f, i));
    }
    timing.give(fx.nug, a);
    timing.give(fx.nug, b);

    fx.nug->trim_dangle_pad_tsrefs();

    // Counts only the references on the pins; those of the frag itself and of its signal are added
    // by the checks.
    auto pin_refs = [&](MM_FRAG* f) {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i)
            n += fx.in(f, i)->get_num_tsrefs();
        for (std::int32_t i = 0; i < f->get_num_out_pins(); ++i)
            n += fx.out(f, i)->get_num_tsrefs();
        return n;
    };
    // The pad loses its own reference, the one on its pin and the one on its signal, so the sum
    // falls from 3 to 0.
    EXPECT_EQ(lone->get_num_tsrefs() + pin_refs(lone) + a->get_num_tsrefs(), 0);
    EXPECT_EQ(bare->get_num_tsrefs() + pin_refs(bare), 0);
    // Its signal b is also driven by cell, so the pad keeps both references, and b keeps its own
    // as well.
    EXPECT_EQ(shared->get_num_tsrefs() + pin_refs(shared), 2);
    EXPECT_EQ(cell->get_num_tsrefs() + pin_refs(cell), 3);
    EXPECT_EQ(b->get_num_tsrefs(), 1);
}

// f1 in a "default" annotation, f2 and f3 in a group.
struct Annotated : CctFixture {
    MM_FRAG* f1 = frag("f1");
    MM_FRAG* f2 = frag("f2");
    MM_FRAG* f3 = frag("f3");
    MM_ANNO* one = annotate(new MM_ANNO(f1, nullptr));
    MM_ANNO* group = annotate(grouped({f2, f3}));

    static MM_ANNO* grouped(std::vector<MM_FRAG*> frags) {
        // The cast selects the constructor that takes a signed char; a bare 0 could also convert
        // to the signal pointer that another constructor takes.
        auto* anno = new MM_ANNO(static_cast<signed char>(0));
        for (MM_FRAG* f : frags)
            anno->add_frag(f);
        return anno;
    }
    // Points the annotation's frags at it and adds it to the circuit.
    MM_ANNO* annotate(MM_ANNO* anno) {
        // The annotation already lists its frags; this adds the link back from each frag, which
        // get_anno reads.
        for (MM_FRAG* f : mm_frags(anno))
            nug->get_nugget(f)->add_anno(anno);
        nug->add_anno(anno);
        return anno;
    }
};

TEST(MergeAnno, PointsTheMovedFragsAtTheTarget) {
    Annotated fx;
    // Merging an annotation into itself, or a null source into another, does nothing: both
    // annotations remain.
    fx.nug->merge_anno(fx.one, fx.one);
    fx.nug->merge_anno(nullptr, fx.group);
    EXPECT_EQ(fx.nug->get_annos()->get_num_annos(), 2);
    EXPECT_EQ(fx.f1->get_anno(), fx.one);

    fx.nug->merge_anno(fx.one, fx.group);
    EXPECT_EQ(fx.nug->get_annos()->get_num_annos(), 1);
    // One frag joins the two already there, and the source annotation leaves the list, which drops
    // from 2 entries to 1.
    EXPECT_EQ(fx.group->get_num_frags(), 3);
    for (MM_FRAG* f : {fx.f1, fx.f2, fx.f3})
        EXPECT_EQ(f->get_anno(), fx.group);
    // The merged frags leave the target one by one when removed.
    fx.nug->remove_frag(fx.f1);
    EXPECT_EQ(fx.group->get_num_frags(), 2);
}

TEST(MergeAnno, UnbindsBufferSignals) {
    Annotated fx;
    MM_SIG* s = fx.sig("s");
    MM_SIG* t = fx.sig("t");
    // Links both ways: the annotation learns its signal from the constructor, and the signal its
    // annotation from set_anno. The merge has to keep the two sides consistent.
    auto bind = [&](MM_SIG* sig) {
        auto* anno = new MM_ANNO(sig);
        fx.nug->add_anno(anno);
        fx.nug->get_nugget(sig)->set_anno(anno);
        return anno;
    };
    // A BUFINV annotation merged into another BUFINV one: the source's signal is unbound,
    // the target keeps its own.
    MM_ANNO* from = bind(s);
    MM_ANNO* to = bind(t);
    fx.nug->merge_anno(from, to);
    EXPECT_EQ(s->get_anno(), nullptr);
    EXPECT_EQ(t->get_anno(), to);
    EXPECT_EQ(to->get_bufinv_sig(), t);
    EXPECT_TRUE(to->is_sig_anno());

    // A group merged into it turns it into a GROUP: then neither side is bound.
    fx.nug->merge_anno(fx.group, to);
    EXPECT_STREQ(to->get_type(), "GROUP");
    // Both directions must be cleared together, or the signal would point at an annotation that no
    // longer stands for it.
    EXPECT_EQ(t->get_anno(), nullptr);
    EXPECT_EQ(to->get_bufinv_sig(), nullptr);
    EXPECT_FALSE(to->is_sig_anno());
    EXPECT_EQ(fx.f2->get_anno(), to);
}
