// Block classification and the frags the factory makes of logical blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmpinref.h"
#include "basmmproxy.h"
#include "basmmrule.h"
#include "basmmwalk.h"
#include "cct_fixture.h"
#include "logical_fixture.h"
#include "port/port_msg.h"

using ::testing::ExitedWithCode;

namespace {

using BUILD = std::function<Qdm_Block*(LogicalFixture&)>;
using PINS = std::vector<std::tuple<const char*, int, int>>;
// Plain ints rather than the enum, because the pin lists in this file (PINS tuples and
// name/direction pairs) carry the direction as an int; typed() casts it back to
// Qdm_Pin::PIN_DIRECTION where the builder asks for the enum.
const int in = Qdm_Pin::PIN_INPUT, out = Qdm_Pin::PIN_OUTPUT;

// A factory (the first one reads the cell-model library) and a logical design;
// the frags made are deleted at the end.
struct Creation {
    // Declared before lg and made, so it is destroyed last: the factory in it outlives both the
    // logical design and the list of frags.
    CctFixture c;
    LogicalFixture lg;
    std::vector<MM_FRAG*> made;

    // The body runs before the members are destroyed, so the frags are deleted while the factory
    // and the logical blocks they were made of still exist. A frag must be in the list just once,
    // since each entry is deleted.
    ~Creation() {
        for (MM_FRAG* frag : made)
            MM_CCT_PROXY::delete_frag(frag);
    }
    MM_FACTORY* factory() { return c.factory; }
    // Records a frag for deletion and hands it back, so that it can wrap a creator call. Null
    // passes through unrecorded, which lets tests of refused blocks use the same path.
    MM_FRAG* keep(MM_FRAG* frag) {
        if (frag)
            made.push_back(frag);
        return frag;
    }
    // Goes through create_frag, the factory's general entry, on the client of the block. A test
    // that calls one particular creator instead has to pass the result to keep() itself, or the
    // frag would not be deleted.
    MM_FRAG* create(Qdm_Block* blk) { return keep(factory()->create_frag(lg.client(blk))); }
};

// The frag's pins, inputs then outputs, each with the logical pin index of its
// pin reference ("-" without one, "?" for a reference to another block).
std::string correlation_of(MM_FRAG* frag, const Qdm_Block* blk) {
    // The order is that of the frag's pins, not of the logical block's. A tristate buffer whose
    // enable was added after its output therefore reads "I:0 E:2 O:1".
    std::string text;
    // Appends one "name:index" item to text, with a space before each but the first. An AND whose
    // pins 0 and 2 are connected comes out as "I0:0 I1:2 OUT:3".
    auto describe = [&](MM_PIN* pin) {
        text += text.empty() ? "" : " ";
        text += pin->get_name();
        text += ':';
        // Handled first, so that get_single_pinref is asked of a pin that has a reference. The
        // dash also keeps the pin visible in the text, so a pin that loses its reference fails the
        // comparison.
        if (pin->get_num_pinrefs() == 0) {
            text += '-';
            return;
        }
        const MM_PINREF* ref = pin->get_single_pinref();
        // The block tag is compared before the index is believed. Without this, a reference to pin
        // 0 of some other block would read the same as one to pin 0 of this block.
        text += ref->get_logblk_tag() == static_cast<std::uint32_t>(blk->get_tag())
                    ? std::to_string(ref->get_lndpin_idx())
                    : "?";
    };
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        describe(frag->get_in_pin_by_count(i));
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
        describe(frag->get_out_pin_by_count(i));
    return text;
}

// ---- classification

struct CLASS_ROW {
    // Names the row in the failure output through PrintTo.
    const char* what;
    // A function instead of a block, because the block must be made in the logical design of the
    // running test, which does not exist yet when the rows are set up.
    BUILD build;
    // The expected answers, in the order in which the rows list them. They are independent of each
    // other: a map symbol is both terminal and a lutmap, while a block of TYPE EQN is an equation
    // and still not terminal when it has a child.
    bool trash, terminal, lutmap, eqn, io_flop_latch;
};

void PrintTo(const CLASS_ROW& row, std::ostream* os) {
    *os << row.what;
}

class Classification : public ::testing::TestWithParam<CLASS_ROW> {};

// Asks all five questions of the same block, so a row also states which questions must be answered
// no. The != 0 turns each answer into a bool that can be compared with the row.
TEST_P(Classification, AnswersEachQuestion) {
    const CLASS_ROW& row = GetParam();
    Creation t;
    Qdh_PrimBlock* blk = t.lg.client(row.build(t.lg));
    MM_FACTORY* f = t.factory();
    EXPECT_EQ(f->is_trash(blk) != 0, row.trash);
    EXPECT_EQ(f->is_terminal(blk) != 0, row.terminal);
    EXPECT_EQ(f->is_lutmap(blk) != 0, row.lutmap);
    EXPECT_EQ(f->is_eqn(blk) != 0, row.eqn);
    EXPECT_EQ(f->is_io_flop_latch(blk) != 0, row.io_flop_latch);
}

// A hierarchical block: one child below it.
Qdm_Block* parent_of_one(LogicalFixture& lg, const char* type) {
    // Made without pins; what counts for classification is the child added next, which makes the
    // block hierarchical. Taking next_tag and stepping it gives the child a tag that later blocks
    // of this design will not get from the counter.
    Qdm_Block* blk = lg.block("h", {});
    lg.b.block(blk, "child", -1, lg.next_tag++);
    // Null leaves the TYPE property out altogether, which is a different case from an empty TYPE.
    if (type)
        lg.b.prop(blk, "TYPE", type);
    return blk;
}

// Builds the candidates for trash: a hierarchical block with an optional TYPE and an optional
// TERMINAL property. The two can be left out separately, so the rows can show that either one
// alone is not enough.
Qdm_Block* symbol(LogicalFixture& lg, const char* type, bool terminal) {
    Qdm_Block* blk = parent_of_one(lg, type);
    if (terminal)
        lg.b.prop(blk, "TERMINAL");
    return blk;
}

// Trash takes both TERMINAL and a fitting TYPE: "timespec" and "CONFIG" with TERMINAL are trash,
// TS_TIMEGRP without it is not, nor is TERMINAL without a TYPE. The terminal answer is not about
// that property: the three blocks that carry TERMINAL all answer no, while the primitive, the map
// symbol, the hard macro and the leaf latch answer yes.
INSTANTIATE_TEST_SUITE_P(
    Rows, Classification,
    ::testing::Values(
        CLASS_ROW{"timespec symbol",
                  [](LogicalFixture& lg) { return symbol(lg, "timespec", true); }, true, false,
                  false, false, false},
        CLASS_ROW{"config symbol", [](LogicalFixture& lg) { return symbol(lg, "CONFIG", true); },
                  true, false, false, false, false},
        CLASS_ROW{"TS_TIMEGRP without TERMINAL",
                  [](LogicalFixture& lg) { return symbol(lg, "TS_TIMEGRP", false); }, false, false,
                  false, false, false},
        CLASS_ROW{"TERMINAL without TYPE",
                  [](LogicalFixture& lg) { return symbol(lg, nullptr, true); }, false, false, false,
                  false, false},
        CLASS_ROW{"primitive",
                  [](LogicalFixture& lg) { return lg.prim("g", Qdh_PrimBlock::PRIM_AND, 2); },
                  false, true, false, false, false},
        CLASS_ROW{"hierarchical map symbol",
                  [](LogicalFixture& lg) { return parent_of_one(lg, "f5map"); }, false, true, true,
                  false, false},
        CLASS_ROW{"hard macro",
                  [](LogicalFixture& lg) {
                      // Has a child like the other hierarchical blocks and no TYPE. HMQFILE is
                      // what makes it terminal here.
                      Qdm_Block* blk = parent_of_one(lg, nullptr);
                      lg.b.prop(blk, "HMQFILE", "MACRO");
                      return blk;
                  },
                  false, true, false, false, false},
        CLASS_ROW{"hierarchical block", [](LogicalFixture& lg) { return parent_of_one(lg, "EQN"); },
                  false, false, false, true, false},
        CLASS_ROW{"leaf I/O latch",
                  [](LogicalFixture& lg) {
                      // No child is added, so this is a leaf block and terminal for that reason;
                      // the TYPE, given in lower case, is what makes it an I/O flop or latch as
                      // well.
                      Qdm_Block* blk = lg.block("l", {{"D", 1}});
                      lg.b.prop(blk, "TYPE", "ild");
                      return blk;
                  },
                  false, true, false, false, true}));

// ---- look-up tables made of gates, buffers and constants

struct LUT_ROW {
    const char* what;
    // A Qdh_PrimBlock primitive code; the test also uses it to tell the constants VCC and GND from
    // the other rows.
    int prim;
    int inputs;
    // Indices of the logical pins that get a signal. The rows list inputs here and leave the
    // output unconnected, which does not by itself cost the output its pin reference.
    std::vector<int> connected;
    // Here <n> is the n-th input of the frag, not pin n of the logical block. The two differ as
    // soon as an input is left unconnected.
    const char* function;
    // In the form that correlation_of gives; it ties the frag's numbering back to the logical
    // pins.
    const char* correlation;
};

void PrintTo(const LUT_ROW& row, std::ostream* os) {
    *os << row.what;
}

class LookUpTables : public ::testing::TestWithParam<LUT_ROW> {};

// Function and correlation have to be read together. For the AND with pins 0 and 2 connected,
// "(<0>*<1>)" names two frag inputs, and "I0:0 I1:2" says that the second of them is logical pin
// 2.
TEST_P(LookUpTables, FunctionAndPinReferences) {
    const LUT_ROW& row = GetParam();
    Creation t;
    // This form of prim takes a count of inputs and numbers the output after them: an AND of three
    // has its output at index 3, and VCC, which has no inputs, has it at index 0.
    Qdm_Block* blk = t.lg.prim("g", row.prim, row.inputs);
    for (int i : row.connected)
        t.lg.connect(blk->GetPin(i));
    MM_FRAG* frag = t.create(blk);
    ASSERT_NE(frag, nullptr);
    EXPECT_TRUE(frag->is_lut());
    EXPECT_EQ(function_of(frag), row.function);
    EXPECT_EQ(correlation_of(frag, blk), row.correlation);
    // Decided by the primitive and not by the function. An OR with nothing connected has the
    // function "0" as GND has, but its output is expected without the no_toggle mark.
    const bool constant =
        row.prim == Qdh_PrimBlock::PRIM_VCC || row.prim == Qdh_PrimBlock::PRIM_GND;
    EXPECT_EQ(frag->get_single_out_pin()->no_toggle() != 0, constant);
}

// Unconnected inputs are dropped and the rest renumbered: the XOR with just pin 1 connected
// becomes "<0>" with I0 on pin 1. When a gate or buffer has no connected input left, the table is
// the constant 0 and its output carries no pin reference, unlike GND, whose output still refers to
// pin 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, LookUpTables,
    ::testing::Values(
        LUT_ROW{"AND with its middle input unconnected",
                Qdh_PrimBlock::PRIM_AND,
                3,
                {0, 2},
                "(<0>*<1>)",
                "I0:0 I1:2 OUT:3"},
        LUT_ROW{"AND of three",
                Qdh_PrimBlock::PRIM_AND,
                3,
                {0, 1, 2},
                "(<0>*(<1>*<2>))",
                "I0:0 I1:1 I2:2 OUT:3"},
        LUT_ROW{"OR with nothing connected", Qdh_PrimBlock::PRIM_OR, 2, {}, "0", "OUT:-"},
        LUT_ROW{
            "XOR with one input connected", Qdh_PrimBlock::PRIM_XOR, 2, {1}, "<0>", "I0:1 OUT:2"},
        LUT_ROW{"buffer", Qdh_PrimBlock::PRIM_BUF, 1, {0}, "<0>", "I0:0 OUT:1"},
        LUT_ROW{"buffer with its input unconnected", Qdh_PrimBlock::PRIM_BUF, 1, {}, "0", "OUT:-"},
        LUT_ROW{"VCC", Qdh_PrimBlock::PRIM_VCC, 0, {}, "1", "OUT:0"},
        LUT_ROW{"GND", Qdh_PrimBlock::PRIM_GND, 0, {}, "0", "OUT:0"}));

