// Fan-in and fan-out dumps of the debug commands: the start frag or signal of the
// current circuit, then every frag reached through driver (fan-in) or load (fan-out)
// pins, once each, up to a number of frag levels or through the whole cone.
#pragma once

#include <cstdint>

#include "basmadebug.h"

// What tells the four fan commands apart.
struct MA_FAN_KIND {
    const char* usage;          // the first usage line
    const char* object_usage;   // the second usage line
    const char* not_needed;     // the levels-not-needed text written into the file
    const char* not_found;      // start object not found
    const char* bad_levels;     // levels below 1
    const char* start_file;     // the start line as written into the file
    const char* depth_file_end; // what the file gets after the depth line's text
    bool by_sig;                // the start object is a signal
    bool fanout;                // walk towards the loads
};

// `dump_fan..._by_... [-m] [-c] <start> [<num_levels>]`.
class MA_FAN_TASK : public MA_DEBUG_TASK {
protected:
    explicit MA_FAN_TASK(const MA_FAN_KIND& kind) : kind_(kind) {}

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;
    void say_usage(MA_DEBUG_OUT& out) const;
    // The start object's tag by name in the current circuit; 0 when not found.
    std::int32_t find_start_by_name(const char* name) const;

    const MA_FAN_KIND& kind_;
    std::int32_t start_tag_ = 0;
    std::int32_t levels_ = 2;
};

class MA_DUMP_FANIN_BY_FRAG_TASK : public MA_FAN_TASK {
public:
    MA_DUMP_FANIN_BY_FRAG_TASK();
    const char* get_name() override { return "dump_fanin_by_frag"; }
};

class MA_DUMP_FANIN_BY_SIG_TASK : public MA_FAN_TASK {
public:
    MA_DUMP_FANIN_BY_SIG_TASK();
    const char* get_name() override { return "dump_fanin_by_sig"; }
};

class MA_DUMP_FANOUT_BY_FRAG_TASK : public MA_FAN_TASK {
public:
    MA_DUMP_FANOUT_BY_FRAG_TASK();
    const char* get_name() override { return "dump_fanout_by_frag"; }
};

class MA_DUMP_FANOUT_BY_SIG_TASK : public MA_FAN_TASK {
public:
    MA_DUMP_FANOUT_BY_SIG_TASK();
    const char* get_name() override { return "dump_fanout_by_sig"; }
};
