// Simulation rules of cell models: builders, readers, writers and matching.
#include "basmmrule.h"

#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmtoken.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmrule";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmrule_msg_init;

namespace {

// Output actions by token; the index is the action's bit pattern.
constexpr const char* action_tokens[] = {"01Z", "1Z", "0Z", "Z", "01", "1", "0"};
// With all three bits set, an output would have no possible value left. The pattern has no entry
// in action_tokens and serves as the exclusive upper bound, so the valid indexes are 0 to 6.
constexpr char no_action = MM_NEVER_0 | MM_NEVER_1 | MM_NEVER_Z;

// The index is the pattern code, so the order must follow the codes from MM_VAL_ANY to MM_VAL_Z;
// read_in_pattern and write_in_pattern both rely on it.
constexpr const char* value_tokens[] = {"*", "0", "1", "Z"};

// The token that separates two groups: written as one blank, so that three
// blanks stand between the groups.
constexpr const char group_gap[] = " ";

} // namespace

// ---- MM_RULE ----------------------------------------------------------------

MM_RULE::MM_RULE(MM_MODEL* model)
    : model_(model), in_action_redundant_(model->get_num_in() + 1, 0) {}

// Guards the count and name lookups that the builders use, so calling one of them on a locked rule
// is a fatal error. Writers and matchers take the model as an argument and ask it directly, which
// keeps them usable after locking.
void MM_RULE::assert_unlocked() const {
    if (is_locked())
        KOR_MSG->issueFatal(2, "rule has already been added to model.\n");
}

// The pin vectors hold one entry more than there are pins, and that spare entry is not a legal
// index. With 3 inputs the size is 4: index 2 passes because 3 is below 4, and index 3 is fatal
// because 4 is not.
void MM_RULE::check_idx(unsigned short i, std::size_t size) {
    if (i + 1u >= size)
        KOR_MSG->issueFatal(2, "rule pin index %u out of range.\n", i);
}

unsigned short MM_RULE::get_num_in() const {
    assert_unlocked();
    return model_->get_num_in();
}

unsigned short MM_RULE::get_num_out() const {
    assert_unlocked();
    return model_->get_num_out();
}

unsigned short MM_RULE::get_in_idx(const char* name) const {
    assert_unlocked();
    return model_->get_in_idx(name);
}

unsigned short MM_RULE::get_out_idx(const char* name) const {
    assert_unlocked();
    return model_->get_out_idx(name);
}

void MM_RULE::set_in_action_redundant(unsigned short i, signed char redundant) {
    check_idx(i, in_action_redundant_.size());
    in_action_redundant_[i] = redundant;
}

// Can mark an input but not clear it; clearing takes the index form. The name lookup also brings
// in the lock check, which the index form does not make.
void MM_RULE::set_in_action_redundant(const char* name) {
    set_in_action_redundant(get_in_idx(name), 1);
}

signed char MM_RULE::is_in_action_redundant(unsigned short i) const {
    check_idx(i, in_action_redundant_.size());
    return in_action_redundant_[i];
}

// A "*" keeps the flag the rule already holds, which is 0 on a new rule because the constructor
// clears the vector.
void MM_RULE::read_in_action(unsigned short i, MM_TOKEN_STREAM* ts) {
    if (ts->peek_is_match("X"))
        set_in_action_redundant(i, 1);
    else if (!ts->peek_is_match("*"))
        KOR_MSG->issueFatal(2, "Can't match token.\n");
    ts->shift_token();
}

void MM_RULE::write_in_action(unsigned short i, MM_TOKEN_STREAM* ts) const {
    ts->write_token(is_in_action_redundant(i) ? "X" : "*");
}

// ---- MM_OUT_RULE --------------------------------------------------------------

MM_OUT_RULE::MM_OUT_RULE(MM_MODEL* model)
    : MM_RULE(model), out_pattern_redundant_(model->get_num_out() + 1, 0) {}

void MM_OUT_RULE::set_out_pattern_redundant(unsigned short i, signed char redundant) {
    check_idx(i, out_pattern_redundant_.size());
    out_pattern_redundant_[i] = redundant;
}

