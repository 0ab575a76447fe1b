// The text naming a frag's logical block in messages, and the pad tests.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "basmmanno.h"
#include "basmmfragnug.h"
#include "basmmnug.h"
#include "model_fixture.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "test_nugget.h"

using ::testing::ExitedWithCode;

namespace {

// chip
//   sub     USER_VISIBLE, TYPE MACRO
//     p1    pad, TYPE IPAD, pad pin on pnet
//     t1    tristate buffer, TYPE TBUF, output on tout, enable unconnected
//     u1    buffer, TYPE BUF, output on uout
//     x1    primitive type 20
//   v1      buffer without TYPE, output on vout
//   fm      LIBRARY, TYPE fmap: input A on a, output o on fout
//   w1      LIBRARY, TYPE Wand: outputs O1 and O2 unconnected, input i on win
//   lib     LIBRARY, TYPE list (RAMX, other): D on a, Q0 unconnected, Q1 on q1
//   plain   TYPE MACRO, no LIBRARY: output on pout
struct LogicalView {
    Qdm_Builder b;
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    std::map<std::string, Qdm_Block*> blocks;

    LogicalView() {
        Qdm_Block* top = b.top(b.view(b.design("chip"), "EXPANDED"), "chip");
        blocks["chip"] = top;
        Qdm_Block* sub = add("sub", b.block(top, "sub"), "MACRO");
        b.prop(sub, "USER_VISIBLE");

        Qdm_Block* p1 = add("p1", b.block(sub, "p1", Qdh_PrimBlock::PRIM_PAD), "IPAD");
        b.signal(sub, "pnet", {b.pin(p1, "PAD", Qdm_Pin::PIN_BIDIR, Qdh_PrimPin::PIN_PAD)});
        Qdm_Block* t1 = add("t1", b.prim(sub, "t1", Qdh_PrimBlock::PRIM_TBUF, 1), "TBUF");
        b.pin(t1, "E", Qdm_Pin::PIN_INPUT, Qdh_PrimPin::PIN_ENABLE);
        b.signal(sub, "tout", {t1->GetPin(1)});
        Qdm_Block* u1 = add("u1", b.prim(sub, "u1", Qdh_PrimBlock::PRIM_BUF, 1), "BUF");
        b.signal(sub, "uout", {u1->GetPin(1)});
        add("x1", b.block(sub, "x1", 20), nullptr);

        Qdm_Block* v1 = add("v1", b.prim(top, "v1", Qdh_PrimBlock::PRIM_BUF, 1), nullptr);
        b.signal(top, "vout", {v1->GetPin(1)});

        Qdm_Block* fm = add("fm", b.block(top, "fm"), "fmap");
        b.prop(fm, "LIBRARY");
        Qdm_Pin* fm_a = b.pin(fm, "A", Qdm_Pin::PIN_INPUT);
        b.signal(top, "fout", {b.pin(fm, "o", Qdm_Pin::PIN_OUTPUT)});

        Qdm_Block* w1 = add("w1", b.block(top, "w1"), "Wand");
        b.prop(w1, "LIBRARY");
        b.pin(w1, "O1", Qdm_Pin::PIN_OUTPUT);
        b.pin(w1, "O2", Qdm_Pin::PIN_OUTPUT);
        b.signal(top, "win", {b.pin(w1, "i", Qdm_Pin::PIN_INPUT)});

        Qdm_Block* lib = add("lib", b.block(top, "lib"), nullptr);
        b.prop(lib, "TYPE", {"RAMX", "other"});
        b.prop(lib, "LIBRARY");
        Qdm_Pin* lib_d = b.pin(lib, "D", Qdm_Pin::PIN_INPUT);
        b.pin(lib, "Q0", Qdm_Pin::PIN_OUTPUT);
        b.signal(top, "q1", {b.pin(lib, "Q1", Qdm_Pin::PIN_OUTPUT)});
        b.signal(top, "a", {fm_a, lib_d});

        Qdm_Block* plain = add("plain", b.block(top, "plain"), "MACRO");
        b.signal(top, "pout", {b.pin(plain, "Y", Qdm_Pin::PIN_OUTPUT)});
    }