// Malformed blocks still give a table, without a pin reference to a pin that is not there
// (create_frag refuses such a gate before its creator runs).
TEST(LookUpTables, MalformedBlocksReferNoMissingPin) {
    Creation t;
    // The explicit pin list leaves out the output. Pin 1 stays unconnected as well, so one frag
    // input remains, and the output has no logical pin to refer to.
    Qdm_Block* gate =
        t.lg.prim("g", Qdh_PrimBlock::PRIM_AND,
                  {{"I0", in, Qdh_PrimPin::PIN_DATA}, {"I1", in, Qdh_PrimPin::PIN_DATA}});
    t.lg.connect(gate->GetPin(0));
    // An equation block without any pins: the table has no inputs, and its output is there but
    // without a reference.
    Qdm_Block* eqn = t.lg.block("e", {});
    t.lg.b.prop(eqn, "TYPE", "EQN");
    // Wrapped in keep() because the call bypasses create(), which would otherwise see to the
    // deletion.
    MM_FRAG* from_gate = t.keep(t.factory()->create_prim_aox(t.lg.client(gate)));
    MM_FRAG* from_eqn = t.create(eqn);
    ASSERT_TRUE(from_gate && from_eqn);
    EXPECT_EQ(correlation_of(from_gate, gate), "I0:0 OUT:-");
    EXPECT_EQ(correlation_of(from_eqn, eqn), "OUT:-");
}

// ---- model frags

struct MODEL_ROW {
    const char* what;
    BUILD build;
    // The type name of the expected model. For storage it also encodes the initial value, and for
    // ROMs the number of bits.
    const char* model;
    const char* correlation;
};

void PrintTo(const MODEL_ROW& row, std::ostream* os) {
    *os << row.what;
}

class ModelFrags : public ::testing::TestWithParam<MODEL_ROW> {};

// Covers blocks that map to a library model without complaint. The model itself is compared by its
// type name, and the correlation shows that each logical pin landed on the model pin that plays
// its part.
TEST_P(ModelFrags, ModelAndPinReferences) {
    const MODEL_ROW& row = GetParam();
    Creation t;
    Qdm_Block* blk = row.build(t.lg);
    // Starts after the block is built, so what it records comes from the creation of the frag; the
    // last check wants no message at any level.
    Port_MsgCapture cap;
    MM_FRAG* frag = t.create(blk);
    ASSERT_NE(frag, nullptr);
    // Stops the test here on a null model, since the next line reads through the pointer.
    ASSERT_NE(frag->get_model(), nullptr);
    EXPECT_STREQ(frag->get_model()->get_type(), row.model);
    EXPECT_EQ(correlation_of(frag, blk), row.correlation);
    EXPECT_TRUE(cap.get_records().empty());
}

