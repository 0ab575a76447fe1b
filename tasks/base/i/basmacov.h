// The cover command: maps a circuit's LUT logic onto LUTs of at most K inputs.
#pragma once

#include <cstdint>

#include "basmadynam.h"
#include "basmatask.h"

class UT_CMDARGS;

// `cover <cct_tag> [<lut_size>]`; without the size, the host's "-cl" gives it.
class MA_COVER_TASK : public MA_TASK {
public:
    // The largest LUT size the cover accepts.
    static constexpr std::int32_t max_lut_size = 16;

    // The settings the host's switches make of the command's LUT size: "-cm" gives
    // the mode, "-k" the LUT size (0: one more than given) with the given size as FG
    // size, else "-cl" the LUT size and "-cf" the FG size. The mode text belongs to
    // args. False, after the error, when the LUT size is out of range.
    static bool apply_switches(std::int32_t lut_size, const UT_CMDARGS* args,
                               MA_COVER_SETTINGS& settings);

    const char* get_name() override { return "cover"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;
    // What the last execute ran with and what the cover did.
    const MA_COVER_SETTINGS& get_settings() const { return settings_; }
    const MA_COVER_STATS& get_stats() const { return stats_; }

private:
    void report_result() const;

    std::int32_t cct_tag_ = 0;
    std::int32_t lut_size_ = 0;
    MA_COVER_SETTINGS settings_;
    MA_COVER_STATS stats_;
};
