// Trim and constant commands: the whole-circuit trim, no_clip marking for the
// host's "-u" switch, single-object trims, and constant signals.
#pragma once

#include <cstdint>

#include "basmatask.h"

// `trim <cct_tag>`: group annotations, frags, signals, then extraneous connections.
class MA_TRIM_TASK : public MA_TASK {
public:
    const char* get_name() override { return "trim"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// `set_no_clip <cct_tag>`: with "-u", marks the signals no_clip.
class MA_SET_NO_CLIP_TASK : public MA_TASK {
public:
    const char* get_name() override { return "set_no_clip"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};

// `trim_frag <cct_tag> <frag_name>`.
class MA_TRIM_FRAG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "trim_frag"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
};

// `trim_sig <cct_tag> <sig_name>`.
class MA_TRIM_SIG_TASK : public MA_TASK {
public:
    const char* get_name() override { return "trim_sig"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG sig_name_;
};

// `trim_anno <cct_tag> <frag_name>`: trims the frag's annotation.
class MA_TRIM_ANNO_TASK : public MA_TASK {
public:
    const char* get_name() override { return "trim_anno"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
};

// `add_constant <cct_tag> <is_1> <sig_name>`: the new constant signal's tag, or 0.
class MA_ADD_CONSTANT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "add_constant"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t is_1_ = 0;
    MA_NAME_ARG sig_name_;
};

// `merge_constants <cct_tag> <srcsig_name> <dstsig_name>`: 1 when merged, else 0.
class MA_MERGE_CONSTANTS_TASK : public MA_TASK {
public:
    const char* get_name() override { return "merge_constants"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG src_name_;
    MA_NAME_ARG dst_name_;
};

// `gather_constants <cct_tag>`: merges every constant signal into GLOBAL_LOGIC0/1.
class MA_GATHER_CONSTANTS_TASK : public MA_TASK {
public:
    const char* get_name() override { return "gather_constants"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};
