// The debug commands' shared state and dump file, and the commands that manage them.
#include "basmadebug.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmsig.h"
#include "basmmtoken.h"
#include "basmmwalk.h"
#include "port/port_file.h"
#include "ut/ut_str.h"
#include "ut/ut_strobj.h"
#include "ut/vorform.h"

// Holds the process-wide state of the debug commands (current circuit tag, marked frags, dump
// switch and file name) and the output object that sends text to the status messages and, when a
// stream is open, to the dump file. An ordinary command goes through MA_DEBUG_TASK: parseargs
// echoes the words, opens the output and calls parse, then execute opens a new output and calls
// run. The dump_file command replaces both steps, because it changes the very switch and name that
// open relies on. The current tag and the marks outlive a command, so later commands build on
// earlier ones.
static const char KOR_UNIT[] = "basmadebug";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmadebug_msg_init;
static Port_FileInit basmadebug_file_init;
static UT_StreamInit basmadebug_stream_init;

static const int dump_file_bufsize = 4096;

MA_DEBUG_STATE& ma_debug_state() {
    // Made on first use and never deleted, so the state is usable during static construction and
    // destruction alike.
    static MA_DEBUG_STATE* state = new MA_DEBUG_STATE;
    return *state;
}

MM_CCT* ma_current_cct() {
    // The state keeps a tag and not a pointer, so every call looks the circuit up anew; zero means
    // that none is chosen.
    const std::int32_t tag = ma_debug_state().current_cct_tag;
    return tag ? MM_CCT::find_cct_by_tag(tag) : nullptr;
}

const char* ma_debug_name(const char* name) {
    return name ? name : "NULL";
}

template <class OBJ> static std::string text_of(const OBJ* obj) {
    UT_STROBJ text;
    {
        // The inner block flushes and destroys the token stream before the string is read, so no
        // text is left behind in the stream.
        MM_TOKEN_STREAM ts(&text);
        obj->write(&ts);
        ts.flush();
    }
    return text.get_text();
}

std::string ma_debug_text(const MM_FRAG* frag) {
    return text_of(frag);
}

std::string ma_debug_text(const MM_SIG* sig) {
    return text_of(sig);
}

// ---- the dump file

bool MA_DEBUG_OUT::open(UT_STREAM::Access access, bool report) {
    // True means that the command may go on, not that a file is open: with the switch off there is
    // no stream, and file output is dropped.
    MA_DEBUG_STATE& state = ma_debug_state();
    if (!state.dump_to_file)
        return true;
    auto stream = std::make_unique<UT_STREAM>(access, dump_file_bufsize);
    if (!Port_File::open_whole(state.dump_file.get(), stream.get())) {
        if (report)
            KOR_MSG->issueStatus("cannot open dump file!\n");
        return false;
    }
    // The stream becomes a member only once the open succeeded, so file never writes to one that
    // failed to open.
    stream_ = std::move(stream);
    return true;
}

void MA_DEBUG_OUT::close() {
    // A second close, or one without an open, does nothing.
    if (!stream_)
        return;
    Port_File::close(stream_.get());
    stream_.reset();
}

void MA_DEBUG_OUT::say(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    emit(text, text);
}

void MA_DEBUG_OUT::say_end(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    // The extra line end goes to the file alone and sets off each command's block: "frag(s)
    // marked!" ends with one line end in the status output and two in the file.
    emit(text, text + "\n");
}

void MA_DEBUG_OUT::say_file(const std::string& file_text, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    emit(text, file_text);
}

void MA_DEBUG_OUT::file(const std::string& text) {
    if (stream_)
        stream_->write(text.data(), text.size());
}

void MA_DEBUG_OUT::emit(const std::string& status, const std::string& file_text) {
    // The text is passed as an argument and not as the format, so a percent sign in a frag or file
    // name prints as it stands.
    KOR_MSG->issueStatus("%s", status.c_str());
    file(file_text);
}

// ---- the shared steps

void ma_debug_echo(int argc, char** argv) {
    // Echoes to the status output only; parseargs writes the file's copy itself once the file is
    // open.
    KOR_MSG->issueStatus("\nCommand: ");
    for (int i = 0; i < argc; ++i)
        KOR_MSG->issueStatus("%s ", argv[i]);
    KOR_MSG->issueStatus("\n");
}

int MA_DEBUG_TASK::parseargs(int argc, char** argv) {
    ma_debug_echo(argc, argv);
    MA_DEBUG_OUT out;
    // A dump file that cannot be opened stops the command before its words are parsed.
    if (!out.open())
        return 1;
    std::string line = "Command: ";
    for (int i = 0; i < argc; ++i)
        line.append(argv[i]).append(" ");
    out.file(line + "\n");
    return parse(argc, argv, out);
}

