// Pseudo logic on the active module's port nets: drivers, loads and tristate buffers with
// the ports' locations, the switches that shape them, the port timing references that
// move onto them, and the trim of protected signals that lost their pins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "basmmlnm.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtswrap.h"
#include "basmmwalk.h"
#include "modular_fixture.h"
#include "pc/pc_constraint.h"
#include "pc/pc_loc.h"

using ::testing::ExitedWithCode;

namespace {

// Builds a small design around the active module, runs the pseudo logic step on it and turns the
// result into text that a test can compare. A test makes port nets with port(), adds frags that
// drive or load them, calls run() once, and then reads pseudo_frags() next to the collected
// messages. The text shows the name, model, connected pins, signal protection and location of a
// pseudo frag together, so one string comparison covers them all.
struct PseudoFixture : ModularFixture {
    using ModularFixture::ModularFixture;

    // Makes a port of the active module. Without loc the pin gets no LOC property at all, which is
    // how a test asks for pseudo logic whose line ends without a LOC part.
    Qdm_Pin* port(const char* name, Qdm_Pin::PIN_DIRECTION dir, const char* loc = nullptr) {
        Qdm_Pin* pin = b.pin(act, name, dir);
        if (loc)
            b.prop(pin, "LOC", loc);
        return pin;
    }
    // A frag of the active module driving the signal.
    void module_driver(MM_SIG* s) { connect(out(annotated(next_name(), {a1})), s); }
    // Makes a frag whose input 0 hangs on the signal. The blocks passed in decide on which side of
    // the module boundary the load counts: t.c1 makes it a context load, t.a1 a load of the active
    // module.
    MM_FRAG* load(MM_SIG* s, std::initializer_list<Qdm_Block*> blocks) {
        MM_FRAG* f = annotated(next_name(), blocks);
        connect(in(f, 0), s);
        return f;
    }
    // Gives "f0", "f1" and so on, as the size is read before the new name is added. The pointer
    // leads into the names vector, so use it before the next call, when growth may move the
    // strings.
    const char* next_name() {
        names.push_back("f" + std::to_string(names.size()));
        return names.back().c_str();
    }
    void run() { add_pseudo_logic(nug); }

    // Each pseudo frag: name, model, connected pins and location.
    std::vector<std::string> pseudo_frags() {
        std::vector<std::string> lines;
        // Design frags such as "f0" are left out. The lines keep the circuit's frag order, so a
        // test that compares the whole vector also fixes the order in which the pseudo frags come.
        for (MM_FRAG* f : mm_frags(cct))
            if (f->is_pseudo())
                lines.push_back(describe(f));
        return lines;
    }
    std::string describe(MM_FRAG* f) {
        std::ostringstream text;
        text << f->get_name() << " " << (f->is_lut() ? "LUT" : f->get_model_type());
        // Input pins are written first and output pins second, so a flop reads D, CLK, Q. Pins
        // without a signal are skipped. A pseudo signal lacking a protection flag gets
        // "(unprotected)" after its name, which no expected line contains, so each comparison of
        // lines checks protection as well.
        for (int out_side = 0; out_side < 2; ++out_side) {
            for (MM_PIN* pin : mm_pins(f, out_side != 0)) {
                if (MM_SIG* s = pin->get_sig())
                    text << " " << pin->get_name() << "=" << s->get_name()
                         << (is_protected(s) ? "" : "(unprotected)");
            }
        }
        if (const char* loc = loc_of(f))
            text << " LOC " << loc;
        return text.str();
    }
    // The signals made for pseudo logic are no-clip and no-merge.
    static bool is_protected(MM_SIG* s) {
        // The name decides whether the flags matter: a design net such as "o" passes at once,
        // while "o/PSEUDO_LOAD" and "GLOBAL_PSEUDO/CLK" both contain the word and need no-clip and
        // no-merge together.
        return !std::strstr(s->get_name(), "PSEUDO") || (s->no_clip() && s->no_merge());
    }
    // Null stands both for a frag without a pack constraint and for a constraint without a
    // location; describe() then writes no LOC part.
    static const char* loc_of(MM_FRAG* f) {
        const PC_CONSTRAINT* constraint = f->get_pack_constraint();
        return constraint && constraint->getLoc() ? constraint->getLoc()->getString() : nullptr;
    }
    std::vector<std::string> names;
};

// The line expected for a flop that drives a net with the shared clock. For "i" it is
// "i/PSEUDO_DRIVER FDCPE_I0 D=i/PSEUDO_DRIVER/D CLK=GLOBAL_PSEUDO/CLK Q=i". Callers add " LOC P1"
// or the like themselves, and the text must match describe() to the letter.
std::string flop_driver(const std::string& net) {
    return net + "/PSEUDO_DRIVER FDCPE_I0 D=" + net +
           "/PSEUDO_DRIVER/D CLK=GLOBAL_PSEUDO/CLK Q=" + net;
}
// The name serves twice, for the frag and for the signal on its output: "o" with "o/PSEUDO_LOAD"
// gives "o/PSEUDO_LOAD LUT I0=o OUT=o/PSEUDO_LOAD". It is a parameter because a net with several
// output ports has the port name at the end of each load's name.
std::string buf_load(const std::string& net, const std::string& name) {
    return name + " LUT I0=" + net + " OUT=" + name;
}

} // namespace

