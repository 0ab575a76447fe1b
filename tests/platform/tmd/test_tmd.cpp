// Timing database stand-in: the grammar of definitions and reference values, the holder
// rules, linking errors, redundancy through the member index, trimming and annotation;
// the documented counter and trimming designs.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "port/port_msg.h"
#include "qdh/qdh_tmd.h"
#include "qdm/qdm_builder.h"
#include "test_files.h"
#include "tmd_build.h"

namespace {

// A reference that claims a holder kind and an identity of the test's choice.
class PlaceRef : public Tmd_Ref {
public:
    PlaceRef(int place, Tmd_HolderKind kind = Tmd_HolderKind::ANY) : place_(place), kind_(kind) {}
    // Equality looks at the place alone and ignores the holder kind. A reference of another class
    // is unequal, since the cast then gives null.
    bool isEqual(Tmd_Ref* other) override {
        auto* o = dynamic_cast<PlaceRef*>(other);
        return o && o->place_ == place_;
    }
    // Must agree with isEqual: equal places give equal hash keys, otherwise a lookup by hash could
    // miss an equal member.
    std::size_t getHashKey() const override { return static_cast<std::size_t>(place_); }
    Tmd_HolderKind getHolderKind() const override { return kind_; }

private:
    int place_;
    Tmd_HolderKind kind_;
};

// Holds a design with its builder and owns the references made by add. A reference that a test
// trims is freed by the database, so the test must take it out of refs, or the destructor would
// delete it a second time.
struct TmdFixture {
    Tmd_Design design;
    Tmd_Builder builder;
    Port_MsgCapture capture;
    std::vector<Tmd_Ref*> refs;
    TmdFixture() { builder.initBaseBuilder(&design); }
    // The body runs before the members are destroyed, so the references are deleted while the
    // design still exists.
    ~TmdFixture() {
        for (Tmd_Ref* r : refs)
            delete r;
    }
    bool add(const char* name, const char* value, Tmd_HolderKind kind = Tmd_HolderKind::ANY,
             int place = 0) {
        // Place 0 means "the next free one": the first reference gets 1, the second 2, so
        // references are distinct unless the test asks otherwise.
        auto* r = new PlaceRef(place ? place : static_cast<int>(refs.size()) + 1, kind);
        // Stored before the builder decides, so a refused reference is freed too and the index in
        // refs matches the order of the calls.
        refs.push_back(r);
        return builder.addRefProp(r, name, value);
    }
    // Finishes a build once the references and definitions are in: undefined groups are collected
    // first, then offsets and links are resolved, and TIGs are installed last.
    void resolve() {
        builder.collectUndefinedGroups();
        builder.resolvePendingOffsets();
        builder.resolvePendingLinks();
        builder.installTIGs();
    }
};

} // namespace

