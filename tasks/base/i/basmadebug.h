// The debug commands' shared state, their dump file and their common steps, and
// the commands that manage the state: dump_file, current_cct, mark_frag,
// clear_marked_frags and write_marked_frags.
//
// Every text a debug command prints is a status message on unit basmadebug; while
// the dump-file switch is on, the same text (or the text the command gives) is
// appended to the dump file, which is opened and closed around each piece of
// writing so that it can be read at any time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "basmatask.h"
#include "port/port_msg.h"
#include "ut/ut_stream.h"

class MM_CCT;
class MM_FRAG;
class MM_SIG;

// Process-wide: shared by the debug commands of every map manager.
struct MA_DEBUG_STATE {
    std::int32_t current_cct_tag = 1;
    bool dump_to_file = false;
    MA_NAME_ARG dump_file;                   // path of the dump file
    std::unordered_set<std::int32_t> marked; // marked frag tags
    bool mark_frags = false;                 // -m of the running fan command
    bool dump_entire_cone = false;           // -c of the running fan command
};

// Made on first use, never freed.
MA_DEBUG_STATE& ma_debug_state();

// The current circuit; null when its tag is 0 or names no circuit.
MM_CCT* ma_current_cct();

// The name a debug text shows: an object without a name shows as "NULL".
const char* ma_debug_name(const char* name);

// The text of a frag or signal for the dump file: its dump block without the
// leading line end.
std::string ma_debug_text(const MM_FRAG* frag);
std::string ma_debug_text(const MM_SIG* sig);

// The status echo of a debug command's line.
void ma_debug_echo(int argc, char** argv);

// One piece of writing: every debug text goes through it. Until open() binds the
// dump file (only while the switch is on), texts go to the status messages alone.
class MA_DEBUG_OUT {
public:
    MA_DEBUG_OUT() = default;
    ~MA_DEBUG_OUT() { close(); }
    MA_DEBUG_OUT(const MA_DEBUG_OUT&) = delete;
    MA_DEBUG_OUT& operator=(const MA_DEBUG_OUT&) = delete;

    // While the switch is on, opens the dump file with the access; false, after the
    // status "cannot open dump file!" when reporting, if it cannot be opened.
    bool open(UT_STREAM::Access access = UT_STREAM::APPEND, bool report = true);
    void close();
    bool is_open() const { return stream_ != nullptr; }

    // The status text; the file gets the same text.
    void say(const char* fmt, ...) PORT_PRINTF(2, 3);
    // The status text that ends a command's output; the file gets one more line end.
    void say_end(const char* fmt, ...) PORT_PRINTF(2, 3);
    // The status text, with another text for the file.
    void say_file(const std::string& file_text, const char* fmt, ...) PORT_PRINTF(3, 4);
    // Text for the file alone.
    void file(const std::string& text);

private:
    void emit(const std::string& status, const std::string& file_text);

    std::unique_ptr<UT_STREAM> stream_;
};

// A registered debug command: parseargs echoes the command line and mirrors it into
// the dump file, execute opens the dump file first; both fail when it cannot be opened.
class MA_DEBUG_TASK : public MA_TASK {
public:
    int parseargs(int argc, char** argv) override;
    int execute() override;

protected:
    // "invalid circuit tag!" when there is no current circuit; the file text ends
    // the command unless told otherwise.
    static MM_CCT* current_cct_or_say(MA_DEBUG_OUT& out, bool end_line = true);
    // The last usage line of most debug commands.
    static void say_current_tag(MA_DEBUG_OUT& out);

    virtual int parse(int argc, char** argv, MA_DEBUG_OUT& out) = 0;
    virtual int run(MA_DEBUG_OUT& out) = 0;
};

// `dump_file <state> [<filename>]`: switches the dump file on (starting it afresh)
// or off.
class MA_DUMP_FILE_TASK : public MA_TASK {
public:
    const char* get_name() override { return "dump_file"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    void say_usage();

    MA_NAME_ARG state_text_;
};

// `current_cct <cct_tag>`: the circuit the debug commands work on.
class MA_CURRENT_CCT_TASK : public MA_DEBUG_TASK {
public:
    const char* get_name() override { return "current_cct"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;

    std::int32_t cct_tag_ = 0;
};

// `mark_frag [<frag_list>] | [-p]`: marks frags by tag or name pattern, or lists the
// marks. Constructing it starts an empty set of marks.
class MA_MARK_FRAG_TASK : public MA_DEBUG_TASK {
public:
    MA_MARK_FRAG_TASK();
    const char* get_name() override { return "mark_frag"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;
    bool add_matches(const char* pattern, MA_DEBUG_OUT& out);
    void list_marks(const MM_CCT* cct, MA_DEBUG_OUT& out) const;

    std::vector<std::int32_t> pending_;
    bool print_ = false;
};

// `clear_marked_frags`: removes every mark.
class MA_CLEAR_MARKED_FRAGS_TASK : public MA_DEBUG_TASK {
public:
    const char* get_name() override { return "clear_marked_frags"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;
};

// `write_marked_frags <file_name>`: not available; fails with -1 without opening
// the dump file.
class MA_WRITE_MARKED_FRAGS_TASK : public MA_DEBUG_TASK {
public:
    const char* get_name() override { return "write_marked_frags"; }
    int execute() override;

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;

    MA_NAME_ARG file_name_;
};
