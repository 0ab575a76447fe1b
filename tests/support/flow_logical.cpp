/*
 * Turns the design's logical view into cells and sources of the logical simulator. A walk over the
 * blocks sends leaf blocks to a reader chosen by primitive type: buffers, gates, constants, pulls,
 * tristates and ROMs become simulated cells, while flip-flops, latches, pads and remaining leaf
 * blocks become entries of cuts_ with free outputs. cut_of_ gives the index of a block's cut, and
 * the keys kept in the cut let the physical reader drive its side with the same values, so this
 * view must be read before the physical one. What cannot be modelled is added to problems_ and the
 * walk goes on.
 */
#include <cstdlib>

#include "flow_checker.h"

namespace flowcheck {

namespace {

bool is_lutmap(const Qdm_Block* block) {
    return is_one_of(text_of(block, "TYPE"), {"FMAP", "HMAP", "F5MAP", "F6MAP", "CLBMAP"});
}

// A block the mapper makes one frag of (its children are not visited).
bool is_terminal(const Qdm_Block* block) {
    // A block with a primitive type counts as terminal even when it has children, so a decomposed
    // gate passes this test as well as is_decomposed.
    return block->GetPrimType() >= 0 || is_lutmap(block) || block->GetNumBlocks() == 0 ||
           typed(block, "HMQFILE", Qdm_Property::QDM_PROPERTY_STRING);
}

// A timing or configuration symbol: no frag, no function.
bool is_trash(const Qdm_Block* block) {
    return has(block, "TERMINAL") &&
           is_one_of(text_of(block, "TYPE"),
                     {"TS_TIMESPEC", "TS_TIMEGRP", "TIMESPEC", "TIMEGRP", "CONFIG"});
}

// A gate that decomposition split into the gates below it.
bool is_decomposed(const Qdm_Block* block) {
    // Types 0 to 4 are those logical_combinational can evaluate: two kinds of buffer, then AND, OR
    // and XOR.
    return block->GetPrimType() >= 0 && block->GetPrimType() <= 4 && block->GetNumBlocks() > 0;
}

// Keeps the block's pin order, which numbers the inputs of a gate's expression.
std::vector<const Qdm_Pin*> pins_of(const Qdm_Block* block, int ptype) {
    std::vector<const Qdm_Pin*> pins;
    for (const Qdm_Pin* pin : block->pins())
        if (pin->GetPrimType() == ptype)
            pins.push_back(pin);
    return pins;
}

// The first such pin, or null; View::in and View::out take a null pin as unconnected.
const Qdm_Pin* pin_of(const Qdm_Block* block, int ptype) {
    for (const Qdm_Pin* pin : block->pins())
        if (pin->GetPrimType() == ptype)
            return pin;
    return nullptr;
}

// Used for the pins of boxes; the primitives ask the pin's IsInverted() instead.
bool is_inverted_prop(const Qdm_Pin* pin) {
    return has(pin, "INVERTED") || has(pin, "inverted");
}

} // namespace

void Checker::read_logical() {
    walk_blocks(
        rec_.logical()->GetBlock(),
        // A user map's symbol is no logic of its own; what it holds is.
        [](const Qdm_Block* b) { return !is_terminal(b) || is_decomposed(b) || is_lutmap(b); },
        [&](const Qdm_Block* b) {
            // Must be tested before is_terminal, which also holds for a decomposed gate. Read as a
            // plain leaf, the gate would drive its output net together with the gates below it,
            // and no check would compare the two.
            if (is_decomposed(b))
                logical_decomposed(b);
            else if (is_terminal(b))
                logical_leaf(b);
        });
}

void Checker::logical_leaf(const Qdm_Block* block) {
    if (block->GetPrimType() >= 0)
        return logical_prim(block);
    // A user map ends here, but the walk has still been told to descend into it, so the blocks it
    // holds are read on their own.
    if (is_trash(block) || is_lutmap(block) || block->GetNumPins() == 0)
        return;
    // Refused instead of passed to logical_box, which would make its outputs free values and so
    // ignore its function.
    if (strcasecmp(text_of(block, "TYPE").c_str(), "EQN") == 0)
        return unsupported("logical block " + block_name(block) + ": an equation");
    logical_box(block);
}

// Buffers and gates, onto the given output.
void Checker::logical_combinational(const Qdm_Block* block, OutRef out) {
    // The default stands for type 4; both callers pass only types 0 to 4.
    switch (block->GetPrimType()) {
    case 0:
        // IBUF and OBUF are not plain: with an open input they still get a cell, which reads X
        // from the default dangle, where a plain buffer gets none.
        return logical_buffer(block, !is_one_of(text_of(block, "TYPE"), {"IBUF", "OBUF"}), out);
    case 1:
        return logical_buffer(block, false, out);
    case 2:
        return logical_gate(block, Expr::and_, out);
    case 3:
        return logical_gate(block, Expr::or_, out);
    default:
        return logical_gate(block, Expr::xor_, out);
    }
}

// The gates below stand for the gate; they must compute what it computes.
void Checker::logical_decomposed(const Qdm_Block* block) {
    // The gate is computed a second time from its own pins onto a private net, while the gates
    // below drive the real output net; a check then compares the two nets. The private net already
    // carries the output inversion, so neither side of the check inverts again: a NAND-like gate
    // with inputs 1 and 1 puts 0 on it, and the real net must be 0 too.
    const Qdm_Pin* out = pin_of(block, 1);
    if (!out || logical_.net(out) < 0)
        return;
    const std::int32_t whole = logical_.sim.add_net();
    logical_combinational(block, {whole, out->IsInverted(), Drive::strong});
    Check check{
        "decomposed gate " + pin_name(out), false, {whole, false, VX}, logical_.in(out, false)};
    // Both nets belong to the logical simulator, so the side called physical must be read there as
    // well.
    check.within_logical = true;
    checks_.push_back(std::move(check));
}

// Primitives as the mapper makes frags of them.
void Checker::logical_prim(const Qdm_Block* block) {
    const std::string name = block_name(block);
    switch (block->GetPrimType()) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return logical_combinational(block, logical_out(block));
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
        // A pull is a rule without patterns or inputs, so it applies in each state. Type 11 gives
        // 1 with drive weak1, type 12 gives 0 with weak0; a strong drive here would make it
        // conflict with the net's real drivers.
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

// A plain buffer without input, like a gate without inputs, drives nothing: the
// mapper makes it a constant table that it connects to nothing.
void Checker::logical_buffer(const Qdm_Block* block, bool plain, OutRef out) {
    std::vector<const Qdm_Pin*> ins = pins_of(block, 0);
    // Counts the input pins whether connected or not; an open one is dealt with below.
    if (ins.size() != 1)
        return unsupported("logical buffer " + block_name(block) + " with " +
                           std::to_string(ins.size()) + " inputs");
    if (plain && logical_.net(ins[0]) < 0)
        return;
    Expr expr;
    expr.num_inputs = 1;
    expr.code = {Expr::in(0)};
    logical_.sim.add_expr(block_name(block), {logical_.in(ins[0], ins[0]->IsInverted())}, expr,
                          out);
}

// The connected inputs in order.
void Checker::logical_gate(const Qdm_Block* block, std::uint32_t op, OutRef out) {
    // Builds the expression in postfix order, adding the operator after each input but the first:
    // three inputs of an AND give in0, in1, and, in2, and. Inputs are numbered among the connected
    // pins only, so if the second of three pins is open, the third becomes input 1.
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
        return;
    // The count must be taken before the next statement moves ins away.
    expr.num_inputs = static_cast<std::uint32_t>(ins.size());
    logical_.sim.add_expr(block_name(block), std::move(ins), expr, out);
}

// E high drives O from I, E low floats it; an open-drain one drives its 1 weakly.
void Checker::logical_tristate(const Qdm_Block* block) {
    const Qdm_Pin* in = pin_of(block, 0);
    const Qdm_Pin* enable = pin_of(block, 2);
    Rule off, on;
    // Patterns follow the order of the inputs in add_rules below: data first, enable second. The
    // data pattern is any in both rules, so the enable alone chooses between them.
    off.patterns = {Rule::any, Rule::is0};
    off.actions = {{false, false, 0, VZ}};
    on.patterns = {Rule::any, Rule::is1};
    on.actions = {{true, false, 0, VX}};
    OutRef out = logical_out(block);
    // OPENDRAIN is ignored on an OBUFT, which keeps the strong drive for its 1.
    if (!is_one_of(text_of(block, "TYPE"), {"OBUFT"}) && has(block, "OPENDRAIN"))
        out.drive = Drive::weak1;
    logical_.allow_cut(out.net);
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
    // The range test comes first, so read_init sees only 4 to 8 address bits. With 4 pins
    // INITSTATE must hold 16 bits, that is 4 hexadecimal digits.
    if (n < 4 || n > 8 || !read_init(text_of(block, "INITSTATE"), n, &table))
        return unsupported("logical ROM " + name + " (" + std::to_string(n) +
                           " address pins, INITSTATE \"" + text_of(block, "INITSTATE") + "\")");
    std::vector<PinRef> ins(n);
    // Puts pin Ak at ins[k] whatever the order of the block's pins.
    for (const Qdm_Pin* pin : address) {
        const std::string pname = upper(pin->GetName());
        const std::uint32_t bit = pname.size() > 1 && pname[0] == 'A'
                                      ? static_cast<std::uint32_t>(std::atoi(pname.c_str() + 1))
                                      : n;
        // Writing the number back and comparing refuses names that atoi would let through: A07
        // reads as 7 but is not A7. A name without digits to read, such as a lone A, has bit equal
        // to n and is refused too, as is A4 on a ROM of 4 pins.
        if (bit >= n || pname != "A" + std::to_string(bit))
            return unsupported("logical ROM " + name + ": address pin " + pin->GetName());
        ins[bit] = logical_.in(pin, pin->IsInverted());
    }
    const OutRef out = logical_out(block);
    logical_.allow_cut(out.net);
    logical_.sim.add_table(name, std::move(ins), std::move(table), out);
}

Checker::Source Checker::free_input(View& view, const std::string& name, OutRef out,
                                    std::uint64_t key) {
    // Key 0 asks for a fresh value. The counter is raised before use, so real keys start at 1, and
    // the 0 that Cut::key_of returns for an unknown output leads here to a fresh key.
    if (!key)
        key = ++next_key_;
    return {key, view.sim.add_source(name, key, out)};
}

// The pins by primitive type as the flip-flop and latch cells name them; an
// unconnected clock enable sees 1, an unconnected preset or clear 0.
void Checker::logical_storage(const Qdm_Block* block, CutKind kind) {
    // Indexed by primitive type; the null at 2 makes a pin of that type unsupported. The names
    // also serve to find the pins of the physical cell.
    static const char* const names[] = {"D", "Q", nullptr, "CLK", "CE", "PRE", "CLR"};
    Cut cut{block, kind};
    // Anything but the exact text 1, a missing property included, gives an initial 0.
    cut.init = text_of(block, "INITSTATE") == "1" ? 1 : 0;
    for (const Qdm_Pin* pin : block->pins()) {
        const int ptype = pin->GetPrimType();
        if (ptype < 0 || ptype > 6 || !names[ptype])
            return unsupported("logical " + std::string(cut_word(kind)) + " " + block_name(block) +
                               ": pin " + pin->GetName() + " of type " + std::to_string(ptype));
        if (ptype == 1) {
            cut.outputs.emplace_back(
                "Q", free_input(logical_, pin_name(pin), logical_.out(pin, pin->IsInverted())).key);
            continue;
        }
        // Type 4 is CE, 5 and 6 are PRE and CLR; an open D or CLK sees X.
        const Value dangle = ptype == 4 ? V1 : ptype >= 5 ? V0 : VX;
        cut.inputs.push_back({pin, names[ptype], logical_.in(pin, pin->IsInverted(), dangle), {}});
    }
    // The index is taken before the push, so it is that of the new entry. An index stays valid
    // while cuts_ grows, where a pointer would not.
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
        // An output pad that can be floated also needs an outside value, so it is treated as
        // bidirectional.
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
    // Read with Z when unconnected, so that a pad nobody drives from inside shows as floating and
    // not as unknown.
    cut.pad_logical = logical_.in(pin, false, VZ);
    if (cut.pad == PadKind::both || cut.pad == PadKind::none)
        logical_.allow_cut(cut.pad_logical.net);
    // An output pad has no free value, and so no PAD key. An input pad's value drives strongly;
    // the other kinds use the external drive, and their source cell is remembered so that the
    // check can tell the pad's own outside value from the drive that comes from inside.
    if (cut.pad != PadKind::out) {
        const Drive drive = cut.pad == PadKind::in ? Drive::strong : Drive::external;
        const Source outside = free_input(logical_, pin_name(pin), logical_.out(pin, false, drive));
        cut.outputs.emplace_back("PAD", outside.key);
        if (drive == Drive::external)
            cut.logical_source = outside.cell;
    }
    cut_of_[block] = cuts_.size();
    cuts_.push_back(std::move(cut));
}

// Any other leaf block is a cell of its own: its outputs are free, its inputs checked.
void Checker::logical_box(const Qdm_Block* block) {
    Cut cut{block, CutKind::box};
    for (const Qdm_Pin* pin : block->pins()) {
        // Such a pin is neither a free output nor a checked input.
        if (has(pin, "LOGONLY"))
            continue;
        // Outputs are kept under the pin's own name, by which the physical block's output later
        // finds the same key; inputs likewise expect a physical pin of the same name.
        if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT)
            cut.outputs.emplace_back(
                pin->GetName(),
                free_input(logical_, pin_name(pin), logical_.out(pin, is_inverted_prop(pin))).key);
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

} // namespace flowcheck
