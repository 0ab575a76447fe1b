// Base of every command task: the shared steps of the task contract.
//
// parseargs checks the word count (printing the usage text on a wrong count),
// then converts the words left to right: numbers with parse_number (a word
// that is not a whole number fails at once, with no text), names into
// MA_NAME_ARG members. execute checks its members, resolves tags, runs the
// operation and returns 0 or 1, setting a tag with set_long_result or a
// refusal's text with set_string_result.
#pragma once

#include <cstdint>

#include "tc/tc_task.h"

class MM_CCT;
class MM_DOODLE_CCT;
class MM_FACTORY;
class MM_FRAG;
class MM_SIG;

class MA_TASK : public TC_TASK {
protected:
    // False, after printing the usage text, when argc is outside [lo, hi].
    static bool check_word_count(int argc, int lo, int hi, const char* usage);
    // A whole decimal word into a tag, count, flag or order; false otherwise.
    static bool parse_number(const char* word, std::int32_t& member);

    // Registry lookups: tag 0, an unknown tag, a null circuit or a null name give null.
    static MM_CCT* find_cct(std::int32_t tag);
    static MM_DOODLE_CCT* find_doodle(std::int32_t tag);
    static MM_FACTORY* find_factory(std::int32_t tag);
    static MM_FRAG* find_frag(MM_CCT* cct, std::int32_t tag);
    static MM_SIG* find_sig(MM_CCT* cct, std::int32_t tag);
    static MM_FRAG* find_named_frag(MM_CCT* cct, const char* name);
    static MM_SIG* find_named_sig(MM_CCT* cct, const char* name);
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