void MM_OUT_RULE::set_out_pattern_redundant(const char* name) {
    set_out_pattern_redundant(get_out_idx(name), 1);
}

// Builds the rule "if no output is observed, no input is": each output is required to be
// redundant, and each input is then made redundant.
void MM_OUT_RULE::set_propagate() {
    for (unsigned short i = 0, n = get_num_out(); i < n; ++i)
        set_out_pattern_redundant(i, 1);
    for (unsigned short i = 0, n = get_num_in(); i < n; ++i)
        set_in_action_redundant(i, 1);
}

signed char MM_OUT_RULE::is_out_pattern_redundant(unsigned short i) const {
    check_idx(i, out_pattern_redundant_.size());
    return out_pattern_redundant_[i];
}

void MM_OUT_RULE::read_out_pattern(unsigned short i, MM_TOKEN_STREAM* ts) {
    if (ts->peek_is_match("X"))
        set_out_pattern_redundant(i, 1);
    else if (ts->peek_is_match("*"))
        set_out_pattern_redundant(i, 0);
    else
        KOR_MSG->issueFatal(2, "Can't match token.\n");
    ts->shift_token();
}

void MM_OUT_RULE::write_out_pattern(unsigned short i, MM_TOKEN_STREAM* ts) const {
    ts->write_token(is_out_pattern_redundant(i) ? "X" : "*");
}

// The text runs from condition to effect: outputs first, then inputs. With 1 output and 2 inputs,
// "X X *" says that a redundant output makes input 0 redundant and leaves input 1 alone.
void MM_OUT_RULE::read_groups(MM_TOKEN_STREAM* ts, unsigned short num_in, unsigned short num_out) {
    for (unsigned short i = 0; i < num_out; ++i)
        read_out_pattern(i, ts);
    for (unsigned short i = 0; i < num_in; ++i)
        read_in_action(i, ts);
}

// The counts come from the model argument, not from get_num_out and get_num_in, since those two
// reject a locked rule.
void MM_OUT_RULE::write_groups(MM_MODEL* model, MM_TOKEN_STREAM* ts) const {
    for (unsigned short i = 0; i < model->get_num_out(); ++i)
        write_out_pattern(i, ts);
    ts->write_token(group_gap);
    for (unsigned short i = 0; i < model->get_num_in(); ++i)
        write_in_action(i, ts);
}

void MM_OUT_RULE::read(const char* text) {
    MM_TOKEN_STREAM ts(text);
    read_groups(&ts, get_num_in(), get_num_out());
}

void MM_OUT_RULE::write(MM_MODEL* model, UT_STROBJ* out) const {
    MM_TOKEN_STREAM ts(out);
    write_groups(model, &ts);
}

// Returns null with the stream unmoved when another kind of block comes next, so the caller can
// try a different reader. The new rule is handed back without being added to the model here.
MM_OUT_RULE* MM_OUT_RULE::read(MM_MODEL* model, MM_TOKEN_STREAM* ts) {
    if (!ts->peek_is_match("MM_OUT_RULE("))
        return nullptr;
    ts->shift_token();
    MM_OUT_RULE* rule = new MM_OUT_RULE(model);
    rule->read_groups(ts, model->get_num_in(), model->get_num_out());
    ts->match_token(")");
    return rule;
}

void MM_OUT_RULE::write(MM_MODEL* model, MM_TOKEN_STREAM* ts) const {
    ts->write_token("MM_OUT_RULE(");
    write_groups(model, ts);
    ts->write_token(")");
}

// An "X" demands that the output be redundant in the model's recorded pattern, while "*" accepts
// both states. For the pattern "X *", recorded flags 1 0 match and 0 1 do not. The pattern must
// have been recorded by capture_out_pins for the frag in question.
signed char MM_OUT_RULE::match_out_rule(MM_MODEL* model) const {
    for (unsigned short i = 0; i < model->get_num_out(); ++i)
        if (out_pattern_redundant_[i] && !model->is_out_pattern_redundant(i))
            return 0;
    return 1;
}

