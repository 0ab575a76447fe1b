// The tie-off pass, evaluated in a map manager over circuits of cell models
// registered in C++.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basmamgr.h"
#include "basmmanno.h"
#include "basmmwalk.h"
#include "model_fixture.h"
#include "port/port_msg.h"

using ::testing::ExitedWithCode;

namespace {

struct TieFixture : ModelFixture {
    MA_MAPMGR mapmgr;

    // The status and the texts the run issued without a message object (its traces,
    // which reach stdout only with KOR_DEBUG set).
    std::pair<int, std::string> tie_off() {
        Port_MsgCapture cap(false); // a fatal message must still reach a death test
        int status = mapmgr.eval_script(("tie_off " + std::to_string(cct->get_tag())).c_str());
        std::string texts;
        for (const Port_MsgRecord& rec : cap.get_records())
            if (rec.unit.empty())
                texts += rec.text;
        return {status ? 1 : 0, texts};
    }
    // A model, registered once per process, with tie keys given as "name=KEY".
    static MM_MODEL* model(const char* type, std::vector<std::string> ins) {
        if (MM_MODEL* m = MM_MODEL::find_model(type))
            return m;
        auto* m = new MM_MODEL(type, static_cast<unsigned short>(ins.size() + 1), 0, 0);
        for (const std::string& in : ins) {
            auto eq = in.find('=');
            m->add_in_name(in.substr(0, eq).c_str(), 0);
            if (eq != std::string::npos)
                m->set_dangle_tie_key(in.substr(eq + 1).c_str());
        }
        m->add_out_name("Q", 0);
        return m;
    }
    // A cell of the model with the named inputs on driven signals and Q on an observed one.
    MM_FRAG* cell_of(const char* name, const char* type, std::vector<std::string> ins,
                     std::vector<std::string> connected) {
        MM_FRAG* f = cell(name, model(type, ins));
        for (const std::string& pin : connected) {
            MM_SIG* s = cct->find_sig_by_name(pin.c_str());
            connect(f->find_in_pin_by_name(pin.c_str()), s ? s : valued(pin.c_str(), Val::Any));
        }
        MM_SIG* q = sig((std::string(name) + "_q").c_str());
        set_no_clip(q);
        connect(out(f), q);
        return f;
    }
    MM_FRAG* ff(const char* name) {
        return cell_of(name, "FDCE", {"D", "CE=VCC", "C"}, {"D", "C"});
    }
    std::vector<std::string> frag_names() {
        std::vector<std::string> names;
        for (MM_FRAG* f : mm_frags(cct))
            names.push_back(f->get_name());
        return names;
    }
    // The signal on the frag's input pin, looked up again by name.
    MM_PIN* pin(const char* frag, const char* pin) {
        return cct->find_frag_by_name(frag)->find_in_pin_by_name(pin);
    }
};

} // namespace

TEST(TieOff, VccOnAnUnconnectedClockEnable) {
    TieFixture t;
    t.ff("ff1")->set_config("INIT:R");
    EXPECT_EQ(t.tie_off(), std::make_pair(0, std::string("Trimming Constant frag: ff1_CE_tie \n")));
    MM_FRAG* ff1 = t.cct->find_frag_by_name("ff1");
    ASSERT_NE(ff1, nullptr);
    EXPECT_STREQ(ff1->get_config(), "INIT:R");
    MM_SIG* tie = t.pin("ff1", "CE")->get_sig();
    ASSERT_NE(tie, nullptr);
    EXPECT_STREQ(tie->get_name(), "ff1_CE_tiesig");
    EXPECT_TRUE(tie->is_stuck_at_1());
    EXPECT_FALSE(t.pin("ff1", "CE")->is_inverted());
    EXPECT_EQ(tie->get_num_drive_pins(), 0) << "the constant table was trimmed";
    EXPECT_EQ(t.frag_names(), std::vector<std::string>{"ff1"});
    EXPECT_STREQ(t.pin("ff1", "D")->get_sig()->get_name(), "D");
    EXPECT_CCT_OK(t.cct);
}

