#include "flow_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "flow_cells.h"
#include "flow_sim.h"
#include "qdm.h"
#include "qdm_io.h"
#include "qdm_record.h"

namespace flowcheck {

namespace {

// ---------------------------------------------------------------- properties

const Qdm_Property* typed(const Qdm_PropertyHolder* holder, const char* name,
                          Qdm_Property::QDM_PROPERTY_TYPE type) {
    const Qdm_Property* prop = holder->GetPropertyByName(name);
    return prop && prop->GetPropertyType() == type ? prop : nullptr;
}

// A string property's value; empty when missing or of another kind.
std::string text_of(const Qdm_PropertyHolder* holder, const char* name) {
    const Qdm_Property* prop = typed(holder, name, Qdm_Property::QDM_PROPERTY_STRING);
    return prop ? prop->GetStringValue() : "";
}

bool has(const Qdm_PropertyHolder* holder, const char* name) {
    return holder->GetPropertyByName(name) != nullptr;
}

bool is_one_of(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (strcasecmp(text.c_str(), word) == 0)
            return true;
    return false;
}

bool is_lutmap(const Qdm_Block* block) {
    return is_one_of(text_of(block, "TYPE"), {"FMAP", "HMAP", "F5MAP", "F6MAP", "CLBMAP"});
}

// A block the mapper makes one frag of (its children are not visited). A gate that
// decomposition split holds the two gates that now implement it: they are the leaves.
bool is_terminal(const Qdm_Block* block) {
    if (block->GetPrimType() >= 0)
        return block->GetNumBlocks() == 0;
    return is_lutmap(block) || block->GetNumBlocks() == 0 ||
           typed(block, "HMQFILE", Qdm_Property::QDM_PROPERTY_STRING);
}

// A timing or configuration symbol: no frag, no function.
bool is_trash(const Qdm_Block* block) {
    return has(block, "TERMINAL") &&
           is_one_of(text_of(block, "TYPE"),
                     {"TS_TIMESPEC", "TS_TIMEGRP", "TIMESPEC", "TIMEGRP", "CONFIG"});
}

std::string block_name(const Qdm_Block* block) {
    return block->GetHierName();
}

std::string pin_name(const Qdm_Pin* pin) {
    return block_name(pin->GetBlock()) + " " + pin->GetName();
}

// Bit a of the table is the word at address a; the text is hexadecimal, most
// significant digit first, of exactly 2^n bits.
bool read_init(const std::string& text, std::uint32_t n, std::vector<Word>* table) {
    const std::size_t bits = std::size_t(1) << n;
    if (text.size() * 4 != bits)
        return false;
    table->assign((bits + 63) / 64, 0);
    for (std::size_t d = 0; d < text.size(); ++d) {
        const char c = text[text.size() - 1 - d];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return false;
        (*table)[d * 4 / 64] |= static_cast<Word>(digit) << (d * 4 % 64);
    }
    return true;
}

// ---------------------------------------------------------------- one view

// A view's simulator with one net per network its pins reach.
class View {
public:
    BitSim sim;

    std::int32_t net(const Qdm_Pin* pin) {
        const Qdm_Signal* sig = pin->GetSignal() ? pin->GetSignal() : pin->GetChildSignal();
        if (!sig)
            return -1;
        auto [it, added] = nets_.emplace(sig->GetNetwork()->survivor(), 0);
        if (added)
            it->second = sim.add_net();
        return it->second;
    }
    PinRef in(const Qdm_Pin* pin, bool inverted, Value dangle = VX) {
        return pin ? PinRef{net(pin), inverted, dangle} : PinRef{-1, false, dangle};
    }
    OutRef out(const Qdm_Pin* pin, bool inverted, Drive drive = Drive::strong) {
        return pin ? OutRef{net(pin), inverted, drive} : OutRef{};
    }

private:
    std::unordered_map<const Qdm_Network*, std::int32_t> nets_;
};

// ---------------------------------------------------------------- cut points and checks

enum class CutKind { flop, latch, pad, box };
enum class PadKind { in, out, both, none };

const char* pad_model(PadKind kind) {
    static const char* const names[] = {"IPAD", "OPAD", "BIPAD", "UPAD"};
    return names[static_cast<int>(kind)];
}

const char* cut_word(CutKind kind) {
    static const char* const words[] = {"flip-flop", "latch", "pad", "black box"};
    return words[static_cast<int>(kind)];
}

// A checked input of a cut point: the logical pin, the physical pin's name, and
// what each view's cell sees there.
struct CutInput {
    const Qdm_Pin* pin;
    std::string physical_name;
    PinRef logical;
    PinRef physical;
    bool found = false;
};

// A logical block whose outputs are free inputs of both views and whose inputs are
// compared: a flip-flop, a latch, a black box; or a pad, whose outside is free and
// whose drive from inside is compared.
struct Cut {
    Cut(const Qdm_Block* b, CutKind k) : block(b), kind(k) {}

