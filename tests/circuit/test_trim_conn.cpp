// Pruning of input connections: inputs that carry nothing the frag needs, and
// redundant connections of a signal to pins tied to device-global resources.
#include <gtest/gtest.h>

#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtsref.h"
#include "model_fixture.h"
#include "port/port_msg.h"
#include "trim_fixture.h"

namespace {

// A cell whose input A dangles at 1 and whose input B has no dangle constant.
MM_MODEL* dangle_model() {
    // The dangle constant is set without naming an input and belongs to the one added last, so
    // this call has to stay between A and B. Moved below B, it would give pin 1 the constant and
    // turn the table's expectations around.
    auto* m = new MM_MODEL("DCELL", 3, 0, 0);
    m->add_in_name("A", 0);
    m->set_dangle_constant(1);
    m->add_in_name("B", 0);
    m->add_out_name("Q", 0);
    return m;
}

struct ConnFixture : ModelFixture {
    Tmd_Design timing;
    // Hangs one timing reference on the pin, in a group of its own: the counter is raised before
    // use, so the names run G1, G2 and so on and no two references share a group.
    void give_tsref(MM_PIN* pin) {
        auto* ref = new MM_TSREF(pin);
        timing.attach(timing.newGroup(("G" + std::to_string(++groups)).c_str()), ref);
        nug->get_nugget(pin)->add_tsref(ref);
    }
    int groups = 0;
};

} // namespace

// Every row gets a fresh fixture, so marks and references cannot leak from one case into the next;
// only the cell model is shared. A row passes when the pin has lost its signal exactly where
// expected, and its timing reference along with it.
TEST(TrimExtraneousConnections, Table) {
    const struct {
        const char* what;
        int pin; // 0: A (dangles at 1), 1: B
        Val value;
        const char* setup; // "reconfig", "no_constant_propagate", "redundant", "no_trim",
                           // "inverted", ""
        bool disconnected;
    } rows[] = {
        {"A at its dangle value", 0, Val::V1, "", true},
        {"A at the other value", 0, Val::V0, "", false},
        // An inverted pin gives the frag the other constant; it stays connected either way.
        {"A inverted at its dangle value", 0, Val::V1, "inverted", false},
        {"A inverted at the other value", 0, Val::V0, "inverted", false},
        {"A inverted and floating", 0, Val::Z, "inverted", true},
        {"A at its dangle value, reconfig frag", 0, Val::V1, "reconfig", false},
        {"A at its dangle value, no constant propagation", 0, Val::V1, "no_constant_propagate",
         false},
        {"A floating, reconfig frag", 0, Val::Z, "reconfig", true},
        {"A redundant, reconfig frag", 0, Val::Any, "reconfig redundant", true},
        {"B without dangle constant at 1", 1, Val::V1, "", false},
        {"B floating", 1, Val::Z, "", true},
        {"B redundant", 1, Val::Any, "redundant", true},
        {"B floating, no_trim frag", 1, Val::Z, "no_trim", false},
    };
    MM_MODEL* model = dangle_model();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ConnFixture fx;
        MM_FRAG* f = fx.cell("F", model);
        MM_SIG* s = fx.valued("s", row.value);
        MM_PIN* pin = fx.in(f, row.pin);
        fx.connect(pin, s);
        // Each pin starts with exactly one reference, so a count of 0 or 1 afterwards shows
        // whether the trim took it away.
        fx.give_tsref(pin);
        const std::string setup = row.setup;
        // These two words are searched for, so "reconfig redundant" sets both marks. The remaining
        // words are compared with the whole string and cannot be combined.
        if (setup.find("reconfig") != std::string::npos)
            fx.fn(f)->set_reconfig();
        // The redundant rows use a signal of unknown value, so this mark is the only thing that
        // can cut the pin, not a constant.
        if (setup.find("redundant") != std::string::npos)
            pin->set_redundant(fx.fn(f), 1);
        if (setup == "no_constant_propagate")
            fx.nug->get_nugget(s)->set_no_constant_propagate();
        if (setup == "no_trim")
            fx.fn(f)->set_no_trim();
        // The inversion sits on the pin's nugget and leaves the value of the signal as the row
        // gave it.
        if (setup == "inverted")
            fx.nug->get_nugget(pin)->toggle();
        fx.cct->trim_extraneous_connections(f);
        EXPECT_EQ(pin->get_sig() == nullptr, row.disconnected);
        EXPECT_EQ(pin->get_num_tsrefs(), row.disconnected ? 0 : 1);
    }
}