// Builds flip-flops and latches alike under the name "ff", which is why latch messages further
// down name "ff" too. The lambda copies the pin list, but of init it copies just the pointer, so
// the text has to live until the block is built.
BUILD storage(int prim, PINS pins, const char* init = nullptr) {
    return [=](LogicalFixture& lg) {
        Qdm_Block* blk = lg.prim("ff", prim, pins);
        // Without INITSTATE the expected model is the one for an initial 0, as the plain
        // flip-flop's FD_I0 shows.
        if (init)
            lg.b.prop(blk, "INITSTATE", init);
        return blk;
    };
}

// The block is named "b" and gets its counted inputs and its output first; the extra pins follow.
// With one input, I0 is pin 0, the output pin 1 and an extra enable pin 2.
BUILD typed(int prim, int inputs, const char* type, PINS extra = {}) {
    return [=](LogicalFixture& lg) {
        Qdm_Block* blk = lg.prim("b", prim, inputs);
        // The tuple holds the direction as an int, so it is cast back to the enum that the builder
        // takes.
        for (const auto& [name, dir, ptype] : extra)
            lg.b.pin(blk, name, static_cast<Qdm_Pin::PIN_DIRECTION>(dir), ptype);
        if (type)
            lg.b.prop(blk, "TYPE", type);
        return blk;
    };
}

// A pad of one pin of that direction; the pin may carry TRISTATE, the block a TYPE.
BUILD pad(int dir, bool tristate = false, const char* type = nullptr) {
    // One pin named PAD, of pin type 7, the pad type. TRISTATE goes on the pin and TYPE on the
    // block, so the rows can set them against each other.
    return [=](LogicalFixture& lg) {
        Qdm_Block* blk = lg.prim("p", Qdh_PrimBlock::PRIM_PAD, {{"PAD", dir, 7}});
        if (tristate)
            lg.b.prop(blk->GetPin(0), "TRISTATE");
        if (type)
            lg.b.prop(blk, "TYPE", type);
        return blk;
    };
}

// INITSTATE texts for the widest ROM (256 bits) and for one input more.
const std::string init_8_inputs(64, 'C');
// A hexadecimal digit holds 4 bits: 64 digits give 256 bits, the table of 8 inputs, and 128 digits
// give 512 bits, that of 9. Both strings live at namespace scope because rom() keeps just the
// pointer from c_str().
const std::string init_9_inputs(128, 'C');

// The INITSTATE length is not checked here: the caller picks a text that fits the inputs, or one
// that does not. Five inputs need 32 bits, which is 8 digits, as in "0123ABCD".
BUILD rom(int inputs, const char* init) {
    return [=](LogicalFixture& lg) {
        PINS pins;
        // Nine names, so inputs may be 9 at most; the loop below would read past the array with
        // more.
        static const char* names[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"};
        for (int i = 0; i < inputs; ++i)
            pins.emplace_back(names[i], in, Qdh_PrimPin::PIN_ROM_ADDRESS);
        // Added after the address pins, so its index equals the number of inputs: pin 5 on a ROM
        // of 5.
        pins.emplace_back("O", out, Qdh_PrimPin::PIN_OUTPUT);
        Qdm_Block* blk = lg.prim("r", Qdh_PrimBlock::PRIM_ROM, pins);
        if (init)
            lg.b.prop(blk, "INITSTATE", init);
        return blk;
    };
}

// Pins are matched by pin type, not by name or position. The plain flip-flop lists its clock C
// first and D second, and the model's D still refers to pin 1 and CLK to pin 0. The optional pins
// show in the model name, as in FDCE and LDCP, and INITSTATE "1" or "0" picks the ending _I1 or
// _I0.
INSTANTIATE_TEST_SUITE_P(Storage, ModelFrags,
                         ::testing::Values(MODEL_ROW{"plain flip-flop",
                                                     storage(Qdh_PrimBlock::PRIM_FF,
                                                             {{"C", in, Qdh_PrimPin::PIN_CLOCK},
                                                              {"D", in, Qdh_PrimPin::PIN_DATA},
                                                              {"Q", out, Qdh_PrimPin::PIN_OUTPUT}}),
                                                     "FD_I0", "D:1 CLK:0 Q:2"},
                                           MODEL_ROW{
                                               "flip-flop with enable and clear, initially 1",
                                               storage(Qdh_PrimBlock::PRIM_FF,
                                                       {{"D", in, Qdh_PrimPin::PIN_DATA},
                                                        {"CE", in, Qdh_PrimPin::PIN_CLOCK_ENABLE},
                                                        {"C", in, Qdh_PrimPin::PIN_CLOCK},
                                                        {"CLR", in, Qdh_PrimPin::PIN_CLEAR},
                                                        {"Q", out, Qdh_PrimPin::PIN_OUTPUT}},
                                                       "1"),
                                               "FDCE_I1", "D:0 CE:1 CLK:2 CLR:3 Q:4"},
                                           MODEL_ROW{"latch with clear and preset, initially 0",
                                                     storage(Qdh_PrimBlock::PRIM_LATCH,
                                                             {{"D", in, Qdh_PrimPin::PIN_DATA},
                                                              {"G", in, Qdh_PrimPin::PIN_CLOCK},
                                                              {"PRE", in, Qdh_PrimPin::PIN_PRESET},
                                                              {"CLR", in, Qdh_PrimPin::PIN_CLEAR},
                                                              {"Q", out, Qdh_PrimPin::PIN_OUTPUT}},
                                                             "0"),
                                                     "LDCP_I0", "D:0 CLK:1 PRE:2 CLR:3 Q:4"}));

// The TYPE picks the model for ordinary and tristate buffers, in either case of letters, as "ibuf"
// shows. A clock buffer, a pull-up or a pull-down needs none. In the tristate rows the enable was
// added after the output, hence E on pin 2 and O on pin 1, although the model lists its inputs
// first.
INSTANTIATE_TEST_SUITE_P(
    Buffers, ModelFrags,
    ::testing::Values(
        MODEL_ROW{"IBUF", typed(Qdh_PrimBlock::PRIM_BUF, 1, "ibuf"), "IBUF", "I:0 O:1"},
        MODEL_ROW{"OBUF", typed(Qdh_PrimBlock::PRIM_BUF, 1, "OBUF"), "OBUF", "I:0 O:1"},
        MODEL_ROW{"clock buffer", typed(Qdh_PrimBlock::PRIM_CLKBUF, 1, nullptr), "CLKBUF",
                  "I:0 O:1"},
        MODEL_ROW{"OBUFT",
                  typed(Qdh_PrimBlock::PRIM_TBUF, 1, "OBUFT", {{"T", in, Qdh_PrimPin::PIN_ENABLE}}),
                  "OBUFT", "I:0 E:2 O:1"},
        MODEL_ROW{"tristate buffer",
                  typed(Qdh_PrimBlock::PRIM_TBUF, 1, nullptr, {{"T", in, Qdh_PrimPin::PIN_ENABLE}}),
                  "TBUF", "I:0 E:2 O:1"},
        MODEL_ROW{"open-drain tristate buffer",
                  [](LogicalFixture& lg) {
                      // typed() returns a builder, so it is called at once with lg to get a block
                      // to which one more property can be added.
                      Qdm_Block* blk = typed(Qdh_PrimBlock::PRIM_TBUF, 1, nullptr,
                                             {{"T", in, Qdh_PrimPin::PIN_ENABLE}})(lg);
                      // The sole difference from the row before, and enough to change the model
                      // from TBUF to TBUF_W1.
                      lg.b.prop(blk, "OPENDRAIN");
                      return blk;
                  },
                  "TBUF_W1", "I:0 E:2 O:1"},
        MODEL_ROW{"pull-up", typed(Qdh_PrimBlock::PRIM_PULLUP, 0, nullptr), "PULLUP", "O:0"},
        MODEL_ROW{"pull-down", typed(Qdh_PrimBlock::PRIM_PULLDOWN, 0, nullptr), "PULLDOWN", "O:0"},
        MODEL_ROW{"ROM of 5 inputs", rom(5, "0123ABCD"), "ROM32X1", "A0:0 A1:1 A2:2 A3:3 A4:4 O:5"},
        MODEL_ROW{"ROM of 8 inputs, the widest", rom(8, init_8_inputs.c_str()), "ROM256X1",
                  "A0:0 A1:1 A2:2 A3:3 A4:4 A5:5 A6:6 A7:7 O:8"}));

// The one logical pin is pin 0, so a pad that works both ways has SNK and SRC on the same pin,
// while an input pad uses just SRC and an output pad just SNK. A TRISTATE pin outweighs the TYPE:
// an output pad of TYPE OPAD with TRISTATE still becomes a BIPAD.
INSTANTIATE_TEST_SUITE_P(
    Pads, ModelFrags,
    ::testing::Values(
        MODEL_ROW{"input", pad(in), "IPAD", "SNK:- SRC:0"},
        MODEL_ROW{"output", pad(out), "OPAD", "SNK:0 SRC:-"},
        MODEL_ROW{"tristate output", pad(out, true, "OPAD"), "BIPAD", "SNK:0 SRC:0"},
        MODEL_ROW{"output of TYPE iopad", pad(out, false, "iopad"), "BIPAD", "SNK:0 SRC:0"},
        MODEL_ROW{"bidirectional", pad(Qdm_Pin::PIN_BIDIR), "BIPAD", "SNK:0 SRC:0"},
        MODEL_ROW{"without direction", pad(Qdm_Pin::PIN_NONE), "UPAD", "SNK:0 SRC:0"}));

// ---- blocks that get no frag

struct REFUSED_ROW {
    const char* what;
    BUILD build;
    // The error texts in the order reported. Empty means that the block is turned down without a
    // message.
    std::vector<std::string> errors;
};

void PrintTo(const REFUSED_ROW& row, std::ostream* os) {
    *os << row.what;
}

class Refused : public ::testing::TestWithParam<REFUSED_ROW> {};

// A refusal is a null frag plus errors, and the run goes on; the faults that end the run are in
// the Fatal rows. Comparing the number of all records with the number of errors rules out an
// additional warning or debug message.
TEST_P(Refused, NoFragWithTheCreatorsError) {
    const REFUSED_ROW& row = GetParam();
    Creation t;
    Qdm_Block* blk = row.build(t.lg);
    // Begins after the block is built, so messages of the building step cannot be mistaken for the
    // creator's.
    Port_MsgCapture cap;
    EXPECT_EQ(t.create(blk), nullptr);
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Error), row.errors);
    EXPECT_EQ(cap.get_records().size(), row.errors.size());
}