TEST(TieOff, GndInvGivesConstantZeroAndAnInvertedPin) {
    TieFixture t;
    t.cell_of("g", "GI", {"A", "X=GND_INV"}, {"A"});
    EXPECT_EQ(t.tie_off().first, 0);
    MM_PIN* x = t.pin("g", "X");
    ASSERT_NE(x->get_sig(), nullptr);
    EXPECT_STREQ(x->get_sig()->get_name(), "g_X_tiesig");
    EXPECT_TRUE(x->get_sig()->is_stuck_at_0());
    EXPECT_TRUE(x->is_inverted());
    EXPECT_CCT_OK(t.cct);
}

// Each key ties its pin to its constant, through an inverted pin for the _INV keys; a
// pin that was inverted while it dangled keeps seeing what the key says, through the
// opposite constant.
TEST(TieOff, EachKeyGivesWhatThePinSeesWhateverItsInversion) {
    TieFixture t;
    const std::vector<std::string> keys = {"A=VCC", "B=VCC_INV", "C=GND", "D=GND_INV"};
    t.cell_of("k", "KEYS", keys, {});
    MM_FRAG* kinv = t.cell_of("kinv", "KEYS", keys, {});
    for (std::int32_t i = 0; i < kinv->get_num_in_pins(); ++i)
        t.invert(kinv->get_in_pin_by_count(i));
    EXPECT_EQ(t.tie_off().first, 0);
    // What the pin sees: its constant, complemented by its inversion.
    struct Row {
        const char* frag;
        const char* pin;
        bool sees_one, inverted;
    };
    for (const Row& row :
         {Row{"k", "A", true, false}, Row{"k", "B", false, true}, Row{"k", "C", false, false},
          Row{"k", "D", true, true}, Row{"kinv", "A", true, true}, Row{"kinv", "B", false, false},
          Row{"kinv", "C", false, true}, Row{"kinv", "D", true, false}}) {
        SCOPED_TRACE(std::string(row.frag) + " " + row.pin);
        MM_PIN* p = t.pin(row.frag, row.pin);
        ASSERT_NE(p->get_sig(), nullptr);
        EXPECT_EQ(p->is_inverted() != 0, row.inverted);
        const bool one = row.sees_one != row.inverted;
        EXPECT_TRUE(one ? p->get_sig()->is_stuck_at_1() : p->get_sig()->is_stuck_at_0());
    }
    EXPECT_CCT_OK(t.cct);
}

// The shipped flip-flops and latches tie a dangling CE to VCC and a dangling PRE or CLR
// to GND: inverted or not, each such pin keeps seeing its dangle value (the value it saw
// unconnected), so a clear stays off and an enable on.
TEST(TieOff, ShippedControlsKeepSeeingTheirDangleValue) {
    TieFixture t;
    ASSERT_EQ(t.mapmgr.eval_script("create_factory"), 0);
    struct Row {
        std::string frag;
        const char* pin;
        bool inverted, sees_one;
    };
    std::vector<Row> rows;
    for (const char* type : {"FDCPE_I0", "LDCPE_I0"})
        for (const auto& [pin, sees_one] : {std::pair{"CE", true}, {"PRE", false}, {"CLR", false}})
            for (bool inverted : {false, true}) {
                std::vector<std::string> others = {"D", "CLK"};
                for (const char* other : {"CE", "PRE", "CLR"})
                    if (std::string(other) != pin)
                        others.push_back(other);
                const std::string name =
                    std::string(type) + "_" + pin + (inverted ? "_inverted" : "");
                MM_PIN* p = t.cell_of(name.c_str(), type, {}, others)->find_in_pin_by_name(pin);
                ASSERT_TRUE(p->get_frag()->get_model()->is_dangle_constant(p->get_idx(), sees_one))
                    << name;
                if (inverted)
                    t.invert(p);
                rows.push_back({name, pin, inverted, sees_one});
            }
    EXPECT_EQ(t.tie_off().first, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frag);
        MM_PIN* p = t.pin(row.frag.c_str(), row.pin);
        ASSERT_NE(p->get_sig(), nullptr);
        EXPECT_EQ(p->is_inverted() != 0, row.inverted);
        const bool one = row.sees_one != row.inverted;
        EXPECT_TRUE(one ? p->get_sig()->is_stuck_at_1() : p->get_sig()->is_stuck_at_0());
    }
    EXPECT_CCT_OK(t.cct);
}

