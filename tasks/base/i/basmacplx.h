// Complex-frag and doodle-circuit commands: group frags into complex frags,
// dissolve them, draw doodle circuits and swap them in as a complex frag's body.
#pragma once

#include <cstdint>

#include "basmatask.h"

// `add_complex <cct_tag> <name>`: a new empty complex frag; its tag is the result.
class MA_ADD_COMPLEX_TASK : public MA_TASK {
public:
    const char* get_name() override { return "add_complex"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG name_;
};

// `create_doodle`: a new empty doodle circuit; its tag is the result.
class MA_CREATE_DOODLE_TASK : public MA_TASK {
public:
    const char* get_name() override { return "create_doodle"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;
};

// `add_doodle_sig <doodle_tag> <sig_name>`: finds or makes the signal.
class MA_ADD_DOODLE_SIG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "add_doodle_sig"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t doodle_tag_ = 0;
    MA_NAME_ARG sig_name_;
};

// `connect_doodle_pin <doodle_tag> <frag_name> <pin_name> <sig_name> [INV]`.
class MA_CONNECT_DOODLE_PIN_TASK : public MA_TASK {
public:
    const char* get_name() override { return "connect_doodle_pin"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t doodle_tag_ = 0;
    MA_NAME_ARG frag_name_;
    MA_NAME_ARG pin_name_;
    MA_NAME_ARG sig_name_;
    std::int32_t invert_ = 0;
};

// `push_frag <cct_tag> <frag_tag> <complex_tag>`: moves the frag into the complex frag.
class MA_PUSH_FRAG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "push_frag"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t frag_tag_ = 0;
    std::int32_t complex_tag_ = 0;
};

// `pop_complex <cct_tag> <complex_tag>`: moves the inner frags out and removes the complex frag.
class MA_POP_COMPLEX_TASK : public MA_TASK {
public:
    const char* get_name() override { return "pop_complex"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t complex_tag_ = 0;
};

// `replace_complex <cct_tag> <name> <doodle_tag>`: the doodle becomes the complex frag's
// body, which is then flattened into the circuit.
class MA_REPLACE_COMPLEX_TASK : public MA_TASK {
public:
    const char* get_name() override { return "replace_complex"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG name_;
    std::int32_t doodle_tag_ = 0;
};

// `clone_complex <cct_tag> <name>`: a new doodle holding a copy of the complex frag's body;
// its tag is the result.
class MA_CLONE_COMPLEX_TASK : public MA_TASK {
public:
    const char* get_name() override { return "clone_complex"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG name_;
};

// `add_doodle_frag <doodle_tag> <frag_name> <model_name>`: a frag of the cell model.
class MA_ADD_DOODLE_FRAG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "add_doodle_frag"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t doodle_tag_ = 0;
    MA_NAME_ARG frag_name_;
    MA_NAME_ARG model_name_;
};
