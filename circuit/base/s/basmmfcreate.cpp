// Block classification and frag creation: which logical blocks are trash,
// which become one frag, and the frag each of those becomes. Every creator
// gives a frag that belongs to no circuit yet, with its pins correlated to the
// logical pins they implement; a creator that cannot correlate discards its frag.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmlnwrap.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmprimchk.h"
#include "basmmproxy.h"
#include "basmmrule.h"
#include "basmmtype.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmfcreate";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmfcreate_msg_init;

namespace {

using PIN_TYPE = Qdh_PrimPin::PRIMITIVE_TYPE;

const char* block_name(Qdh_PrimBlock* blk) {
    return blk->GetNativeQdmBlock()->GetName();
}

const char* string_prop(Qdh_PrimBlock* blk, const char* name) {
    return LNW::get_string_prop(blk->GetNativeQdmBlock(), name);
}

bool has_prop(Qdh_PrimBlock* blk, const char* name) {
    return blk->GetPropertyByName(name) != nullptr;
}

bool is_one_of(const char* text, std::initializer_list<const char*> names) {
    return text && std::any_of(names.begin(), names.end(), [text](const char* name) {
               return UT_STR::ICompare(text, name) == 0;
           });
}

// The block's TYPE is one of the names, ignoring case; false without a TYPE.
bool type_is(Qdh_PrimBlock* blk, std::initializer_list<const char*> names) {
    return is_one_of(string_prop(blk, "TYPE"), names);
}

// Inputs a primitive has besides its one output; negative for a block without pins.
int num_prim_inputs(Qdh_PrimBlock* blk) {
    return blk->GetNumPins() - 1;
}

// Positions of the block's pins of one primitive pin type, in block order.
std::vector<unsigned short> pins_of_type(Qdh_PrimBlock* blk, PIN_TYPE type) {
    std::vector<unsigned short> found;
    const std::vector<Qdm_Pin*>& pins = blk->GetNativeQdmBlock()->pins();
    for (std::size_t i = 0; i < pins.size(); ++i)
        if (pins[i]->GetPrimType() == type)
            found.push_back(static_cast<unsigned short>(i));
    return found;
}

bool is_connected(Qdh_PrimBlock* blk, unsigned short index) {
    return blk->GetNativeQdmBlock()->GetPin(index)->GetSignal() != nullptr;
}

MM_FRAG* discard(MM_FRAG* frag) {
    MM_CCT_PROXY::delete_frag(frag);
    return nullptr;
}

MM_FRAG* keep_if(MM_FRAG* frag, bool correlated) {
    return correlated ? frag : discard(frag);
}

// A look-up table's output with the primitive's output. A block without an
// output pin leaves it without a pin reference rather than one to no pin.
void correlate_lut_output(MM_FRAG* frag, Qdh_PrimBlock* blk) {
    unsigned short index = LNW::get_prim_index(blk, Qdh_PrimPin::PIN_OUTPUT, 0);
    if (index != LNW::no_pin)
        frag->correlate_prim_pin(frag->get_single_out_pin(), blk, index);
}

// Look-up table inputs 0.. with the logical pins at these positions.
void correlate_lut_inputs(MM_FRAG* frag, Qdh_PrimBlock* blk,
                          const std::vector<unsigned short>& logical) {
    for (std::size_t i = 0; i < logical.size(); ++i)
        frag->correlate_prim_pin(frag->get_in_pin_by_count(static_cast<std::int32_t>(i)), blk,
                                 logical[i]);
}

// A frag of a library model whose named pins take, one after the other, the
// n-th logical pin of a primitive pin type.
struct FIXED_PIN {
    const char* name;
    PIN_TYPE type;
    unsigned short n;
};

// The import's warning about a block without a frag refers to an error that says why.
bool has_pin_of_type(Qdh_PrimBlock* blk, const char* model, const FIXED_PIN& pin) {
    if (LNW::get_prim_index(blk, pin.type, pin.n) != LNW::no_pin)
        return true;
    KOR_MSG->issueError("%s block %s has no pin of primitive pin type %d (%s) for the %s pin of "
                        "its model.\n",
                        model, block_name(blk), static_cast<int>(pin.type), pin_type_name(pin.type),
                        pin.name);
    return false;
}

MM_FRAG* create_fixed_pin_frag(Qdh_PrimBlock* blk, const char* model,
                               std::initializer_list<FIXED_PIN> pins) {
    if (!std::all_of(pins.begin(), pins.end(),
                     [&](const FIXED_PIN& pin) { return has_pin_of_type(blk, model, pin); }))
        return nullptr;
    MM_FRAG* frag = MM_CCT::create_model_frag(model);
    bool correlated = std::all_of(pins.begin(), pins.end(), [&](const FIXED_PIN& pin) {
        return frag->correlate_prim_pin(pin.name, blk, pin.type, pin.n, 1) != 0;
    });
    return keep_if(frag, correlated);
}

// The frag pins named, each with logical pin 0 (the pad's pin).
MM_FRAG* create_pad_frag(Qdh_PrimBlock* blk, const char* model,
                         std::initializer_list<const char*> names) {
    MM_FRAG* frag = MM_CCT::create_model_frag(model);
    bool correlated = std::all_of(names.begin(), names.end(), [&](const char* name) {
        return frag->correlate_prim_pin(name, blk, 0, 1) != 0;
    });
    return keep_if(frag, correlated);
}

// Flip-flops and latches differ only in their model names and messages.
struct STORAGE_KIND {
    const char* prefix;
    const char* bad_init;
    const char* bad_pin;
};

const STORAGE_KIND flop_kind = {"FD", "Init str for FF %s is neither 1 nor 0.\n",
                                "Invalid FF Pin Type for logprim %s.\n"};
const STORAGE_KIND latch_kind = {"LD", "Init str for latch %s is neither 1 nor 0.\n",
                                 "Invalid latch pin type on logprim %s.\n"};

// The model pin that implements a logical pin of that primitive pin type; null for none.
const char* storage_pin_name(PIN_TYPE type) {
    switch (type) {
    case Qdh_PrimPin::PIN_DATA:
        return "D";
    case Qdh_PrimPin::PIN_OUTPUT:
        return "Q";
    case Qdh_PrimPin::PIN_CLOCK:
        return "CLK";
    case Qdh_PrimPin::PIN_CLOCK_ENABLE:
        return "CE";
    case Qdh_PrimPin::PIN_PRESET:
        return "PRE";
    case Qdh_PrimPin::PIN_CLEAR:
        return "CLR";
    default:
        return nullptr;
    }
}

// The model is named by the optional pins present and the initial state, e.g. FDCE_I1.
std::string storage_model(Qdh_PrimBlock* blk, const STORAGE_KIND& kind) {
    bool clear = false, preset = false, enable = false;
    for (const Qdm_Pin* pin : blk->GetNativeQdmBlock()->pins()) {
        clear = clear || pin->GetPrimType() == Qdh_PrimPin::PIN_CLEAR;
        preset = preset || pin->GetPrimType() == Qdh_PrimPin::PIN_PRESET;
        enable = enable || pin->GetPrimType() == Qdh_PrimPin::PIN_CLOCK_ENABLE;
    }
    const char* init = string_prop(blk, "INITSTATE");
    if (!init)
        init = "0";
    if (UT_STR::Compare(init, "0") != 0 && UT_STR::Compare(init, "1") != 0)
        KOR_MSG->issueFatal(2, kind.bad_init, block_name(blk));
    return std::string(kind.prefix) + (clear ? "C" : "") + (preset ? "P" : "") +
           (enable ? "E" : "") + "_I" + init;
}

// Each logical pin, in block order, with the model pin that its primitive pin
// type names; a type without a model pin is fatal. The frag is kept only when
// every pin was correlated.
MM_FRAG* correlate_by_pin_type(MM_FRAG* frag, Qdh_PrimBlock* blk, const char* (*pin_name)(PIN_TYPE),
                               const char* bad_pin) {
    const std::vector<Qdm_Pin*>& pins = blk->GetNativeQdmBlock()->pins();
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const char* name = pin_name(static_cast<PIN_TYPE>(pins[i]->GetPrimType()));
        if (!name)
            KOR_MSG->issueFatal(2, bad_pin, block_name(blk));
        if (!frag->correlate_prim_pin(name, blk, static_cast<unsigned short>(i), 1))
            return discard(frag);
    }
    return frag;
}

