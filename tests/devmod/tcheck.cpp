// A device module with a command that breaks a circuit on purpose, for the circuit
// check (KOR_CHECK) to catch.
#include "basmamgr.h"
#include "basmatask.h"
#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfrag.h"

namespace {

// `dev_corrupt <cct_tag> <frag_name>`: takes the frag off its annotation's list while
// the frag still names that annotation.
static const char dev_corrupt_usage[] = "usage: dev_corrupt <cct_tag> <frag_name>\n";
class DEV_CORRUPT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "dev_corrupt"; }
    int parseargs(int argc, char** argv) override {
        if (!check_word_count(argc, 3, 3, dev_corrupt_usage) || !parse_number(argv[1], cct_tag_))
            return 1;
        frag_name_.set(argv[2]);
        return 0;
    }
    int execute() override {
        MM_CCT* cct = find_cct(cct_tag_);
        MM_FRAG* frag = cct ? cct->find_frag_by_name(frag_name_.get()) : nullptr;
        if (!frag || !frag->get_anno())
            return 1;
        frag->get_anno()->remove_frag(frag);
        return 0;
    }

private:
    std::int32_t cct_tag_ = 0;
    MA_NAME_ARG frag_name_;
};

class CHECK_DEV_MAPMGR : public MA_MAPMGR {
public:
    CHECK_DEV_MAPMGR() { add_task(new DEV_CORRUPT_TASK); }
};

} // namespace

extern "C" MA_MAPMGR* QDM_MM_CREATE_MAPMGR(PM_PIC*) {
    return new CHECK_DEV_MAPMGR;
}