// Length and size of a ROM are separate checks. "ABCD" is 16 bits, the table of 4 inputs, so it
// does not fit 5. "AB" is 8 bits and does fit 3 inputs, and 128 digits fit 9, so those two rows
// reach the check on the supported sizes. The hierarchical block yields no frag and no error.
INSTANTIATE_TEST_SUITE_P(
    Rows, Refused,
    ::testing::Values(
        REFUSED_ROW{"ROM whose INITSTATE has too few digits",
                    rom(5, "ABCD"),
                    {"ROM symbol r has 5 inputs but INIT string ABCD implies a different number "
                     "of inputs.\n"}},
        REFUSED_ROW{"ROM of 3 inputs",
                    rom(3, "AB"),
                    {"Only 16, 32, 64, 128 or 256 bit ROMs are supported. ROM r requires 3 "
                     "inputs.\n"}},
        REFUSED_ROW{"ROM of 9 inputs",
                    rom(9, init_9_inputs.c_str()),
                    {"Only 16, 32, 64, 128 or 256 bit ROMs are supported. ROM r requires 9 "
                     "inputs.\n"}},
        REFUSED_ROW{"RAM",
                    typed(Qdh_PrimBlock::PRIM_RAM, 2, nullptr),
                    {"RAM block b cannot be mapped: RAM primitives (primitive type 13) are not "
                     "supported.\n"}},
        REFUSED_ROW{"unknown primitive code",
                    typed(20, 1, nullptr),
                    {"Block b has primitive type 20, which is no known primitive type (0 to "
                     "14).\n"}},
        // The pad pin may not toggle: the primitive stops here, not in a leaf-block frag.
        REFUSED_ROW{"inverted pad pin",
                    [](LogicalFixture& lg) {
                        // Starts from the builder of a valid input pad, so the inversion set next
                        // is the one thing wrong with the block.
                        Qdm_Block* blk = pad(in)(lg);
                        blk->GetPin(0)->SetInverted(true);
                        return blk;
                    },
                    {"Inversion on pin 0 of logical block p not allowed\n"}},
        REFUSED_ROW{"hierarchical block",
                    [](LogicalFixture& lg) { return parent_of_one(lg, nullptr); },
                    {}},
        // A leaf block's model pins never toggle.
        REFUSED_ROW{"leaf block with an inverted pin",
                    [](LogicalFixture& lg) {
                        Qdm_Block* blk = lg.block("leaf_inv", {{"A", in}, {"O", out}});
                        // The inversion is given as a property here, while the pad row above sets
                        // it with SetInverted; both lead to the same error text.
                        lg.b.prop(blk->GetPin(0), "INVERTED");
                        return blk;
                    },
                    {"Inversion on pin 0 of logical block leaf_inv not allowed\n"}}));

// ---- primitives with a pin their creator would not read

const char gate_pins[] =
    "AND gate pins take pin type 0 (data input) for each input and 1 (output) for the output.\n";
// The closing sentence expected in each error about a flip-flop pin. The errors are compared as
// whole strings, so this text has to follow the factory's wording exactly, including the newline
// at the end.
const char flop_pins[] = "Flip-flop pins take pin types 0 (data input), 3 (clock) and 1 "
                         "(output), and 4 (clock enable), 5 (preset) and 6 (clear) where used, "
                         "one pin each.\n";

// Builds the expected error from its parts. Pin "I0", block "g" and the fault "(AND gate) has no
// pin type (\"ptype\")" give: Pin I0 of block "g" (AND gate) has no pin type ("ptype"). The
// sentence on what the primitive takes follows and brings the final newline.
std::string unread(const char* pin, const char* block, const char* fault, const char* takes) {
    // The std::string at the start makes each + a string concatenation; two plain character
    // pointers could not be added.
    return std::string("Pin ") + pin + " of block \"" + block + "\" " + fault + ". " + takes;
}

