// The guided-mapping command: its decisions, modes and guide sources, the part
// checks of a guide and the order of the guided pipeline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "basmadarray.h"
#include "basmagpipe.h"
#include "basmagsrc.h"
#include "basmaguide.h"
#include "basmamgr.h"
#include "cct_fixture.h"
#include "pm/pm.h"
#include "port/port_msg.h"
#include "qdh/qdh_modular.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "test_files.h"
#include "ut/ut_cmdargs.h"
#include "ut/ut_stream.h"

using ::testing::ExitedWithCode;

namespace {

// The text ends in the opening quote, so the file name starts right after it. skipped() relies on
// this, and as an array it also gives its length through sizeof.
const char unreadable_head[] = "Cannot read guide LNM file \"";
const char fp_with_gf[] = "Cannot use '-fp' and '-gf' options simultaneously.\n";
const char fp_initial[] = "Cannot use '-fp' option in InitialBudget phase ofmodular design.\n";
const char gf_initial[] = "Cannot use '-gf' option in InitialBudget phase ofmodular design.\n";
const char fp_overrides[] =
    "Floorplan constraints from '-fp' option overrides module guide constraints.\n";
const char gf_overrides[] =
    "Guide constraints from '-gf' option overrides module guide constraints.\n";

// Each test works in a fresh folder of its own, where relative guide names resolve.
struct TempDir {
    // Absolute path of the folder, kept because the destructor needs it after the working
    // directory has changed.
    std::string dir;
    TempDir() {
        // mkdtemp writes the generated name over the six X's, so it gets the writable buffer of a
        // local string and not a literal.
        std::string pattern = ::testing::TempDir() + "kor-guide-XXXXXX";
        dir = ::mkdtemp(pattern.data());
        // The working directory belongs to the whole process. Names such as "list.txt" or "g.lnm"
        // in the tests land here only while a TempDir is alive.
        EXPECT_EQ(::chdir(dir.c_str()), 0);
        ::setenv("KOR_DEVICE_PATH", KOR_BINARY_DIR "/tests/devmod", 1);
    }
    // Steps out of the folder first, so the process is not left with a working directory that no
    // longer exists.
    ~TempDir() {
        EXPECT_EQ(::chdir("/"), 0);
        std::filesystem::remove_all(dir);
    }
};

// Registers the host's switches, given as one line of words.
void host_switches(const std::string& line) {
    // Words are split at white space with no quoting, so a switch argument can't hold a blank. An
    // empty line gives an argument object with no words.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    // Built only after words is complete: adding to words could move its strings and leave earlier
    // pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    MA_MAPMGR::init_utargs(new UT_CMDARGS(static_cast<int>(argv.size()), argv.data()));
}

// A mapped guide design in a file: logical and physical views, PART on the
// design or on its logical view, or nowhere for a null part.
void write_guide(const char* file, const char* name, const char* part, bool part_on_view = false,
                 bool physical = true) {
    // The logical view "MAPEXPANDED" and the physical view "FRAGCOVERED" both get a top block,
    // because a guide lacking either view, or the logical view's top, is refused as holding no
    // mapped design.
    Qdm_Builder b;
    Qdm_Design* design = b.design(name);
    Qdm_View* logical = b.view(design, "MAPEXPANDED");
    b.top(logical, name);
    // The cast gives both branches of the conditional one type, the base class that holds
    // properties.
    if (part)
        b.prop(part_on_view ? static_cast<Qdm_PropertyHolder*>(logical) : design, "PART", part);
    if (physical)
        b.top(b.view(design, "FRAGCOVERED"), name);
    // A failed assertion leaves only this function. The calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(b.save(file));
}

// The guide files the messages say were skipped, in order, blank-separated.
std::string skipped(const Port_MsgCapture& capture) {
    // The tests mostly name guide files that don't exist, so these warnings show which files the
    // command tried and in what order.
    std::string names;
    for (const std::string& text : capture.get_texts(Port_MsgLevel::Warning)) {
        // rfind with position 0 matches at the start of the text only, so it is a prefix test.
        if (text.rfind(unreadable_head, 0) != 0)
            continue;
        // sizeof counts the closing nul, hence the minus one. The prefix is 28 characters long, so
        // in a warning about "g.lnm" the name runs from index 28 up to the next quote.
        const std::size_t start = sizeof unreadable_head - 1;
        names += (names.empty() ? "" : " ") + text.substr(start, text.find('"', start) - start);
    }
    return names;
}

// The errors and warnings but the unreadable-file warnings.
std::string other_messages(const Port_MsgCapture& capture) {
    // Texts are joined with nothing between them, since a message brings its own line end. An
    // empty result means that no other error or warning was given.
    std::string texts;
    for (const Port_MsgRecord& r : capture.get_records())
        if ((r.level == Port_MsgLevel::Error || r.level == Port_MsgLevel::Warning) &&
            r.text.rfind(unreadable_head, 0) != 0)
            texts += r.text;
    return texts;
}

// The target: a circuit and its logical design, with a modular record of the
// given phase (-1: none) holding an active module and, on request, two
// physically implemented modules with LNM files pim1.lnm and pim2.lnm.
struct Target : CctFixture {
    // Members are built in the order written, and the later ones depend on the earlier: the view
    // needs the builder, the context its database, the primitive design both. The folder comes
    // first so that it is removed last.
    TempDir temp;
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("t"), "MAPEXPANDED");
    Qdm_Block* top = b.top(view, "t");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_PrimDesign* lnd = new Qdh_PrimDesign(&ctx, view->GetDesign());
    Qdh_PrimView* pview = lnd->SpecializeView(view);
    // Declared last, so capturing starts after the design is built and ends before anything else
    // is torn down.
    Port_MsgCapture capture;