// ---- MM_IN_RULE ---------------------------------------------------------------

MM_IN_RULE::MM_IN_RULE(MM_MODEL* model)
    : MM_RULE(model), in_pattern_(model->get_num_in() + 1, MM_VAL_ANY),
      shared_idx_(model->get_num_in() + 1), out_action_(model->get_num_out() + 1, 0) {
    // Each input starts out paired with itself; the index gains a meaning once the input's pattern
    // is MM_PAT_SAME or MM_PAT_OPPOSITE.
    for (unsigned short i = 0; i < shared_idx_.size(); ++i)
        shared_idx_[i] = i;
}

void MM_IN_RULE::set_in_pattern(unsigned short i, char code) {
    check_idx(i, in_pattern_.size());
    in_pattern_[i] = code;
}

// Both indexes are checked here because match_in_rule later uses the stored one to fetch a pin
// without checking it again.
void MM_IN_RULE::set_shared_idx(unsigned short i, unsigned short other) {
    check_idx(i, shared_idx_.size());
    check_idx(other, shared_idx_.size());
    shared_idx_[i] = other;
}

void MM_IN_RULE::set_in_pattern_stuck_0(const char* name) {
    set_in_pattern(get_in_idx(name), MM_VAL_0);
}

void MM_IN_RULE::set_in_pattern_stuck_1(const char* name) {
    set_in_pattern(get_in_idx(name), MM_VAL_1);
}

void MM_IN_RULE::set_in_pattern_stuck_Z(const char* name) {
    set_in_pattern(get_in_idx(name), MM_VAL_Z);
}

// Ties two inputs to one signal, with equal or opposite sense. The relation is stored on in_name
// alone; the entry of the other input keeps its own pattern.
void MM_IN_RULE::set_in_pattern_shared(const char* in_name, const char* other,
                                       signed char inverted) {
    unsigned short i = get_in_idx(in_name);
    set_in_pattern(i, inverted ? MM_PAT_OPPOSITE : MM_PAT_SAME);
    set_shared_idx(i, get_in_idx(other));
}

// Packs the excluded values into one pattern. Ruling out 1 and Z gives 2 | 4 = 6, which
// action_tokens spells "0", the one value left.
void MM_IN_RULE::set_out_action(unsigned short i, signed char never_0, signed char never_1,
                                signed char never_Z) {
    check_idx(i, out_action_.size());
    out_action_[i] =
        char((never_0 ? MM_NEVER_0 : 0) | (never_1 ? MM_NEVER_1 : 0) | (never_Z ? MM_NEVER_Z : 0));
}

void MM_IN_RULE::set_out_action(const char* name, signed char never_0, signed char never_1,
                                signed char never_Z) {
    set_out_action(get_out_idx(name), never_0, never_1, never_Z);
}

void MM_IN_RULE::set_bufinv_mark(signed char inverter) {
    is_buffer_ = !inverter;
    is_inverter_ = inverter;
}

// Derives the data input from the input actions, so those must be set first: it is the single
// input not marked redundant. The actions "X * X" give index 1; no such input, or a second one, is
// fatal.
void MM_IN_RULE::set_buffer() {
    bool found = false;
    for (unsigned short i = 0, n = get_num_in(); i < n; ++i) {
        if (in_action_redundant_[i])
            continue;
        if (found)
            KOR_MSG->issueFatal(2, "more than one buf/inv rule.\n");
        found = true;
        bufinv_idx_ = i;
    }
    if (!found)
        KOR_MSG->issueFatal(2, "no buf/inv rule.\n");
    set_bufinv_mark(0);
}

// Reuses the search and its checks in set_buffer, then turns the mark around, so that exactly one
// of the two marks is set.
void MM_IN_RULE::set_inverter() {
    set_buffer();
    set_bufinv_mark(1);
}

