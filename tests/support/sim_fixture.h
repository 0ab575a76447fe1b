// Simulation fixtures: a frag kind whose simulation the test controls (output
// may-values, weak drive, boot cycling, library pins with bidirectional pins),
// and a log of every simulate call.
#pragma once

#include <string>
#include <vector>

#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "cct_fixture.h"

// Every call of a SIM_NUGGET's simulate slot, by frag name, in order.
inline std::vector<std::string>& sim_log() {
    static std::vector<std::string> log;
    return log;
}

// What a SIM_NUGGET drives on each output.
enum class SimMode {
    Fixed, // the may-values in `fixed`
    Buf,   // input 0's signal as it is (a floating input makes the output 0 or 1)
    Inv,   // the complement of input 0's signal
    And,   // three-valued AND of every input's signal
};

// A value set: which of 0, 1 and Z may occur.
struct MAY {
    bool v0 = true, v1 = true, z = false;
};

inline MAY may_of(const MM_SIG* s) {
    return {!s->is_never_0(), !s->is_never_1(), !s->is_never_Z()};
}

class SIM_NUGGET : public MM_FRAG_NUGGET {
public:
    SIM_NUGGET(unsigned short n_in, unsigned short n_out, signed char weak0 = 0,
               signed char weak1 = 0)
        : MM_FRAG_NUGGET(weak0, weak1), n_in_(n_in), n_out_(n_out) {}

    SimMode mode = SimMode::Fixed;
    MAY fixed;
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
        return lnm_types.empty() ? MM_FRAG_NUGGET::get_lnm_pintype(i) : lnm_types.at(i);
    }
    unsigned short get_in_pin_lnm_pinidx(unsigned short i) override {
        return lnm_in.empty() ? i : lnm_in.at(i);
    }
    unsigned short get_out_pin_lnm_pinidx(unsigned short i) override {
        return lnm_out.empty() ? static_cast<unsigned short>(n_in_ + i) : lnm_out.at(i);
    }
    // Tests set the library pins at any time: unless one says otherwise, every
    // load may be a bidirectional half and the observability rule looks at each.
    signed char two_sided = 1;
    signed char may_have_two_sided_pins() override { return two_sided; }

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
            if (out->get_sig() && !out->get_sig()->is_redundant())
                observed = true;
        }
        for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
            frag->get_in_pin_by_count(i)->set_redundant(this, !observed);
        const bool bufinv = (mode == SimMode::Buf || mode == SimMode::Inv) &&
                            frag->get_num_in_pins() > 0 && !v.z && v.v0 && v.v1;
        set_bufinv_in_pin(bufinv ? frag->get_in_pin_by_count(0) : nullptr);
        set_inv(bufinv && mode == SimMode::Inv);
    }

private:
    static MAY input(MM_FRAG* frag, std::int32_t i) {
        MM_SIG* s = frag->get_in_pin_by_count(i)->get_sig();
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
            return {m.v1, m.v0, false};
        }
        case SimMode::And: {
            MAY r{false, true, false};
            bool all1 = true;
            for (std::int32_t i = 0; i < n; ++i) {
                MAY m = input(frag, i);
                r.v0 = r.v0 || m.v0;
                all1 = all1 && m.v1;
            }
            r.v1 = all1;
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

// A circuit fixture that builds simulation frags.
struct SimFixture : CctFixture {
    SimFixture() { sim_log().clear(); }

    SIM_NUGGET* nugget_of(MM_FRAG* f) { return static_cast<SIM_NUGGET*>(nug->get_nugget(f)); }

    MM_FRAG* sim_frag(const char* name, unsigned short n_in, unsigned short n_out,
                      SimMode mode = SimMode::Fixed, signed char weak0 = 0, signed char weak1 = 0) {
        auto* n = new SIM_NUGGET(n_in, n_out, weak0, weak1);
        n->mode = mode;
        MM_FRAG* f = nug->create_frag(n);
        name_frag(f, name);
        nug->add_frag(f);
        return f;
    }
    // A driver that may put exactly the values of `may` on its output.
    MM_FRAG* driver(const char* name, MAY may, signed char weak0 = 0, signed char weak1 = 0) {
        MM_FRAG* f = sim_frag(name, 0, 1, SimMode::Fixed, weak0, weak1);
        nugget_of(f)->fixed = may;
        return f;
    }
    void set_out(MM_FRAG* f, MAY may, int i = 0) {
        MM_PIN* pin = out(f, i);
        pin->set_never_0(nug->get_nugget(f), !may.v0);
        pin->set_never_1(nug->get_nugget(f), !may.v1);
        pin->set_never_Z(nug->get_nugget(f), !may.z);
    }
    // A sink whose input is observed: a frag whose output is on a no_clip signal.
    MM_FRAG* sink(const char* name, MM_SIG* s) {
        MM_FRAG* f = sim_frag(name, 1, 1, SimMode::Buf);
        connect(in(f, 0), s);
        MM_SIG* o = sig((std::string(name) + "_o").c_str());
        nug->get_nugget(o)->set_no_clip();
        connect(out(f, 0), o);
        return f;
    }
    static std::string flags(const MM_SIG* s) {
        std::string t;
        if (!s->is_never_0())
            t += "0";
        if (!s->is_never_1())
            t += "1";
        if (!s->is_never_Z())
            t += "Z";
        return t;
    }
    bool is_pulled(MM_SIG* s) { return nug->get_nugget(s)->is_pulled(); }
};
