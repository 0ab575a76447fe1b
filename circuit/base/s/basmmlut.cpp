// Look-up-table frags: construction from an equation or a function, the pins
// I0..I(n-1) and OUT, toggles absorbed into the function, the configuration
// string, the small function edits of restructuring, and the simulation.
#include "basmmlut.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "basmmbdd.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmtoken.h"
#include "basmmtype.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"
#include "ut/ut_strobj.h"
#include "ut/vorform.h"

static const char KOR_UNIT[] = "basmmlut";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmlut_msg_init;

const char* MM_LUT_NUGGET::lut_nugget_type_ = nullptr;
signed char MM_LUT_NUGGET::fold_constants_ = 1;

void MM_LUT_NUGGET::intern_type() {
    if (!lut_nugget_type_)
        lut_nugget_type_ = MM_TYPE_CACHE::find_create_type("LUT");
}

MM_LUT_NUGGET::MM_LUT_NUGGET(unsigned short n_in, const char* eqn)
    : MM_FRAG_NUGGET(0, 0), func_(MM_BDD_FUNC::read_from_name(eqn)) {
    intern_type();
    if (func_->get_num_vars() > n_in)
        KOR_MSG->issueFatal(2, "Equation has %d variables but LUT has only %d.\n",
                            func_->get_num_vars(), n_in);
    if (func_->get_num_vars() < n_in)
        func_->expand_vars(n_in);
}

MM_LUT_NUGGET::MM_LUT_NUGGET(MM_BDD_FUNC* f) : MM_FRAG_NUGGET(0, 0), func_(f) {
    if (!f)
        KOR_MSG->issueFatal(2, "LUT function is NULL.\n");
    intern_type();
}

MM_LUT_NUGGET::~MM_LUT_NUGGET() {
    delete func_;
    delete[] config_text_;
}

MM_LUT_NUGGET* MM_LUT_NUGGET::cast(MM_FRAG_NUGGET* nugget) {
    if (nugget && lut_nugget_type_ && nugget->get_nugget_type() == lut_nugget_type_)
        return static_cast<MM_LUT_NUGGET*>(nugget);
    return nullptr;
}

// ---------------------------------------------------------------- pins

unsigned short MM_LUT_NUGGET::get_num_known_in_pins() const {
    return func_->get_num_vars();
}

// Every pin of every table asks for its name: each is interned once and kept
// (interned texts live as long as the process).
const char* MM_LUT_NUGGET::get_known_in_pin_name(unsigned short i) const {
    static std::vector<const char*> names;
    if (i >= names.size())
        names.resize(i + 1u, nullptr);
    if (!names[i])
        names[i] = MM_TYPE_CACHE::find_create_type(vorform("I%d", i));
    return names[i];
}

const char* MM_LUT_NUGGET::get_known_out_pin_name(unsigned short i) const {
    if (i != 0)
        KOR_MSG->issueFatal(2, "paranoid.\n");
    static const char* const out = MM_TYPE_CACHE::find_create_type("OUT");
    return out;
}

signed char MM_LUT_NUGGET::can_swap_in_pins(unsigned short i, unsigned short j) {
    if (locked_pins())
        return 0;
    const unsigned short n = get_num_known_in_pins();
    return i < n && j < n;
}

// ---------------------------------------------------------------- function edits

signed char MM_LUT_NUGGET::toggle_in_pin(unsigned short i) {
    func_->invert_var(i);
    return 1;
}

signed char MM_LUT_NUGGET::toggle_out_pin(unsigned short) {
    func_->complement();
    return 1;
}

unsigned short MM_LUT_NUGGET::add_in_pin() {
    return func_->append_var();
}

void MM_LUT_NUGGET::remove_in_pin(unsigned short i) {
    func_->remove_var(i);
}

void MM_LUT_NUGGET::swap_in_pins(unsigned short i, unsigned short j) {
    func_->swap_vars(i, j);
}

signed char MM_LUT_NUGGET::is_var_redundant(unsigned short i) const {
    return func_->is_var_redundant(i);
}

signed char MM_LUT_NUGGET::can_decompose(unsigned short n) const {
    return func_->can_decompose(n);
}

MM_LUT_NUGGET* MM_LUT_NUGGET::decompose(unsigned short n) {
    MM_LUT_NUGGET* bound = new MM_LUT_NUGGET(func_->decompose(n));
    bound->set_pm_type("DECOMP");
    return bound;
}

// ---------------------------------------------------------------- collapse and replication

