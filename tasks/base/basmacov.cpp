// The cover command: checks its words and the LUT size the host's switches make
// of them, then runs the LUT cover (the driver is in basmadynam, the solutions in
// basmalutmp).
#include "basmacov.h"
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

MA_COVER_TASK::SETTINGS MA_COVER_TASK::apply_switches(std::int32_t lut_size,
                                                      const UT_CMDARGS* args) {
    SETTINGS settings{lut_size};
    if (!args)
        return settings;
    if (args->findsw("-cm"))
        settings.mode = args->getsw("-cm", 0)->getargtxt(0);
    if (args->findsw("-k")) {
        settings.fg_size = static_cast<unsigned short>(lut_size);
        settings.lut_size = args->getsw("-k", 0)->getargnum(0);
        if (settings.lut_size == 0)
            settings.lut_size = std::int64_t{lut_size} + 1;
        return settings;
    }
    if (args->findsw("-cl"))
        settings.lut_size = args->getsw("-cl", 0)->getargnum(0);
    if (args->findsw("-cf"))
        settings.fg_size = static_cast<unsigned short>(args->getsw("-cf", 0)->getargnum(0));
    return settings;
}

int MA_COVER_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct || lut_size_ == 0)
        return 1;
    settings_ = apply_switches(lut_size_, MA_MAPMGR::get_utargs());
    if (settings_.lut_size < 1 || settings_.lut_size > max_lut_size) {
        KOR_MSG->issueError("cover: LUT size %lld is out of range (1 to %d).\n",
                            static_cast<long long>(settings_.lut_size),
                            static_cast<int>(max_lut_size));
        return 1;
    }
    KOR_MSG->issueStatus("Running cover...\n");
    MA_LUT_DYNAM dynam(cct, settings_.mode, settings_.fg_size);
    dynam.cover(0, static_cast<unsigned short>(settings_.lut_size));
    return 0;
}
