// The circuit's timing database, builder and annotator: the discard reports with their
// texts and counts, the network names of net timespecs, the build's errors, and the
// circuit's timing operations with their state checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtsref.h"
#include "basmmtswrap.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "cct_fixture.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

using ::testing::ExitedWithCode;

namespace {

// A logical view with TIMESPEC and TIMEGRP blocks, a builder over it, and circuit objects
// that take references.
struct TsLayerFixture : CctFixture {
    // Members are initialized in the order they are declared, and each one builds on those above
    // it: the view needs the builder b, the definition blocks need top, and the timing builder
    // needs the view. Reordering them would use members before they exist.
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("d"), "EXPANDED");
    Qdm_Block* top = b.top(view, "top");
    Qdm_Block* specs = definitions("TIMESPEC");
    Qdm_Block* groups = definitions("TIMEGRP");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    MM_LN_TS_BUILDER* builder = new MM_LN_TS_BUILDER(view);
    MM_TS_DESIGN* design = nullptr;
    Port_MsgCapture capture;

    // Death tests keep the messages echoed.
    explicit TsLayerFixture(bool silent = true) : capture(silent) {}
    // Both are freed here, while the view and its data, which are members, still exist. Either
    // pointer may be null, after a failed build or when a test has freed the object itself, and
    // deleting null does nothing.
    ~TsLayerFixture() {
        delete builder;
        delete design;
    }
    Qdm_Block* definitions(const char* type) {
        Qdm_Block* block = b.block(top, type);
        b.prop(block, "TERMINAL");
        b.prop(block, "TYPE", type);
        return block;
    }
    // Writes the timespec as one property of the TIMESPEC block: the name is the property's name
    // and the words are its strings, such as "n1" with "NET" and "4.0".
    void spec(const char* name, std::initializer_list<const char*> words) {
        b.prop(specs, name, words);
    }
    void group(const char* name, std::initializer_list<const char*> includes) {
        b.prop(groups, name, includes);
    }
    // Asks the builder for a reference and hangs it on the holder's nugget. The builder answers
    // null for a property it refuses; then nothing is attached and the null is passed on for the
    // test to check.
    template <class Handle> MM_TSREF* ref(Handle* holder, const char* name, const char* value) {
        MM_TSREF* r = builder->addMMRefProp(holder, name, value);
        if (r)
            nug->get_nugget(holder)->add_tsref(r);
        return r;
    }
    // A signal named after a logical network of the view.
    MM_SIG* net_sig(const char* name) {
        MM_SIG* s = sig(name);
        Qdm_Network* net = b.signal(top, name)->GetNetwork();
        // This link is what lets a report name the net. A signal made with sig() alone has no
        // network and is reported as "UNKNOWN".
        nug->get_nugget(s)->get_xref()->set_network(QdmResolve(&ctx, net));
        return s;
    }
    // Keeps the database in the fixture, which frees it. The result is null if the builder met
    // errors.
    MM_TS_DESIGN* build() {
        design = builder->buildMMTSDesign(top);
        return design;
    }
    // Trims the references of every holder given, then the database.
    std::vector<std::string> trim_warnings() {
        // Messages of the build are thrown away first, so only those of the trim are returned.
        // Only the database is trimmed here: the holders must have gone through drop() before.
        capture.clear();
        design->trimMM();
        return capture.get_texts(Port_MsgLevel::Warning);
    }
    // Takes all references off a holder, as if it had been optimized away; the object itself stays
    // in the circuit.
    template <class Handle> void drop(Handle* holder) {
        nug->get_nugget(holder)->trim_all_tsrefs();
    }
};

std::string warn(const std::string& text) {
    return text + "\n";
}

} // namespace

