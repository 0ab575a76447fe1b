// The logical design-rule check: required pins left unconnected, pads without
// a driver or a load, unconnected or floating ROM inputs, and designs whose
// every output is slew-rate limited. It only reports.
#pragma once

#include <cstdint>

#include "basmatask.h"

class MM_CCT;
class MM_FRAG;

// `logical_drc <cct_tag>`.
class MA_LOGICAL_DRC_TASK : public MA_TASK {
public:
    const char* get_name() override { return "logical_drc"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

private:
    void required_pin_drc(MM_FRAG* frag);
    void rom_drc(MM_FRAG* frag);
    void iopad_drc(MM_FRAG* frag);
    void ipad_drc(MM_FRAG* frag);
    void opad_drc(MM_FRAG* frag);

    std::int32_t cct_tag_ = 0;
    MM_CCT* cct_ = nullptr;
};
