// Complex frags: a frag whose nugget owns an inner circuit. Frags move between
// the circuit holding the complex frag and the inner circuit keeping their tags,
// pins, nuggets and annotation links; only their name records, list memberships
// and pin connections change.
#include "basmmcomplex.h"

#include "basmmcct.h"
#include "basmmdoodle.h"
#include "basmmfrag.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmtype.h"
#include "basmmxref.h"
#include "port_msg.h"
#include "vorform.h"

static const char KOR_UNIT[] = "basmmcomplex";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmcomplex_msg_init;

static const char* complex_nugget_type() {
    static const char* const type = MM_TYPE_CACHE::find_create_type("COMPLEX");
    return type;
}

static const char* text_or_null(const char* text) {
    return text ? text : "(null)";
}

// ---- MM_COMPLEX_NUGGET

MM_COMPLEX_NUGGET::MM_COMPLEX_NUGGET(MM_CCT* ext)
    : MM_FRAG_NUGGET(0, 0), int_cct_(new MM_CCT(ext)), ext_cct_(ext) {
    int_cct_->get_nugget(int_cct_)->set_enclosing_cct(ext);
}

MM_COMPLEX_NUGGET::~MM_COMPLEX_NUGGET() {
    delete int_cct_;
}

const char* MM_COMPLEX_NUGGET::get_nugget_type() const {
    return complex_nugget_type();
}
const char* MM_COMPLEX_NUGGET::get_model_type() const {
    return get_nugget_type();
}

const char* MM_COMPLEX_NUGGET::get_known_in_pin_name(unsigned short i) const {
    return MM_TYPE_CACHE::find_create_type(vorform("I%d", i));
}

const char* MM_COMPLEX_NUGGET::get_known_out_pin_name(unsigned short i) const {
    return MM_TYPE_CACHE::find_create_type(vorform("O%d", i));
}

void MM_COMPLEX_NUGGET::simulate(MM_FRAG* frag) {
    KOR_MSG->issueFatal(2, "simulation of complex frag %s not implemented yet.\n",
                        text_or_null(frag->get_name()));
}

MM_COMPLEX_NUGGET* MM_COMPLEX_NUGGET::cast(MM_FRAG_NUGGET* nugget) {
    if (!nugget || nugget->get_nugget_type() != complex_nugget_type())
        return nullptr;
    return static_cast<MM_COMPLEX_NUGGET*>(nugget);
}

void MM_COMPLEX_NUGGET::replace_int_cct(MM_DOODLE_CCT* doodle) {
    delete int_cct_;
    int_cct_ = doodle;
    int_cct_->get_nugget(int_cct_)->set_enclosing_cct(ext_cct_);
}

void MM_COMPLEX_NUGGET::assert_ext_cct(MM_CCT* cct) const {
    if (cct != ext_cct_)
        KOR_MSG->issueFatal(2, "assert_ext_cct.\n");
}

void MM_COMPLEX_NUGGET::set_ext_cct(MM_CCT* ext) {
    ext_cct_ = ext;
    int_cct_->get_nugget(int_cct_)->set_enclosing_cct(ext);
}

// ---- circuit operations

MM_CCT* MM_CCT::get_enclosing_cct() const {
    return nugget_->get_enclosing_cct();
}

MM_FRAG* MM_CCT::add_complex_frag(const char* name) {
    MM_FRAG* frag = nugget_->create_frag(new MM_COMPLEX_NUGGET(this));
    nugget_->set_frag_tag(frag, nugget_->get_frag_tag_hash()->get_next_tag());
    nugget_->get_nugget(frag)->set_xref(nugget_->get_xref_cache()->find_create_xref(name));
    add_frag(frag);
    return frag;
}