// Four no-clip signals without pins must go, and two signals must stay: one was never made
// no-clip, the other has a load. The four differ in what they carry, as only the plain redundant
// one may leave a CLIPPED property on its network.
TEST(PseudoLogic, ProtectedSignalsWithoutPinsAreTrimmed) {
    PseudoFixture t(false, 0);
    auto orphan = [&](MM_SIG* s) {
        t.nug->get_nugget(s)->set_no_clip();
        return s;
    };
    MM_SIG* redundant = orphan(t.net_sig("redundant"));
    t.nug->get_nugget(redundant)->set_redundant(1);
    MM_SIG* implied = orphan(t.net_sig("implied"));
    t.nug->get_nugget(implied)->set_redundant(1);
    t.b.prop(t.network(implied), "IMPLIED_NOT_CLIPPED");
    MM_SIG* valued = orphan(t.net_sig("valued"));
    t.set_value(valued, Val::Any);
    t.nug->get_nugget(valued)->set_redundant(0);
    MM_SIG* bufinv = orphan(t.sig("bufinv"));
    auto* anno = new MM_ANNO(bufinv);
    anno->set_type("bufinv");
    anno->add_logblk(QdmResolve(&t.ctx, t.c1));
    t.nug->get_nugget(bufinv)->set_anno(anno);
    t.nug->add_anno(anno);
    t.sig("unprotected");
    t.load(orphan(t.sig("connected")), {t.c1});
    // The networks are fetched before the run, because the signals leading to them are gone
    // afterwards, while the CLIPPED property has to be read from the network.
    Qdm_Network* nets[] = {t.network(redundant), t.network(implied), t.network(valued)};
    t.run();

    std::vector<std::string> left;
    for (MM_SIG* s : mm_sigs(t.cct))
        left.push_back(s->get_name());
    EXPECT_EQ(left, (std::vector<std::string>{"unprotected", "connected"}));
    EXPECT_NE(nets[0]->GetPropertyByName("CLIPPED"), nullptr);
    EXPECT_EQ(nets[1]->GetPropertyByName("CLIPPED"), nullptr);
    EXPECT_EQ(nets[2]->GetPropertyByName("CLIPPED"), nullptr);
    // The annotation of the trimmed "bufinv" signal is not lost with it: it turns up as the
    // removed annotation, still rooted at the block c1 it was given above.
    EXPECT_EQ(t.nug->get_annos()->get_removed_anno()->get_root_logblk()->GetNativeQdmBlock(), t.c1);
    EXPECT_TRUE(t.pseudo_frags().empty());
    EXPECT_CCT_OK(t.cct);
}