TEST(TieOff, TwoDanglingPinsInOneRewrite) {
    TieFixture t;
    t.cell_of("two", "TWO", {"A=VCC", "B=GND", "C"}, {"C"});
    EXPECT_EQ(t.tie_off().second,
              "Trimming Constant frag: two_A_tie \nTrimming Constant frag: two_B_tie \n");
    EXPECT_TRUE(t.pin("two", "A")->get_sig()->is_stuck_at_1());
    EXPECT_TRUE(t.pin("two", "B")->get_sig()->is_stuck_at_0());
    EXPECT_EQ(t.frag_names(), std::vector<std::string>{"two"});
    EXPECT_CCT_OK(t.cct);
}

TEST(TieOff, AnAnnotationGroupComesBackWhole) {
    TieFixture t;
    MM_FRAG* ff1 = t.ff("ff1");
    MM_FRAG* a1 = t.cell_of("a1", "FDCE", {"D", "CE=VCC", "C"}, {"D", "CE", "C"});
    MM_FRAG* a2 = t.cell_of("a2", "FDCE", {"D", "CE=VCC", "C"}, {"D", "CE", "C"});
    auto* group = new MM_ANNO(static_cast<signed char>(0));
    for (MM_FRAG* f : {ff1, a1, a2})
        group->add_frag(f);
    t.add_anno(group);
    EXPECT_EQ(t.tie_off().first, 0);
    auto names = t.frag_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a1", "a2", "ff1"}));
    EXPECT_STREQ(t.pin("ff1", "CE")->get_sig()->get_name(), "ff1_CE_tiesig");
    EXPECT_STREQ(t.pin("a1", "CE")->get_sig()->get_name(), "CE");
    EXPECT_CCT_OK(t.cct);
}

TEST(TieOff, NothingToTieChangesNothing) {
    TieFixture t;
    t.cell_of("ff1", "FDCE", {"D", "CE=VCC", "C"}, {"D", "CE", "C"});
    t.cell_of("g", "GI", {"A", "X=GND_INV"}, {"A", "X"});
    const std::int32_t frags = t.cct->get_num_frags();
    const std::int32_t sigs = t.cct->get_num_sigs();
    const std::int32_t max_tag = t.cct->get_max_frag_tag();
    EXPECT_EQ(t.tie_off(), std::make_pair(0, std::string()));
    EXPECT_EQ(t.cct->get_num_frags(), frags);
    EXPECT_EQ(t.cct->get_num_sigs(), sigs);
    EXPECT_EQ(t.cct->get_max_frag_tag(), max_tag);
    EXPECT_EQ(t.mapmgr.eval_script("tie_off 0"), 1);
}

TEST(TieOff, AnUnknownKeyEndsTheRun) {
    EXPECT_EXIT(
        {
            TieFixture t;
            t.cell_of("p", "PU", {"A=PULLUP"}, {});
            t.tie_off();
        },
        ExitedWithCode(3), "Unknown tie-off value 'PULLUP'");
}

