// The cover command: maps a circuit's LUT logic onto LUTs of at most K inputs.
#pragma once

#include <cstdint>

#include "basmatask.h"

class UT_CMDARGS;

// `cover <cct_tag> [<lut_size>]`; without the size, the host's "-cl" gives it.
class MA_COVER_TASK : public MA_TASK {
public:
    // The largest LUT size the cover accepts.
    static constexpr std::int32_t max_lut_size = 16;

    // What the host's switches make of the command's LUT size.
    struct SETTINGS {
        // 64 bits: "-k 0" makes one more than the largest 32-bit size.
        std::int64_t lut_size;
        unsigned short fg_size = 0;
        const char* mode = "area";
    };
    // "-cm" gives the mode, "-k" the LUT size (0: one more than given) with the given
    // size as FG size, else "-cl" the LUT size and "-cf" the FG size. The mode text
    // belongs to args.
    static SETTINGS apply_switches(std::int32_t lut_size, const UT_CMDARGS* args);

    const char* get_name() override { return "cover"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;
    // What the last execute resolved, switches applied.
    const SETTINGS& get_settings() const { return settings_; }

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t lut_size_ = 0;
    SETTINGS settings_{0};
};
