/*
 * Checks the bookkeeping of a circuit: its tags, names, lists, walks and teardown. The tests build
 * mainly through the nugget and read back mainly through the circuit, so the two have to agree on
 * the same lists. A frag needs a name record before it can be added, and its type decides whether
 * it enters as a frag or as a phantom. A walk pushes a PLIST_ITER, reads from it and pops it
 * again, and must survive changes made in between. Misuse ends the process with exit code 3, so
 * those cases run as death tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "basmmanno.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "cct_fixture.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "test_nugget.h"

using ::testing::ExitedWithCode;

TEST(Cct, TagsRiseAndAreNeverReused) {
    CctFixture t;
    // The exact numbers 1, 2 and 3 hold only if the count of circuit tags starts afresh with the
    // fixture.
    EXPECT_EQ(t.cct->get_tag(), 1);
    auto* second = new MM_CCT(t.factory);
    EXPECT_EQ(second->get_tag(), 2);
    // Deleted before the third circuit is made, so tag 2 is free by then. The third must still get
    // 3.
    delete second;
    auto* third = new MM_CCT(t.factory);
    EXPECT_EQ(third->get_tag(), 3);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(2), nullptr);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(3), third);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(0), nullptr);
    delete third;

    // Signals: 1, 2, then a signal read with its own tag raises the mark.
    EXPECT_EQ(t.sig("A")->get_tag(), 1);
    EXPECT_EQ(t.sig("B")->get_tag(), 2);
    // A signal that brings its own tag lifts the highest tag from 2 to 10. The next automatic tag
    // is therefore 11, and 3 to 9 stay unused.
    t.nug->add_sig(t.nug->create_sig(10, t.nug->get_xref_cache()->find_create_xref("C")));
    EXPECT_EQ(t.cct->get_max_sig_tag(), 10);
    EXPECT_EQ(t.sig("D")->get_tag(), 11);
    EXPECT_EQ(t.cct->find_sig_by_tag(10), t.cct->find_sig_by_name("C"));
    EXPECT_CCT_OK(t.cct);
}

TEST(Cct, ACircuitMadeFromAnotherSharesFactoryAndDesign) {
    CctFixture t;
    // The fixture's address serves as a recognizable non-null pointer that is only stored and
    // compared. It must not be dereferenced as a design.
    auto* lnd = reinterpret_cast<Qdh_PrimDesign*>(&t);
    t.nug->set_lnd(lnd);
    t.nug->set_qdm(reinterpret_cast<Qdm*>(&t));
    auto* inner = new MM_CCT(t.cct);
    MM_CCT_NUGGET* inner_nug = inner->get_nugget(inner);
    EXPECT_NE(inner->get_tag(), t.cct->get_tag());
    EXPECT_EQ(inner_nug->get_factory(), t.factory);
    EXPECT_EQ(inner_nug->get_lnd(), lnd);
    // The factory and the design pass to the inner circuit, but the Qdm does not.
    EXPECT_EQ(inner_nug->get_qdm(), nullptr);
    EXPECT_EQ(t.factory->get_num_ccts(), 2);
    delete inner;
    EXPECT_EQ(t.factory->get_num_ccts(), 1);

    // The cast picks the constructor, as a bare nullptr would fit both the circuit and the factory
    // overload. A circuit without a factory must leave the factory's count alone when it is
    // deleted.
    auto* scratch = new MM_CCT(static_cast<MM_FACTORY*>(nullptr));
    scratch->assert_factory(nullptr);
    delete scratch;
    EXPECT_EQ(t.factory->get_num_ccts(), 1);
}

TEST(Cct, DestroyingACircuitUnlinksItsPhantomsFirst) {
    // Built by hand instead of with CctFixture, so that the factory outlives the circuit and its
    // count can be read after the delete.
    auto* factory = make_factory();
    auto* cct = new MM_CCT(factory);
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);
    MM_FRAG* f = nug->create_frag(new TEST_NUGGET("RULE", {"I0"}, {"O"}));
    nug->set_frag_tag(f, 1);
    nug->get_nugget(f)->set_xref(nug->get_xref_cache()->find_create_xref("F"));
    nug->add_frag(f);
    // The type LUTMAP makes this frag a phantom; add_phantom refuses a RULE frag, and add_frag
    // refuses a LUTMAP one.
    MM_FRAG* p = nug->create_frag(new TEST_NUGGET("LUTMAP", {"I0"}, {"O0"}));
    nug->set_frag_tag(p, 2);
    nug->get_nugget(p)->set_xref(nug->get_xref_cache()->find_create_xref("P"));
    nug->add_phantom(p);
    MM_SIG* a = nug->create_sig("A");
    MM_SIG* b = nug->create_sig("B");
    // F drives A, which P reads, and P drives B, which F reads. Both signals thus have a phantom
    // connection, and disconnecting all pins of such a signal is fatal, so the teardown must
    // unlink P before it handles the signals.
    nug->connect(f->get_out_pin_by_count(0), a);
    nug->connect(p->get_in_pin_by_count(0), a);
    nug->connect(p->get_out_pin_by_count(0), b);
    nug->connect(f->get_in_pin_by_count(0), b);
    std::int32_t tag = cct->get_tag();
    EXPECT_EQ(factory->get_num_ccts(), 1);
    delete cct;
    EXPECT_EQ(factory->get_num_ccts(), 0);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(tag), nullptr);
    delete factory;
}

TEST(Cct, MembershipMisuseIsFatal) {
    struct Case {
        // A regular expression matched against the standard error output, which is why the
        // parentheses of assert_cct() are escaped.
        const char* text;
        std::function<void(CctFixture&)> act;
    };
    // Makes a frag without tag, name or membership. Each case adds just what it takes to get as
    // far as the check it aims at.
    auto bare_frag = [](CctFixture& t, const char* type) {
        return t.nug->create_frag(new TEST_NUGGET(type, {"I0"}, {"O0"}));
    };
    const Case cases[] = {
        {"attempt to create_sig name S which already exists in xref_cache.\n",
         [](CctFixture& t) {
             t.sig("S");
             t.sig("S");
         }},
        {"attempt to add_sig S which already exists in xref_cache.\n",
         [](CctFixture& t) {
             // Calling t.sig first creates S, so the lookup finds a record that already has a
             // signal. The second signal gets an unused tag, so only the name can clash.
             MM_XREF* x = t.sig("S") ? t.nug->get_xref_cache()->find_xref("S") : nullptr;
             t.nug->add_sig(t.nug->create_sig(9, x));
         }},
        {"attempt to add NULL frag.\n", [](CctFixture& t) { t.cct->add_frag(nullptr); }},
        {"frag has NULL xref.\n", [&](CctFixture& t) { t.nug->add_frag(bare_frag(t, "RULE")); }},
        {"frag F already exists!\n",
         [&](CctFixture& t) {
             t.frag("F");
             MM_FRAG* f = bare_frag(t, "RULE");
             t.nug->get_nugget(f)->set_xref(t.nug->get_xref_cache()->find_xref("F"));
             t.nug->add_frag(f);
         }},
        {"attempt to use add_frag for phantom P.\n",
         [](CctFixture& t) {
             MM_FRAG* p = t.nug->create_frag(new TEST_NUGGET("LUTMAP", {}, {}));
             t.name_frag(p, "P");
             t.nug->add_frag(p);
         }},
        {"attempt to add NULL phantom.\n",
         [&](CctFixture& t) { t.nug->add_phantom(bare_frag(t, "LUTMAP")); }},
        {"phantom named P already exists.\n",
         [&](CctFixture& t) {
             t.phantom("P");
             MM_FRAG* p = bare_frag(t, "LUTMAP");
             t.nug->get_nugget(p)->set_xref(t.nug->get_xref_cache()->find_xref("P"));
             t.nug->add_phantom(p);
         }},
        {"attempt to add_phantom for non-phantom frag F.\n",
         [&](CctFixture& t) {
             MM_FRAG* f = bare_frag(t, "RULE");
             t.name_frag(f, "F");
             t.nug->add_phantom(f);
         }},
        {"remove_phantom, called for non-phantom frag F.\n",
         [](CctFixture& t) { t.cct->remove_phantom(t.frag("F")); }},
        {"remove_phantom, phantom has NULL xref.\n",
         [&](CctFixture& t) { t.nug->unlink_phantom(bare_frag(t, "LUTMAP")); }},
        {"add NULL anno.\n", [](CctFixture& t) { t.nug->add_anno(nullptr); }},
        {"assert_cct\\(\\) failed.\n",
         [](CctFixture& t) {
             MM_CCT other(t.factory);
             t.nug->assert_cct(&other);
         }},
        {"assert_factory failed.\n", [](CctFixture& t) { t.cct->assert_factory(nullptr); }},
        {"tag already used.\n",
         [&](CctFixture& t) {
             t.frag("F");
             MM_FRAG* g = bare_frag(t, "RULE");
             t.nug->get_nugget(g)->set_xref(t.nug->get_xref_cache()->find_create_xref("G"));
             // G has a name of its own, which gets it past the name check. The tag borrowed from F
             // is then the only clash.
             t.nug->set_frag_tag(g, t.cct->find_frag_by_name("F")->get_tag());
             t.nug->add_frag(g);
         }},
    };
    // EXPECT_EXIT runs its statement in a child process, so every case starts with a new fixture
    // and the fatal exit leaves this process running. A case that returns normally fails the test.
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                CctFixture t;
                c.act(t);
            },
            ExitedWithCode(3), c.text)
            << c.text;
}

TEST(Cct, ASignalAndAFragShareOneName) {
    CctFixture t;
    MM_FRAG* f = t.frag("N");
    MM_SIG* s = t.sig("N");
    // One name record has room for a signal and a frag, so the two do not clash. A second signal
    // or a second frag of the same name would.
    EXPECT_EQ(t.nug->get_nugget(s)->get_xref(), t.nug->get_nugget(f)->get_xref());
    EXPECT_EQ(t.cct->find_sig_by_name("N"), s);
    EXPECT_EQ(t.cct->find_frag_by_name("N"), f);
    EXPECT_EQ(t.nug->find_create_sig_by_name("N"), s);
    // Names are case-sensitive: "n" is not found, and asking for it with find_create makes another
    // signal.
    EXPECT_EQ(t.cct->find_sig_by_name("n"), nullptr);
    EXPECT_NE(t.nug->find_create_sig_by_name("n"), s);
    EXPECT_CCT_OK(t.cct);
}

TEST(Cct, PhantomsAreFoundButNotWalkedAndLeaveCleanly) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_FRAG* p = t.phantom("P", 2, 2);
    MM_FRAG* q = t.phantom("Q");
    EXPECT_EQ(t.cct->find_frag_by_tag(p->get_tag()), p);
    EXPECT_EQ(t.cct->find_frag_by_name("P"), p);
    EXPECT_EQ(t.cct->get_num_frags(), 1);
    EXPECT_EQ(t.cct->get_num_phantoms(), 2);
    PLIST_ITER it;
    t.cct->push_frag_iter(it);
    EXPECT_EQ(t.cct->get_first_frag(it), f);
    EXPECT_EQ(t.cct->get_next_frag(it), nullptr);
    t.cct->pop_frag_iter(it);

    // The phantom's real driver receives its logical block.
    MM_SIG* s = t.sig("S");
    t.connect(t.out(f), s);
    // S now has a real driver, F, and a phantom one on P's second output. The copy goes from P
    // over the signal it drives to the real driver.
    t.connect(t.out(p, 1), s);
    auto* blk = reinterpret_cast<Qdh_PrimBlock*>(&t);
    t.nug->get_nugget(p)->set_orig_blk(blk);
    t.cct->copy_orig_blk_from_phantom(p);
    EXPECT_EQ(f->get_orig_blk(), blk);

    // Removing the first phantom during a walk of the phantoms keeps the walk going.
    std::int32_t tag = p->get_tag();
    t.cct->push_phantom_iter(it);
    EXPECT_EQ(t.cct->get_first_phantom(it), p);
    // The iterator stands on p at this moment. The removal has to leave it able to step on to q.
    t.cct->remove_phantom(p);
    EXPECT_EQ(t.cct->get_next_phantom(it), q);
    t.cct->pop_phantom_iter(it);
    EXPECT_EQ(t.cct->get_num_phantoms(), 1);
    EXPECT_EQ(t.cct->find_frag_by_tag(tag), nullptr);
    EXPECT_EQ(t.cct->find_frag_by_name("P"), nullptr);
    EXPECT_EQ(s->get_num_phantom_connections(), 0);
    // With the phantom's pin gone, F is the only driver left on S.
    EXPECT_EQ(s->get_single_drive_pin(), t.out(f));
    EXPECT_CCT_OK(t.cct);
}

// What the fuzz harness does with the circuits of an input a fatal message abandoned.
TEST(Cct, AnUnregisteredCircuitIsFoundNoMoreAndItsTagStaysTaken) {
    CctFixture t;
    auto* abandoned = new MM_CCT(t.factory);
    const std::int32_t tag = abandoned->get_tag();
    // This takes the circuit out of the lookup by tag but does not destroy it, so it still has to
    // be deleted below.
    abandoned->unregister();
    EXPECT_EQ(MM_CCT::find_cct_by_tag(tag), nullptr);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(t.cct->get_tag()), t.cct);
    auto* next = new MM_CCT(t.factory);
    // The tag of the unregistered circuit is not handed out again, as the count only goes up.
    EXPECT_EQ(next->get_tag(), tag + 1);
    delete next;
    delete abandoned;
    // Deleting a circuit that is no longer registered must not take another one out of the lookup.
    EXPECT_EQ(MM_CCT::find_cct_by_tag(t.cct->get_tag()), t.cct);
}

TEST(Cct, OtherCircuitsComeAndGoDuringAWalk) {
    CctFixture t;
    t.sig("A");
    t.sig("B");
    PLIST_ITER it;
    t.cct->push_sig_iter(it);
    EXPECT_STREQ(t.cct->get_first_sig(it)->get_name(), "A");
    // Another circuit is created, filled and deleted while the iterator stands between A and B.
    // Neither its signal X nor its end may show in this walk.
    auto* other = new MM_CCT(t.factory);
    other->get_nugget(other)->create_sig("X");
    EXPECT_STREQ(t.cct->get_next_sig(it)->get_name(), "B");
    delete other;
    EXPECT_EQ(t.cct->get_next_sig(it), nullptr);
    t.cct->pop_sig_iter(it);
    EXPECT_EQ(t.cct->get_num_sigs(), 2);
}

// The nugget's walks are the circuit's: the same entries in the same order, the same counts.
TEST(Cct, TheNuggetWalksTheCircuitsLists) {
    using NUG = MM_CCT_NUGGET;
    using SIGS = MM_LIST<NUG, MM_SIG, &NUG::push_sig_iter, &NUG::get_first_sig, &NUG::get_next_sig,
                         &NUG::pop_sig_iter>;
    using FRAGS = MM_LIST<NUG, MM_FRAG, &NUG::push_frag_iter, &NUG::get_first_frag,
                          &NUG::get_next_frag, &NUG::pop_frag_iter>;
    using PHANTOMS = MM_LIST<NUG, MM_FRAG, &NUG::push_phantom_iter, &NUG::get_first_phantom,
                             &NUG::get_next_phantom, &NUG::pop_phantom_iter>;
    using BUFINVS = MM_LIST<NUG, MM_FRAG, &NUG::push_bufinv_iter, &NUG::get_first_bufinv,
                            &NUG::get_next_bufinv, &NUG::pop_bufinv_iter>;
    CctFixture t;
    t.sig("B");
    t.sig("A");
    MM_FRAG* g = t.frag("G");
    t.frag("F");
    t.phantom("Q");
    t.phantom("P");
    // Nothing is simulated here, so the list of buffers and inverters is filled by hand.
    t.nug->get_bufinvs()->append(g, 4);
    EXPECT_EQ(mm_collect(MM_RANGE<SIGS>(t.nug)), mm_collect(mm_sigs(t.cct)));
    EXPECT_EQ(mm_collect(MM_RANGE<FRAGS>(t.nug)), mm_collect(mm_frags(t.cct)));
    EXPECT_EQ(mm_collect(MM_RANGE<PHANTOMS>(t.nug)), mm_collect(mm_phantoms(t.cct)));
    EXPECT_EQ(mm_collect(MM_RANGE<BUFINVS>(t.nug)), std::vector<MM_FRAG*>{g});
    EXPECT_EQ(t.nug->get_num_sigs(), 2);
    EXPECT_EQ(t.nug->get_num_frags(), 2);
    EXPECT_EQ(t.nug->get_num_phantoms(), 2);
    EXPECT_EQ(t.nug->get_num_bufinvs(), 1);
}

TEST(Cct, NoClipOnAMarkedSignalDoesNothing) {
    CctFixture t;
    MM_SIG* s = t.sig("S");
    // The signal's own nugget only sets the mark, so the circuit's call below meets a signal that
    // already has it.
    t.nug->get_nugget(s)->set_no_clip();
    t.cct->set_no_clip(s); // re-simulating would stop the run
    EXPECT_TRUE(s->no_clip());
}

TEST(Cct, AccessorsStoreWithoutOwning) {
    CctFixture t;
    EXPECT_EQ(t.nug->get_cct(), t.cct);
    EXPECT_EQ(t.nug->get_proxy()->get_cct(), t.cct);
    EXPECT_EQ(t.cct->get_clipped_anno(), nullptr);
    EXPECT_EQ(t.nug->getTsAnnotator(), nullptr);
    EXPECT_EQ(t.cct->get_corr_mgr(), nullptr);
    EXPECT_EQ(t.cct->get_num_bufinvs(), 0);
    auto* view = reinterpret_cast<Qdm_View*>(&t);
    t.nug->set_fragcov_view(view);
    EXPECT_EQ(t.nug->get_fragcov_view(), view);
    // The pointer does not lead to a Qdm_View, so it is taken out again before the circuit is
    // destroyed.
    t.nug->set_fragcov_view(nullptr);
}

TEST(Cct, FixingTemporaryNamesReachesEveryTemporary) {
    CctFixture t;
    MM_XREF_CACHE* names = t.nug->get_xref_cache();
    // A design name with a blank on the first signal must not stop the walk early.
    MM_SIG* design = t.sig("A B");
    // A signal with a deferred name takes its tag from the hash by hand and joins the circuit only
    // through add_sig.
    MM_SIG* temp =
        t.nug->create_sig(t.nug->get_sig_tag_hash()->get_next_tag(), names->create_deferred_xref());
    t.nug->add_sig(temp);
    t.nug->fix_deferred_xrefs();
    // The blank makes "A B" subject to renaming as well. The numbers follow the order of the
    // signals, so the design name gets 1 and the temporary one 2.
    EXPECT_STREQ(design->get_name(), "UNIQUE_NAME/1");
    EXPECT_STREQ(temp->get_name(), "UNIQUE_NAME/2");
    EXPECT_EQ(t.cct->find_sig_by_name("UNIQUE_NAME/2"), temp);
    EXPECT_EQ(t.cct->find_sig_by_name("< 1 >"), nullptr);
    EXPECT_CCT_OK(t.cct);
}

TEST(Cct, FixingASharedNameMovesBothOwners) {
    CctFixture t;
    MM_FRAG* f = t.frag("N X");
    MM_SIG* s = t.sig("N X");
    t.nug->fix_deferred_xrefs();
    // The record is fetched after the renaming, and both owners must point to it and be reachable
    // from it.
    MM_XREF* record = t.nug->get_nugget(s)->get_xref();
    EXPECT_STREQ(s->get_name(), "UNIQUE_NAME/1");
    EXPECT_EQ(t.nug->get_nugget(f)->get_xref(), record);
    EXPECT_EQ(record->get_sig(), s);
    EXPECT_EQ(record->get_frag(), f);
    EXPECT_EQ(t.cct->find_frag_by_name("UNIQUE_NAME/1"), f);
    // The shared name is replaced once for both owners. A second number would mean that the frag
    // and the signal had been renamed separately.
    EXPECT_EQ(t.nug->get_xref_cache()->find_xref("UNIQUE_NAME/2"), nullptr);
    EXPECT_CCT_OK(t.cct);
}

TEST(Proxy, DisconnectsEverySignalPinDuringAWalk) {
    CctFixture t;
    MM_FRAG* f = t.frag("F");
    MM_FRAG* g = t.frag("G");
    MM_SIG* s = t.sig("S");
    t.connect(t.out(f), s);
    t.connect(t.in(g, 0), s);
    t.connect(t.in(g, 1), s);
    PLIST_ITER it;
    t.cct->push_sig_iter(it);
    ASSERT_EQ(t.cct->get_first_sig(it), s);
    // The walk stands on s while its driver and both loads are taken off. The signal itself stays
    // in the circuit, so the iterator remains valid.
    t.nug->disconnect_all_pins(s);
    t.cct->pop_sig_iter(it);
    EXPECT_EQ(s->get_num_drive_pins(), 0);
    EXPECT_EQ(s->get_num_load_pins(), 0);
    for (MM_PIN* pin : {t.out(f), t.in(g, 0), t.in(g, 1)})
        EXPECT_EQ(pin->get_sig(), nullptr);
    // Both delete calls accept null and do nothing.
    t.nug->delete_sig(nullptr);
    t.nug->delete_pin(nullptr);
    EXPECT_CCT_OK(t.cct);
}

TEST(Proxy, AConnectedPhantomPinIsFatal) {
    EXPECT_EXIT(
        {
            CctFixture t;
            MM_SIG* s = t.sig("S");
            t.connect(t.in(t.phantom("P"), 0), s);
            t.nug->disconnect_all_pins(s);
        },
        ExitedWithCode(3), "sig S still has phantom connections.\n");
}

TEST(Cct, TheNuggetDeletesItsCorrelationManager) {
    // Declared before the fixture and so destroyed after it, which keeps the views alive while the
    // circuit frees the manager that refers to them.
    Qdm_Builder b;
    Qdm_Design* design = b.design("m");
    Qdm_View* logical = b.view(design, "MAPEXPANDED");
    Qdm_View* physical = b.view(design, "FRAGCOVERED");
    CctFixture t;
    auto* corr = new Qdh_MapCorr(logical, physical);
    t.nug->set_corr_mgr(corr);
    EXPECT_EQ(t.cct->get_corr_mgr(), corr);
    // Destroying the circuit frees it (the sanitizer build reports a leak otherwise).
}

TEST(Cct, AFragWithATemporaryNameTakesItsBlocksName) {
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("m"), "MAPEXPANDED"), "m");
    Qdm_Block* u1 = b.prim(top, "u1", Qdh_PrimBlock::PRIM_BUF, 1);
    Qdh_PrimContext ctx("Korlib", b.get_qdm());
    CctFixture t;
    MM_XREF_CACHE* names = t.nug->get_xref_cache();
    // Tag, temporary name and block are all set before add_frag, which needs the name. A null
    // block marks a frag that no design block stands behind.
    auto add_temporary = [&](Qdh_PrimBlock* blk) {
        MM_FRAG* f = t.nug->create_frag(new TEST_NUGGET("RULE", {"I0"}, {"O"}));
        t.nug->set_frag_tag(f, t.nug->get_frag_tag_hash()->get_next_tag());
        t.nug->get_nugget(f)->set_xref(names->create_deferred_xref());
        t.nug->get_nugget(f)->set_orig_blk(blk);
        t.nug->add_frag(f);
        return f;
    };
    MM_FRAG* built = add_temporary(QdmResolve(&ctx, u1));
    MM_FRAG* made = add_temporary(nullptr);
    t.sig("S"); // no temporary among the signals
    t.nug->fix_deferred_xrefs();
    // The block's name is taken with a number behind it. Each base name counts for itself, so u1
    // and UNIQUE_NAME both start at 1.
    EXPECT_STREQ(built->get_name(), "u1/1");
    EXPECT_STREQ(made->get_name(), "UNIQUE_NAME/1");
    // The old record can still be looked up after the renaming, but it no longer leads to a frag.
    EXPECT_EQ(names->find_xref("< 1 >")->get_frag(), nullptr);
    EXPECT_CCT_OK(t.cct);
}
