// The complex-frag and doodle-circuit commands, evaluated in a map manager over
// circuits built in C++.
#include <gtest/gtest.h>

#include <string>

#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmdoodle.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "cct_fixture.h"

using ::testing::ExitedWithCode;

namespace {

// Runs command lines through a map manager and checks both the reply and the circuits behind it.
// Commands address circuits by tag, and frags by name or by a tag within their circuit, so the
// tests look up the same objects in C++ to see what a command changed. Circuit tags count up as
// circuits are created, including the bodies of complex frags, which is why the order of creation
// in each test fixes the numbers in its command lines.
struct CplxFixture {
    MA_MAPMGR mapmgr;

    // The script's status (0 or 1) and its result text.
    std::pair<int, std::string> run(const std::string& line) {
        int status = mapmgr.eval_script(line.c_str()) ? 1 : 0;
        return {status, mapmgr.get_result()};
    }
    // A frag with inputs I0, I1 and output O drawn into the doodle.
    static MM_FRAG* draw(MM_CCT* cct, const char* name) {
        return add_test_frag(cct, name, {"I0", "I1"}, {"O"});
    }
};

} // namespace

TEST(CplxTasks, UsageTexts) {
    CplxFixture t;
    const char* const lines[][2] = {
        {"create_doodle x", "usage: create_doodle"},
        {"add_complex 1", "usage: add_complex <cct_tag> <name>\n"},
        {"add_doodle_sig 1 a b", "usage: add_doodle_sig <doodle_tag> <sig_name>\n"},
        {"connect_doodle_pin 1 f p",
         "usage: connect_doodle_pin <doodle_tag> <frag_name> <pin_name> <sig_name> [INV]\n"},
        {"connect_doodle_pin 1 f p s INV x",
         "usage: connect_doodle_pin <doodle_tag> <frag_name> <pin_name> <sig_name> [INV]\n"},
        {"delete_cct", "usage: delete_cct <cct_tag>\n"},
    };
    // Each line has the wrong number of words, so the usage text appears although no circuit
    // exists. It goes to standard output and not into the result, so the capture has to start
    // before the command.
    for (const auto& line : lines) {
        SCOPED_TRACE(line[0]);
        testing::internal::CaptureStdout();
        EXPECT_EQ(t.run(line[0]).first, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line[1]);
    }
}