    // Death tests keep the messages echoed.
    explicit Target(bool silent = true) : capture(silent) {}

    // The order of the calls matters: p1 is added before p2, and the tests expect pim1.lnm to be
    // tried before pim2.lnm. A null pim_path makes a record without a PIM path, which one of the
    // fatal cases needs.
    void modular(int phase, bool pims, const char* pim_path = "pims") {
        b.modular(view, phase, pim_path);
        b.module(view, b.block(top, "act"), Qdh_Module::ACTIVE, "act");
        if (pims) {
            b.module(view, b.block(top, "p1"), Qdh_Module::PIM, "p1", "pim1.lnm");
            b.module(view, b.block(top, "p2"), Qdh_Module::PIM, "p2", "pim2.lnm");
        }
    }
    // Registers the design and its view with the map manager.
    void register_design() {
        // Both calls are needed for the command to see the modular phase. Without them it works as
        // in phase 0 and takes the design that the circuit holds.
        MA_MAPMGR::init_prim_design(lnd);
        MA_MAPMGR::init_prim_view(pview);
    }
    // Runs the command as a user would, with the tags turned into words and parsed again, so
    // parsing is covered as well as execution.
    int command(std::int32_t cct_tag, std::int32_t factory_tag) {
        std::vector<std::string> words = {"do_base_guide", std::to_string(cct_tag),
                                          std::to_string(factory_tag)};
        // The pointers refer into words, which must stay unchanged until parseargs returns.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        MA_GUIDE_TASK task;
        EXPECT_EQ(task.parseargs(3, argv.data()), 0);
        return task.execute();
    }
    int command() { return command(cct->get_tag(), factory->get_tag()); }
};

// ---- parsing

TEST(GuideCommand, ParsesTwoTagsAndFailsOnCircuitTagZero) {
    MA_GUIDE_TASK task;
    EXPECT_STREQ(task.get_name(), "do_base_guide");
    std::string words[] = {"do_base_guide", "0", "x"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data()};
    Port_MsgCapture capture;
    // The count includes the command's own name, so 2 means that the factory tag is missing.
    EXPECT_EQ(task.parseargs(2, argv), 1);
    EXPECT_EQ(capture.get_records().at(0).text, "usage: do_base_guide <cct_tag> <factory_tag>\n");
    // Three words are enough, but "x" is no number, so parsing still fails.
    EXPECT_EQ(task.parseargs(3, argv), 1);
    words[2] = "1";
    // The pointer is taken again because assigning to a string may move its buffer.
    argv[2] = words[2].data();
    EXPECT_EQ(task.parseargs(3, argv), 0);
    // Tag 0 passes the parser and is refused only when the command runs.
    EXPECT_EQ(task.execute(), 1);
}