// Takes the full pin list, so a row can give one pin a wrong type and leave the others right. A
// pin type of -1 stands for a pin without one.
BUILD gate(PINS pins) {
    return [=](LogicalFixture& lg) { return lg.prim("g", Qdh_PrimBlock::PRIM_AND, pins); };
}

// Each such pin is an error that names the block, the pin and what the primitive takes.
INSTANTIATE_TEST_SUITE_P(
    UnreadPins, Refused,
    ::testing::Values(
        REFUSED_ROW{"gate input without a pin type",
                    gate({{"I0", in, -1}, {"I1", in, 0}, {"O", out, 1}}),
                    {unread("I0", "g", "(AND gate) has no pin type (\"ptype\")", gate_pins)}},
        REFUSED_ROW{"gate input of the clock type",
                    gate({{"I0", in, 3}, {"I1", in, 0}, {"O", out, 1}}),
                    {unread("I0", "g",
                            "(AND gate) has pin type 3 (clock), which the AND gate does not read",
                            gate_pins)}},
        REFUSED_ROW{"gate output without a pin type",
                    gate({{"I0", in, 0}, {"I1", in, 0}, {"O", out, -1}}),
                    {unread("O", "g", "(AND gate) has no pin type (\"ptype\")", gate_pins)}},
        REFUSED_ROW{"gate input of the output type",
                    gate({{"I0", in, 1}, {"I1", in, 0}, {"O", out, 1}}),
                    {unread("O", "g",
                            "(AND gate) has pin type 1 (output) as pin I0 has, and the AND gate "
                            "reads only one pin of that type",
                            gate_pins)}},
        REFUSED_ROW{"gate output of the input type",
                    gate({{"I0", in, 0}, {"I1", in, 0}, {"O", out, 0}}),
                    {unread("O", "g",
                            "(AND gate) has pin type 0 (data input) as pins I0 and I1 have, and "
                            "the AND gate reads only 2 pins of that type",
                            gate_pins)}},
        REFUSED_ROW{"flip-flop with two D pins",
                    storage(Qdh_PrimBlock::PRIM_FF,
                            {{"D", in, 0}, {"C", in, 0}, {"Q", out, 1}}),
                    {unread("C", "ff",
                            "(flip-flop) has pin type 0 (data input) as pin D has, and the "
                            "flip-flop reads only one pin of that type",
                            flop_pins)}},
        REFUSED_ROW{"flip-flop with two clear pins",
                    storage(Qdh_PrimBlock::PRIM_FF, {{"D", in, 0},
                                                     {"C", in, 3},
                                                     {"R", in, 6},
                                                     {"S", in, 6},
                                                     {"Q", out, 1}}),
                    {unread("S", "ff",
                            "(flip-flop) has pin type 6 (clear) as pin R has, and the flip-flop "
                            "reads only one pin of that type",
                            flop_pins)}},
        REFUSED_ROW{"flip-flop pin of a type beyond them all",
                    storage(Qdh_PrimBlock::PRIM_FF,
                            {{"D", in, 0}, {"C", in, 12}, {"Q", out, 1}}),
                    {unread("C", "ff",
                            "(flip-flop) has pin type 12 (unknown), which the flip-flop does not "
                            "read",
                            flop_pins)}},
        REFUSED_ROW{"every unread pin of a latch",
                    storage(Qdh_PrimBlock::PRIM_LATCH,
                            {{"D", in, 0}, {"G", in, -1}, {"T", in, 2}, {"Q", out, 1}}),
                    {unread("G", "ff", "(latch) has no pin type (\"ptype\")",
                            "Latch pins take pin types 0 (data input), 3 (clock) and 1 (output), "
                            "and 4 (clock enable), 5 (preset) and 6 (clear) where used, one pin "
                            "each.\n"),
                     unread("T", "ff",
                            "(latch) has pin type 2 (enable), which the latch does not read",
                            "Latch pins take pin types 0 (data input), 3 (clock) and 1 (output), "
                            "and 4 (clock enable), 5 (preset) and 6 (clear) where used, one pin "
                            "each.\n")}},
        REFUSED_ROW{"buffer with two inputs",
                    typed(Qdh_PrimBlock::PRIM_BUF, 2, "IBUF"),
                    {unread("I1", "b",
                            "(buffer) has pin type 0 (data input) as pin I0 has, and the buffer "
                            "reads only one pin of that type",
                            "Buffer pins take pin type 0 (data input) for the input and 1 "
                            "(output) for the output.\n")}},
        REFUSED_ROW{"tristate buffer with a clock pin",
                    typed(Qdh_PrimBlock::PRIM_TBUF, 1, nullptr,
                          {{"T", in, Qdh_PrimPin::PIN_ENABLE}, {"C", in, Qdh_PrimPin::PIN_CLOCK}}),
                    {unread("C", "b",
                            "(tristate buffer) has pin type 3 (clock), which the tristate buffer "
                            "does not read",
                            "Tristate buffer pins take pin types 0 (data input), 2 (enable) and 1 "
                            "(output), one pin each.\n")}},
        REFUSED_ROW{"VCC with an input",
                    typed(Qdh_PrimBlock::PRIM_VCC, 1, nullptr),
                    {unread("I0", "b", "(VCC) has pin type 0 (data input), which the VCC does not read",
                            "VCC pins take pin type 1 (output) on its one pin.\n")}},
        REFUSED_ROW{"pad pin without a pin type",
                    [](LogicalFixture& lg) {
                        // The direction is valid and just the pin type is missing (-1), so the
                        // error is about the type and not about the pad's direction.
                        return lg.prim("p", Qdh_PrimBlock::PRIM_PAD, PINS{{"PAD", in, -1}});
                    },
                    {unread("PAD", "p", "(pad) has no pin type (\"ptype\")",
                            "Pad pins take pin type 7 (pad) on its one pin.\n")}},
        REFUSED_ROW{"pad without a pin",
                    [](LogicalFixture& lg) {
                        // With no pin to name, the message starts with the block instead, which is
                        // why this row does not use unread().
                        return lg.prim("p", Qdh_PrimBlock::PRIM_PAD, PINS{});
                    },
                    {"Block \"p\" (pad) has no pin. Pad pins take pin type 7 (pad) on its one "
                     "pin.\n"}},
        REFUSED_ROW{"pad of two pins",
                    [](LogicalFixture& lg) {
                        // The first pin of type 7 is accepted, and the second is the one reported,
                        // with the first named as the pin that already has the type. The differing
                        // directions play no part in it.
                        return lg.prim("p", Qdh_PrimBlock::PRIM_PAD,
                                       PINS{{"PAD", in, 7}, {"PAD2", out, 7}});
                    },
                    {unread("PAD2", "p",
                            "(pad) has pin type 7 (pad) as pin PAD has, and the pad reads only "
                            "one pin of that type",
                            "Pad pins take pin type 7 (pad) on its one pin.\n")}},
        REFUSED_ROW{"ROM address of the data type",
                    [](LogicalFixture& lg) {
                        // "ABCD" is 16 bits and fits 4 inputs, so the ROM is sound until its last
                        // address pin is given the data type. A3 is then reported by its pin type,
                        // and no complaint about the INITSTATE comes with it.
                        Qdm_Block* blk = rom(4, "ABCD")(lg);
                        blk->GetPin(3)->SetPrimType(Qdh_PrimPin::PIN_DATA);
                        return blk;
                    },
                    {unread("A3", "r",
                            "(ROM) has pin type 0 (data input), which the ROM does not read",
                            "ROM pins take pin type 8 (ROM address) for each address input and 1 "
                            "(output) for the output.\n")}}));