// All holders lose their references, so every kind of set becomes empty. The specs on nets come
// first in the reports, then the groups, then the TIG sets, and last the path spec p1, whose fate
// depends on groups A and B. The order in which the holders are dropped does not show.
TEST(TsLayer, NetAndGroupReferencesGoneAreReportedAndCounted) {
    TsLayerFixture t;
    t.spec("n1", {"NET", "4.0"});
    t.spec("no1", {"NETOFFSET", "IN", "2.0"});
    t.spec("p1", {"PATH", "FROM", "A", "TO", "B", "5"});
    MM_FRAG* f = t.frag("F");
    MM_SIG* s = t.net_sig("net_a");
    MM_SIG* s2 = t.net_sig("net_b");
    // The offset reference sits on this pin, and its warning names the net that feeds the pin, so
    // the connection is needed to get "net_a".
    t.connect(t.in(f, 0), s);
    t.ref(s, "TSNET", "n1");
    // Two nets carry n1, yet one warning is expected, and it names the first of them.
    t.ref(s2, "TSNET", "n1");
    t.ref(t.in(f, 0), "TSOFFSET", "no1");
    t.ref(f, "TNM", "A");
    t.ref(f, "TPTHRU", "B");
    t.ref(t.in(f, 1), "TPSYNC", "S");
    t.ref(t.in(f, 1), "TIG", "p1");
    t.ref(t.out(f), "TIG", "*");
    ASSERT_NE(t.build(), nullptr);
    t.drop(s);
    t.drop(s2);
    t.drop(t.in(f, 0));
    t.drop(t.in(f, 1));
    t.drop(t.out(f));
    t.drop(f);
    EXPECT_EQ(t.trim_warnings(),
              (std::vector<std::string>{
                  warn("The timing specification \"n1\" on net \"net_a\" has been discarded, "
                       "because the net was optimized out of the design."),
                  warn("The offset specification \"no1\" on net \"net_a\" has been discarded, "
                       "because the net was optimized out of the design."),
                  warn("All members of TNM group \"A\" have been optimized out of the design."),
                  warn("All members of TPTHRU group \"B\" have been optimized out of the design."),
                  warn("All members of TPSYNC group \"S\" have been optimized out of the design."),
                  warn("All TimeSpec-IGNORE (TIG) pins for timing specification \"p1\" have "
                       "been optimized out of the design."),
                  warn("All global TimeSpec-IGNORE (TIG) pins have been optimized out of the "
                       "design."),
                  warn("The timing specification \"p1\" has been discarded because both its "
                       "FROM group (A) and TO group (B) were optimized away."),
              }));
    // The three specs are n1, no1 and p1.
    EXPECT_EQ(t.design->get_num_discarded_specs(), 3); // the TIG sets are not counted
    // The three groups are A, B and S, one of each kind: TNM, TPTHRU and TPSYNC.
    EXPECT_EQ(t.design->get_num_discarded_groups(), 3);
}

TEST(TsLayer, NetNameIsUnknownWithoutARecord) {
    TsLayerFixture t;
    t.spec("n1", {"NET", "4.0"});
    MM_SIG* s = t.sig("plain"); // no logical network
    t.ref(s, "TSNET", "n1");
    ASSERT_NE(t.build(), nullptr);
    t.drop(s);
    EXPECT_EQ(t.trim_warnings(),
              (std::vector<std::string>{
                  warn("The timing specification \"n1\" on net \"UNKNOWN\" has been discarded, "
                       "because the net was optimized out of the design.")}));
}

// K keeps its member throughout while A, T and the clock net lose theirs, so each timespec falls
// for one reason only and its warning can be told from the others.
TEST(TsLayer, TimespecsLosingTheirGroupsAreReportedOncePerReason) {
    TsLayerFixture t;
    // U includes nothing but A, so losing A discards U, and losing U in turn discards the period
    // spec "per".
    t.group("U", {"A"});
    t.spec("p_to", {"PATH", "FROM", "K", "TO", "A", "5"});
    // K appears as FROM, TO and the first THRU, and it survives. Losing T alone is enough to
    // discard the path.
    t.spec("p_thru", {"PATH", "FROM", "K", "THRU", "K", "THRU", "T", "TO", "K", "5"});
    t.spec("per", {"PERIOD", "U", "10.0"});
    t.spec("off_clk", {"OFFSET", "IN", "2.0", "CLOCK", "clk"});
    t.spec("off_reg", {"OFFSET", "OUT", "2.0", "REG", "A"});
    // The register group K is still there, so the report has to blame the pad group A.
    t.spec("off_pad", {"OFFSET", "IN", "2.0", "REG", "K", "PAD", "A"});
    MM_FRAG* keep = t.frag("K1");
    MM_FRAG* gone = t.frag("G1");
    MM_SIG* clk = t.net_sig("clk_net");
    t.ref(keep, "TNM", "K");
    t.ref(gone, "TNM", "A");
    t.ref(gone, "TPTHRU", "T");
    // The reference carries the name "clk" while the net is "clk_net"; the warning quotes the name
    // used in the spec.
    t.ref(clk, "TSCLOCK", "clk");
    ASSERT_NE(t.build(), nullptr);
    t.drop(gone);
    t.drop(clk);
    std::vector<std::string> w = t.trim_warnings();
    EXPECT_EQ(w, (std::vector<std::string>{
                     warn("All members of TNM group \"A\" have been optimized out of the design."),
                     warn("All members of TPTHRU group \"T\" have been optimized out of the "
                          "design."),
                     warn("The user-defined group \"U\" has been discarded, because all of its "
                          "included elements were optimized out of the design."),
                     warn("The timing specification \"p_to\" has been discarded because its TO "
                          "group (A) was optimized away."),
                     warn("The timing specification \"p_thru\" has been discarded because the "
                          "THRU group \"T\" has been optimized away."),
                     warn("The period specification \"per\" has been discarded because the "
                          "group \"U\" has been optimized away."),
                     warn("The offset specification \"off_clk\" has been discarded because the "
                          "referenced clock pad net (clk) was optimized away."),
                     warn("The offset specification \"off_reg\" has been discarded because its "
                          "register group (A) was optimized away."),
                     warn("The offset specification \"off_pad\" has been discarded because its "
                          "pad group (A) was optimized away."),
                 }));
    // A and T lost their members and U followed A, which makes three. All six specs go as well.
    EXPECT_EQ(t.design->get_num_discarded_groups(), 3);
    EXPECT_EQ(t.design->get_num_discarded_specs(), 6);
}