// Names the pass would make that the circuit already holds: the pass takes the
// next free name with a suffix, so the taken signal keeps its one driver and the
// tied pin reads a constant of its own.
TEST(TieOff, TakenNamesGetASuffix) {
    struct Case {
        const char* what;
        std::vector<const char*> taken_sigs;  // driven by a table from x, read by a table
        std::vector<const char*> taken_frags; // tables on x
        bool grouped; // the tables made here share ff1's annotation, a taken signal is inside it
        const char* tiesig;
        const char* tie;
    };
    const std::vector<Case> cases = {
        {"signal", {"ff1_CE_tiesig"}, {}, false, "ff1_CE_tiesig/1", "ff1_CE_tie"},
        {"signal and its first suffix",
         {"ff1_CE_tiesig", "ff1_CE_tiesig/1"},
         {},
         false,
         "ff1_CE_tiesig/2",
         "ff1_CE_tie"},
        {"constant table", {}, {"ff1_CE_tie"}, false, "ff1_CE_tiesig", "ff1_CE_tie/1"},
        {"complex frag", {}, {"COMPLEX_FRAG_ff1"}, false, "ff1_CE_tiesig", "ff1_CE_tie"},
        {"table moved along with the group",
         {},
         {"ff1_CE_tie"},
         true,
         "ff1_CE_tiesig",
         "ff1_CE_tie/1"},
        {"signal moved along with the group",
         {"ff1_CE_tiesig"},
         {},
         true,
         "ff1_CE_tiesig/1",
         "ff1_CE_tie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TieFixture t;
        MM_FRAG* ff1 = t.ff("ff1");
        MM_SIG* x = t.valued("x", Val::Any);
        std::vector<MM_FRAG*> taken;
        for (const char* name : c.taken_sigs) {
            MM_FRAG* inv = t.lut_frag((std::string("inv_") + name).c_str(), 1, "!<0>");
            t.connect(t.in(inv, 0), x);
            t.connect(t.out(inv), t.sig(name));
            MM_FRAG* load = t.lut_frag((std::string("use_") + name).c_str(), 1, "<0>");
            t.connect(t.in(load, 0), t.cct->find_sig_by_name(name));
            MM_SIG* o = t.sig((std::string("o_") + name).c_str());
            t.set_no_clip(o);
            t.connect(t.out(load), o);
            taken.insert(taken.end(), {inv, load});
        }
        for (const char* name : c.taken_frags) {
            MM_FRAG* f = t.lut_frag(name, 1, "!<0>");
            t.connect(t.in(f, 0), x);
            MM_SIG* o = t.sig((std::string("o_") + name).c_str());
            t.set_no_clip(o);
            t.connect(t.out(f), o);
            taken.push_back(f);
        }
        if (c.grouped) {
            auto* group = new MM_ANNO(static_cast<signed char>(0));
            group->add_frag(ff1);
            for (MM_FRAG* f : taken)
                group->add_frag(f);
            t.add_anno(group);
        }
        t.cct->simulate();
        EXPECT_EQ(t.tie_off(),
                  std::make_pair(0, "Trimming Constant frag: " + std::string(c.tie) + " \n"));
        MM_SIG* tie = t.pin("ff1", "CE")->get_sig();
        ASSERT_NE(tie, nullptr);
        EXPECT_STREQ(tie->get_name(), c.tiesig);
        EXPECT_TRUE(tie->is_stuck_at_1());
        EXPECT_EQ(tie->get_num_drive_pins(), 0);
        for (const char* name : c.taken_sigs) {
            MM_SIG* s = t.cct->find_sig_by_name(name);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->get_num_drive_pins(), 1) << name;
            EXPECT_EQ(s->get_num_load_pins(), 1) << name;
        }
        for (const char* name : c.taken_frags) {
            MM_FRAG* f = t.cct->find_frag_by_name(name);
            ASSERT_NE(f, nullptr) << name;
            EXPECT_EQ(t.in(f, 0)->get_sig(), t.cct->find_sig_by_name("x"));
        }
        EXPECT_CCT_OK(t.cct);
    }
}
