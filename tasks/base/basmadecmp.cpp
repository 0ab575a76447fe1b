// The decomposition pass.
//
// Circuit operations used: compact_lut, can_decompose_lut, decompose_lut,
// sort_lut_in_pins; MM_FRAG::get_single_out_pin, MM_SIG::get_single_load_pin.
#include "basmadecmp.h"

#include <string>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmadecmp";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmadecmp_msg_init;

// The input that a split has just fed from its new table; the sort moves it last.
static MM_PIN* decmp_pin_key = nullptr;

// Moves the key pin after every other pin; the others keep their order.
static int decmp_cmpfunc(const void* a, const void*) {
    return a == decmp_pin_key ? 1 : -1;
}

static const char* name_or_null(const char* name) {
    return name ? name : "NULL";
}

// "<table>/<level>.<start>": the name of the table split off at that level and input.
static std::string split_name(MM_FRAG* frag, int level, std::int32_t start) {
    return std::string(name_or_null(frag->get_name())) + '/' + std::to_string(level) + '.' +
           std::to_string(start);
}

static const char decompose_cct_usage[] =
    "usage:  decompose_cct <cct_tag> <from_inlimit> <to_inlimit>\n";
int MA_DECOMPOSE_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 4, 4, decompose_cct_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) && parse_number(argv[2], from_) &&
                   parse_number(argv[3], to_)
               ? 0
               : 1;
}

int MA_DECOMPOSE_CCT_TASK::execute() {
    if (!cct_tag_ || from_ < 0 || to_ < 2 || to_ > from_)
        return 1;
    cct_ = find_cct(cct_tag_);
    if (!cct_)
        return 1;
    for (MM_FRAG* frag : mm_frags(cct_)) {
        if (!frag->is_lut())
            continue;
        cct_->compact_lut(frag);
        default_decompose_lut(frag);
    }
    cct_ = nullptr;
    return 0;
}

void MA_DECOMPOSE_CCT_TASK::default_decompose_lut(MM_FRAG* frag) {
    for (int level = 1; frag->get_num_in_pins() > from_; ++level)
        if (!decompose_1level(frag, level))
            return;
}

bool MA_DECOMPOSE_CCT_TASK::decompose_1level(MM_FRAG* frag, int level) {
    const std::int32_t n = frag->get_num_in_pins();
    std::int32_t peeled = 0;
    std::int32_t start = 0;
    // The to limit is at most the from limit, below n, so it fits the 16-bit count.
    const auto group = static_cast<unsigned short>(to_);
    while (n - start >= to_) {
        const std::string name = split_name(frag, level, start);
        if (!cct_->can_decompose_lut(frag, group, name.c_str()))
            return false;
        MM_FRAG* bound = cct_->decompose_lut(frag, group, name.c_str());
        if (!bound)
            return false;
        ++peeled;
        MM_PIN* out = bound->get_single_out_pin();
        if (!out)
            KOR_MSG->issueFatal(2, "bound_frag %s, outpin == NULL\n",
                                name_or_null(bound->get_name()));
        MM_SIG* out_sig = out->get_sig();
        decmp_pin_key = out_sig ? out_sig->get_single_load_pin() : nullptr;
        if (!decmp_pin_key) {
            Port_MsgManData::debugStub(
                "outsig %s of decomposed bound_frag %s has multiple loads.\n",
                out_sig ? name_or_null(out_sig->get_name()) : "NULL",
                name_or_null(bound->get_name()));
            return false;
        }
        cct_->sort_lut_in_pins(frag, decmp_cmpfunc);
        start += to_;
    }
    const std::int32_t rest = n - start;
    if (rest <= 1 || (peeled + rest) % to_ == 0)
        return true;
    const std::string name = split_name(frag, level, start);
    const auto count = static_cast<unsigned short>(rest);
    if (!cct_->can_decompose_lut(frag, count, name.c_str()))
        return false;
    cct_->compact_lut(frag);
    cct_->decompose_lut(frag, count, name.c_str());
    return true;
}