    const Qdm_Block* block;
    CutKind kind;
    PadKind pad = PadKind::in;
    int init = 0;
    std::vector<CutInput> inputs;
    std::vector<std::pair<std::string, std::uint64_t>> outputs; // keys of the free values
    PinRef pad_logical;
    PinRef pad_physical{-1, false, VZ};
    const Qdm_Block* physical = nullptr;

    std::uint64_t key_of(const std::string& output) const {
        for (const auto& [name, key] : outputs)
            if (strcasecmp(name.c_str(), output.c_str()) == 0)
                return key;
        return 0;
    }
};

struct Check {
    std::string label;
    bool port; // a pad's drive from inside, Z included; else known values only
    PinRef logical;
    PinRef physical;
    std::uint64_t differ = 0;
    std::uint64_t first = 0;
    Value logical_value = VX;
    Value physical_value = VX;
};

class Checker {
public:
    Checker(const Qdm_CorrRecord& rec, const CellLibrary& lib) : rec_(rec), lib_(lib) {}

    void build();
    void simulate(std::uint64_t seed, int batches);
    std::vector<std::string> problems() const;

private:
    // The logical view
    void logical_leaf(const Qdm_Block* block);
    void logical_prim(const Qdm_Block* block);
    void logical_buffer(const Qdm_Block* block, bool const_when_open);
    void logical_gate(const Qdm_Block* block, std::uint32_t op);
    void logical_tristate(const Qdm_Block* block);
    void logical_rom(const Qdm_Block* block);
    void logical_storage(const Qdm_Block* block, CutKind kind);
    void logical_pad(const Qdm_Block* block);
    void logical_box(const Qdm_Block* block);
    OutRef logical_out(const Qdm_Block* block);
    std::uint64_t free_input(View& view, const std::string& name, OutRef out,
                             std::uint64_t key = 0);

    // The physical view
    void physical_leaf(const Qdm_Block* block);
    void physical_lut(const Qdm_Block* block);
    void physical_rules(const Qdm_Block* block, const CellModel& model);
    void physical_rom(const Qdm_Block* block, const CellModel& model);
    void physical_cut(const Qdm_Block* block, CutKind kind, const CellModel* model);
    Cut* counterpart(const Qdm_Block* block, CutKind kind, bool quiet);
    PinRef physical_in(const Qdm_Pin* pin, Value dangle = VX);

    // The checks
    void cut_checks(Cut& cut);
    void correlation_checks();
    const char* trashcan_of(const Qdm_Block* block) const;
    void report_loop(const char* view, const std::vector<std::string>& loop);
    void unsupported(const std::string& what) { problems_.push_back("cannot simulate " + what); }