// ---- the decision table

struct DecisionRow {
    const char* what;
    const char* host; // the switches, or null for no argument object
    int phase;        // -1: no registered design or view; the circuit holds the design
    bool pims;        // the modular record holds two PIMs
    bool list;        // VOR_MAP_GUIDE_LIST_FILE names a list of l1.wcd and dir.v/l2.wcd
    bool factory;     // the factory tag is registered
    int result;
    const char* message; // errors and warnings but the unreadable-file ones
    const char* tried;   // the guide files tried, in order
};

// These are the names after the command has swapped the extension: "dir.v/l2.wcd" in the list
// becomes "dir.v/l2.lnm". The dot in the folder name is left alone.
const char list_files[] = "l1.lnm dir.v/l2.lnm";
const char pim_files[] = "pim1.lnm pim2.lnm";

// Together the rows fix the order of choice: "-fp" turns guiding off, then "-gf" wins, then the
// PIMs, then the list. For example, "-gf dir.v/g.wcd" in phase 2 with both PIMs and a list tries
// dir.v/g.lnm alone. Clashing switches fail before any file is tried.
const DecisionRow decision_rows[] = {
    {"nothing to guide; the factory is not looked up", "", 0, false, false, false, 0, "", ""},
    {"no argument object and no source", nullptr, 0, false, false, true, 0, "", ""},
    {"no argument object skips the phase checks", nullptr, 1, false, true, true, 0, "", list_files},
    {"no argument object, phase 3", nullptr, 3, true, false, true, 0, "", pim_files},
    {"-fp with -gf", "-fp -gf g.wcd", 0, false, false, true, 1, fp_with_gf, ""},
    {"-fp in phase 1", "-fp", 1, false, true, true, 1, fp_initial, ""},
    {"-gf in phase 1", "-gf g.wcd", 1, false, false, true, 1, gf_initial, ""},
    {"-fp in phase 3", "-fp", 3, true, false, true, 0, fp_overrides, ""},
    {"-fp in phase 0 with the list", "-fp", 0, false, true, true, 0, "", ""},
    {"-fp in phase 2 with PIMs", "-fp", 2, true, true, true, 0, "", ""},
    {"-gf in phase 3", "-gf g.wcd", 3, true, true, true, 0, gf_overrides, "g.lnm"},
    {"-gf wins over PIMs and the list", "-gf dir.v/g.wcd", 2, true, true, true, 0, "",
     "dir.v/g.lnm"},
    {"-gf without a word", "-gf", 0, false, false, true, 0, "", ".lnm"},
    {"-gf with an unregistered factory", "-gf g.wcd", 0, false, false, false, 1, "", ""},
    {"PIMs win over the list in phase 2", "", 2, true, true, true, 0, "", pim_files},
    {"PIMs in phase 3", "-gm exact", 3, true, false, true, 0, "", pim_files},
    {"phase 2 without PIMs takes the list", "", 2, false, true, true, 0, "", list_files},
    {"phase 2 without PIMs or list", "", 2, false, false, true, 0, "", ""},
    {"the list in phase 0", "", 0, false, true, true, 0, "", list_files},
    {"no registered view: phase 0 and the circuit's design", "-gf g.wcd", -1, false, false, true, 0,
     "", "g.lnm"},
};

// GoogleTest finds this by the argument's type and prints the row's description on a failure
// instead of its raw bytes.
void PrintTo(const DecisionRow& row, std::ostream* os) {
    *os << row.what;
}

class GuideDecision : public ::testing::TestWithParam<DecisionRow> {};

