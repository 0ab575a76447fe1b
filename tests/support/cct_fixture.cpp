/*
 * Builds test circuits through the circuit's nugget rather than its public interface. The free
 * functions fetch that nugget from whatever circuit they are given, while the fixture's methods
 * work on its own circuit through the stored nug. Test frags, LUTs and model cells of the fixture
 * all pass through add, which creates, names and then registers them. Pins can be connected once
 * their frag and signal exist, and the mark setters go one step further down, to the nugget of the
 * single frag, signal or pin.
 */
#include "cct_fixture.h"
#include "basmmwalk.h"

#include "basmmanno.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmruler.h"
#include "basmmsignug.h"
#include "basmmxref.h"
#include "test_nugget.h"

MM_FRAG* add_test_frag(MM_CCT* cct, const char* name, std::vector<std::string> ins,
                       std::vector<std::string> outs, const char* type, signed char absorbs,
                       const char* model) {
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);
    MM_FRAG* f =
        nug->create_frag(new TEST_NUGGET(type, std::move(ins), std::move(outs), absorbs, model));
    // The name goes in with the frag here, and there is no phantom branch as in CctFixture::add.
    nug->add_frag(f, name);
    return f;
}

MM_SIG* add_test_sig(MM_CCT* cct, const char* name) {
    return cct->get_nugget(cct)->create_sig(name);
}

void connect_test_pin(MM_CCT* cct, MM_PIN* pin, MM_SIG* sig) {
    cct->get_nugget(cct)->connect(pin, sig);
}

CctFixture::~CctFixture() {
    // The circuit goes first because it was constructed on the factory.
    delete cct;
    delete factory;
}

MM_FRAG* CctFixture::add(const char* name, MM_FRAG_NUGGET* nugget) {
    MM_FRAG* f = nug->create_frag(nugget);
    // Tag and name record are set before the frag is registered, since the add calls below pass no
    // name.
    name_frag(f, name);
    if (f->is_phantom())
        nug->add_phantom(f);
    else
        nug->add_frag(f);
    return f;
}

MM_FRAG* CctFixture::frag(const char* name, std::vector<std::string> ins,
                          std::vector<std::string> outs, const char* type, signed char absorbs,
                          const char* model) {
    return add(name, new TEST_NUGGET(type, std::move(ins), std::move(outs), absorbs, model));
}

void CctFixture::name_frag(MM_FRAG* f, const char* name) {
    nug->set_frag_tag(f, nug->get_frag_tag_hash()->get_next_tag());
    nug->get_nugget(f)->set_xref(nug->get_xref_cache()->find_create_xref(name));
}

MM_FRAG* CctFixture::lut_frag(const char* name, unsigned short num_in, const char* eqn) {
    // The equation refers to inputs by number: num_in 2 with "(<0>*<1>)" gives a two-input AND.
    return add(name, new MM_LUT_NUGGET(num_in, eqn));
}

MM_FRAG* CctFixture::model_frag(const char* name, MM_MODEL* model) {
    return add(name, new MM_RULE_NUGGET(model));
}

void CctFixture::remove_frag(MM_FRAG* f) {
    nug->remove_frag(f);
}

MM_SIG* CctFixture::sig(const char* name) {
    return add_test_sig(cct, name);
}

void CctFixture::connect(MM_PIN* pin, MM_SIG* s) {
    connect_test_pin(cct, pin, s);
}

void CctFixture::disconnect(MM_PIN* pin) {
    nug->disconnect(pin);
}

void CctFixture::set_no_clip(MM_SIG* s) {
    nug->get_nugget(s)->set_no_clip();
}

void CctFixture::set_redundant(MM_SIG* s, bool on) {
    nug->get_nugget(s)->set_redundant(on);
}

void CctFixture::set_pm_type(MM_FRAG* f, const char* type) {
    nug->get_nugget(f)->set_pm_type(type);
}

void CctFixture::set_orig_blk(MM_FRAG* f, Qdh_PrimBlock* blk) {
    nug->get_nugget(f)->set_orig_blk(blk);
}

void CctFixture::set_0(MM_FRAG* f, bool on) {
    nug->get_nugget(f)->set_0(on);
}

void CctFixture::set_pinlock(MM_PIN* pin, const char* lock) {
    nug->get_nugget(pin)->set_pinlock(lock);
}

void CctFixture::set_lnd(Qdh_PrimDesign* lnd) {
    nug->set_lnd(lnd);
}

MM_ANNO* CctFixture::add_anno(MM_ANNO* anno) {
    nug->add_anno(anno);
    // The annotation's frag list must be filled before the call; frags put on it later are not
    // told here.
    for (MM_FRAG* f : mm_frags(anno))
        nug->get_nugget(f)->add_anno(anno);
    return anno;
}

MM_ANNO* CctFixture::get_clipped_anno() {
    return nug->get_annos()->get_clipped_anno();
}

MM_ANNO* CctFixture::get_constant_anno() {
    return nug->get_annos()->get_constant_anno();
}

MM_BDD_FUNC* CctFixture::get_lut_func(MM_FRAG* f) {
    // The frag must be a LUT, as the cast result is used unchecked.
    return MM_LUT_NUGGET::cast(nug->get_nugget(f))->get_func();
}
