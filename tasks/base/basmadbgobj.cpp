// Object dumps, flag setting and script sourcing of the debug commands.
#include "basmadbgobj.h"

#include <algorithm>
#include <vector>

#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "ut/ut_str.h"

// Each command splits into parse, which checks the words and stores them in the task, and run,
// which acts on what was stored; both give 0 for success and 1 for failure. The two dump commands
// share one body and differ in a record of messages plus a flag that picks signals or frags. The
// flag commands find one object of the current circuit by tag and set a property on it. The source
// command evaluates a script in a manager of its own and reports the outcome after the script's
// own output.
static const char KOR_UNIT[] = "basmadebug";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmadbgobj_msg_init;

static const char separator[] = "***********************************\n";

// ---- dumpf, dumps

static const char dumpf_usage[] = "usage: dumpf [<frag_name> | <frag_tag>]\n";
static const MA_DUMP_KIND dumpf_kind = {
    dumpf_usage,           "frag not found!\n",     "invalid frag tag!\n",
    "invalid frag tag!\n", "invalid frag tag!\n\n", false,
};

static const char dumps_usage[] = "usage: dumps [<sig_name> | <sig_tag>]\n";
static const MA_DUMP_KIND dumps_kind = {
    dumps_usage,           "signal not found!\n",     "invalid signal tag!\n",
    "signal not found!\n", "invalid signal tag!\n\n", true,
};

MA_DUMPF_TASK::MA_DUMPF_TASK() : MA_DUMP_OBJECTS_TASK(dumpf_kind) {}
MA_DUMPS_TASK::MA_DUMPS_TASK() : MA_DUMP_OBJECTS_TASK(dumps_kind) {}

namespace {

// The circuit's frags or signals whose names match the pattern, by ascending tag. An
// object without a name matches no pattern.
template <class OBJ> std::vector<OBJ*> matching(const MM_CCT* cct, const char* pattern);

template <> std::vector<MM_FRAG*> matching(const MM_CCT* cct, const char* pattern) {
    return mm_collect_if(mm_frags(cct),
                         [pattern](MM_FRAG* f) { return UT_STR::Match(f->get_name(), pattern); });
}

template <> std::vector<MM_SIG*> matching(const MM_CCT* cct, const char* pattern) {
    return mm_collect_if(mm_sigs(cct),
                         [pattern](MM_SIG* s) { return UT_STR::Match(s->get_name(), pattern); });
}

// The unnamed last parameter is not read; its type alone selects the overload, so the run_by_tag
// template can use one name for both kinds.
MM_FRAG* find_by_tag(const MM_CCT* cct, std::int32_t tag, const MM_FRAG*) {
    return cct->find_frag_by_tag(tag);
}

MM_SIG* find_by_tag(const MM_CCT* cct, std::int32_t tag, const MM_SIG*) {
    return cct->find_sig_by_tag(tag);
}

// The dump on standard output and the object's text into the file.
template <class OBJ> void dump_object(const OBJ* obj, MA_DEBUG_OUT& out) {
    obj->dump();
    // Rendering the object costs a full write into a string, so it is skipped when there is no
    // file to receive it.
    if (out.is_open())
        out.file(ma_debug_text(obj));
}

} // namespace

int MA_DUMP_OBJECTS_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    if (argc != 2) {
        out.say("%s", kind_.usage);
        say_current_tag(out);
        return 1;
    }
    // Each parse sets the mode from its own word alone.
    by_tag_ = parse_number(argv[1], tag_);
    // A word that reads as a number is taken as a tag, so "dumpf 12" looks up tag 12 while "dumpf
    // u*" becomes a name pattern. The pattern of an earlier parse may linger after a tag, but run
    // reads it only when by_name_ is true.
    by_name_ = !by_tag_;
    if (by_name_)
        pattern_.set(argv[1]);
    return 0;
}