MM_FRAG* create_storage_frag(Qdh_PrimBlock* blk, const STORAGE_KIND& kind) {
    MM_FRAG* frag = MM_CCT::create_model_frag(storage_model(blk, kind).c_str());
    return correlate_by_pin_type(frag, blk, storage_pin_name, kind.bad_pin);
}

const char* tbuf_pin_name(PIN_TYPE type) {
    switch (type) {
    case Qdh_PrimPin::PIN_DATA:
        return "I";
    case Qdh_PrimPin::PIN_OUTPUT:
        return "O";
    case Qdh_PrimPin::PIN_ENABLE:
        return "E";
    default:
        return nullptr;
    }
}

// A user look-up-table map: its TYPE and the phantom's pin counts.
struct MAP_SHAPE {
    const char* type;
    unsigned short inputs;
    unsigned short outputs;
};

const MAP_SHAPE map_shapes[] = {
    {"FMAP", 4, 1}, {"HMAP", 3, 1}, {"F5MAP", 5, 1}, {"F6MAP", 6, 1}, {"CLBMAP", 9, 2}};

const MAP_SHAPE* find_map_shape(Qdh_PrimBlock* blk) {
    const char* type = string_prop(blk, "TYPE");
    for (const MAP_SHAPE& shape : map_shapes)
        if (is_one_of(type, {shape.type}))
            return &shape;
    return nullptr;
}

