// Complex frags: a frag whose nugget owns an inner circuit. Frags move between
// the circuit holding the complex frag and the inner circuit keeping their tags,
// pins, nuggets and annotation links; only their name records, list memberships
// and pin connections change.
#include "basmmcomplex.h"

#include <vector>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmdoodle.h"
#include "basmmfrag.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmtoken.h"
#include "basmmtype.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "port/port_msg.h"
#include "ut/vorform.h"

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

// ---- moving frags between a circuit and a body

// Moves the frag from one circuit to the other under a record of its name in the
// destination; its tag, pins, nugget and annotation link stay.
static void move_frag(MM_FRAG* frag, MM_CCT_NUGGET* from, MM_CCT_NUGGET* to) {
    MM_FRAG_NUGGET* frag_nugget = from->get_nugget(frag);
    MM_XREF* xref = to->get_xref_cache()->find_create_xref(frag->get_name());
    frag_nugget->get_xref()->set_frag(nullptr);
    from->get_proxy()->get_frags()->remove_by_idx(frag, frag_nugget->get_idx());
    from->get_frag_tag_hash()->remove(frag);
    // Each circuit lists the buffers and inverters among its own frags.
    if (frag->is_buf_or_inv()) {
        if (from->get_bufinvs()->contains(frag))
            from->get_bufinvs()->remove_first(frag);
        to->get_bufinvs()->append(frag, 4);
    }
    frag_nugget->set_xref(xref);
    to->add_frag(frag);
    if (MM_COMPLEX_NUGGET* nested = MM_COMPLEX_NUGGET::cast(frag_nugget))
        nested->set_ext_cct(to->get_cct());
}

// The first pin of the complex frag's input (output) list on the signal, or null.
static MM_PIN* boundary_pin(MM_FRAG* complex, MM_SIG* sig, bool outputs) {
    return outputs ? complex->find_out_pin_connected_to_sig(sig)
                   : complex->find_in_pin_connected_to_sig(sig);
}

// Moves each connected input (output) pin of the pushed frag onto the inner signal of
// the same name, giving the complex frag a boundary pin on the outer signal when it has
// none yet.
static void move_pins_inside(MM_CCT_NUGGET* outer, MM_FRAG* frag, MM_FRAG* complex,
                             MM_CCT_NUGGET* inner, bool outputs) {
    MM_COMPLEX_NUGGET* cn = MM_COMPLEX_NUGGET::cast(outer->get_nugget(complex));
    const std::int32_t n = mm_num_pins(frag, outputs);
    for (std::int32_t i = 0; i < n; ++i) {
        MM_PIN* pin = mm_pin(frag, outputs, i);
        MM_SIG* sig = pin->get_sig();
        if (!sig)
            continue;
        MM_SIG* inner_sig = inner->find_create_sig_by_name(sig->get_name());
        inner->copy_tsrefs(sig, inner_sig);
        if (!boundary_pin(complex, sig, outputs)) {
            const auto k = static_cast<unsigned short>(mm_num_pins(complex, outputs));
            const char* name =
                outputs ? cn->get_known_out_pin_name(k + 1) : cn->get_known_in_pin_name(k + 1);
            outer->connect(outer->add_pin(complex, name, outputs), sig);
        }
        outer->disconnect(pin);
        inner->connect(pin, inner_sig);
    }
}

// Whether a boundary pin on the signal still joins the body to the rest of the circuit.
static bool keeps_in_pin(MM_SIG* sig, MM_FRAG* complex) {
    return sig->has_other_driver(complex) || sig->no_clip() || sig->is_stuck_at_0() ||
           sig->is_stuck_at_1() || (sig->has_other_load(complex) && !sig->get_num_drive_pins());
}

static bool keeps_out_pin(MM_SIG* sig, MM_FRAG* complex) {
    return sig->has_other_load(complex) || sig->no_clip() ||
           (sig->has_other_driver(complex) && !sig->get_num_load_pins());
}

