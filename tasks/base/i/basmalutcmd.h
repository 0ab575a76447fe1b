// Look-up-table commands: collapse, decompose, compact and order the inputs of a
// look-up table, and convert a frag between a model cell and a look-up table.
#pragma once

#include <cstdint>

#include "basmatask.h"

class MM_CCT;
class MM_FRAG;

// `collapse_lut <cct_tag> <frag_tag>`: merges the look-up table into its single load;
// a refusal's text is the result.
class MA_COLLAPSE_LUT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "collapse_lut"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t frag_tag_ = 0;
};

// `decompose_lut <cct_tag> <frag_tag> <bound> <sig_name>`: splits the first bound
// inputs off into a new look-up table driving the named signal.
class MA_DECOMPOSE_LUT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "decompose_lut"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t frag_tag_ = 0;
    std::int32_t bound_ = 0;
    MA_NAME_ARG sig_name_;
};

// The commands on one frag found by name: `compact_lut`, `sort_lut`, `convert_to_lut`.
class MA_NAMED_LUT_TASK : public MA_TASK {
public:
    int parseargs(int argc, char** argv) override;
    int execute() override;

protected:
    virtual const char* get_usage() const = 0;
    virtual int run(MM_CCT* cct, MM_FRAG* frag) = 0;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
};

// `compact_lut <cct_tag> <frag_name>`: drops the inputs the function ignores.
class MA_COMPACT_LUT_TASK : public MA_NAMED_LUT_TASK {
public:
    const char* get_name() override { return "compact_lut"; }

private:
    const char* get_usage() const override;
    int run(MM_CCT* cct, MM_FRAG* frag) override;
};

// `sort_lut <cct_tag> <frag_name>`: orders the inputs by signal name, without regard
// to case, unconnected pins last; the function follows its pins.
class MA_SORT_LUT_TASK : public MA_NAMED_LUT_TASK {
public:
    const char* get_name() override { return "sort_lut"; }

private:
    const char* get_usage() const override;
    int run(MM_CCT* cct, MM_FRAG* frag) override;
};

// `convert_to_lut <cct_tag> <frag_name>`: replaces the frag by a look-up table of its function.
class MA_CONV_TO_LUT_TASK : public MA_NAMED_LUT_TASK {
public:
    const char* get_name() override { return "convert_to_lut"; }

private:
    const char* get_usage() const override;
    int run(MM_CCT* cct, MM_FRAG* frag) override;
};

// `compact_cct <cct_tag>`: compacts every look-up table; after an input problem it
// offers every signal to trimming and fails.
class MA_COMPACT_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "compact_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// `convert_to_model <cct_tag> <frag_name> <mod_name>`: replaces the frag by a frag of
// the model when they are equivalent; succeeds either way.
class MA_CONV_TO_MODEL_TASK : public MA_TASK {
public:
    const char* get_name() override { return "convert_to_model"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
    MA_NAME_ARG model_name_;
};