// The phantom's pin for a map symbol's pin: "O" the one output, "X" and "Y"
// outputs 0 and 1, any other name the next input; null when there is none.
MM_PIN* map_pin(MM_FRAG* frag, const char* name, std::int32_t& next_input) {
    if (UT_STR::ICompare(name, "O") == 0)
        return frag->get_num_out_pins() == 1 ? frag->get_out_pin_by_count(0) : nullptr;
    if (UT_STR::ICompare(name, "X") == 0)
        return frag->get_out_pin_by_count(0);
    if (UT_STR::ICompare(name, "Y") == 0)
        return frag->get_out_pin_by_count(1);
    return frag->get_in_pin_by_count(next_input++);
}

// ---- models of leaf blocks

bool is_logonly(const Qdm_Pin* pin) {
    return pin->GetPropertyByName("LOGONLY") != nullptr;
}

// The pins a leaf block's model has: those not marked LOGONLY, in block order.
std::vector<const Qdm_Pin*> model_pins(Qdh_PrimBlock* blk) {
    std::vector<const Qdm_Pin*> kept;
    for (const Qdm_Pin* pin : blk->GetNativeQdmBlock()->pins())
        if (!is_logonly(pin))
            kept.push_back(pin);
    return kept;
}

[[noreturn]] void bidirectional_pin() {
    KOR_MSG->issueFatal(2, "BI pins not allowed.\n");
}

