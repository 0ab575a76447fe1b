/*
 * Drives the cell-model class through its public calls: building a model pin by pin, reading back
 * its indexes, and attaching delay rules, copy names and an equivalent function. A model is told
 * its library pin count at construction and locks its names when that many pins have been added;
 * some calls work only before that moment and others only after it. Models register by type for
 * the whole process, so a type can be built once per test. Misuse ends the process with exit code
 * 3, so each such call runs in the child of an EXPECT_EXIT and leaves the parent's registry as it
 * was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "basmmbdd.h"
#include "basmmmodel.h"
#include "basmmtype.h"

using ::testing::ExitedWithCode;

namespace {

// Inputs A and B, output Q, in that library order.
MM_MODEL* and2(const char* type = "AND2") {
    // The count of 3 matches the three pins added below, so adding Q locks the names and callers
    // get a finished model. The misuse cases about locking depend on this.
    auto* m = new MM_MODEL(type, 3, 0, 0);
    m->add_in_name("A", 0);
    m->add_in_name("B", 0);
    m->add_out_name("Q", 0);
    return m;
}

} // namespace

TEST(Model, RegistryFindsByNameAndRefusesASecondOfAType) {
    // A lookup of an unknown type returns null and creates nothing, which the later count of
    // exactly 1 confirms.
    EXPECT_EQ(MM_MODEL::find_model("AND2"), nullptr);
    MM_MODEL* m = and2();
    // The copy has another address than the literal given to the constructor, so the lookup must
    // compare text, not pointers.
    std::string name = "AND2";
    EXPECT_EQ(MM_MODEL::find_model(name.c_str()), m);
    EXPECT_EQ(MM_MODEL::get_num_models(), 1);
    EXPECT_FALSE(MM_MODEL::is_reserved_model("AND2"));
    // The refusal comes from the constructor itself, before any pin is added. It happens in the
    // child process, so m is still the registered model afterwards.
    EXPECT_EXIT(new MM_MODEL("AND2", 1, 0, 0), ExitedWithCode(3), "model name collision\\.");
    EXPECT_EQ(MM_MODEL::find_model("AND2"), m);
    // Type names are case-sensitive.
    EXPECT_EQ(MM_MODEL::find_model("and2"), nullptr);
}

// With a count of 0 there is nothing left to add, so such a model behaves as locked from
// construction and gives the same messages as a finished one.
TEST(Model, BuilderCallOrderIsChecked) {
    const struct {
        const char* what;
        // Each lambda builds its own model when called, and each call runs in a separate child, so
        // the types Z0, AND2, OUTS and D can recur in the table without a name collision.
        std::function<void()> misuse;
        const char* message;
    } cases[] = {
        {"pin on a 0-pin model", [] { MM_MODEL("Z0", 0, 0, 0).add_in_name("A", 0); },
         " can't add in_names, after we've created a rule\\."},
        {"boot cycle on a 0-pin model", [] { MM_MODEL("Z0", 0, 0, 0).set_boot_cycle(); },
         "must set boot cycle before names are locked\\."},
        {"dangle on a 0-pin model", [] { MM_MODEL("Z0", 0, 0, 0).set_dangle_constant(1); },
         "Model doesn't have any pins yet\\."},
        {"output after locking", [] { and2()->add_out_name("P", 0); },
         " can't add out_names, after we've created a rule\\."},
        {"bidirectional pin after locking", [] { and2()->add_bi_pin("I", "O", "IO", 0); },
         " can't add out_names, after we've created a rule\\."},
        {"boot cycle after locking", [] { and2()->set_boot_cycle(); },
         "must set boot cycle before names are locked\\."},
        {"dangle with outputs only",
         [] {
             // One of the two pins is still open here, so locking is not the reason for the
             // failure: the setting belongs to an input, and Q is not one.
             auto* m = new MM_MODEL("OUTS", 2, 0, 0);
             m->add_out_name("Q", 0);
             m->set_dangle_constant(0);
         },
         "Model doesn't have any pins yet\\."},
        {"key with outputs only",
         [] {
             auto* m = new MM_MODEL("OUTS", 2, 0, 0);
             m->add_out_name("Q", 0);
             m->set_global_key(nullptr);
         },
         "Model doesn't have any pins yet\\."},
        {"dangle twice",
         [] {
             // The value is the same both times, so it is the repetition that is refused, not a
             // conflict between values.
             auto* m = new MM_MODEL("D", 2, 0, 0);
             m->add_in_name("A", 0);
             m->set_dangle_constant(0);
             m->set_dangle_constant(0);
         },
         "Can't set_dangle_constant\\(\\) twice\\."},
        {"library pins before locking",
         [] {
             // Only one of the two declared pins exists, so the names are still open and the pin
             // count cannot be asked for yet.
             auto* m = new MM_MODEL("D", 2, 0, 0);
             m->add_in_name("A", 0);
             m->get_num_lnm_pins();
         },
         "names aren't locked\\."},
        {"capture before locking",
         [] {
             auto* m = new MM_MODEL("D", 2, 0, 0);
             m->add_in_name("A", 0);
             m->record_in_pattern(0, 1);
         },
         "names aren't locked\\."},
    };
    // The expected messages are regular expressions, which is why their dots and parentheses are
    // escaped.
    for (const auto& c : cases)
        EXPECT_EXIT(c.misuse(), ExitedWithCode(3), c.message) << c.what;
}

// The index cases use the first invalid value: AND2 has inputs 0 and 1, output 0 and library pins
// 0 to 2, so 2, 1 and 3 are refused. It has no rules or delays, so even 0 is out of range there.
// Names are looked up per direction, so Q is unknown as an input and A as an output.
TEST(Model, LookupsAndIndexesAreChecked) {
    const struct {
        const char* what;
        std::function<void()> misuse;
        const char* message;
    } cases[] = {
        {"unknown input name", [] { and2()->get_in_idx("Q"); }, "Cannot find correct type\\."},
        {"unknown output name", [] { and2()->get_out_idx("A"); }, "Cannot find correct type\\."},
        {"input index out of range", [] { and2()->get_in_name(2); }, "out of range"},
        {"output index out of range", [] { and2()->no_toggle_out(1); }, "out of range"},
        {"library index out of range", [] { and2()->get_lnm_pintype(3); }, "out of range"},
        {"key index out of range", [] { and2()->get_dangle_err_key(2); }, "out of range"},
        {"rule index out of range", [] { and2()->get_in_rule(0); }, "out of range"},
        {"delay index out of range", [] { and2()->get_delay_spec(0); }, "out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(c.misuse(), ExitedWithCode(3), c.message) << c.what;
}

// Passing null does not use up the single permitted call, but once a real key is stored even null
// is refused.
TEST(Model, EachKeyIsSetOnceButNullMayComeFirst) {
    using Setter = void (MM_MODEL::*)(const char*);
    const struct {
        Setter set;
        const char* (MM_MODEL::*get)(unsigned short) const;
        const char* name;
    } keys[] = {
        {&MM_MODEL::set_global_key, &MM_MODEL::get_global_key, "set_global_key"},
        {&MM_MODEL::set_dangle_key, &MM_MODEL::get_dangle_key, "set_dangle_key"},
        {&MM_MODEL::set_dangle_tie_key, &MM_MODEL::get_dangle_tie_key, "set_dangle_tie_key"},
        {&MM_MODEL::set_dangle_err_key, &MM_MODEL::get_dangle_err_key, "set_dangle_err_key"}};
    // Declaring two pins and adding one keeps the names open, with input 0 as the latest input for
    // the setters to act on.
    auto* m = new MM_MODEL("K", 2, 0, 0);
    m->add_in_name("A", 0);
    for (const auto& k : keys) {
        (m->*k.set)(nullptr);
        std::string key = std::string("key_") + k.name;
        (m->*k.set)(key.c_str());
        // Both sides are character pointers, so this compares addresses: the getter must return
        // the interned string, not the caller's buffer.
        EXPECT_EQ((m->*k.get)(0), MM_TYPE_CACHE::find_create_type(key.c_str())) << k.name;
        EXPECT_EXIT((m->*k.set)(nullptr), ExitedWithCode(3),
                    std::string("Can't ") + k.name + "\\(\\) twice\\.")
            << k.name;
    }
}

// The pins are added as Q, A, B, P, giving library indexes 0 to 3, while inputs count A=0, B=1 and
// outputs count Q=0, P=1. Mixing up the numberings would, for example, look for A's settings at 1
// instead of 0.
TEST(Model, InputSettingsFollowTheInputIndexNotTheLibraryIndex) {
    auto* m = new MM_MODEL("OAI", 4, 1, 0);
    m->add_out_name("Q", 1);
    m->add_in_name("A", 0);
    // The setters name no pin: they apply to the input added last. This constant and the global
    // key therefore go to A, and the dangle key set after B goes to B.
    m->set_dangle_constant(1);
    m->set_global_key("G");
    m->add_in_name("B", 1);
    m->set_dangle_key("DK");
    EXPECT_FALSE(m->names_locked());
    // The fourth pin reaches the declared count and locks the names.
    m->add_out_name("P", 0);
    ASSERT_TRUE(m->names_locked());

    EXPECT_EQ(m->get_num_lnm_pins(), 4);
    EXPECT_EQ(m->get_num_in(), 2);
    EXPECT_EQ(m->get_num_out(), 2);
    EXPECT_EQ(m->get_in_idx("B"), 1);
    EXPECT_EQ(m->get_out_idx("P"), 1);
    EXPECT_EQ(m->get_in_pin_lnm_pinidx(0), 1);
    EXPECT_EQ(m->get_in_pin_lnm_pinidx(1), 2);
    EXPECT_EQ(m->get_out_pin_lnm_pinidx(0), 0);
    EXPECT_EQ(m->get_out_pin_lnm_pinidx(1), 3);
    // The arguments are the input index and the constant asked about. A was given 1, so only (0,
    // 1) holds; B was given none, so it answers false for both values.
    EXPECT_TRUE(m->is_dangle_constant(0, 1));
    EXPECT_FALSE(m->is_dangle_constant(0, 0));
    EXPECT_FALSE(m->is_dangle_constant(1, 1));
    EXPECT_FALSE(m->is_dangle_constant(1, 0));
    EXPECT_STREQ(m->get_global_key(0), "G");
    EXPECT_EQ(m->get_global_key(1), nullptr);
    EXPECT_STREQ(m->get_dangle_key(1), "DK");
    EXPECT_EQ(m->get_dangle_key(0), nullptr);
    // The second argument of the add calls comes back here: it was 1 for B and Q and 0 for A.
    EXPECT_TRUE(m->no_toggle_in(1));
    EXPECT_FALSE(m->no_toggle_in(0));
    EXPECT_TRUE(m->no_toggle_out(0));
    EXPECT_TRUE(m->is_weak_0());
    EXPECT_FALSE(m->is_weak_1());
    // Library pin 0 is the output Q and pin 1 the input A, so 2 stands for an output and 1 for an
    // input.
    EXPECT_EQ(m->get_lnm_pintype(0), Qdm_Pin::PIN_DIRECTION(2));
    EXPECT_EQ(m->get_lnm_pintype(1), Qdm_Pin::PIN_DIRECTION(1));
    EXPECT_STREQ(m->get_lnm_pinname(2), "B");
}

TEST(Model, TwoSidedPinsAreOneLibraryPinWithAnInputAndAnOutput) {
    EXPECT_FALSE(and2()->may_have_two_sided_pins());
    // The count of 3 is in library pins: T, PAD and NT. The last two each give an input and an
    // output, which makes three inputs and two outputs in all.
    auto* m = new MM_MODEL("IOB", 3, 0, 1);
    m->set_boot_cycle();
    m->set_constant_stopper();
    m->add_in_name("T", 0);
    EXPECT_TRUE(m->may_have_two_sided_pins()); // still taking names
    m->add_bi_pin("SNK", "SRC", "PAD", 1);
    // This lands on SNK, the input half of the two-sided pin just added, so it is read back at
    // input index 1.
    m->set_dangle_constant(0);
    m->add_notype_pin("I2", "O2", "NT", 0);
    // Unlike the boot cycle, this mark is still accepted after the third pin has locked the names.
    m->set_funky_no_trim();

    EXPECT_EQ(m->get_num_lnm_pins(), 3);
    EXPECT_TRUE(m->may_have_two_sided_pins());
    EXPECT_EQ(m->get_num_in(), 3);
    EXPECT_EQ(m->get_num_out(), 2);
    // A two-sided pin has both direction bits, 1 + 2 = 3, while the pin without a type has 0
    // although it still supplies an input and an output.
    EXPECT_EQ(m->get_lnm_pintype(1), Qdm_Pin::PIN_DIRECTION(3));
    EXPECT_EQ(m->get_lnm_pintype(2), Qdm_Pin::PIN_DIRECTION(0));
    EXPECT_STREQ(m->get_lnm_pinname(1), "PAD");
    EXPECT_STREQ(m->get_in_name(1), "SNK");
    EXPECT_STREQ(m->get_out_name(0), "SRC");
    EXPECT_EQ(m->get_in_pin_lnm_pinidx(1), 1);
    EXPECT_EQ(m->get_out_pin_lnm_pinidx(0), 1);
    EXPECT_EQ(m->get_in_pin_lnm_pinidx(2), 2);
    EXPECT_EQ(m->get_out_pin_lnm_pinidx(1), 2);
    // The single flag given to add_bi_pin covers both halves of the pin.
    EXPECT_TRUE(m->no_toggle_in(1));
    EXPECT_TRUE(m->no_toggle_out(0));
    EXPECT_TRUE(m->is_dangle_constant(1, 0));
    EXPECT_TRUE(m->can_boot_cycle());
    EXPECT_TRUE(m->constant_stopper());
    EXPECT_TRUE(m->funky_no_trim());
    // Interned names compare by address.
    EXPECT_EQ(m->get_in_name(1), MM_TYPE_CACHE::find_create_type("SNK"));
}

TEST(Model, CopyPropertyNamesStartWithTheSecureConfiguration) {
    MM_MODEL* m = and2();
    const char* hmq = MM_TYPE_CACHE::find_create_type("HMQFILE");
    m->add_copy_propname(hmq);
    // One name was added but two are counted, because SECURE_CONFIG is there from the start and
    // comes first.
    EXPECT_EQ(m->get_num_copy_propnames(), 2);
    PLIST_ITER it;
    // A walk pushes the iterator, takes the first name, then asks for the next until null, and
    // pops the iterator at the end.
    m->push_copy_propname_iter(it);
    EXPECT_STREQ(m->get_first_copy_propname(it), "SECURE_CONFIG");
    EXPECT_EQ(m->get_next_copy_propname(it), hmq);
    EXPECT_EQ(m->get_next_copy_propname(it), nullptr);
    m->pop_copy_propname_iter(it);
}

// Marks are taken in library pin order A, B, Q, and the first token that is not a mark is the
// delay. In "I X O 2.5" A and Q are marked and B is skipped, so only A to Q is timed, at 2.5. "I O
// 1.5" has two marks, so Q gets none and neither pair matches, though the delay is read. Tokens
// after the delay are ignored.
TEST(Model, DelayRulesMarkPinsAndTakeTheFirstNonMark) {
    MM_MODEL* m = and2();
    const struct {
        const char* text;
        double delay;
        bool a_q, b_q;
    } cases[] = {{"I X O 2.5", 2.5, true, false},
                 {"X I I 3", 3.0, false, true},
                 {"I O 1.5", 1.5, false, false},
                 {"I I O 4 extra tokens", 4.0, true, true}};
    for (const auto& c : cases) {
        auto* spec = new MM_DLY_SPEC(m);
        spec->read(c.text);
        EXPECT_DOUBLE_EQ(spec->get_delay(), c.delay) << c.text;
        EXPECT_EQ(bool(spec->match_delay_spec(0, 0)), c.a_q) << c.text;
        EXPECT_EQ(bool(spec->match_delay_spec(1, 0)), c.b_q) << c.text;
        m->add_delay_spec(spec);
    }
    // Specs are kept in the order added, so index 1 is the second row, with delay 3.
    EXPECT_EQ(m->get_num_delay_specs(), 4);
    EXPECT_EQ(m->get_delay_spec(1)->get_delay(), 3.0);

    // The text ends while the reader still expects a mark or a delay.
    EXPECT_EXIT(MM_DLY_SPEC(m).read("I X"), ExitedWithCode(3),
                "found EOF while peeking at next token\\.");
    // The message must contain both the model's type and the offending token, in either order.
    EXPECT_EXIT(MM_DLY_SPEC(m).read("I X O fast"), ExitedWithCode(3), "AND2.*fast|fast.*AND2");
    // A spec is tied to the model it was built for, so another model cannot take it even when the
    // pins are alike.
    EXPECT_EXIT(m->add_delay_spec(new MM_DLY_SPEC(and2("OTHER"))), ExitedWithCode(3),
                "delay and model disagree\\.");
}

TEST(Model, EquivalentFunctionIsWidenedToTheInputsAndDecidesPinSwaps) {
    auto* m = new MM_MODEL("AO21", 4, 0, 0);
    m->add_in_name("A", 0);
    m->add_in_name("B", 0);
    m->add_in_name("C", 0);
    // Three of the four pins exist at this point. The same text is accepted below once Q is added,
    // so only the timing is wrong.
    EXPECT_EXIT(m->set_equiv_func("(<0>*<1>)"), ExitedWithCode(3),
                "set_equiv_func\\(\\) before all pins have been added\\.");
    m->add_out_name("Q", 0);
    EXPECT_FALSE(m->can_swap_in_pins(0, 1)) << "no function, no swap";
    m->set_equiv_func("(<0>*<1>)");
    ASSERT_NE(m->get_equiv_func(), nullptr);
    // The text uses two variables, but the stored function has one for each of the three inputs,
    // so C can be asked about as well.
    EXPECT_EQ(m->get_equiv_func()->get_num_vars(), 3);
    // A*B is unchanged when A and B trade places. Swapping B and C would turn it into A*C, a
    // different function, so that is refused.
    EXPECT_TRUE(m->can_swap_in_pins(0, 1));
    EXPECT_TRUE(m->can_swap_in_pins(1, 0));
    EXPECT_FALSE(m->can_swap_in_pins(1, 2));
    EXPECT_EXIT(m->set_equiv_func("<0>"), ExitedWithCode(3),
                "can only set_equiv_func\\(\\) once\\.");

    MM_MODEL* narrow = and2("NARROW");
    // Variable 2 would need a third input, and this model has inputs 0 and 1 only.
    EXPECT_EXIT(narrow->set_equiv_func("((<0>*<1>)+<2>)"), ExitedWithCode(3), "too many vars\\.");
    MM_MODEL* asym = and2("ANDNOT");
    // Swapping turns A*!B into B*!A, which differs, so the pins are not interchangeable. A pin can
    // still be swapped with itself.
    asym->set_equiv_func("(<0>*!<1>)");
    EXPECT_FALSE(asym->can_swap_in_pins(0, 1));
    EXPECT_TRUE(asym->can_swap_in_pins(1, 1));
}