void MM_LUT_NUGGET::collapse(unsigned short var, MM_LUT_NUGGET* src) {
    func_->substitute_var_with_func(var, src->func_);
    // The source still owns a valid function until it goes.
    src->func_ = new MM_BDD_FUNC();
    src->func_->expand_vars(func_->get_num_vars());
}

// The first input of the frag on the signal, in pin order; -1 when none.
static std::int32_t first_in_pin_on(MM_FRAG* frag, MM_SIG* sig) {
    const std::int32_t n = frag->get_num_in_pins();
    for (std::int32_t i = 0; i < n; ++i)
        if (frag->get_in_pin_by_count(i)->get_sig() == sig)
            return i;
    return -1;
}

void MM_LUT_NUGGET::collapse(MM_FRAG* src_frag, MM_FRAG* dst_frag, MM_LUT_NUGGET* dst) {
    const unsigned short ns = static_cast<unsigned short>(src_frag->get_num_in_pins());
    const unsigned short nd = static_cast<unsigned short>(dst_frag->get_num_in_pins());
    // perm[i]: the destination input that source variable i reads.
    std::vector<unsigned short> perm;
    std::vector<unsigned short> count(nd, 0);
    perm.reserve(ns > nd ? ns : nd);
    for (unsigned short i = 0; i < ns; ++i) {
        const std::int32_t j =
            first_in_pin_on(dst_frag, src_frag->get_in_pin_by_count(i)->get_sig());
        if (j < 0)
            KOR_MSG->issueFatal(2, "cannot find matching dst and src signals.\n");
        perm.push_back(static_cast<unsigned short>(j));
        ++count[j];
    }
    for (unsigned short j = 0; j < nd; ++j)
        if (count[j] > 1)
            KOR_MSG->issueFatal(2, "var_count > 1.\n");
    for (unsigned short j = 0; j < nd; ++j)
        if (count[j] == 0)
            perm.push_back(j);
    if (perm.size() != nd)
        KOR_MSG->issueFatal(2, "Src size does not match dst size.\n");

    // Reorder the source's variables into the destination's order.
    func_->expand_vars(nd);
    for (int k = nd - 1; k >= 1; --k)
        for (int i = 0; i < k; ++i)
            if (perm[i] > perm[i + 1]) {
                std::swap(perm[i], perm[i + 1]);
                func_->swap_vars(static_cast<unsigned short>(i),
                                 static_cast<unsigned short>(i + 1));
            }

    MM_SIG* out = src_frag->get_single_out_pin()->get_sig();
    const std::int32_t v = first_in_pin_on(dst_frag, out);
    if (v < 0)
        KOR_MSG->issueFatal(2, "cannot find matching dst and src signals.\n");
    for (std::int32_t i = v + 1; i < nd; ++i)
        if (dst_frag->get_in_pin_by_count(i)->get_sig() == out)
            dst->get_func()->substitute_var_with_var(static_cast<unsigned short>(i),
                                                     static_cast<unsigned short>(v));
    dst->collapse(static_cast<unsigned short>(v), this);
}

MM_LUT_NUGGET* MM_LUT_NUGGET::replicate() {
    auto* copy = new MM_LUT_NUGGET(new MM_BDD_FUNC(func_));
    copy->set_pm_type("REP");
    return copy;
}

// ---------------------------------------------------------------- configuration

const char* MM_LUT_NUGGET::get_config() {
    delete[] config_text_;
    UT_STROBJ text;
    func_->write_packer_eqn_string(&text);
    config_text_ = UT_STR::Dup(text.get_text());
    return config_text_;
}

void MM_LUT_NUGGET::set_config(const char*) {
    KOR_MSG->issueFatal(2, "Cannot set lut config.\n");
}

// ---------------------------------------------------------------- simulation

void MM_LUT_NUGGET::set_all_redundant(MM_FRAG* frag, signed char on) {
    const std::int32_t n = frag->get_num_in_pins();
    for (std::int32_t i = 0; i < n; ++i)
        frag->get_in_pin_by_count(i)->set_redundant(this, on);
}

void MM_LUT_NUGGET::reset_marks(MM_PIN* out) {
    set_0(0);
    set_1(0);
    set_bufinv_in_pin(nullptr);
    set_inv(0);
    out->set_never_0(this, 0);
    out->set_never_1(this, 0);
    out->set_never_Z(this, 1);
}