// Phantom pins of a user map on both sides of a protected signal that has no other pin.
TEST(PseudoLogic, ASignalTouchedOnlyByUserMapPhantomsStays) {
    PseudoFixture t(false, 0);
    MM_SIG* mapped = t.net_sig("mapped");
    t.nug->get_nugget(mapped)->set_no_clip();
    // With this flag, trimming would mark the network CLIPPED, as it does for "redundant" in the
    // test before. That gives the later check for a missing CLIPPED property its force.
    t.nug->get_nugget(mapped)->set_redundant(1);
    MM_FRAG* inner = t.phantom("inner_map");
    MM_FRAG* outer = t.phantom("outer_map");
    t.cct->connect_phantom_pin(t.out(inner), mapped);
    t.cct->connect_phantom_pin(t.in(outer, 0), mapped);
    t.run();
    EXPECT_EQ(t.cct->find_sig_by_name("mapped"), mapped);
    EXPECT_EQ(t.out(inner)->get_sig(), mapped);
    EXPECT_EQ(t.in(outer, 0)->get_sig(), mapped);
    EXPECT_EQ(t.network(mapped)->GetPropertyByName("CLIPPED"), nullptr);
    EXPECT_CCT_OK(t.cct);
}

// Neither net has a frag pin and both are no-clip, so only their ports keep them from the trim.
// The undriven output net needs both halves: its load takes the port's location P7, and its driver
// is expected without any location.
TEST(PseudoLogic, PinlessPortNetsSurviveAndGetDriversAndLoads) {
    PseudoFixture t(true, 1, false);
    MM_SIG* in = t.port_sig("i", {t.port("IN", Qdm_Pin::PIN_INPUT, "P5")});
    MM_SIG* out = t.port_sig("o", {t.port("OUT", Qdm_Pin::PIN_OUTPUT, "P7")});
    t.nug->get_nugget(in)->set_no_clip();
    t.nug->get_nugget(out)->set_no_clip();
    t.run();
    EXPECT_EQ(t.pseudo_frags(), (std::vector<std::string>{
                                    flop_driver("i") + " LOC P5",
                                    buf_load("o", "o/PSEUDO_LOAD") + " LOC P7",
                                    flop_driver("o"),
                                }));
    EXPECT_TRUE(t.texts(Port_MsgLevel::Warning).empty());
    EXPECT_CCT_OK(t.cct);
}

namespace {

// One setting of the environment with the exact pseudo frag lines and warnings it must lead to,
// both in order. Errors have no field, since the test expects none in any row.
struct SWITCH_ROW {
    std::vector<const char*> env;
    std::vector<std::string> frags;
    std::vector<std::string> warnings;
};

void PrintTo(const SWITCH_ROW& row, std::ostream* os) {
    for (const char* var : row.env)
        *os << var << " ";
}

class PseudoSwitches : public ::testing::TestWithParam<SWITCH_ROW> {};

} // namespace

// An input port net without driver, and an output port net driven inside the module.
TEST_P(PseudoSwitches, ShapeThePseudoLogic) {
    // The switches have to be in place before the fixture exists and the pseudo logic runs, so
    // this loop comes ahead of the fixture.
    for (const char* var : GetParam().env)
        setenv(var, "", 1);
    PseudoFixture t;
    t.port_sig("i", {t.port("IN", Qdm_Pin::PIN_INPUT, "P1")});
    MM_SIG* out = t.port_sig("o", {t.port("OUT", Qdm_Pin::PIN_OUTPUT, "P2")});
    t.module_driver(out);
    t.run();
    EXPECT_EQ(t.pseudo_frags(), GetParam().frags);
    EXPECT_EQ(t.texts(Port_MsgLevel::Warning), GetParam().warnings);
    EXPECT_TRUE(t.texts(Port_MsgLevel::Error).empty());
}