// A signal whose last boundary pin went: removed unless no_clip or still connected; its
// annotation passes to a BUFINV annotation of the inner signal of the same name.
static void clean_up_sig(MM_CCT_NUGGET* outer, MM_SIG* sig, MM_FRAG* complex,
                         MM_CCT_NUGGET* inner) {
    if (sig->no_clip() || sig->get_num_load_pins() || sig->get_num_drive_pins())
        return;
    if (MM_ANNO* anno = sig->get_anno()) {
        MM_SIG* inner_sig = inner->find_sig_by_name(sig->get_name());
        if (!inner_sig)
            KOR_MSG->issueFatal(2, "Cannot find inner sig %s of complex frag %s.\n",
                                text_or_null(sig->get_name()), text_or_null(complex->get_name()));
        auto* bufinv = new MM_ANNO(inner_sig);
        inner->get_nugget(inner_sig)->set_anno(bufinv);
        outer->merge_anno(anno, bufinv);
        inner->add_anno(bufinv);
    }
    outer->remove_sig(sig);
}

// Drops the boundary pins that no longer join anything and renames the others "I0",
// "I1" ... ("O0" ...) in list order.
static void prune_boundary(MM_CCT_NUGGET* outer, MM_FRAG* complex, PLIST* pins,
                           MM_CCT_NUGGET* inner, bool outputs) {
    MM_COMPLEX_NUGGET* cn = MM_COMPLEX_NUGGET::cast(outer->get_nugget(complex));
    PLIST_ITER hold; // removals leave holes while the walk goes on
    pins->push_iter(hold);
    unsigned short n = 0;
    for (std::int32_t i = 0; i < pins->get_num_busy(); ++i) {
        auto* pin = static_cast<MM_PIN*>(pins->get_by_idx(i));
        if (!pin)
            continue;
        MM_SIG* sig = pin->get_sig();
        if (sig && (outputs ? keeps_out_pin(sig, complex) : keeps_in_pin(sig, complex))) {
            outer->get_nugget(pin)->set_name(outputs ? cn->get_known_out_pin_name(n)
                                                     : cn->get_known_in_pin_name(n));
            ++n;
            continue;
        }
        if (sig)
            outer->disconnect(pin);
        pins->remove_by_idx(pin, i);
        outer->delete_pin(pin);
        if (sig)
            clean_up_sig(outer, sig, complex, inner);
    }
    pins->pop_iter(hold);
}

// The complex nugget of the frag, or the fatal text.
static MM_COMPLEX_NUGGET* complex_nugget(MM_CCT* cct, MM_FRAG* complex, const char* fatal) {
    MM_COMPLEX_NUGGET* cn = MM_COMPLEX_NUGGET::cast(cct->get_nugget(complex));
    if (!cn)
        KOR_MSG->issueFatal(2, "%s", fatal);
    cn->assert_ext_cct(cct);
    return cn;
}

void MM_CCT_NUGGET::push_complex(MM_FRAG* frag, MM_FRAG* complex, PLIST* in_pins, PLIST* out_pins) {
    MM_COMPLEX_NUGGET* cn = complex_nugget(get_cct(), complex, "Invalid Nugget.\n");
    if (frag == complex)
        KOR_MSG->issueFatal(2, "Complex frag %s cannot be pushed into itself.\n",
                            text_or_null(frag->get_name()));
    MM_CCT* body = cn->get_int_cct();
    MM_CCT_NUGGET* inner = body->get_nugget(body);
    move_frag(frag, this, inner);
    move_pins_inside(this, frag, complex, inner, false);
    move_pins_inside(this, frag, complex, inner, true);
    prune_boundary(this, complex, in_pins, inner, false);
    prune_boundary(this, complex, out_pins, inner, true);
}

void MM_CCT::push_frag_into_complex(MM_FRAG* frag, MM_FRAG* complex) {
    if (MM_ANNO* anno = frag->get_anno()) {
        if (anno->get_num_frags() != 1)
            KOR_MSG->issueFatal(2,
                                "Frag %s pushed into complex does not have anno with only one "
                                "frag.\n",
                                text_or_null(frag->get_name()));
        push_anno_into_complex(anno, complex);
        return;
    }
    MM_CCT_PROXY* proxy = nugget_->get_proxy();
    nugget_->push_complex(frag, complex, proxy->get_in_pins(complex), proxy->get_out_pins(complex));
}