TEST_P(GuideDecision, Row) {
    const DecisionRow& row = GetParam();
    Target t;
    if (row.phase >= 0) {
        t.modular(row.phase, row.pims);
        t.register_design();
    } else {
        // With nothing registered, the circuit is the only place where the command can find the
        // target design.
        t.set_lnd(t.lnd);
    }
    // Null and "" are different cases: null registers no argument object, while "" registers one
    // without switches, and only then are the phase checks made.
    if (row.host)
        host_switches(row.host);
    if (row.list) {
        // The last word has no line end after it, so the reader must also accept a word ended by
        // the end of the file.
        kor_test::write_all("list.txt", "l1.wcd\n  dir.v/l2.wcd");
        ::setenv("VOR_MAP_GUIDE_LIST_FILE", "list.txt", 1);
    }
    // Tag 0 stands for a factory that is not registered. The rows expect 0 even where all the
    // files tried were missing, since a skipped guide is no failure.
    EXPECT_EQ(t.command(t.cct->get_tag(), row.factory ? t.factory->get_tag() : 0), row.result);
    EXPECT_EQ(other_messages(t.capture), row.message);
    EXPECT_EQ(skipped(t.capture), row.tried);
}

INSTANTIATE_TEST_SUITE_P(Rows, GuideDecision, ::testing::ValuesIn(decision_rows),
                         [](const ::testing::TestParamInfo<DecisionRow>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // descriptions can't serve. Inserting a row renumbers those after it.
                             return "row" + std::to_string(info.index);
                         });

// Neither registers the design nor gives it to the circuit. The "-gf" switch is needed, because
// with nothing to guide the command would succeed before it missed the design.
TEST(GuideCommand, ACircuitWithoutLogicalDesignFailsWhenThereIsAGuide) {
    Target t;
    host_switches("-gf g.wcd");
    EXPECT_EQ(t.command(), 1);
    EXPECT_EQ(other_messages(t.capture), "do_base_guide: circuit " +
                                             std::to_string(t.cct->get_tag()) +
                                             " holds no logical design.\n");
}

// ---- the pipeline, watched through its table of steps

std::vector<std::string> steps_run;
// Empty by default, which matches no guide, so both steps then report success.
std::string failing_fmap, failing_luts; // the guide whose step reports a conflict
const char* mode_seen = nullptr;

// This is the name stored in the design, not the file name. The tests give both the same stem, so
// "a" stands for a.lnm.
std::string name_of(Qdh_PrimDesign* guide) {
    return guide->GetNativeQdmDesign()->GetName();
}

// Replaces the whole table by position with steps that only log, so the order here must follow the
// table's. The lambdas capture nothing and share their results through the variables above.
void watch_pipeline() {
    ma_guide_steps = {
        [](Qdh_PrimDesign* g) { steps_run.push_back("record " + name_of(g)); },
        [](Qdh_PrimDesign* target, Qdh_PrimDesign* g, MM_FACTORY*) -> signed char {
            // The false result is not taken as a conflict: the expected runs go on to "fmap" after
            // it.
            steps_run.push_back("compare " + name_of(target) + " " + name_of(g));
            return false;
        },
        [](MM_CCT*, Qdh_PrimDesign* g, const char* mode) -> signed char {
            // Keeps the pointer, not the text, so that a test can tell which mode variable it came
            // from.
            mode_seen = mode;
            steps_run.push_back("fmap");
            return name_of(g) != failing_fmap;
        },
        [](MM_CCT*, Qdh_PrimDesign*) { steps_run.push_back("trim"); },
        [](MM_CCT*, Qdh_PrimDesign*) { steps_run.push_back("const"); },
        [](MM_CCT*, Qdh_PrimDesign*) { steps_run.push_back("bufinv"); },
        [](MM_CCT*, Qdh_PrimDesign* g, const char*) -> signed char {
            steps_run.push_back("luts");
            return name_of(g) != failing_luts;
        },
    };
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : ", ") + w;
    return text;
}

// What follows "record" and "compare" for a guide without conflicts. Trimming and constants run
// three times, buffers and inverters twice, because the clean-up is repeated after each of the two
// mapping steps and once more before the LUTs.
const std::string full_run = "fmap, trim, const, bufinv, trim, const, luts, trim, const, bufinv";

