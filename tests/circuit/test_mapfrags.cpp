// The shipped cell-model library data/mapfrags.qda: the models the frag
// creators and the pseudo logic name, their pins and keys, and how a few of
// them simulate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "basmmdoodle.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "pm/pm.h"
#include "sig_values.h"

namespace {

// One pin of a model: its name, side, no-toggle mark and the keys of an input.
struct PIN_ROW {
    // Not owned: the row keeps only the pointer, so the name must be a literal or have static
    // storage, because rows are copied into the test parameters and read later.
    const char* name;
    bool output;
    bool no_toggle = false;
    // 0 or 1 names the one constant for which is_dangle_constant must be true; with -1 it must be
    // false for both.
    int dangle = -1; // -1: none
    // EXPECT_STREQ takes two null pointers as equal, so null here requires that the model has no
    // such key; an empty string would not match.
    const char* tie = nullptr;
    const char* err = nullptr;
};

struct MODEL_ROW {
    // Owns its text, unlike the pin names, because storage_rows and rows build it from
    // temporaries.
    std::string type;
    std::vector<PIN_ROW> pins; // inputs and outputs as the model lists them
    bool weak_0 = false;
    bool weak_1 = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the type name for a
// parameter instead of its raw bytes.
void PrintTo(const MODEL_ROW& row, std::ostream* os) {
    *os << row.type;
}

const PIN_ROW I{"I", false}, E{"E", false}, O{"O", true};
const PIN_ROW SNK{"SNK", false, true}, SRC{"SRC", true, true};

// Builds 2 * 2 * 2 * 2 * 2 = 32 rows, one for each mix of kind, optional C, P and E letters and
// init value. A letter in the name adds its pin: FDCE_I0 has D, CE, CLK, CLR and Q, while FD_I0
// has just D, CLK and Q.
std::vector<MODEL_ROW> storage_rows() {
    std::vector<MODEL_ROW> rows;
    for (const char* kind : {"FD", "LD"})
        for (const char* c : {"", "C"})
            for (const char* p : {"", "P"})
                for (const char* e : {"", "E"})
                    for (const char* init : {"0", "1"}) {
                        char type[32];
                        std::snprintf(type, sizeof type, "%s%s%s%s_I%s", kind, c, p, e, init);
                        MODEL_ROW row{type, {{"D", false, false, -1, nullptr, "WARN"}}};
                        // The order of these pushes is the expected input order, since the test
                        // matches pins by index: CE goes before CLK, and PRE before CLR.
                        if (*e)
                            row.pins.push_back({"CE", false, false, 1, "VCC"});
                        row.pins.push_back({"CLK", false, false, -1, nullptr, "ERROR"});
                        if (*p)
                            row.pins.push_back({"PRE", false, false, 0, "GND"});
                        if (*c)
                            row.pins.push_back({"CLR", false, false, 0, "GND"});
                        row.pins.push_back({"Q", true});
                        rows.push_back(row);
                    }
    return rows;
}

std::vector<MODEL_ROW> rows() {
    std::vector<MODEL_ROW> rows = {
        {"IBUF", {I, O}},
        {"OBUF", {I, O}},
        {"CLKBUF", {I, O}},
        {"OBUFT", {I, E, O}},
        {"TBUF", {I, E, O}},
        {"TBUF_W1", {I, E, O}, false, true},
        {"PULLUP", {O}, false, true},
        {"PULLDOWN", {O}, true, false},
        {"IPAD", {SNK, SRC}},
        {"OPAD", {SNK, SRC}},
        {"UPAD", {SNK, SRC}, true, true},
        {"BIPAD", {SNK, SRC}, true, true},
    };
    // 4 to 8 address bits give ROM16X1 to ROM256X1; for bits = 5 the name is ROM32X1 and the
    // inputs are A0 to A4.
    for (int bits = 4; bits <= 8; ++bits) {
        MODEL_ROW rom{"ROM" + std::to_string(1 << bits) + "X1", {}};
        // Static because the pins keep c_str() pointers into these strings after rows() has
        // returned.
        static std::vector<std::string> names = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"};
        for (int i = 0; i < bits; ++i)
            rom.pins.push_back({names[i].c_str(), false, false, -1, nullptr, "ERROR"});
        rom.pins.push_back(O);
        rows.push_back(rom);
    }
    for (const MODEL_ROW& row : storage_rows())
        rows.push_back(row);
    return rows;
}

class ShippedModel : public ::testing::TestWithParam<MODEL_ROW> {
protected:
    // Runs before each parameter's test. The variable is cleared first so that the library lookup
    // doesn't depend on the caller's environment.
    void SetUp() override {
        unsetenv("KOR_DEVICE_PATH");
        new MM_FACTORY; // reads the library; stays registered
    }
};

TEST_P(ShippedModel, PinsKeysAndMarks) {
    const MODEL_ROW& row = GetParam();
    MM_MODEL* model = MM_MODEL::find_model(row.type.c_str());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->is_weak_0(), row.weak_0);
    EXPECT_EQ(model->is_weak_1(), row.weak_1);
    // Inputs and outputs are counted apart, because the model indexes each side from 0: for
    // FDCE_I0, CLR is input 3 and Q is output 0.
    unsigned short in = 0, out = 0;
    for (const PIN_ROW& pin : row.pins) {
        if (pin.output) {
            // ASSERT leaves the test when the model has too few pins, so the accessors below never
            // get an index past the end.
            ASSERT_LT(out, model->get_num_out());
            EXPECT_STREQ(model->get_out_name(out), pin.name);
            EXPECT_EQ(model->no_toggle_out(out), pin.no_toggle) << pin.name;
            ++out;
            continue;
        }
        ASSERT_LT(in, model->get_num_in());
        EXPECT_STREQ(model->get_in_name(in), pin.name);
        EXPECT_EQ(model->no_toggle_in(in), pin.no_toggle) << pin.name;
        EXPECT_EQ(model->is_dangle_constant(in, 1), pin.dangle == 1) << pin.name;
        EXPECT_EQ(model->is_dangle_constant(in, 0), pin.dangle == 0) << pin.name;
        EXPECT_STREQ(model->get_dangle_tie_key(in), pin.tie) << pin.name;
        EXPECT_STREQ(model->get_dangle_err_key(in), pin.err) << pin.name;
        ++in;
    }
    // The loop only sees expected pins; comparing the totals also catches extra ones in the model.
    EXPECT_EQ(model->get_num_in(), in);
    EXPECT_EQ(model->get_num_out(), out);
}

// GoogleTest allows only letters, digits and underscores in a parameter name and needs each to be
// unique; the model types meet both rules.
INSTANTIATE_TEST_SUITE_P(Library, ShippedModel, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.type; });

