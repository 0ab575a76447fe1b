// The tie-off pass on seeded random circuits of the shipped flip-flops and latches,
// whose CE, PRE and CLR inputs the library ties to VCC or GND when they dangle,
// among look-up tables, some of them in annotation groups with a flip-flop. The
// circuit already holds, at random, the names the pass would make: a table or its
// output signal named "<ff>_<pin>_tiesig", "<ff>_<pin>_tie" or "COMPLEX_FRAG_<ff>",
// or such a name with a suffix; a dangling input is inverted now and then. After
// tie_off every input that dangled reads a new undriven constant signal through the
// inversion it had and sees its tie value; every other pin of every frag is on the
// signal it was on, through the same inversion, every table computes what it did,
// every signal keeps its drivers and loads, and the circuit is consistent. A second
// run writes the same dump, byte for byte.
//
// KOR_TIE_SEEDS=N runs N seeds instead of the default few dozen, from
// KOR_TIE_SEED0 (default 1): the larger sweep of a developer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "cct_fixture.h"
#include "dump_text.h"
#include "test_files.h"
#include "test_scale.h"
#include "ut/ut_strobj.h"

namespace {

// A random circuit as a dump, with what tie_off must do to it.
struct TieCase {
    std::string dump;
    // "<frag> <pin>" -> the value the dangling input must see afterwards.
    std::map<std::string, bool> ties;
};

class TieGen {
public:
    explicit TieGen(std::uint32_t seed) : rng_(seed) {}

    TieCase make() {
        for (int i = 0; i < 3; ++i)
            sources_.push_back(sig("i" + std::to_string(i), false));
        const int flops = 1 + pick(4);
        for (int k = 0; k < flops; ++k)
            flop(k);
        for (const auto& [pin, value] : c_.ties)
            if (chance(40))
                take_name(pin);
        for (int k = 0; k < 2 + pick(3); ++k)
            lut("l" + std::to_string(k), sig("s" + std::to_string(k), true));
        c_.dump = mmm_text::cct(sigs_, frags_, "", annos_);
        return c_;
    }

private:
    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    std::int32_t any() {
        return sources_[static_cast<std::size_t>(pick(static_cast<int>(sources_.size())))];
    }

    std::int32_t sig(const std::string& name, bool observed) {
        sigs_ += mmm_text::sig(next_sig_, name, "01", observed);
        return next_sig_++;
    }
    // A table on random sources driving the signal.
    std::int32_t lut(const std::string& name, std::int32_t out) {
        const int n = 1 + pick(2);
        std::vector<mmm_text::Pin> ins;
        std::string eqn = "<0>";
        for (int i = 0; i < n; ++i) {
            ins.push_back({"I" + std::to_string(i), any()});
            if (i)
                eqn = "(" + eqn + (chance(50) ? "*" : "@") + "<" + std::to_string(i) + ">)";
        }
        frags_ += mmm_text::frag(next_frag_, name, mmm_text::lut_kind(ins.size(), eqn), ins,
                                 {{"OUT", out}});
        sources_.push_back(out);
        return next_frag_++;
    }
    // A flip-flop or latch with or without each tied input, left dangling at random.
    void flop(int k) {
        const bool clear = chance(50), preset = chance(40), enable = chance(60);
        const std::string kind = chance(75) ? "FD" : "LD";
        const std::string type = kind + (clear ? "C" : "") + (preset ? "P" : "") +
                                 (enable ? "E" : "") + "_I" + (chance(50) ? "1" : "0");
        const std::string name = "ff" + std::to_string(k);
        std::vector<mmm_text::Pin> ins = {{"D", any()}};
        std::vector<std::string> inverted;
        auto tied = [&](bool present, const char* pin, bool value) {
            if (!present)
                return;
            const bool dangles = chance(60);
            ins.push_back({pin, dangles ? 0 : any()});
            if (dangles)
                c_.ties[name + " " + pin] = value;
            if (dangles && chance(40))
                inverted.push_back(std::string("        ") + pin + " no_sig ");
        };
        tied(enable, "CE", true);
        ins.push_back({"CLK", any()});
        tied(preset, "PRE", false);
        tied(clear, "CLR", false);
        const std::int32_t tag = next_frag_;
        std::string text = mmm_text::frag(next_frag_++, name, "MM_RULE_FRAG( " + type + " )", ins,
                                          {{"Q", sig(name + "_q", true)}});
        for (const std::string& line : inverted)
            text.insert(text.find(line) + line.size(), "INV ");
        frags_ += text;
        sources_.push_back(next_sig_ - 1);
        if (chance(30)) // annotated together with a table of its own
            annos_ += "MM_ANNO( GROUP \nMM_ANNO_FRAGS( " + std::to_string(tag) + " " +
                      std::to_string(lut(name + "_g", sig(name + "_gs", true))) +
                      " ) \nMM_ANNO_LOGBLKS( ) \n) \n";
    }
    // A table, or its signal, takes a name the pass would make for the tied pin.
    void take_name(const std::string& frag_pin) {
        const std::string frag = frag_pin.substr(0, frag_pin.find(' '));
        const std::string stem = frag + "_" + frag_pin.substr(frag_pin.find(' ') + 1);
        const std::string names[] = {stem + "_tiesig", stem + "_tie", "COMPLEX_FRAG_" + frag};
        std::string name = names[pick(3)];
        if (chance(25))
            name += "/1";
        // Two pins of one frag may pick its complex frag's name: a dump names each once.
        if (!taken_.insert(name).second)
            return;
        if (chance(50))
            lut(name, sig("t" + std::to_string(next_sig_), true));
        else
            lut("t" + std::to_string(next_frag_), sig(name, false));
    }