// The output floats and nothing the table reads matters.
void MM_LUT_NUGGET::set_floating(MM_FRAG* frag, MM_PIN* out) {
    out->set_never_0(this, 1);
    out->set_never_1(this, 1);
    out->set_never_Z(this, 0);
    set_all_redundant(frag, 1);
}

// The inputs of the frag being simulated, read once: the simulation looks at each of them
// a fixed number of times and walks the function a fixed number of times besides, so that
// a gate of thousands of inputs costs about its width per run. Reused between runs.
struct MM_LUT_NUGGET::SIM_INPUTS {
    std::vector<MM_SIG*> sigs;          // per input, or null
    std::vector<std::int32_t> next_dup; // the next later input on the same signal, or -1
    std::vector<signed char> fixed;     // the constant substituted for the input, or -1
    std::vector<signed char> used;      // variables of the function, see mark_vars
    std::vector<signed char> reached;   // variables still tested above the constants
    std::vector<signed char> merged;    // inputs merged into an earlier one
    std::vector<std::pair<MM_SIG*, std::int32_t>> by_sig;

    void read(MM_FRAG* frag) {
        const std::int32_t n = frag->get_num_in_pins();
        sigs.assign(n, nullptr);
        next_dup.assign(n, -1);
        fixed.assign(n, -1);
        merged.assign(n, 0);
        by_sig.clear();
        for (std::int32_t i = 0; i < n; ++i) {
            MM_SIG* sig = frag->get_in_pin_by_count(i)->get_sig();
            sigs[i] = sig;
            if (!sig)
                continue;
            by_sig.emplace_back(sig, i);
            if (!sig->no_constant_propagate() && (sig->is_stuck_at_0() || sig->is_stuck_at_1()))
                fixed[i] = sig->is_never_0() ? 1 : 0;
        }
        // Inputs on one signal end up side by side in pin order; the order among
        // signals plays no part.
        std::sort(by_sig.begin(), by_sig.end(), [](const auto& a, const auto& b) {
            return std::less<MM_SIG*>()(a.first, b.first) ||
                   (a.first == b.first && a.second < b.second);
        });
        for (std::size_t k = 1; k < by_sig.size(); ++k)
            if (by_sig[k].first == by_sig[k - 1].first)
                next_dup[by_sig[k - 1].second] = by_sig[k].second;
    }
};

MM_LUT_NUGGET::SIM_INPUTS& MM_LUT_NUGGET::sim_scratch() {
    static SIM_INPUTS scratch;
    return scratch;
}

// Pins locked: the function stays as it is and no constant is reported.
void MM_LUT_NUGGET::simulate_locked(MM_FRAG* frag, MM_PIN* out) {
    reset_marks(out);
    if (func_->get_top()->is_terminal())
        return;
    std::vector<signed char>& used = sim_scratch().used;
    func_->mark_vars(used);
    const std::int32_t n = frag->get_num_in_pins();
    for (std::int32_t i = 0; i < n; ++i) {
        if (used[i] && frag->get_in_pin_by_count(i)->get_sig())
            return;
    }
    set_floating(frag, out);
}

// Merges the later inputs on one signal into the first (for good), input by input as a
// walk in pin order would, and answers whether some input that is not stuck at Z still
// drives the function when the walk reaches it: after the merges of the inputs up to it
// and the substitution of the constants before it. A constant below an input cannot hide
// it (the nodes of the input keep two different children), so one walk that follows
// only the constant's side answers for every input between two merges.
bool MM_LUT_NUGGET::merge_inputs_on_one_signal(SIM_INPUTS& in) {
    const std::int32_t n = static_cast<std::int32_t>(in.sigs.size());
    auto drives_in = [&](std::int32_t from, std::int32_t to) {
        func_->mark_vars(in.reached, &in.fixed);
        for (std::int32_t i = from; i < to; ++i)
            if (in.reached[i] && in.fixed[i] < 0 && in.sigs[i] && !in.sigs[i]->is_stuck_at_Z())
                return true;
        return false;
    };
    func_->mark_vars(in.used);
    bool driven = false;
    std::int32_t settled = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (!in.sigs[i] || in.merged[i])
            continue;
        bool merges = false;
        for (std::int32_t j = in.next_dup[i]; j >= 0; j = in.next_dup[j]) {
            in.merged[j] = 1;
            merges = merges || in.used[j];
        }
        if (!merges)
            continue;
        driven = driven || drives_in(settled, i);
        settled = i;
        for (std::int32_t j = in.next_dup[i]; j >= 0; j = in.next_dup[j])
            if (in.used[j])
                func_->substitute_var_with_var(static_cast<unsigned short>(j),
                                               static_cast<unsigned short>(i));
        func_->mark_vars(in.used);
    }
    return driven || drives_in(settled, n);
}

