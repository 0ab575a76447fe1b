// Circuit fixtures: circuits of test frags (test_nugget.h), factories made in one
// place, and the circuit check as an expectation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmcheck.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmxref.h"
#include "test_nugget.h"

// Every test makes its factories here, so that the factory's construction changes in one place.
inline MM_FACTORY* make_factory() {
    return new MM_FACTORY();
}

// One circuit on a fresh factory, with helpers that build through the nugget as the import does.
struct CctFixture {
    MM_FACTORY* factory = make_factory();
    MM_CCT* cct = new MM_CCT(factory);
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);

    ~CctFixture() {
        delete cct;
        delete factory;
    }

    MM_FRAG* frag(const char* name, std::vector<std::string> ins = {"I0", "I1"},
                  std::vector<std::string> outs = {"O"}, const char* type = "RULE",
                  signed char absorbs = 0) {
        MM_FRAG* f =
            nug->create_frag(new TEST_NUGGET(type, std::move(ins), std::move(outs), absorbs));
        name_frag(f, name);
        if (f->is_phantom())
            nug->add_phantom(f);
        else
            nug->add_frag(f);
        return f;
    }
    void name_frag(MM_FRAG* f, const char* name) {
        nug->set_frag_tag(f, nug->get_frag_tag_hash()->get_next_tag());
        nug->get_nugget(f)->set_xref(nug->get_xref_cache()->find_create_xref(name));
    }
    MM_FRAG* phantom(const char* name, int num_in = 1, int num_out = 1) {
        std::vector<std::string> ins, outs;
        for (int i = 0; i < num_in; ++i)
            ins.push_back("I" + std::to_string(i));
        for (int i = 0; i < num_out; ++i)
            outs.push_back("O" + std::to_string(i));
        return frag(name, ins, outs, "LUTMAP");
    }
    MM_SIG* sig(const char* name) { return nug->create_sig(name); }
    void connect(MM_PIN* pin, MM_SIG* s) { nug->connect(pin, s); }
    MM_PIN* in(MM_FRAG* f, int i) { return f->get_in_pin_by_count(i); }
    MM_PIN* out(MM_FRAG* f, int i = 0) { return f->get_out_pin_by_count(i); }
};

#define EXPECT_CCT_OK(cct) EXPECT_EQ(mm_check_cct(cct), std::vector<std::string>())