// A registered model must have the block's inputs and outputs in the same
// order; a block pin beyond the model's pins of its side differs from "<none>".
void check_dumb_model(const MM_MODEL* model, Qdh_PrimBlock* blk) {
    unsigned short num_in = 0, num_out = 0;
    for (const Qdm_Pin* pin : model_pins(blk)) {
        const char* expected = nullptr;
        const char* format = nullptr;
        if (pin->GetDirection() == Qdm_Pin::PIN_INPUT) {
            expected = num_in < model->get_num_in() ? model->get_in_name(num_in) : nullptr;
            format = "HMQ model %s input name %s does not match %s.\n";
            ++num_in;
        } else if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT) {
            expected = num_out < model->get_num_out() ? model->get_out_name(num_out) : nullptr;
            format = "HMQ model %s output name %s does not match %s.\n";
            ++num_out;
        } else {
            bidirectional_pin();
        }
        if (!expected || UT_STR::ICompare(expected, pin->GetName()) != 0)
            KOR_MSG->issueFatal(2, format, model->get_type(), expected ? expected : "<none>",
                                pin->GetName());
    }
}

// A model made for the block: its pins, none of which may toggle; one input
// rule that matches everything and drives no output to Z unless the output
// pin carries TRISTATE.
MM_MODEL* make_dumb_model(const char* name, Qdh_PrimBlock* blk) {
    const std::vector<const Qdm_Pin*> pins = model_pins(blk);
    auto* model = new MM_MODEL(name, static_cast<unsigned short>(pins.size()), 0, 0);
    for (const Qdm_Pin* pin : pins) {
        if (pin->GetDirection() == Qdm_Pin::PIN_INPUT)
            model->add_in_name(pin->GetName(), 1);
        else if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT)
            model->add_out_name(pin->GetName(), 1);
        else
            bidirectional_pin();
    }
    auto* rule = new MM_IN_RULE(model);
    for (const Qdm_Pin* pin : pins)
        if (pin->GetDirection() == Qdm_Pin::PIN_OUTPUT)
            rule->set_out_action(pin->GetName(), 0, 0, !pin->GetPropertyByName("TRISTATE"));
    model->add_in_rule(rule);
    model->add_copy_propname(MM_TYPE_CACHE::find_create_type("HMQFILE"));
    return model;
}

// The model of a leaf block, named by its HMQFILE or else by the block: the
// registered one, checked against the block's pins, or a new one.
MM_MODEL* find_create_dumb_model(Qdh_PrimBlock* blk) {
    const char* name = string_prop(blk, "HMQFILE");
    if (!name)
        name = block_name(blk);
    if (MM_MODEL* model = MM_MODEL::find_model(name)) {
        check_dumb_model(model, blk);
        return model;
    }
    return make_dumb_model(name, blk);
}

// The creators refuse a RAM and a primitive type they do not know without a
// word; the import's warning that follows refers to this error.
void report_unmapped_prim(Qdh_PrimBlock* blk) {
    const int code = blk->GetPrimType();
    if (code == Qdh_PrimBlock::PRIM_RAM)
        KOR_MSG->issueError("RAM block %s cannot be mapped: RAM primitives (primitive type %d) "
                            "are not supported.\n",
                            block_name(blk), code);
    else if (code < Qdh_PrimBlock::PRIM_BUF || code > Qdh_PrimBlock::PRIM_ROM)
        KOR_MSG->issueError("Block %s has primitive type %d, which is no known primitive type "
                            "(%d to %d).\n",
                            block_name(blk), code, Qdh_PrimBlock::PRIM_BUF,
                            Qdh_PrimBlock::PRIM_ROM);
}

} // namespace

// ---- classification

signed char MM_FACTORY::is_trash(Qdh_PrimBlock* blk) {
    return has_prop(blk, "TERMINAL") &&
           type_is(blk, {"TS_TIMESPEC", "TS_TIMEGRP", "TIMESPEC", "TIMEGRP", "CONFIG"});
}

signed char MM_FACTORY::is_terminal(Qdh_PrimBlock* blk) {
    return blk->IsPrim() || is_lutmap(blk) || blk->GetNumBlocks() == 0 ||
           string_prop(blk, "HMQFILE") != nullptr;
}

signed char MM_FACTORY::is_lutmap(Qdh_PrimBlock* blk) {
    return find_map_shape(blk) != nullptr;
}

signed char MM_FACTORY::is_eqn(Qdh_PrimBlock* blk) {
    return type_is(blk, {"EQN"});
}

