// Buffer, inverter and replication commands: pushes of single buffers and
// inverters or of all of them, inserted buffers and inverters, replicated
// look-up tables, and a reproducible order of a signal's loads.
#pragma once

#include <cstdint>

#include "basmatask.h"

// `sort_loads <cct_tag> <sig_name>`: loads by frag name, then pin name, case ignored.
class MA_SORT_LOADS_TASK : public MA_TASK {
public:
    const char* get_name() override { return "sort_loads"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG sig_name_;
};

// `push_forward <cct_tag> <frag_name>`: the surviving signal's tag, or 0 when refused.
class MA_PUSH_FORWARD_TASK : public MA_TASK {
public:
    const char* get_name() override { return "push_forward"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
};

// `push_backward <cct_tag> <frag_name>`: as push_forward, the other way.
class MA_PUSH_BACKWARD_TASK : public MA_TASK {
public:
    const char* get_name() override { return "push_backward"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
};

// `push_bufinv <cct_tag>`: pushes every buffer and inverter, forward or else backward.
class MA_PUSH_BUFINV_TASK : public MA_TASK {
public:
    const char* get_name() override { return "push_bufinv"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// `add_buffer <cct_tag> <sig_name> <num_loads> <buf_name>`: the new signal's tag, or 0.
class MA_ADD_BUFFER_TASK : public MA_TASK {
public:
    const char* get_name() override { return "add_buffer"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG sig_name_;
    std::int32_t num_loads_ = 0;
    MA_NAME_ARG buf_name_;
};

// `insert_inverter <cct_tag> <frag_name> <pin_name> <inv_name>`: the inverter's tag, or 0.
class MA_INSERT_INV_TASK : public MA_TASK {
public:
    const char* get_name() override { return "insert_inverter"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
    MA_NAME_ARG pin_name_;
    MA_NAME_ARG inv_name_;
};

// `replicate_lut <cct_tag> <frag_name> <num_loads> <rep_name>`: the copy's tag, or 0.
class MA_REPLICATE_LUT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "replicate_lut"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
    std::int32_t num_loads_ = 0;
    MA_NAME_ARG rep_name_;
};