TEST(ShippedLibrary, HoldsExactlyTheNamedModels) {
    unsetenv("KOR_DEVICE_PATH");
    // Only the growth is compared, so models registered earlier in the same process don't count.
    std::int32_t before = MM_MODEL::get_num_models();
    new MM_FACTORY;
    EXPECT_EQ(MM_MODEL::get_num_models() - before, static_cast<std::int32_t>(rows().size()));
    // 12 listed models + 5 ROMs + 32 storage models = 49. The fixed number also catches a row lost
    // from the table and the library together.
    EXPECT_EQ(rows().size(), 49u);
}

TEST(ShippedLibrary, IsFoundInTheSourceTreeWithoutDevicePath) {
    unsetenv("KOR_DEVICE_PATH");
    PM_SPEC spec(nullptr, 2);
    const char* path = spec.find_file(1, "mapfrags.qda", 0, -1);
    ASSERT_NE(path, nullptr);
    // Canonical paths resolve symbolic links and dot segments, so two spellings of the same file
    // compare equal.
    EXPECT_EQ(std::filesystem::canonical(path),
              std::filesystem::canonical(std::string(KOR_SOURCE_DIR) + "/data/mapfrags.qda"));
}

TEST(ShippedLibrary, SimulatesOnAScratchCircuit) {
    unsetenv("KOR_DEVICE_PATH");
    new MM_FACTORY;
    MM_DOODLE_CCT doodle;
    // Makes a named signal driven by the single output pin of a LUT frag that holds the given
    // value. The frag and its signal share the name.
    auto constant = [&](const char* name, const char* value) {
        MM_SIG* s = doodle.add_sig(name);
        doodle.connect(doodle.add_lut_frag(name, 0, value)->get_single_out_pin(), s, 0);
        return s;
    };
    MM_SIG* one = constant("one", "1");
    MM_SIG* zero = constant("zero", "0");

    MM_FRAG* ibuf = doodle.add_model_frag("ib", "IBUF", nullptr);
    MM_SIG* ib_out = doodle.add_sig("ib_out");
    doodle.connect(ibuf->find_in_pin_by_name("I"), one, 0);
    doodle.connect(ibuf->find_out_pin_by_name("O"), ib_out, 0);

    // The data input is 1 while the enable is 0, so a buffer that ignored E would show 1 instead
    // of the expected Z.
    MM_FRAG* tbuf = doodle.add_model_frag("tb", "TBUF", nullptr);
    MM_SIG* tb_out = doodle.add_sig("tb_out");
    doodle.connect(tbuf->find_in_pin_by_name("I"), one, 0);
    doodle.connect(tbuf->find_in_pin_by_name("E"), zero, 0);
    doodle.connect(tbuf->find_out_pin_by_name("O"), tb_out, 0);

    // PULLUP has no inputs, so the 1 expected on its signal can come only from the model itself.
    MM_FRAG* pullup = doodle.add_model_frag("pu", "PULLUP", nullptr);
    MM_SIG* pulled = doodle.add_sig("pulled");
    doodle.connect(pullup->find_out_pin_by_name("O"), pulled, 0);

    // Everything must be connected before this call, as the checks below read the values it leaves
    // on the signals.
    doodle.simulate();
    EXPECT_EQ(kor_test::may_values(ib_out), "1");
    EXPECT_EQ(kor_test::may_values(tb_out), "Z");
    EXPECT_EQ(kor_test::may_values(pulled), "1");
}

} // namespace