signed char MM_FACTORY::is_io_flop_latch(Qdh_PrimBlock* blk) {
    return type_is(blk, {"ILD"});
}

// ---- creation

// A primitive that every primitive creator refused stays without a frag: the
// creator said why, and the import reports the block as failed. So does one with a
// pin that its creator would not read.
MM_FRAG* MM_FACTORY::create_frag(Qdh_PrimBlock* blk) {
    if (blk->IsPrim()) {
        if (!check_prim_pins(blk))
            return nullptr;
        MM_FRAG* frag = create_prim_frag(blk);
        if (!frag)
            report_unmapped_prim(blk);
        return frag;
    }
    if (MM_FRAG* frag = create_lutmap_frag(blk))
        return frag;
    if (MM_FRAG* frag = create_eqn_frag(blk))
        return frag;
    return create_dumb_frag(blk);
}

MM_FRAG* MM_FACTORY::create_prim_frag(Qdh_PrimBlock* blk) {
    if (!blk->IsPrim())
        return nullptr;
    using CREATOR = MM_FRAG* (MM_FACTORY::*)(Qdh_PrimBlock*);
    static const CREATOR creators[] = {
        &MM_FACTORY::create_prim_aox,      &MM_FACTORY::create_prim_ibuf,
        &MM_FACTORY::create_prim_obuf,     &MM_FACTORY::create_prim_obuft,
        &MM_FACTORY::create_prim_clkbuf,   &MM_FACTORY::create_prim_buf,
        &MM_FACTORY::create_prim_constant, &MM_FACTORY::create_prim_pad,
        &MM_FACTORY::create_prim_flop,     &MM_FACTORY::create_prim_latch,
        &MM_FACTORY::create_prim_tbuf,     &MM_FACTORY::create_prim_ram,
        &MM_FACTORY::create_prim_rom,      &MM_FACTORY::create_prim_pullup,
        &MM_FACTORY::create_prim_pulldown};
    for (CREATOR creator : creators)
        if (MM_FRAG* frag = (this->*creator)(blk))
            return frag;
    return nullptr;
}

MM_FRAG* MM_FACTORY::create_prim_aox(Qdh_PrimBlock* blk) {
    const char* op = nullptr;
    switch (blk->GetPrimType()) {
    case Qdh_PrimBlock::PRIM_AND:
        op = "*";
        break;
    case Qdh_PrimBlock::PRIM_OR:
        op = "+";
        break;
    case Qdh_PrimBlock::PRIM_XOR:
        op = "@";
        break;
    default:
        return nullptr;
    }
    std::vector<unsigned short> inputs = pins_of_type(blk, Qdh_PrimPin::PIN_DATA);
    inputs.resize(std::min<std::size_t>(inputs.size(), std::max(num_prim_inputs(blk), 0)));
    std::erase_if(inputs, [blk](unsigned short i) { return !is_connected(blk, i); });
    // A gate with nothing connected is a constant 0 that stands for no logical pin.
    if (inputs.empty())
        return MM_CCT::create_lut_frag(0, "0");
    // ((<0>*<1>)*<2>) for three inputs.
    std::string eqn(inputs.size() - 1, '(');
    eqn += "<0>";
    for (std::size_t i = 1; i < inputs.size(); ++i)
        eqn += op + ("<" + std::to_string(i) + ">)");
    MM_FRAG* frag =
        MM_CCT::create_lut_frag(static_cast<unsigned short>(inputs.size()), eqn.c_str());
    correlate_lut_output(frag, blk);
    correlate_lut_inputs(frag, blk, inputs);
    return frag;
}

MM_FRAG* MM_FACTORY::create_prim_ibuf(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_BUF || !type_is(blk, {"IBUF"}))
        return nullptr;
    return create_fixed_pin_frag(
        blk, "IBUF", {{"I", Qdh_PrimPin::PIN_DATA, 0}, {"O", Qdh_PrimPin::PIN_OUTPUT, 0}});
}

