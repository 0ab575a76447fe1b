// The buffer, inverter and replication commands, evaluated in a map manager over
// circuits built in C++.
#include <gtest/gtest.h>

#include <string>

#include "basmamgr.h"
#include "basmmwalk.h"
#include "lut_fixture.h"

namespace {

using R = std::pair<int, std::string>;

// Builds small LUT circuits in C++, evaluates one command line at a time in a map manager, and
// checks the status, the result text and the netlist left behind. The script names the circuit by
// tag, signals and frags by name, and results that stand for an object are compared as tag text.
// Where a command may not change the logic, the test simulates the circuit, takes its tables
// before the edit and compares them with tables taken after it.
struct BufinvTaskFixture : LutCctFixture {
    MA_MAPMGR mapmgr;

    // The script's status (0 or 1) and its result text, the circuit's tag standing for $c.
    R run(std::string line) {
        // The search restarts at the front after each replacement and ends because a tag holds no
        // "$c". A longer variable name that begins with c would be cut into as well, so scripts
        // given to this method must not use one.
        for (auto at = line.find("$c"); at != std::string::npos; at = line.find("$c"))
            line.replace(at, 2, std::to_string(cct->get_tag()));
        int status = mapmgr.eval_script(line.c_str()) ? 1 : 0;
        return {status, mapmgr.get_result()};
    }
    std::string tag_of(const char* sig) {
        return std::to_string(cct->find_sig_by_name(sig)->get_tag());
    }
    // "frag.pin" of every load of the signal, in list order.
    std::string loads(const char* sig) {
        std::string t;
        MM_SIG* s = cct->find_sig_by_name(sig);
        for (MM_PIN* p : mm_load_pins(s))
            t +=
                std::string(t.empty() ? "" : " ") + p->get_frag()->get_name() + "." + p->get_name();
        return t;
    }
};

} // namespace

TEST(BufinvTasks, PushForwardAllowedAndRefused) {
    BufinvTaskFixture t;
    t.input("a");
    t.input("b");
    t.lut("B", "<0>", {"a"}, "n");
    t.lut("L", "(<0>*<1>)", {"n", "b"}, "o");
    t.observe("o");
    t.cct->simulate();
    const auto before = t.tables();

    // L has two inputs and cannot be pushed: a refusal is status 0 with the result 0. A frag that
    // is not found is status 1, as the second push of B shows once B is gone.
    EXPECT_EQ(t.run("push_forward $c L"), R(0, "0"));
    // The result is the tag of the signal that takes over B's loads. Signal a outlives the push,
    // so its tag can be read before or after the command runs.
    EXPECT_EQ(t.run("push_forward $c B"), R(0, t.tag_of("a")));
    EXPECT_EQ(t.cct->find_frag_by_name("B"), nullptr);
    EXPECT_EQ(t.loads("a"), "L.I0");
    lut_eval::expect_same_functions(before, t.tables());
    EXPECT_EQ(t.run("push_forward $c B").first, 1);
    EXPECT_EQ(t.run("push_backward $c nosuch").first, 1);
    EXPECT_EQ(t.run("push_backward $c L"), R(0, "0"));
    EXPECT_CCT_OK(t.cct);
}

TEST(BufinvTasks, PushBufinvPushesAWholeChain) {
    BufinvTaskFixture t;
    t.input("a");
    t.input("b");
    t.lut("B1", "<0>", {"a"}, "n1");
    t.lut("I1", "!<0>", {"n1"}, "n2");
    t.lut("B2", "<0>", {"n2"}, "n3");
    t.lut("I2", "!<0>", {"n3"}, "n4");
    t.lut("L", "(<0>*<1>)", {"n4", "b"}, "o");
    // M taps the chain after one inversion and L after two. With a = 1 the chain carries n1 = 1,
    // n2 = 0, n3 = 0, n4 = 1, so o is a*b while p is !a+b: M has to absorb an inversion and L
    // none.
    t.lut("M", "(<0>+<1>)", {"n2", "b"}, "p");
    t.observe("o");
    t.observe("p");
    t.cct->simulate();
    ASSERT_EQ(t.cct->get_num_bufinvs(), 4);
    const auto before = t.tables();

    EXPECT_EQ(t.run("push_bufinv $c"), R(0, ""));
    EXPECT_EQ(t.cct->get_num_bufinvs(), 0);
    for (const char* name : {"B1", "I1", "B2", "I2"})
        EXPECT_EQ(t.cct->find_frag_by_name(name), nullptr) << name;
    EXPECT_EQ(t.cct->get_num_frags(), 4) << "the two drivers, L and M";
    lut_eval::expect_same_functions(before, t.tables());
    EXPECT_CCT_OK(t.cct);
    // Nothing left to push.
    EXPECT_EQ(t.run("push_bufinv $c"), R(0, ""));
    EXPECT_EQ(t.run("push_bufinv 0").first, 1);
}

