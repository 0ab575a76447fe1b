// Listing commands of the debug commands.
#include "basmadbglist.h"

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "ut/ut_str.h"

// Three commands list the objects of the current circuit that match words from the command line:
// frags by type, signals by type, and pads by direction. For the two type commands parse copies
// the words, and run turns them into predicates through a lookup table before it scans the
// circuit, so an unknown word stops the command before any object is listed. A scan that finds no
// match still returns 0.
static Port_MsgDispatcherInit basmadbglist_msg_init;

namespace {

using FRAG_TEST = bool (*)(const MM_FRAG*);
using SIG_TEST = bool (*)(const MM_SIG*);

// Pairs a command word with its predicate. The table's lambdas capture nothing, which lets them
// convert to plain function pointers.
struct FRAG_TYPE {
    const char* word;
    FRAG_TEST test;
};

struct SIG_TYPE {
    const char* word;
    SIG_TEST test;
};

const FRAG_TYPE frag_types[] = {
    {"no_trim", [](const MM_FRAG* f) { return f->no_trim() != 0; }},
    {"was_guided", [](const MM_FRAG* f) { return f->was_guided() != 0; }},
    {"iob_in", [](const MM_FRAG* f) { return f->is_iob_in() != 0; }},
    {"iob_out", [](const MM_FRAG* f) { return f->is_iob_out() != 0; }},
    {"no_decompose_lut", [](const MM_FRAG* f) { return f->no_decompose_lut() != 0; }},
};

// A value class holds when the values the signal may take are exactly the class's.
template <bool ZERO, bool ONE, bool Z> bool is_value_class(const MM_SIG* s) {
    // Each ! binds before its ==, so "may be 0" is compared with ZERO, and so on. For 01 the
    // signal must be able to take 0 and 1 and never Z. As the match is exact, asking for 0 and 1
    // together selects no signal; 01 is the word for that.
    return !s->is_never_0() == ZERO && !s->is_never_1() == ONE && !s->is_never_Z() == Z;
}

// Words must stay distinct within a table, since find_tests keeps the last hit. The usage text in
// parse spells the words out separately, so a new entry has to be added there too.
const SIG_TYPE sig_types[] = {
    {"no_constant_propagate", [](const MM_SIG* s) { return s->no_constant_propagate() != 0; }},
    {"redundant", [](const MM_SIG* s) { return s->is_redundant() != 0; }},
    {"no_clip", [](const MM_SIG* s) { return s->no_clip() != 0; }},
    {"no_trim", [](const MM_SIG* s) { return s->no_trim() != 0; }},
    {"no_merge", [](const MM_SIG* s) { return s->no_merge() != 0; }},
    {"0", is_value_class<true, false, false>},
    {"1", is_value_class<false, true, false>},
    {"Z", is_value_class<false, false, true>},
    {"01", is_value_class<true, true, false>},
    {"0Z", is_value_class<true, false, true>},
    {"1Z", is_value_class<false, true, true>},
    {"01Z", is_value_class<true, true, true>},
};

// The tests of the words in their order; false at the first unknown word, which is left in bad.
template <class TYPE, std::size_t N, class TEST>
bool find_tests(const TYPE (&table)[N], const std::vector<std::string>& words,
                std::vector<TEST>& tests, const std::string*& bad) {
    for (const std::string& word : words) {
        const TYPE* hit = nullptr;
        for (const TYPE& type : table)
            if (word == type.word)
                hit = &type;
        if (!hit) {
            // Points into the caller's vector, so it is valid only while that vector is left
            // unchanged; run passes its member types_ and uses the pointer at once.
            bad = &word;
            return false;
        }
        tests.push_back(hit->test);
    }
    return true;
}

// The tests are joined by "and", stopping at the first that fails. An empty list would let every
// object through; parse prevents that by asking for at least one word.
template <class OBJ, class TEST> bool passes_all(const OBJ* obj, const std::vector<TEST>& tests) {
    for (TEST test : tests)
        if (!test(obj))
            return false;
    return true;
}

// Skips argv[0], the command itself, and copies the rest as strings, so run does not depend on
// argv. The caller must have checked that argc is at least 1.
void store_words(int argc, char** argv, std::vector<std::string>& words) {
    words.assign(argv + 1, argv + argc);
}

} // namespace

// ---- list_frags_by_type

static const char list_frags_by_type_usage[] = "usage: list_frags_by_type [<types>]\n";
int MA_LIST_FRAGS_BY_TYPE_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    if (argc < 2) {
        out.say("%s", list_frags_by_type_usage);
        out.say("<types>: no_trim, was_guided, iob_in, iob_out, and no_decompose_lut\n");
        say_current_tag(out);
        return 1;
    }
    store_words(argc, argv, types_);
    return 0;
}

