#include <gtest/gtest.h>

#include "basmmcomplex.h"
#include "doodle_fixture.h"

using ::testing::ExitedWithCode;

TEST(Complex, AddComplexFragMakesAnEmptyBodyOnTheSameFactory) {
    CctFixture t;
    t.frag("F");
    MM_FRAG* cx = t.cct->add_complex_frag("CX");
    EXPECT_EQ(cx->get_tag(), 2);
    EXPECT_EQ(t.cct->find_frag_by_name("CX"), cx);
    EXPECT_TRUE(cx->is_complex());
    EXPECT_STREQ(cx->get_nugget_type(), "COMPLEX");
    EXPECT_STREQ(cx->get_model_type(), "COMPLEX");
    EXPECT_EQ(cx->get_num_in_pins(), 0);
    EXPECT_EQ(cx->get_num_out_pins(), 0);

    MM_COMPLEX_NUGGET* cn = MM_COMPLEX_NUGGET::cast(t.nug->get_nugget(cx));
    ASSERT_NE(cn, nullptr);
    EXPECT_STREQ(cn->get_known_in_pin_name(3), "I3");
    EXPECT_STREQ(cn->get_known_out_pin_name(0), "O0");
    EXPECT_EQ(MM_COMPLEX_NUGGET::cast(t.nug->get_nugget(t.cct->find_frag_by_name("F"))), nullptr);

    MM_CCT* body = cn->get_int_cct();
    EXPECT_EQ(MM_CCT::find_cct_by_tag(body->get_tag()), body);
    EXPECT_EQ(body->get_nugget(body)->get_factory(), t.factory);
    EXPECT_EQ(t.factory->get_num_ccts(), 2);
    EXPECT_EQ(body->get_enclosing_cct(), t.cct);
    EXPECT_EQ(t.cct->get_enclosing_cct(), nullptr);
    cn->assert_ext_cct(t.cct);
    EXPECT_CCT_OK(t.cct);
}

TEST(Complex, TheBodyDiesWithTheCircuit) {
    auto* factory = make_factory();
    auto* cct = new MM_CCT(factory);
    MM_CCT* body =
        MM_COMPLEX_NUGGET::cast(cct->get_nugget(cct->add_complex_frag("CX")))->get_int_cct();
    const std::int32_t body_tag = body->get_tag();
    delete cct;
    EXPECT_EQ(MM_CCT::find_cct_by_tag(body_tag), nullptr);
    EXPECT_EQ(factory->get_num_ccts(), 0);
    delete factory;
}

TEST(Complex, Misuse) {
    struct Case {
        const char* text;
        void (*act)(DoodleFixture&);
    };
    const Case cases[] = {
        {"frag CX already exists!\n",
         [](DoodleFixture& t) {
             t.frag("CX");
             t.cct->add_complex_frag("CX");
         }},
        {"simulation of complex frag CX not implemented yet.\n",
         [](DoodleFixture& t) { t.cct->simulate_from_frag(t.cct->add_complex_frag("CX")); }},
        {"assert_ext_cct.\n",
         [](DoodleFixture& t) {
             MM_FRAG* cx = t.doodle->add_complex_frag("CX");
             MM_COMPLEX_NUGGET::cast(t.dnug->get_nugget(cx))->assert_ext_cct(t.cct);
         }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(
            {
                DoodleFixture t;
                c.act(t);
            },
            ExitedWithCode(3), c.text)
            << c.text;
}
