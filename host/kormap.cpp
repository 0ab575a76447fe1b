// The host mapping program: reads the command line, registers the run's
// context with the map manager, obtains a manager (the generic one, or a
// device module's) and has it evaluate the default script, a script file or
// commands typed on standard input.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "basmamgr.h"
#include "pm/pm.h"
#include "port/port_file.h"
#include "port/port_msg.h"
#include "qdh/qdh_logical.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm.h"
#include "qdm/qdm_kinds.h"
#include "ut/ut_cmdargs.h"
#include "ut/ut_str.h"
#include "ut/ut_stream.h"

static Port_MsgDispatcherInit kormap_msg_init;

namespace {

const char usage_text[] =
    "Usage: kormap [options] [mapper switches]\n"
    "  -s, --script FILE    evaluate FILE instead of the default script\n"
    "  -i, --interactive    read commands from standard input\n"
    "      --device PART    obtain the map manager from the device module of PART's family\n"
    "      --part PART      part name of the run (default: the --device part)\n"
    "      --design FILE    open FILE as the logical design and register it\n"
    "      --output OUT     with --design: save the database as OUT (default: <design base "
    "name>_map.qdb\n"
    "                       in the current folder); the design file itself is never written\n"
    "      --report FILE    also write every message to FILE\n"
    "  -h, --help           print this text and exit\n"
    "      --version        print the version and exit\n"
    "Mapper switches (-cl N, -cm MODE, -k N, -cf N, -u, -gf FILE, -fp ..., -gm MODE) go to the "
    "commands.\n"
    "An option given twice is a usage error.\n"
    "Exit status: 0 success; 1 a command or the script failed, or the result could not be saved;\n"
    "2 usage error; 3 a fatal message ended the run; 4 the run was aborted after errors.\n"
    "A run that ends with status 1, 3 or 4 saves no result.\n";

const char version_text[] = "kormap 1.0\n";

struct HostOptions {
    const char* script = nullptr;
    bool interactive = false;
    const char* device = nullptr;
    const char* part = nullptr;
    const char* design = nullptr;
    const char* output = nullptr;
    const char* report = nullptr;
    bool help = false;
    bool version = false;
};

// What the words after a mapper switch must be.
enum class SwitchArgs { None, Number, Word, Any };

struct MapperSwitch {
    const char* name;
    SwitchArgs args;
};

const MapperSwitch mapper_switches[] = {
    {"-cl", SwitchArgs::Number}, {"-cm", SwitchArgs::Word}, {"-k", SwitchArgs::Number},
    {"-cf", SwitchArgs::Number}, {"-u", SwitchArgs::None},  {"-gf", SwitchArgs::Word},
    {"-fp", SwitchArgs::Any},    {"-gm", SwitchArgs::Word},
};

const MapperSwitch* find_mapper_switch(const char* word) {
    for (const MapperSwitch& sw : mapper_switches)
        if (std::strcmp(sw.name, word) == 0)
            return &sw;
    return nullptr;
}

bool is_short_number(const char* word) {
    long value = 0;
    return UT_STR::StrToL(word, value) && value >= -32768 && value <= 32767;
}

// The problem with one switch's words, or an empty text.
std::string check_switch_args(const MapperSwitch& sw, const std::vector<const char*>& words) {
    std::string name = sw.name;
    switch (sw.args) {
    case SwitchArgs::None:
        return words.empty() ? "" : name + " takes no argument";
    case SwitchArgs::Number:
        if (words.size() == 1 && is_short_number(words[0]))
            return "";
        return name + " needs one integer from -32768 to 32767";
    case SwitchArgs::Word:
        return words.size() == 1 ? "" : name + " needs one word";
    case SwitchArgs::Any:
        return "";
    }
    return "";
}

// The host option's value member, or null when the word is no valued host option.
const char** valued_option(std::string_view word, HostOptions& opts) {
    if (word == "-s" || word == "--script")
        return &opts.script;
    if (word == "--device")
        return &opts.device;
    if (word == "--part")
        return &opts.part;
    if (word == "--design")
        return &opts.design;
    if (word == "--output")
        return &opts.output;
    if (word == "--report")
        return &opts.report;
    return nullptr;
}

// The flag member of a host option that takes no value, or null.
bool* flag_option(std::string_view word, HostOptions& opts) {
    if (word == "-i" || word == "--interactive")
        return &opts.interactive;
    if (word == "-h" || word == "--help")
        return &opts.help;
    if (word == "--version")
        return &opts.version;
    return nullptr;
}

// Reads the command line into the options and the mapper switches; gives the
// problem, or an empty text. An option or switch given twice is a problem: the
// run would otherwise keep one of the two without saying which.
std::string parse_command_line(int argc, char** argv, HostOptions& opts, UT_CMDARGS& args) {
    const MapperSwitch* current = nullptr;
    std::vector<const char*> current_words;
    std::vector<const MapperSwitch*> switches_seen;
    auto close_switch = [&]() -> std::string {
        std::string problem = current ? check_switch_args(*current, current_words) : "";
        current = nullptr;
        current_words.clear();
        return problem;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        const char** value = valued_option(word, opts);
        bool* flag = flag_option(word, opts);
        const MapperSwitch* sw = find_mapper_switch(argv[i]);
        bool is_option =
            value || flag || sw || (word.size() > 1 && word[0] == '-' && !is_short_number(argv[i]));
        if (!is_option) {
            if (!current)
                return "unexpected word '" + std::string(word) + "'";
            current_words.push_back(argv[i]);
            args.add_arg(argv[i]);
            continue;
        }
        if (std::string problem = close_switch(); !problem.empty())
            return problem;
        bool repeated =
            (value && *value) || (flag && *flag) ||
            std::find(switches_seen.begin(), switches_seen.end(), sw) != switches_seen.end();
        if (repeated)
            return "option '" + std::string(word) + "' given twice";
        if (value) {
            if (i + 1 >= argc)
                return "option '" + std::string(word) + "' needs an argument";
            *value = argv[++i];
        } else if (flag) {
            *flag = true;
        } else if (sw) {
            current = sw;
            switches_seen.push_back(sw);
            args.add_switch(sw->name);
        } else {
            return "unknown option '" + std::string(word) + "'";
        }
    }
    if (std::string problem = close_switch(); !problem.empty())
        return problem;
    if (opts.script && opts.interactive)
        return "-s and -i cannot be used together";
    if (opts.output && !opts.design)
        return "--output needs --design";
    return "";
}

int usage_error(const std::string& problem) {
    std::fprintf(stderr, "kormap: %s\nTry 'kormap --help'.\n", problem.c_str());
    return 2;
}

// Why PART names no device: the part table that lacks it, or that none was found.
std::string unknown_part(const char* part, PM_PIC& pic) {
    std::string problem = "unknown part '" + std::string(part) + "': ";
    if (const char* table = pic.find_file(1, "parts.lst", 0, -1))
        return problem + "the part table '" + table + "' does not list it";
    return problem + "no part table parts.lst in KOR_DEVICE_PATH, the data folder or the "
                     "current folder (no device module ships with kormap)";
}

// The file name without its folders and its extension.
std::string base_name(const char* path) {
    std::string name = path;
    if (size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// The logical design of the run, opened under a working name so that the
// design file itself is only read. The databases are closed by Qdm::CloseAll
// at the end of the run, and saved only when the run succeeded.
class HostDesign {
public:
    // False, after saying why, when the design cannot be used.
    bool open(const char* file, const std::string& work);
    void register_context() const;

private:
    Qdm* qdm_ = nullptr;
    std::unique_ptr<Qdh_PrimContext> context_;
    Qdh_PrimDesign* design_ = nullptr;
    Qdh_PrimView* view_ = nullptr;
    std::unique_ptr<Qdm_Txn> txn_;
};

// Whether the file's first character after blanks (and a byte-order mark) is '{',
// as in every design-database file: another text, such as a netlist, is named for
// what it is rather than reported as a syntax error. A file that cannot be read
// passes, for the reader to say why.
bool looks_like_database(const char* file) {
    std::FILE* in = std::fopen(file, "rb");
    if (!in)
        return true;
    int c = std::getc(in);
    if (c == 0xEF && std::getc(in) == 0xBB && std::getc(in) == 0xBF)
        c = std::getc(in);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        c = std::getc(in);
    std::fclose(in);
    return c == '{';
}

bool HostDesign::open(const char* file, const std::string& work) {
    qdm_ = new Qdm(file, "Korlib", "1.0", false);
    if (!qdm_->Exists(file)) {
        std::fprintf(stderr, "kormap: design file '%s' does not exist\n", file);
        return false;
    }
    if (!looks_like_database(file)) {
        std::fprintf(stderr,
                     "kormap: design file '%s' is no design-database file: kormap reads "
                     "design-database (JSON) files, which begin with '{'; docs/design-database.md, "
                     "\"From a netlist\", says how to write one for a netlist\n",
                     file);
        return false;
    }
    if (!qdm_->Open(file, work.c_str())) {
        std::fprintf(stderr, "kormap: cannot open the design file '%s'\n", file);
        return false;
    }
    Qdh_LogicalDesign logical = Qdh_LogicalDesign::Open(qdm_);
    if (logical.problem == Qdh_LogicalDesign::NO_DESIGN) {
        std::fprintf(stderr, "kormap: design file '%s' has no design\n", file);
        return false;
    }
    if (logical.problem == Qdh_LogicalDesign::NO_VIEW) {
        std::fprintf(stderr, "kormap: design file '%s' has no view\n", file);
        return false;
    }
    txn_ = std::move(logical.txn);
    context_ = std::move(logical.context);
    design_ = logical.design;
    view_ = logical.view;
    return true;
}

void HostDesign::register_context() const {
    MA_MAPMGR::init_qdm(qdm_);
    MA_MAPMGR::init_prim_design(design_);
    MA_MAPMGR::init_prim_view(view_);
}

// The working name of --design: --output, else <base name>_map.qdb here.
std::string working_name(const HostOptions& opts) {
    return opts.output ? opts.output : base_name(opts.design) + "_map.qdb";
}

// Why the result cannot be saved as `out`, or an empty text: checked before the
// design is read, so that a long run does not end in "cannot save".
std::string unwritable_output(const std::string& out) {
    std::string folder = std::filesystem::path(out).parent_path().string();
    if (folder.empty())
        folder = ".";
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return "the output folder '" + folder + "' does not exist";
    if (!S_ISDIR(st.st_mode))
        return "the output folder '" + folder + "' is no folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "the output folder '" + folder + "' is not writable";
    if (::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "the output '" + out + "' is a folder";
    if (::stat(out.c_str(), &st) == 0 && ::access(out.c_str(), W_OK) != 0)
        return "the output file '" + out + "' is not writable";
    return "";
}

// The run's message stream: counts every message and, with a report file,
// writes it there too.
class ReportStream : public Port_MsgStream {
public:
    explicit ReportStream(UT_STREAM* file) : file_(file) {}

protected:
    void write(Port_MsgLevel, const std::string& line) override {
        if (file_)
            file_->write(line.data(), line.size());
    }

private:
    UT_STREAM* file_;
};

// ---- interrupts

// What a terminating signal finds: whether the run has a result to save, whether
// the final saves began, the whole-file writes finished before them, and how many
// databases they save.
volatile std::sig_atomic_t has_result = 0;
volatile std::sig_atomic_t saving = 0;
volatile std::sig_atomic_t writes_before_saving = 0;
volatile std::sig_atomic_t saves_pending = 0;

const int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};

template <std::size_t N> void write_stderr(const char (&text)[N]) {
    (void)!::write(2, text, N - 1);
}

// Removes the temporary file of every write under way, says whether the result was
// saved, then ends the run by the signal itself, so that the caller sees the status it
// would see without the handler (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
// Makes only calls that are safe in a signal handler.
void on_interrupt(int sig) {
    Port_File::abandon_writes();
    const long finished = Port_File::get_finished_writes() - writes_before_saving;
    if (saving && saves_pending > 0 && finished >= saves_pending)
        write_stderr("kormap: interrupted after the result was saved\n");
    else if (saving ? saves_pending > 0 : has_result != 0)
        write_stderr("kormap: interrupted: result not saved\n");
    else
        write_stderr("kormap: interrupted\n");
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::raise(sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::_exit(128 + sig);
}

// Handles the terminating signals that the run was not started ignoring (a run
// started with nohup keeps ignoring SIGHUP); each blocks the others while it runs.
void catch_interrupts(bool result) {
    has_result = result;
    struct sigaction act = {};
    act.sa_handler = on_interrupt;
    ::sigemptyset(&act.sa_mask);
    for (int sig : interrupt_signals)
        ::sigaddset(&act.sa_mask, sig);
    for (int sig : interrupt_signals) {
        struct sigaction old = {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            ::sigaction(sig, &act, nullptr);
    }
}

// The final saves begin. Closing saves each pending database through one
// whole-file write, so that the writes finished from now on tell how many landed.
void begin_saving() {
    saves_pending = static_cast<std::sig_atomic_t>(Qdm::GetPendingDatabases().size());
    writes_before_saving = static_cast<std::sig_atomic_t>(Port_File::get_finished_writes());
    saving = 1;
}

// ---- the saved result

// What a database holds, for the status line: its physical view's frags (one block
// each), LUTs and flip-flops.
std::string describe_database(const Qdm* db) {
    const Qdm_Qdm& root = *db->GetNativeQdm();
    for (const Qdm_Design* design : root.designs())
        for (const Qdm_View* view : design->views()) {
            if (!qdm_is_physical(view))
                continue;
            const Qdm_BlocksByKind by_kind = qdm_blocks_by_kind(root, view);
            std::size_t frags = 0;
            for (const auto& blocks : by_kind)
                frags += blocks.size();
            return std::to_string(frags) + " frags, " +
                   std::to_string(by_kind[QDM_KIND_LUT].size()) + " LUTs, " +
                   std::to_string(by_kind[QDM_KIND_FLIP_FLOP].size()) + " flip-flops";
        }
    return "no physical view";
}

// Each file that closing will save, with what it holds: the last database of a name
// is the one that the file keeps.
std::vector<std::string> describe_pending_saves() {
    const std::vector<const Qdm*> dbs = Qdm::GetPendingDatabases();
    std::vector<std::string> lines;
    for (auto it = dbs.begin(); it != dbs.end(); ++it) {
        auto same_name = [it](const Qdm* db) {
            return std::strcmp(db->GetDbName(), (*it)->GetDbName()) == 0;
        };
        if (std::none_of(it + 1, dbs.end(), same_name))
            lines.push_back("'" + std::string((*it)->GetDbName()) + "': " + describe_database(*it));
    }
    return lines;
}

// A status line for each saved file, with the run's processor time and peak memory.
void report_saved(const std::vector<std::string>& saved) {
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    const double seconds =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const long mib = (usage.ru_maxrss + 1023) / 1024; // ru_maxrss is in KiB
    for (const std::string& line : saved)
        std::printf("kormap: saved %s; processor time %.2f s, peak memory %ld MiB\n", line.c_str(),
                    seconds, mib);
}

// Names each database that closing would have saved, and why it is not saved.
void note_unsaved(const char* why) {
    for (const std::string& name : Qdm::GetPendingSaves())
        std::fprintf(stderr, "kormap: result not saved to '%s': %s\n", name.c_str(), why);
}

// A fatal message or an abort ends the process without closing the databases:
// nothing is saved, and the user is told so.
[[noreturn]] void end_run(Port_MsgEnd end, int) {
    Port_MsgDispatcher::FlushAll();
    note_unsaved(end == Port_MsgEnd::Abort ? "the run was aborted after errors"
                                           : "a fatal message ended the run");
    std::_Exit(end == Port_MsgEnd::Abort ? 4 : 3);
}

int run(const HostOptions& opts, UT_CMDARGS* args, PM_PIC* pic, UT_STREAM* report) {
    Port_MsgDispatcher::SetTerminateHook(end_run);
    catch_interrupts(opts.design != nullptr);
    ReportStream msgstream(report);
    Port_MsgDispatcher::AddStream(&msgstream);
    HostDesign design;
    if (opts.design && !design.open(opts.design, working_name(opts))) {
        Qdm::CloseAll();
        Port_MsgDispatcher::RemoveStream(&msgstream);
        return 1;
    }
    MA_MAPMGR::init_utargs(args);
    MA_MAPMGR::init_mrq_msgstream(&msgstream);
    MA_MAPMGR::init_mrq_stream(report);
    MA_MAPMGR::init_partname(opts.part ? opts.part : pic ? pic->get_part() : nullptr);
    const char* root_source = opts.design ? opts.design : opts.script;
    std::string rootname = root_source ? base_name(root_source) : "";
    if (root_source)
        MA_MAPMGR::init_rootname(rootname.c_str());
    if (opts.design)
        design.register_context();

    MA_MAPMGR* mapmgr = MA_MAPMGR::create_mapmgr(pic);
    int result = 0;
    if (opts.interactive) {
        result = mapmgr->eval_commands("kormap> ", "", "ERROR: ");
    } else {
        result =
            opts.script ? mapmgr->eval_script_file(opts.script) : mapmgr->eval_default_script();
        if (result != 0) {
            std::fflush(stdout);
            // The failing command and its script line, even when it left no result text.
            std::fprintf(stderr, "kormap: script failed: %s\n", mapmgr->get_error_info());
        }
    }
    delete mapmgr;
    std::fflush(stdout);
    if (result != 0) {
        // A failed run never writes over an earlier result.
        note_unsaved(opts.interactive ? "the last command failed" : "the script failed");
        Qdm::CloseAll(false);
    } else {
        // Closing saves the working file; a failed save is only a message, and
        // must not let the run report success.
        std::int32_t errors = msgstream.GetErrorCount();
        const std::vector<std::string> saved = describe_pending_saves();
        begin_saving();
        Qdm::CloseAll();
        if (msgstream.GetErrorCount() != errors)
            result = 1;
        else
            report_saved(saved);
    }
    std::fflush(stdout);
    Port_MsgDispatcher::RemoveStream(&msgstream);
    return result != 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    HostOptions opts;
    UT_CMDARGS args;
    if (std::string problem = parse_command_line(argc, argv, opts, args); !problem.empty())
        return usage_error(problem);
    if (opts.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (opts.version) {
        std::fputs(version_text, stdout);
        return 0;
    }
    if (opts.design && Port_File::is_same_file(opts.design, working_name(opts).c_str()))
        return usage_error("the working name '" + working_name(opts) +
                           "' is the design file itself");
    if (std::string problem = opts.design ? unwritable_output(working_name(opts)) : "";
        !problem.empty())
        return usage_error(problem);
    PM_PIC pic(opts.device, 1, 0);
    if (opts.device && !pic.get_part())
        return usage_error(unknown_part(opts.device, pic));

    // The report is a log written as the run goes, so that a run ended by a
    // fatal message still leaves it: no whole-file write.
    UT_STREAM report(UT_STREAM::NEW_FILE, 4096);
    if (opts.report && !Port_File::open(opts.report, &report, UT_STREAM::NEW_FILE)) {
        std::fprintf(stderr, "kormap: cannot write the report file '%s'\n", opts.report);
        return 1;
    }
    int status = run(opts, &args, opts.device ? &pic : nullptr, opts.report ? &report : nullptr);
    if (opts.report && !Port_File::close(&report)) {
        std::fprintf(stderr, "kormap: writing the report file '%s' failed\n", opts.report);
        return 1;
    }
    return status;
}