int MA_DEBUG_TASK::execute() {
    MA_DEBUG_OUT out;
    if (!out.open())
        return 1;
    return run(out);
}

MM_CCT* MA_DEBUG_TASK::current_cct_or_say(MA_DEBUG_OUT& out, bool end_line) {
    MM_CCT* cct = ma_current_cct();
    if (!cct) {
        // Callers choose whether the message also ends the command's block in the file; the
        // mark_frag steps pass false.
        if (end_line)
            out.say_end("invalid circuit tag!\n");
        else
            out.say("invalid circuit tag!\n");
    }
    return cct;
}

void MA_DEBUG_TASK::say_current_tag(MA_DEBUG_OUT& out) {
    out.say_end("<cct_tag> is currently %i\n", ma_debug_state().current_cct_tag);
}

// ---- dump_file

static const char dump_file_usage[] = "usage: dump_file <state> [<filename>]\n";
int MA_DUMP_FILE_TASK::parseargs(int argc, char** argv) {
    ma_debug_echo(argc, argv);
    MA_DEBUG_STATE& state = ma_debug_state();
    if (argc < 2 || argc > 3) {
        say_usage();
        return 1;
    }
    // The switch changes before the rest of the words are checked.
    state_text_.set(argv[1]);
    // So "dump_file on" without a name turns the switch on and still returns 1, and "dump_file off
    // x" turns it off and returns 1.
    if (UT_STR::Compare(argv[1], "on") == 0) {
        state.dump_to_file = true;
    } else if (UT_STR::Compare(argv[1], "off") == 0) {
        state.dump_to_file = false;
    } else {
        // The unknown word was stored above; it is replaced by the real state so that the usage
        // text does not report it as current.
        state_text_.set(state.dump_to_file ? "on" : "off");
        say_usage();
        return 1;
    }
    MA_DEBUG_OUT out;
    if (state.dump_to_file && argc == 3) {
        // Only the name is recorded here; the file is created in execute.
        state.dump_file.set(argv[2]);
        return 0;
    }
    if (state.dump_to_file) {
        out.say("file name missing!\n");
        return 1;
    }
    if (argc == 3) {
        out.say("too many arguments!\n");
        return 1;
    }
    return 0;
}

void MA_DUMP_FILE_TASK::say_usage() {
    const MA_DEBUG_STATE& state = ma_debug_state();
    if (!state_text_.is_set())
        state_text_.set(state.dump_to_file ? "on" : "off");
    // This output is never opened, so the usage text goes to the status output alone.
    MA_DEBUG_OUT out;
    out.say("%s", dump_file_usage);
    out.say("<state> may be either \"on\" or \"off\"\n");
    out.say("<filename> is the path of the dumpfile from the current directory\n");
    out.say("----------------------------------------------\n");
    out.say("<state> is currently \"%s\"\n", state_text_.get());
    if (state.dump_file.is_set())
        out.say("<filename> is currently \"%s\"\n", state.dump_file.get());
}

int MA_DUMP_FILE_TASK::execute() {
    MA_DEBUG_STATE& state = ma_debug_state();
    MA_DEBUG_OUT out;
    if (!state.dump_file.is_set()) {
        out.say("unspecified dump file!\n");
        return 1;
    }
    if (!state.dump_to_file) {
        // Turning the dump off also drops the name; turning it on again takes a new one from the
        // command line.
        state.dump_file.set(nullptr);
        return 0;
    }
    // NEW_FILE begins the dump afresh with the heading below.
    if (!out.open(UT_STREAM::NEW_FILE))
        return 1;
    out.file("\nMAPMGR INTERACTIVE MODE DUMPFILE...\n\n");
    return 0;
}

// ---- current_cct

static const char current_cct_usage[] = "usage: current_cct <cct_tag>\n";
int MA_CURRENT_CCT_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    if (argc != 2 || !parse_number(argv[1], cct_tag_)) {
        out.say("%s", current_cct_usage);
        say_current_tag(out);
        return 1;
    }
    return 0;
}

int MA_CURRENT_CCT_TASK::run(MA_DEBUG_OUT& out) {
    // The tag is stored only after a circuit was found for it, so a failed command leaves the
    // previous choice in place.
    if (!find_cct(cct_tag_)) {
        out.say_end("invalid circuit tag!\n");
        return 1;
    }
    ma_debug_state().current_cct_tag = cct_tag_;
    out.say_end("circuit tag set to %i\n", cct_tag_);
    return 0;
}

// ---- mark_frag

MA_MARK_FRAG_TASK::MA_MARK_FRAG_TASK() {
    // Constructing the task empties the shared marks, so they build up only across runs of one
    // task object; a second object would wipe them.
    ma_debug_state().marked.clear();
}