// A superseded spec, and a reason outside those the reports handle, must leave no message of any
// level and must not raise the count of discarded specs.
TEST(TsLayer, SilentReasonsChangeNothing) {
    TsLayerFixture t;
    t.spec("n1", {"NET", "1"});
    ASSERT_NE(t.build(), nullptr);
    Tmd_BaseObj* spec = t.design->findSpec("n1");
    t.design->reportObjTrashed(spec, Tmd_Design::TRIM_SUPERSEDED);
    t.design->reportObjTrashed(spec, static_cast<Tmd_Design::TrimReason>(9));
    EXPECT_TRUE(t.capture.get_records().empty());
    EXPECT_EQ(t.design->get_num_discarded_specs(), 0);
}

TEST(TsLayerDeath, ThruReasonWithoutADiscardedThruGroupIsFatal) {
    // The statement runs in a child process, and the message is matched against its error output,
    // so the capture must not be silent. K still has its member, so no THRU group of p has been
    // discarded and the search for one ends in the fatal error.
    EXPECT_EXIT(
        {
            TsLayerFixture t(false);
            t.spec("p", {"PATH", "FROM", "K", "THRU", "K", "TO", "K", "5"});
            t.ref(t.frag("F"), "TNM", "K");
            t.build();
            t.design->reportObjTrashed(t.design->findSpec("p"), Tmd_Design::TRIM_PATH_THRU);
        },
        ExitedWithCode(3), "No trashed THRU group found for spec p.");
}

TEST(TsLayer, UndefinedGroupsAreErrorsAndGiveNoDatabase) {
    TsLayerFixture t;
    t.group("U", {"missing1", "missing2"});
    // U refers to two groups that nobody defines. Each missing name is an error of its own, so the
    // count is 2, and no database is handed out.
    EXPECT_EQ(t.build(), nullptr);
    EXPECT_EQ(t.capture.get_texts(Port_MsgLevel::Error),
              (std::vector<std::string>{
                  warn("A group named \"missing1\" was referenced in one or more TIMEGRP "
                       "definitions, but was never defined by a TIMEGRP or TNM property."),
                  warn("A group named \"missing2\" was referenced in one or more TIMEGRP "
                       "definitions, but was never defined by a TIMEGRP or TNM property."),
              }));
    EXPECT_EQ(t.builder->getNumErrors(), 2);
}

TEST(TsLayer, RefusedReferencesAndRedundantCopies) {
    TsLayerFixture t;
    MM_FRAG* f = t.frag("F");
    MM_SIG* s = t.sig("s");
    // TIG is refused on a frag and on a signal; the other tests put it on pins, where it is
    // accepted.
    EXPECT_EQ(t.ref(f, "TIG", "*"), nullptr);
    EXPECT_EQ(t.ref(s, "TIG", "*"), nullptr);
    // A group name may be neither empty nor contain a blank.
    EXPECT_EQ(t.ref(f, "TNM", ""), nullptr);
    EXPECT_EQ(t.ref(f, "TNM", "a b"), nullptr);
    // LOC is not a timing property, so no reference is made from it.
    EXPECT_EQ(t.ref(f, "LOC", "P1"), nullptr);
    MM_TSREF* r = t.ref(f, "TNM", "G");
    ASSERT_NE(r, nullptr);
    // The frag already has a reference to G, so copying it onto the same frag gives null and the
    // count stays at 1.
    EXPECT_EQ(r->copyTo(f), nullptr);
    EXPECT_EQ(f->get_num_tsrefs(), 1);
}