TEST(Tmd, ReferenceValuesAndHolders) {
    TmdFixture t;
    using K = Tmd_HolderKind;
    // The rows share one fixture and build on each other. The first row makes G a TNM group, which
    // is why TPTHRU cannot use that name near the end.
    struct Case {
        const char* name;
        const char* value;
        K kind;
        bool accepted;
    } const cases[] = {
        {"TNM", "G", K::BLOCK, true},
        {"TNM", "G", K::NETWORK, true},
        {"TPTHRU", "T", K::PIN, true},
        {"TPSYNC", "S", K::BLOCK, true},
        {"TIG", "*", K::PIN, true},
        {"TIG", "p", K::PIN, true},
        {"TIG", "*", K::BLOCK, false},
        {"TIG", "p", K::NETWORK, false},
        {"TSNET", "n", K::NETWORK, true},
        {"TSNET", "n", K::PIN, false},
        {"TSOFFSET", "o", K::PIN, true},
        {"TSOFFSET", "o", K::BLOCK, false},
        {"TSCLOCK", "c", K::NETWORK, true},
        {"TSCLOCK", "c", K::BLOCK, false},
        {"TNM", "", K::BLOCK, false},
        {"TNM", nullptr, K::BLOCK, false},
        {"TNM", "two words", K::BLOCK, false},
        {"TNM", "\"q\"", K::BLOCK, false},
        {"TPTHRU", "G", K::BLOCK, false}, // G is a TNM group already
        {"LOC", "P12", K::BLOCK, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.add(c.name, c.value, c.kind), c.accepted)
            << c.name << " " << (c.value ? c.value : "null");
    EXPECT_TRUE(Tmd_Builder::isRefProp("TSCLOCK"));
    EXPECT_FALSE(Tmd_Builder::isRefProp("TIMESPEC"));
    // The index is the row number counted from 0: 3 is the TPSYNC row, 4 is TIG with "*" and 5 is
    // TIG with "p". The star names no specification, so its id is null.
    EXPECT_TRUE(t.refs[3]->isPortRef());
    EXPECT_TRUE(t.refs[4]->isTIG());
    EXPECT_EQ(t.refs[4]->getTIGid(), nullptr);
    EXPECT_STREQ(t.refs[5]->getTIGid(), "p");
}

TEST(Tmd, DefinitionsParseOrAreErrors) {
    TmdFixture t;
    // A number may begin or end with its point but needs a digit. PERIOD needs a group before its
    // value, FROM comes before TO, THRU may repeat between them, and REG comes before PAD. G is
    // not defined in this fixture, so accepting a row says nothing about whether its names exist;
    // that is left to linking.
    struct Case {
        std::vector<std::string> words;
        bool ok;
    } const cases[] = {
        {{"NET", "4"}, true},
        {{"NET", "4.5"}, true},
        {{"NET", ".5"}, true},
        {{"NET", "4."}, true},
        {{"NET", "."}, false},
        {{"NET"}, false},
        {{"NET", "4", "5"}, false},
        {{"NETOFFSET", "IN", "1"}, true},
        {{"NETOFFSET", "UP", "1"}, false},
        {{"PERIOD", "G", "10.0"}, true},
        {{"PERIOD", "10.0"}, false},
        {{"PATH", "FROM", "G", "TO", "G", "1"}, true},
        {{"PATH", "FROM", "G", "THRU", "G", "THRU", "G", "TO", "G", "1"}, true},
        {{"PATH", "FROM", "G", "TO", "G"}, false},
        {{"PATH", "TO", "G", "FROM", "G", "1"}, false},
        {{"OFFSET", "OUT", "1", "CLOCK", "c", "REG", "G", "PAD", "G"}, true},
        {{"OFFSET", "IN", "1"}, true},
        {{"OFFSET", "IN", "1", "PAD", "G", "REG", "G"}, false},
        {{"OFFSET", "IN", "1", "REG"}, false},
        {{"CYCLE", "G", "1"}, false},
        {{}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Drops the messages of the previous row, so that the check sees this row's errors alone.
        t.capture.clear();
        // A fresh name per row keeps the duplicate check out of the way. The first row becomes s1,
        // which is used again below.
        std::string name = "s" + std::to_string(++n);
        t.builder.defineSpec(name.c_str(), c.words);
        EXPECT_EQ(t.capture.get_texts(Port_MsgLevel::Error).empty(), c.ok) << name;
    }
    t.capture.clear();
    t.builder.defineSpec("s1", {"NET", "1"}); // twice
    t.builder.defineUserGroup("U", {});
    t.builder.defineUserGroup("V", {"G"});
    t.builder.defineUserGroup("V", {"G"});
    // One error each for the second s1, for U without any members and for the second V. The first
    // V is accepted.
    EXPECT_EQ(t.capture.get_texts(Port_MsgLevel::Error).size(), 3u);
}

TEST(Tmd, LinkingCountsEveryNameNeverDefined) {
    TmdFixture t;
    t.add("TSNET", "never", Tmd_HolderKind::NETWORK);
    t.add("TIG", "nospec", Tmd_HolderKind::PIN);
    // Defines G, so the uses of G in the offset and in the user group below add no errors.
    t.add("TNM", "G");
    t.builder.defineSpec("per", {"PERIOD", "nogroup", "1"});
    t.builder.defineSpec("off", {"OFFSET", "IN", "1", "CLOCK", "noclock", "REG", "G"});
    t.builder.defineUserGroup("U", {"G", "undef"});
    t.resolve();
    // U itself is defined; what is listed is the name it includes. This list and the error count
    // are kept apart, so a caller that wants a total has to look at both.
    ASSERT_EQ(t.builder.getUndefinedGroups()->size(), 1u);
    EXPECT_STREQ(t.builder.getUndefinedGroups()->front()->getName(), "undef");
    // never, nospec, nogroup, noclock; the undefined group is the caller's to report
    EXPECT_EQ(t.builder.getNumErrors(), 4);
}

TEST(Tmd, RedundancyLooksAtEqualMembersOnly) {
    TmdFixture t;
    Tmd_Group* g = t.design.newGroup("G");
    // Attaches straight to the group without going through the builder, giving places 1 to 1000,
    // with place p at index p - 1.
    for (int i = 1; i <= 1000; ++i) {
        auto* r = new PlaceRef(i);
        t.refs.push_back(r);
        t.design.attach(g, r);
    }
    // Neither object is a member. The question put to a member is whether its group holds an equal
    // reference, so same matches the member at place 500 by value, and other matches none.
    PlaceRef same(500), other(1001);
    EXPECT_TRUE(t.refs[0]->isRedundant(&same));
    EXPECT_FALSE(t.refs[0]->isRedundant(&other));
    t.refs[499]->trim(); // place 500 leaves
    EXPECT_FALSE(t.refs[0]->isRedundant(&same));
    t.refs.erase(t.refs.begin() + 499); // the database frees it
    EXPECT_EQ(g->getNumMembers(), 999);
}

TEST(Tmd, TrimDiscardsInDependencyOrder) {
    TmdFixture t;
    // Logs discards as "name:reason" in the order they are reported, with "*" for an object
    // without a name.
    struct Recorder : Tmd_Design {
        std::vector<std::string> seen;
        void reportObjTrashed(Tmd_BaseObj* obj, TrimReason reason) override {
            seen.push_back(std::string(obj->getName() ? obj->getName() : "*") + ":" +
                           std::to_string(reason));
        }
    } design;
    Tmd_Builder builder;
    builder.initBaseBuilder(&design);
    auto* a = new PlaceRef(1); // trimmed below: the database frees it
    PlaceRef b(2);
    ASSERT_TRUE(builder.addRefProp(a, "TNM", "A"));
    ASSERT_TRUE(builder.addRefProp(&b, "TNM", "B"));
    // U2 names U1 before U1 exists, so definition order and dependency order differ. The chain is
    // A, U1, U2, then the period p.
    builder.defineUserGroup("U2", {"U1"}); // includes a later user group
    builder.defineUserGroup("U1", {"A"});
    builder.defineSpec("p", {"PERIOD", "U2", "1"});
    builder.collectUndefinedGroups();
    builder.resolvePendingOffsets();
    builder.resolvePendingLinks();
    builder.installTIGs();
    ASSERT_EQ(builder.getNumErrors(), 0);
    // a is the only member of A, so this leaves the group empty, and the trim of the design has a
    // reason to start.
    a->trim();
    EXPECT_FALSE(design.trim());
    // An object is reported after the one it depended on: A has no members (0), U1 and then U2
    // lose the group they include (1), and p loses its period group (4). B still has its member
    // and does not appear.
    EXPECT_EQ(design.seen, (std::vector<std::string>{"A:0", "U1:1", "U2:1", "p:4"}));
    EXPECT_TRUE(design.isGroupTrashed(design.findGroup("U2")));
    EXPECT_FALSE(design.isGroupTrashed(design.findGroup("B")));
}

TEST(Tmd, BuilderReadsDefinitionBlocksAndAnnotatorWritesSurvivors) {
    Qdm_Builder b;
    Qdm_Design* d = b.design("d");
    Qdm_Block* top = b.top(b.view(d, "EXPANDED"), "top");
    Qdm_Block* specs = b.block(top, "ts");
    // TERMINAL together with a TYPE marks a block of definitions. The type is matched without
    // regard to case, as the lower-case one here is read as well.
    b.prop(specs, "TERMINAL");
    b.prop(specs, "TYPE", "timespec");
    b.prop(specs, "n1", {"NET", "2"});
    b.prop(specs, "n2", "NET"); // a plain string is one word: malformed
    Qdm_Block* grp = b.block(top, "tg");
    b.prop(grp, "TERMINAL");
    b.prop(grp, "TYPE", "TIMEGRP");
    b.prop(grp, "U", {"G", "H"});
    Qdm_Block* not_def = b.block(top, "x"); // no TERMINAL: not read
    b.prop(not_def, "TYPE", "TIMESPEC");
    b.prop(not_def, "bad", {"nonsense"});

    Port_MsgCapture capture;
    Tmd_Design design;
    Qdh_TmdBuilder builder(top->GetView(), 0);
    builder.initBaseBuilder(&design);
    PlaceRef net(1, Tmd_HolderKind::NETWORK), g(2);
    auto* h = new PlaceRef(3); // trimmed below: the database frees it
    ASSERT_TRUE(builder.addRefProp(&net, "TSNET", "n1"));
    ASSERT_TRUE(builder.addRefProp(&g, "TNM", "G"));
    ASSERT_TRUE(builder.addRefProp(h, "TNM", "H"));
    // Reads the definitions from the view's blocks, at the point where other tests call defineSpec
    // and defineUserGroup. The resolving steps follow in the usual order.
    builder.processGroupsAndSpecs();
    builder.resolvePendingOffsets();
    builder.resolvePendingLinks();
    builder.installTIGs();
    // The malformed property of block x adds no error, which shows that the block was passed over.
    EXPECT_EQ(builder.getNumErrors(), 1); // n2
    // h is the only member of H, so the trim discards H. U survives because it still includes G.
    h->trim();
    design.trim();

    // The survivors are written into a second view, so the blocks counted below come from the
    // annotator and not from the source.
    Qdm_Block* ptop = b.top(b.view(d, "FRAGCOVERED"), "top");
    Qdh_TmdAnnotator annotator(&design, ptop->GetView());
    annotator.annotateGroupsAndSpecs();
    ASSERT_EQ(ptop->GetNumBlocks(), 2);
    Qdm_Block* ts = ptop->blocks()[0];
    // The written type differs from the "timespec" that was read.
    EXPECT_STREQ(ts->GetPropertyByName("TYPE")->GetStringValue(), "TS_TIMESPEC");
    EXPECT_NE(ts->GetPropertyByName("TERMINAL"), nullptr);
    // Both words of the definition are kept, "NET" and "2".
    EXPECT_EQ(ts->GetPropertyByName("n1")->GetNumStrings(), 2);
    Qdm_Property* u = ptop->blocks()[1]->GetPropertyByName("U");
    ASSERT_EQ(u->GetNumStrings(), 1); // H was discarded
    EXPECT_STREQ(u->GetStringAt(0), "G");

    Qdm_Block* holder = b.block(ptop, "h");
    b.prop(holder, "TNM", "X"); // a plain string becomes a list keeping it
    // Annotating the same reference twice must not add G a second time: the list ends as X, G.
    annotator.annotateRefProp(&g, holder);
    annotator.annotateRefProp(&g, holder);
    Qdm_Property* tnm = holder->GetPropertyByName("TNM");
    ASSERT_EQ(tnm->GetNumStrings(), 2);
    EXPECT_STREQ(tnm->GetStringAt(0), "X");
    EXPECT_STREQ(tnm->GetStringAt(1), "G");
    PlaceRef loose(4); // belongs to nothing
    annotator.annotateRefProp(&loose, holder);
    EXPECT_EQ(tnm->GetNumStrings(), 2);
}

namespace {

// A database read from a file of the source tree.
std::unique_ptr<Qdm> read_source_qdm(const std::string& path) {
    // The path is relative to the source tree, so the test does not depend on the directory it
    // runs in.
    std::string text = kor_test::read_all(std::string(KOR_SOURCE_DIR) + "/" + path);
    // The caller becomes the owner of the database. Designs and views taken from it are plain
    // pointers, so it has to outlive them.
    return std::unique_ptr<Qdm>(Qdm_Builder::FromJson(text.c_str()));
}

Qdm_Design* first_design(Qdm* qdm) {
    return qdm->GetNativeQdm()->GetDesignItr().Next();
}

// The lines of the document's one JSON block.
std::vector<std::string> documented_lines(const std::string& doc) {
    // A document without such a block gives an empty list, which the caller's count check then
    // reports.
    std::size_t start = doc.find("```json\n");
    std::vector<std::string> lines;
    if (start == std::string::npos)
        return lines;
    // Skips the 8 characters of the opening fence, its newline included.
    start += 8;
    // Stops before the closing fence. If there is none, the length becomes huge and substr cuts it
    // at the end of the text.
    std::istringstream block(doc.substr(start, doc.find("```", start) - start));
    for (std::string line; std::getline(block, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(Tmd, TheDocumentedCounterKeepsItsPeriodThroughTrimmingAndAnnotation) {
    std::string doc = kor_test::read_all(KOR_SOURCE_DIR "/docs/timespecs.md");
    std::string file = kor_test::read_all(KOR_SOURCE_DIR "/examples/counter/counter.qdb");
    std::vector<std::string> lines = documented_lines(doc);
    ASSERT_EQ(lines.size(), 4u);
    // The documented lines must occur word for word in the example file, so changing one without
    // the other fails here.
    for (const std::string& line : lines)
        EXPECT_NE(file.find(line), std::string::npos) << line;

    std::unique_ptr<Qdm> qdm = read_source_qdm("examples/counter/counter.qdb");
    ASSERT_TRUE(qdm);
    Qdm_Design* design = first_design(qdm.get());
    TmdBuild build(design->GetViewByName("EXPANDED"));
    ASSERT_EQ(build.errors(), 0);
    Tmd_Spec* period = build.design()->findSpec("spec_cnt");
    ASSERT_TRUE(period && period->isPeriodSpec());
    std::vector<std::string> members;
    // The members were made by TmdBuild, whose references are TmdHolderRef objects; the static
    // cast relies on that and checks nothing. The names are compared in member order.
    for (Tmd_Ref* ref : *period->getPeriodGroup()->getRefList())
        members.push_back(static_cast<TmdHolderRef*>(ref)->holder()->GetName());
    EXPECT_EQ(members, (std::vector<std::string>{"ff0", "ff1", "ff2", "ff3"}));

    build.trim_refs(TmdBuild::drives_nothing); // every block of the counter drives something
    // The trim must find nothing to remove, so the references of the four flip-flops are still
    // there.
    EXPECT_EQ(build.refs().size(), 4u);
    Qdm_View* physical = Qdm_View::NewView("FRAGCOVERED", design, true, false, true);
    build.annotate(physical);
    Qdm_Block* top = physical->GetBlock();
    // The order matters below: the definition blocks come first, so the first flip-flop is at
    // index 2.
    ASSERT_EQ(top->GetNumBlocks(), 2 + 4); // the two definition blocks, the flip-flops
    Qdm_Property* spec_cnt = top->blocks()[0]->GetPropertyByName("spec_cnt");
    ASSERT_TRUE(spec_cnt);
    // The list keeps the three words of a period: its keyword, the group and the value.
    EXPECT_EQ(spec_cnt->GetNumStrings(), 3);
    EXPECT_STREQ(top->blocks()[0]->GetPropertyByName("TYPE")->GetStringValue(), "TS_TIMESPEC");
    Qdm_Block* ff0 = top->blocks()[2];
    // The physical block carries the path "core/ff0", while the holder in the logical view was
    // called just "ff0".
    EXPECT_STREQ(ff0->GetName(), "core/ff0");
    ASSERT_EQ(ff0->GetPropertyByName("TNM")->GetNumStrings(), 1);
    EXPECT_STREQ(ff0->GetPropertyByName("TNM")->GetStringAt(0), "CNT");
}

// The designs of the document's trimming table reach their reasons once the logic
// that drives nothing has lost its references.
TEST(Tmd, TheDocumentedTrimDesignsReachTheirReasons) {
    struct Recorder : Tmd_Design {
        // The design is handed over to the TmdBuild, so the log lives outside it, where the test
        // can still read it.
        std::vector<std::string>* seen;
        explicit Recorder(std::vector<std::string>* s) : seen(s) {}
        void reportObjTrashed(Tmd_BaseObj* obj, TrimReason reason) override {
            seen->push_back(std::string(obj->getName() ? obj->getName() : "*") + ":" +
                            std::to_string(reason));
        }
    };
    // The number after the colon in a report is the trim reason. Apart from trim0_group, the seeds
    // named after a reason lose G first and then the object that depended on it, so G:0 precedes
    // the reason in question.
    struct Case {
        const char* seed;
        std::int32_t errors;
        std::vector<std::string> reports;
    } const cases[] = {
        {"trim0_group", 0, {"G:0"}},
        {"trim1_user_group", 0, {"G:0", "U:1"}},
        {"trim2_path_endpoint", 0, {"G:0", "p:2"}},
        {"trim3_path_thru", 0, {"G:0", "p:3"}},
        {"trim4_period", 0, {"G:0", "per:4"}},
        {"trim6_offset_clock", 0, {"G:0", "o:6"}},
        {"trim7_offset_reg", 0, {"G:0", "o:7"}},
        {"trim8_offset_pad", 0, {"G:0", "o:8"}},
        {"every_kind", 0, {"S:0"}},
        {"undefined_group", 1, {}},
    };
    Port_MsgCapture capture;
    for (const Case& c : cases) {
        std::unique_ptr<Qdm> qdm =
            read_source_qdm(std::string("tests/fuzz/seeds/tmd/") + c.seed + ".qdb");
        ASSERT_TRUE(qdm) << c.seed;
        Qdm_Design* design = first_design(qdm.get());
        // Declared before the build, so it is destroyed after it and the recorder's pointer stays
        // valid throughout.
        std::vector<std::string> seen;
        TmdBuild build(design->GetViewByName("EXPANDED"), std::make_unique<Recorder>(&seen));
        EXPECT_EQ(build.errors(), c.errors) << c.seed;
        // Trimming and annotation follow only if linking gave no errors. undefined_group stops
        // here, so its list of reports stays empty.
        if (build.errors() == 0) {
            build.trim_refs(TmdBuild::drives_nothing);
            build.annotate(Qdm_View::NewView("FRAGCOVERED", design, true, false, true));
        }
        // Compares the order as well as the contents, and an unexpected extra discard fails too.
        EXPECT_EQ(seen, c.reports) << c.seed;
    }
}