void MM_LUT_NUGGET::simulate(MM_FRAG* frag) {
    frag->assert_nugget(this);
    const std::int32_t n = frag->get_num_in_pins();
    MM_PIN* out = frag->get_single_out_pin();
    set_all_redundant(frag, 0);
    if (!out->get_sig() || out->get_sig()->is_redundant())
        set_all_redundant(frag, 1);
    if (locked_pins()) {
        simulate_locked(frag, out);
        return;
    }

    // Merge inputs on one signal into the lowest, then substitute constants; while
    // constants are not folded, into a copy of the function.
    SIM_INPUTS& in = sim_scratch();
    in.read(frag);
    const bool all_z = !merge_inputs_on_one_signal(in);
    std::unique_ptr<MM_BDD_FUNC> unfolded;
    MM_BDD_FUNC* func = func_;
    bool constant_used = false;
    for (std::int32_t i = 0; i < n && !constant_used; ++i)
        constant_used = in.fixed[i] >= 0 && in.used[i];
    if (constant_used) {
        if (!fold_constants_) {
            unfolded = std::make_unique<MM_BDD_FUNC>(func_);
            func = unfolded.get();
        }
        func->substitute_vars_with_constants(in.fixed);
        func->mark_vars(in.used);
    }

    reset_marks(out);
    const MM_BDD_NODE* top = func->get_top();
    if (top->is_zero()) {
        out->set_never_1(this, 1);
        set_0(1);
    } else if (top->is_one()) {
        out->set_never_0(this, 1);
        set_1(1);
    } else if (all_z) {
        set_floating(frag, out);
    }

    if (func->is_buf() || func->is_inv()) {
        MM_PIN* pin = nullptr;
        for (std::int32_t i = 0; i < n && !pin; ++i)
            if (in.used[i])
                pin = frag->get_in_pin_by_count(i);
        if (!pin && func->is_buf())
            KOR_MSG->issueFatal(2, "simulate to buf, but no in pin.\n");
        if (!pin)
            KOR_MSG->issueFatal(2, "simulate to inv, but no in pin.\n");
        set_bufinv_in_pin(pin);
        set_inv(func->is_inv());
    }

    // Unused inputs matter to nobody, unless they sit on a constant or on no signal.
    for (std::int32_t i = 0; i < n; ++i) {
        MM_SIG* sig = in.sigs[i];
        if (sig && !sig->is_stuck_at_0() && !sig->is_stuck_at_1() && !in.used[i])
            frag->get_in_pin_by_count(i)->set_redundant(this, 1);
    }
}

// ---------------------------------------------------------------- the frag handle

signed char MM_FRAG::no_decompose_lut() const {
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget_);
    return lut ? lut->no_decompose_lut() : 1;
}

void MM_FRAG::set_no_decompose_lut() {
    if (MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget_))
        lut->set_no_decompose_lut();
}

signed char MM_FRAG::is_lut_var_redundant(unsigned short i) const {
    MM_LUT_NUGGET* lut = MM_LUT_NUGGET::cast(nugget_);
    return lut ? lut->is_var_redundant(i) : 0;
}

// ---------------------------------------------------------------- circuit text dump

void MM_LUT_NUGGET::write(MM_TOKEN_STREAM* stream) {
    stream->write_token("MM_LUT_FRAG(");
    stream->write_token(get_pm_type());
    stream->write_long(func_->get_num_vars());
    UT_STROBJ eqn;
    func_->write_to_string(&eqn);
    stream->write_token(eqn.get_text());
    stream->write_token(")");
    stream->write_newline();
}

MM_LUT_NUGGET* MM_LUT_NUGGET::read(MM_TOKEN_STREAM* stream) {
    if (!stream->peek_is_match("MM_LUT_FRAG("))
        return nullptr;
    stream->shift_token();
    const char* pm_type = MM_TYPE_CACHE::find_create_type(stream->peek_token());
    stream->shift_token();
    unsigned short n_in = stream->get_ushort("LUT variable count");
    auto* nugget = new MM_LUT_NUGGET(n_in, stream->peek_token());
    stream->shift_token();
    if (pm_type != nugget->get_model_type())
        nugget->set_pm_type(pm_type);
    stream->match_token(")");
    return nugget;
}