// ---- TYPEs of buffers and pads

struct TYPE_ROW {
    const char* what;
    BUILD build;
    const char* warning; // null: none
    const char* made;    // the frag's model, or LUT
};

void PrintTo(const TYPE_ROW& row, std::ostream* os) {
    *os << row.what;
}

class TypeCheck : public ::testing::TestWithParam<TYPE_ROW> {};

// A TYPE the creators would pass over is warned of; the block maps as without it.
TEST_P(TypeCheck, UnknownTypesAreWarnedAndIgnored) {
    // The frag must exist in each row: an unknown TYPE costs a warning, not the block. The model
    // name then shows that the TYPE had no influence on the mapping.
    const TYPE_ROW& row = GetParam();
    Creation t;
    Qdm_Block* blk = row.build(t.lg);
    Port_MsgCapture cap;
    MM_FRAG* frag = t.create(blk);
    ASSERT_NE(frag, nullptr);
    // A null model is read as a look-up table, so one column of the row can cover both kinds of
    // frag.
    EXPECT_STREQ(frag->get_model() ? frag->get_model()->get_type() : "LUT", row.made);
    const std::vector<std::string> none;
    // For a row without a warning this holds one empty string, not nothing; the comparison below
    // therefore picks the empty list in that case.
    const std::vector<std::string> warned = {row.warning ? row.warning : ""};
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Warning), row.warning ? warned : none);
    // Counts messages of all levels, so neither a second warning nor an error can slip by next to
    // the expected one.
    EXPECT_EQ(cap.get_records().size(), row.warning ? 1U : 0U);
}

// "IBUFF" is one letter off IBUF, and the buffer becomes the look-up table of an untyped buffer,
// not an IBUF. "buf" and "ipad" show that known names are accepted in lower case without a
// warning. On a clock buffer or a gate the TYPE is not checked, so "BUFG" and "AND2" pass in
// silence.
INSTANTIATE_TEST_SUITE_P(
    Rows, TypeCheck,
    ::testing::Values(
        TYPE_ROW{"buffer of TYPE IBUFF", typed(Qdh_PrimBlock::PRIM_BUF, 1, "IBUFF"),
                 "Block \"b\" (buffer) has TYPE \"IBUFF\", which the mapper does not know on a "
                 "buffer (it knows IBUF, OBUF and BUF): it is mapped as a buffer without TYPE.\n",
                 "LUT"},
        TYPE_ROW{"buffer of TYPE buf", typed(Qdh_PrimBlock::PRIM_BUF, 1, "buf"), nullptr, "LUT"},
        TYPE_ROW{"tristate buffer of TYPE OBUFF",
                 typed(Qdh_PrimBlock::PRIM_TBUF, 1, "OBUFF", {{"T", in, Qdh_PrimPin::PIN_ENABLE}}),
                 "Block \"b\" (tristate buffer) has TYPE \"OBUFF\", which the mapper does not "
                 "know on a tristate buffer (it knows OBUFT and TBUF): it is mapped as a tristate "
                 "buffer without TYPE.\n",
                 "TBUF"},
        TYPE_ROW{"output pad of TYPE IOPAF", pad(out, false, "IOPAF"),
                 "Block \"p\" (pad) has TYPE \"IOPAF\", which the mapper does not know on a pad "
                 "(it knows IOPAD, IPAD, OPAD, BIPAD and UPAD): it is mapped as a pad without "
                 "TYPE.\n",
                 "OPAD"},
        TYPE_ROW{"input pad of TYPE ipad", pad(in, false, "ipad"), nullptr, "IPAD"},
        TYPE_ROW{"clock buffer of any TYPE", typed(Qdh_PrimBlock::PRIM_CLKBUF, 1, "BUFG"), nullptr,
                 "CLKBUF"},
        TYPE_ROW{"gate of any TYPE", typed(Qdh_PrimBlock::PRIM_AND, 2, "AND2"), nullptr, "LUT"}));

// ---- misuse and malformed blocks

struct FATAL_ROW {
    const char* what;
    // Receives the whole fixture, as a row may need several blocks or a direct call on the
    // factory.
    std::function<void(Creation&)> call;
    // A regular expression that is matched against what the child process writes to stderr, hence
    // the escaped dots and parentheses.
    const char* message;
};

void PrintTo(const FATAL_ROW& row, std::ostream* os) {
    *os << row.what;
}

class Fatal : public ::testing::TestWithParam<FATAL_ROW> {};

// The call runs in a child process that must exit with code 3. Frags made before the fatal error
// exist in that child alone, so the parent's fixture has nothing of them to delete.
TEST_P(Fatal, EndsTheRun) {
    const FATAL_ROW& row = GetParam();
    Creation t;
    EXPECT_EXIT(row.call(t), ExitedWithCode(3), row.message);
}

// Creates the frag of what the builder makes.
std::function<void(Creation&)> creating(BUILD build) {
    // The logical block too is built when the function is called, so this happens inside the child
    // process along with the creation.
    return [build](Creation& t) { t.create(build(t.lg)); };
}

// Calls the creator itself: create_frag refuses a primitive with a pin that its creator
// would not read before the creator's guard is reached.
std::function<void(Creation&)> creating_with(MM_FRAG* (MM_FACTORY::*creator)(Qdh_PrimBlock*),
                                             BUILD build) {
    // The parentheses around the member-pointer expression are required, because the call operator
    // binds more tightly than ->*.
    return [=](Creation& t) { t.keep((t.factory()->*creator)(t.lg.client(build(t.lg)))); };
}