    const Qdm_CorrRecord& rec_;
    const CellLibrary& lib_;
    View logical_, physical_;
    std::vector<Cut> cuts_;
    std::unordered_map<const Qdm_Block*, std::size_t> cut_of_;
    std::vector<Check> checks_;
    std::vector<std::string> problems_;
    std::uint64_t next_key_ = 0;
    int vectors_ = 0;
};

// The leaves below the top block in block order, without recursion.
template <class Leaf, class F> void walk_leaves(const Qdm_Block* top, Leaf is_leaf, F visit) {
    std::vector<const Qdm_Block*> stack(top->blocks().rbegin(), top->blocks().rend());
    while (!stack.empty()) {
        const Qdm_Block* block = stack.back();
        stack.pop_back();
        if (is_leaf(block))
            visit(block);
        else
            stack.insert(stack.end(), block->blocks().rbegin(), block->blocks().rend());
    }
}

void Checker::build() {
    walk_leaves(rec_.logical()->GetBlock(), is_terminal,
                [&](const Qdm_Block* b) { logical_leaf(b); });
    walk_leaves(
        rec_.physical()->GetBlock(), [](const Qdm_Block* b) { return b->GetNumBlocks() == 0; },
        [&](const Qdm_Block* b) {
            if (b->GetNumPins() > 0 && !has(b, "NOT_PHYS"))
                physical_leaf(b);
        });
    for (Cut& cut : cuts_)
        cut_checks(cut);
    correlation_checks();
    report_loop("MAPEXPANDED", logical_.sim.schedule());
    report_loop("FRAGCOVERED", physical_.sim.schedule());
}

void Checker::report_loop(const char* view, const std::vector<std::string>& loop) {
    if (loop.empty())
        return;
    std::string text = std::string("combinational loop in ") + view + " through";
    const std::size_t shown = std::min<std::size_t>(loop.size(), 8);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? ", " : " ") + loop[i];
    if (shown < loop.size())
        text += " and " + std::to_string(loop.size() - shown) + " more";
    problems_.push_back(text);
}

// ---------------------------------------------------------------- the logical view

std::vector<const Qdm_Pin*> pins_of(const Qdm_Block* block, int ptype) {
    std::vector<const Qdm_Pin*> pins;
    for (const Qdm_Pin* pin : block->pins())
        if (pin->GetPrimType() == ptype)
            pins.push_back(pin);
    return pins;
}

const Qdm_Pin* pin_of(const Qdm_Block* block, int ptype) {
    for (const Qdm_Pin* pin : block->pins())
        if (pin->GetPrimType() == ptype)
            return pin;
    return nullptr;
}

void Checker::logical_leaf(const Qdm_Block* block) {
    if (block->GetPrimType() >= 0)
        return logical_prim(block);
    if (is_trash(block) || is_lutmap(block) || block->GetNumPins() == 0)
        return;
    if (strcasecmp(text_of(block, "TYPE").c_str(), "EQN") == 0)
        return unsupported("logical block " + block_name(block) + ": an equation");
    logical_box(block);
}

// Primitives as the mapper makes frags of them.
void Checker::logical_prim(const Qdm_Block* block) {
    const std::string name = block_name(block);
    switch (block->GetPrimType()) {
    case 0: // a buffer; a plain one without input is the constant 0
        return logical_buffer(block, !is_one_of(text_of(block, "TYPE"), {"IBUF", "OBUF"}));
    case 1:
        return logical_buffer(block, false);
    case 2:
        return logical_gate(block, Expr::and_);
    case 3:
        return logical_gate(block, Expr::or_);
    case 4:
        return logical_gate(block, Expr::xor_);
    case 5:
        return logical_tristate(block);
    case 6:
        return logical_storage(block, CutKind::flop);
    case 7:
        return logical_storage(block, CutKind::latch);
    case 8:
        return logical_pad(block);
    case 9:
    case 10: {
        Expr expr;
        expr.code = {block->GetPrimType() == 9 ? Expr::one : Expr::zero};
        logical_.sim.add_expr(name, {}, expr, logical_out(block));
        return;
    }
    case 11:
    case 12: {
        const bool up = block->GetPrimType() == 11;
        Rule rule;
        rule.actions.push_back({false, false, 0, up ? V1 : V0});
        OutRef out = logical_out(block);
        out.drive = up ? Drive::weak1 : Drive::weak0;
        logical_.sim.add_rules(name, {}, {out}, {rule});
        return;
    }
    case 14:
        return logical_rom(block);
    default:
        return unsupported("logical block " + name + ": primitive type " +
                           std::to_string(block->GetPrimType()));
    }
}

OutRef Checker::logical_out(const Qdm_Block* block) {
    const Qdm_Pin* pin = pin_of(block, 1);
    return logical_.out(pin, pin && pin->IsInverted());
}

void Checker::logical_buffer(const Qdm_Block* block, bool const_when_open) {
    std::vector<const Qdm_Pin*> ins = pins_of(block, 0);
    if (ins.size() != 1)
        return unsupported("logical buffer " + block_name(block) + " with " +
                           std::to_string(ins.size()) + " inputs");
    Expr expr;
    expr.num_inputs = 1;
    expr.code = {Expr::in(0)};
    if (const_when_open && logical_.net(ins[0]) < 0)
        expr.code = {Expr::zero};
    logical_.sim.add_expr(block_name(block), {logical_.in(ins[0], ins[0]->IsInverted())}, expr,
                          logical_out(block));
}

// The connected inputs in order; none is the constant 0.
void Checker::logical_gate(const Qdm_Block* block, std::uint32_t op) {
    std::vector<PinRef> ins;
    Expr expr;
    for (const Qdm_Pin* pin : pins_of(block, 0)) {
        if (logical_.net(pin) < 0)
            continue;
        expr.code.push_back(Expr::in(static_cast<std::uint32_t>(ins.size())));
        if (!ins.empty())
            expr.code.push_back(op);
        ins.push_back(logical_.in(pin, pin->IsInverted()));
    }
    if (ins.empty())
        expr.code = {Expr::zero};
    expr.num_inputs = static_cast<std::uint32_t>(ins.size());
    logical_.sim.add_expr(block_name(block), std::move(ins), expr, logical_out(block));
}

// E high drives O from I, E low floats it; an open-drain one drives its 1 weakly.
void Checker::logical_tristate(const Qdm_Block* block) {
    const Qdm_Pin* in = pin_of(block, 0);
    const Qdm_Pin* enable = pin_of(block, 2);
    Rule off, on;
    off.patterns = {Rule::any, Rule::is0};
    off.actions = {{false, false, 0, VZ}};
    on.patterns = {Rule::any, Rule::is1};
    on.actions = {{true, false, 0, VX}};
    OutRef out = logical_out(block);
    if (!is_one_of(text_of(block, "TYPE"), {"OBUFT"}) && has(block, "OPENDRAIN"))
        out.drive = Drive::weak1;
    logical_.sim.add_rules(block_name(block),
                           {logical_.in(in, in && in->IsInverted(), VZ),
                            logical_.in(enable, enable && enable->IsInverted(), VZ)},
                           {out}, {off, on});
}

// Address pins named A0, A1, ... as the ROM cells name theirs.
void Checker::logical_rom(const Qdm_Block* block) {
    const std::string name = block_name(block);
    std::vector<const Qdm_Pin*> address = pins_of(block, 8);
    const auto n = static_cast<std::uint32_t>(address.size());
    std::vector<Word> table;
    if (n < 4 || n > 8 || !read_init(text_of(block, "INITSTATE"), n, &table))
        return unsupported("logical ROM " + name + " (" + std::to_string(n) +
                           " address pins, INITSTATE \"" + text_of(block, "INITSTATE") + "\")");
    std::vector<PinRef> ins(n);
    for (const Qdm_Pin* pin : address) {
        const std::string pname = upper(pin->GetName());
        const std::uint32_t bit = pname.size() > 1 && pname[0] == 'A'
                                      ? static_cast<std::uint32_t>(std::atoi(pname.c_str() + 1))
                                      : n;
        if (bit >= n || pname != "A" + std::to_string(bit))
            return unsupported("logical ROM " + name + ": address pin " + pin->GetName());
        ins[bit] = logical_.in(pin, pin->IsInverted());
    }
    logical_.sim.add_table(name, std::move(ins), std::move(table), logical_out(block));
}

std::uint64_t Checker::free_input(View& view, const std::string& name, OutRef out,
                                  std::uint64_t key) {
    if (!key)
        key = ++next_key_;
    view.sim.add_source(name, key, out);
    return key;
}

// The pins by primitive type as the flip-flop and latch cells name them; an
// unconnected clock enable sees 1, an unconnected preset or clear 0.
void Checker::logical_storage(const Qdm_Block* block, CutKind kind) {
    static const char* const names[] = {"D", "Q", nullptr, "CLK", "CE", "PRE", "CLR"};
    Cut cut{block, kind};
    cut.init = text_of(block, "INITSTATE") == "1" ? 1 : 0;
    for (const Qdm_Pin* pin : block->pins()) {
        const int ptype = pin->GetPrimType();
        if (ptype < 0 || ptype > 6 || !names[ptype])
            return unsupported("logical " + std::string(cut_word(kind)) + " " + block_name(block) +
                               ": pin " + pin->GetName() + " of type " + std::to_string(ptype));
        if (ptype == 1) {
            cut.outputs.emplace_back(
                "Q", free_input(logical_, pin_name(pin), logical_.out(pin, pin->IsInverted())));
            continue;
        }
        const Value dangle = ptype == 4 ? V1 : ptype >= 5 ? V0 : VX;
        cut.inputs.push_back({pin, names[ptype], logical_.in(pin, pin->IsInverted(), dangle), {}});
    }
    cut_of_[block] = cuts_.size();
    cuts_.push_back(std::move(cut));
}

// The pad's direction chooses its cell, as the mapper chooses it.
void Checker::logical_pad(const Qdm_Block* block) {
    const Qdm_Pin* pin = block->GetNumPins() ? block->GetPin(0) : nullptr;
    if (!pin)
        return unsupported("logical pad " + block_name(block) + " without pin");
    Cut cut{block, CutKind::pad};
    switch (pin->GetDirection()) {
    case Qdm_Pin::PIN_INPUT:
        cut.pad = PadKind::in;
        break;
    case Qdm_Pin::PIN_OUTPUT:
        cut.pad = has(pin, "TRISTATE") || is_one_of(text_of(block, "TYPE"), {"IOPAD"})
                      ? PadKind::both
                      : PadKind::out;
        break;
    case Qdm_Pin::PIN_BIDIR:
        cut.pad = PadKind::both;
        break;
    default:
        cut.pad = PadKind::none;
        break;
    }
    cut.pad_logical = logical_.in(pin, false, VZ);
    if (cut.pad != PadKind::out) {
        const Drive drive = cut.pad == PadKind::in ? Drive::strong : Drive::external;
        cut.outputs.emplace_back(
            "PAD", free_input(logical_, pin_name(pin), logical_.out(pin, false, drive)));
    }
    cut_of_[block] = cuts_.size();
    cuts_.push_back(std::move(cut));
}

bool is_inverted_prop(const Qdm_Pin* pin) {
    return has(pin, "INVERTED") || has(pin, "inverted");
}

// Any other leaf block is a cell of its own: its outputs are free, its inputs checked.
void Checker::logical_box(const Qdm_Block* block) {
    Cut cut{block, CutKind::box};
    for (const Qdm_Pin* pin : block->pins()) {
        if (has(pin, "LOGONLY"))
            continue;
        if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT)
            cut.outputs.emplace_back(
                pin->GetName(),
                free_input(logical_, pin_name(pin), logical_.out(pin, is_inverted_prop(pin))));
        else if (pin->GetDirection() == Qdm_Pin::PIN_INPUT)
            cut.inputs.push_back(
                {pin, pin->GetName(), logical_.in(pin, is_inverted_prop(pin)), {}});
        else
            return unsupported("logical block " + block_name(block) + ": pin " + pin->GetName() +
                               " has no single direction");
    }
    cut_of_[block] = cuts_.size();
    cuts_.push_back(std::move(cut));
}

