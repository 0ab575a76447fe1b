// The mapping stages, run as commands, on small dumps of the shipped cells
// (tests/tasks/data): two-way pads, tristate and open-drain buses, flip-flop
// controls, undriven output pads, no_clip signals and BUFINV annotations that go
// through a dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "basmamgr.h"
#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "sig_values.h"
#include "test_files.h"

namespace {

const std::string data_dir = KOR_SOURCE_DIR "/tests/tasks/data/";

struct CellStages {
    MA_MAPMGR mapmgr;
    MM_FACTORY* factory;
    MM_CCT* cct;

    // The first factory of the process reads the shipped library.
    explicit CellStages(const char* dump) {
        unsetenv("KOR_DEVICE_PATH");
        factory = new MM_FACTORY;
        cct = read(data_dir + dump);
    }
    ~CellStages() {
        delete cct;
        delete factory;
    }
    MM_CCT* read(const std::string& path) {
        auto* c = new MM_CCT(factory);
        c->read_mmm(path.c_str(), static_cast<Qdh_PrimDesign*>(nullptr));
        return c;
    }
    // Runs each command on the circuit; fails the test when one fails.
    void run(MM_CCT* c, std::initializer_list<const char*> commands, const std::string& rest = "") {
        for (const char* command : commands) {
            const std::string line =
                std::string(command) + " " + std::to_string(c->get_tag()) + rest;
            EXPECT_EQ(mapmgr.eval_script(line.c_str()), 0) << line;
        }
    }
    void run(std::initializer_list<const char*> commands) { run(cct, commands); }
    MM_SIG* sig(const char* name) { return cct->find_sig_by_name(name); }
    MM_PIN* pin(const char* frag, const char* name) {
        MM_FRAG* f = cct->find_frag_by_name(frag);
        return f ? f->find_in_pin_by_name(name) : nullptr;
    }
    // Written to a file and read back into a new circuit, which the fixture keeps.
    void reload(const char* name) {
        const std::string path = kor_test::shared_temp_path(name);
        cct->write_mmm(path.c_str());
        delete cct;
        cct = read(path);
    }
};

std::string driver_names(MM_SIG* s) {
    std::string t;
    for (MM_PIN* p : mm_drive_pins(s))
        t += std::string(t.empty() ? "" : " ") + p->get_frag()->get_name();
    return t;
}

} // namespace

// What the board puts on a two-way pad gives way to the design's own driver: no bus
// error, the always-enabled constant stays on its pad's net and keeps driving it.
TEST(CellStages, TwoWayPadsGiveWayToTheDesignsDrivers) {
    CellStages t("two_way_pads.mmm");
    Port_MsgCapture capture;
    t.run({"simulate_cct"});
    EXPECT_EQ(kor_test::may_values(t.sig("p1")), "01Z");
    EXPECT_EQ(kor_test::may_values(t.sig("p2")), "1");
    t.run({"trim", "gather_constants", "push_bufinv"});
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Error), std::vector<std::string>{});
    ASSERT_NE(t.sig("p2"), nullptr);
    EXPECT_EQ(driver_names(t.sig("p2")), "ob bp2");
    EXPECT_EQ(t.pin("bp2", "SNK")->get_sig(), t.sig("p2"));
    EXPECT_EQ(kor_test::may_values(t.sig("p2")), "1");
}

// An inverted clear on the constant 0 clears, an inverted enable on the constant 1
// disables: both pins keep their constants.
TEST(CellStages, InvertedControlPinsKeepTheirConstants) {
    CellStages t("inverted_controls.mmm");
    t.run({"simulate_cct", "trim", "gather_constants"});
    MM_PIN* clr = t.pin("ff1", "CLR");
    MM_PIN* ce = t.pin("ff2", "CE");
    ASSERT_NE(clr->get_sig(), nullptr);
    ASSERT_NE(ce->get_sig(), nullptr);
    EXPECT_TRUE(clr->get_sig()->is_stuck_at_0() && clr->is_inverted());
    EXPECT_TRUE(ce->get_sig()->is_stuck_at_1() && ce->is_inverted());
}