// Works the other way round from set_buffer(): the data input is given, and the actions follow
// from it. Naming the second of three inputs yields the flags 1 0 1.
void MM_IN_RULE::set_bufinv_by_name(const char* in_name, signed char inverter) {
    if (get_num_out() != 1)
        KOR_MSG->issueFatal(2, "number of output > 1.\n");
    bufinv_idx_ = get_in_idx(in_name);
    for (unsigned short i = 0, n = get_num_in(); i < n; ++i)
        in_action_redundant_[i] = i != bufinv_idx_;
    set_bufinv_mark(inverter);
}

void MM_IN_RULE::set_buffer(const char* in_name) {
    set_bufinv_by_name(in_name, 0);
}
void MM_IN_RULE::set_inverter(const char* in_name) {
    set_bufinv_by_name(in_name, 1);
}

// A constant output depends on no input, so each input becomes redundant along with it. Direct
// access to entry 0 relies on the check for exactly one output.
void MM_IN_RULE::set_single_output(char action) {
    if (get_num_out() != 1)
        KOR_MSG->issueFatal(2, "number of outputs > 1.\n");
    out_action_[0] = action;
    for (unsigned short i = 0, n = get_num_in(); i < n; ++i)
        in_action_redundant_[i] = 1;
}

// Each of these three excludes the two other values, leaving the named one as the output's sole
// possibility.
void MM_IN_RULE::set_constant_0() {
    set_single_output(MM_NEVER_1 | MM_NEVER_Z);
}
void MM_IN_RULE::set_constant_1() {
    set_single_output(MM_NEVER_0 | MM_NEVER_Z);
}
void MM_IN_RULE::set_constant_Z() {
    set_single_output(MM_NEVER_0 | MM_NEVER_1);
}

void MM_IN_RULE::set_all_outputs_Z() {
    for (unsigned short i = 0, n = get_num_out(); i < n; ++i)
        out_action_[i] = MM_NEVER_0 | MM_NEVER_1;
    for (unsigned short i = 0, n = get_num_in(); i < n; ++i)
        in_action_redundant_[i] = 1;
}

// Leaves 0 and 1 open on each output and rules out Z. Unlike the constant builders, it does not
// touch the input actions.
void MM_IN_RULE::set_sink_source() {
    for (unsigned short i = 0, n = get_num_out(); i < n; ++i)
        out_action_[i] = MM_NEVER_Z;
}

char MM_IN_RULE::get_in_pattern(unsigned short i) const {
    check_idx(i, in_pattern_.size());
    return in_pattern_[i];
}

unsigned short MM_IN_RULE::get_shared_idx(unsigned short i) const {
    check_idx(i, shared_idx_.size());
    return shared_idx_[i];
}

char MM_IN_RULE::get_out_action(unsigned short i) const {
    check_idx(i, out_action_.size());
    return out_action_[i];
}

// Accepts either a plain value or a relation of two tokens. For input 1, "! A" stores
// MM_PAT_OPPOSITE and the index of input A. Only the relation form looks up a name, and that
// lookup requires an unlocked rule.
void MM_IN_RULE::read_in_pattern(unsigned short i, MM_TOKEN_STREAM* ts) {
    for (char code = MM_VAL_ANY; code <= MM_VAL_Z; ++code) {
        if (ts->peek_is_match(value_tokens[int(code)])) {
            ts->shift_token();
            set_in_pattern(i, code);
            return;
        }
    }
    char code = 0;
    if (ts->peek_is_match("="))
        code = MM_PAT_SAME;
    else if (ts->peek_is_match("!"))
        code = MM_PAT_OPPOSITE;
    else
        KOR_MSG->issueFatal(2, "token does not match.\n");
    ts->shift_token();
    set_in_pattern(i, code);
    // The name must be resolved while it is still the current token, before the shift below.
    set_shared_idx(i, get_in_idx(ts->peek_token()));
    ts->shift_token();
}

void MM_IN_RULE::write_in_pattern(MM_MODEL* model, unsigned short i, MM_TOKEN_STREAM* ts) const {
    char code = get_in_pattern(i);
    if (code >= MM_VAL_ANY && code <= MM_VAL_Z) {
        ts->write_token(value_tokens[int(code)]);
    } else if (code == MM_PAT_SAME || code == MM_PAT_OPPOSITE) {
        ts->write_token(code == MM_PAT_SAME ? "=" : "!");
        ts->write_token(model->get_in_name(shared_idx_[i]));
    } else {
        KOR_MSG->issueFatal(2, "Unknown rule.\n");
    }
}

