/*
 * Turns the physical view's leaf blocks into cells of the physical simulator and joins its cut
 * points to the logical ones. The block's correlation and TYPE choose the reader: LUTs bring their
 * function in FRAG_CONFIG, ROMs borrow the contents of their correlated logical ROM, and other
 * cells follow the rules of their library model. Pads, flip-flops, latches and boxes go through
 * counterpart, which searches the cuts the logical reader left behind, so that view must be
 * complete first. A matched cut lends its keys, giving both views the same free values, and
 * receives the physical pins that the later checks compare.
 */
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "flow_checker.h"

namespace flowcheck {

namespace {

// The widest table evaluated entry by entry (2^12 entries a batch).
constexpr std::size_t max_table_inputs = 12;

// A flip-flop and a latch match each other, so a storage cell finds its counterpart even when the
// two views use different kinds; pads and boxes match only their own kind.
bool kind_matches(CutKind want, CutKind have) {
    const auto storage = [](CutKind k) { return k == CutKind::flop || k == CutKind::latch; };
    return want == have || (storage(want) && storage(have));
}

} // namespace

void Checker::read_physical() {
    walk_blocks(
        rec_.physical()->GetBlock(), [](const Qdm_Block*) { return true; },
        [&](const Qdm_Block* b) {
            // The walk descends everywhere, so the children of a block marked NOT_PHYS are still
            // judged on their own.
            if (b->GetNumBlocks() == 0 && b->GetNumPins() > 0 && !has(b, "NOT_PHYS"))
                physical_leaf(b);
        });
}

// The pin may be null: it is tested before its property is asked, and View::in then gives an
// unconnected input with the dangle value.
PinRef Checker::physical_in(const Qdm_Pin* pin, Value dangle) {
    return physical_.in(pin, pin && has(pin, "INVERTED"), dangle);
}

void Checker::physical_leaf(const Qdm_Block* block) {
    const std::string type = text_of(block, "TYPE");
    if (strcasecmp(type.c_str(), "LUT") == 0)
        return physical_lut(block);
    // Asked before the library, so a block correlated with a logical box becomes a cut point even
    // when its TYPE has a model. The quiet call keeps blocks without a box from being reported.
    if (counterpart(block, CutKind::box, true))
        return physical_cut(block, CutKind::box, nullptr);
    const CellModel* model = lib_.find(type);
    if (!model)
        return unsupported("physical block " + block_name(block) + " of TYPE \"" + type + "\"");
    if (model->has_pad_pin && is_one_of(type, {"IPAD", "OPAD", "BIPAD", "UPAD"}))
        return physical_cut(block, CutKind::pad, model);
    // Decided by prefix: a TYPE that starts with FD is a flip-flop, one with LD a latch. This must
    // come before the rules below, which would otherwise take a storage cell whose model has a
    // function.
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
    // The prefix O= is required here because substr(2) drops it before parsing.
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
        // The limit of 65535 also keeps the resize below from asking for a huge vector.
        if (pin->GetDirection() != Qdm_Pin::PIN_INPUT || k > 65535 ||
            pname != "I" + std::to_string(k))
            return unsupported("physical LUT " + name + ": pin " + pname);
        // Pins may come in any order. With I0 and I2 only, ins has three entries and the middle
        // one stays a default PinRef.
        if (ins.size() <= k)
            ins.resize(k + 1);
        ins[k] = physical_in(pin);
    }
    Expr expr;
    std::string error;
    if (!parse_function(config.substr(2), static_cast<std::uint32_t>(ins.size()), &expr, &error))
        return unsupported("physical LUT " + name + ": " + error);
    // A table is evaluated as the cell evaluates it: an unknown input the selected entries
    // do not depend on gives no X (the expression would give X for ~a*b+a*b when a is
    // unknown). Only very wide tables are left to the expression.
    const OutRef to = physical_.out(out, out && has(out, "INVERTED"));
    if (ins.size() <= max_table_inputs)
        physical_.sim.add_table(name, std::move(ins), truth_table(expr), to);
    else
        physical_.sim.add_expr(name, std::move(ins), expr, to);
}