// ---------------------------------------------------------------- the physical view

bool has_prefix(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

PinRef Checker::physical_in(const Qdm_Pin* pin, Value dangle) {
    return physical_.in(pin, pin && has(pin, "INVERTED"), dangle);
}

void Checker::physical_leaf(const Qdm_Block* block) {
    const std::string type = text_of(block, "TYPE");
    if (strcasecmp(type.c_str(), "LUT") == 0)
        return physical_lut(block);
    if (counterpart(block, CutKind::box, true))
        return physical_cut(block, CutKind::box, nullptr);
    const CellModel* model = lib_.find(type);
    if (!model)
        return unsupported("physical block " + block_name(block) + " of TYPE \"" + type + "\"");
    if (model->has_pad_pin && is_one_of(type, {"IPAD", "OPAD", "BIPAD", "UPAD"}))
        return physical_cut(block, CutKind::pad, model);
    if (has_prefix(type, "FD") || has_prefix(type, "LD"))
        return physical_cut(block, has_prefix(type, "FD") ? CutKind::flop : CutKind::latch, model);
    if (has_prefix(type, "ROM"))
        return physical_rom(block, *model);
    if (model->has_function() && !model->has_pad_pin)
        return physical_rules(block, *model);
    unsupported("physical block " + block_name(block) + " of TYPE \"" + type + "\"");
}

// Inputs "I0".."In-1" and the output "OUT"; the function from FRAG_CONFIG.
void Checker::physical_lut(const Qdm_Block* block) {
    const std::string name = block_name(block);
    std::string config = text_of(block, "FRAG_CONFIG");
    if (config.rfind("O=", 0) != 0)
        return unsupported("physical LUT " + name + ": FRAG_CONFIG \"" + config + "\"");
    std::vector<PinRef> ins;
    const Qdm_Pin* out = nullptr;
    for (const Qdm_Pin* pin : block->pins()) {
        const std::string pname = pin->GetName();
        if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT && pname == "OUT") {
            out = pin;
            continue;
        }
        const std::size_t k = pname.size() > 1 && pname[0] == 'I'
                                  ? std::strtoul(pname.c_str() + 1, nullptr, 10)
                                  : SIZE_MAX;
        if (pin->GetDirection() != Qdm_Pin::PIN_INPUT || k > 65535 ||
            pname != "I" + std::to_string(k))
            return unsupported("physical LUT " + name + ": pin " + pname);
        if (ins.size() <= k)
            ins.resize(k + 1);
        ins[k] = physical_in(pin);
    }
    Expr expr;
    std::string error;
    if (!parse_function(config.substr(2), static_cast<std::uint32_t>(ins.size()), &expr, &error))
        return unsupported("physical LUT " + name + ": " + error);
    physical_.sim.add_expr(name, std::move(ins), expr,
                           physical_.out(out, out && has(out, "INVERTED")));
}

