/*
 * Checks the command table, the values a run keeps in MA_MAPMGR's static members, the creation of
 * managers with and without a device module, and the default scripts. The static values outlive
 * the test that sets them, so the tests that expect null at the start need a process in which no
 * earlier test has set them. Calls expected to end the process run in the child of a death test,
 * which leaves the parent's values as they were. Tests of the device path first point the module
 * search at the test modules through the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "basmacmdtab.h"
#include "basmamgr.h"
#include "basmatskmgr.h"
#include "pm/pm.h"
#include "port/port_msg.h"

namespace {

// The order is part of what is checked: the word at index i must carry the number i + 1, so
// "create_factory" is 1 and "dump_file" is 81. "exit" is absent because it is registered ahead of
// the table's rows. A word left out would leave a null at the end, which fails the comparison.
const char* const expected_words[81] = {
    "create_factory",
    "delete_factory",
    "create_cct",
    "delete_cct",
    "build_cct",
    "read_cct",
    "write_cct",
    "write_lnm",
    "find_frag",
    "dump_frag",
    "sort_frags_by_name",
    "find_sig",
    "dump_sig",
    "sort_sigs_by_name",
    "sort_loads_by_name",
    "sort_drivers_by_name",
    "dump_cct",
    "simulate_cct",
    "collapse_lut",
    "decompose_lut",
    "add_complex",
    "push_frag",
    "pop_complex",
    "replace_complex",
    "create_doodle",
    "add_doodle_frag",
    "add_doodle_sig",
    "connect_doodle_pin",
    "sort_loads",
    "push_forward",
    "push_backward",
    "push_bufinv",
    "add_buffer",
    "replicate_lut",
    "cover",
    "trim",
    "set_no_clip",
    "trim_frag",
    "trim_sig",
    "trim_anno",
    "add_constant",
    "merge_constants",
    "gather_constants",
    "compact_lut",
    "sort_lut",
    "process_lutmaps",
    "read_qdm",
    "write_qdm",
    "decompose_cct",
    "compact_cct",
    "convert_to_model",
    "convert_to_lut",
    "insert_inverter",
    "abort_on_error",
    "test_error",
    "print_status",
    "logical_drc",
    "cct_summary",
    "timer",
    "read_physical",
    "clone_complex",
    "do_base_guide",
    "guide_report",
    "tie_off",
    "dump_fanin_by_frag",
    "dump_fanin_by_sig",
    "dump_fanout_by_frag",
    "dump_fanout_by_sig",
    "list_sigs_by_type",
    "list_frags_by_type",
    "list_module_ports",
    "mark_frag",
    "clear_marked_frags",
    "current_cct",
    "dumpf",
    "dumps",
    "write_marked_frags",
    "set_frag",
    "set_sig",
    "source",
    "dump_file",
};

const std::string devmod_dir = KOR_BINARY_DIR "/tests/devmod";

// The setting overwrites an earlier value and stays for the rest of the process; the children of
// death tests inherit it.
void use_test_devices() {
    setenv("KOR_DEVICE_PATH", devmod_dir.c_str(), 1);
}

// Any non-null value of the given type, never dereferenced.
template <class T> T* token() {
    // Each type T gets its own static byte, so repeated calls for one type return the same
    // address. The getters can therefore be compared with a fresh call instead of a saved pointer.
    static char storage;
    return reinterpret_cast<T*>(&storage);
}

} // namespace

TEST(CommandTable, HoldsTheCommandsInTheirFixedOrder) {
    auto table = ma_command_table();
    // Stops here on a wrong size, since the loop indexes expected_words by the table's own length.
    ASSERT_EQ(table.size(), 81u);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].number, static_cast<int>(i + 1));
        EXPECT_STREQ(table[i].word, expected_words[i]);
        EXPECT_NE(table[i].create, nullptr) << table[i].word;
    }
}

// Builds the expected list from the table itself, with "exit" in front, and compares it in order
// with what a new manager registers. The script call then shows that a registered command can be
// reached by its word.
TEST(CommandTable, RowsAreRegisteredUnderTheirOwnNamesAfterExit) {
    std::vector<std::string> expected = {"exit"};
    for (const MA_COMMAND_ROW& row : ma_command_table()) {
        TC_TASK* task = row.create();
        EXPECT_STREQ(task->get_name(), row.word);
        // A task made straight from the row belongs to the caller, as no manager has taken it.
        delete task;
        expected.emplace_back(row.word);
    }
    MA_MAPMGR mapmgr;
    EXPECT_EQ(mapmgr.get_tskmgr()->get_task_names(), expected);
    EXPECT_EQ(mapmgr.eval_script("cct_summary 0"), 0);
}

TEST(CommandTable, EveryCommandRefusesTooManyWordsWithItsUsageText) {
    std::set<std::string> words;
    for (const MA_COMMAND_ROW& row : ma_command_table()) {
        // The insertion comes before the skip below, so the words exempt from the argument check
        // are still tested for duplicates.
        EXPECT_TRUE(words.insert(row.word).second) << row.word << " is in the table twice";
        std::string word = row.word;
        // These accept any number of words; the listings check their words when run.
        if (word == "abort_on_error" || word == "test_error" || word == "mark_frag" ||
            word == "list_frags_by_type" || word == "list_sigs_by_type")
            continue;
        SCOPED_TRACE(word);
        std::unique_ptr<TC_TASK> task(row.create());
        std::vector<std::string> texts(12, "1");
        std::vector<char*> argv;
        for (std::string& text : texts)
            argv.push_back(text.data());
        // The closing null follows the convention of main and is not counted in the 12 passed
        // below.
        argv.push_back(nullptr);
        Port_MsgCapture capture;
        EXPECT_EQ(task->parseargs(12, argv.data()), 1);
        // A debug command echoes its line first: "\nCommand: ", one record a word, "\n".
        const auto& records = capture.get_records();
        // Steps past the echo to the first record after it. With the heading at 0, twelve words at
        // 1 to 12 and "\n" at 13, first ends at 14. If the "\n" never comes, first reaches the
        // size and the assertion below fails before anything is read out of range.
        std::size_t first = 0;
        if (!records.empty() && records[0].text == "\nCommand: ")
            while (first < records.size() && records[first++].text != "\n")
                ;
        ASSERT_LT(first, records.size());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(records[first].text.rfind("usage:", 0), 0u);
    }
}

// Runs the same sequence on every value: null leaves it unset, a value sets it, a later null
// neither clears it nor fails, and a second value is fatal even when it equals the first.
TEST(RunContext, EachOnceOnlyValueTakesNullThenAValueAndRefusesASecond) {
    struct Init {
        const char* name;
        std::function<void(bool)> init; // with a value, or null
        std::function<bool()> is_set;
    };
    const std::vector<Init> inits = {
        {"utargs", [](bool v) { MA_MAPMGR::init_utargs(v ? token<UT_CMDARGS>() : nullptr); },
         [] { return MA_MAPMGR::get_utargs() == token<UT_CMDARGS>(); }},
        {"qdm", [](bool v) { MA_MAPMGR::init_qdm(v ? token<Qdm>() : nullptr); },
         [] { return MA_MAPMGR::get_qdm() == token<Qdm>(); }},
        {"prim_design",
         [](bool v) { MA_MAPMGR::init_prim_design(v ? token<Qdh_PrimDesign>() : nullptr); },
         [] { return MA_MAPMGR::get_prim_design() == token<Qdh_PrimDesign>(); }},
        {"prim_view",
         [](bool v) { MA_MAPMGR::init_prim_view(v ? token<Qdh_PrimView>() : nullptr); },
         [] { return MA_MAPMGR::get_prim_view() == token<Qdh_PrimView>(); }},
        {"lnd", [](bool v) { MA_MAPMGR::init_lnd(v ? token<LN_DESIGN>() : nullptr); },
         [] { return MA_MAPMGR::get_lnd() == token<LN_DESIGN>(); }},
        {"guide_lnm", [](bool v) { MA_MAPMGR::init_guide_lnm(v ? token<LN_DESIGN>() : nullptr); },
         [] { return MA_MAPMGR::get_guide_lnm() == token<LN_DESIGN>(); }},
        {"constraints",
         [](bool v) { MA_MAPMGR::init_constraints_manager(v ? token<PC_CONSTMGR>() : nullptr); },
         [] { return MA_MAPMGR::get_constraints_manager() == token<PC_CONSTMGR>(); }},
        {"partname", [](bool v) { MA_MAPMGR::init_partname(v ? "TGOOD" : nullptr); },
         [] {
             // The null test must come first, because building a std::string from a null pointer
             // is undefined.
             return MA_MAPMGR::get_partname() && std::string(MA_MAPMGR::get_partname()) == "TGOOD";
         }},
        {"mrq_stream", [](bool v) { MA_MAPMGR::init_mrq_stream(v ? token<UT_STREAM>() : nullptr); },
         [] { return MA_MAPMGR::get_mrq_stream() == token<UT_STREAM>(); }},
        {"mrq_msgstream",
         [](bool v) { MA_MAPMGR::init_mrq_msgstream(v ? token<Port_MsgStream>() : nullptr); },
         [] { return MA_MAPMGR::get_mrq_msgstream() == token<Port_MsgStream>(); }},
    };
    for (const Init& init : inits) {
        SCOPED_TRACE(init.name);
        EXPECT_FALSE(init.is_set());
        init.init(false);
        EXPECT_FALSE(init.is_set());
        init.init(true);
        EXPECT_TRUE(init.is_set());
        init.init(false);
        EXPECT_TRUE(init.is_set());
        // The exit happens in a child process, so the loop goes on to the next value. The pattern
        // accepts any line number after basmamgr.
        EXPECT_EXIT(init.init(true), ::testing::ExitedWithCode(3),
                    "FATAL\\(2\\): basmamgr:[0-9]+: mapmgr was already initialized\\.");
    }
}

TEST(RunContext, RootNameIsReplacedAndNothingElseIsSetAtStart) {
    EXPECT_EQ(MA_MAPMGR::get_rootname(), nullptr);
    EXPECT_EQ(MA_MAPMGR::get_pmpic(), nullptr);
    EXPECT_EQ(MA_MAPMGR::get_dvkData(), nullptr);
    MA_MAPMGR::init_rootname("first");
    MA_MAPMGR::init_rootname("second");
    EXPECT_STREQ(MA_MAPMGR::get_rootname(), "second");
}

// A null device may be asked for repeatedly: each call gives a separate manager with its own task
// manager, which the caller deletes.
TEST(CreateMapmgr, GenericManagersAreIndependent) {
    MA_MAPMGR* first = MA_MAPMGR::create_mapmgr(nullptr);
    MA_MAPMGR* second = MA_MAPMGR::create_mapmgr(nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->get_tskmgr(), second->get_tskmgr());
    EXPECT_EQ(MA_MAPMGR::get_dvkData(), nullptr);
    delete first;
    delete second;
}

TEST(CreateMapmgr, DeviceModuleGivesItsManagerAndTheGenericPathCloses) {
    use_test_devices();
    PM_PIC pic("TGOOD", 1, 0);
    MA_MAPMGR* mapmgr = MA_MAPMGR::create_mapmgr(&pic);
    ASSERT_NE(mapmgr, nullptr);
    // Compares addresses, so the context must hold the caller's own object and not a copy.
    EXPECT_EQ(MA_MAPMGR::get_pmpic(), &pic);
    ASSERT_NE(MA_MAPMGR::get_dvkData(), nullptr);
    EXPECT_STREQ(MA_MAPMGR::get_dvkData()->get_file(), "mapper.dvk");
    EXPECT_STREQ(mapmgr->get_default_script(), "dev_ping \n");
    {
        Port_MsgCapture capture;
        EXPECT_EQ(mapmgr->eval_default_script(), 0);
        EXPECT_STREQ(mapmgr->get_result(), "pong");
        EXPECT_EQ(capture.get_texts(Port_MsgLevel::Status),
                  std::vector<std::string>{"dev_ping: pong\n"});
    }
    auto names = mapmgr->get_tskmgr()->get_task_names();
    // Guards the step back of three from the end; the device's commands come last in the list.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"dev_ping", "dev_delay", "dev_mffc"}));
    // Once a device manager exists, even a request for a generic one is fatal. It dies in the
    // child, so mapmgr here is still valid to delete.
    EXPECT_EXIT(MA_MAPMGR::create_mapmgr(nullptr), ::testing::ExitedWithCode(3),
                "mapmgr was already initialized\\.");
    delete mapmgr; // through the virtual destructor, into the resident module's code
}

TEST(CreateMapmgr, BrokenDeviceModulesAreFatalWithNoFallback) {
    use_test_devices();
    struct Case {
        const char* part;
        const char* message;
    };
    // The last row expects two messages, the module file that was not found and then the fatal
    // one; part TNOMOD is looked up in lower case, as kordev_tnomod.so.
    const Case cases[] = {
        {"TNOSYM", "FATAL\\(2\\): basmamgr:[0-9]+: Missing mapmgr virtual entry point for PM\\."},
        {"TNULL", "FATAL\\(2\\): basmamgr:[0-9]+: virtual entry point returned NULL mapmgr\\."},
        {"TNOMOD", "kordev_tnomod.so not found.*\n.*Missing mapmgr virtual entry point for PM\\."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        PM_PIC pic(c.part, 1, 0);
        EXPECT_EXIT(MA_MAPMGR::create_mapmgr(&pic), ::testing::ExitedWithCode(3), c.message);
    }
}

TEST(DefaultScript, GenericScriptIsTheWritablePointersText) {
    MA_MAPMGR mapmgr;
    EXPECT_STREQ(mapmgr.get_default_script(),
                 "set factory_tag [create_factory] \nset cct_tag [create_cct $factory_tag] \n"
                 "read_qdm $cct_tag \nwrite_qdm $cct_tag \ndelete_cct $cct_tag \n"
                 "delete_factory $factory_tag \n");
    // The pointer is global, so it is put back at the end for later users. The checks in between
    // are EXPECTs, which do not return early and skip that.
    const char* saved = mapmgr_default_script;
    mapmgr_default_script = "set ran yes \nnosuch_command \n";
    EXPECT_NE(mapmgr.eval_default_script(), 0);
    EXPECT_STREQ(mapmgr.get_result(), "invalid command name \"nosuch_command\"");
    // The first line of the failed script keeps its effect: its variable is still readable in the
    // same manager.
    EXPECT_EQ(mapmgr.eval_script("set ran"), 0);
    EXPECT_STREQ(mapmgr.get_result(), "yes");
    mapmgr_default_script = saved;
}

// Running "exit" only marks the task manager as done; the process goes on, which is why the last
// check can run.
TEST(DefaultScript, TaskManagersOwnScriptIsExit) {
    MA_TSKMGR tskmgr;
    EXPECT_STREQ(tskmgr.get_default_script(), "exit \n");
    EXPECT_FALSE(tskmgr.is_done());
    EXPECT_EQ(tskmgr.eval_default_script(), 0);
    EXPECT_TRUE(tskmgr.is_done());
}