MM_FRAG* MM_FACTORY::create_prim_obuf(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_BUF || !type_is(blk, {"OBUF"}))
        return nullptr;
    return create_fixed_pin_frag(
        blk, "OBUF", {{"I", Qdh_PrimPin::PIN_DATA, 0}, {"O", Qdh_PrimPin::PIN_OUTPUT, 0}});
}

MM_FRAG* MM_FACTORY::create_prim_obuft(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_TBUF || !type_is(blk, {"OBUFT"}))
        return nullptr;
    return create_fixed_pin_frag(blk, "OBUFT",
                                 {{"I", Qdh_PrimPin::PIN_DATA, 0},
                                  {"E", Qdh_PrimPin::PIN_ENABLE, 0},
                                  {"O", Qdh_PrimPin::PIN_OUTPUT, 0}});
}

MM_FRAG* MM_FACTORY::create_prim_clkbuf(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_CLKBUF)
        return nullptr;
    return create_fixed_pin_frag(
        blk, "CLKBUF", {{"I", Qdh_PrimPin::PIN_DATA, 0}, {"O", Qdh_PrimPin::PIN_OUTPUT, 0}});
}

MM_FRAG* MM_FACTORY::create_prim_pullup(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_PULLUP)
        return nullptr;
    return create_fixed_pin_frag(blk, "PULLUP", {{"O", Qdh_PrimPin::PIN_OUTPUT, 0}});
}

MM_FRAG* MM_FACTORY::create_prim_pulldown(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_PULLDOWN)
        return nullptr;
    return create_fixed_pin_frag(blk, "PULLDOWN", {{"O", Qdh_PrimPin::PIN_OUTPUT, 0}});
}

MM_FRAG* MM_FACTORY::create_prim_buf(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_BUF || type_is(blk, {"IBUF", "OBUF"}))
        return nullptr;
    if (num_prim_inputs(blk) != 1)
        KOR_MSG->issueFatal(2, "Number of inputs for buffer %s is not 1.\n", block_name(blk));
    unsigned short input = LNW::get_prim_index(blk, Qdh_PrimPin::PIN_DATA, 0);
    if (input != LNW::no_pin && is_connected(blk, input))
        return create_lut_frag(blk, 1, "<0>");
    return MM_CCT::create_lut_frag(0, "0");
}

MM_FRAG* MM_FACTORY::create_prim_constant(Qdh_PrimBlock* blk) {
    const Qdh_PrimBlock::PRIMITIVE_TYPE code = blk->GetPrimType();
    if (code != Qdh_PrimBlock::PRIM_VCC && code != Qdh_PrimBlock::PRIM_GND)
        return nullptr;
    if (num_prim_inputs(blk) != 0)
        KOR_MSG->issueFatal(2, "Number of inputs for constant %s is not 0.\n", block_name(blk));
    MM_FRAG* frag = create_lut_frag(blk, 0, code == Qdh_PrimBlock::PRIM_VCC ? "1" : "0");
    frag->get_single_out_pin()->set_no_toggle();
    return frag;
}

MM_FRAG* MM_FACTORY::create_lut_frag(Qdh_PrimBlock* blk, unsigned short n, const char* eqn) {
    if (!blk->IsPrim())
        KOR_MSG->issueFatal(2, "create_lut_frag() must be invoked with primitive.\n");
    MM_FRAG* frag = MM_CCT::create_lut_frag(n, eqn);
    correlate_lut_output(frag, blk);
    std::vector<unsigned short> inputs = pins_of_type(blk, Qdh_PrimPin::PIN_DATA);
    inputs.resize(std::min<std::size_t>(inputs.size(), n));
    correlate_lut_inputs(frag, blk, inputs);
    return frag;
}