// The cell's rules over its pins, found by the model's names.
void Checker::physical_rules(const Qdm_Block* block, const CellModel& model) {
    if (model.inputs.size() > Rule::max_inputs || model.outputs.size() > Rule::max_outputs)
        return unsupported("physical block " + block_name(block) + " of TYPE \"" + model.type +
                           "\": too many pins");
    std::vector<PinRef> ins;
    for (std::size_t i = 0; i < model.inputs.size(); ++i)
        ins.push_back(physical_in(block->GetPinByIName(model.inputs[i].c_str()), model.dangle[i]));
    std::vector<OutRef> outs;
    for (const std::string& out : model.outputs) {
        const Qdm_Pin* pin = block->GetPinByIName(out.c_str());
        outs.push_back(physical_.out(pin, pin && has(pin, "INVERTED"), model.drive()));
    }
    std::vector<Rule> rules;
    for (const ModelRule& mrule : model.rules) {
        Rule rule;
        rule.actions = mrule.actions;
        for (std::size_t i = 0; i < ins.size(); ++i) {
            const PinRef& a = ins[i];
            const PinRef& b = ins[mrule.shared[i]];
            const bool same_net = a.net >= 0 && a.net == b.net;
            switch (mrule.patterns[i]) {
            case ModelRule::same:
            case ModelRule::opposite:
                rule.patterns.push_back(same_net && (a.inverted == b.inverted) ==
                                                        (mrule.patterns[i] == ModelRule::same)
                                            ? Rule::always
                                            : Rule::never);
                break;
            default:
                rule.patterns.push_back(static_cast<Rule::Pattern>(mrule.patterns[i]));
            }
        }
        rules.push_back(std::move(rule));
    }
    physical_.sim.add_rules(block_name(block), std::move(ins), std::move(outs), std::move(rules));
}

