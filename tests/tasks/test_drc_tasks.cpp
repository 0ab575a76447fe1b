// The logical design-rule check, evaluated in a map manager over circuits of cell
// models registered in C++.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmamgr.h"
#include "lut_fixture.h"
#include "model_fixture.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

namespace {

struct DrcFixture : ModelFixture {
    MA_MAPMGR mapmgr;

    // Gives 0 when the command succeeds and 1 when eval_script returns non-zero.
    int run(const std::string& line) { return mapmgr.eval_script(line.c_str()) ? 1 : 0; }
    int drc() { return run("logical_drc " + std::to_string(cct->get_tag())); }
    // A model, registered once per process, with pin keys given as "name" or "name=KEY".
    static MM_MODEL* model(const char* type, std::vector<std::string> ins,
                           std::vector<std::string> outs) {
        // A type seen before comes back as first registered, and the pin lists given now are
        // ignored.
        if (MM_MODEL* m = MM_MODEL::find_model(type))
            return m;
        auto* m = new MM_MODEL(type, static_cast<unsigned short>(ins.size() + outs.size()), 0, 0);
        for (const std::string& in : ins) {
            // Without '=' the position is npos and substr takes the whole name. "E=ERROR" splits
            // into pin E and key ERROR. The key call names no pin, so it comes right after the
            // add_in_name it belongs to.
            auto eq = in.find('=');
            m->add_in_name(in.substr(0, eq).c_str(), 0);
            if (eq != std::string::npos)
                m->set_dangle_err_key(in.substr(eq + 1).c_str());
        }
        for (const std::string& out : outs)
            m->add_out_name(out.c_str(), 0);
        return m;
    }
    MM_FRAG* pad(const char* name, const char* type) {
        return cell(name, model(type, {"I"}, {"O"}));
    }
    // A signal driven by a constant table.
    MM_SIG* driven(const char* name) {
        MM_SIG* s = valued(name, Val::V1);
        MM_FRAG* src = lut_frag((std::string("src_") + name).c_str(), 0, "1");
        connect(out(src), s);
        return s;
    }
};

std::vector<std::string> records(const Port_MsgCapture& capture) {
    std::vector<std::string> out;
    for (const Port_MsgRecord& r : capture.get_records()) {
        const char* level = r.level == Port_MsgLevel::Error     ? "E "
                            : r.level == Port_MsgLevel::Warning ? "W "
                            : r.level == Port_MsgLevel::Info    ? "I "
                                                                : "? ";
        // A level not listed above shows as "? ", so an unexpected message still breaks the
        // comparison.
        out.push_back(level + r.text);
    }
    return out;
}

const std::string slew_text =
    "All of the external outputs in this design are using slew rate limited output drivers. "
    "The delay on speed critical outputs can be dramatically reduced by designating them as "
    "fast outputs in the schematic.\n";

} // namespace

