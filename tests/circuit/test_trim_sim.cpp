// Trimming from the marks a simulation leaves (not from marks set by hand): a
// mixed circuit of look-up tables and a library cell is simulated, then trimmed
// with the four passes in their order.
#include <gtest/gtest.h>

#include "basmmanno.h"
#include "basmmlut.h"
#include "basmmnug.h"
#include "basmmruler.h"
#include "basmmsignug.h"
#include "basmmwalk.h"
#include "model_fixture.h"
#include "trim_fixture.h"

namespace {

// The trimming passes: group annotations, frags (clipped, else constant), signals,
// then the extraneous connections of the frags that are left.
void trim_passes(MM_CCT* cct, MM_CCT_NUGGET* nug) {
    for (MM_ANNO* a :
         mm_collect_if(mm_annos(nug->get_annos()), [](MM_ANNO* a) { return a->is_group_anno(); }))
        cct->trim_anno(a);
    for (MM_FRAG* f : mm_frags(cct))
        if (!cct->trim_frag(f))
            cct->trim_constant_frag(f);
    for (MM_SIG* s : mm_sigs(cct))
        cct->trim_sig(s);
    for (MM_FRAG* f : mm_frags(cct))
        cct->trim_extraneous_connections(f);
}

struct Mixed : ModelFixture {
    LogicalDesign design;

    MM_SIG* net(const char* name) {
        design.bind(nug, name);
        return sig(name);
    }
    // A frag of its own annotation, whose logical block has the frag's name.
    MM_FRAG* own(const char* name, MM_FRAG_NUGGET* nugget) {
        MM_FRAG* f = add(name, nugget);
        auto* anno = new MM_ANNO(f, design.block(name));
        nug->add_anno(anno);
        fn(f)->add_anno(anno);
        return f;
    }
    MM_FRAG* lut(const char* name, const char* eqn, std::vector<MM_SIG*> ins, MM_SIG* o) {
        MM_FRAG* f = own(name, new MM_LUT_NUGGET(static_cast<unsigned short>(ins.size()), eqn));
        for (std::size_t i = 0; i < ins.size(); ++i)
            connect(in(f, static_cast<int>(i)), ins[i]);
        connect(out(f), o);
        return f;
    }
    std::string blocks(MM_ANNO* anno) {
        std::string t;
        for (Qdh_PrimBlock* b : mm_logblks(anno))
            for (const auto& [name, blk] : design.blocks)
                if (blk == b)
                    t += (t.empty() ? "" : " ") + name;
        return t;
    }
    std::string names(bool frags) {
        std::string t;
        if (frags) {
            for (MM_FRAG* f : mm_frags(cct))
                t += (t.empty() ? "" : " ") + std::string(f->get_name());
        } else {
            for (MM_SIG* s : mm_sigs(cct))
                t += (t.empty() ? "" : " ") + std::string(s->get_name());
        }
        return t;
    }
};

// a, b free inputs; k = 0 feeds p = a AND k, so p is 0 and q = p OR b a buffer of b;
// u = a XOR b and w = 1 nobody reads; the group {d1, d2} computes v2 from v = !a,
// unread; the cell reg reads q and the floating fl and drives the output r.
TEST(TrimFromSimulation, FourPassesOnAMixedCircuit) {
    Mixed fx;
    MM_SIG* a = fx.net("a");
    MM_SIG* b = fx.net("b");
    for (MM_SIG* s : {a, b}) {
        fx.set_value(s, Val::Any);
        fx.nug->get_nugget(s)->set_no_clip();
    }
    MM_SIG* k = fx.net("k");
    MM_SIG* p = fx.net("p");
    MM_SIG* q = fx.net("q");
    MM_SIG* u = fx.net("u");
    MM_SIG* w = fx.net("w");
    MM_SIG* v = fx.net("v");
    MM_SIG* v2 = fx.net("v2");
    MM_SIG* fl = fx.net("fl");
    MM_SIG* r = fx.net("r");
    fx.nug->get_nugget(r)->set_no_clip();
    fx.lut("zero", "0", {}, k);
    MM_FRAG* conj = fx.lut("and", "(<0>*<1>)", {a, k}, p);
    MM_FRAG* disj = fx.lut("or", "(<0>+<1>)", {p, b}, q);
    fx.lut("dead", "(<0>@<1>)", {a, b}, u);
    fx.lut("one", "1", {}, w);
    auto* group = new MM_ANNO(static_cast<signed char>(0));
    group->add_logblk(fx.design.block("g"));
    fx.nug->add_anno(group);
    for (auto [name, eqn, ins, o] :
         {std::tuple{"d1", "!<0>", std::vector<MM_SIG*>{a}, v},
          std::tuple{"d2", "(<0>*<1>)", std::vector<MM_SIG*>{v, b}, v2}}) {
        MM_FRAG* f = fx.add(name, new MM_LUT_NUGGET(static_cast<unsigned short>(ins.size()), eqn));
        for (std::size_t i = 0; i < ins.size(); ++i)
            fx.connect(fx.in(f, static_cast<int>(i)), ins[i]);
        fx.connect(fx.out(f), o);
        group->add_frag(f);
        fx.fn(f)->add_anno(group);
    }
    static MM_MODEL* reg_model = make_model("TRIMREG", {"D", "E"}, {"Q"}, {"* * * * 01"});
    MM_FRAG* reg = fx.own("reg", new MM_RULE_NUGGET(reg_model));
    fx.connect(fx.in(reg, 0), q);
    fx.connect(fx.in(reg, 1), fl);
    fx.connect(fx.out(reg), r);

    fx.cct->simulate();
    // What the passes start from.
    EXPECT_TRUE(p->is_stuck_at_0());
    EXPECT_TRUE(disj->is_buf_or_inv());
    EXPECT_TRUE(conj->is_0());
    for (MM_SIG* s : {u, w, v, v2})
        EXPECT_TRUE(s->is_redundant()) << s->get_name();
    EXPECT_TRUE(fl->is_stuck_at_Z());

    trim_passes(fx.cct, fx.nug);
    EXPECT_EQ(fx.names(true), "or reg");
    EXPECT_EQ(fx.names(false), "a b p q r");
    MM_ANNO_LIST* annos = fx.nug->get_annos();
    EXPECT_EQ(fx.blocks(annos->get_clipped_anno()), "g dead one");
    EXPECT_EQ(fx.blocks(annos->get_constant_anno()), "zero and");
    // The buffer that is left reads b alone; p stays undriven and unread, at 0.
    EXPECT_EQ(disj->get_num_in_pins(), 1);
    EXPECT_EQ(fx.in(disj, 0)->get_sig(), b);
    EXPECT_EQ(p->get_num_drive_pins() + p->get_num_load_pins(), 0);
    EXPECT_EQ(fx.in(reg, 1)->get_sig(), nullptr);

    const struct {
        const char* net;
        const char* clipped;
        const char* stuck_at;
    } props[] = {
        {"k", "", "STUCK_AT=0"}, {"u", "CLIPPED", ""},  {"w", "CLIPPED", "STUCK_AT=1"},
        {"v", "CLIPPED", ""},    {"v2", "CLIPPED", ""}, {"fl", "CLIPPED", ""},
        {"p", "", ""},           {"q", "", ""},         {"a", "", ""},
    };
    for (const auto& row : props) {
        EXPECT_EQ(fx.design.net_prop(row.net, "CLIPPED"), row.clipped) << row.net;
        EXPECT_EQ(fx.design.net_prop(row.net, "STUCK_AT"), row.stuck_at) << row.net;
    }
    EXPECT_CCT_OK(fx.cct);
}

} // namespace
