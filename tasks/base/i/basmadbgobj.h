// Object dumps, flag setting and script sourcing of the debug commands.
#pragma once

#include <cstdint>

#include "basmadebug.h"

// What tells `dumpf` and `dumps` apart.
struct MA_DUMP_KIND {
    const char* usage;
    const char* not_matched;    // by name, nothing matched (the file adds a line end)
    const char* tag_zero;       // by tag, tag 0 (the file adds a line end)
    const char* not_found;      // by tag, no such object
    const char* not_found_file; // the same, as written into the file
    bool by_sig;
};

// `dumpf` and `dumps [<name> | <tag>]`: the frag or signal of the current circuit with
// the tag, or every one whose name matches the pattern, in ascending tag order.
class MA_DUMP_OBJECTS_TASK : public MA_DEBUG_TASK {
protected:
    explicit MA_DUMP_OBJECTS_TASK(const MA_DUMP_KIND& kind) : kind_(kind) {}

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;
    template <class OBJ> int run_by_name(const MM_CCT* cct, MA_DEBUG_OUT& out) const;
    template <class OBJ> int run_by_tag(const MM_CCT* cct, MA_DEBUG_OUT& out) const;

    const MA_DUMP_KIND& kind_;
    std::int32_t tag_ = 0;
    MA_NAME_ARG pattern_;
    bool by_name_ = false;
    bool by_tag_ = false;
};

class MA_DUMPF_TASK : public MA_DUMP_OBJECTS_TASK {
public:
    MA_DUMPF_TASK();
    const char* get_name() override { return "dumpf"; }
};

class MA_DUMPS_TASK : public MA_DUMP_OBJECTS_TASK {
public:
    MA_DUMPS_TASK();
    const char* get_name() override { return "dumps"; }
};

// `set_frag <frag_tag> <property>`: sets no_trim or no_decompose_lut.
class MA_SET_FRAG_TASK : public MA_DEBUG_TASK {
public:
    const char* get_name() override { return "set_frag"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;

    std::int32_t tag_ = 0;
    MA_NAME_ARG property_;
};

// `set_sig <sig_tag> <property>`: sets no_trim, no_merge or no_clip.
class MA_SET_SIG_TASK : public MA_DEBUG_TASK {
public:
    const char* get_name() override { return "set_sig"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;

    std::int32_t tag_ = 0;
    MA_NAME_ARG property_;
};

// `source <script_file>`: runs the script in a new map manager, which is kept until
// the process ends; at most MA_SOURCE_MAX_DEPTH scripts run inside one another.
class MA_SOURCE_TASK : public MA_DEBUG_TASK {
public:
    static constexpr int MA_SOURCE_MAX_DEPTH = 64;

    const char* get_name() override { return "source"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;

    MA_NAME_ARG script_;
};
