// The tie-off pass.
//
// Circuit operations used: MM_FRAG::get_model, get_anno, get_config, set_config;
// MM_MODEL::get_dangle_tie_key; MM_PIN::is_inverted; add_complex_frag, push_frag_into_complex,
// push_anno_into_complex, replace_complex_with_doodle, trim_constant_frag,
// find_frag_by_name, find_sig_by_name; on the doodle: clone_frags_from_complex,
// add_lut_frag, add_sig, connect.
#include "basmatie.h"

#include <cstring>
#include <string>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmdoodle.h"
#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "port/port_msg.h"
#include "ut/ut_darray.h"

static const char KOR_UNIT[] = "basmatie";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmatie_msg_init;

// The model's tie-off key of the input, when the input is left unconnected.
static const char* dangling_tie_key(MM_MODEL* model, MM_FRAG* frag, std::int32_t i) {
    const char* key = model->get_dangle_tie_key(static_cast<unsigned short>(i));
    return key && !frag->get_in_pin_by_count(i)->get_sig() ? key : nullptr;
}

namespace {

// A tie key: the constant the pin is tied to and whether the pin reads it inverted.
struct TIE_KEY {
    const char* key;
    signed char is_1;
    signed char invert;
};

} // namespace

static const TIE_KEY* find_tie_key(const char* key) {
    static const TIE_KEY keys[] = {
        {"VCC", 1, 0}, {"VCC_INV", 1, 1}, {"GND", 0, 0}, {"GND_INV", 0, 1}};
    for (const TIE_KEY& k : keys)
        if (std::strcmp(k.key, key) == 0)
            return &k;
    return nullptr;
}

static bool needs_tie(MM_FRAG* frag) {
    MM_MODEL* model = frag->get_model();
    if (!model)
        return false;
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        if (dangling_tie_key(model, frag, i))
            return true;
    return false;
}

static const char tie_off_usage[] = "usage: tie_off <cct_tag>\n";
int MA_TIE_OFF_TASK::parseargs(int argc, char** argv) {
    return check_word_count(argc, 2, 2, tie_off_usage) && parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_TIE_OFF_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    for (MM_FRAG* frag : mm_frags(cct)) {
        if (!needs_tie(frag))
            continue;
        // The rewrite finds the frag's copy by name: without one it cannot be done.
        if (!frag->get_name()) {
            KOR_MSG->issueError("Cannot tie off frag with tag %d: it has no name.\n",
                                frag->get_tag());
            continue;
        }
        tie_frag(cct, frag);
    }
    return 0;
}

// A frag name that neither the circuit nor the doodle holds (the frags moved into the
// complex frag are the doodle's until it is swapped back).
static std::string free_frag_name(MM_CCT* cct, MM_CCT* doodle, const std::string& name) {
    return first_free_name(name, [cct, doodle](const char* text) {
        return cct->find_frag_by_name(text) || (doodle && doodle->find_frag_by_name(text));
    });
}

// A signal name that neither the circuit nor the doodle holds: the swap joins the
// doodle's signals to the circuit's of the same name.
static std::string free_sig_name(MM_CCT* cct, MM_CCT* doodle, const std::string& name) {
    return first_free_name(name, [cct, doodle](const char* text) {
        return cct->find_sig_by_name(text) || doodle->find_sig_by_name(text);
    });
}

void MA_TIE_OFF_TASK::tie_frag(MM_CCT* cct, MM_FRAG* frag) {
    if (!cct || !frag)
        return;
    cct_ = cct;
    const std::string name = frag->get_name();
    MM_FRAG* complex =
        cct->add_complex_frag(free_frag_name(cct, nullptr, "COMPLEX_FRAG_" + name).c_str());
    MM_ANNO* anno = frag->get_anno();
    if (anno && anno->get_num_frags() > 1)
        cct->push_anno_into_complex(anno, complex);
    else
        cct->push_frag_into_complex(frag, complex);

    auto* doodle = new MM_DOODLE_CCT();
    doodle->clone_frags_from_complex(complex);
    MM_FRAG* clone = doodle->find_frag_by_name(name.c_str());
    if (const char* config = frag->get_config())
        clone->set_config(config);
    MM_MODEL* model = clone->get_model();

    UT_DARRAY<MM_FRAG*> ties(4);
    for (std::int32_t i = 0; i < clone->get_num_in_pins(); ++i) {
        const char* key = dangling_tie_key(model, clone, i);
        if (!key)
            continue;
        const TIE_KEY* tie = find_tie_key(key);
        if (!tie)
            KOR_MSG->issueFatal(2, "Unknown tie-off value '%s'\n", key);
        ties.append(tie_pin(doodle, clone, clone->get_in_pin_by_count(i), tie->is_1, tie->invert));
    }
    cct->replace_complex_with_doodle(complex, doodle);

    for (std::int32_t i = 0; i < ties.get_count(); ++i) {
        MM_FRAG* tie = ties.get(i);
        Port_MsgManData::traceStub("Trimming Constant frag: %s \n", tie->get_name());
        cct->trim_constant_frag(tie);
    }
    cct_ = nullptr;
}

MM_FRAG* MA_TIE_OFF_TASK::tie_pin(MM_DOODLE_CCT* doodle, MM_FRAG* frag, MM_PIN* pin,
                                  signed char is_1, signed char invert) {
    const std::string stem = std::string(frag->get_name()) + "_" + pin->get_name();
    // An unconnected pin sees its dangle value whatever its inversion: an inverted one
    // keeps seeing that value through the opposite constant.
    const bool one = (is_1 != 0) != (pin->is_inverted() != 0);
    MM_FRAG* lut = doodle->add_lut_frag(free_frag_name(cct_, doodle, stem + "_tie").c_str(), 1,
                                        one ? "1" : "0");
    MM_SIG* sig = doodle->add_sig(free_sig_name(cct_, doodle, stem + "_tiesig").c_str());
    doodle->connect(lut->get_single_out_pin(), sig, 0);
    doodle->connect(pin, sig, invert);
    return lut;
}
