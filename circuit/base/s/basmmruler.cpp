// Rule-based frags: cells of library models, simulated by the model's rules.
#include "basmmruler.h"

#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmrule.h"
#include "basmmsig.h"
#include "basmmtoken.h"
#include "basmmtype.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmruler";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmruler_msg_init;

namespace {

// The type is looked up once and kept, so each caller gets the same pointer.
const char* rule_nugget_type() {
    static const char* type = MM_TYPE_CACHE::find_create_type("RULE");
    return type;
}

// What a buffer or inverter's output does for the signal on its data input.
enum class BufinvResult { floating, out_0, out_1, passing };

// Judges the signal alone; inversion on the pins is left to apply_bufinv. A missing signal is
// treated like one stuck at Z.
BufinvResult bufinv_result(const MM_SIG* sig, bool inverter) {
    if (!sig || sig->is_stuck_at_Z())
        return BufinvResult::floating;
    if (sig->is_stuck_at_0())
        return inverter ? BufinvResult::out_1 : BufinvResult::out_0;
    if (sig->is_stuck_at_1())
        return inverter ? BufinvResult::out_0 : BufinvResult::out_1;
    return BufinvResult::passing;
}

} // namespace

MM_RULE_NUGGET::MM_RULE_NUGGET(MM_MODEL* model)
    : MM_FRAG_NUGGET(model->is_weak_0(), model->is_weak_1()), model_(model) {
    // The result is dropped; the call makes sure the type is registered once a nugget exists.
    rule_nugget_type();
    model_->link_nugget(this);
}

MM_RULE_NUGGET::~MM_RULE_NUGGET() {
    // Pairs with link_nugget in the constructor, so the model is told before the nugget goes away.
    model_->unlink_nugget(this);
}

// The same for all nuggets of this class; get_model_type is what tells one cell from another.
const char* MM_RULE_NUGGET::get_nugget_type() const {
    return rule_nugget_type();
}
const char* MM_RULE_NUGGET::get_model_type() const {
    return model_->get_type();
}

// From here to can_swap_in_pins the answers come straight from the model, so nuggets of one model
// agree and hold no copies that could go stale.
unsigned short MM_RULE_NUGGET::get_num_known_in_pins() const {
    return model_->get_num_in();
}
unsigned short MM_RULE_NUGGET::get_num_known_out_pins() const {
    return model_->get_num_out();
}

const char* MM_RULE_NUGGET::get_known_in_pin_name(unsigned short i) const {
    return model_->get_in_name(i);
}

const char* MM_RULE_NUGGET::get_known_out_pin_name(unsigned short i) const {
    return model_->get_out_name(i);
}

unsigned short MM_RULE_NUGGET::get_num_lnm_pins() {
    return model_->get_num_lnm_pins();
}

Qdm_Pin::PIN_DIRECTION MM_RULE_NUGGET::get_lnm_pintype(unsigned short i) {
    return model_->get_lnm_pintype(i);
}

const char* MM_RULE_NUGGET::get_lnm_pinname(unsigned short i) {
    return model_->get_lnm_pinname(i);
}

unsigned short MM_RULE_NUGGET::get_in_pin_lnm_pinidx(unsigned short i) {
    return model_->get_in_pin_lnm_pinidx(i);
}

unsigned short MM_RULE_NUGGET::get_out_pin_lnm_pinidx(unsigned short i) {
    return model_->get_out_pin_lnm_pinidx(i);
}

signed char MM_RULE_NUGGET::may_have_two_sided_pins() {
    return model_->may_have_two_sided_pins();
}

MM_BDD_FUNC* MM_RULE_NUGGET::get_equiv_func() {
    return model_->get_equiv_func();
}
signed char MM_RULE_NUGGET::can_boot_cycle() {
    return model_->can_boot_cycle();
}
signed char MM_RULE_NUGGET::constant_stopper() {
    return model_->constant_stopper();
}
signed char MM_RULE_NUGGET::funky_no_trim() {
    return model_->funky_no_trim();
}

signed char MM_RULE_NUGGET::can_swap_in_pins(unsigned short i, unsigned short j) {
    return model_->can_swap_in_pins(i, j);
}