TEST(GuidePipeline, RunsItsStepsInOrderAndAConflictStopsOnlyThatFile) {
    Target t;
    t.register_design();
    watch_pipeline();
    write_guide("a.lnm", "a", "TGOOD");
    write_guide("b.lnm", "b", "tgood");
    write_guide("c.lnm", "c", "TGOOD");
    kor_test::write_all("list.txt", "a.wcd b.wcd c.wcd");
    ::setenv("VOR_MAP_GUIDE_LIST_FILE", "list.txt", 1);
    // Guide a stops at its first mapping step and b at its LUTs, so b misses the last clean-up.
    // Guide c runs in full, yet the command still returns 1 because of the earlier two.
    failing_fmap = "a";
    failing_luts = "b";
    EXPECT_EQ(t.command(), 1);
    EXPECT_EQ(joined(steps_run), "record a, compare t a, fmap, "
                                 "record b, compare t b, fmap, trim, const, bufinv, trim, "
                                 "const, luts, "
                                 "record c, compare t c, " +
                                     full_run);
    // EXPECT_EQ on two char pointers compares addresses, which is what is wanted here. Exact is
    // the mode when neither a switch nor the variable asks for another.
    EXPECT_EQ(mode_seen, MA_GUIDE_MODE_EXACT);
    EXPECT_EQ(other_messages(t.capture), "");
}

// The mode is the variable's pointer itself, chosen by "-gm" without regard to
// case, else by VOR_MAP_LEVERAGE_MODE.
TEST(GuidePipeline, ModeTable) {
    // The first row shows that the switch beats the variable, and the fourth that the variable
    // counts once "-gm" is absent.
    struct Row {
        const char* host;
        bool leverage_var;
        const char* const* mode;
    } rows[] = {
        {"-gf a.wcd -gm EXACT", true, &MA_GUIDE_MODE_EXACT},
        {"-gf a.wcd -gm exact", false, &MA_GUIDE_MODE_EXACT},
        {"-gf a.wcd -gm Leverage", false, &MA_GUIDE_MODE_LEVERAGE},
        {"-gf a.wcd", true, &MA_GUIDE_MODE_LEVERAGE},
        {"-gf a.wcd", false, &MA_GUIDE_MODE_EXACT},
    };
    Target t;
    t.register_design();
    watch_pipeline();
    write_guide("a.lnm", "a", "TGOOD");
    // Registered once and then overwritten in place for each row, so the map manager sees the new
    // switches through the pointer it was given.
    UT_CMDARGS* args = new UT_CMDARGS();
    MA_MAPMGR::init_utargs(args);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host + std::string(row.leverage_var ? " with the variable" : ""));
        *args = UT_CMDARGS();
        // The words are sorted by hand, as the command-line constructor is not used here: "-gf
        // a.wcd" is added as a switch and then as its argument.
        std::istringstream in(row.host);
        for (std::string w; in >> w;)
            UT_CMDARGS::is_switch(w.c_str()) ? args->add_switch(w.c_str())
                                             : args->add_arg(w.c_str());
        // The environment outlives a row, so the variable must be removed again: the fourth row
        // sets it and the fifth depends on its absence.
        if (row.leverage_var)
            ::setenv("VOR_MAP_LEVERAGE_MODE", "", 1);
        else
            ::unsetenv("VOR_MAP_LEVERAGE_MODE");
        // Without this, a run that never reached the "fmap" step could pass on the pointer left by
        // the row before.
        mode_seen = nullptr;
        EXPECT_EQ(t.command(), 0);
        EXPECT_EQ(mode_seen, *row.mode);
    }
    // Another text at the same address is no mode.
    static const char exact_copy[] = "EXACT";
    // A named array has an address of its own, whereas two equal literals might share one. The
    // cast makes this a comparison of pointers.
    EXPECT_NE(static_cast<const char*>(exact_copy), MA_GUIDE_MODE_EXACT);
}

