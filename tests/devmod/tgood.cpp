// A device module that gives a manager of its own: commands of its own and
// its own default script. Its commands show how device code uses the delay
// calculator and the flip-flop cone finder.
#include <cstdio>
#include <memory>

#include "basmadlycal.h"
#include "basmamffc.h"
#include "basmamgr.h"
#include "basmatask.h"
#include "port/port_msg.h"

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

// `dev_delay <cct_tag> <label>`: the circuit's delays, their report under the
// label, then the records go; the result is the largest delay.
static const char dev_delay_usage[] = "usage: dev_delay <cct_tag> <label>\n";
class DEV_DELAY_TASK : public MA_TASK {
public:
    const char* get_name() override { return "dev_delay"; }
    int parseargs(int argc, char** argv) override {
        if (!check_word_count(argc, 3, 3, dev_delay_usage))
            return 1;
        if (!parse_number(argv[1], cct_tag_))
            return 1;
        label_.set(argv[2]);
        return 0;
    }
    int execute() override {
        MM_CCT* cct = find_cct(cct_tag_);
        if (!cct)
            return 1;
        MA_DLYCAL dlycal(cct);
        dlycal.calculate();
        dlycal.report(label_.get());
        dlycal.cleanup();
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", dlycal.get_max_delay());
        set_string_result(text);
        return 0;
    }

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG label_;
};

// `dev_mffc <cct_tag> <sig_name>`: the cone of LUTs before the flip-flop that
// the signal feeds, reported; the result is "<inputs> <frags> <max> <min>",
// or "none" when there is no cone.
static const char dev_mffc_usage[] = "usage: dev_mffc <cct_tag> <sig_name>\n";
class DEV_MFFC_TASK : public MA_TASK {
public:
    const char* get_name() override { return "dev_mffc"; }
    int parseargs(int argc, char** argv) override {
        if (!check_word_count(argc, 3, 3, dev_mffc_usage))
            return 1;
        if (!parse_number(argv[1], cct_tag_))
            return 1;
        sig_name_.set(argv[2]);
        return 0;
    }
    int execute() override {
        MM_CCT* cct = find_cct(cct_tag_);
        MM_SIG* sig = find_named_sig(cct, sig_name_.get());
        if (!sig)
            return 1;
        std::unique_ptr<MA_MFFC> cone(MA_MFFC::find_mffc(cct, sig));
        if (!cone) {
            set_string_result("none");
            return 0;
        }
        cone->report();
        char text[64];
        std::snprintf(text, sizeof text, "%d %d %d %d", cone->get_num_inputs(),
                      cone->get_num_frags(), cone->get_max_lut_depth(), cone->get_min_lut_depth());
        set_string_result(text);
        return 0;
    }

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG sig_name_;
};

class TEST_DEV_MAPMGR : public MA_MAPMGR {
public:
    TEST_DEV_MAPMGR() {
        add_task(new DEV_PING_TASK);
        add_task(new DEV_DELAY_TASK);
        add_task(new DEV_MFFC_TASK);
    }
    const char* get_default_script() override { return "dev_ping \n"; }
};

} // namespace

extern "C" MA_MAPMGR* QDM_MM_CREATE_MAPMGR(PM_PIC*) {
    return new TEST_DEV_MAPMGR;
}
