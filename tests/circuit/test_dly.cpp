/*
 * Checks how signal delays are computed on demand: updating one signal's record walks back through
 * its driving frags, and a frag's output gets the latest counted input arrival plus that pin's
 * delay. Most tests wire a small circuit through ModelFixture, put records on the signals the walk
 * will reach, trigger it and compare the results. Signals refer to their records by raw pointer,
 * so whoever owns the records must detach them before freeing them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basmmdly.h"
#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmproxy.h"
#include "basmmsignug.h"
#include "model_fixture.h"
#include "test_nugget.h"
#include "test_scale.h"

using ::testing::ExitedWithCode;

namespace {

// Delay records attached to signals, detached and freed at the end.
struct Delays {
    explicit Delays(ModelFixture& fixture) : t(fixture) {}
    ModelFixture& t;
    // Held by unique_ptr so that a record keeps its address when the vector grows; the nuggets
    // point at it.
    std::vector<std::unique_ptr<MM_DLY>> records;

    MM_DLY* attach(MM_SIG* sig) {
        records.push_back(std::make_unique<MM_DLY>());
        MM_DLY* rec = records.back().get();
        rec->sig = sig;
        t.nug->get_nugget(sig)->set_dly(rec);
        return rec;
    }
    MM_DLY* fixed(MM_SIG* sig, double delay) {
        MM_DLY* rec = attach(sig);
        rec->fixed = 1;
        rec->delay = delay;
        return rec;
    }
    // Runs before the records member is destroyed and still needs the fixture's nuggets, so a
    // Delays must be declared after its ModelFixture.
    ~Delays() {
        for (auto& rec : records)
            t.nug->get_nugget(rec->sig)->set_dly(nullptr);
    }
};

// A chain of n one-input frags without model from a fixed signal of delay 0.
MM_SIG* chain(ModelFixture& t, Delays& d, int n) {
    MM_SIG* s = t.sig("s0");
    d.fixed(s, 0.0);
    for (int i = 1; i <= n; ++i) {
        std::string name = "f" + std::to_string(i);
        MM_FRAG* f = t.frag(name.c_str(), {"I0"}, {"O"});
        t.connect(t.in(f, 0), s);
        s = t.sig(("s" + std::to_string(i)).c_str());
        t.connect(t.out(f), s);
        // Intermediate signals need a record too, since the walk exits the process on a signal
        // without one.
        d.attach(s);
    }
    return s;
}

} // namespace

TEST(Delay, ChainOfFragsWithoutModelCountsOnePerFrag) {
    ModelFixture t;
    Delays d(t);
    MM_SIG* end = chain(t, d, 5);
    end->get_dly()->init();
    EXPECT_DOUBLE_EQ(end->get_dly()->delay, 5.0);
    EXPECT_FALSE(end->get_dly()->dirty);
    // Computed on the way to s5: three frags at 1 each from s0.
    EXPECT_DOUBLE_EQ(t.cct->find_sig_by_name("s3")->get_dly()->delay, 3.0);
}

TEST(Delay, LongChainIsEvaluatedWithoutDeepRecursion) {
    // Built straight through the proxy, without names or registries, to keep it quick.
    ModelFixture t;
    MM_CCT_PROXY proxy(t.cct);
    // Far deeper than a recursive walk survives on an 8 MB stack, in both flavours.
    const int n = kor_test::by_flavour(500000, 100000);
    std::vector<MM_SIG*> sigs;
    std::vector<MM_FRAG*> frags;
    std::vector<std::unique_ptr<MM_DLY>> records;
    for (int i = 0; i <= n; ++i) {
        sigs.push_back(proxy.create_sig(i + 1, nullptr));
        records.push_back(std::make_unique<MM_DLY>());
        records.back()->sig = sigs.back();
        sigs.back()->set_dly(records.back().get());
        if (i == 0)
            continue;
        frags.push_back(proxy.create_frag(new TEST_NUGGET("RULE", {"I0"}, {"O"})));
        // Frag i - 1 reads signal i - 1 and drives signal i, hence the skipped first round.
        proxy.connect(frags.back()->get_in_pin_by_count(0), sigs[i - 1]);
        proxy.connect(frags.back()->get_out_pin_by_count(0), sigs[i]);
    }
    records[0]->fixed = 1;
    records[n]->update();
    EXPECT_DOUBLE_EQ(records[n]->delay, double(n));
    EXPECT_DOUBLE_EQ(records[n / 2]->delay, double(n / 2));
    // Pins and record are detached before each signal is deleted; the frags go last, when no
    // signal is connected to them.
    for (MM_SIG* sig : sigs) {
        proxy.disconnect_all_pins(sig);
        sig->set_dly(nullptr);
        proxy.delete_sig(sig);
    }
    for (MM_FRAG* frag : frags)
        proxy.delete_frag(frag);
}

TEST(Delay, FirstMatchingDelayRuleGivesThePinDelay) {
    ModelFixture t;
    MM_MODEL* m = make_model("DM", {"A", "B", "C"}, {"Q"});
    for (const char* text : {"I X X O 2.5", "I I X O 7", "X X X X 9"}) {
        auto* spec = new MM_DLY_SPEC(m);
        spec->read(text);
        m->add_delay_spec(spec);
    }
    MM_FRAG* f = t.frag("F", {"A", "B", "C"}, {"Q"});
    EXPECT_DOUBLE_EQ(MM_DLY::get_my_delay(f, 0, 0), 1.0) << "the model goes by the pm type";
    t.fn(f)->set_pm_type(m->get_type());
    EXPECT_DOUBLE_EQ(MM_DLY::get_my_delay(f, 0, 0), 2.5);
    EXPECT_DOUBLE_EQ(MM_DLY::get_my_delay(f, 1, 0), 7.0);
    EXPECT_DOUBLE_EQ(MM_DLY::get_my_delay(f, 2, 0), 1.0);

    Delays d(t);
    t.connect(t.in(f, 0), t.sig("a"));
    t.connect(t.in(f, 1), t.sig("b"));
    d.fixed(t.cct->find_sig_by_name("a"), 10.0);
    d.fixed(t.cct->find_sig_by_name("b"), 4.0);
    double delay = -1.0;
    // The larger sum wins: a gives 10 + 2.5 = 12.5, b gives 4 + 7 = 11.
    MM_DLY::get_frag_delay(f, 0, delay);
    EXPECT_DOUBLE_EQ(delay, 12.5);
    // Without a frag the output argument is overwritten with 0, not left at 12.5.
    MM_DLY::get_frag_delay(nullptr, 0, delay);
    EXPECT_DOUBLE_EQ(delay, 0.0);
}

TEST(Delay, CycleStartsAndCyclesEndTheWalk) {
    ModelFixture t;
    Delays d(t);
    // f1 and f2 form a loop a -> f1 -> b -> f2 -> a; f1 also sees x, fixed at 5.
    MM_FRAG* f1 = t.frag("f1", {"I0", "I1"}, {"O"});
    MM_FRAG* f2 = t.frag("f2", {"I0"}, {"O"});
    MM_SIG* a = t.sig("a");
    MM_SIG* b = t.sig("b");
    MM_SIG* x = t.sig("x");
    t.connect(t.in(f1, 0), a);
    t.connect(t.in(f1, 1), x);
    t.connect(t.out(f1), b);
    t.connect(t.in(f2, 0), b);
    t.connect(t.out(f2), a);
    d.fixed(x, 5.0);
    d.attach(b);
    // The walk goes from a through f2 to b, then through f1 back to a, which is still being
    // evaluated and must not recurse again. So x decides: b = 5 + 1 = 6 and a = 6 + 1 = 7.
    d.attach(a)->update();
    EXPECT_DOUBLE_EQ(a->get_dly()->delay, 7.0);
    EXPECT_DOUBLE_EQ(b->get_dly()->delay, 6.0);

    // A cycle start leaves its arrival out, however large.
    MM_FRAG* g = t.frag("g", {"I0", "I1"}, {"O"});
    t.connect(t.in(g, 0), t.sig("late"));
    t.connect(t.in(g, 1), t.sig("early"));
    d.fixed(t.cct->find_sig_by_name("late"), 100.0);
    d.fixed(t.cct->find_sig_by_name("early"), 2.0);
    t.in(g, 0)->set_cycle_start();
    double delay = 0.0;
    // Only early counts, 2 + 1 = 3; with late included it would be 101.
    MM_DLY::get_frag_delay(g, 0, delay);
    EXPECT_DOUBLE_EQ(delay, 3.0);
}

TEST(Delay, FixedCleanAndUnboundRecordsStayAsTheyAre) {
    ModelFixture t;
    Delays d(t);
    MM_SIG* end = chain(t, d, 2);
    MM_DLY* rec = end->get_dly();
    rec->fixed = 1;
    rec->delay = 9.0;
    // A fixed record is left alone, dirty flag included; evaluating the chain would have given 2.
    rec->update();
    EXPECT_DOUBLE_EQ(rec->delay, 9.0);
    EXPECT_TRUE(rec->dirty);
    rec->fixed = 0;
    // With fixed cleared, the zero dirty flag alone must keep the 4.
    rec->dirty = 0;
    rec->delay = 4.0;
    rec->update();
    EXPECT_DOUBLE_EQ(rec->delay, 4.0);

    MM_DLY loose;
    loose.delay = 3.0;
    loose.init();
    loose.update();
    EXPECT_DOUBLE_EQ(loose.delay, 3.0);
    EXPECT_TRUE(loose.dirty);

    MM_DLY* undriven = d.attach(t.sig("undriven"));
    undriven->delay = 8.0;
    // Unlike the loose record, this one has a signal, so it is evaluated; with no driving frag the
    // 8 becomes 0.
    undriven->update();
    EXPECT_DOUBLE_EQ(undriven->delay, 0.0);
}

TEST(Delay, SignalWithoutRecordIsFatal) {
    ModelFixture t;
    Delays d(t);
    MM_FRAG* f = t.frag("f", {"I0"}, {"O"});
    t.connect(t.in(f, 0), t.sig("bare"));
    MM_SIG* out = t.sig("out");
    t.connect(t.out(f), out);
    // The statement runs in a child process, so the parent's Delays never holds this record.
    EXPECT_EXIT(d.attach(out)->update(), ExitedWithCode(3), "signal bare has no delay record\\.");
}