void MM_CCT::push_anno_into_complex(MM_ANNO* anno, MM_FRAG* complex) {
    MM_COMPLEX_NUGGET* cn = complex_nugget(this, complex, "Invalid nugget for complex.\n");
    MM_CCT_PROXY* proxy = nugget_->get_proxy();
    for (MM_FRAG* frag : mm_frags(anno))
        nugget_->push_complex(frag, complex, proxy->get_in_pins(complex),
                              proxy->get_out_pins(complex));
    nugget_->get_annos()->remove_anno(anno);
    MM_CCT* body = cn->get_int_cct();
    body->get_nugget(body)->add_anno(anno);
}

// Moves each connected pin of a popped frag onto the outer signal of the same name, made
// when missing; a signal made so takes over the inner signal's annotation.
static void move_pins_outside(MM_CCT_NUGGET* outer, MM_FRAG* frag, MM_CCT_NUGGET* inner,
                              bool outputs) {
    const std::int32_t n = mm_num_pins(frag, outputs);
    for (std::int32_t i = 0; i < n; ++i) {
        MM_PIN* pin = mm_pin(frag, outputs, i);
        MM_SIG* sig = pin->get_sig();
        if (!sig)
            continue;
        MM_ANNO* anno = outer->find_sig_by_name(sig->get_name()) ? nullptr : sig->get_anno();
        MM_SIG* outer_sig = outer->find_create_sig_by_name(sig->get_name());
        if (anno) {
            auto* bufinv = new MM_ANNO(outer_sig);
            outer->get_nugget(outer_sig)->set_anno(bufinv);
            inner->merge_anno(anno, bufinv);
            outer->add_anno(bufinv);
        }
        outer->copy_tsrefs(sig, outer_sig);
        inner->disconnect(pin);
        outer->connect(pin, outer_sig);
    }
}

void MM_CCT::pop_complex(MM_FRAG* complex) {
    MM_COMPLEX_NUGGET* cn = complex_nugget(this, complex, "Invalid Nugget.\n");
    MM_CCT* body = cn->get_int_cct();
    MM_CCT_NUGGET* inner = body->get_nugget(body);
    const std::vector<MM_FRAG*> moved = mm_collect(mm_frags(body));

    // Signal annotations stay with the inner signals; the others come out.
    for (MM_ANNO* anno : mm_annos(body)) {
        if (anno->is_sig_anno())
            continue;
        inner->get_annos()->remove_anno(anno);
        nugget_->add_anno(anno);
    }

    for (MM_FRAG* frag : moved) {
        move_frag(frag, inner, nugget_);
        move_pins_outside(nugget_, frag, inner, false);
        move_pins_outside(nugget_, frag, inner, true);
    }
    nugget_->remove_frag(complex);
    for (MM_FRAG* frag : moved)
        simulate_from_frag(frag);
}

// The doodle circuit's signal named like the boundary pin's signal, or the fatal texts.
static void check_doodle_boundary(MM_FRAG* complex, MM_DOODLE_CCT* doodle, bool outputs) {
    const std::int32_t n = mm_num_pins(complex, outputs);
    for (std::int32_t i = 0; i < n; ++i) {
        MM_PIN* pin = mm_pin(complex, outputs, i);
        MM_SIG* sig = pin->get_sig();
        if (!sig)
            KOR_MSG->issueFatal(2, outputs ? "NULL complex output sig.\n"
                                           : "NULL complex input sig.\n");
        if (!doodle->find_sig_by_name(sig->get_name()))
            KOR_MSG->issueFatal(2,
                                outputs ? "Cannot find complex output sig %s in doodle cct.\n"
                                        : "Cannot find complex input sig %s in doodle circuit.\n",
                                sig->get_name());
    }
}