int MA_DUMP_OBJECTS_TASK::run(MA_DEBUG_OUT& out) {
    // The circuit is resolved here rather than in parse, so the command acts on whichever circuit
    // is current when it executes.
    const MM_CCT* cct = current_cct_or_say(out);
    if (!cct)
        return 1;
    if (by_name_)
        return kind_.by_sig ? run_by_name<MM_SIG>(cct, out) : run_by_name<MM_FRAG>(cct, out);
    return kind_.by_sig ? run_by_tag<MM_SIG>(cct, out) : run_by_tag<MM_FRAG>(cct, out);
}

template <class OBJ>
int MA_DUMP_OBJECTS_TASK::run_by_name(const MM_CCT* cct, MA_DEBUG_OUT& out) const {
    std::vector<OBJ*> found = matching<OBJ>(cct, pattern_.get());
    if (found.empty()) {
        out.say_end("%s", kind_.not_matched);
        return 1;
    }
    // Sorting by tag keeps the listing independent of the order in which the circuit is walked.
    std::sort(found.begin(), found.end(),
              [](const OBJ* a, const OBJ* b) { return a->get_tag() < b->get_tag(); });
    // One separator opens the listing and one follows each object, so three matches print four
    // separators.
    out.say("%s", separator);
    for (const OBJ* obj : found) {
        dump_object(obj, out);
        out.say("%s", separator);
    }
    // The separators above went out through say, so the file still needs the empty line that ends
    // a command's block; run_by_tag gets it from say_end.
    out.file("\n");
    return 0;
}

template <class OBJ>
int MA_DUMP_OBJECTS_TASK::run_by_tag(const MM_CCT* cct, MA_DEBUG_OUT& out) const {
    // Zero never names an object here, so it is refused before the lookup.
    if (!tag_) {
        out.say_end("%s", kind_.tag_zero);
        return 1;
    }
    const OBJ* obj = find_by_tag(cct, tag_, static_cast<const OBJ*>(nullptr));
    if (!obj) {
        // Status and file take different texts here; the file text already carries its extra line
        // end, which say_file does not add.
        out.say_file(kind_.not_found_file, "%s", kind_.not_found);
        return 1;
    }
    out.say("%s", separator);
    dump_object(obj, out);
    out.say_end("%s", separator);
    return 0;
}

// ---- set_frag

static const char set_frag_usage[] = "usage: set_frag <frag_tag> <property>\n";
int MA_SET_FRAG_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    // The count is tested first because argv[1] may be read only when the word exists. The
    // property is stored unchecked, so an unknown one passes parse and is refused in run.
    if (argc != 3 || !parse_number(argv[1], tag_)) {
        out.say("%s", set_frag_usage);
        out.say_end("<property>: one of no_trim or no_decompose_lut\n");
        return 1;
    }
    property_.set(argv[2]);
    return 0;
}

int MA_SET_FRAG_TASK::run(MA_DEBUG_OUT& out) {
    if (!tag_) {
        out.say_end("invalid frag tag!\n");
        return 1;
    }
    const MM_CCT* cct = current_cct_or_say(out);
    if (!cct)
        return 1;
    MM_FRAG* frag = cct->find_frag_by_tag(tag_);
    if (!frag) {
        out.say_end("invalid frag tag!\n");
        return 1;
    }
    const char* property = property_.get();
    if (UT_STR::Compare(property, "no_trim") == 0) {
        frag->set_no_trim();
    } else if (UT_STR::Compare(property, "no_decompose_lut") == 0) {
        frag->set_no_decompose_lut();
    } else {
        out.say_end("invalid property!\n");
        return 1;
    }
    // A frag may have no name, and ma_debug_name turns that null into text that %s can print.
    out.say_end("frag %s(%i) set to %s!\n", ma_debug_name(frag->get_name()), tag_, property);
    return 0;
}

// ---- set_sig