// A leaf block of that HMQFILE with its pins, after one of MACRO (A, B; O) made the model.
std::function<void(Creation&)> second_macro(std::vector<std::pair<const char*, int>> pins) {
    // Creates two macros that share one HMQFILE. The first defines the model, and the second is
    // checked against it pin by pin.
    return [pins](Creation& t) {
        Qdm_Block* first = t.lg.block("m1", {{"A", in}, {"B", in}, {"O", out}});
        t.lg.b.prop(first, "HMQFILE", "MACRO");
        // Must come before the creation of m2; the other way round, m2's pins would define the
        // model and the messages would name the pins in the opposite roles.
        t.create(first);
        Qdm_Block* second = t.lg.block("m2", pins);
        t.lg.b.prop(second, "HMQFILE", "MACRO");
        t.create(second);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Fatal,
    ::testing::Values(FATAL_ROW{"buffer with two inputs",
                                creating_with(&MM_FACTORY::create_prim_buf,
                                              typed(Qdh_PrimBlock::PRIM_BUF, 2, nullptr)),
                                "Number of inputs for buffer b is not 1\\.\n"},
                      FATAL_ROW{"VCC with an input",
                                creating_with(&MM_FACTORY::create_prim_constant,
                                              typed(Qdh_PrimBlock::PRIM_VCC, 1, nullptr)),
                                "Number of inputs for constant b is not 0\\.\n"},
                      FATAL_ROW{"flip-flop INITSTATE x",
                                creating(storage(Qdh_PrimBlock::PRIM_FF,
                                                 {{"D", in, Qdh_PrimPin::PIN_DATA}}, "x")),
                                "Init str for FF ff is neither 1 nor 0\\.\n"},
                      FATAL_ROW{"latch INITSTATE 01",
                                creating(storage(Qdh_PrimBlock::PRIM_LATCH,
                                                 {{"D", in, Qdh_PrimPin::PIN_DATA}}, "01")),
                                "Init str for latch ff is neither 1 nor 0\\.\n"},
                      FATAL_ROW{"flip-flop with an enable pin",
                                creating_with(&MM_FACTORY::create_prim_flop,
                                              storage(Qdh_PrimBlock::PRIM_FF,
                                                      {{"D", in, Qdh_PrimPin::PIN_DATA},
                                                       {"T", in, Qdh_PrimPin::PIN_ENABLE}})),
                                "Invalid FF Pin Type for logprim ff\\.\n"},
                      FATAL_ROW{"latch with a ROM address pin",
                                creating_with(&MM_FACTORY::create_prim_latch,
                                              storage(Qdh_PrimBlock::PRIM_LATCH,
                                                      {{"A", in, Qdh_PrimPin::PIN_ROM_ADDRESS}})),
                                "Invalid latch pin type on logprim ff\\.\n"},
                      FATAL_ROW{"tristate buffer with a clock pin",
                                creating_with(&MM_FACTORY::create_prim_tbuf,
                                              typed(Qdh_PrimBlock::PRIM_TBUF, 1, nullptr,
                                                    {{"C", in, Qdh_PrimPin::PIN_CLOCK}})),
                                "Invalid tbuf pin type on logprim b\\.\n"},
                      FATAL_ROW{"pad without a pin",
                                creating_with(&MM_FACTORY::create_prim_pad,
                                              [](LogicalFixture& lg) {
                                                  // No pins at all, so the creator finds no pad pin
                                                  // whose direction could decide the kind of pad. The
                                                  // message does not name the block.
                                                  return lg.prim("b", Qdh_PrimBlock::PRIM_PAD,
                                                                 PINS{});
                                              }),
                                "Unknown pad pin type\\.\n"},
                      FATAL_ROW{"ROM without INITSTATE", creating(rom(4, nullptr)),
                                "ROM symbol r missing INIT string\\.\n"},
                      FATAL_ROW{"look-up table of a block that is not a primitive",
                                [](Creation& t) {
                                    // The block is an ordinary one made by block(), not by prim().
                                    // The result need not be kept, since the call is expected to
                                    // end the process.
                                    t.factory()->create_lut_frag(t.lg.client(t.lg.block("n", {})),
                                                                 0, "1");
                                },
                                "create_lut_frag\\(\\) must be invoked with primitive\\.\n"},
                      FATAL_ROW{"map symbol with an output pin", creating([](LogicalFixture& lg) {
                                    // The pins of a map symbol are given as inputs, even the one
                                    // that stands for the output of the mapped logic. Here O has
                                    // the direction of an output, which is refused.
                                    Qdm_Block* blk = lg.block("map", {{"A", in}, {"O", out}});
                                    lg.b.prop(blk, "TYPE", "HMAP");
                                    return blk;
                                }),
                                "Expected input pin type for LUTMAP map\\.\n"},
                      FATAL_ROW{
                          "map symbol with one input too many", creating([](LogicalFixture& lg) {
                              // The phantom of an HMAP has three inputs, I0 to I2. A, B and C fill
                              // them, and D at index 3 finds no place, so the message names pin 3.
                              // O is the output and does not count as an input.
                              Qdm_Block* blk = lg.block(
                                  "map", {{"A", in}, {"B", in}, {"C", in}, {"D", in}, {"O", in}});
                              lg.b.prop(blk, "TYPE", "HMAP");
                              return blk;
                          }),
                          "Fail to get Qdm pin 3\\.\n"},
                      FATAL_ROW{"map symbol of two outputs with a pin O",
                                creating([](LogicalFixture& lg) {
                                    // A CLBMAP has its outputs on X and Y, as the CLBMAP row of
                                    // the user maps shows, so a pin named O matches neither. It is
                                    // the block's first pin, hence pin 0 in the message.
                                    Qdm_Block* blk = lg.block("map", {{"O", in}});
                                    lg.b.prop(blk, "TYPE", "CLBMAP");
                                    return blk;
                                }),
                                "Fail to get Qdm pin 0\\.\n"},
                      FATAL_ROW{
                          "equation pin without direction", creating([](LogicalFixture& lg) {
                              // B has direction 0, which is neither input nor output. It is the
                              // second pin, and the message counts from 0, so it names pin 1.
                              Qdm_Block* blk = lg.block("e", {{"A", in}, {"B", 0}, {"O", out}});
                              lg.b.prop(blk, "TYPE", "EQN");
                              return blk;
                          }),
                          "Pin 1 type is not input or output\\.\n"},
                      FATAL_ROW{"leaf block with a bidirectional pin",
                                creating([](LogicalFixture& lg) {
                                    // A comes first and is valid; the bidirectional pin after it
                                    // is what the leaf-block creator turns down.
                                    return lg.block("bi", {{"A", in}, {"IO", Qdm_Pin::PIN_BIDIR}});
                                }),
                                "BI pins not allowed\\.\n"},
                      FATAL_ROW{"macro whose inputs come in another order",
                                second_macro({{"B", in}, {"A", in}, {"O", out}}),
                                "HMQ model MACRO input name A does not match B\\.\n"},
                      FATAL_ROW{"macro with an input more than its model",
                                second_macro({{"A", in}, {"B", in}, {"C", in}, {"O", out}}),
                                "HMQ model MACRO input name <none> does not match C\\.\n"},
                      FATAL_ROW{"macro with an output more than its model",
                                second_macro({{"A", in}, {"B", in}, {"O", out}, {"P", out}}),
                                "HMQ model MACRO output name <none> does not match P\\.\n"}));

// ---- user maps

struct MAP_ROW {
    const char* what;
    const char* type;
    // The names in the order of the logical pins; the index in the correlation is the position in
    // this list.
    std::vector<const char*> pins;
    // The MAP property, or null for a symbol without one.
    const char* map;
    const char* correlation;
    // Whether the MAP value is expected to protect the symbol's pins against pushing buffers or
    // inverters and against collapsing look-up tables.
    bool protect;
};

void PrintTo(const MAP_ROW& row, std::ostream* os) {
    *os << row.what;
}

class UserMaps : public ::testing::TestWithParam<MAP_ROW> {};

// A user map becomes a phantom frag with a fixed set of pins for its TYPE, to which the symbol's
// pins are assigned. Phantom pins that the symbol does not have stay in the frag without a
// reference.
TEST_P(UserMaps, PhantomWithItsPins) {
    const MAP_ROW& row = GetParam();
    Creation t;
    std::vector<std::pair<const char*, int>> pins;
    // Each pin is made an input, the ones for outputs included: the creator refuses a map pin of
    // another direction and tells the outputs by their names.
    for (const char* name : row.pins)
        pins.emplace_back(name, in);
    Qdm_Block* blk = t.lg.block("map", pins);
    t.lg.b.prop(blk, "TYPE", row.type);
    if (row.map)
        t.lg.b.prop(blk, "MAP", row.map);
    MM_FRAG* frag = t.create(blk);
    ASSERT_NE(frag, nullptr);
    EXPECT_TRUE(frag->is_phantom());
    // Compares with the text of the row as written, so a TYPE of "fmap" must be kept in lower case
    // although it is recognised as an FMAP.
    EXPECT_STREQ(frag->get_pm_type(), row.type);
    EXPECT_EQ(correlation_of(frag, blk), row.correlation);
    // One index runs over inputs and then outputs. With 3 inputs and 1 output, as on an HMAP, i =
    // 3 picks output 0.
    for (std::int32_t i = 0; i < frag->get_num_in_pins() + frag->get_num_out_pins(); ++i) {
        MM_PIN* pin = i < frag->get_num_in_pins()
                          ? frag->get_in_pin_by_count(i)
                          : frag->get_out_pin_by_count(i - frag->get_num_in_pins());
        // Only the pins of the symbol are protected.
        const bool protect = row.protect && pin->get_num_pinrefs() != 0;
        // In the HMAP row the MAP value protects, but I1 and I2 have no reference, so they are
        // expected without either mark while I0 and O0 have both.
        EXPECT_EQ(pin->no_push_bufinv() != 0, protect) << pin->get_name();
        EXPECT_EQ(pin->no_collapse_lut() != 0, protect) << pin->get_name();
    }
}

// "PLO" leaves the pins free, while "PLC" and the lower-case "puc" protect them; without a MAP
// they are free. Outputs are found by name wherever they stand: with "o" first, O0 refers to pin 0
// and the inputs move up to pins 1 to 4. A CLBMAP takes X and Y as its two outputs, here at pins 0
// and 10.
INSTANTIATE_TEST_SUITE_P(
    Rows, UserMaps,
    ::testing::Values(MAP_ROW{"FMAP left free",
                              "FMAP",
                              {"I1", "I2", "I3", "I4", "O"},
                              "PLO",
                              "I0:0 I1:1 I2:2 I3:3 O0:4",
                              false},
                      MAP_ROW{"FMAP protected",
                              "fmap",
                              {"o", "I1", "I2", "I3", "I4"},
                              "puc",
                              "I0:1 I1:2 I2:3 I3:4 O0:0",
                              true},
                      MAP_ROW{"HMAP with fewer pins than the phantom",
                              "HMAP",
                              {"A", "O"},
                              "PLC",
                              "I0:0 I1:- I2:- O0:1",
                              true},
                      MAP_ROW{"CLBMAP",
                              "CLBMAP",
                              {"X", "A", "B", "C", "D", "E", "F", "G", "H", "K", "Y"},
                              nullptr,
                              "I0:1 I1:2 I2:3 I3:4 I4:5 I5:6 I6:7 I7:8 I8:9 O0:0 O1:10",
                              false}));

// ---- equations and leaf blocks

TEST(EquationBlock, ConstantTableOverItsPins) {
    // The table is the constant 0 although the EQN text says A*B: the text does not become the
    // function of the frag. The pins are still all there, inputs first, so with O between A and B
    // the second input refers to pin 2 and the output to pin 1.
    Creation t;
    Qdm_Block* blk = t.lg.block("e", {{"A", in}, {"O", out}, {"B", in}});
    t.lg.b.prop(blk, "TYPE", "eqn");
    t.lg.b.prop(blk, "EQN", "O=A*B");
    MM_FRAG* frag = t.create(blk);
    ASSERT_NE(frag, nullptr);
    EXPECT_TRUE(frag->is_lut());
    EXPECT_EQ(function_of(frag), "0");
    EXPECT_EQ(correlation_of(frag, blk), "I0:0 I1:2 OUT:1");
}

TEST(LeafBlocks, OneModelPerHmqFile) {
    Creation t;
    // Created first, so this block's pins and properties define the model that both blocks share.
    Qdm_Block* first = t.lg.block("m1", {{"A", in}, {"B", in}, {"O", out}, {"Z", out}});
    // Put on Z of the first block alone. The shared model takes it from there, and the rule checks
    // at the end of the test depend on it.
    t.lg.b.prop(first->GetPin(3), "TRISTATE");
    // Differs from the first block in the case of its names and in an additional pin. The names
    // match all the same, and the additional pin has to be passed over for B to meet the model's
    // second input.
    Qdm_Block* second =
        t.lg.block("m2", {{"a", in}, {"NOTE", in}, {"B", in}, {"o", out}, {"z", out}});
    // Leaves the pin out of the comparison with the model, but not out of the numbering: B still
    // refers to logical pin 2, and the outputs to 3 and 4.
    t.lg.b.prop(second->GetPin(1), "LOGONLY");
    for (Qdm_Block* blk : {first, second})
        t.lg.b.prop(blk, "HMQFILE", "MACRO");
    MM_FRAG* f1 = t.create(first);
    MM_FRAG* f2 = t.create(second);
    ASSERT_TRUE(f1 && f2);
    // The same object, not merely an equal one: the second block found the model made for the
    // first by its HMQFILE.
    EXPECT_EQ(f1->get_model(), f2->get_model());
    EXPECT_EQ(correlation_of(f1, first), "A:0 B:1 O:2 Z:3");
    EXPECT_EQ(correlation_of(f2, second), "A:0 B:2 O:3 Z:4") << "the LOGONLY pin is left out";

    const MM_MODEL* model = f1->get_model();
    EXPECT_STREQ(model->get_type(), "MACRO");
    // The model has two inputs and two outputs, so indices 0 and 1 cover them all in one loop.
    for (unsigned short i = 0; i < 2; ++i)
        EXPECT_TRUE(model->no_toggle_in(i) && model->no_toggle_out(i));
    // A leaf block's logic is unknown to the mapper, so its model has a single rule that holds for
    // any input value and says of the outputs just whether they can be in the Z state.
    ASSERT_EQ(model->get_num_in_rules(), 1);
    const MM_IN_RULE* rule = model->get_in_rule(0);
    EXPECT_EQ(rule->get_in_pattern(0), MM_VAL_ANY);
    EXPECT_EQ(rule->get_out_action(0), MM_NEVER_Z) << "O";
    EXPECT_EQ(rule->get_out_action(1), 0) << "Z carries TRISTATE";
    // Collected to reach the last entry, since HMQFILE is expected at the end of the list of
    // property names to copy.
    std::vector<std::string> copied;
    for (const char* name : mm_copy_propnames(model))
        copied.push_back(name);
    EXPECT_EQ(copied.back(), "HMQFILE");
}

TEST(LeafBlocks, NamedByTheBlockAndTypedByTheirTypeWithHmqFile) {
    Creation t;
    // Has a TYPE but no HMQFILE. The model is then named after the block, and the TYPE "IBUF"
    // affects neither the model nor the personality type.
    Qdm_Block* leaf = t.lg.block("leaf", {{"I", in}, {"O", out}});
    t.lg.b.prop(leaf, "TYPE", "IBUF");
    // The personality type is checked against the library's IBUF (I; O).
    Qdm_Block* macro = t.lg.block("mac", {{"I", in}, {"O", out}});
    t.lg.b.prop(macro, "HMQFILE", "MAC_IBUF");
    t.lg.b.prop(macro, "TYPE", "IBUF");
    MM_FRAG* plain = t.create(leaf);
    // This local name hides the builder function typed() for the rest of the test.
    MM_FRAG* typed = t.create(macro);
    ASSERT_TRUE(plain && typed);
    EXPECT_STREQ(plain->get_model()->get_type(), "leaf");
    EXPECT_STREQ(plain->get_pm_type(), "leaf") << "the model's type";
    EXPECT_STREQ(typed->get_model()->get_type(), "MAC_IBUF");
    EXPECT_STREQ(typed->get_pm_type(), "IBUF");
}

} // namespace
