// Circuit fixtures: circuits of test frags (test_nugget.h), factories made in one
// place, and the circuit check as an expectation. The header shows korcircuit's
// public types only; the bodies (cct_fixture.cpp) build through the circuit's
// nuggets as the import does, so tests of any library can use them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmcheck.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"

class MM_ANNO;
class MM_BDD_FUNC;
class MM_FRAG_NUGGET;
class MM_MODEL;
class Qdh_PrimBlock;
class Qdh_PrimDesign;

// Every test makes its factories here, so that the factory's construction changes in one place.
inline MM_FACTORY* make_factory() {
    return new MM_FACTORY();
}

// A frag of the test kind (see test_nugget.h) added to any circuit under the name.
MM_FRAG* add_test_frag(MM_CCT* cct, const char* name, std::vector<std::string> ins,
                       std::vector<std::string> outs, const char* type = "RULE",
                       signed char absorbs = 0, const char* model = "TEST");
// A new signal of any circuit, and a connection in it.
MM_SIG* add_test_sig(MM_CCT* cct, const char* name);
void connect_test_pin(MM_CCT* cct, MM_PIN* pin, MM_SIG* sig);

// One circuit on a fresh factory, with helpers that build through the nugget as the import does.
struct CctFixture {
    MM_FACTORY* factory = make_factory();
    MM_CCT* cct = new MM_CCT(factory);
    // The circuit's own tests reach its internals through the nugget.
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);

    ~CctFixture();

    // A frag of the nugget's kind under the name, added as a phantom when it is one.
    MM_FRAG* add(const char* name, MM_FRAG_NUGGET* nugget);
    // A test frag whose type, known pins, toggle answers and model type the test chooses.
    MM_FRAG* frag(const char* name, std::vector<std::string> ins = {"I0", "I1"},
                  std::vector<std::string> outs = {"O"}, const char* type = "RULE",
                  signed char absorbs = 0, const char* model = "TEST");
    // Gives the frag the next tag and the name's record.
    void name_frag(MM_FRAG* f, const char* name);
    MM_FRAG* phantom(const char* name, int num_in = 1, int num_out = 1) {
        std::vector<std::string> ins, outs;
        for (int i = 0; i < num_in; ++i)
            ins.push_back("I" + std::to_string(i));
        for (int i = 0; i < num_out; ++i)
            outs.push_back("O" + std::to_string(i));
        return frag(name, ins, outs, "LUTMAP");
    }
    // A named, unconnected LUT of the equation, and a named cell of the library model.
    MM_FRAG* lut_frag(const char* name, unsigned short num_in, const char* eqn);
    MM_FRAG* model_frag(const char* name, MM_MODEL* model);
    void remove_frag(MM_FRAG* f);

    MM_SIG* sig(const char* name);
    void connect(MM_PIN* pin, MM_SIG* s);
    void disconnect(MM_PIN* pin);
    MM_PIN* in(MM_FRAG* f, int i) { return f->get_in_pin_by_count(i); }
    MM_PIN* out(MM_FRAG* f, int i = 0) { return f->get_out_pin_by_count(i); }

    // Marks as the import and the stages leave them, set without the simulation or
    // the model's pin marks that the public setters add.
    void set_no_clip(MM_SIG* s);
    void set_redundant(MM_SIG* s, bool on);
    void set_pm_type(MM_FRAG* f, const char* type);
    void set_orig_blk(MM_FRAG* f, Qdh_PrimBlock* blk);
    void set_0(MM_FRAG* f, bool on);
    void set_pinlock(MM_PIN* pin, const char* lock);
    void set_lnd(Qdh_PrimDesign* lnd);

    // Adds the annotation to the circuit and gives it to every frag on its list.
    MM_ANNO* add_anno(MM_ANNO* anno);
    // The circuit's CLIPPED and CONSTANT collections, made on first use.
    MM_ANNO* get_clipped_anno();
    MM_ANNO* get_constant_anno();

    // The LUT's function.
    MM_BDD_FUNC* get_lut_func(MM_FRAG* f);
};

#define EXPECT_CCT_OK(cct) EXPECT_EQ(mm_check_cct(cct), std::vector<std::string>())