    std::mt19937 rng_;
    TieCase c_;
    std::string sigs_, frags_, annos_;
    std::vector<std::int32_t> sources_;
    std::set<std::string> taken_;
    std::int32_t next_sig_ = 1, next_frag_ = 1;
};

std::vector<MM_FRAG*> frags_of(MM_CCT* cct) {
    std::vector<MM_FRAG*> frags;
    for (MM_FRAG* f : mm_frags(cct))
        frags.push_back(f);
    return frags;
}

// Per "<frag> <pin>": the signal's name ("-" for none), "~" after an inverted pin,
// then for a table its function.
std::map<std::string, std::string> connections(MM_CCT* cct) {
    std::map<std::string, std::string> out;
    for (MM_FRAG* f : frags_of(cct)) {
        const std::string name = f->get_name();
        for (std::int32_t i = 0; i < f->get_num_in_pins() + f->get_num_out_pins(); ++i) {
            MM_PIN* p = i < f->get_num_in_pins()
                            ? f->get_in_pin_by_count(i)
                            : f->get_out_pin_by_count(i - f->get_num_in_pins());
            out[name + " " + p->get_name()] =
                std::string(p->get_sig() ? p->get_sig()->get_name() : "-") +
                (p->is_inverted() ? "~" : "");
        }
        if (f->is_lut()) {
            UT_STROBJ text;
            f->write_equiv_func_string(&text);
            out[name + " function"] = text.get_text();
        }
    }
    return out;
}

// Per signal name: its drivers and loads as "<frag>.<pin>", sorted.
std::map<std::string, std::set<std::string>> pins_of_sigs(MM_CCT* cct) {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& [frag_pin, sig] : connections(cct)) {
        if (frag_pin.size() > 9 && frag_pin.compare(frag_pin.size() - 9, 9, " function") == 0)
            continue;
        std::string name = sig;
        if (!name.empty() && name.back() == '~')
            name.pop_back();
        if (name != "-")
            out[name].insert(frag_pin);
    }
    return out;
}

} // namespace

TEST(TieOffRandom, TakenNamesNeverJoinNetsAndEveryDanglingTieReadsItsConstant) {
    const std::string dir = ::testing::TempDir();
    MA_MAPMGR mapmgr;
    ASSERT_EQ(mapmgr.eval_script("set f [create_factory]"), 0);
    const std::uint32_t seed0 = kor_test::env_number("KOR_TIE_SEED0", 1);
    const std::uint32_t seeds = kor_test::env_number("KOR_TIE_SEEDS", 40);
    for (std::uint32_t seed = seed0; seed < seed0 + seeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const TieCase c = TieGen(seed).make();
        const std::string stem = dir + "tie_random_" + std::to_string(seed);
        kor_test::write_all(stem + ".mmm", c.dump);
        std::string dumps[2];
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(mapmgr.eval_script("set c [create_cct $f]"), 0);
            MM_CCT* cct = MM_CCT::find_cct_by_tag(std::atoi(mapmgr.get_result()));
            ASSERT_EQ(mapmgr.eval_script(("read_cct $c " + stem + ".mmm\nsimulate_cct $c").c_str()),
                      0);
            const auto before = connections(cct);
            const auto sigs_before = pins_of_sigs(cct);
            testing::internal::CaptureStdout();
            EXPECT_EQ(mapmgr.eval_script("tie_off $c"), 0) << c.dump;
            testing::internal::GetCapturedStdout();
            const auto after = connections(cct);
            const auto sigs_after = pins_of_sigs(cct);
            for (const auto& [frag_pin, sig] : before) {
                const auto tie = c.ties.find(frag_pin);
                if (tie == c.ties.end()) {
                    const auto now = after.find(frag_pin);
                    EXPECT_EQ(now == after.end() ? "gone" : now->second, sig) << frag_pin;
                    continue;
                }
                const std::string frag = frag_pin.substr(0, frag_pin.find(' '));
                MM_PIN* pin = cct->find_frag_by_name(frag.c_str())
                                  ->find_in_pin_by_name(frag_pin.substr(frag.size() + 1).c_str());
                MM_SIG* s = pin->get_sig();
                ASSERT_NE(s, nullptr) << frag_pin;
                EXPECT_EQ(sigs_before.count(s->get_name()), 0u)
                    << frag_pin << " on " << s->get_name();
                EXPECT_EQ(s->get_num_drive_pins(), 0) << frag_pin;
                const bool inverted = sig == "-~";
                EXPECT_EQ(pin->is_inverted() != 0, inverted) << frag_pin;
                EXPECT_TRUE(tie->second != inverted ? s->is_stuck_at_1() : s->is_stuck_at_0())
                    << frag_pin;
            }
            for (const auto& [sig, pins] : sigs_before) {
                const auto now = sigs_after.find(sig);
                EXPECT_EQ(now == sigs_after.end() ? std::set<std::string>{} : now->second, pins)
                    << sig;
            }
            EXPECT_CCT_OK(cct);
            ASSERT_EQ(
                mapmgr.eval_script(("write_cct $c " + stem + "_out.mmm\ndelete_cct $c").c_str()),
                0);
            dumps[run] = kor_test::read_all(stem + "_out.mmm");
        }
        EXPECT_EQ(dumps[0], dumps[1]);
    }
}
