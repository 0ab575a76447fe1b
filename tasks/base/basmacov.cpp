// The cover command: checks its words and the LUT size the host's switches make
// of them, then runs the LUT cover (the driver is in basmadynam, the solutions in
// basmalutmp).
#include "basmacov.h"

#include <string>

#include "basmalutmp.h"
#include "basmamgr.h"
#include "port/port_msg.h"
#include "ut/ut_cmdargs.h"

static const char KOR_UNIT[] = "basmacov";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmacov_msg_init;

// Without the size, the host's "-cl" must give it.
static const char cover_cl_usage[] = "usage: cover <cct_tag> requires -cl command line arg\n";
static const char cover_usage[] = "usage: cover <cct_tag> [<lut_size>]\n";

int MA_COVER_TASK::parseargs(int argc, char** argv) {
    if (argc == 2) {
        const UT_CMDARGS* args = MA_MAPMGR::get_utargs();
        if (!args || !args->findsw("-cl")) {
            Port_MsgManData::debugStub("%s", cover_cl_usage);
            return 1;
        }
        lut_size_ = args->getsw("-cl", 0)->getargnum(0);
        return parse_number(argv[1], cct_tag_) ? 0 : 1;
    }
    if (!check_word_count(argc, 3, 3, cover_usage))
        return 1;
    return parse_number(argv[2], lut_size_) && parse_number(argv[1], cct_tag_) ? 0 : 1;
}

// The LUT size in 64 bits: "-k 0" makes one more than the largest 32-bit size.
bool MA_COVER_TASK::apply_switches(std::int32_t lut_size, const UT_CMDARGS* args,
                                   MA_COVER_SETTINGS& settings) {
    settings = MA_COVER_SETTINGS{};
    std::int64_t size = lut_size;
    if (args && args->findsw("-cm"))
        settings.mode = args->getsw("-cm", 0)->getargtxt(0);
    if (args && args->findsw("-k")) {
        settings.fg_size = static_cast<unsigned short>(lut_size);
        size = args->getsw("-k", 0)->getargnum(0);
        if (size == 0)
            size = std::int64_t{lut_size} + 1;
    } else if (args) {
        if (args->findsw("-cl"))
            size = args->getsw("-cl", 0)->getargnum(0);
        if (args->findsw("-cf"))
            settings.fg_size = static_cast<unsigned short>(args->getsw("-cf", 0)->getargnum(0));
    }
    if (size < 1 || size > max_lut_size) {
        KOR_MSG->issueError("cover: LUT size %lld is out of range (1 to %d).\n",
                            static_cast<long long>(size), static_cast<int>(max_lut_size));
        return false;
    }
    settings.lut_size = static_cast<unsigned short>(size);
    return true;
}

int MA_COVER_TASK::execute() {
    settings_ = MA_COVER_SETTINGS{};
    stats_ = MA_COVER_STATS{};
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct || lut_size_ == 0 || !apply_switches(lut_size_, MA_MAPMGR::get_utargs(), settings_))
        return 1;
    KOR_MSG->issueStatus("Running cover...\n");
    MA_LUT_DYNAM dynam(cct, settings_);
    dynam.cover(0, settings_.lut_size);
    stats_ = dynam.get_stats();
    report_result();
    return 0;
}

// The counts, then what made them: K, the mode the cover ran in (an unknown mode
// text ran as area), and the FG size when there is one (-k or -cf), since wider
// tables then cost more and the cover seldom makes them.
void MA_COVER_TASK::report_result() const {
    static const char* const mode_names[] = {"area", "speed", "balanced"};
    std::string made =
        "K " + std::to_string(settings_.lut_size) + ", " + mode_names[MA_LUT_SOL::cover_mode];
    if (settings_.fg_size != 0)
        made += ", FG size " + std::to_string(settings_.fg_size);
    KOR_MSG->issueStatus("Cover result: %d LUTs, LUT depth %d (%s).\n", stats_.luts,
                         stats_.lut_depth, made.c_str());
}