TEST(CplxTasks, DrawADoodleByName) {
    CplxFixture t;
    EXPECT_EQ(t.run("create_doodle"), std::make_pair(0, std::string("1")));
    auto* doodle = MM_DOODLE_CCT::find_doodle_by_tag(1);
    ASSERT_NE(doodle, nullptr);
    MM_FRAG* f = CplxFixture::draw(doodle, "F");
    EXPECT_EQ(t.run("add_doodle_sig 1 A").first, 0);
    // Adding a name that exists succeeds and leaves the single signal in place.
    EXPECT_EQ(t.run("add_doodle_sig 1 A").first, 0);
    EXPECT_EQ(doodle->get_num_sigs(), 1);
    MM_SIG* a = doodle->find_sig_by_name("A");

    // The sixth word counts only as INV, in any case, and only for its own call.
    struct Case {
        const char* line;
        // 0 and 1 are the input pins, 2 stands for the output O.
        int pin;
        bool inverted;
    };
    // The rows run on the same frag in this order, so the second would show an inversion left over
    // from the first. Its i1 also shows that pin names match in either case.
    const Case cases[] = {
        {"connect_doodle_pin 1 F I0 A inv", 0, true},
        {"connect_doodle_pin 1 F i1 A", 1, false},
        {"connect_doodle_pin 1 F O A other", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(t.run(c.line).first, 0);
        MM_PIN* pin = c.pin < 2 ? f->get_in_pin_by_count(c.pin) : f->get_out_pin_by_count(0);
        EXPECT_EQ(pin->get_sig(), a);
        EXPECT_EQ(pin->is_inverted() != 0, c.inverted);
    }
    // I0 and I1 load A and O drives it, so the signal ends up with all three pins.
    EXPECT_EQ(a->get_num_load_pins(), 2);
    EXPECT_EQ(a->get_num_drive_pins(), 1);
}

TEST(CplxTasks, RefusalsConnectNothing) {
    CplxFixture t;
    ASSERT_EQ(t.run("create_doodle").second, "1");
    auto* doodle = MM_DOODLE_CCT::find_doodle_by_tag(1);
    MM_FRAG* f = CplxFixture::draw(doodle, "F");
    doodle->add_sig("A");
    MM_FACTORY factory;
    // An ordinary circuit with the same frag and signal names as the doodle: the lines aimed at
    // tag 2 can then fail only because it is not a doodle.
    MM_CCT ordinary(&factory);
    CplxFixture::draw(&ordinary, "F");
    add_test_sig(&ordinary, "A");
    // The lines below rely on these tags: 1 is the doodle, 2 the ordinary circuit, and 3 does not
    // exist.
    ASSERT_EQ(ordinary.get_tag(), 2);
    const char* const lines[] = {
        "connect_doodle_pin 1 F I7 A",
        "connect_doodle_pin 1 G I0 A",
        "connect_doodle_pin 1 F I0 B",
        "connect_doodle_pin 0 F I0 A",
        "connect_doodle_pin x F I0 A",
        "connect_doodle_pin 3 F I0 A",
        "connect_doodle_pin 2 F I0 A",
        "add_doodle_sig 0 B",
        "add_doodle_sig 2 B",
        "add_doodle_sig 3 B",
        "add_complex 0 cx",
        "add_complex 3 cx",
        "add_complex 1 F",
        "delete_cct 0",
        "delete_cct 3",
        "delete_cct x",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // A refusal returns status 1 and leaves the result text empty.
        EXPECT_EQ(t.run(line), std::make_pair(1, std::string()));
    }
    // The counts show that no refused line had a partial effect: I0 is still open, B was not added
    // and no complex frag appeared.
    EXPECT_EQ(f->get_in_pin_by_count(0)->get_sig(), nullptr);
    EXPECT_EQ(doodle->get_num_sigs(), 1);
    EXPECT_EQ(ordinary.get_num_sigs(), 1);
    EXPECT_EQ(doodle->get_num_frags(), 1);
}

TEST(CplxTasks, AddComplexAndDeleteCct) {
    CplxFixture t;
    MM_FACTORY factory;
    // Allocated on the heap because delete_cct 1 destroys it below.
    auto* cct = new MM_CCT(&factory);
    CplxFixture::draw(cct, "F");
    // The result is the tag of the new frag within circuit 1, where F already has tag 1. The body
    // happens to be circuit 2, but circuit tags are counted separately.
    EXPECT_EQ(t.run("add_complex 1 cx"), std::make_pair(0, std::string("2")));
    MM_FRAG* cx = cct->find_frag_by_tag(2);
    ASSERT_NE(cx, nullptr);
    EXPECT_TRUE(cx->is_complex());
    EXPECT_EQ(t.run("add_complex 1 cx").first, 1);
    // The body (circuit 2) belongs to the complex frag.
    EXPECT_EQ(t.run("delete_cct 2").first, 1);
    EXPECT_NE(MM_CCT::find_cct_by_tag(2), nullptr);
    // Deleting the outer circuit takes the body with it, so neither tag can be found afterwards.
    EXPECT_EQ(t.run("delete_cct 1"), std::make_pair(0, std::string()));
    EXPECT_EQ(MM_CCT::find_cct_by_tag(1), nullptr);
    EXPECT_EQ(MM_CCT::find_cct_by_tag(2), nullptr);
    EXPECT_EQ(t.run("delete_cct 1").first, 1);
}

TEST(CplxTasks, PushPopReplaceAndClone) {
    CplxFixture t;
    MM_FACTORY factory;
    auto* cct = new MM_CCT(&factory);
    MM_FRAG* g = CplxFixture::draw(cct, "G");
    connect_test_pin(cct, g->get_in_pin_by_count(0), add_test_sig(cct, "a"));
    connect_test_pin(cct, g->get_in_pin_by_count(1), add_test_sig(cct, "b"));
    connect_test_pin(cct, g->get_out_pin_by_count(0), add_test_sig(cct, "o"));
    for (const char* name : {"a", "b", "o"})
        cct->set_no_clip(cct->find_sig_by_name(name));
    // The model the copies of G are made of.
    auto* model = new MM_MODEL("TEST", 3, 0, 0);
    // The pin names must match those of G, since the copy is connected by them.
    model->add_in_name("I0", 0);
    model->add_in_name("I1", 0);
    model->add_out_name("O", 0);
    ASSERT_EQ(t.run("add_complex 1 cx").second, "2");
    // Each line breaks one condition or more: a complex frag pushed into itself, tags 0 and 9 that
    // match nothing, an unknown name, or a replacement by cx's own body (2) or by the circuit that
    // contains cx (1).
    const char* const refused[] = {
        "push_frag 1 2 2",        "push_frag 1 0 2",          "push_frag 1 1 9",
        "push_frag 9 1 2",        "pop_complex 1 0",          "pop_complex 1 9",
        "replace_complex 1 cx 0", "replace_complex 1 nope 3", "replace_complex 1 cx 2",
        "replace_complex 1 cx 1", "clone_complex 0 cx",
    };
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        EXPECT_EQ(t.run(line).first, 1);
    }
    EXPECT_EQ(t.run("push_frag 1 1 2").first, 0);
    // The frag has moved into the body, so its old circuit no longer finds it by name.
    EXPECT_EQ(cct->find_frag_by_name("G"), nullptr);
    // A copy of the body in a new doodle (circuit 3), then swapped in and flattened.
    EXPECT_EQ(t.run("clone_complex 1 cx"), std::make_pair(0, std::string("3")));
    EXPECT_EQ(t.run("replace_complex 1 cx 3").first, 0);
    // The doodle is used up by the replacement, and its tag is gone.
    EXPECT_EQ(MM_CCT::find_cct_by_tag(3), nullptr);
    MM_FRAG* copy = cct->find_frag_by_name("G");
    ASSERT_NE(copy, nullptr);
    // The frag named G is now the clone, wired to the outer signals that the first G was connected
    // to.
    EXPECT_NE(copy, g);
    EXPECT_EQ(copy->get_in_pin_by_count(1)->get_sig(), cct->find_sig_by_name("b"));
    EXPECT_EQ(cct->find_frag_by_name("cx"), nullptr);
    // push then pop brings the frag back.
    const std::string cy = t.run("add_complex 1 cy").second;
    // Earlier steps have used up frag tags, so the later commands take the tag from the result
    // instead of a fixed number.
    ASSERT_EQ(cy, std::to_string(cct->get_max_frag_tag()));
    EXPECT_EQ(t.run("push_frag 1 " + std::to_string(copy->get_tag()) + " " + cy).first, 0);
    EXPECT_EQ(t.run("pop_complex 1 " + cy).first, 0);
    // The same pointer comes back, so push and pop move the frag and do not rebuild it; its output
    // is on o again.
    EXPECT_EQ(cct->find_frag_by_name("G"), copy);
    EXPECT_EQ(copy->get_out_pin_by_count(0)->get_sig(), cct->find_sig_by_name("o"));
    EXPECT_EQ(t.run("delete_cct 1").first, 0);
}