// The cell's rules over its pins, found by the model's names.
void Checker::physical_rules(const Qdm_Block* block, const CellModel& model) {
    if (model.inputs.size() > Rule::max_inputs || model.outputs.size() > Rule::max_outputs)
        return unsupported("physical block " + block_name(block) + " of TYPE \"" + model.type +
                           "\": too many pins");
    std::vector<PinRef> ins;
    // Inputs stand in the model's order, not the block's, because the patterns, dangle values and
    // shared indexes of the model count in that order.
    for (std::size_t i = 0; i < model.inputs.size(); ++i)
        ins.push_back(physical_in(block->GetPinByIName(model.inputs[i].c_str()), model.dangle[i]));
    std::vector<OutRef> outs;
    for (const std::string& out : model.outputs) {
        const Qdm_Pin* pin = block->GetPinByIName(out.c_str());
        outs.push_back(physical_.out(pin, pin && has(pin, "INVERTED"), model.drive()));
        // A cell that can float drives a bus, where a loop may be cut; allow_cut ignores the -1 of
        // an unconnected output.
        if (model.can_float())
            physical_.allow_cut(outs.back().net);
    }
    std::vector<Rule> rules;
    for (const ModelRule& mrule : model.rules) {
        Rule rule;
        rule.actions = mrule.actions;
        for (std::size_t i = 0; i < ins.size(); ++i) {
            const PinRef& a = ins[i];
            // shared[i] is read for each input, whatever its pattern, so it must hold a valid
            // index throughout.
            const PinRef& b = ins[mrule.shared[i]];
            // Two unconnected inputs both have net -1 and do not count as the same net.
            const bool same_net = a.net >= 0 && a.net == b.net;
            switch (mrule.patterns[i]) {
            case ModelRule::same:
            case ModelRule::opposite:
                // Whether two inputs are tied together is fixed by the wiring, so it is settled
                // here once and not in each simulation step. With both inputs on one net and one
                // of them inverted, opposite becomes always and same becomes never; on two
                // different nets both become never.
                rule.patterns.push_back(same_net && (a.inverted == b.inverted) ==
                                                        (mrule.patterns[i] == ModelRule::same)
                                            ? Rule::always
                                            : Rule::never);
                break;
            default:
                // The cast relies on the remaining ModelRule patterns having the same numbers as
                // those of Rule.
                rule.patterns.push_back(static_cast<Rule::Pattern>(mrule.patterns[i]));
            }
        }
        rules.push_back(std::move(rule));
    }
    // ins may be moved only now, since the loop above still compares its nets.
    physical_.sim.add_rules(block_name(block), std::move(ins), std::move(outs), std::move(rules));
}

// The cell carries no contents: they are its logical ROM's INITSTATE.
void Checker::physical_rom(const Qdm_Block* block, const CellModel& model) {
    const std::string name = block_name(block);
    const Qdh_MapCorrBlock* corr = rec_.find_block(block);
    const Qdm_Block* rom = nullptr;
    // Type 14 is the logical ROM; if several members have it, the last one is used. A missing
    // correlation gives an empty list and ends in the message below.
    for (const Qdm_Block* member : corr ? corr->members() : std::vector<Qdm_Block*>{})
        if (member->GetPrimType() == 14)
            rom = member;
    std::vector<Word> table;
    const auto n = static_cast<std::uint32_t>(model.inputs.size());
    // INITSTATE must fit the cell's input count: a cell of 5 inputs needs 32 bits, so the 16 bits
    // of a ROM with 4 address pins are refused.
    if (!rom || n > 8 || !read_init(text_of(rom, "INITSTATE"), n, &table))
        return unsupported("physical ROM " + name + ": no logical ROM of " + std::to_string(n) +
                           " inputs correlated");
    // The table is used as it stands, so the model must list its address inputs in the order A0,
    // A1, ... that the logical ROM uses.
    std::vector<PinRef> ins;
    for (const std::string& in : model.inputs)
        ins.push_back(physical_in(block->GetPinByIName(in.c_str())));
    const Qdm_Pin* out = block->GetPinByIName("O");
    const OutRef to = physical_.out(out, out && has(out, "INVERTED"));
    physical_.allow_cut(to.net);
    physical_.sim.add_table(name, std::move(ins), std::move(table), to);
}

