// Files of the design database: canonical round trips, malformed files, and
// saving through transactions.

#include <cmath>

#include "qdh/qdh_fileconv.h"
#include "qdm/qdm_builder.h"
#include "qdm/qdm_record.h"
#include "qdm_test_util.h"

namespace {

// Replaces the first occurrence only, so a pattern must be long enough to hit the intended place
// first. A pattern that does not occur fails the test and returns the text unchanged.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    std::size_t pos = text.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    // EXPECT_NE does not stop the function, and replace() at npos would throw std::out_of_range.
    if (pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

} // namespace

// Works only for fixtures stored exactly as the writer lays them out, so a change to the writer's
// format means changing these files as well.
TEST(QdmRoundTrip, CanonicalFixturesReadAndWriteBackByteForByte) {
    for (std::string file :
         {qdm_good("library.qdb"), qdm_good("logical.qdb"), qdm_good("mapped.qdb"),
          std::string(KOR_SOURCE_DIR) + "/examples/demo.qdb"}) {
        SCOPED_TRACE(file);
        Qdm qdm(file.c_str(), "test", "1", false);
        ASSERT_TRUE(qdm.Open(file.c_str(), nullptr));
        EXPECT_EQ(qdm_text(&qdm), kor_test::read_all(file));
    }
}

TEST(QdmRoundTrip, ValuesOfEveryKindSurvive) {
    Qdm qdm("x", "test", "1", false);
    ASSERT_TRUE(qdm.Open(qdm_good("logical.qdb").c_str(), nullptr));
    Qdm_Design* design = qdm.GetNativeQdm()->GetDesignItr().Next();
    // Compared exactly: 0.1 has no finite binary form, so the text must hold enough digits to give
    // back the same double.
    EXPECT_EQ(design->GetPropertyByName("SCALE")->GetFloat64Value(), 0.1);
    EXPECT_EQ(design->GetPropertyByName("BIG")->GetFloat64Value(), 1e300);
    // A negative zero compares equal to zero, so the sign bit is looked at directly. Likewise NaN
    // is unequal even to itself and needs isnan.
    EXPECT_TRUE(std::signbit(design->GetPropertyByName("NEG")->GetFloat64Value()));
    EXPECT_TRUE(std::isnan(design->GetPropertyByName("UNDEF")->GetFloat64Value()));
    // The lowest int32 has no positive counterpart in its type, so reading the digits first as a
    // positive int32 and negating them would overflow.
    EXPECT_EQ(design->GetPropertyByName("COUNT")->GetInt32Value(), INT32_MIN);
    EXPECT_EQ(design->GetPropertyByName("FLOW")->GetNumStrings(), 2);
    EXPECT_STREQ(design->GetPropertyByName("FLOW")->GetStringAt(1), "par");
    Qdm_View* view = design->GetViewByName("EXPANDED");
    // A property that refers to an object must lead to the very block of this database, hence the
    // comparison of pointers.
    EXPECT_EQ(design->GetPropertyByName("ROOT")->GetObjectValue(), view->GetBlock());
    // The hierarchical name leaves out the top block and starts with its child.
    EXPECT_EQ(view->find_block_tag(4)->GetHierName(), "grp/inv1");
    // The std::string makes this a comparison of characters; two C strings would be compared by
    // address.
    EXPECT_EQ(view->find_network_tag(5)->GetTopSignal()->GetBlock()->GetName(), std::string("grp"));
}

// Sets tags, pin inversion, a property of each kind and the modular data, so that text written
// from memory, read and written again has to agree on all of them.
TEST(QdmRoundTrip, BuiltDatabaseWritesReadsAndWritesIdentically) {
    Qdm_Builder b;
    Qdm_Design* d = b.design("chip");
    Qdm_View* v = b.view(d, "EXPANDED");
    Qdm_Block* top = b.top(v, "chip", -1, 1);
    Qdm_Pin* in = b.pin(top, "IN", Qdm_Pin::PIN_INPUT);
    Qdm_Pin* out = b.pin(top, "OUT", Qdm_Pin::PIN_OUTPUT);
    Qdm_Block* grp = b.block(top, "grp", -1, 2);
    Qdm_Pin* gi = b.pin(grp, "I", Qdm_Pin::PIN_INPUT);
    Qdm_Pin* go = b.pin(grp, "O", Qdm_Pin::PIN_OUTPUT);
    Qdm_Block* inv = b.prim(grp, "inv", 0, 1, 3);
    inv->GetPin(1)->SetInverted(true);
    b.signal(top, "in", {in, gi});
    b.signal(top, "out", {go, out});
    b.signal(grp, "i", {gi, inv->GetPin(0)});
    b.signal(grp, "o", {inv->GetPin(1), go});
    b.prop(inv, "HMQFILE", "inv.hmq");
    b.prop(inv, "SLEW", 80);
    b.prop(grp, "DELAY", 2.5);
    // No value is given here, so the name alone makes the property.
    b.prop(grp, "KEEP");
    b.prop(d, "FLOW", {"a", "b"});
    b.prop_object(d, "ROOT", top);
    b.modular(v, 1, "pim/dir");
    b.module(v, grp, Qdh_Module::ACTIVE, "grp", "grp.lnm");
    std::string first = qdm_text(b.get_qdm());
    Qdm* again = Qdm_Builder::FromJson(first.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(qdm_text(again), first);
    delete again;
}

// Names and string values with the characters a JSON string escapes: backslashes (one
// at the end too), quotes and control bytes come back as written.
TEST(QdmRoundTrip, EscapedCharactersInNamesAndStringsSurvive) {
    // The hex escapes end where they should because the next character is no hex digit: "\x01u" is
    // the byte 1 followed by a "u". A name such as "\x01a" would be read as one longer escape.
    const char* const texts[] = {"a\\b",          "say \"hi\"", "tab\tline\ncr\rbs\bff\f",
                                 "one\x01us\x1f", "ends\\",     "\\\"\\"};
    const std::size_t n = std::size(texts);
    Qdm_Builder b;
    Qdm_Design* d = b.design("chip");
    Qdm_Block* top = b.top(b.view(d, "EXPANDED"), "chip");
    for (std::size_t i = 0; i < n; ++i)
        b.prop(b.block(top, texts[i]), "TEXT", texts[i]);
    // The list repeats all six texts, since strings within a list property have to be escaped as
    // well as single ones.
    b.prop(d, "LIST", {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]});
    const std::string first = qdm_text(b.get_qdm());
    Qdm* again = Qdm_Builder::FromJson(first.c_str());
    ASSERT_NE(again, nullptr) << first;
    // Equal texts alone could hide an error that writing and reading make in opposite ways, so the
    // values themselves are compared further down.
    EXPECT_EQ(qdm_text(again), first);
    Qdm_Design* read = again->GetNativeQdm()->GetDesignItr().Next();
    const auto& blocks = read->GetViewByName("EXPANDED")->GetBlock()->blocks();
    // Stops the test on a wrong count, because the loop indexes the blocks by the position at
    // which they were created.
    ASSERT_EQ(blocks.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(blocks[i]->GetName(), texts[i]);
        EXPECT_STREQ(blocks[i]->GetPropertyByName("TEXT")->GetStringValue(), texts[i]);
        EXPECT_STREQ(read->GetPropertyByName("LIST")->GetStringAt(static_cast<std::int32_t>(i)),
                     texts[i]);
    }
    delete again;
}

// One row per kind of malformed file: the text, and what the error must say.
struct BadFile {
    const char* name;
    std::string text;
    // A regular expression searched for anywhere in the message, so parentheses meant literally
    // need a backslash, and the end of a long path is enough.
    std::string expected;
};

class QdmMalformed : public QdmFiles {
protected:
    // Each row breaks a valid file in one respect, so that only the fault it names can be
    // reported. The fixtures are read when the test runs, and an edit to them that removes a
    // pattern shows up in replace_once.
    static std::vector<BadFile> rows() {
        const std::string demo =
            kor_test::read_all(std::string(KOR_SOURCE_DIR) + "/examples/demo.qdb");
        // Serves the rows that need what the demo text is not used for: several tagged blocks,
        // correlations and modules.
        const std::string mapped = kor_test::read_all(qdm_good("mapped.qdb"));
        const std::string top = "/designs/0/views/0/top";
        // Positions count from 1: in the "syntax" row the 1 stands in column 14 after an indent of
        // two, its comma in 15 and the surplus one in 16. Tags meet two limits. 0 fails the range
        // 1..2147483647 at once, while 2147483647 passes it and fails the lower limit of
        // 1073741823, which 1073741824 exceeds by one. The "two networks" row needs two edits: a
        // network 20, and a signal on it that takes pin 8, already joined to network "a".
        return {
            {"truncated", demo.substr(0, demo.size() / 2), "bad.qdb:[0-9]+:[0-9]+: syntax error"},
            {"syntax", replace_once(demo, "\"version\": 1,", "\"version\": 1,,"),
             "bad.qdb:3:16: syntax error"},
            {"unknown member", replace_once(demo, "\"dir\": 2,", "\"dir\": 2, \"colour\": 1,"),
             "/blocks/0/pins/1/colour: unknown member"},
            {"missing member", replace_once(demo, "\"id\": 3, \"name\": \"a\",", "\"id\": 3,"),
             "/designs/0/views/0/networks/0/name: missing member"},
            {"wrong type", replace_once(demo, "\"name\": \"u1\"", "\"name\": 5"),
             "/blocks/0/name: expected a string, found an integer"},
            {"direction", replace_once(demo, "\"dir\": 2,", "\"dir\": 7,"),
             "/blocks/0/pins/1/dir: value 7 out of range 0..3"},
            {"int32 range",
             replace_once(demo, "\"name\": \"a\", \"properties\": []",
                          "\"name\": \"a\", \"properties\": [ { \"name\": \"N\", \"type\": "
                          "\"int32\", \"value\": 3000000000 } ]"),
             "/networks/0/properties/0/value: value 3000000000 out of range"},
            {"tag", replace_once(demo, "\"prim\": 0,", "\"prim\": 0, \"tag\": 0,"),
             "/blocks/0/tag: value 0 out of range 1..2147483647"},
            {"duplicate id", replace_once(demo, "\"id\": 9,", "\"id\": 8,"),
             "/blocks/0/pins/1/id: duplicate id 8"},
            {"duplicate member",
             replace_once(demo, "\"version\": 1,", "\"version\": 1, \"designs\": [],"),
             "bad.qdb: /designs: duplicate member"},
            {"NUL in a string", replace_once(demo, "\"u1\"", "\"u1\\u0000x\""),
             "/blocks/0/name: a string with a NUL character"},
            {"block tag beyond the tag manager",
             replace_once(demo, "\"prim\": 0,", "\"prim\": 0, \"tag\": 2147483647,"),
             "/blocks/0/tag: block \"u1\": tag 2147483647 above 1073741823 leaves the view no "
             "tags for new objects"},
            {"network tag beyond the tag manager",
             replace_once(demo, "\"name\": \"a\", \"properties\"",
                          "\"name\": \"a\", \"tag\": 1073741824, \"properties\""),
             "/networks/0/tag: network \"a\": tag 1073741824 above 1073741823"},
            {"dangling id", replace_once(demo, "[5, 8]", "[5, 99]"),
             top + "/signals/0/pins/1: dangling id 99"},
            {"wrong kind", replace_once(demo, "\"net\": 3,", "\"net\": 4,"),
             top + "/signals/0/net: id 4 is a block, expected a network"},
            {"pin outside",
             replace_once(demo, "\"signals\": [],",
                          "\"signals\": [ { \"id\": 10, "
                          "\"name\": \"z\", \"net\": 3, \"pins\": [5], "
                          "\"properties\": [] } ],"),
             "/blocks/0/signals/0/pins/0: pin \"A\" is neither in the signal's block"},
            {"two networks",
             replace_once(replace_once(demo, "\"networks\": [",
                                       "\"networks\": [ { \"id\": 20, "
                                       "\"name\": \"b\", \"properties\": [] },"),
                          "\"signals\": [],",
                          "\"signals\": [ { \"id\": 10, \"name\": \"b\", "
                          "\"net\": 20, \"pins\": [8], \"properties\": [] } ],"),
             "pins/0: pin \"I\" joins signals of two networks, \"a\" and \"b\""},
            {"duplicate property",
             replace_once(demo, "\"value\": \"TP1\" }",
                          "\"value\": \"TP1\" }, { \"name\": "
                          "\"PART\", \"type\": \"bool\" }"),
             "/designs/0/properties/1/name: duplicate property name \"PART\""},
            {"duplicate tag", replace_once(mapped, "\"tag\": 3,", "\"tag\": 2,"),
             "/blocks/1/tag: duplicate block tag 2"},
            {"member view", replace_once(mapped, "\"members\": [10]", "\"members\": [19]"),
             "/correlations/0/blocks/0/members/0: block \"m\" is not in view \"MAPEXPANDED\""},
            {"two active", replace_once(mapped, "\"kind\": \"pim\"", "\"kind\": \"active\""),
             "/modular/modules/1/kind: a second active module"},
            {"format", replace_once(demo, "kor-design-database", "other"),
             "bad.qdb: /format: unknown format \"other\""},
            {"version", replace_once(demo, "\"version\": 1", "\"version\": 2"),
             "bad.qdb: /version: value 2 out of range 1..1"},
            {"not an object", "[]", "bad.qdb: \\(root\\): expected an object, found an array"},
        };
    }
};

// Reads each row twice, through Open and through Qdh_FileConv, and expects the same single error
// from both.
TEST_F(QdmMalformed, EachKindIsOneErrorWithItsLocationAndLeavesNothing) {
    for (const BadFile& row : rows()) {
        SCOPED_TRACE(row.name);
        std::string file = path("bad.qdb");
        kor_test::write_all(file, row.text);
        Port_MsgCapture capture;
        Qdm qdm(file.c_str(), "test", "1", false);
        // The work name is given so that the checks below can show a failed Open does not take it
        // over.
        EXPECT_FALSE(qdm.Open(file.c_str(), "work.qdb"));
        std::vector<std::string> errors = capture.get_texts(Port_MsgLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], ::testing::ContainsRegex(row.expected));
        // Many rows fail late, after designs and blocks have been read, yet none of that may
        // remain in the database.
        EXPECT_EQ(qdm.GetNativeQdm()->GetNumDesigns(), 0);
        EXPECT_STREQ(qdm.GetDbName(), "");
        // Counts messages of every level, so an additional warning or note would fail here too.
        EXPECT_EQ(capture.get_records().size(), 1u);
        // Without this the error from Open would be counted again for the second reader.
        capture.clear();
        Qdm* read = nullptr;
        Qdm_Txn* txn = nullptr;
        Qdh_FileConv::ReadAsQdm(file.c_str(), read, txn, false);
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(txn, nullptr);
        EXPECT_EQ(capture.get_texts(Port_MsgLevel::Error).size(), 1u);
    }
    // Opens in the same process after all the failures, so nothing they left behind may disturb a
    // good file.
    Qdm good("g", "test", "1", false);
    EXPECT_TRUE(good.Open(qdm_good("mapped.qdb").c_str(), nullptr));
}

