// Dump commands that the map manager does not register; a device map manager may
// add them with add_task. They print no echo and never write the dump file:
//   dump_frag_by_name <frag_name> [<cct_tag>]    dump_frag_by_tag <frag_tag> [<cct_tag>]
//   dump_sig_by_name <sig_name> [<cct_tag>]      dump_sig_by_tag <sig_tag> [<cct_tag>]
// Without a circuit tag they take the debug commands' current circuit at parse time.
#pragma once

#include <cstdint>

#include "basmatask.h"

// The shared parse: the object word, then the optional circuit tag.
class MA_DUMP_ONE_TASK : public MA_TASK {
public:
    int parseargs(int argc, char** argv) override;

protected:
    virtual const char* get_usage() const = 0;
    // Stores the object word; false for a tag that is not a number.
    virtual bool store_object(const char* word) = 0;

    std::int32_t cct_tag_ = 0;
};

class MA_DUMP_FRAG_BY_NAME_TASK : public MA_DUMP_ONE_TASK {
public:
    const char* get_name() override { return "dump_frag_by_name"; }
    int execute() override;

private:
    const char* get_usage() const override;
    bool store_object(const char* word) override;

    MA_NAME_ARG name_;
};

class MA_DUMP_FRAG_BY_TAG_TASK : public MA_DUMP_ONE_TASK {
public:
    const char* get_name() override { return "dump_frag_by_tag"; }
    int execute() override;

private:
    const char* get_usage() const override;
    bool store_object(const char* word) override;

    std::int32_t tag_ = 0;
};

class MA_DUMP_SIG_BY_NAME_TASK : public MA_DUMP_ONE_TASK {
public:
    const char* get_name() override { return "dump_sig_by_name"; }
    int execute() override;

private:
    const char* get_usage() const override;
    bool store_object(const char* word) override;

    MA_NAME_ARG name_;
};

class MA_DUMP_SIG_BY_TAG_TASK : public MA_DUMP_ONE_TASK {
public:
    const char* get_name() override { return "dump_sig_by_tag"; }
    int execute() override;

private:
    const char* get_usage() const override;
    bool store_object(const char* word) override;

    std::int32_t tag_ = 0;
};