static const char set_sig_usage[] = "usage: set_sig <sig_tag> <property>\n";
int MA_SET_SIG_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    const bool count_ok = argc == 3;
    if (!count_ok || !parse_number(argv[1], tag_)) {
        // A tag that is not a number writes the first line with a line end more.
        if (count_ok)
            out.say_file(std::string(set_sig_usage) + "\n", "%s", set_sig_usage);
        else
            out.say("%s", set_sig_usage);
        out.say_end("<property>: one of no_trim, no_merge or no_clip\n");
        return 1;
    }
    property_.set(argv[2]);
    return 0;
}

int MA_SET_SIG_TASK::run(MA_DEBUG_OUT& out) {
    if (!tag_) {
        out.say_end("invalid sig tag!\n");
        return 1;
    }
    // Unlike in set_frag, the circuit must be modifiable, because no_clip is set through the
    // circuit and not on the signal.
    MM_CCT* cct = current_cct_or_say(out);
    if (!cct)
        return 1;
    MM_SIG* sig = cct->find_sig_by_tag(tag_);
    if (!sig) {
        out.say_end("invalid signal tag!\n");
        return 1;
    }
    const char* property = property_.get();
    if (UT_STR::Compare(property, "no_trim") == 0) {
        sig->set_no_trim();
    } else if (UT_STR::Compare(property, "no_merge") == 0) {
        sig->set_no_merge();
    } else if (UT_STR::Compare(property, "no_clip") == 0) {
        cct->set_no_clip(sig);
    } else {
        out.say_end("invalid property!\n");
        return 1;
    }
    out.say_end("signal %s(%i) set to %s!\n", ma_debug_name(sig->get_name()), tag_, property);
    return 0;
}

// ---- source

// The managers that source made: kept, and reachable, until the process ends.
static std::vector<MA_MAPMGR*>& source_managers() {
    // The vector is allocated once and never deleted, so no destructor at process exit touches the
    // list or its managers.
    static auto* managers = new std::vector<MA_MAPMGR*>;
    return *managers;
}

// Counts the scripts being evaluated at this moment; a script that itself runs source enters run
// again with the count one higher.
static int source_depth = 0;

static const char source_usage[] = "usage: source <script_file>\n";
int MA_SOURCE_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    if (argc != 2) {
        out.say_end("%s", source_usage);
        return 1;
    }
    script_.set(argv[1]);
    return 0;
}

int MA_SOURCE_TASK::run(MA_DEBUG_OUT& out) {
    if (!script_.is_set()) {
        out.say_end("invalid script file!\n");
        return 1;
    }
    // Failure is the starting value, so a refused nesting level, which makes no manager, falls
    // into the failure branch below.
    int result = 1;
    MA_MAPMGR* mapmgr = nullptr;
    if (source_depth >= MA_SOURCE_MAX_DEPTH) {
        KOR_MSG->issueError("source: scripts nested more than %d deep.\n", MA_SOURCE_MAX_DEPTH);
    } else {
        mapmgr = new MA_MAPMGR;
        source_managers().push_back(mapmgr);
        out.say_end("running script '%s'...\n", script_.get());
    }
    // Commands in the script open the dump file for themselves. Closing it first puts the "running
    // script" line ahead of their output and avoids two open streams on one file.
    out.close();
    if (mapmgr) {
        ++source_depth;
        result = mapmgr->eval_script_file(script_.get());
        --source_depth;
    }
    MA_DEBUG_OUT end;
    // The script may have changed the dump switch or file name, so the state is read afresh.
    // APPEND keeps what the script wrote, and false makes a failed open silent; the closing
    // message still reaches the status output.
    end.open(UT_STREAM::APPEND, false);
    if (result) {
        end.say_end("script failed!\n");
        // Why, in the caller's failure report: the script's own error information.
        if (mapmgr)
            set_error_info(mapmgr->get_error_info());
        return 1;
    }
    end.say_end("script '%s' completed successfully!\n", script_.get());
    return 0;
}