// The first row is the behaviour without switches. With VOR_MAP_NO_PSEUDO_DRIVERS the warning also
// names "o", though that net is driven by the module and gets no driver in the first row either.
// The BUF and FLOP switches swap the kind of frag but leave names and locations alone: the driver
// becomes a LUT and the load a flop on the shared clock.
INSTANTIATE_TEST_SUITE_P(
    Env, PseudoSwitches,
    ::testing::Values(
        SWITCH_ROW{
            {}, {flop_driver("i") + " LOC P1", buf_load("o", "o/PSEUDO_LOAD") + " LOC P2"}, {}},
        SWITCH_ROW{{"VOR_MAP_NO_PSEUDO_DRIVERS"},
                   {buf_load("o", "o/PSEUDO_LOAD") + " LOC P2"},
                   {"VOR_MAP_NO_PSEUDO_DRIVERS is set, not adding pseudo-driver to signal i\n",
                    "VOR_MAP_NO_PSEUDO_DRIVERS is set, not adding pseudo-driver to signal o\n"}},
        SWITCH_ROW{{"VOR_MAP_NO_PSEUDO_LOADS"},
                   {flop_driver("i") + " LOC P1"},
                   {"VOR_MAP_NO_PSEUDO_LOADS is set, not adding pseudo-load to signal o\n"}},
        SWITCH_ROW{{"VOR_MAP_PSEUDO_DRIVER_BUF", "VOR_MAP_PSEUDO_LOAD_FLOP"},
                   {"i/PSEUDO_DRIVER LUT I0=i/PSEUDO_DRIVER OUT=i LOC P1",
                    "o/PSEUDO_LOAD FDCPE_I0 D=o CLK=GLOBAL_PSEUDO/CLK Q=o/PSEUDO_LOAD/Q LOC P2"},
                   {}},
        SWITCH_ROW{{"VOR_MAP_IGNORE_IN_PORT_LOCS", "VOR_MAP_IGNORE_OUT_PORT_LOCS"},
                   {flop_driver("i"), buf_load("o", "o/PSEUDO_LOAD")},
                   {"VOR_MAP_IGNORE_IN_PORT_LOCS is set, ignoring LOCs on input ports connected "
                    "to signal i\n",
                    "VOR_MAP_IGNORE_OUT_PORT_LOCS, ignoring LOC on port OUT\n"}}));

namespace {

// An output port net driven inside the module, with one load of the given kind.
struct LOAD_ROW {
    const char* env; // null for none
    char load;       // C context, P PIM, D pad, A active module
    // Whether a pseudo load must appear beside the load already there.
    bool pseudo_load;
};

void PrintTo(const LOAD_ROW& row, std::ostream* os) {
    *os << (row.env ? row.env : "-") << " load " << row.load;
}

class PseudoLoadsBesideOthers : public ::testing::TestWithParam<LOAD_ROW> {};

} // namespace

TEST_P(PseudoLoadsBesideOthers, AddedOnlyWithoutOtherLoadsOutsideTheModule) {
    const LOAD_ROW& row = GetParam();
    if (row.env)
        setenv(row.env, "", 1);
    PseudoFixture t;
    MM_SIG* out = t.port_sig("o", {t.port("OUT", Qdm_Pin::PIN_OUTPUT)});
    t.module_driver(out);
    // A 'D' row falls through to t.a1 just like an 'A' row, so the two loads differ only in the
    // "opad" type set next. That type alone makes the load count as one outside the module.
    MM_FRAG* load = t.load(out, {row.load == 'C' ? t.c1 : row.load == 'P' ? t.p1 : t.a1});
    if (row.load == 'D')
        load->set_pm_type("opad");
    t.run();
    std::vector<std::string> expected;
    if (row.pseudo_load)
        expected.push_back(buf_load("o", "o/PSEUDO_LOAD"));
    EXPECT_EQ(t.pseudo_frags(), expected);
}

// The two rows with a switch repeat a load kind that otherwise suppresses the pseudo load, and
// show that ignoring it brings the pseudo load back. A load inside the active module never
// suppresses it in these rows.
INSTANTIATE_TEST_SUITE_P(Kinds, PseudoLoadsBesideOthers,
                         ::testing::Values(LOAD_ROW{nullptr, 'C', false},
                                           LOAD_ROW{nullptr, 'P', false},
                                           LOAD_ROW{"VOR_MAP_IGNORE_CONTEXT_LOADS", 'C', true},
                                           LOAD_ROW{nullptr, 'D', false},
                                           LOAD_ROW{"VOR_MAP_IGNORE_PAD_LOADS", 'D', true},
                                           LOAD_ROW{nullptr, 'A', true}));