// Every prefix of a text that holds each kind of token (escapes, surrogate pairs,
// multi-byte characters, numbers with exponents, literals) read from a file: the
// reader must stop at the file's end, whatever it was in the middle of.
TEST_F(QdmMalformed, AFileCutShortAnywhereIsASyntaxError) {
    const std::string text = "{\"format\": \"x\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00"
                             "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", \"n\": [-0.5e+300, 12, "
                             "1E-2, true, false, null, {}, []], \"o\": {\"k\": \"v\"}}";
    const std::string file = path("cut.qdb");
    // Starts with the empty file and stops one short of the full text, which is complete JSON.
    // Every shorter prefix lacks at least the closing brace, so a syntax error is certain.
    for (std::size_t size = 0; size < text.size(); ++size) {
        SCOPED_TRACE(text.substr(0, size));
        kor_test::write_all(file, text.substr(0, size));
        Port_MsgCapture capture;
        Qdm qdm(file.c_str(), "test", "1", false);
        EXPECT_FALSE(qdm.Open(file.c_str(), nullptr));
        std::vector<std::string> errors = capture.get_texts(Port_MsgLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], ::testing::ContainsRegex("cut.qdb:[0-9]+:[0-9]+: syntax error"));
    }
}

TEST_F(QdmMalformed, MissingFileFailsWithItsName) {
    Port_MsgCapture capture;
    Qdm qdm("none", "test", "1", false);
    // Asking whether the file exists must stay silent: the one error counted below belongs to
    // Open.
    EXPECT_FALSE(qdm.Exists(path("none.qdb").c_str()));
    EXPECT_FALSE(qdm.Open(path("none.qdb").c_str(), nullptr));
    ASSERT_EQ(capture.get_texts(Port_MsgLevel::Error).size(), 1u);
    EXPECT_THAT(capture.get_texts(Port_MsgLevel::Error)[0],
                ::testing::HasSubstr("none.qdb: cannot open"));
}

