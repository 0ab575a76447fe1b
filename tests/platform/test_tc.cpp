/*
 * Runs short Tcl scripts through a TC_TSKMGR and checks how the outcome of a task reaches the
 * script: the Tcl code, the result text, the error information and the order of output. A test
 * sets the fields of a ScriptedTask, registers it under a command name and evaluates text that
 * calls it. The manager then calls parseargs and, if that returns 0, execute. The test keeps its
 * raw pointer to the task, so it can read the recorded words and counts after the call or change
 * the outcome before the next one.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <tcl.h>
#include <unistd.h>

#include "port/port_msg.h"
#include "tc/tc_task.h"
#include "test_files.h"

namespace {

// A task whose outcome each test sets: parse status, execute status, result.
class ScriptedTask : public TC_TASK {
public:
    // The name is kept as a pointer, not copied, so it must outlive the task; the tests pass
    // string literals.
    explicit ScriptedTask(const char* name) : name_(name) {}
    const char* get_name() override { return name_; }
    int parseargs(int argc, char** argv) override {
        ++parses;
        // Copies the words, so a test can still compare them after the manager's argument array is
        // gone.
        words.assign(argv, argv + argc);
        // Reads one element past the last word: the array must be terminated by a null pointer, as
        // a C main's is.
        last_is_null = argv[argc] == nullptr;
        // Both texts are handed over before the status is returned, so they are in place whether
        // the call then fails in parsing or in execution.
        if (error_info)
            set_error_info(error_info);
        if (usage_info)
            set_usage_info(usage_info);
        return parse_status;
    }
    int execute() override {
        ++executes;
        // The message goes out through the message manager and leaves the task's result alone.
        // Whether the call fails still depends on execute_status.
        if (error_message)
            Port_MsgManData::createObject("Korlib", "testtc", 1, "")
                ->issueError("%s", error_message);
        if (long_result)
            set_long_result(*long_result);
        if (string_result)
            set_string_result(string_result);
        return execute_status;
    }

    int parse_status = 0;
    int execute_status = 0;
    // A pointer rather than a value, so that null can mean "sets no result" and a result of 0
    // remains possible.
    const long* long_result = nullptr;
    const char* string_result = nullptr;
    const char* error_info = nullptr;
    const char* usage_info = nullptr;
    const char* error_message = nullptr;
    int parses = 0;
    int executes = 0;
    std::vector<std::string> words;
    bool last_is_null = false;

private:
    const char* name_;
};

// Takes the text by value, which gives eval a writable, null-terminated buffer of its own even
// when the caller passes a literal.
int eval_text(TC_TSKMGR& mgr, std::string text) {
    return mgr.eval(text.data());
}

} // namespace

TEST(TaskManager, TaskOutcomesGiveTclCodeAndResultText) {
    static const long seven = 7;
    struct Case {
        const char* what;
        int parse_status;
        int execute_status;
        const long* long_result;
        const char* string_result;
        int code;
        const char* result;
        int executes;
    };
    // A nonzero status from either step becomes TCL_ERROR. In the last row the task's text is
    // still the result, so a refusal can carry its reason.
    const Case cases[] = {
        {"parse fails", 1, 0, nullptr, nullptr, TCL_ERROR, "", 0},
        {"long result", 0, 0, &seven, nullptr, TCL_OK, "7", 1},
        {"no result", 0, 0, nullptr, nullptr, TCL_OK, "", 1},
        {"refusal text", 0, 1, nullptr, "no such frag", TCL_ERROR, "no such frag", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TC_TSKMGR mgr;
        auto* task = new ScriptedTask("probe");
        task->parse_status = c.parse_status;
        task->execute_status = c.execute_status;
        task->long_result = c.long_result;
        task->string_result = c.string_result;
        mgr.add_task("probe", task);
        // The leading set leaves "12" as the interpreter's result. The rows that expect ""
        // therefore also show that a task without a result clears what an earlier command left.
        EXPECT_EQ(eval_text(mgr, "set before 12\nprobe a {b c}"), c.code);
        EXPECT_STREQ(mgr.get_result(), c.result);
        EXPECT_EQ(task->executes, c.executes);
        // Braces group "b c" into one word, so the task sees three words, the command name first.
        // This holds for the parse failure too, since the words are recorded before the status is
        // returned.
        EXPECT_EQ(task->words, (std::vector<std::string>{"probe", "a", "b c"}));
        EXPECT_TRUE(task->last_is_null);
        // Once the call is over the task no longer holds its result, so a later call cannot hand
        // out an old one.
        EXPECT_FALSE(task->has_result());
    }
}

TEST(TaskManager, UnknownWordsAndRemovedBuiltinsAreInvalidCommands) {
    TC_TSKMGR mgr;
    // exit and source are ordinary Tcl commands, but here they must answer exactly like a word
    // that was never registered.
    for (const char* word : {"nosuch", "exit", "source"}) {
        EXPECT_NE(eval_text(mgr, word), TCL_OK);
        EXPECT_EQ(std::string(mgr.get_result()),
                  std::string("invalid command name \"") + word + "\"");
    }
    // An unbalanced brace is reported by Tcl's own parser, with a different text from that of an
    // unknown command.
    EXPECT_NE(eval_text(mgr, "set x {"), TCL_OK);
    EXPECT_STREQ(mgr.get_result(), "missing close-brace");
}

TEST(TaskManager, ResultsFeedVariablesAndAScriptStopsAtItsFirstFailure) {
    TC_TSKMGR mgr;
    static const long tag = 41;
    auto* make = new ScriptedTask("make");
    make->long_result = &tag;
    auto* fail = new ScriptedTask("fail");
    fail->execute_status = 1;
    mgr.add_task("make", make);
    mgr.add_task("fail", fail);
    // The long 41 becomes the text "41" through [make] and reaches fail by way of $t. The failure
    // ends the script, so the make on the third line does not run and its count stays at 1.
    EXPECT_EQ(eval_text(mgr, "set t [make]\nfail $t\nmake"), TCL_ERROR);
    EXPECT_EQ(fail->words, (std::vector<std::string>{"fail", "41"}));
    // No result text, but the error information names the command.
    EXPECT_STREQ(mgr.get_result(), "");
    // The trace quotes the command as written, "$t" and not "41". It begins with a newline because
    // the result text in front of it is empty.
    EXPECT_STREQ(mgr.get_error_info(), "\n    while executing\n\"fail $t\"");
    EXPECT_EQ(make->executes, 1);
    // catch turns the failure into an ordinary result, so the script goes on and ends with the
    // result of make.
    EXPECT_EQ(eval_text(mgr, "catch {fail}\nmake"), TCL_OK);
    EXPECT_STREQ(mgr.get_result(), "41");
}

// A task's explanation joins the error information of a failure that has no
// text of its own, and only of that call; its usage only when no error message
// explained the failure either.
TEST(TaskManager, ErrorInfoExplainsAFailureWithoutAText) {
    // Tcl writes "invoked from within" once error information exists already, and "while
    // executing" when the command is the first entry. The task's own text therefore changes the
    // line that follows it.
    const char* usage_trace = "\n    (usage: probe)\n    invoked from within\n\"probe\"";
    const char* plain_trace = "\n    while executing\n\"probe\"";
    struct Case {
        const char* what;
        const char* error_info;
        const char* error_message;
        int execute_status;
        const char* string_result;
        const char* info; // null: success
    };
    const Case cases[] = {
        {"usage for a failure without a text", nullptr, nullptr, 1, nullptr, usage_trace},
        {"no usage after an error message", nullptr, "refused\n", 1, nullptr, plain_trace},
        {"the task's own explanation first", "    (the reason)", "refused\n", 1, nullptr,
         "\n    (the reason)\n    invoked from within\n\"probe\""},
        {"a failure with a text", "    (the reason)", nullptr, 1, "refused",
         "refused\n    while executing\n\"probe\""},
        {"success", nullptr, nullptr, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TC_TSKMGR mgr;
        auto* task = new ScriptedTask("probe");
        task->usage_info = "    (usage: probe)";
        task->error_info = c.error_info;
        task->error_message = c.error_message;
        task->execute_status = c.execute_status;
        task->string_result = c.string_result;
        mgr.add_task("probe", task);
        Port_MsgCapture capture;
        EXPECT_EQ(eval_text(mgr, "probe"), c.info ? TCL_ERROR : TCL_OK);
        if (c.info) {
            EXPECT_STREQ(mgr.get_error_info(), c.info);
        }
        // The next call starts without them.
        task->usage_info = task->error_info = task->error_message = task->string_result = nullptr;
        // This call fails with no text from any source. Anything kept from the first call, such as
        // a usage line or the fact that a message was issued, would show up as a difference from
        // plain_trace.
        task->execute_status = 1;
        EXPECT_EQ(eval_text(mgr, "probe"), TCL_ERROR);
        EXPECT_STREQ(mgr.get_error_info(), plain_trace);
    }
}

TEST(TaskManager, AReplacedTaskIsKeptAndTheNewOneRuns) {
    TC_TSKMGR mgr;
    auto* first = new ScriptedTask("probe");
    auto* second = new ScriptedTask("probe");
    mgr.add_task("probe", first);
    mgr.add_task("probe", second);
    EXPECT_EQ(eval_text(mgr, "probe"), TCL_OK);
    EXPECT_EQ(first->parses, 0);
    EXPECT_EQ(second->parses, 1);
    // The replaced task stays in the list, so the name appears twice although only the second task
    // answers to it.
    EXPECT_EQ(mgr.get_task_names(), (std::vector<std::string>{"probe", "probe"}));
}

TEST(TaskManager, ScriptFileIsEvaluatedAndAMissingOneFails) {
    TC_TSKMGR mgr;
    std::string path = kor_test::shared_temp_path("tc_script.tcl");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("set a 3\nexpr {$a * 2}\n", f);
    // Closing the file writes out the buffered script before the manager opens it by name.
    std::fclose(f);
    EXPECT_EQ(mgr.eval_script_file(path.data()), TCL_OK);
    // The result of a file is that of its last command, 3 * 2 here.
    EXPECT_STREQ(mgr.get_result(), "6");
    std::string missing = ::testing::TempDir() + "no_such_script.tcl";
    EXPECT_NE(mgr.eval_script_file(missing.data()), TCL_OK);
    EXPECT_NE(std::string(mgr.get_result()).find("couldn't read file"), std::string::npos);
    // No command ran: the error information is the result text alone.
    EXPECT_EQ(std::string(mgr.get_error_info()), mgr.get_result());
}

TEST(TaskManager, PutsAndTaskOutputKeepCallOrder) {
    TC_TSKMGR mgr;
    struct Speaker : ScriptedTask {
        Speaker() : ScriptedTask("speak") {}
        int execute() override {
            // This output does not pass through Tcl's stdout channel as puts does. The expected
            // order holds only if neither path holds text back while the other writes.
            Port_MsgManData::debugStub("from task\n");
            return 0;
        }
    };
    mgr.add_task("speak", new Speaker);
    testing::internal::CaptureStdout();
    EXPECT_EQ(eval_text(mgr, "puts one\nspeak\nputs two"), TCL_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\nfrom task\ntwo\n");
}

TEST(TaskManager, FatalInsideATaskStillWritesEarlierPutsOutput) {
    std::string path = kor_test::shared_temp_path("tc_fatal_out.txt");
    // The block runs in a child process that ends inside the task. Redirecting descriptor 1 there
    // leaves this process's output alone, and the file carries the text back.
    EXPECT_EXIT(
        {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            TC_TSKMGR mgr;
            struct Dying : ScriptedTask {
                Dying() : ScriptedTask("die") {}
                int execute() override {
                    // execute has no return statement because issueFatal ends the process, with
                    // exit code 3 for the level 2 given here.
                    Port_MsgManData::createObject("Korlib", "tctest", 1, "1.0")
                        ->issueFatal(2, "stop\n");
                }
            };
            mgr.add_task("die", new Dying);
            std::string text = "puts -nonewline kept\ndie";
            mgr.eval(text.data());
        },
        ::testing::ExitedWithCode(3), "FATAL\\(2\\): tctest:1: stop");
    // The text was put without a newline just before the fatal message, so it could still be in a
    // buffer at that moment. It is found here only if the fatal exit wrote it out.
    std::ifstream in(path);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(out, "kept");
}

TEST(TaskManager, AfterCommandHookSeesEveryCallWhateverItsStatus) {
    TC_TSKMGR mgr;
    auto* ok = new ScriptedTask("ok");
    auto* refused = new ScriptedTask("refused");
    refused->parse_status = 1;
    auto* failed = new ScriptedTask("failed");
    failed->execute_status = 1;
    mgr.add_task("ok", ok);
    mgr.add_task("refused", refused);
    mgr.add_task("failed", failed);
    std::vector<std::string> seen;
    mgr.set_after_command_hook([&seen](TC_TASK& task) { seen.push_back(task.get_name()); });
    // The catches let the script run on past a parse failure and an execute failure. catch and set
    // are Tcl's own commands, so they leave no entry in seen.
    EXPECT_EQ(eval_text(mgr, "ok; catch refused; catch failed; set x 1; ok"), TCL_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"ok", "refused", "failed", "ok"}));
}