namespace {

// Environment variables set before the fixture is made.
struct ENV_ROW {
    std::vector<const char*> env;
    std::vector<std::string> frags;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

void PrintTo(const ENV_ROW& row, std::ostream* os) {
    for (const char* var : row.env)
        *os << var << " ";
}

// Shared base of the suites driven by ENV_ROW. GoogleTest calls SetUp() before the test body, and
// the bodies make their fixture themselves, so the variables are set by the time it is
// constructed.
struct EnvTest : ::testing::TestWithParam<ENV_ROW> {
    void SetUp() override {
        for (const char* var : GetParam().env)
            setenv(var, "", 1);
    }
    // Call it after run(). An empty list in the row is a demand too: no pseudo frag, no warning or
    // no error may then turn up.
    void check(PseudoFixture& t) {
        EXPECT_EQ(t.pseudo_frags(), GetParam().frags);
        EXPECT_EQ(t.texts(Port_MsgLevel::Warning), GetParam().warnings);
        EXPECT_EQ(t.texts(Port_MsgLevel::Error), GetParam().errors);
        EXPECT_CCT_OK(t.cct);
    }
};

class MultiOutPorts : public EnvTest {};
class TristatePorts : public EnvTest {};
class InputPortLocs : public EnvTest {};
class PseudoClocks : public EnvTest {};

// The full text for signal "o" of module "act", compared exactly; changing either name in the test
// means changing it here.
const char multi_error[] =
    "Module act contains multiple output ports connected to signal o\nThis is not allowed in "
    "modular design. Consolidate the ports into one port during the Initial Budgeting Phase. Or, "
    "if you are working with an incomplete modular design, use one of the following methods to "
    "ensure a unique signal drives each output port:\n  - Add buffers\n  - Replicate logic\nThe "
    "modular design chapter of the user guide tells more.\n";

} // namespace

TEST_P(MultiOutPorts, OneLoadPerPortOnlyWhenAllowed) {
    PseudoFixture t;
    MM_SIG* out = t.port_sig(
        "o", {t.port("O1", Qdm_Pin::PIN_OUTPUT, "L1"), t.port("O2", Qdm_Pin::PIN_BIDIR, "L2")});
    t.module_driver(out);
    t.run();
    check(t);
}

// The old variable name only adds a warning, and the error stays with no pseudo logic made. The
// ALLOW variable turns the error into a warning and gives one load for each port, with its own
// name and location: O1 at L1 and O2 at L2. The bidirectional port counts as an output here.
INSTANTIATE_TEST_SUITE_P(
    Env, MultiOutPorts,
    ::testing::Values(
        ENV_ROW{{}, {}, {}, {multi_error}},
        ENV_ROW{{"VOR_MAP_MULTI_OUT_PORTS"},
                {},
                {"The environment variable VOR_MAP_MULTI_OUT_PORTS  is no longer supported. It has "
                 "been replaced by  VOR_MAP_ALLOW_MULTI_OUT_PORTS. This environment variable "
                 "should be used with extreme caution. It leads to the aliasing of top-level "
                 "signals which may interfere with guiding during the final assembly of the "
                 "design.\n"},
                {multi_error}},
        ENV_ROW{{"VOR_MAP_ALLOW_MULTI_OUT_PORTS"},
                {buf_load("o", "o/PSEUDO_LOAD/O1") + " LOC L1",
                 buf_load("o", "o/PSEUDO_LOAD/O2") + " LOC L2"},
                {"Module act contains multiple output ports connected to signal o\nThis is a "
                 "dangerous practice for modular design. It leads to the aliasing of top-level "
                 "signals which may interfere with guiding during the final assembly of the "
                 "design.\n"},
                {}}));

// A tristate buffer of the module drives the net, which leaves through one port.
TEST_P(TristatePorts, PseudoTristateBufferOnlyWhenPassed) {
    PseudoFixture t;
    MM_SIG* out = t.port_sig("o", {t.port("T", Qdm_Pin::PIN_OUTPUT, "T1")});
    t.connect(t.annotated("tbuf", {t.a1}, "TBUF")->find_out_pin_by_name("O"), out);
    t.run();
    check(t);
}

std::string tbuf_driver(const std::string& net) {
    return net + "/PSEUDO_TBUF TBUF_W1 I=" + net + "/PSEUDO_TBUF/I E=" + net +
           "/PSEUDO_TBUF/E O=" + net;
}

// The port location T1 belongs to the pseudo tristate buffer, so the load never carries it, not
// even in the first row, where an error takes the buffer's place. The last row drops the load and
// the location as well, leaving a bare buffer.
INSTANTIATE_TEST_SUITE_P(
    Env, TristatePorts,
    ::testing::Values(
        ENV_ROW{{},
                {buf_load("o", "o/PSEUDO_LOAD")},
                {},
                {"Create a dummy tbuf in the context connected to signal o with a location "
                 "constraint to a single site.\n"}},
        ENV_ROW{{"VOR_MAP_PASS_PSEUDO_TBUFS"},
                {tbuf_driver("o") + " LOC T1", buf_load("o", "o/PSEUDO_LOAD")},
                {},
                {}},
        ENV_ROW{{"VOR_MAP_PASS_PSEUDO_TBUFS", "VOR_MAP_NO_TBUF_PSEUDO_LOADS",
                 "VOR_MAP_IGNORE_TBUF_PORT_LOCS"},
                {tbuf_driver("o")},
                {"VOR_MAP_IGNORE_TBUF_PORT_LOCS is set, ignoring LOCs on tbuf ports connected to "
                 "signal o\n"},
                {}}));

namespace {

class TristatePortShapes : public EnvTest {};

const char tbuf_ports_error[] = "multiple tbuf ports connected to signal m\n to circumvent this "
                                "error set the environment variable VOR_MAP_MULTI_TBUF_PORTS\n";
const char no_out_port[] = "signal n has module TBUF, but couldn't find module OUT/TRI/BI port\n";
const char driver_inside[] =
    "port net d has driver within module, can't add pseudo-driver for in ports\n";
const char different_locs[] = "port net m has tbuf ports with different LOCs, ignoring all LOCs\n";

} // namespace

// Module tristate buffers on a net with only an input port (n), on a net leaving through
// two ports of different locations (m), and beside a context tristate buffer (c); and an
// input port net driven inside the module (d).
TEST_P(TristatePortShapes, WarnOrErrOnPortsAndLeaveContextDriversAlone) {
    PseudoFixture t;
    // The block picks the side: t.a1 puts the tristate buffer in the module, t.c1 in the context.
    auto module_tbuf = [&](MM_SIG* s, Qdm_Block* blk) {
        t.connect(t.annotated(t.next_name(), {blk}, "TBUF")->find_out_pin_by_name("O"), s);
    };
    module_tbuf(t.port_sig("n", {t.port("N", Qdm_Pin::PIN_INPUT)}), t.a1);
    module_tbuf(t.port_sig("m", {t.port("M1", Qdm_Pin::PIN_OUTPUT, "L1"),
                                 t.port("M2", Qdm_Pin::PIN_BIDIR, "L2")}),
                t.a1);
    MM_SIG* c = t.port_sig("c", {t.port("C", Qdm_Pin::PIN_OUTPUT, "L3")});
    module_tbuf(c, t.a1);
    module_tbuf(c, t.c1);
    t.module_driver(t.port_sig("d", {t.port("D", Qdm_Pin::PIN_INPUT)}));
    t.run();
    check(t);
}

// Net "c" gets a load but no pseudo tristate buffer in any row, as the context already drives it.
// Net "m" gets nothing while its two ports are an error; once they are allowed, L1 and L2 disagree
// and its buffer has no location. In the last row the NO_PSEUDO_TBUFS warning names "c" too.
// Warnings follow the order in which the nets are made: n, m, c, d.
INSTANTIATE_TEST_SUITE_P(
    Env, TristatePortShapes,
    ::testing::Values(
        ENV_ROW{{"VOR_MAP_PASS_PSEUDO_TBUFS"},
                {buf_load("c", "c/PSEUDO_LOAD")},
                {no_out_port, driver_inside},
                {tbuf_ports_error}},
        ENV_ROW{{"VOR_MAP_PASS_PSEUDO_TBUFS", "VOR_MAP_MULTI_TBUF_PORTS"},
                {tbuf_driver("m"), buf_load("m", "m/PSEUDO_LOAD"), buf_load("c", "c/PSEUDO_LOAD")},
                {no_out_port, "multiple tbuf ports connected to signal m\n", different_locs,
                 driver_inside},
                {}},
        ENV_ROW{{"VOR_MAP_MULTI_TBUF_PORTS", "VOR_MAP_NO_PSEUDO_TBUFS"},
                {buf_load("m", "m/PSEUDO_LOAD"), buf_load("c", "c/PSEUDO_LOAD")},
                {no_out_port, "multiple tbuf ports connected to signal m\n", different_locs,
                 "VOR_MAP_NO_PSEUDO_TBUFS is set, not adding pseudo-tbuf to signal m\n",
                 "VOR_MAP_NO_PSEUDO_TBUFS is set, not adding pseudo-tbuf to signal c\n",
                 driver_inside},
                {}}));

// Two input ports with different locations, on a constant net and on another; and two
// ports that agree but for case.
TEST_P(InputPortLocs, ConflictsAreSilentOnlyOnConstants) {
    PseudoFixture t;
    MM_SIG* gnd = t.port_sig(
        "gnd", {t.port("G1", Qdm_Pin::PIN_INPUT, "A1"), t.port("G2", Qdm_Pin::PIN_INPUT, "A2")});
    t.set_value(gnd, Val::V0);
    t.port_sig("i",
               {t.port("I1", Qdm_Pin::PIN_INPUT, "B1"), t.port("I2", Qdm_Pin::PIN_INPUT, "B2")});
    t.port_sig("same",
               {t.port("S1", Qdm_Pin::PIN_INPUT, "C1"), t.port("S2", Qdm_Pin::PIN_INPUT, "c1")});
    t.run();
    check(t);
}

// On the constant net A1 and A2 cancel out without a message and the driver has no location. On
// "i" the conflict of B1 and B2 is an error that costs the net its driver, until the switch turns
// it into a warning and a driver without location. "C1" and "c1" agree, and the first port's
// spelling is kept.
INSTANTIATE_TEST_SUITE_P(
    Env, InputPortLocs,
    ::testing::Values(
        ENV_ROW{{},
                {flop_driver("gnd"), flop_driver("same") + " LOC C1"},
                {},
                {"Input ports connected to signal i have conflicting LOCs.\n To circumvent this "
                 "error set the environment variable VOR_MAP_IGNORE_IN_PORT_LOC_CONFLICTS\n"}},
        ENV_ROW{{"VOR_MAP_IGNORE_IN_PORT_LOC_CONFLICTS"},
                {flop_driver("gnd"), flop_driver("i"), flop_driver("same") + " LOC C1"},
                {"VOR_MAP_IGNORE_IN_PORT_LOC_CONFLICTS is set, ignoring conflicting LOCs on input "
                 "ports connected to signal i\n"},
                {}}));

TEST_P(PseudoClocks, SharedUnlessEachFlopGetsItsOwn) {
    PseudoFixture t;
    t.port_sig("x", {t.port("X", Qdm_Pin::PIN_INPUT)});
    t.port_sig("y", {t.port("Y", Qdm_Pin::PIN_INPUT)});
    t.run();
    check(t);
}

// The first row has both flops on GLOBAL_PSEUDO/CLK. The second spells its lines out, since
// flop_driver() has the shared clock built in.
INSTANTIATE_TEST_SUITE_P(
    Env, PseudoClocks,
    ::testing::Values(ENV_ROW{{}, {flop_driver("x"), flop_driver("y")}, {}, {}},
                      ENV_ROW{{"VOR_MAP_NO_GLOBAL_PSEUDO_CLK"},
                              {"x/PSEUDO_DRIVER FDCPE_I0 D=x/PSEUDO_DRIVER/D "
                               "CLK=x/PSEUDO_DRIVER/CLK Q=x",
                               "y/PSEUDO_DRIVER FDCPE_I0 D=y/PSEUDO_DRIVER/D "
                               "CLK=y/PSEUDO_DRIVER/CLK Q=y"},
                              {},
                              {}}));

namespace {

// Port timing references (TPSYNC members) on port nets.
struct TsFixture : PseudoFixture {
    // Owned by the fixture and deleted in its destructor, whose body runs before the base fixture
    // is torn down, so the view it was built on is still there.
    MM_LN_TS_BUILDER* builder = new MM_LN_TS_BUILDER(view);
    ~TsFixture() { delete builder; }
    // Adds one reference to the signal's nugget for each group, in the order given; groups_of()
    // reads the same names back through each reference's owner.
    void tpsync(MM_SIG* s, std::initializer_list<const char*> groups) {
        for (const char* group : groups)
            nug->get_nugget(s)->add_tsref(builder->addMMRefProp(s, "TPSYNC", group));
    }
    // Takes any holder, so the same call reads a signal's nugget and a pin's nugget, and a test
    // can show that references left one and reached the other.
    std::vector<std::string> groups_of(MM_TSREF_HOLDER* holder) {
        std::vector<std::string> names;
        for (MM_TSREF* ref : mm_tsrefs(holder))
            names.push_back(ref->getOwner()->getName());
        return names;
    }
};

} // namespace

// Three nets cover the three outcomes: "o" gets a load and its references move to the load's input
// pin, "i" gets only a driver and they move to its output Q, and "inner" gets neither, so they are
// dropped.
TEST(PseudoTimingRefs, MoveOntoPseudoLoadsElseDriversElseVanish) {
    TsFixture t;
    MM_SIG* out = t.port_sig("o", {t.port("OUT", Qdm_Pin::PIN_OUTPUT)});
    t.module_driver(out);
    MM_SIG* in = t.port_sig("i", {t.port("IN", Qdm_Pin::PIN_INPUT)});
    MM_SIG* inner = t.port_sig("inner"); // no port: nothing added on a driven net
    t.module_driver(inner);
    t.tpsync(out, {"S1", "S2"});
    t.tpsync(in, {"S3"});
    t.tpsync(inner, {"S4", "S5", "S6"});
    // A reference of another kind on the same signal. It must stay behind when S1 and S2 move,
    // which shows that only the TPSYNC references are taken.
    t.nug->get_nugget(out)->add_tsref(t.builder->addMMRefProp(out, "TSNET", "n1"));
    t.run();

    MM_FRAG* load = t.cct->find_frag_by_name("o/PSEUDO_LOAD");
    MM_FRAG* driver = t.cct->find_frag_by_name("i/PSEUDO_DRIVER");
    EXPECT_EQ(t.groups_of(t.nug->get_nugget(t.in(load, 0))),
              (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(t.groups_of(t.nug->get_nugget(driver->find_out_pin_by_name("Q"))),
              (std::vector<std::string>{"S3"}));
    EXPECT_EQ(t.groups_of(t.nug->get_nugget(out)), (std::vector<std::string>{"n1"}));
    EXPECT_TRUE(t.groups_of(t.nug->get_nugget(in)).empty());
    EXPECT_TRUE(t.groups_of(t.nug->get_nugget(inner)).empty());
    // One warning for each dropped reference, not one for the net: S4, S5 and S6 make three.
    EXPECT_EQ(t.texts(Port_MsgLevel::Warning),
              std::vector<std::string>(
                  3, "no pseudo-logic connected to port net inner, TPSYNCs being ignored\n"));
}

TEST(PseudoLogicFatal, NamesTakenByTheDesignAndAMissingDesign) {
    // Each row sets up a single cause of failure. The undriven input net "i" needs a driver frag
    // "i/PSEUDO_DRIVER" with an input signal "i/PSEUDO_DRIVER/D", so a design object already
    // holding either name collides with it.
    const struct {
        const char* frag; // a design frag's name
        const char* sig;  // a design signal's name
        bool no_lnd;
        const char* message;
    } rows[] = {
        {"i/PSEUDO_DRIVER", nullptr, false, "pseudo frag name already in use"},
        {nullptr, "i/PSEUDO_DRIVER/D", false, "pseudo sig i/PSEUDO_DRIVER/D already in use"},
        {nullptr, nullptr, true, "can't find lnd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // The statement runs in a child process that must end with exit code 3 and print the
        // message to stderr. The fixture is made inside it, so the parent process carries no
        // half-built design on to the next row.
        EXPECT_EXIT(
            {
                PseudoFixture t(true, 1, false);
                t.port_sig("i", {t.port("IN", Qdm_Pin::PIN_INPUT)});
                if (row.frag)
                    t.frag(row.frag);
                if (row.sig)
                    t.sig(row.sig);
                if (row.no_lnd)
                    t.nug->set_lnd(nullptr);
                t.run();
            },
            ExitedWithCode(3), row.message);
    }
}
