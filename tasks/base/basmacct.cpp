#include "basmacct.h"

#include "port_msg.h"

static Port_MsgDispatcherInit basmacct_msg_init;

int MA_SUMMARY_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, "usage: cct_summary <cct_tag>\n"))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_SUMMARY_TASK::execute() {
    return 0;
}