TEST(LogicalDrc, EveryCheckInFragOrder) {
    DrcFixture t;
    // pi drives pi_s, but nothing reads that signal, so the pad still counts as unconnected. po is
    // fed by d and gives no message; pb has both pins open and gets one for each.
    MM_FRAG* pi = t.pad("pi", "IPAD");
    t.connect(t.out(pi), t.sig("pi_s"));
    MM_FRAG* po = t.pad("po", "OPAD");
    t.connect(t.in(po, 0), t.driven("d"));
    t.pad("pb", "BIPAD");
    MM_MODEL* rom = DrcFixture::model("ROM32x1", {"A0", "A1", "A2", "A3", "A4"}, {"O"});
    // A0 stays open, A1 gets a signal without a driver, and A2 to A4 share the driven d, so only
    // the first two are reported.
    MM_FRAG* r = t.cell("rom", rom);
    t.connect(t.in(r, 1), t.valued("floating", Val::Z));
    for (int i = 2; i < 5; ++i)
        t.connect(t.in(r, i), t.cct->find_sig_by_name("d"));
    // k1 leaves all three pins open: ERROR gives an error, WARN a warning and OTHER no message. k2
    // has them connected and stays silent.
    MM_MODEL* keys = DrcFixture::model("KEYS", {"E=ERROR", "W=WARN", "X=OTHER"}, {"Q"});
    t.cell("k1", keys);
    MM_FRAG* k2 = t.cell("k2", keys);
    for (int i = 0; i < 3; ++i)
        t.connect(t.in(k2, i), t.cct->find_sig_by_name("d"));
    // The open input of a LUT brings no message.
    t.lut_frag("lut", 1, "<0>");

    Port_MsgCapture capture;
    // The command succeeds even when the check finds errors; the findings are in the messages
    // alone.
    EXPECT_EQ(t.drc(), 0);
    const std::vector<std::string> expected = {
        "E pi is unconnected.\n",
        "W pb is unconnected at output.\n",
        "W pb is unconnected at input.\n",
        "E Pin A0 of rom is not connected. All input pins of a ROM must be connected.\n",
        "E Pin A1 of rom is floating. All input pins of a ROM must be driven or marked as "
        "'S'ave.\n",
        "E E pin of k1 is not connected. E is a required pin for this component.\n",
        "W W pin of k1 is not connected. ",
        "I " + slew_text,
    };
    EXPECT_EQ(records(capture), expected);
    // No circuit answers to these tags, so here the command itself fails.
    EXPECT_EQ(t.run("logical_drc 0"), 1);
    EXPECT_EQ(t.run("logical_drc 99"), 1);
}

TEST(LogicalDrc, SlowOutputsAreReportedOnce) {
    // chip > fast (SLEW 80) > o_fast, o_masked (SLEW 70); chip > o_string (SLEW "80"), o_plain.
    Qdm_Builder b;
    Qdh_PrimContext ctx("Korlib", b.get_qdm());
    Qdm_Block* top = b.top(b.view(b.design("chip"), "EXPANDED"), "chip");
    Qdm_Block* fast = b.block(top, "fast");
    b.prop(fast, "SLEW", std::int32_t{80});
    Qdm_Block* o_fast = b.block(fast, "o_fast");
    Qdm_Block* o_masked = b.block(fast, "o_masked");
    b.prop(o_masked, "SLEW", std::int32_t{70});
    Qdm_Block* o_string = b.block(top, "o_string");
    b.prop(o_string, "SLEW", "80");
    Qdm_Block* o_plain = b.block(top, "o_plain");

    struct Row {
        const char* what;
        std::vector<std::pair<const char*, Qdm_Block*>> frags; // model type, block
        int messages;
    };
    // One output that finds SLEW 80 holds the message back for the whole circuit. o_fast takes it
    // from its parent fast, while the 70 on o_masked hides that 80. The string "80" does not
    // count, and two slow outputs still give a single message.
    const Row rows[] = {
        {"no outputs", {{"IPAD", o_plain}}, 0},
        {"outputs without SLEW", {{"OPAD", o_plain}, {"OBUF", o_plain}}, 1},
        {"an ancestor with SLEW 80", {{"OPAD", o_plain}, {"BIPAD", o_fast}}, 0},
        {"a nearer SLEW 70", {{"OPAD", o_masked}}, 1},
        {"SLEW as a string", {{"OPAD", o_string}}, 1},
        {"no logical block", {{"OPAD", nullptr}}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets an empty circuit, while the registered models carry over.
        DrcFixture t;
        int n = 0;
        for (auto [type, blk] : row.frags) {
            MM_FRAG* f = t.pad(("f" + std::to_string(n++)).c_str(), type);
            if (blk)
                t.set_orig_blk(f, QdmResolve(&ctx, blk));
        }
        Port_MsgCapture capture;
        EXPECT_EQ(t.drc(), 0);
        // Only Info messages are counted, since the unconnected pads bring errors and warnings of
        // their own.
        EXPECT_EQ(static_cast<int>(capture.get_texts(Port_MsgLevel::Info).size()), row.messages);
    }
}
