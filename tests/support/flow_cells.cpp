/*
 * Turns text into the functions and cell models that the checker simulates. parse_function
 * compiles an equation to postfix code in an Expr, with each operator after its operands.
 * CellLibrary::read goes through the designs of a library file; read_model takes the pins of a
 * design's PHYSICAL block, and parse_rule then matches the words of a rule to those pins by
 * position, so the pins must be in place before the rules are read. Failures come back as false
 * with a text to which the outer callers add the model type and the path.
 */
#include "flow_cells.h"

#include <cctype>
#include <memory>
#include <sstream>

#include "pm/pm.h"
#include "qdm/qdm.h"
#include "qdm/qdm_io.h"

namespace flowcheck {

std::string upper(std::string text) {
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

const Qdm_Property* typed(const Qdm_PropertyHolder* holder, const char* name,
                          Qdm_Property::QDM_PROPERTY_TYPE type) {
    // A property of another kind counts as missing, so callers can use the getter of the kind they
    // asked for without a further test.
    const Qdm_Property* prop = holder->GetPropertyByName(name);
    return prop && prop->GetPropertyType() == type ? prop : nullptr;
}

// ---------------------------------------------------------------- functions

namespace {

// Binding strength of a binary operator; 0 for none.
int precedence(char op) {
    // 0 also comes back for parentheses and '~', so a nonzero result doubles as the test for a
    // binary operator.
    return op == '*' ? 3 : op == '@' ? 2 : op == '+' ? 1 : 0;
}

std::uint32_t op_code(char op) {
    switch (op) {
    case '*':
        return Expr::and_;
    case '@':
        return Expr::xor_;
    case '+':
        return Expr::or_;
    default:
        // '~' ends up here; '!' is pushed as '~' and flush stops at '(', so no other character
        // arrives.
        return Expr::inv;
    }
}

} // namespace

// Operator precedence without recursion: operators wait on a stack until one that
// binds less loosely, a closing parenthesis or the end comes.
bool parse_function(const std::string& text, std::uint32_t num_inputs, Expr* expr,
                    std::string* error) {
    // A failed parse leaves the code emitted so far, so the Expr is of use only after true.
    expr->code.clear();
    expr->num_inputs = num_inputs;
    std::vector<char> ops;
    bool operand = true; // an operand is expected next
    auto fail = [&](const std::string& why, std::size_t at) {
        *error = why + " at offset " + std::to_string(at) + " of \"" + text + "\"";
        return false;
    };
    // Moves waiting operators to the code until a '(' or one of strength below the argument.
    // Complements leave whatever the argument is, and at equal strength the earlier operator goes
    // first, which makes the operators left-associative. "I0+I1*~I2" gives in(0), in(1), in(2),
    // inv, and_, or_: '*' lets the weaker '+' wait, and the end flushes the rest.
    auto flush = [&](int above) {
        while (!ops.empty() && ops.back() != '(' &&
               (ops.back() == '~' || precedence(ops.back()) >= above)) {
            expr->code.push_back(op_code(ops.back()));
            ops.pop_back();
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // Where an operand is due, complements and '(' keep that state and a constant or variable
        // ends it; after an operand, a binary operator or ')' has to follow. So "()" and "I0 I1"
        // are refused.
        if (operand) {
            if (c == '~' || c == '!' || c == '(') {
                ops.push_back(c == '(' ? '(' : '~');
                ++i;
            } else if (c == '0' || c == '1') {
                expr->code.push_back(c == '1' ? Expr::one : Expr::zero);
                operand = false;
                ++i;
            } else if (c == 'I' || c == '<') {
                std::size_t j = i + 1;
                std::uint64_t n = 0;
                // Reading stops once n has reached 2^20, so a long run of digits cannot overflow
                // it.
                while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) &&
                       n < (1u << 20))
                    n = n * 10 + static_cast<std::uint64_t>(text[j++] - '0');
                if (j == i + 1)
                    return fail("no input number", i);
                // The j++ in the test steps over the '>', so that i = j below resumes behind it.
                if (c == '<' && (j >= text.size() || text[j++] != '>'))
                    return fail("no closing '>'", i);
                if (n >= num_inputs)
                    return fail("input " + std::to_string(n) + " beyond the " +
                                    std::to_string(num_inputs) + " inputs",
                                i);
                expr->code.push_back(Expr::in(static_cast<std::uint32_t>(n)));
                operand = false;
                i = j;
            } else {
                return fail(std::string("unexpected '") + c + "'", i);
            }
            continue;
        }
        if (precedence(c)) {
            flush(precedence(c));
            ops.push_back(c);
            operand = true;
        } else if (c == ')') {
            // Emits what waits inside the parentheses. The matching '(' is then on top, and an
            // empty stack means there was none.
            flush(0);
            if (ops.empty())
                return fail("unbalanced ')'", i);
            ops.pop_back();
        } else {
            return fail(std::string("unexpected '") + c + "'", i);
        }
        ++i;
    }
    // Still waiting for an operand means an empty text or an operator with nothing behind it, as
    // in "I0*".
    if (operand)
        return fail("incomplete function", text.size());
    flush(0);
    // After flush(0) nothing but an unclosed '(' can be left.
    if (!ops.empty())
        return fail("unbalanced '('", text.size());
    return true;
}

// ---------------------------------------------------------------- models

bool CellModel::has_function() const {
    for (const ModelRule& rule : rules) {
        // A rule without actions, as in a model without outputs, decides nothing; an output set to
        // Z counts as decided.
        bool decides = !rule.actions.empty();
        for (const Rule::Action& act : rule.actions)
            decides = decides && (act.pass || act.value != VX);
        if (decides)
            return true;
    }
    return false;
}

bool CellModel::can_float() const {
    for (const ModelRule& rule : rules)
        for (const Rule::Action& act : rule.actions)
            if (!act.pass && act.value == VZ)
                return true;
    return false;
}

Drive CellModel::drive() const {
    if (weak0 && weak1)
        return Drive::weak;
    return weak0 ? Drive::weak0 : weak1 ? Drive::weak1 : Drive::strong;
}

namespace {

std::string string_or(const Qdm_PropertyHolder* holder, const char* name, const char* dflt) {
    const Qdm_Property* prop = typed(holder, name, Qdm_Property::QDM_PROPERTY_STRING);
    return prop ? prop->GetStringValue() : dflt;
}

int input_index(const CellModel& model, const std::string& name) {
    for (std::size_t i = 0; i < model.inputs.size(); ++i)
        if (upper(model.inputs[i]) == upper(name))
            return static_cast<int>(i);
    return -1;
}

// One input rule in its library text: patterns, input actions, output actions.
bool parse_rule(const CellModel& model, const std::string& text, ModelRule* rule,
                std::string* error) {
    // With inputs I0 and I1 and output O, "0 1 X * BUF" reads as the patterns is0 and is1, then I1
    // as the observed input, then an action that passes input 1 uninverted.
    std::istringstream in(text);
    std::string token;
    auto next = [&] { return static_cast<bool>(in >> token); };
    const std::size_t n_in = model.inputs.size();
    rule->patterns.assign(n_in, ModelRule::any);
    rule->shared.assign(n_in, 0);
    for (std::size_t i = 0; i < n_in; ++i) {
        if (!next())
            return *error = "short rule \"" + text + "\"", false;
        // This pattern takes two words, the sign and the name of the input to compare with. For
        // the other patterns shared stays 0.
        if (token == "=" || token == "!") {
            rule->patterns[i] = token == "=" ? ModelRule::same : ModelRule::opposite;
            int other = next() ? input_index(model, token) : -1;
            if (other < 0)
                return *error = "rule \"" + text + "\" names no input", false;
            rule->shared[i] = static_cast<std::uint16_t>(other);
        } else if (token == "0" || token == "1" || token == "Z" || token == "*") {
            rule->patterns[i] = token == "0"   ? ModelRule::is0
                                : token == "1" ? ModelRule::is1
                                : token == "Z" ? ModelRule::isZ
                                               : ModelRule::any;
        } else {
            return *error = "bad pattern in rule \"" + text + "\"", false;
        }
    }
    // No input or several may be marked "*", but BUF and INV need exactly one, or it would be open
    // which input the output follows.
    int observed = -1, num_observed = 0;
    for (std::size_t i = 0; i < n_in; ++i) {
        if (!next() || (token != "X" && token != "*"))
            return *error = "bad input action in rule \"" + text + "\"", false;
        if (token == "*") {
            observed = static_cast<int>(i);
            ++num_observed;
        }
    }
    for (std::size_t o = 0; o < model.outputs.size(); ++o) {
        if (!next())
            return *error = "short rule \"" + text + "\"", false;
        Rule::Action act;
        if (token == "BUF" || token == "INV") {
            if (num_observed != 1)
                return *error = "rule \"" + text + "\" passes no single input", false;
            act.pass = true;
            act.inverting = token == "INV";
            act.input = static_cast<std::uint16_t>(observed);
        } else if (token == "0" || token == "1" || token == "Z") {
            act.value = token == "0" ? V0 : token == "1" ? V1 : VZ;
        } else if (token != "01" && token != "0Z" && token != "1Z" && token != "01Z") {
            // A word for several possible values is accepted and leaves the action at its
            // defaults.
            return *error = "bad output action in rule \"" + text + "\"", false;
        }
        rule->actions.push_back(act);
    }
    return true;
}

bool read_model(const Qdm_Block* top, CellModel* model, std::string* error) {
    model->type = string_or(top, "TYPE", "");
    // The mere presence of the property sets the flag; its value is not read.
    model->weak0 = top->GetPropertyByName("WEAK_0") != nullptr;
    model->weak1 = top->GetPropertyByName("WEAK_1") != nullptr;
    for (const Qdm_Pin* pin : top->pins()) {
        const Qdm_Pin::PIN_DIRECTION dir = pin->GetDirection();
        if (dir == Qdm_Pin::PIN_OUTPUT) {
            model->outputs.push_back(pin->GetName());
            continue;
        }
        // dangle has to grow in step with inputs, so output pins leave the loop before this point.
        const Qdm_Property* dangle = typed(pin, "DANGLE", Qdm_Property::QDM_PROPERTY_INT32);
        const Value value = dangle ? (dangle->GetInt32Value() != 0 ? V1 : V0) : VZ;
        if (dir == Qdm_Pin::PIN_INPUT) {
            model->inputs.push_back(pin->GetName());
        } else {
            // A pin of any other direction is split into an input and an output, with SNK and SRC
            // as names where the pin gives none.
            model->has_pad_pin = true;
            model->inputs.push_back(string_or(pin, "SNK_NAME", "SNK"));
            model->outputs.push_back(string_or(pin, "SRC_NAME", "SRC"));
        }
        model->dangle.push_back(value);
    }
    const Qdm_Property* rules = typed(top, "IN_RULE", Qdm_Property::QDM_PROPERTY_STRING_LIST);
    // A model without IN_RULE gets no rules, which is no error.
    for (std::int32_t i = 0; rules && i < rules->GetNumStrings(); ++i) {
        ModelRule rule;
        if (!parse_rule(*model, rules->GetStringAt(i), &rule, error))
            return *error = model->type + ": " + *error, false;
        model->rules.push_back(std::move(rule));
    }
    return true;
}

} // namespace

bool CellLibrary::read(const std::string& path, std::string* error) {
    Qdm db(path.c_str(), "flowcheck", "1", false);
    std::unique_ptr<Qdm_Qdm> root = qdm_read_file(&db, path.c_str(), error);
    if (!root)
        return false;
    for (const Qdm_Design* design : root->designs()) {
        // One design without this view fails the whole read, while models stored before it stay in
        // the map.
        const Qdm_View* view = design->GetViewByName("PHYSICAL");
        if (!view || !view->GetBlock())
            return *error = path + ": design " + design->GetName() + " has no PHYSICAL view", false;
        CellModel model;
        if (!read_model(view->GetBlock(), &model, error))
            return *error = path + ": " + *error, false;
        // A model without TYPE is dropped, and a later one of the same type replaces the earlier.
        // The key is built before the assignment empties model, since std::move by itself moves
        // nothing.
        if (!model.type.empty())
            models_[upper(model.type)] = std::move(model);
    }
    return true;
}

const CellModel* CellLibrary::find(const std::string& type) const {
    auto it = models_.find(upper(type));
    // The pointer stays good while further types are added, as unordered_map does not move its
    // elements.
    return it == models_.end() ? nullptr : &it->second;
}

std::string find_cell_library() {
    PM_SPEC spec(nullptr, 0);
    const char* path = spec.find_file(1, "mapfrags.qda", 0, -1);
    // The path is copied into the result, which therefore does not depend on spec.
    return path ? path : "";
}

} // namespace flowcheck
