// The frag kind of the simulation tests: what it drives is the test's choice (see
// SimMode), and it logs every simulate call.
#pragma once

#include <string>
#include <vector>

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmtype.h"
#include "qdm/qdm.h"
#include "sim_fixture.h"

// A frag nugget whose simulation the test scripts through public fields. Each simulate call works
// out one value set from the mode and the input signals, writes it to every output pin as
// never-flags, then passes observability back to the inputs and reports whether the frag acts as a
// buffer or inverter. The call log is shared by all nuggets, while the boot flags seen are kept
// per nugget. Pin counts are fixed at construction, and the library pin lists override the default
// numbering only when filled.
class SIM_NUGGET : public MM_FRAG_NUGGET {
public:
    SIM_NUGGET(unsigned short n_in, unsigned short n_out, signed char weak0 = 0,
               signed char weak1 = 0)
        : MM_FRAG_NUGGET(weak0, weak1), n_in_(n_in), n_out_(n_out) {}

    SimMode mode = SimMode::Fixed;
    MAY fixed;
    // Nonzero makes can_boot_cycle say so, and makes every output 0 or 1, whatever the mode, while
    // the boot-all-cycles flag is set.
    signed char boot = 0;
    // Whether simulate calls are recorded (deep tests switch it off).
    static inline bool log_calls = true;
    // The boot-all-cycles flag as each simulation saw it.
    std::vector<signed char> boot_seen;
    // Library pins: when set, their count, types, and the index of each input and output.
    std::vector<Qdm_Pin::PIN_DIRECTION> lnm_types;
    std::vector<unsigned short> lnm_in, lnm_out;

    const char* get_nugget_type() const override { return MM_TYPE_CACHE::find_create_type("SIM"); }
    const char* get_model_type() const override { return get_nugget_type(); }
    unsigned short get_num_known_in_pins() const override { return n_in_; }
    unsigned short get_num_known_out_pins() const override { return n_out_; }
    const char* get_known_in_pin_name(unsigned short i) const override {
        // The string built here dies on return, so the name handed back has to be the type
        // cache's.
        return MM_TYPE_CACHE::find_create_type(("I" + std::to_string(i)).c_str());
    }
    const char* get_known_out_pin_name(unsigned short i) const override {
        return MM_TYPE_CACHE::find_create_type(("O" + std::to_string(i)).c_str());
    }
    void write(MM_TOKEN_STREAM*) override {}
    signed char can_boot_cycle() override { return boot; }
    unsigned short get_num_lnm_pins() override {
        return lnm_types.empty() ? MM_FRAG_NUGGET::get_num_lnm_pins()
                                 : static_cast<unsigned short>(lnm_types.size());
    }
    Qdm_Pin::PIN_DIRECTION get_lnm_pintype(unsigned short i) override {
        // Once the list is filled, an index past its end throws instead of falling back to the
        // base class.
        return lnm_types.empty() ? MM_FRAG_NUGGET::get_lnm_pintype(i) : lnm_types.at(i);
    }
    unsigned short get_in_pin_lnm_pinidx(unsigned short i) override {
        return lnm_in.empty() ? i : lnm_in.at(i);
    }
    unsigned short get_out_pin_lnm_pinidx(unsigned short i) override {
        // By default outputs are numbered after the inputs: with two inputs, output 0 is library
        // pin 2.
        return lnm_out.empty() ? static_cast<unsigned short>(n_in_ + i) : lnm_out.at(i);
    }
    // Tests set the library pins at any time: unless one says otherwise, every
    // load may be a bidirectional half and the observability rule looks at each.
    signed char two_sided = 1;
    signed char may_have_two_sided_pins() override { return two_sided; }
    // Whether the frag reports its model's trimming exception.
    signed char funky = 0;
    signed char funky_no_trim() override { return funky; }

    void simulate(MM_FRAG* frag) override {
        if (log_calls) {
            sim_log().push_back(frag->get_name() ? frag->get_name() : "NULL");
            boot_seen.push_back(MM_CCT_NUGGET::boot_all_cycles());
        }
        MAY v = value(frag);
        bool observed = false;
        for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i) {
            MM_PIN* out = frag->get_out_pin_by_count(i);
            out->set_never_0(this, !v.v0);
            out->set_never_1(this, !v.v1);
            out->set_never_Z(this, !v.z);
            // One output on a signal that is not redundant is enough; an unconnected output does
            // not count.
            if (out->get_sig() && !out->get_sig()->is_redundant())
                observed = true;
        }
        // Inputs share one verdict, so a frag with no observed output makes all of them redundant.
        for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
            frag->get_in_pin_by_count(i)->set_redundant(this, !observed);
        // An output stuck at one value is a constant, not a copy of the input, so both 0 and 1
        // must be possible.
        const bool bufinv = (mode == SimMode::Buf || mode == SimMode::Inv) &&
                            frag->get_num_in_pins() > 0 && !v.z && v.v0 && v.v1;
        // Also clears the pin left by an earlier simulate when the frag no longer acts as a buffer
        // or inverter.
        set_bufinv_in_pin(bufinv ? frag->get_in_pin_by_count(0) : nullptr);
        set_inv(bufinv && mode == SimMode::Inv);
    }

private:
    static MAY input(MM_FRAG* frag, std::int32_t i) {
        MM_SIG* s = frag->get_in_pin_by_count(i)->get_sig();
        // A floating input, or one that may be Z, reads as 0 or 1, so Z never passes through a
        // gate.
        if (!s)
            return {true, true, false};
        MAY m = may_of(s);
        if (m.z)
            return {true, true, false};
        return m;
    }

    MAY value(MM_FRAG* frag) const {
        if (boot && MM_CCT_NUGGET::boot_all_cycles())
            return {true, true, false};
        const std::int32_t n = frag->get_num_in_pins();
        switch (mode) {
        case SimMode::Fixed:
            return fixed;
        case SimMode::Buf:
            return n ? input(frag, 0) : fixed;
        case SimMode::Inv: {
            if (!n)
                return fixed;
            MAY m = input(frag, 0);
            // Swaps the two flags: an input that may only be 0 gives an output that may only be 1.
            return {m.v1, m.v0, false};
        }
        case SimMode::And: {
            // The output may be 0 if some input may be 0, and 1 only if every input may be 1.
            // Inputs of {0,1} and {1} give {0,1}; with no inputs the result is 1.
            MAY r{false, true, false};
            bool all1 = true;
            for (std::int32_t i = 0; i < n; ++i) {
                MAY m = input(frag, i);
                r.v0 = r.v0 || m.v0;
                all1 = all1 && m.v1;
            }
            r.v1 = all1;
            // Reached when an input has no possible value and none may be 0; the output then gets
            // 0 rather than an empty set.
            if (!r.v0 && !r.v1)
                r.v0 = true;
            return r;
        }
        }
        return fixed;
    }

    unsigned short n_in_;
    unsigned short n_out_;
};