TEST_F(QdmFiles, OpenWithWorkNameWritesTheWorkFileAndNeverTheInput) {
    std::string in = copy_good("logical.qdb");
    std::string before = kor_test::read_all(in);
    std::string work = path("mapexp.qdm");
    Qdm* qdm = new Qdm(in.c_str(), "test", "1", false);
    ASSERT_TRUE(qdm->Open(in.c_str(), work.c_str()));
    // Opening with a work name makes that the name of the database, so later saves go there and
    // not to the file that was read.
    EXPECT_EQ(qdm->GetDbName(), work);
    Qdm_Txn* txn = new Qdm_Txn(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    EXPECT_EQ(qdm->GetTxn(), txn);
    Qdm_View::NewView("FRAGCOVERED", qdm->GetNativeQdm()->GetDesignItr().Next(), true, false, true);
    // Deleting the transaction is what writes the work file; the checks after it depend on this
    // order.
    delete txn;
    EXPECT_EQ(qdm->GetTxn(), nullptr);
    EXPECT_EQ(kor_test::read_all(in), before);
    EXPECT_EQ(kor_test::read_all(work), qdm_text(qdm));
    EXPECT_NE(kor_test::read_all(work).find("FRAGCOVERED"), std::string::npos);
    delete qdm;
}

TEST_F(QdmFiles, DeletingTheDatabaseCommitsItsTransactionAndLeavesItDetached) {
    std::string work = path("work.qdb");
    Qdm* qdm = new Qdm(work.c_str(), "test", "1", false);
    Qdm_Txn* txn = new Qdm_Txn(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    Qdm_Design::NewDesign("d", qdm, true, true);
    delete qdm;
    EXPECT_NE(kor_test::read_all(work).find("\"name\": \"d\""), std::string::npos);
    // Removing the file makes a second write visible: if deleting the transaction saved again, the
    // file would be back.
    std::remove(work.c_str());
    delete txn; // only frees the detached transaction
    EXPECT_FALSE(std::filesystem::exists(work));
}

// A retired database saved what its open transaction held, and nothing after: not
// a later transaction, not CloseAll, which frees it. Its objects and contexts stay
// usable until then; without a transaction nothing is written at all.
TEST_F(QdmFiles, RetiringSavesTheOpenTransactionOnceAndKeepsEverythingAlive) {
    // Both passes use the same path. Each one removes the file and ends with CloseAll, so the next
    // starts with no file and no open database.
    for (bool with_txn : {true, false}) {
        SCOPED_TRACE(with_txn);
        std::string work = path("work.qdb");
        Qdm* qdm = new Qdm(work.c_str(), "test", "1", false);
        Qdm_Context ctx("ctx", qdm);
        Qdm_Txn* txn = with_txn ? new Qdm_Txn(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT) : nullptr;
        Qdm_Design* design = Qdm_Design::NewDesign("d", qdm, true, true);
        // Commits and detaches the open transaction, if there is one, and makes the database
        // read-only. The file therefore exists afterwards only in the pass with a transaction.
        qdm->Retire();
        EXPECT_TRUE(qdm->IsReadOnly());
        EXPECT_EQ(qdm->GetTxn(), nullptr);
        EXPECT_EQ(std::filesystem::exists(work), with_txn);
        if (with_txn) {
            EXPECT_EQ(kor_test::read_all(work), qdm_text(qdm));
        }
        // In the pass without a transaction there is no file and txn is null; the failed remove is
        // ignored and deleting null does nothing.
        std::remove(work.c_str());
        delete txn; // only frees the detached transaction
        EXPECT_EQ(ctx.GetQdm(), qdm);
        EXPECT_STREQ(design->GetName(), "d");
        // A change made after retiring, which neither the transaction below nor CloseAll may carry
        // into a file.
        Qdm_View::NewView("later", design, true, false, true);
        { Qdm_Txn later(qdm, "later", Qdm_Txn::QDM_TXN_DEFAULT); }
        // Frees the retired database, so there is no delete for it here, and design must not be
        // used afterwards. The context lives on and reports that its database is gone.
        Qdm::CloseAll();
        EXPECT_FALSE(std::filesystem::exists(work));
        EXPECT_EQ(ctx.GetQdm(), nullptr);
    }
}

TEST_F(QdmFiles, ASecondTransactionIsAMisuse) {
    Qdm qdm(nullptr, "test", "1", false);
    Qdm_Txn txn(&qdm, "one", Qdm_Txn::QDM_TXN_DEFAULT);
    // The second transaction is tried in a child process, where the misuse ends the program with
    // code 3; the first stays open in this one.
    EXPECT_EXIT(Qdm_Txn(&qdm, "two", Qdm_Txn::QDM_TXN_DEFAULT), ::testing::ExitedWithCode(3),
                "already has the open transaction \"one\"");
}

TEST_F(QdmFiles, ReadOnlyAndUnnamedDatabasesAreNeverWritten) {
    std::string in = copy_good("mapped.qdb");
    std::string before = kor_test::read_all(in);
    {
        Qdm qdm(in.c_str(), "test", "1", false);
        // The input is its own work file here, so only the read-only flag keeps the commit from
        // overwriting it.
        ASSERT_TRUE(qdm.Open(in.c_str(), in.c_str()));
        qdm.SetReadOnly(true);
        // Declared after qdm and therefore destroyed before it, so the commit at the end of the
        // block still finds its database alive.
        Qdm_Txn txn(&qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
        Qdm_Design::NewDesign("extra", &qdm, true, true);
    }
    EXPECT_EQ(kor_test::read_all(in), before);
    // With a null name there is no file to save to; the commit has to pass without any message.
    Qdm unnamed(nullptr, "test", "1", false);
    Port_MsgCapture capture;
    { Qdm_Txn txn(&unnamed, "txn", Qdm_Txn::QDM_TXN_DEFAULT); }
    EXPECT_TRUE(capture.get_records().empty());
}

// The name has 250 + 4 = 254 characters. Where a directory entry may have 255, the file itself can
// be created, but a temporary name longer by two or more cannot.
TEST_F(QdmFiles, AFailedSaveReportsTheFileAndKeepsTheOldOne) {
    // The longest name a directory entry takes leaves no room for the temporary
    // file beside it, which fails even for the superuser.
    std::string file = path((std::string(250, 'x') + ".qdb").c_str());
    kor_test::write_all(file, kor_test::read_all(qdm_good("mapped.qdb")));
    std::string before = kor_test::read_all(file);
    Qdm qdm(file.c_str(), "test", "1", false);
    ASSERT_TRUE(qdm.Open(file.c_str(), file.c_str()));
    // Makes the database differ from its file, so that comparing the file before and after really
    // shows whether it was touched.
    Qdm_Design::NewDesign("extra", &qdm, true, true);
    Port_MsgCapture capture;
    EXPECT_FALSE(qdm.Save());
    EXPECT_TRUE(qdm.SaveFailed());
    ASSERT_EQ(capture.get_texts(Port_MsgLevel::Error).size(), 1u);
    EXPECT_THAT(capture.get_texts(Port_MsgLevel::Error)[0],
                ::testing::HasSubstr("cannot save design database \"" + file + "\""));
    EXPECT_EQ(kor_test::read_all(file), before);
    // The failure is not final: a save under another name works and clears the flag.
    EXPECT_TRUE(qdm.Save(path("elsewhere.qdb").c_str()));
    EXPECT_FALSE(qdm.SaveFailed());
}

// What a failed run does: it names the databases closing would save, and
// closes them without writing.
TEST_F(QdmFiles, CloseAllWithoutSavingWritesNothing) {
    std::string a = path("a.qdb"), b = path("b.qdb"), c = path("c.qdb");
    // Existing content shows that closing without saving neither overwrites nor empties a file
    // from before.
    kor_test::write_all(a, "an earlier result");
    Qdm* qa = new Qdm(a.c_str(), "test", "1", false);
    Qdm* qb = new Qdm(b.c_str(), "test", "1", false);
    new Qdm(c.c_str(), "test", "1", false); // no transaction: nothing to save
    Qdm_Txn* ta = new Qdm_Txn(qa, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    Qdm_Txn* tb = new Qdm_Txn(qb, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    // Lists the databases with an open transaction, here in the order they were created; c has
    // none and is left out.
    EXPECT_EQ(Qdm::GetPendingSaves(), (std::vector<std::string>{a, b}));
    Qdm::CloseAll(false);
    EXPECT_TRUE(Qdm::GetPendingSaves().empty());
    EXPECT_EQ(kor_test::read_all(a), "an earlier result");
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_FALSE(std::filesystem::exists(c));
    // CloseAll freed the databases but not the transactions, which still belong to the caller.
    delete ta;
    delete tb;
}

TEST_F(QdmFiles, NamedExportSequenceLeavesTheTarget) {
    std::string in = copy_good("logical.qdb");
    std::string work = path("mapexp.qdm");
    std::string target = path("out.qdb");
    Qdm* qdm = new Qdm(in.c_str(), "test", "1", false);
    ASSERT_TRUE(qdm->Open(in.c_str(), work.c_str()));
    Qdm_Txn* txn = new Qdm_Txn(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    Qdm_View::NewView("FRAGCOVERED", qdm->GetNativeQdm()->GetDesignItr().Next(), true, false, true);
    // Copied into a std::string because the name is needed for the rename, after the database has
    // been deleted.
    std::string name = qdm->GetDbName();
    // The order matters: the transaction writes the work file, the database is then closed, and
    // only after that is the finished file moved to its target.
    delete txn;
    delete qdm;
    ASSERT_EQ(std::rename(name.c_str(), target.c_str()), 0);
    Qdm check(target.c_str(), "test", "1", false);
    ASSERT_TRUE(check.Open(target.c_str(), nullptr));
    EXPECT_NE(check.GetNativeQdm()->GetDesignItr().Next()->GetViewByName("FRAGCOVERED"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(work));
}

TEST_F(QdmFiles, CloseAllSavesEachOpenDatabaseOnceAndSkipsDeletedOnes) {
    std::string a = path("a.qdb"), b = path("b.qdb"), c = path("c.qdb");
    Qdm* qa = new Qdm(a.c_str(), "test", "1", false);
    Qdm* qb = new Qdm(b.c_str(), "test", "1", false);
    Qdm* qc = new Qdm(c.c_str(), "test", "1", false);
    Qdm_Txn* ta = new Qdm_Txn(qa, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    Qdm_Txn* tb = new Qdm_Txn(qb, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    // Deleted before CloseAll, which must no longer know of it; a leftover entry would lead to
    // freed memory.
    delete qc;
    Qdm::CloseAll();
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_FALSE(std::filesystem::exists(c));
    // With the file gone, a save by the detached transaction would be noticed when it is deleted.
    std::remove(b.c_str());
    delete ta;
    delete tb;
    EXPECT_FALSE(std::filesystem::exists(b));
    // Nothing is open any more, and a repeated call must cope with that.
    Qdm::CloseAll();
}