TEST(GuidePipeline, AModeSwitchOfAnotherWordIsUserFatal) {
    // The second line ends at "-gm", so a missing word is refused just like a wrong one. Each
    // target is built inside the death test, which keeps its registrations in the child process.
    for (const char* host : {"-gf a.wcd -gm fast", "-gf a.wcd -gm"})
        EXPECT_EXIT(
            {
                Target t(false);
                t.register_design();
                host_switches(host);
                t.command();
            },
            ExitedWithCode(3),
            "Argument for switch '-gm' must be either \"exact\" or \"leverage\"\\.");
}

// ---- guide sources

TEST(GuideSources, ListWordsAreGuidedInOrderWhatEverTheirLength) {
    Target t;
    // At 3,004 characters the word is far longer than a usual line or path buffer, and it must
    // come through uncut.
    const std::string long_word = std::string(3000, 'w') + ".wcd";
    // The words are parted by a tab, line ends, an empty line and a blank. The last one holds a
    // nul byte, where the reported name stops, so it is expected as "nul" without an extension.
    kor_test::write_all("list.txt",
                        "a.wcd\t" + long_word + "\n\n gdir.x nul" + std::string(1, '\0') + "x.y\n");
    ::mkdir("gdir.lnm", 0700);
    // gdir.x turns into gdir.lnm, which exists but is a folder. Nothing in this list can be opened
    // as a guide, and the result is still true.
    EXPECT_TRUE(MA_GUIDE_TASK::process_guide_list("list.txt", t.lnd, t.factory, t.cct,
                                                  MA_GUIDE_MODE_EXACT));
    EXPECT_EQ(skipped(t.capture), "a.lnm " + std::string(3000, 'w') + ".lnm gdir.lnm nul");
    kor_test::write_all("empty.txt", " \n\t");
    // Drops the warnings of the first list, so the check below sees only what the blank list
    // causes, which must be nothing.
    t.capture.clear();
    EXPECT_TRUE(MA_GUIDE_TASK::process_guide_list("empty.txt", t.lnd, t.factory, t.cct,
                                                  MA_GUIDE_MODE_EXACT));
    EXPECT_TRUE(t.capture.get_records().empty());
}

// A missing list ends the program with code 3, unlike a missing guide file, which is only skipped.
// The pattern is matched against the child's error output, hence the echoed messages.
TEST(GuideSources, AListFileThatCannotBeReadIsUserFatal) {
    EXPECT_EXIT(
        {
            Target t(false);
            MA_GUIDE_TASK::process_guide_list("missing.txt", t.lnd, t.factory, t.cct,
                                              MA_GUIDE_MODE_EXACT);
        },
        ExitedWithCode(3),
        "Cannot read module guide list from file \"missing\\.txt\"\\.  Either env var "
        "VOR_MAP_GUIDE_LIST_FILE is set to wrong value or should be unset\\.");
}

// Only a readable regular file is a guide: anything else is skipped with true.
TEST(GuideSources, AGuideThatIsNoReadableFileIsSkipped) {
    Target t;
    ::mkdir("dir.lnm", 0700);
    // Opening a pipe for reading normally waits for a writer, so the kind of file must be checked
    // before it is opened, or this test would hang.
    ASSERT_EQ(::mkfifo("fifo.lnm", 0600), 0);
    kor_test::write_all("locked.lnm", "x");
    ::chmod("locked.lnm", 0);
    // Permission bits don't stop the superuser, for whom the file stays readable. It is then left
    // out of the loop.
    const bool root = ::access("locked.lnm", R_OK) == 0;
    std::string expected;
    for (const char* path : {"missing.lnm", "dir.lnm", "fifo.lnm", "locked.lnm"}) {
        if (root && std::string(path) == "locked.lnm")
            continue;
        EXPECT_TRUE(
            MA_GUIDE_TASK::process_guide_file(path, t.lnd, t.factory, t.cct, MA_GUIDE_MODE_EXACT));
        expected += (expected.empty() ? "" : " ") + std::string(path);
    }
    EXPECT_EQ(skipped(t.capture), expected);
    // One warning is compared in full, because skipped() looks at its start and the file name
    // alone.
    EXPECT_EQ(t.capture.get_texts(Port_MsgLevel::Warning).at(0),
              "Cannot read guide LNM file \"missing.lnm\".  Guiding can be done with only the "
              "guide WCD file but is less effective without the guide LNM file.\n");
}