// The signal of a disconnected pin of unknown value learns that the pin no longer observes it.
TEST(TrimExtraneousConnections, AnUnknownSignalIsDeducedBackward) {
    ConnFixture fx;
    MM_FRAG* f = fx.cell("F", dangle_model());
    MM_SIG* s = fx.valued("s", Val::Any);
    // Cleared first, so that the mark found at the end can only come from the trim.
    fx.nug->get_nugget(s)->set_redundant(0);
    fx.connect(fx.in(f, 1), s);
    // B has no dangle constant and the signal is unknown, which leaves this mark as the reason to
    // disconnect. The pin is the only load given to s, so nothing else observes the signal
    // afterwards.
    fx.in(f, 1)->set_redundant(fx.fn(f), 1);
    fx.cct->trim_extraneous_connections(f);
    EXPECT_TRUE(s->is_redundant());
}

namespace {

// GBUF's input I registers the key "GCLK"; FF's input C dangles onto that resource.
struct GlobalFixture : ModelFixture {
    MM_MODEL* gbuf = global_model("GBUF", "I", "GCLK", nullptr);
    MM_MODEL* ff = global_model("FF", "C", nullptr, "GCLK");
    MM_MODEL* gbuf2 = global_model("GBUF2", "I", "GSR", nullptr);
    MM_MODEL* ff2 = global_model("FF2", "R", nullptr, "GSR");

    // Builds a cell with one input and one output. Either key may be null, meaning none; both are
    // set before the output is added, while the input is still the latest pin.
    static MM_MODEL* global_model(const char* type, const char* in, const char* global,
                                  const char* dangle) {
        auto* m = new MM_MODEL(type, 2, 0, 0);
        m->add_in_name(in, 0);
        if (global)
            m->set_global_key(global);
        if (dangle)
            m->set_dangle_key(dangle);
        m->add_out_name("O", 0);
        return m;
    }
    // Returns the input pin and not the frag, so a test can compare its signal before and after
    // the trim.
    MM_PIN* load(const char* name, MM_MODEL* m, MM_SIG* s) {
        MM_FRAG* f = cell(name, m);
        connect(in(f, 0), s);
        return in(f, 0);
    }
};

std::string warning_for(const char* pin, const char* frag, const char* sig) {
    return std::string("The ") + pin + " pin on " + frag + " has driving signal '" + sig +
           "'.  Redundant connections of signal '" + sig +
           "' to other symbols have been removed.  See the following warnings for more "
           "details.\n";
}

} // namespace

// One signal feeds six pins under two keys. For GCLK, g stays while f1 and f2 go; for GSR, g2
// stays while r1 goes. Three pins are cut but only two warnings appear, one for each key.
TEST(TrimGlobalConnections, OneWarningPerKeyAndInversionMismatchStays) {
    GlobalFixture fx;
    MM_SIG* s = fx.sig("clk");
    MM_PIN* g = fx.load("g", fx.gbuf, s);
    MM_PIN* f1 = fx.load("f1", fx.ff, s);
    MM_PIN* f2 = fx.load("f2", fx.ff, s);
    MM_PIN* f3 = fx.load("f3", fx.ff, s);
    // f3 now differs from g in its inversion, so the global resource would not bring it the same
    // value and its connection has to stay.
    fx.invert(f3);
    MM_PIN* g2 = fx.load("g2", fx.gbuf2, s);
    MM_PIN* r1 = fx.load("r1", fx.ff2, s);
    Port_MsgCapture cap;
    fx.cct->trim_global_connections(s);
    EXPECT_EQ(
        cap.get_texts(Port_MsgLevel::Warning),
        (std::vector<std::string>{warning_for("I", "g", "clk"), warning_for("I", "g2", "clk")}));
    EXPECT_EQ(f1->get_sig(), nullptr);
    EXPECT_EQ(f2->get_sig(), nullptr);
    EXPECT_EQ(f3->get_sig(), s);
    EXPECT_EQ(r1->get_sig(), nullptr);
    EXPECT_EQ(g->get_sig(), s);
    EXPECT_EQ(g2->get_sig(), s);
}