    Qdm_Block* add(const char* name, Qdm_Block* blk, const char* type) {
        if (type)
            b.prop(blk, "TYPE", type);
        blocks[name] = blk;
        return blk;
    }
    Qdh_PrimBlock* blk(const std::string& name) { return QdmResolve(&ctx, blocks.at(name)); }
};

struct TEXT_ROW {
    const char* block;
    signed char user_visible;
    const char* text;
};

void PrintTo(const TEXT_ROW& row, std::ostream* os) {
    *os << row.block << (row.user_visible ? " (user visible)" : "");
}

class FragTextTable : public ::testing::TestWithParam<TEXT_ROW> {};

TEST_P(FragTextTable, NamesTheBlockAndItsSignals) {
    const TEXT_ROW& row = GetParam();
    LogicalView view;
    ModelFixture t;
    MM_FRAG* f = t.frag("F");
    t.fn(f)->set_orig_blk(view.blk(row.block));
    EXPECT_STREQ(f->formatblk(row.user_visible), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FragTextTable,
    ::testing::Values(
        TEXT_ROW{"chip", 0, "symbol \"chip\""},
        TEXT_ROW{"p1", 0, "IPAD symbol \"sub/p1\" (pad signal=sub/pnet)"},
        TEXT_ROW{"t1", 0, "TBUF symbol \"sub/t1\" (output signal=sub/tout, enable signal=<none>)"},
        TEXT_ROW{"u1", 0, "BUF symbol \"sub/u1\" (output signal=sub/uout)"},
        TEXT_ROW{"u1", 1, "MACRO symbol \"sub\""}, TEXT_ROW{"sub", 1, "MACRO symbol \"sub\""},
        TEXT_ROW{"v1", 0, "symbol \"v1\" (output signal=vout)"},
        TEXT_ROW{"v1", 1, "symbol \"v1\" (output signal=vout)"},
        TEXT_ROW{"fm", 0, "fmap symbol \"fm\" (output signal=fout)"},
        TEXT_ROW{"w1", 0, "Wand symbol \"w1\" (output signal=<none>, input signal=win)"},
        TEXT_ROW{"lib", 0, "RAMX symbol \"lib\" (output signal=q1)"},
        TEXT_ROW{"plain", 0, "MACRO symbol \"plain\""}));

TEST(FragText, WithoutABlockTheFragsNameOrUnknown) {
    LogicalView view;
    ModelFixture t;
    MM_FRAG* unnamed = t.nug->create_frag(new TEST_NUGGET("RULE", {"I"}, {"O"}));
    EXPECT_STREQ(unnamed->formatblk(0), "Unknown");
    EXPECT_STREQ(t.frag("")->formatblk(0), "Unknown");
    t.nug->delete_frag(unnamed);

    // An annotation that lost its blocks: the block the frag was made from no longer counts.
    MM_FRAG* f = t.frag("F");
    t.fn(f)->set_orig_blk(view.blk("u1"));
    auto* anno = new MM_ANNO(f, nullptr);
    t.nug->get_annos()->add_anno(anno);
    t.fn(f)->set_anno(anno);
    EXPECT_STREQ(f->formatblk(1), "F");

    // Otherwise the annotation's first block is the one described.
    anno->add_logblk(view.blk("v1"));
    anno->add_logblk(view.blk("u1"));
    EXPECT_STREQ(f->formatblk(0), "symbol \"v1\" (output signal=vout)");
}

TEST(FragText, ALongNameIsKeptWhole) {
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("chip"), "EXPANDED"), "chip");
    const std::string name(5000, 'n');
    Qdm_Block* blk = b.block(top, name.c_str());
    Qdh_PrimContext ctx("Korlib", b.get_qdm());
    ModelFixture t;
    MM_FRAG* f = t.frag("F");
    t.fn(f)->set_orig_blk(QdmResolve(&ctx, blk));
    EXPECT_EQ(f->formatblk(0), "symbol \"" + name + "\"");
}

TEST(FragText, AnUnknownPrimitiveTypeIsFatal) {
    LogicalView view;
    ModelFixture t;
    MM_FRAG* f = t.frag("F");
    t.fn(f)->set_orig_blk(view.blk("x1"));
    EXPECT_EXIT(f->formatblk(0), ExitedWithCode(3),
                "Unknown Qdh_PrimBlock primitive type encountered\\.");
}

// The input pad goes by the model type, the others by the personality type;
// case never matters. Frags of the library's pad models, and of cells made here.
TEST(PadTests, ModelTypeForInputPadsPersonalityTypeForTheOthers) {
    const struct {
        const char* model;
        const char* pm_type; // null: the model type
        const char* answers; // ipad opad bipad upad pad iopad
    } rows[] = {
        {"ipad", nullptr, "100010"}, {"IPAD", nullptr, "100010"},  {"OPAD", "IPAD", "000000"},
        {"OPAD", "PADX", "000000"},  {"CELL2", "opad", "010010"},  {"CELL3", "BiPad", "001011"},
        {"CELL4", "upad", "000111"}, {"BIPAD", nullptr, "001011"}, {"UPAD", nullptr, "000111"},
    };
    ModelFixture t;
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        MM_MODEL* model = MM_MODEL::find_model(row.model);
        std::string name = "f" + std::to_string(n++);
        MM_FRAG* f = t.cell(name.c_str(), model ? model : make_model(row.model, {"I"}, {"O"}));
        if (row.pm_type)
            f->set_pm_type(row.pm_type);
        std::string answers;
        for (signed char on :
             {f->is_ipad(), f->is_opad(), f->is_bipad(), f->is_upad(), f->is_pad(), f->is_iopad()})
            answers += on ? '1' : '0';
        EXPECT_EQ(answers, row.answers);
    }
}

} // namespace
