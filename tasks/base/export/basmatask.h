// Base of every command task: the shared steps of the task contract.
//
// parseargs checks the word count (printing the usage text on a wrong count),
// then converts the words left to right: numbers with parse_number (a word
// that is not a whole number fails at once, with no text), names into
// MA_NAME_ARG members. execute checks its members, resolves tags, runs the
// operation and returns 0 or 1, setting a tag with set_long_result or a
// refusal's text with set_string_result.
//
// A command's usage text is a file-level `static const char <command>_usage[]`
// placed directly above that command's parseargs.
#pragma once

#include <cstdint>
#include <string>

#include "tc/tc_task.h"

class MM_CCT;
class MM_DOODLE_CCT;
class MM_FACTORY;
class MM_FRAG;
class MM_PIN;
class MM_SIG;

class MA_TASK : public TC_TASK {
public:
    // The usage text (its first line) as the explanation of a failure that gives
    // neither a text nor an error message.
    void explain_with_usage(const std::string& usage);

protected:
    // False, after printing the usage text, when argc is outside [lo, hi];
    // otherwise the usage explains a failure without a text (explain_with_usage).
    bool check_word_count(int argc, int lo, int hi, const char* usage);
    // A whole decimal word into a tag, count, flag or order; false otherwise.
    static bool parse_number(const char* word, std::int32_t& member);

    // The registered object of a tag; null for tag 0 or an unknown tag.
    static MM_CCT* find_cct(std::int32_t tag);
    static MM_DOODLE_CCT* find_doodle(std::int32_t tag);
    static MM_FACTORY* find_factory(std::int32_t tag);
    // Within a circuit; null for a null circuit, tag 0 or an unknown tag.
    static MM_FRAG* find_frag(MM_CCT* cct, std::int32_t tag);
    static MM_SIG* find_sig(MM_CCT* cct, std::int32_t tag);
    // Within a circuit; null for a null circuit, a null name or an unknown name.
    static MM_FRAG* find_named_frag(MM_CCT* cct, const char* name);
    static MM_SIG* find_named_sig(MM_CCT* cct, const char* name);
    // A pin of the frag by name, its input pins first (names compared without
    // case); null for a null frag, a null name or no such pin.
    static MM_PIN* find_named_pin(MM_FRAG* frag, const char* name);
};

// A name argument kept between calls: an owned copy of the word, released
// when a new word replaces it and when the task is destroyed.
class MA_NAME_ARG {
public:
    MA_NAME_ARG() = default;
    ~MA_NAME_ARG() { delete[] text_; }
    MA_NAME_ARG(const MA_NAME_ARG&) = delete;
    MA_NAME_ARG& operator=(const MA_NAME_ARG&) = delete;

    // A copy of the word, or nothing for null.
    void set(const char* word);
    const char* get() const { return text_; }
    bool is_set() const { return text_ != nullptr; }

private:
    char* text_ = nullptr;
};