TEST(TsLayer, TrimmingAfterTheDatabaseIsGoneIsHarmless) {
    TsLayerFixture t;
    MM_FRAG* f = t.frag("F");
    t.ref(f, "TNM", "G");
    t.ref(t.in(f, 0), "TIG", "*");
    ASSERT_NE(t.build(), nullptr);
    // The references still hang on their holders when the database goes, so dropping them
    // afterwards must not reach into it.
    delete t.design;
    // Set to null so that the fixture's destructor does not free the database a second time.
    t.design = nullptr;
    t.drop(f); // each reference is freed at once
    t.drop(t.in(f, 0));
    EXPECT_EQ(f->get_num_tsrefs(), 0);
}

// ---- the circuit's timing operations

namespace {

// A circuit over the fixture's view, as the import leaves it before the walk.
struct CctTsFixture : TsLayerFixture {
    // The base fixture is complete by the time this is initialized, so its context and view can be
    // used here.
    Qdh_PrimDesign* lnd = new Qdh_PrimDesign(&ctx, view->GetDesign());
    explicit CctTsFixture(bool silent = true) : TsLayerFixture(silent) {
        // The circuit makes its own builder through create_ts_builder(), so the one from the base
        // is not wanted. Since the pointer is null from here on, ref() and build() of the base
        // must not be called on this fixture.
        delete builder;
        builder = nullptr;
        nug->set_lnd(lnd);
        nug->set_mapexp_view(lnd->SpecializeView(view));
    }
};

// Lists a pin's references in their order: a TIG with an id gives that id, a TIG without one is
// global and gives "*", and a reference of another kind gives "other".
std::vector<std::string> tig_names(MM_PIN* pin, MM_CCT_NUGGET* nug) {
    std::vector<std::string> names;
    MM_PIN_NUGGET* n = nug->get_nugget(pin);
    for (MM_TSREF* r : mm_tsrefs(n))
        names.push_back(r->isTIG() ? (r->getTIGid() ? r->getTIGid() : "*") : "other");
    return names;
}

} // namespace

// On I0 the list a, *, c leaves only "*": the global TIG covers the named ones, both before and
// after it. The TNM reference is of another kind and stays. On I1 the second "*" adds nothing.
TEST(CctTs, APinKeepsItsFirstGlobalTigAndNoOther) {
    CctTsFixture t;
    t.spec("a", {"NET", "1"});
    t.spec("c", {"NET", "1"});
    Qdm_Block* blk = t.b.block(t.top, "u");
    Qdm_Pin* p0 = t.b.pin(blk, "I0", Qdm_Pin::PIN_INPUT);
    Qdm_Pin* p1 = t.b.pin(blk, "I1", Qdm_Pin::PIN_INPUT);
    t.b.prop(p0, "TIG", {"a", "*", "c"});
    t.b.prop(p0, "TNM", "G");
    t.b.prop(p1, "TIG", {"*", "*"});
    t.nug->create_ts_builder();
    MM_FRAG* f = t.frag("F");
    t.nug->build_pin_tsrefs(p0, t.in(f, 0));
    t.nug->build_pin_tsrefs(p1, t.in(f, 1));
    EXPECT_EQ(tig_names(t.in(f, 0), t.nug), (std::vector<std::string>{"*", "other"}));
    EXPECT_EQ(tig_names(t.in(f, 1), t.nug), (std::vector<std::string>{"*"}));
}

