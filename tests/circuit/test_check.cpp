// The circuit check on circuits broken in the ways a faulty edit breaks them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basmmanno.h"
#include "basmmcheck.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmnug.h"
#include "basmmplist.h"
#include "basmmxref.h"
#include "cct_fixture.h"

namespace {

// A problem matches when it contains text anywhere, so a case passes even if the broken circuit
// reports further problems beside the expected one.
bool names(const std::vector<std::string>& problems, const std::string& text) {
    for (const std::string& problem : problems)
        if (problem.find(text) != std::string::npos)
            return true;
    return false;
}

// Frag a drives s, which frag b reads; a's annotation lists a and points back.
struct SmallCct : CctFixture {
    MM_FRAG* a = frag("a", {"I0"});
    MM_FRAG* b = frag("b", {"I0"});
    MM_SIG* s = sig("s");
    // The annotation takes a in its constructor, so it has to stay declared after a: members are
    // initialised in declaration order.
    MM_ANNO* anno = new MM_ANNO(a, nullptr);
    SmallCct() {
        connect(out(a), s);
        connect(in(b, 0), s);
        // An annotation is linked both ways, listed by the circuit and pointed to by its frag. The
        // cases below break one side at a time.
        nug->add_anno(anno);
        nug->get_nugget(a)->set_anno(anno);
    }
};

TEST(CctCheck, SoundCircuitWithAnnotationAndPhantomHasNoProblem) {
    SmallCct t;
    MM_FRAG* ph = t.phantom("p");
    t.cct->connect_phantom_pin(t.in(ph, 0), t.s);
    EXPECT_EQ(mm_check_cct(t.cct), std::vector<std::string>());
}

TEST(CctCheck, EachBrokenCircuitIsReported) {
    struct Case {
        const char* what;
        // Breaks the circuit; returns what mends it enough to be deleted.
        std::function<std::function<void()>(SmallCct&, MM_CCT& other)> corrupt;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"a frag on an annotation's list that was removed",
         [](SmallCct& t, MM_CCT&) {
             t.anno->add_frag(t.b); // b does not point back, so its removal leaves it listed
             t.nug->remove_frag(t.b);
             return [] {};
         },
         "lists a frag not in the circuit"},
        {"a frag on the buffer/inverter list that was removed",
         [](SmallCct& t, MM_CCT&) {
             t.nug->get_bufinvs()->append(t.b, 1); // b is no buffer, so its removal leaves it
             t.nug->remove_frag(t.b);
             return [] {};
         },
         "the buffer/inverter list holds a frag not in the circuit"},
        {"a frag's annotation that does not list it",
         [](SmallCct& t, MM_CCT&) {
             // Only the annotation's list loses a. The frag still points to the annotation, which
             // is the mismatch the check reports.
             t.anno->remove_frag(t.a);
             return [] {};
         },
         "frag not listed by its annotation a"},
        {"a pin reference to a frag taken out of the circuit",
         [](SmallCct& t, MM_CCT&) {
             // Taking b off the frag list alone leaves its input pin on s, so s has a load that
             // belongs to no listed frag.
             t.nug->get_proxy()->get_frags()->remove_first(t.b);
             // The circuit no longer reaches b, so the mend takes it apart by hand: pin, cross
             // reference and tag entry go first, because the last call deletes the frag they refer
             // to.
             return [&t] {
                 t.nug->disconnect(t.in(t.b, 0));
                 t.nug->get_nugget(t.b)->get_xref()->set_frag(nullptr);
                 t.nug->get_frag_tag_hash()->remove(t.b);
                 MM_CCT_PROXY::delete_frag(t.b);
             };
         },
         "load pin of no frag of the circuit on s"},
        {"a phantom pin on a signal of another circuit",
         [](SmallCct& t, MM_CCT& other) {
             MM_SIG* foreign = other.get_nugget(&other)->create_sig("t");
             MM_FRAG* ph = t.phantom("p");
             t.cct->connect_phantom_pin(t.in(ph, 0), foreign);
             // The pin must leave the foreign signal before either circuit is destroyed.
             return [&t, ph] { t.nug->disconnect(t.in(ph, 0)); };
         },
         "phantom pin on a signal of no circuit's own on p"},
    };
    for (const Case& c : cases) {
        // Declared before t, so it is destroyed after it. The cast gives the null pointer a type
        // for choosing the constructor.
        MM_CCT other(static_cast<MM_FACTORY*>(nullptr));
        SmallCct t;
        std::function<void()> mend = c.corrupt(t, other);
        EXPECT_TRUE(names(mm_check_cct(t.cct), c.problem))
            << c.what << ": " << ::testing::PrintToString(mm_check_cct(t.cct));
        mend();
    }
}

TEST(CctCheck, AllCircuitsNamesTheBrokenOneByTag) {
    SmallCct sound;
    SmallCct broken;
    broken.anno->remove_frag(broken.a);
    const std::vector<std::string> problems = mm_check_all_ccts();
    // The check covers both live circuits, so a single problem also proves that the sound one
    // added none.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "circuit " + std::to_string(broken.cct->get_tag()) +
                               ": frag not listed by its annotation a");
}

} // namespace