// Reads one output's action. BUF and INV describe the whole rule instead: they leave out_action_
// untouched and set the marks, which write_out_action and the simulation test before looking at
// any action.
void MM_IN_RULE::read_out_action(unsigned short i, MM_TOKEN_STREAM* ts) {
    check_idx(i, out_action_.size());
    if (ts->peek_is_match("BUF") || ts->peek_is_match("INV")) {
        // Has to be decided before the shift, after which the stream shows the next token.
        signed char inverter = ts->peek_is_match("INV");
        ts->shift_token();
        set_buffer();
        set_bufinv_mark(inverter);
        return;
    }
    for (char action = 0; action < no_action; ++action) {
        if (ts->peek_is_match(action_tokens[int(action)])) {
            ts->shift_token();
            out_action_[i] = action;
            return;
        }
    }
    KOR_MSG->issueFatal(2, "Token does not match.\n");
}

// The marks take precedence over the stored action, which a BUF or INV rule does not fill in.
void MM_IN_RULE::write_out_action(unsigned short i, MM_TOKEN_STREAM* ts) const {
    if (is_buffer_ || is_inverter_) {
        ts->write_token(is_buffer_ ? "BUF" : "INV");
        return;
    }
    char action = get_out_action(i);
    if (action < 0 || action >= no_action)
        KOR_MSG->issueFatal(2, "invalid token to write.\n");
    ts->write_token(action_tokens[int(action)]);
}

// Input actions must be read before output actions, because BUF and INV find their data input
// through them. In "1 0 * X BUF" the actions "* X" are known by the time BUF is read, giving index
// 0.
void MM_IN_RULE::read_groups(MM_TOKEN_STREAM* ts, unsigned short num_in, unsigned short num_out) {
    for (unsigned short i = 0; i < num_in; ++i)
        read_in_pattern(i, ts);
    for (unsigned short i = 0; i < num_in; ++i)
        read_in_action(i, ts);
    for (unsigned short i = 0; i < num_out; ++i)
        read_out_action(i, ts);
}

void MM_IN_RULE::write_groups(MM_MODEL* model, MM_TOKEN_STREAM* ts) const {
    for (unsigned short i = 0; i < model->get_num_in(); ++i)
        write_in_pattern(model, i, ts);
    ts->write_token(group_gap);
    for (unsigned short i = 0; i < model->get_num_in(); ++i)
        write_in_action(i, ts);
    ts->write_token(group_gap);
    for (unsigned short i = 0; i < model->get_num_out(); ++i)
        write_out_action(i, ts);
}

void MM_IN_RULE::read(const char* text) {
    MM_TOKEN_STREAM ts(text);
    read_groups(&ts, get_num_in(), get_num_out());
}

void MM_IN_RULE::write(MM_MODEL* model, UT_STROBJ* out) const {
    MM_TOKEN_STREAM ts(out);
    write_groups(model, &ts);
}

MM_IN_RULE* MM_IN_RULE::read(MM_MODEL* model, MM_TOKEN_STREAM* ts) {
    if (!ts->peek_is_match("MM_IN_RULE("))
        return nullptr;
    ts->shift_token();
    MM_IN_RULE* rule = new MM_IN_RULE(model);
    rule->read_groups(ts, model->get_num_in(), model->get_num_out());
    ts->match_token(")");
    return rule;
}

void MM_IN_RULE::write(MM_MODEL* model, MM_TOKEN_STREAM* ts) const {
    ts->write_token("MM_IN_RULE(");
    write_groups(model, ts);
    ts->write_token(")");
}

