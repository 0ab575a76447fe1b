// Circuit fixtures: circuits of test frags (test_nugget.h), factories made in one
// place, and a consistency checker that walks a circuit through the public handles.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmmcct.h"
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

// Walks the circuit through the public handles and reports every inconsistency it finds.
inline std::vector<std::string> check_cct(MM_CCT* cct) {
    std::vector<std::string> problems;
    auto report = [&](const std::string& what, const char* name) {
        problems.push_back(what + " " + (name ? name : "(null)"));
    };
    PLIST_ITER it;
    cct->push_sig_iter(it);
    for (MM_SIG* sig = cct->get_first_sig(it); sig; sig = cct->get_next_sig(it)) {
        if (cct->find_sig_by_tag(sig->get_tag()) != sig)
            report("sig not found by tag", sig->get_name());
        if (cct->find_sig_by_name(sig->get_name()) != sig)
            report("sig not found by name", sig->get_name());
        PLIST_ITER pit;
        sig->push_drive_pin_iter(pit);
        for (MM_PIN* pin = sig->get_first_drive_pin(pit); pin; pin = sig->get_next_drive_pin(pit))
            if (pin->get_sig() != sig || !pin->is_output())
                report("drive pin not on sig", sig->get_name());
        sig->pop_drive_pin_iter(pit);
        std::int32_t live = 0;
        std::int32_t two_sided = 0;
        sig->push_load_pin_iter(pit);
        for (MM_PIN* pin = sig->get_first_load_pin(pit); pin; pin = sig->get_next_load_pin(pit)) {
            if (pin->get_sig() != sig || pin->is_output())
                report("load pin not on sig", sig->get_name());
            if (!pin->is_redundant()) {
                ++live;
                two_sided += pin->get_frag()->may_have_two_sided_pins() ? 1 : 0;
            }
        }
        sig->pop_load_pin_iter(pit);
        if (live != sig->get_num_live_loads() || two_sided != sig->get_num_live_two_sided_loads())
            report("live loads miscounted on", sig->get_name());
    }
    cct->pop_sig_iter(it);
    cct->push_frag_iter(it);
    for (MM_FRAG* frag = cct->get_first_frag(it); frag; frag = cct->get_next_frag(it)) {
        if (cct->find_frag_by_tag(frag->get_tag()) != frag)
            report("frag not found by tag", frag->get_name());
        if (cct->find_frag_by_name(frag->get_name()) != frag)
            report("frag not found by name", frag->get_name());
        for (int out = 0; out < 2; ++out) {
            std::int32_t n = out ? frag->get_num_out_pins() : frag->get_num_in_pins();
            for (std::int32_t i = 0; i < n; ++i) {
                MM_PIN* pin = out ? frag->get_out_pin_by_count(i) : frag->get_in_pin_by_count(i);
                if (pin->get_frag() != frag)
                    report("pin of another frag on", frag->get_name());
                MM_SIG* sig = pin->get_sig();
                if (sig && !(out ? frag->find_out_pin_connected_to_sig(sig)
                                 : frag->find_in_pin_connected_to_sig(sig)))
                    report("connected pin not listed by its sig on", frag->get_name());
            }
        }
    }
    cct->pop_frag_iter(it);
    return problems;
}

#define EXPECT_CCT_OK(cct) EXPECT_EQ(check_cct(cct), std::vector<std::string>())
