// Frag and signal lookup and ordering commands: names to tags, single dumps, and
// the frag, signal and pin lists put into name order.
#pragma once

#include <cstdint>

#include "basmatask.h"

class MM_SIG;

// `find_frag <cct_tag> <frag_name>`: the frag's tag is the result.
class MA_FIND_FRAG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "find_frag"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
};

// `dump_frag <cct_tag> <frag_tag>`: the frag's dump block on standard output.
class MA_DUMP_FRAG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "dump_frag"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t frag_tag_ = 0;
};

// `sort_frags_by_name <cct_tag> [order]`: order 0 sorts descending, any other ascending.
class MA_SORT_FRAGS_BY_NAME_TASK : public MA_TASK {
public:
    const char* get_name() override { return "sort_frags_by_name"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t order_ = 1;
};

// `find_sig <cct_tag> <sig_name>`: the signal's tag is the result.
class MA_FIND_SIG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "find_sig"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG sig_name_;
};

// `dump_sig <cct_tag> <sig_tag>`: the signal's dump block on standard output.
class MA_DUMP_SIG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "dump_sig"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t sig_tag_ = 0;
};

// `sort_sigs_by_name <cct_tag> [order]`.
class MA_SORT_SIGS_BY_NAME_TASK : public MA_TASK {
public:
    const char* get_name() override { return "sort_sigs_by_name"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t order_ = 1;
};

// `sort_loads_by_name` and `sort_drivers_by_name <cct_tag> <sig_tag> [order]`: one
// signal's load or drive pins by the names of their frags.
class MA_SORT_PINS_BY_NAME_TASK : public MA_TASK {
public:
    int parseargs(int argc, char** argv) override;
    int execute() override;

protected:
    // The first usage line, with %s for the command word.
    virtual const char* get_usage() const = 0;
    virtual void sort_pins(MM_SIG* sig, int (*cmp)(const void*, const void*)) const = 0;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t sig_tag_ = 0;
    std::int32_t order_ = 1;
};

class MA_SORT_LOADS_BY_NAME_TASK : public MA_SORT_PINS_BY_NAME_TASK {
public:
    const char* get_name() override { return "sort_loads_by_name"; }

private:
    const char* get_usage() const override;
    void sort_pins(MM_SIG* sig, int (*cmp)(const void*, const void*)) const override;
};

class MA_SORT_DRIVERS_BY_NAME_TASK : public MA_SORT_PINS_BY_NAME_TASK {
public:
    const char* get_name() override { return "sort_drivers_by_name"; }

private:
    const char* get_usage() const override;
    void sort_pins(MM_SIG* sig, int (*cmp)(const void*, const void*)) const override;
};
