// Listing commands of the debug commands: the frags or signals of the current
// circuit that carry every given flag or value class, and its pad frags.
#pragma once

#include <string>
#include <vector>

#include "basmadebug.h"

// `list_frags_by_type <types>`: no_trim, was_guided, iob_in, iob_out, no_decompose_lut.
class MA_LIST_FRAGS_BY_TYPE_TASK : public MA_DEBUG_TASK {
public:
    const char* get_name() override { return "list_frags_by_type"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;

    std::vector<std::string> types_;
};

// `list_sigs_by_type <types>`: the value classes 0, 1, Z, 01, 0Z, 1Z, 01Z and the
// flags redundant, no_clip, no_merge, no_trim, no_constant_propagate.
class MA_LIST_SIGS_BY_TYPE_TASK : public MA_DEBUG_TASK {
public:
    const char* get_name() override { return "list_sigs_by_type"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;

    std::vector<std::string> types_;
};

// `list_module_ports <module_type>`: input, output, bi or all pads.
class MA_LIST_MODULE_PORTS_TASK : public MA_DEBUG_TASK {
public:
    const char* get_name() override { return "list_module_ports"; }

private:
    int parse(int argc, char** argv, MA_DEBUG_OUT& out) override;
    int run(MA_DEBUG_OUT& out) override;

    MA_NAME_ARG module_type_;
};