// The open-drain buffers are no wires on a bus with other drivers: pushing leaves
// them, and the two input pads stay apart.
TEST(CellStages, OpenDrainBuffersStayOnTheirBus) {
    CellStages t("opendrain_bus.mmm");
    Port_MsgCapture capture;
    t.run({"simulate_cct", "trim", "push_bufinv"});
    EXPECT_EQ(capture.get_texts(Port_MsgLevel::Error), std::vector<std::string>{});
    EXPECT_EQ(driver_names(t.sig("bus")), "od0 od1 pu");
    ASSERT_NE(t.pin("od0", "I"), nullptr);
    ASSERT_NE(t.pin("od1", "I"), nullptr);
    MM_SIG* a = t.pin("od0", "I")->get_sig();
    MM_SIG* b = t.pin("od1", "I")->get_sig();
    ASSERT_NE(a, b);
    EXPECT_EQ(a->get_num_drive_pins(), 1);
    EXPECT_EQ(b->get_num_drive_pins(), 1);
}

// An output pad reads its signal even when nothing drives it: the constant a
// trimmed frag left behind, or a value from outside.
TEST(CellStages, OutputPadsKeepUndrivenSignals) {
    CellStages t("opad_undriven.mmm");
    t.run({"simulate_cct", "trim", "simulate_cct", "trim"});
    for (const char* name : {"k", "x"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(t.sig(name), nullptr);
        EXPECT_FALSE(t.sig(name)->is_redundant());
    }
    EXPECT_EQ(t.pin("pad_k", "SNK")->get_sig(), t.sig("k"));
    EXPECT_EQ(t.pin("pad_x", "SNK")->get_sig(), t.sig("x"));
}

// Pushing never removes a no_clip signal, so trimming still keeps what drives it.
TEST(CellStages, PushingKeepsANoClipSignal) {
    CellStages t("noclip_push.mmm");
    t.run({"simulate_cct", "push_bufinv", "trim"});
    ASSERT_NE(t.sig("n1"), nullptr);
    EXPECT_EQ(driver_names(t.sig("n1")), "t");
    EXPECT_EQ(t.cct->find_frag_by_name("buf"), nullptr);
}

// A BUFINV annotation read from a dump is bound both ways: trimming its signal files
// it as REMOVED instead of leaving it on a deleted signal (a use after free when
// written), and a second push onto the signal joins it instead of adding another.
TEST(CellStages, ABufinvAnnotationFollowsItsSignalThroughADump) {
    CellStages t("bufinv_reload.mmm");
    t.run({"simulate_cct", "push_bufinv"});
    ASSERT_NE(t.sig("m"), nullptr);
    ASSERT_NE(t.sig("m")->get_anno(), nullptr);
    t.reload("kor_bufinv_reload");
    ASSERT_NE(t.sig("m")->get_anno(), nullptr);
    t.run({"simulate_cct", "trim"});
    EXPECT_EQ(t.sig("m"), nullptr);
    const std::string path = kor_test::shared_temp_path("kor_bufinv_trimmed");
    t.cct->write_mmm(path.c_str());
    EXPECT_EQ(kor_test::read_all(path).find("MM_ANNO_BUFINV_SIGS"), std::string::npos);
}

TEST(CellStages, ASecondPushJoinsTheAnnotationReadFromADump) {
    CellStages t("bufinv_second_push.mmm");
    t.run({"simulate_cct", "push_bufinv"});
    t.reload("kor_bufinv_second");
    t.run({"simulate_cct"});
    t.run(t.cct, {"add_buffer"}, " a 1 bb");
    t.run(t.cct, {"push_forward"}, " bb");
    MM_SIG* a = t.sig("a");
    int bound = 0;
    for (MM_ANNO* anno : mm_annos(t.cct))
        bound += anno->get_bufinv_sig() == a ? 1 : 0;
    EXPECT_EQ(bound, 1);
    ASSERT_NE(a->get_anno(), nullptr);
    EXPECT_EQ(a->get_anno()->get_bufinv_sig(), a);
}