TEST(CplxTasks, ADoodleAroundTheTargetIsRefused) {
    CplxFixture t;
    ASSERT_EQ(t.run("create_doodle").second, "1");
    // Frag tags start at 1 in each circuit: cx is frag 1 of circuit 1, and cy is frag 1 of circuit
    // 2.
    ASSERT_EQ(t.run("add_complex 1 cx").second, "1");
    // Circuit 2 is cx's body; a complex frag in it cannot take circuit 1 as its body.
    ASSERT_EQ(t.run("add_complex 2 cy").second, "1");
    // Circuit 1 contains cx, whose body contains cy, so accepting it would nest circuit 1 inside
    // itself.
    EXPECT_EQ(t.run("replace_complex 2 cy 1").first, 1);
    // The doodle and the two bodies hold tags 1 to 3; getting 4 shows that the refused call used
    // up no tag.
    EXPECT_EQ(t.run("create_doodle").second, "4");
}

TEST(CplxTasks, CloneOfAnUnknownNameEndsTheRun) {
    // An unknown name here ends the process with status 3 instead of returning 1, so the commands
    // run in a child process. The fixture is created inside the statement, and the message is
    // matched on standard error.
    EXPECT_EXIT(
        {
            CplxFixture t;
            t.run("create_doodle");
            t.run("clone_complex 1 nope");
        },
        ExitedWithCode(3), "can't find complex.\n");
}