void MM_CCT::replace_complex_with_doodle(MM_FRAG* complex, MM_DOODLE_CCT* doodle) {
    MM_COMPLEX_NUGGET* cn = complex_nugget(this, complex, "Nugget is not a complex.\n");
    check_doodle_boundary(complex, doodle, false);
    check_doodle_boundary(complex, doodle, true);

    // The doodle's frags take the next tags of this circuit, where they are going.
    MM_CCT_NUGGET* dnug = doodle->get_nugget(doodle);
    const std::vector<MM_FRAG*> frags = mm_collect(mm_frags(doodle));
    for (MM_FRAG* frag : frags)
        dnug->get_frag_tag_hash()->remove(frag);
    std::int32_t tag = get_max_frag_tag();
    for (MM_FRAG* frag : frags) {
        dnug->set_frag_tag(frag, ++tag);
        dnug->get_frag_tag_hash()->add(frag);
    }

    // One group holds the logical blocks of the old body and every doodle frag.
    auto* group = new MM_ANNO(static_cast<signed char>(0));
    nugget_->add_anno(group);
    MM_ANNO_LIST* annos = nugget_->get_annos();
    MM_CCT* old_body = cn->get_int_cct();
    for (MM_ANNO* anno : mm_annos(old_body)) {
        for (Qdh_PrimBlock* blk : mm_logblks(anno))
            annos->add_anno_logblk(group, blk);
    }
    for (MM_FRAG* frag : frags) {
        dnug->get_annos()->remove_frag(frag); // no other annotation keeps listing it
        dnug->get_nugget(frag)->set_anno(group);
        annos->add_anno_frag(group, frag);
    }

    nugget_->copy_complex_pinrefs(complex, doodle);
    cn->replace_int_cct(doodle);
    pop_complex(complex);
}

void MM_CCT_NUGGET::copy_complex_pinrefs(MM_FRAG* complex, MM_DOODLE_CCT* doodle) {
    MM_COMPLEX_NUGGET* cn = complex_nugget(get_cct(), complex, "Nugget is not a complex.\n");
    MM_CCT* body = cn->get_int_cct();
    for (bool outputs : {false, true}) {
        const std::int32_t n = mm_num_pins(complex, outputs);
        for (std::int32_t i = 0; i < n; ++i) {
            MM_PIN* pin = mm_pin(complex, outputs, i);
            MM_SIG* sig = pin->get_sig();
            if (!sig)
                KOR_MSG->issueFatal(2, outputs ? "NULL complex output sig.\n"
                                               : "NULL complex input sig.\n");
            MM_SIG* inner_sig = body->find_sig_by_name(sig->get_name());
            if (!inner_sig)
                KOR_MSG->issueFatal(2,
                                    outputs ? "Cannot find complex output sig %s.\n"
                                            : "Cannot find complex input sig %s.\n",
                                    sig->get_name());
            copy_complex_pinrefs(inner_sig, doodle);
        }
    }
}

// Appends the references of every pin in the list to the target pin.
static void replicate_all(MM_CCT_NUGGET* nug, const MM_SIG* sig, bool drivers, MM_PIN* target) {
    MM_PIN_NUGGET* target_nugget = nug->get_nugget(target);
    for (MM_PIN* p : mm_pins(sig, drivers))
        nug->get_nugget(p)->replicate_pinrefs(target_nugget);
}

void MM_CCT_NUGGET::copy_complex_pinrefs(MM_SIG* inner_sig, MM_DOODLE_CCT* doodle) {
    MM_SIG* sig = doodle->find_sig_by_name(inner_sig->get_name());
    if (!sig)
        return;
    MM_PIN* drv = mm_first(mm_drive_pins(sig));
    MM_PIN* ld = mm_first(mm_load_pins(sig));
    if (!drv && !ld)
        return;
    drv = drv ? drv : ld;
    ld = ld ? ld : drv;
    // A doodle pin that holds references of its own keeps only those.
    if (drv->get_num_pinrefs() || ld->get_num_pinrefs())
        return;
    replicate_all(this, inner_sig, false, ld);
    replicate_all(this, inner_sig, true, drv);
}

// The inner circuit as a whole document of its own, without the models listing;
// dumps that hold it are written only (the frag reader does not know the block).
void MM_COMPLEX_NUGGET::write(MM_TOKEN_STREAM* stream) {
    stream->write_token("MM_COMPLEX_FRAG(");
    int_cct_->write_mmm(stream, 0);
    stream->write_token(")");
}