static const char mark_frag_usage[] = "usage: mark_frag [<frag_list>] | [-p]\n";
int MA_MARK_FRAG_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    if (argc < 2) {
        out.say("%s", mark_frag_usage);
        out.say("<frag_list> can be any number of frag names and tags\n");
        out.say("<cct_tag> is currently %i\n", ma_debug_state().current_cct_tag);
        out.say_end("-p option prints out all currently marked frags\n");
        return 1;
    }
    // Tags left by an earlier parse, including one that failed halfway, must not be marked by the
    // next run.
    pending_.clear();
    // The option counts only as the first word, and words after it are ignored; in a later
    // position it is treated as a name pattern.
    print_ = UT_STR::Compare(argv[1], "-p") == 0;
    if (print_)
        return 0;
    for (int i = 1; i < argc; ++i) {
        std::int32_t tag = 0;
        // Numbers are taken without a lookup, and run checks them against the circuit; tags found
        // by name come from the circuit itself.
        if (parse_number(argv[i], tag))
            pending_.push_back(tag);
        else if (!add_matches(argv[i], out))
            return 1;
    }
    return 0;
}

// Adds the tags of the current circuit's frags whose names match the pattern.
bool MA_MARK_FRAG_TASK::add_matches(const char* pattern, MA_DEBUG_OUT& out) {
    const MM_CCT* cct = current_cct_or_say(out, false);
    if (!cct)
        return false;
    // The size beforehand shows whether this pattern added anything: with two tags already
    // pending, a pattern that matches nothing leaves two, and the command fails even though
    // earlier words matched.
    const std::size_t before = pending_.size();
    for (MM_FRAG* f : mm_frags(cct))
        if (UT_STR::Match(f->get_name(), pattern))
            pending_.push_back(f->get_tag());
    if (pending_.size() > before)
        return true;
    out.say_end("no frags matching %s!\n", pattern);
    return false;
}

int MA_MARK_FRAG_TASK::run(MA_DEBUG_OUT& out) {
    const MM_CCT* cct = current_cct_or_say(out, false);
    if (!cct)
        return 1;
    if (print_) {
        list_marks(cct, out);
        print_ = false;
        return 0;
    }
    // Every tag is checked before any is marked, so the command is all or nothing: for 4, 9 and 12
    // with no frag 9, neither 4 nor 12 gets marked.
    for (std::int32_t tag : pending_) {
        if (!cct->find_frag_by_tag(tag)) {
            out.say_end("%i is an invalid frag tag!\n", tag);
            return 1;
        }
    }
    ma_debug_state().marked.insert(pending_.begin(), pending_.end());
    out.say_end("frag(s) marked!\n");
    return 0;
}

// The marks in ascending tag order; a mark whose frag the circuit lacks shows "<none>".
void MA_MARK_FRAG_TASK::list_marks(const MM_CCT* cct, MA_DEBUG_OUT& out) const {
    const auto& marked = ma_debug_state().marked;
    // Sorting works on a copy, so listing leaves the marks as they are. Marks hold bare tags, so
    // after a change of circuit the same tag may show another frag's name.
    std::vector<std::int32_t> tags(marked.begin(), marked.end());
    std::sort(tags.begin(), tags.end());
    out.say("listing all marked frags...\n\n");
    for (std::int32_t tag : tags) {
        const MM_FRAG* frag = cct->find_frag_by_tag(tag);
        out.say("%i - %s\n", tag, frag ? ma_debug_name(frag->get_name()) : "<none>");
    }
    out.file("\n");
}

// ---- clear_marked_frags

static const char clear_marked_frags_usage[] = "usage: clear_marked_frags\n";
int MA_CLEAR_MARKED_FRAGS_TASK::parse(int argc, char**, MA_DEBUG_OUT& out) {
    if (argc != 1) {
        out.say_end("%s", clear_marked_frags_usage);
        return 1;
    }
    return 0;
}

int MA_CLEAR_MARKED_FRAGS_TASK::run(MA_DEBUG_OUT& out) {
    // Needs no current circuit, and clearing when nothing is marked also succeeds.
    ma_debug_state().marked.clear();
    out.say_end("all marked frags have been cleared!\n");
    return 0;
}

// ---- write_marked_frags

static const char write_marked_frags_usage[] = "usage: write_marked_frags <file_name>\n";
int MA_WRITE_MARKED_FRAGS_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    if (argc != 2) {
        out.say_end("%s", write_marked_frags_usage);
        return 1;
    }
    file_name_.set(argv[1]);
    return 0;
}

int MA_WRITE_MARKED_FRAGS_TASK::execute() {
    MA_DEBUG_OUT no_file;
    return run(no_file);
}

int MA_WRITE_MARKED_FRAGS_TASK::run(MA_DEBUG_OUT&) {
    Port_MsgManData::debugStub("need to port MA_WRITE_MARKED_FRAGS_TASK::execute() to Qdm\n");
    return -1;
}