TEST(CctTs, ReferencesOfBlocksAndNetworksAndTheirAnnotation) {
    CctTsFixture t;
    t.spec("n1", {"NET", "1"});
    Qdm_Block* blk = t.b.block(t.top, "u");
    // One property with two strings gives two references, one for each group.
    t.b.prop(blk, "TNM", {"G", "H"});
    Qdm_Network* net = t.b.signal(t.top, "w")->GetNetwork();
    t.b.prop(net, "TSNET", "n1");
    t.nug->create_ts_builder();
    MM_FRAG* f = t.frag("F");
    MM_SIG* s = t.sig("w");
    t.nug->build_frag_tsrefs(blk, f);
    t.nug->build_sig_tsrefs(net, s);
    EXPECT_EQ(f->get_num_tsrefs(), 2);
    EXPECT_EQ(s->get_num_tsrefs(), 1);

    Qdm_Block* phys = t.b.block(t.top, "phys_u");
    t.nug->annotate_frag_tsrefs(f, phys); // no annotator yet: nothing
    EXPECT_EQ(phys->GetPropertyByName("TNM"), nullptr);

    // The annotator needs both the timing database and a physical view, so these come first;
    // creating it without either is a fatal error.
    t.nug->create_ts_design(t.top);
    Qdm_View* pview = t.b.view(t.view->GetDesign(), "FRAGCOVERED");
    Qdm_Block* ptop = t.b.top(pview, "top");
    Qdm_Block* pblk = t.b.block(ptop, "u");
    t.nug->set_fragcov_view(pview);
    t.nug->create_ts_annotator();
    t.nug->annotate_frag_tsrefs(f, pblk);
    t.nug->annotate_frag_tsrefs(f, pblk); // no duplicate
    Qdm_Property* tnm = pblk->GetPropertyByName("TNM");
    ASSERT_NE(tnm, nullptr);
    // Both names end up in a single property, in the order of the logical block. A second
    // annotation that added them again would give 4 strings.
    ASSERT_EQ(tnm->GetNumStrings(), 2);
    EXPECT_STREQ(tnm->GetStringAt(0), "G");
    EXPECT_STREQ(tnm->GetStringAt(1), "H");
    t.nug->delete_ts_annotator();
    EXPECT_EQ(t.nug->getTsAnnotator(), nullptr);
}

// Each case runs the timing operations in a wrong order or state and expects exit code 3 with the
// given message. The message is a regular expression, which is why the parentheses in
// "error\\(s\\)" are escaped.
TEST(CctTsDeath, StateChecks) {
    struct Case {
        const char* message;
        void (*run)(CctTsFixture& t);
    };
    const Case cases[] = {
        {"already have ts builder.",
         [](CctTsFixture& t) {
             t.nug->create_ts_builder();
             // Building the database does not make room for another builder: the second request
             // fails here just as it does without this step.
             t.nug->create_ts_design(t.top);
             t.nug->create_ts_builder();
         }},
        {"already have ts builder.",
         [](CctTsFixture& t) {
             t.nug->create_ts_builder();
             t.nug->create_ts_builder();
         }},
        {"missing ts builder.", [](CctTsFixture& t) { t.nug->create_ts_design(t.top); }},
        {"missing lnd.",
         [](CctTsFixture& t) {
             // Takes away the logical design that the fixture's constructor has set.
             t.nug->set_lnd(nullptr);
             t.nug->create_ts_builder();
         }},
        {"no frag view to annotate with tspecs.",
         [](CctTsFixture& t) { t.nug->create_ts_annotator(); }},
        {"missing tsDesign.",
         [](CctTsFixture& t) {
             // With a view in place the check for it passes, and the check for the database is
             // reached.
             t.nug->set_fragcov_view(t.view);
             t.nug->create_ts_annotator();
         }},
        {"Failed to build TS database: 1 error\\(s\\).",
         [](CctTsFixture& t) {
             // The group "nowhere" is not defined, which gives the one error counted in the
             // message. The builder alone would answer null; the circuit's operation ends the
             // program.
             t.group("U", {"nowhere"});
             t.nug->create_ts_builder();
             t.nug->create_ts_design(t.top);
         }},
    };
    for (const Case& c : cases) {
        // The fixture is created inside the statement, so each case has a fresh circuit in its own
        // child process and echoes its messages for the match.
        EXPECT_EXIT(
            {
                CctTsFixture t(false);
                c.run(t);
            },
            ExitedWithCode(3), c.message);
    }
}

TEST(CctTs, ARootOfNeitherViewIsLetThroughWithoutAPhysicalView) {
    CctTsFixture t;
    Qdm_Block* other = t.b.block(t.top, "other");
    t.nug->create_ts_builder();
    // The root is a block below top and not the top of the view, and no physical view has been
    // set. The build must still go through without a fatal message.
    t.nug->create_ts_design(other);
    EXPECT_TRUE(t.capture.get_texts(Port_MsgLevel::Fatal).empty());
}