void MM_RULE_NUGGET::simulate(MM_FRAG* frag) {
    // The constant marks are dropped first, because the steps below set them just for a constant
    // output and would otherwise leave an old mark standing.
    set_0(0);
    set_1(0);
    // A frag is a buffer or inverter only while a buffer or inverter rule
    // matches; a frag that moves to another rule no longer passes its input.
    set_bufinv_in_pin(nullptr);
    set_inv(0);
    if (model_->get_num_in_rules() > 0) {
        // Redundancy is rebuilt from zero: the later steps can set a pin's flag but do not clear
        // it.
        for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i)
            frag->get_in_pin_by_count(i)->set_redundant(this, 0);
        const MM_IN_RULE* rule = model_->find_matching_in_rule(frag);
        // The rule list must cover each input combination, normally through a catch-all rule at
        // its end.
        if (!rule)
            KOR_MSG->issueFatal(2, "Missing default in rule!\n");
        if (rule->is_buffer() || rule->is_inverter())
            apply_bufinv(frag, rule);
        else
            apply_out_action(frag, rule);
        // Comes after the rule's output action because it overwrites the output flags which that
        // action has just set.
        apply_boot_cycle(frag);
        apply_in_actions(frag, rule);
    }
    // Adds to the redundancy found by the input rule. An input ends up redundant if either rule
    // says so.
    if (const MM_OUT_RULE* out_rule = model_->find_matching_out_rule(frag)) {
        for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i)
            if (out_rule->is_in_action_redundant(static_cast<unsigned short>(i)))
                frag->get_in_pin_by_count(i)->set_redundant(this, 1);
    }
}

// Copies the rule's action to the output pins, then decides whether the frag as a whole is a
// constant, a question asked only for a single output.
void MM_RULE_NUGGET::apply_out_action(MM_FRAG* frag, const MM_IN_RULE* rule) {
    std::int32_t num_out = frag->get_num_out_pins();
    for (std::int32_t i = 0; i < num_out; ++i) {
        char action = rule->get_out_action(static_cast<unsigned short>(i));
        MM_PIN* pin = frag->get_out_pin_by_count(i);
        pin->set_never_0(this, MM_IN_RULE::is_never_0(action));
        pin->set_never_1(this, MM_IN_RULE::is_never_1(action));
        pin->set_never_Z(this, MM_IN_RULE::is_never_Z(action));
    }
    if (num_out != 1)
        return;
    char action = rule->get_out_action(0);
    // Constant means that Z and exactly one of 0 and 1 are excluded. The action "0" has never_1
    // and never_Z set, so set_0 receives 1 and set_1 receives 0.
    bool constant = MM_IN_RULE::is_never_Z(action) &&
                    MM_IN_RULE::is_never_0(action) != MM_IN_RULE::is_never_1(action);
    // One input that still matters is enough to withhold the constant mark, even though the output
    // flags already show a fixed value.
    for (std::int32_t i = 0, n = frag->get_num_in_pins(); constant && i < n; ++i)
        constant = rule->is_in_action_redundant(static_cast<unsigned short>(i));
    if (constant) {
        set_0(!MM_IN_RULE::is_never_0(action));
        set_1(!MM_IN_RULE::is_never_1(action));
    }
}

// Ignores the rule's stored output action and derives the output from the signal on the data
// input: floating, a constant, or passed through.
void MM_RULE_NUGGET::apply_bufinv(MM_FRAG* frag, const MM_IN_RULE* rule) {
    MM_PIN* in = frag->get_in_pin_by_count(rule->get_bufinv_idx());
    MM_PIN* out = frag->get_single_out_pin();
    if (!out)
        KOR_MSG->issueFatal(2, "cannot find out pin.\n");
    // Holds for the constant and passing cases; the floating case below takes it back.
    out->set_never_Z(this, 1);
    BufinvResult result = bufinv_result(in->get_sig(), rule->is_inverter());
    if (result == BufinvResult::passing) {
        set_bufinv_in_pin(in);
        // Counts inversions by parity: rule, input pin and output pin each flip once. An inverter
        // with an inverted input pin cancels out to 0, and an inverted output pin then makes it 1.
        bool odd = (rule->is_inverter() != 0) != (in->is_inverted() != 0);
        set_inv(odd != (out->is_inverted() != 0));
        out->set_never_0(this, 0);
        out->set_never_1(this, 0);
        return;
    }
    // The constant was worked out from the bare signal, so an inverted input pin swaps 0 and 1.
    // Floating has no opposite and stays.
    if (in->is_inverted() && result != BufinvResult::floating)
        result = result == BufinvResult::out_0 ? BufinvResult::out_1 : BufinvResult::out_0;
    if (result == BufinvResult::floating) {
        out->set_never_0(this, 1);
        out->set_never_1(this, 1);
        out->set_never_Z(this, 0);
        return;
    }
    bool one = result == BufinvResult::out_1;
    out->set_never_0(this, one);
    out->set_never_1(this, !one);
    set_0(!one);
    set_1(one);
}