TEST(TrimGlobalConnections, NoGlobalLoadChangesNothing) {
    GlobalFixture fx;
    MM_SIG* s = fx.sig("s");
    // A pin that dangles onto GCLK is not enough: no load of s registers the key, so f1 must keep
    // its connection.
    MM_PIN* f1 = fx.load("f1", fx.ff, s);
    Port_MsgCapture cap;
    fx.cct->trim_global_connections(s);
    EXPECT_EQ(f1->get_sig(), s);
    EXPECT_TRUE(cap.get_texts(Port_MsgLevel::Warning).empty());
}

// The earliest live registration answers; a destroyed registrant is never returned.
TEST(TrimGlobalConnections, EarliestLiveRegistrantAnswers) {
    GlobalFixture fx;
    MM_SIG* a = fx.sig("a");
    fx.load("first", fx.gbuf, a);
    // This first trim registers the input of "first" under GCLK. Nothing else loads the signal a.
    fx.cct->trim_global_connections(a);

    MM_SIG* b = fx.sig("b");
    fx.load("second", fx.gbuf, b);
    fx.load("f1", fx.ff, b);
    {
        Port_MsgCapture cap;
        fx.cct->trim_global_connections(b);
        // The warning names "first", which is not even connected to b, because it was registered
        // before "second".
        EXPECT_EQ(cap.get_texts(Port_MsgLevel::Warning),
                  std::vector<std::string>{warning_for("I", "first", "b")});
    }
    // Removing the frag destroys the registered pin, so "second" is now the earliest one alive.
    fx.nug->remove_frag(fx.cct->find_frag_by_name("first"));
    // The trim before has already cut f1, so a new load is needed for a warning to appear.
    fx.load("f2", fx.ff, b);
    {
        Port_MsgCapture cap;
        fx.cct->trim_global_connections(b);
        EXPECT_EQ(cap.get_texts(Port_MsgLevel::Warning),
                  std::vector<std::string>{warning_for("I", "second", "b")});
    }
    // The registrations outlive their circuit's other signals, but not their pins.
    delete fx.cct;
    fx.cct = new MM_CCT(fx.factory);
    // The old nugget went with the deleted circuit, so the fixture's pointer has to be fetched
    // again before any helper uses it. The models belong to no circuit here and are used again.
    fx.nug = fx.cct->get_nugget(fx.cct);
    MM_SIG* c = fx.sig("c");
    fx.load("third", fx.gbuf, c);
    fx.load("f3", fx.ff, c);
    Port_MsgCapture cap;
    fx.cct->trim_global_connections(c);
    EXPECT_EQ(cap.get_texts(Port_MsgLevel::Warning),
              std::vector<std::string>{warning_for("I", "third", "c")});
}

// A look-up table is compacted instead: an input its function does not use goes.
TEST(TrimExtraneousConnections, ALookUpTableIsCompacted) {
    ConnFixture fx;
    // The function reads only <0> of its two inputs, so input 1 can go. The frag is made outside
    // the fixture's helpers and therefore has to be named and added by hand.
    MM_FRAG* lut = MM_CCT::create_lut_frag(2, "<0>");
    fx.name_frag(lut, "L");
    fx.nug->add_frag(lut);
    MM_SIG* a = fx.valued("a", Val::Any);
    MM_SIG* b = fx.valued("b", Val::Any);
    fx.connect(fx.in(lut, 0), a);
    fx.connect(fx.in(lut, 1), b);
    fx.cct->trim_extraneous_connections(lut);
    EXPECT_EQ(lut->get_num_in_pins(), 1);
    // The input that is used keeps index 0 and its signal, while b loses its only load.
    EXPECT_EQ(fx.in(lut, 0)->get_sig(), a);
    EXPECT_EQ(b->get_num_load_pins(), 0);
}