MM_FRAG* MM_FACTORY::create_prim_pad(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_PAD)
        return nullptr;
    // A pad without a pin has no direction either.
    const Qdm_Pin* pad = blk->GetNativeQdmBlock()->GetPin(0);
    switch (pad ? pad->GetDirection() : -1) {
    case Qdm_Pin::PIN_INPUT:
        return create_pad_frag(blk, "IPAD", {"SRC"});
    case Qdm_Pin::PIN_OUTPUT:
        if (pad->GetPropertyByName("TRISTATE") || type_is(blk, {"IOPAD"}))
            return create_pad_frag(blk, "BIPAD", {"SRC", "SNK"});
        return create_pad_frag(blk, "OPAD", {"SNK"});
    case Qdm_Pin::PIN_BIDIR:
        return create_pad_frag(blk, "BIPAD", {"SRC", "SNK"});
    case Qdm_Pin::PIN_NONE:
        return create_pad_frag(blk, "UPAD", {"SRC", "SNK"});
    default:
        KOR_MSG->issueFatal(2, "Unknown pad pin type.\n");
    }
}

MM_FRAG* MM_FACTORY::create_prim_flop(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_FF)
        return nullptr;
    return create_storage_frag(blk, flop_kind);
}

MM_FRAG* MM_FACTORY::create_prim_latch(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_LATCH)
        return nullptr;
    return create_storage_frag(blk, latch_kind);
}

MM_FRAG* MM_FACTORY::create_prim_tbuf(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_TBUF || type_is(blk, {"OBUFT"}))
        return nullptr;
    MM_FRAG* frag = MM_CCT::create_model_frag(has_prop(blk, "OPENDRAIN") ? "TBUF_W1" : "TBUF");
    return correlate_by_pin_type(frag, blk, tbuf_pin_name,
                                 "Invalid tbuf pin type on logprim %s.\n");
}

MM_FRAG* MM_FACTORY::create_prim_ram(Qdh_PrimBlock*) {
    return nullptr;
}

MM_FRAG* MM_FACTORY::create_prim_rom(Qdh_PrimBlock* blk) {
    if (blk->GetPrimType() != Qdh_PrimBlock::PRIM_ROM)
        return nullptr;
    const int n = num_prim_inputs(blk);
    if (n < 4 || n > 8) {
        KOR_MSG->issueError("Only 16, 32, 64, 128 or 256 bit ROMs are supported. ROM %s requires "
                            "%d inputs.\n",
                            block_name(blk), n);
        return nullptr;
    }
    const char* init = string_prop(blk, "INITSTATE");
    if (!init)
        KOR_MSG->issueFatal(2, "ROM symbol %s missing INIT string.\n", block_name(blk));
    // One hexadecimal digit holds four of the 2^n bits.
    if (UT_STR::Len(init) != (std::size_t(1) << (n - 2))) {
        KOR_MSG->issueError("ROM symbol %s has %d inputs but INIT string %s implies a different "
                            "number of inputs.\n",
                            block_name(blk), n, init);
        return nullptr;
    }
    const std::string model = "ROM" + std::to_string(1 << n) + "X1";
    if (!MM_MODEL::find_model(model.c_str()))
        KOR_MSG->issueFatal(2, "Unable to locate ROM16X1 or ROM32X1 model.\n");
    std::vector<unsigned short> logical = pins_of_type(blk, Qdh_PrimPin::PIN_ROM_ADDRESS);
    logical.resize(std::min<std::size_t>(logical.size(), n));
    const unsigned short out = LNW::get_prim_index(blk, Qdh_PrimPin::PIN_OUTPUT, 0);
    if (logical.size() != static_cast<std::size_t>(n) || out == LNW::no_pin) {
        KOR_MSG->issueError("ROM block %s needs %d pins of primitive pin type %d (%s) and one of "
                            "type %d (%s).\n",
                            block_name(blk), n, static_cast<int>(Qdh_PrimPin::PIN_ROM_ADDRESS),
                            pin_type_name(Qdh_PrimPin::PIN_ROM_ADDRESS),
                            static_cast<int>(Qdh_PrimPin::PIN_OUTPUT),
                            pin_type_name(Qdh_PrimPin::PIN_OUTPUT));
        return nullptr;
    }
    logical.push_back(out);
    MM_FRAG* frag = MM_CCT::create_model_frag(model.c_str());
    // Each frag pin has the name of its logical pin.
    bool correlated = std::all_of(logical.begin(), logical.end(), [&](unsigned short i) {
        const char* name = blk->GetNativeQdmBlock()->GetPin(i)->GetName();
        return frag->correlate_prim_pin(name, blk, i, 1) != 0;
    });
    return keep_if(frag, correlated);
}