// The cell carries no contents: they are its logical ROM's INITSTATE.
void Checker::physical_rom(const Qdm_Block* block, const CellModel& model) {
    const std::string name = block_name(block);
    const Qdh_MapCorrBlock* corr = rec_.find_block(block);
    const Qdm_Block* rom = nullptr;
    for (const Qdm_Block* member : corr ? corr->members() : std::vector<Qdm_Block*>{})
        if (member->GetPrimType() == 14)
            rom = member;
    std::vector<Word> table;
    const auto n = static_cast<std::uint32_t>(model.inputs.size());
    if (!rom || n > 8 || !read_init(text_of(rom, "INITSTATE"), n, &table))
        return unsupported("physical ROM " + name + ": no logical ROM of " + std::to_string(n) +
                           " inputs correlated");
    std::vector<PinRef> ins;
    for (const std::string& in : model.inputs)
        ins.push_back(physical_in(block->GetPinByIName(in.c_str())));
    const Qdm_Pin* out = block->GetPinByIName("O");
    physical_.sim.add_table(name, std::move(ins), std::move(table),
                            physical_.out(out, out && has(out, "INVERTED")));
}

bool kind_matches(CutKind want, CutKind have) {
    const auto storage = [](CutKind k) { return k == CutKind::flop || k == CutKind::latch; };
    return want == have || (storage(want) && storage(have));
}

// The logical cut point a physical block implements, through its correlation block
// (or, inside a group, its group's, by name). Null for a block that implements no
// logical block, such as pseudo logic.
Cut* Checker::counterpart(const Qdm_Block* block, CutKind kind, bool quiet) {
    const Qdh_MapCorrBlock* corr = rec_.find_block(block);
    bool grouped = false;
    for (const Qdm_Block* up = block->GetParentBlock(); !corr && up; up = up->GetParentBlock()) {
        corr = rec_.find_block(up);
        grouped = true;
    }
    if (!corr || corr->members().empty())
        return nullptr;
    std::vector<Cut*> found;
    Cut* same_name = nullptr;
    for (const Qdm_Block* member : corr->members()) {
        auto it = cut_of_.find(member);
        if (it == cut_of_.end() || !kind_matches(kind, cuts_[it->second].kind))
            continue;
        found.push_back(&cuts_[it->second]);
        if (std::strcmp(member->GetName(), block->GetName()) == 0)
            same_name = found.back();
    }
    if (grouped && same_name)
        found.assign(1, same_name);
    if (quiet && found.empty())
        return nullptr;
    if (found.size() != 1) {
        problems_.push_back("physical " + block_name(block) + " (" + text_of(block, "TYPE") +
                            ") correlates " + std::to_string(found.size()) + " logical " +
                            cut_word(kind) + "s");
        return found.empty() ? nullptr : found.front();
    }
    Cut* cut = found.front();
    if (cut->physical && cut->physical != block) {
        problems_.push_back(std::string(cut_word(cut->kind)) + " " + block_name(cut->block) +
                            " has two physical counterparts: " + block_name(cut->physical) +
                            " and " + block_name(block));
        return nullptr;
    }
    cut->physical = block;
    return cut;
}

