// The decomposition pass: every look-up table wider than a limit becomes a
// tree of narrower tables, level by level.
#pragma once

#include <cstdint>

#include "basmatask.h"

class MM_CCT;
class MM_FRAG;

// `decompose_cct <cct_tag> <from_inlimit> <to_inlimit>`: tables wider than the from
// limit have their inputs peeled off in groups of the to limit.
class MA_DECOMPOSE_CCT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "decompose_cct"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    // Splits the table level by level until it is narrow enough or a split is refused.
    void default_decompose_lut(MM_FRAG* frag);
    // One level of splits; false when the table's decomposition stops here.
    bool decompose_1level(MM_FRAG* frag, int level);

    std::int32_t cct_tag_ = 0;
    std::int32_t from_ = -1;
    std::int32_t to_ = -1;
    MM_CCT* cct_ = nullptr;
};
