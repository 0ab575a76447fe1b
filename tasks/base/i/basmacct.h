// Factory and circuit commands.
#pragma once

#include <cstdint>

#include "basmatask.h"

// `cct_summary <cct_tag>`: accepts its tag and does nothing.
class MA_SUMMARY_TASK : public MA_TASK {
public:
    const char* get_name() override { return "cct_summary"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    std::int32_t cct_tag_ = 0;
};