// A cut point's outputs take its logical counterpart's free values (fresh ones
// without a counterpart), its inputs are found by name for the checks.
void Checker::physical_cut(const Qdm_Block* block, CutKind kind, const CellModel* model) {
    Cut* cut = counterpart(block, kind, false);
    const std::string type = text_of(block, "TYPE");
    if (kind == CutKind::pad) {
        const Qdm_Pin* pin = block->GetPin(0);
        if (cut)
            cut->pad_physical = physical_.in(pin, false, VZ);
        if (strcasecmp(type.c_str(), "OPAD") != 0)
            free_input(physical_, pin_name(pin),
                       physical_.out(pin, false,
                                     strcasecmp(type.c_str(), "IPAD") == 0 ? Drive::strong
                                                                           : Drive::external),
                       cut ? cut->key_of("PAD") : 0);
        return;
    }
    for (const Qdm_Pin* pin : block->pins())
        if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT)
            free_input(
                physical_, pin_name(pin),
                physical_.out(pin, has(pin, "INVERTED"), model ? model->drive() : Drive::strong),
                cut ? cut->key_of(pin->GetName()) : 0);
    if (!cut)
        return;
    for (CutInput& in : cut->inputs) {
        const Qdm_Pin* pin = block->GetPinByIName(in.physical_name.c_str());
        if (!pin)
            continue;
        Value dangle = VZ;
        if (model)
            for (std::size_t i = 0; i < model->inputs.size(); ++i)
                if (strcasecmp(model->inputs[i].c_str(), pin->GetName()) == 0)
                    dangle = model->dangle[i];
        in.physical = physical_in(pin, dangle);
        in.found = true;
    }
}

// ---------------------------------------------------------------- checks

const char* Checker::trashcan_of(const Qdm_Block* block) const {
    static const char* const names[] = {"REMOVED", "CONSTANT", "CLIPPED"};
    for (; block; block = block->GetParentBlock()) {
        const Qdh_MapCorrBlock* owner = rec_.block_owner(block);
        if (owner && owner->get_trash_type() >= 0 && owner->get_trash_type() < 3)
            return names[owner->get_trash_type()];
    }
    return nullptr;
}

void Checker::cut_checks(Cut& cut) {
    const std::string name = block_name(cut.block);
    const std::string what = std::string(cut_word(cut.kind)) + " " + name;
    if (!cut.physical) {
        if (!trashcan_of(cut.block))
            problems_.push_back(what + " has no physical counterpart and is in no trashcan");
        if (cut.kind == CutKind::pad && cut.pad != PadKind::in)
            checks_.push_back({"port " + name, true, cut.pad_logical, cut.pad_physical});
        return;
    }
    const std::string type = text_of(cut.physical, "TYPE");
    const std::string physical = "physical " + block_name(cut.physical) + " (" + type + ")";
    if (cut.kind == CutKind::flop || cut.kind == CutKind::latch) {
        if (has_prefix(type, cut.kind == CutKind::flop ? "LD" : "FD"))
            problems_.push_back(what + ": " + physical + " is not a " + cut_word(cut.kind));
        const int init = type.size() > 3 && type.compare(type.size() - 3, 3, "_I1") == 0;
        if (init != cut.init)
            problems_.push_back(what + ": initial state " + std::to_string(cut.init) + ", " +
                                physical + " " + std::to_string(init));
    }
    if (cut.kind == CutKind::pad) {
        if (strcasecmp(type.c_str(), pad_model(cut.pad)) != 0)
            problems_.push_back(what + ": a " + pad_model(cut.pad) + ", " + physical);
        if (cut.pad != PadKind::in)
            checks_.push_back({"port " + name, true, cut.pad_logical, cut.pad_physical});
    }
    for (const CutInput& in : cut.inputs) {
        if (!in.found)
            problems_.push_back(what + ": " + physical + " has no pin " + in.physical_name);
        else
            checks_.push_back({"cut point " + pin_name(in.pin), false, in.logical, in.physical});
    }
}