MM_FRAG* MM_FACTORY::create_lutmap_frag(Qdh_PrimBlock* blk) {
    const MAP_SHAPE* shape = find_map_shape(blk);
    if (!shape)
        return nullptr;
    MM_FRAG* frag = MM_CCT::create_phantom_frag(shape->inputs, shape->outputs);
    frag->set_pm_type(string_prop(blk, "TYPE"));
    const bool protect = is_one_of(string_prop(blk, "MAP"), {"PUC", "PLC"});
    std::int32_t next_input = 0;
    const std::vector<Qdm_Pin*>& pins = blk->GetNativeQdmBlock()->pins();
    for (std::size_t i = 0; i < pins.size(); ++i) {
        // Every pin of a map symbol, its outputs too, is an input of the logical view.
        if (pins[i]->GetDirection() != Qdm_Pin::PIN_INPUT)
            KOR_MSG->issueFatal(2, "Expected input pin type for LUTMAP %s.\n", block_name(blk));
        MM_PIN* pin = map_pin(frag, pins[i]->GetName(), next_input);
        if (!pin)
            KOR_MSG->issueFatal(2, "Fail to get Qdm pin %d.\n", static_cast<int>(i));
        frag->correlate_nonprim_pin(pin, blk, static_cast<unsigned short>(i), 0);
        if (protect) {
            pin->set_no_push_bufinv();
            pin->set_no_collapse_lut();
        }
    }
    return frag;
}

MM_FRAG* MM_FACTORY::create_eqn_frag(Qdh_PrimBlock* blk) {
    if (!is_eqn(blk))
        return nullptr;
    // The function is read later, from the block's equation.
    const int inputs = std::max(num_prim_inputs(blk), 0);
    MM_FRAG* frag = MM_CCT::create_lut_frag(static_cast<unsigned short>(inputs), "0");
    std::int32_t next_input = 0;
    const std::vector<Qdm_Pin*>& pins = blk->GetNativeQdmBlock()->pins();
    for (std::size_t i = 0; i < pins.size(); ++i) {
        MM_PIN* pin = nullptr;
        if (pins[i]->GetDirection() == Qdm_Pin::PIN_INPUT)
            pin = frag->get_in_pin_by_count(next_input++);
        else if (pins[i]->GetDirection() == Qdm_Pin::PIN_OUTPUT)
            pin = frag->get_single_out_pin();
        else
            KOR_MSG->issueFatal(2, "Pin %d type is not input or output.\n", static_cast<int>(i));
        frag->correlate_nonprim_pin(pin, blk, static_cast<unsigned short>(i), 0);
    }
    return frag;
}

MM_FRAG* MM_FACTORY::create_dumb_frag(Qdh_PrimBlock* blk) {
    const char* hmqfile = string_prop(blk, "HMQFILE");
    if (!hmqfile && blk->GetNumBlocks() > 0)
        return nullptr;
    MM_FRAG* frag = MM_CCT::create_model_frag(find_create_dumb_model(blk)->get_type());
    const char* type = string_prop(blk, "TYPE");
    if (hmqfile && type)
        frag->set_pm_type(type);
    for (const Qdm_Pin* pin : model_pins(blk))
        if (!frag->correlate_nonprim_pin_by_name(pin->GetName(), blk, pin->GetDirection(),
                                                 pin->GetName(), 1, 0))
            return discard(frag);
    return frag;
}