// When both the model and the global switch allow it, opens the outputs to 0 and 1 as soon as one
// input has a signal not stuck at Z. With no such input, the rule's result stands.
void MM_RULE_NUGGET::apply_boot_cycle(MM_FRAG* frag) {
    if (!model_->can_boot_cycle() || !MM_CCT_NUGGET::boot_all_cycles())
        return;
    bool driven = false;
    for (std::int32_t i = 0, n = frag->get_num_in_pins(); !driven && i < n; ++i) {
        const MM_SIG* sig = frag->get_in_pin_by_count(i)->get_sig();
        driven = sig && !sig->is_stuck_at_Z();
    }
    if (!driven)
        return;
    for (std::int32_t i = 0, n = frag->get_num_out_pins(); i < n; ++i) {
        MM_PIN* pin = frag->get_out_pin_by_count(i);
        pin->set_never_0(this, 0);
        pin->set_never_1(this, 0);
        pin->set_never_Z(this, 1);
    }
}

// Marks the inputs that the rule calls redundant, with one exception: if the rule is a buffer or
// inverter, or fixes a single output, inputs that are constant or unconnected keep the cleared
// flag. With the output fixed at 0 by a tied input, the tied pin stays unmarked while a pin on a
// live signal is marked.
void MM_RULE_NUGGET::apply_in_actions(MM_FRAG* frag, const MM_IN_RULE* rule) {
    bool spare = rule->is_buffer() || rule->is_inverter();
    if (!spare && frag->get_num_out_pins() == 1) {
        char action = rule->get_out_action(0);
        spare = MM_IN_RULE::is_never_Z(action) &&
                MM_IN_RULE::is_never_0(action) != MM_IN_RULE::is_never_1(action);
    }
    for (std::int32_t i = 0, n = frag->get_num_in_pins(); i < n; ++i) {
        if (!rule->is_in_action_redundant(static_cast<unsigned short>(i)))
            continue;
        MM_PIN* pin = frag->get_in_pin_by_count(i);
        const MM_SIG* sig = pin->get_sig();
        // A signal stuck at Z does not count as constant here, although a missing signal does.
        bool constant_input = !sig || sig->is_stuck_at_0() || sig->is_stuck_at_1();
        if (!(spare && constant_input))
            pin->set_redundant(this, 1);
    }
}

// The last rule is taken as the default, so a match on an earlier one means the inputs have
// simplified the cell. Matching runs again here and overwrites the input pattern recorded in the
// model.
signed char MM_RULE_NUGGET::is_reduced(MM_FRAG* frag) {
    unsigned short num_rules = model_->get_num_in_rules();
    if (num_rules == 0)
        return 0;
    return model_->find_matching_in_rule(frag) != model_->get_in_rule(num_rules - 1);
}

// ---- circuit text dump

void MM_RULE_NUGGET::write(MM_TOKEN_STREAM* stream) {
    stream->write_token("MM_RULE_FRAG(");
    stream->write_token(get_model_type());
    // Compares pointers, not text. The second name is left out when both are the same, and read()
    // accepts its absence.
    if (get_pm_type() != get_model_type())
        stream->write_token(get_pm_type());
    stream->write_token(")");
    stream->write_newline();
}

// Returns null without moving the stream if the keyword does not match. The model named in the
// text must already be known, since it is looked up and not created.
MM_RULE_NUGGET* MM_RULE_NUGGET::read(MM_TOKEN_STREAM* stream) {
    if (!stream->peek_is_match("MM_RULE_FRAG("))
        return nullptr;
    stream->shift_token();
    MM_MODEL* model = MM_MODEL::find_model(stream->peek_token());
    stream->shift_token();
    if (!model)
        KOR_MSG->issueFatal(2, "Model is null.\n");
    auto* nugget = new MM_RULE_NUGGET(model);
    if (!stream->peek_is_match(")")) {
        nugget->set_pm_type(stream->peek_token());
        stream->shift_token();
    }
    stream->match_token(")");
    return nugget;
}