TEST(GuideSources, PimGuidesAreTheModulesFilesInOrder) {
    Target t;
    t.modular(3, true);
    Qdh_ModularDesign modular(t.view, 0);
    EXPECT_TRUE(
        MA_GUIDE_TASK::process_pim_guide(&modular, t.lnd, t.factory, t.cct, MA_GUIDE_MODE_EXACT));
    // The names are tried as the modules give them, without the PIM path "pims" in front.
    EXPECT_EQ(skipped(t.capture), pim_files);
}

TEST(GuideSources, PimGuidingWithoutPimsWarnsAndFails) {
    Target t;
    t.modular(2, false);
    Qdh_ModularDesign modular(t.view, 0);
    // A modular design without PIMs and no modular design at all are treated alike. The cast gives
    // both list elements one type.
    for (Qdh_ModularDesign* m : {&modular, static_cast<Qdh_ModularDesign*>(nullptr)})
        EXPECT_FALSE(
            MA_GUIDE_TASK::process_pim_guide(m, t.lnd, t.factory, t.cct, MA_GUIDE_MODE_EXACT));
    // One warning for each of the two calls.
    EXPECT_EQ(t.capture.get_texts(Port_MsgLevel::Warning),
              std::vector<std::string>(2, "Cannot process Pims - no guiding done.\n "));
}

TEST(GuideSources, APimWithoutLnmNameOrAModularDesignWithoutPimPathIsFatal) {
    EXPECT_EXIT(
        {
            Target t(false);
            t.modular(2, false);
            t.b.module(t.view, t.b.block(t.top, "p0"), Qdh_Module::PIM, "p0");
            t.register_design();
            host_switches("");
            t.command();
        },
        ExitedWithCode(3), "PIM module p0 has NULL LNM name\\.");
    // Here the modules do have LNM names, but the null path makes the modular design itself
    // unusable in phase 3.
    EXPECT_EXIT(
        {
            Target t(false);
            t.modular(3, true, nullptr);
            t.register_design();
            t.command();
        },
        ExitedWithCode(3), "Modular design has no PIM path\\.");
}

// ---- the guide's part and family

struct PartRow {
    const char* what;
    const char* guide_part; // null: no PART
    bool on_view;           // PART on the logical view instead of the design
    const char* run_part;   // the run's part information, or null for none
    const char* warning;    // "": none
    const char* fatal;      // a user-fatal text (regular expression), or null
};

// Parts are compared without regard to case, so "tgood" equals "TGOOD". Another part of the same
// family only warns, while another family is fatal. Without run part information there is nothing
// to compare, yet a guide with no PART is still fatal, since its own family must be known.
const PartRow part_rows[] = {
    {"same part", "tgood", false, "TGOOD", "", nullptr},
    {"PART on the logical view", "TGOOD", true, "TGOOD", "", nullptr},
    {"another part of the family", "TGOOD2", false, "TGOOD",
     "Guide design part 'TGOOD2' differs from target part 'TGOOD' - site locations differ so "
     "guided place and route may not be able to reproduce placements.\n",
     nullptr},
    {"no run part information", "TNOSYM", false, nullptr, "", nullptr},
    {"families differ", "TNOSYM", false, "TGOOD", "",
     "Guide design family 'tnosym' differs from target family 'tgood'\\."},
    {"unknown part", "XC_NONE", false, "TGOOD", "",
     "Guide design family \\(part string = XC_NONE\\) is unknown\\."},
    {"no PART", nullptr, false, nullptr, "",
     "Guide design family \\(part string = <none>\\) is unknown\\."},
};

void PrintTo(const PartRow& row, std::ostream* os) {
    *os << row.what;
}

class GuidePart : public ::testing::TestWithParam<PartRow> {};