// The cut points a group's correlation block holds, by name; made once per group.
const std::multimap<std::string, std::size_t>& Checker::cuts_held(const Qdh_MapCorrBlock* corr) {
    // try_emplace adds an empty entry only for a new group, so the members are scanned once. The
    // returned reference stays valid when held_ grows, since an unordered_map does not move its
    // elements. This needs cut_of_ to be complete before the first call.
    auto [it, added] = held_.try_emplace(corr);
    if (added)
        for (const Qdm_Block* member : corr->members())
            if (auto cut = cut_of_.find(member); cut != cut_of_.end())
                it->second.emplace(member->GetName(), cut->second);
    return it->second;
}

// The logical cut point a physical block implements, through its correlation block
// (or, inside a group, its group's, by name). Null for a block that implements no
// logical block, such as pseudo logic.
Cut* Checker::counterpart(const Qdm_Block* block, CutKind kind, bool quiet) {
    const Qdh_MapCorrBlock* corr = rec_.find_block(block);
    bool grouped = false;
    // Climbs to the nearest ancestor with a correlation block when the block has none itself.
    for (const Qdm_Block* up = block->GetParentBlock(); !corr && up; up = up->GetParentBlock()) {
        corr = rec_.find_block(up);
        grouped = true;
    }
    if (!corr || corr->members().empty())
        return nullptr;
    std::vector<Cut*> found;
    // A group may hold many cut points, so the block's own name picks its logical one.
    if (grouped) {
        const auto& held = cuts_held(corr);
        for (auto [it, end] = held.equal_range(block->GetName()); it != end; ++it)
            if (kind_matches(kind, cuts_[it->second].kind))
                found.push_back(&cuts_[it->second]);
    }
    // Reached for a block with its own correlation, and for a grouped one whose name matched
    // nothing; the kind alone decides here.
    if (found.empty())
        for (const Qdm_Block* member : corr->members())
            if (auto it = cut_of_.find(member);
                it != cut_of_.end() && kind_matches(kind, cuts_[it->second].kind))
                found.push_back(&cuts_[it->second]);
    if (quiet && found.empty())
        return nullptr;
    // None or several is a problem, but with several the first is still returned so that the
    // caller can go on. The pointers into cuts_ hold because nothing is added to it while this
    // view is read.
    if (found.size() != 1) {
        problems_.push_back("physical " + block_name(block) + " (" + text_of(block, "TYPE") +
                            ") correlates " + std::to_string(found.size()) + " logical " +
                            cut_word(kind) + "s");
        return found.empty() ? nullptr : found.front();
    }
    Cut* cut = found.front();
    // The same block may ask twice: physical_leaf asks for a box and physical_cut asks again. Only
    // a different block is a conflict.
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
        // Recorded before the return for output pads below, whose drive from inside is compared
        // too.
        if (cut)
            cut->pad_physical = physical_.in(pin, false, VZ);
        if (strcasecmp(type.c_str(), "OPAD") == 0)
            return;
        const bool in = strcasecmp(type.c_str(), "IPAD") == 0;
        if (!in)
            physical_.allow_cut(physical_.net(pin));
        // Uses the drives of the logical pad, strong for an input pad and external for the others,
        // and its key, so that both outsides carry the same value.
        const Source outside =
            free_input(physical_, pin_name(pin),
                       physical_.out(pin, false, in ? Drive::strong : Drive::external),
                       cut ? cut->key_of("PAD") : 0);
        if (cut && !in)
            cut->physical_source = outside.cell;
        return;
    }
    // The sources are made even without a counterpart, since the logic behind these outputs needs
    // values; key 0 then gives fresh ones. A box has no model here and drives strongly.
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
        // Leaves found false, by which the checks can tell a missing pin from an unconnected one.
        if (!pin)
            continue;
        // An open pin sees Z unless the model names it and gives its own dangle value.
        Value dangle = VZ;
        if (model)
            for (std::size_t i = 0; i < model->inputs.size(); ++i)
                if (strcasecmp(model->inputs[i].c_str(), pin->GetName()) == 0)
                    dangle = model->dangle[i];
        in.physical = physical_in(pin, dangle);
        in.found = true;
    }
}

} // namespace flowcheck