// Each logical pin of a correlation pin carries the value of the physical pin's
// net, inverted where the correlation says so.
void Checker::correlation_checks() {
    for (const auto& corr_pin : rec_.pins()) {
        const Qdm_Pin* physical = corr_pin->GetParent();
        const std::int32_t net = physical_.net(physical);
        for (const Qdh_MapCorrPin::Member& member : corr_pin->members()) {
            const std::int32_t logical = logical_.net(member.pin);
            if (logical < 0)
                continue;
            checks_.push_back({"correlated pin " + pin_name(member.pin) + " (physical " +
                                   pin_name(physical) + ")",
                               false,
                               {logical, false, VX},
                               {net, member.inverted, VZ}});
        }
    }
}

void Checker::simulate(std::uint64_t seed, int batches) {
    vectors_ = batches * 64;
    for (int b = 0; b < batches; ++b) {
        logical_.sim.run(seed, static_cast<std::uint64_t>(b));
        physical_.sim.run(seed, static_cast<std::uint64_t>(b));
        for (Check& check : checks_) {
            Lanes l, p;
            Word care;
            if (check.port) {
                l = check.logical.net >= 0 ? logical_.sim.internal_value(check.logical.net)
                                           : all_lanes(VZ);
                p = check.physical.net >= 0 ? physical_.sim.internal_value(check.physical.net)
                                            : all_lanes(VZ);
                care = ~(l.v & l.z);
            } else {
                l = logical_.sim.seen(check.logical);
                p = physical_.sim.seen(check.physical);
                care = lanes_known(l);
            }
            const Word differ = lanes_differ(l, p) & care;
            if (!differ)
                continue;
            if (!check.differ) {
                const int lane = __builtin_ctzll(differ);
                check.first = static_cast<std::uint64_t>(b) * 64 + static_cast<std::uint64_t>(lane);
                check.logical_value = lane_value(l, lane);
                check.physical_value = lane_value(p, lane);
            }
            check.differ += static_cast<std::uint64_t>(__builtin_popcountll(differ));
        }
    }
}

std::vector<std::string> Checker::problems() const {
    std::vector<std::string> out = problems_;
    for (const Check& check : checks_)
        if (check.differ)
            out.push_back(check.label + ": logical " + value_text(check.logical_value) +
                          ", physical " + value_text(check.physical_value) + " at vector " +
                          std::to_string(check.first) + "; " + std::to_string(check.differ) +
                          " of " + std::to_string(vectors_) + " vectors differ");
    return out;
}

// The correlation of the views "MAPEXPANDED" and "FRAGCOVERED" of the first design
// that has both; null with the reason.
const Qdm_CorrRecord* find_mapped(const Qdm_Qdm& root, std::string* error) {
    *error = "no design with the views MAPEXPANDED and FRAGCOVERED";
    for (const Qdm_Design* design : root.designs()) {
        const Qdm_View* logical = design->GetViewByName("MAPEXPANDED");
        const Qdm_View* physical = design->GetViewByName("FRAGCOVERED");
        if (!logical || !physical || !logical->GetBlock() || !physical->GetBlock())
            continue;
        if (const Qdm_CorrRecord* rec = root.find_corr(logical, physical))
            return rec;
        *error = std::string("design ") + design->GetName() +
                 ": no correlation of MAPEXPANDED with FRAGCOVERED";
    }
    return nullptr;
}

} // namespace

} // namespace flowcheck

FlowCheckResult check_mapped_design(const std::string& path, unsigned long long seed, int vectors) {
    constexpr int max_vectors = 1 << 24;
    FlowCheckResult result{false, {}, seed, 0, ""};
    if (vectors < 1 || vectors > max_vectors) {
        result.input_error = "the vector count must be 1 to " + std::to_string(max_vectors);
        return result;
    }
    const int batches = (vectors + 63) / 64;
    result.vectors = batches * 64;
    Qdm db(path.c_str(), "flowcheck", "1", false);
    std::string error;
    std::unique_ptr<Qdm_Qdm> root = qdm_read_file(&db, path.c_str(), &error);
    const Qdm_CorrRecord* rec = root ? flowcheck::find_mapped(*root, &error) : nullptr;
    if (!rec) {
        result.input_error = root ? path + ": " + error : error;
        return result;
    }
    const std::string library = flowcheck::find_cell_library();
    flowcheck::CellLibrary lib;
    if (library.empty())
        error = "cannot find the cell-model library mapfrags.qda";
    if (library.empty() || !lib.read(library, &error)) {
        result.input_error = error;
        return result;
    }
    flowcheck::Checker checker(*rec, lib);
    checker.build();
    checker.simulate(seed, batches);
    result.problems = checker.problems();
    result.ok = result.problems.empty();
    return result;
}