int MA_LIST_FRAGS_BY_TYPE_TASK::run(MA_DEBUG_OUT& out) {
    const MM_CCT* cct = current_cct_or_say(out);
    if (!cct)
        return 1;
    std::vector<FRAG_TEST> tests;
    const std::string* bad = nullptr;
    // Words are checked before the circuit is tested for being empty, so a bad word is reported
    // even when there are no frags. bad is set whenever find_tests returns false.
    if (!find_tests(frag_types, types_, tests, bad)) {
        out.say_file("\"" + *bad + "\" invalid frag type!\n\n", "\"%s\" is an invalid frag type!\n",
                     bad->c_str());
        return 1;
    }
    if (cct->get_num_frags() == 0) {
        out.say_end("no frags in this circuit!\n");
        return 1;
    }
    out.say_end("Listing matching frag(s)...\n");
    for (MM_FRAG* f : mm_frags(cct))
        if (passes_all(f, tests))
            out.say("%i - %s\n", f->get_tag(), ma_debug_name(f->get_name()));
    out.file("\n");
    return 0;
}

// ---- list_sigs_by_type

static const char list_sigs_by_type_usage[] = "usage: list_sigs_by_type [<types>]\n";
int MA_LIST_SIGS_BY_TYPE_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    if (argc < 2) {
        out.say("%s", list_sigs_by_type_usage);
        out.say("<types>: any number of 0, 1, Z, 01, 0Z, 1Z, 01Z, redundant, no_clip, no_merge, "
                "no_trim, and no_constant_propagate\n");
        say_current_tag(out);
        return 1;
    }
    store_words(argc, argv, types_);
    return 0;
}

int MA_LIST_SIGS_BY_TYPE_TASK::run(MA_DEBUG_OUT& out) {
    const MM_CCT* cct = current_cct_or_say(out);
    if (!cct)
        return 1;
    std::vector<SIG_TEST> tests;
    const std::string* bad = nullptr;
    if (!find_tests(sig_types, types_, tests, bad)) {
        out.say_file("\"" + *bad + "\" invalid signal type!\n\n",
                     "\"%s\" is an invalid signal type!\n", bad->c_str());
        return 1;
    }
    // An empty circuit counts as a failure, unlike a circuit whose signals merely fail the tests.
    if (cct->get_num_sigs() == 0) {
        out.say_file("no signals in this circuit!\n\n", "no signals in this circuit!");
        return 1;
    }
    out.say("Listing matching sig(s)...\n");
    for (MM_SIG* s : mm_sigs(cct))
        if (passes_all(s, tests))
            out.say("%i - %s\n", s->get_tag(), ma_debug_name(s->get_name()));
    out.file("\n");
    return 0;
}

// ---- list_module_ports

static const char list_module_ports_usage[] = "usage: list_module_ports <module_type>\n";
int MA_LIST_MODULE_PORTS_TASK::parse(int argc, char** argv, MA_DEBUG_OUT& out) {
    if (argc != 2) {
        out.say("%s", list_module_ports_usage);
        out.say_file("<module_type: one of input, output, bi, or all\n",
                     "<module_type>: one of input, output, bi, or all\n");
        say_current_tag(out);
        return 1;
    }
    module_type_.set(argv[1]);
    return 0;
}

int MA_LIST_MODULE_PORTS_TASK::run(MA_DEBUG_OUT& out) {
    const MM_CCT* cct = current_cct_or_say(out);
    if (!cct)
        return 1;
    // Maps each command word to the pm type it selects; the same table drives the search for "all"
    // below.
    static const char* const pad_types[][2] = {
        {"input", "IPAD"}, {"output", "OPAD"}, {"bi", "BIPAD"}};
    const char* word = module_type_.get();
    const bool all = UT_STR::Compare(word, "all") == 0;
    // Stays null both for "all" and for an unknown word, so the check below needs both variables
    // to tell them apart.
    const char* wanted = nullptr;
    for (const auto& pad : pad_types)
        if (UT_STR::Compare(word, pad[0]) == 0)
            wanted = pad[1];
    if (!all && !wanted) {
        out.say_file("incorrent module type!\n\n", "incorrect module type!\n");
        return 1;
    }
    out.say("listing matching module port(s)...\n");
    for (MM_FRAG* f : mm_frags(cct)) {
        const char* type = f->get_pm_type();
        const char* name = ma_debug_name(f->get_name());
        // With a single type wanted the name alone is printed; with "all" each line also carries
        // the pad type, as the output mixes all three.
        if (wanted && UT_STR::Compare(type, wanted) == 0) {
            out.say("%s\n", name);
        } else if (all) {
            for (const auto& pad : pad_types)
                if (UT_STR::Compare(type, pad[1]) == 0)
                    out.say("%s found - %s\n", pad[1], name);
        }
    }
    out.file("\n");
    return 0;
}