TEST_P(GuidePart, Row) {
    const PartRow& row = GetParam();
    // A lambda lets the same steps run either directly or within the child process of a death
    // test.
    auto run = [&row](bool silent) {
        Target t(silent);
        t.register_design();
        watch_pipeline();
        write_guide("g.lnm", "g", row.guide_part, row.on_view);
        // The manager is created only to make the run's part known. It is deleted at once, and the
        // part information has to outlast it for the row to come out as expected.
        if (row.run_part)
            delete MA_MAPMGR::create_mapmgr(new PM_PIC(row.run_part, 1, 0));
        host_switches("-gf g.wcd");
        EXPECT_EQ(t.command(), 0);
        EXPECT_EQ(other_messages(t.capture), row.warning);
        // The full run is expected with or without a warning. In a fatal row the process ends
        // inside the command, so these checks are not reached.
        EXPECT_EQ(joined(steps_run), "record g, compare t g, " + full_run);
    };
    // Fatal rows run unsilenced so that the pattern can find the message in the child's error
    // output.
    if (row.fatal)
        EXPECT_EXIT(run(false), ExitedWithCode(3), row.fatal);
    else
        run(true);
}

INSTANTIATE_TEST_SUITE_P(Rows, GuidePart, ::testing::ValuesIn(part_rows),
                         [](const ::testing::TestParamInfo<PartRow>& info) {
                             return "row" + std::to_string(info.index);
                         });

// A file that holds no mapped design is user input to refuse, not to dereference.
TEST(GuideFile, AGuideThatIsNoMappedDesignIsUserFatal) {
    // Each row builds a file that is a valid database but lacks one thing a guide needs. All of
    // them end in the same message, which doesn't say what was missing.
    struct Row {
        const char* what;
        std::function<void(Qdm_Builder&)> build;
    } rows[] = {
        {"no design", [](Qdm_Builder&) {}},
        {"no physical view",
         [](Qdm_Builder& b) { b.top(b.view(b.design("g"), "MAPEXPANDED"), "g"); }},
        {"no logical view",
         [](Qdm_Builder& b) { b.top(b.view(b.design("g"), "FRAGCOVERED"), "g"); }},
        {"a view without top block",
         [](Qdm_Builder& b) {
             // Both views exist and the physical one is complete. Only the logical view has no top
             // block.
             Qdm_Design* d = b.design("g");
             b.view(d, "MAPEXPANDED");
             b.top(b.view(d, "FRAGCOVERED"), "g");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EXIT(
            {
                Target t(false);
                Qdm_Builder b;
                row.build(b);
                b.save("g.lnm");
                MA_GUIDE_TASK::process_guide_file("g.lnm", t.lnd, t.factory, t.cct,
                                                  MA_GUIDE_MODE_EXACT);
            },
            ExitedWithCode(3), "Guide LNM file g\\.lnm holds no mapped design\\.");
    }
}

// The file is regular and readable, so it passes the test that skips missing guides, and then
// fails on its content. That is fatal, not a warning.
TEST(GuideFile, AMalformedGuideIsFatal) {
    EXPECT_EXIT(
        {
            Target t(false);
            kor_test::write_all("g.lnm", "not a design database");
            MA_GUIDE_TASK::process_guide_file("g.lnm", t.lnd, t.factory, t.cct,
                                              MA_GUIDE_MODE_EXACT);
        },
        ExitedWithCode(3), "Cannot open guide LNM file g\\.lnm");
}

// ---- the list's word loop and the names it keeps

TEST(GuideSources, NameArraysKeepTheirOwnCopies) {
    // Three names are added to an array created with 2, so the count of 3 also shows that this
    // number is no limit.
    DARRAY_NAME names(2);
    std::string name = "a";
    names.append(name.c_str());
    names.append(nullptr);
    // The new text is as short as the old and can reuse its buffer. An array that kept the bare
    // pointer would then show "b" for its first entry.
    name = "b";
    names.append(name.c_str());
    ASSERT_EQ(names.get_count(), 3);
    EXPECT_STREQ(names.get(0), "a");
    // A null name is kept as null and counts as an entry.
    EXPECT_EQ(names.get(1), nullptr);
    EXPECT_STREQ(names.get(2), "b");
}

} // namespace
