// A device module that gives a manager of its own: one more command and its
// own default script.
#include "basmamgr.h"
#include "basmatask.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "tgood";
static const char KOR_UNIT_REVISION[] = "1.0";
static Port_MsgDispatcherInit tgood_msg_init;

namespace {

class DEV_PING_TASK : public MA_TASK {
public:
    const char* get_name() override { return "dev_ping"; }
    int parseargs(int argc, char**) override {
        return check_word_count(argc, 1, 1, "usage: dev_ping\n") ? 0 : 1;
    }
    int execute() override {
        KOR_MSG->issueStatus("dev_ping: pong\n");
        set_string_result("pong");
        return 0;
    }
};

class TEST_DEV_MAPMGR : public MA_MAPMGR {
public:
    TEST_DEV_MAPMGR() { add_task(new DEV_PING_TASK); }
    const char* get_default_script() override { return "dev_ping \n"; }
};

} // namespace

extern "C" MA_MAPMGR* QDM_MM_CREATE_MAPMGR(PM_PIC*) {
    return new TEST_DEV_MAPMGR;
}