// Tests the inputs in turn and gives up at the first mismatch. Plain values are compared with the
// pattern recorded in the model, so capture_in_pins must have run for this same frag; relations
// are checked on the pins themselves.
signed char MM_IN_RULE::match_in_rule(MM_MODEL* model, MM_FRAG* frag) const {
    for (unsigned short i = 0; i < model->get_num_in(); ++i) {
        char pattern = in_pattern_[i];
        // A plain 0 or 1 needs a recorded value equal to it; an input recorded as MM_VAL_ANY does
        // not satisfy it.
        if (pattern == MM_VAL_ANY || pattern == model->get_in_pattern(i))
            continue;
        if (pattern != MM_PAT_SAME && pattern != MM_PAT_OPPOSITE)
            return 0;
        const MM_PIN* a = frag->get_in_pin_by_count(i);
        const MM_PIN* b = frag->get_in_pin_by_count(shared_idx_[i]);
        // Two unconnected pins would compare as equal, so a missing signal is turned down first.
        if (!a->get_sig() || a->get_sig() != b->get_sig())
            return 0;
        // Inversion on the pins decides the sense: if one pin is inverted and the other is not,
        // the shared signal arrives with opposite values, which fits "!" and not "=".
        bool same_sense = a->is_inverted() == b->is_inverted();
        if (same_sense != (pattern == MM_PAT_SAME))
            return 0;
    }
    return 1;
}

// ---- Capture of a frag by its model, and the choice of rules ---------------

namespace {

// The value one frag input shows: its signal's constant as the pin sees it,
// Z without a signal, any when not constant or not to be propagated.
char captured_value(const MM_PIN* pin) {
    const MM_SIG* sig = pin->get_sig();
    if (!sig)
        return MM_VAL_Z;
    // An inverted pin turns the constant around, so a signal stuck at 0 is seen as 1.
    if (sig->is_stuck_at_0() && !sig->no_constant_propagate())
        return pin->is_inverted() ? MM_VAL_1 : MM_VAL_0;
    if (sig->is_stuck_at_1() && !sig->no_constant_propagate())
        return pin->is_inverted() ? MM_VAL_0 : MM_VAL_1;
    // Z is reported whatever no_constant_propagate says, and pin inversion does not change it.
    if (sig->is_stuck_at_Z())
        return MM_VAL_Z;
    return MM_VAL_ANY;
}

} // namespace

// The recorded pattern lives in the model, which its frags share, and each capture overwrites the
// last. Matching must therefore follow directly, before another frag is captured.
void MM_MODEL::capture_in_pins(MM_FRAG* frag) {
    for (unsigned short i = 0; i < num_in_; ++i) {
        char code = captured_value(frag->get_in_pin_by_count(i));
        // A floating input is recorded with the value that dangle_ holds for it, so rules are
        // matched against that value and not against Z as such.
        record_in_pattern(i, code == MM_VAL_Z ? dangle_[i] : code);
    }
}

void MM_MODEL::capture_out_pins(MM_FRAG* frag) {
    for (unsigned short i = 0; i < num_out_; ++i) {
        const MM_SIG* sig = frag->get_out_pin_by_count(i)->get_sig();
        // Nobody observes an output without a signal, so it counts as redundant.
        record_out_pattern_redundant(i, sig ? sig->is_redundant() : 1);
    }
}

// The first match wins, which makes the order of in_rules_ a priority: a specific rule must stand
// before a more general one. Null means that there are no rules or that none fits.
MM_IN_RULE* MM_MODEL::find_matching_in_rule(MM_FRAG* frag) {
    if (in_rules_.empty())
        return nullptr;
    capture_in_pins(frag);
    for (MM_IN_RULE* rule : in_rules_)
        if (rule->match_in_rule(this, frag))
            return rule;
    return nullptr;
}

// Follows the same first-match order as the input rules, but a null result is ordinary here: the
// caller then leaves the input pins as they are.
MM_OUT_RULE* MM_MODEL::find_matching_out_rule(MM_FRAG* frag) {
    if (out_rules_.empty())
        return nullptr;
    capture_out_pins(frag);
    for (MM_OUT_RULE* rule : out_rules_)
        if (rule->match_out_rule(this))
            return rule;
    return nullptr;
}