TEST(BufinvTasks, AddBufferReplicateAndLoadCounts) {
    BufinvTaskFixture t;
    t.input("a");
    t.input("b");
    t.lut("G", "(<0>*<1>)", {"a", "b"}, "s");
    t.lut("L1", "!<0>", {"s"}, "o1");
    t.lut("L2", "<0>", {"s"}, "o2");
    t.cct->simulate();

    // A missing name is reported in two ways: add_buffer succeeds with the result 0, for an
    // unknown circuit too, while replicate_lut fails.
    EXPECT_EQ(t.run("add_buffer $c nosuch 1 b0"), R(0, "0"));
    EXPECT_EQ(t.run("add_buffer 99 s 1 b0"), R(0, "0"));
    EXPECT_EQ(t.run("replicate_lut $c nosuch 1 r0").first, 1);
    // Counts outside 16 bits are refused, never cut to their low bits.
    struct Count {
        const char* n;
        int status;
    };
    // 65535 is the largest 16-bit count and is accepted, though nothing is added for it. Cut to 16
    // bits, 65536 would become 0, 70000 would become 4464 and -1 would become 65535.
    const Count counts[] = {{"65535", 0}, {"65536", 1}, {"70000", 1}, {"-1", 1}, {"x", 1}};
    for (const Count& c : counts) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(t.run(std::string("add_buffer $c s ") + c.n + " b1"),
                  R(c.status, c.status ? "" : "0"));
        EXPECT_EQ(t.run(std::string("replicate_lut $c G ") + c.n + " r1"),
                  R(c.status, c.status ? "" : "0"));
    }
    EXPECT_EQ(t.cct->get_num_frags(), 5) << "nothing was added";

    const auto before = t.tables();
    // Has to be read before the command runs, since the new signal takes the next tag above the
    // highest one.
    const std::string tag = std::to_string(t.cct->get_max_sig_tag() + 1);
    EXPECT_EQ(t.run("add_buffer $c s 1 b1"), R(0, tag));
    EXPECT_EQ(t.loads("b1"), "L1.I0");
    EXPECT_EQ(t.run("replicate_lut $c G 1 G2").first, 0);
    ASSERT_NE(t.cct->find_frag_by_name("G2"), nullptr);
    EXPECT_EQ(t.run("replicate_lut $c G 1 G2"), R(0, "0")) << "a taken name";
    lut_eval::expect_same_functions(before, t.tables());
    EXPECT_CCT_OK(t.cct);
}

TEST(BufinvTasks, InsertInverterPrefersTheInputPin) {
    BufinvTaskFixture t;
    t.input("a");
    // The pins P and p differ only in case, so a command asking for p could mean either one. The
    // inverter has to land on the input side, with the output still driving s.
    MM_FRAG* k = t.frag("K", {"P"}, {"p"}, "RULE", 1);
    t.connect(t.in(k, 0), t.cct->find_sig_by_name("a"));
    t.connect(t.out(k), t.sig("s"));
    t.lut("L", "<0>", {"s"}, "o");
    t.observe("o");
    t.cct->simulate();

    EXPECT_EQ(t.run("insert_inverter $c nosuch p INV").second, "0");
    EXPECT_EQ(t.run("insert_inverter $c K q INV"), R(0, "0"));
    // The result here is a frag tag, unlike add_buffer's, which is a signal tag.
    const std::string tag = std::to_string(t.cct->get_max_frag_tag() + 1);
    EXPECT_EQ(t.run("insert_inverter $c K p INV"), R(0, tag));
    EXPECT_STREQ(t.in(k, 0)->get_sig()->get_name(), "INV");
    EXPECT_STREQ(t.out(k)->get_sig()->get_name(), "s");
    EXPECT_CCT_OK(t.cct);
}

TEST(BufinvTasks, SortLoadsByFragThenPinIgnoringCase) {
    BufinvTaskFixture t;
    MM_SIG* s = t.input("s");
    MM_FRAG* b = t.frag("b", {"I0"}, {});
    MM_FRAG* a = t.frag("A", {"I0", "I1"}, {});
    // Loads are listed in the order of connection, so b comes first and A's pins run backwards.
    // Both sort keys have to act to give the expected list.
    t.connect(t.in(b, 0), s);
    t.connect(t.in(a, 1), s);
    t.connect(t.in(a, 0), s);
    ASSERT_EQ(t.loads("s"), "b.I0 A.I1 A.I0");
    EXPECT_EQ(t.run("sort_loads $c s"), R(0, ""));
    EXPECT_EQ(t.loads("s"), "A.I0 A.I1 b.I0");
    EXPECT_EQ(t.run("sort_loads $c nosuch").first, 1);
}
