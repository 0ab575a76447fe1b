// Reading circuit text dumps: long tokens, malformed documents (each ends with
// its own fatal message), and names that cannot be written as one token.
#include <gtest/gtest.h>

#include <unistd.h>

#include "basmmbdd.h"
#include "basmmlut.h"
#include "basmmlutmap.h"
#include "dump_fixture.h"
#include "model_fixture.h"
#include "port/port_file.h"

using ::testing::ExitedWithCode;

namespace {

// A 6-input table whose equation string is far longer than 255 characters.
const char six_input_function[] =
    "((((<0>*<1>)+(<2>*<3>))@((<1>*<4>)+(<5>*<0>)))+(((<2>*<5>)@(<3>*<4>))*"
    "((<0>@<5>)+(<1>@<2>))))";

} // namespace

TEST(DumpRead, LongNamesAndLongEquationsRoundTrip) {
    ModelFixture t;
    const std::string long_name(300, 'n');
    MM_SIG* s = t.sig((long_name + "_sig").c_str());
    MM_FRAG* f = t.add((long_name + "_lut").c_str(), new MM_LUT_NUGGET(6, six_input_function));
    // All six inputs load the one long-named signal, so a shortened name would break every
    // connection.
    for (int i = 0; i < 6; ++i)
        t.connect(t.in(f, i), s);
    t.connect(t.out(f), t.sig("o"));
    std::string first = dump_text(t.cct);
    std::size_t eqn_at = first.find("MM_LUT_FRAG( LUT 6 ");
    ASSERT_NE(eqn_at, std::string::npos);
    // The table's opening words take 19 characters, so the equation starts at eqn_at + 19 and runs
    // up to the closing " )". The length is measured on the dumped text, as that is what the
    // reader has to take in as one token.
    EXPECT_GT(first.find(" )", eqn_at + 20) - (eqn_at + 19), 255u);

    std::unique_ptr<MM_CCT> cct(read_text(first));
    MM_FRAG* back = cct->find_frag_by_name((long_name + "_lut").c_str());
    ASSERT_NE(back, nullptr);
    auto* lut = MM_LUT_NUGGET::cast(cct->get_nugget(back));
    auto* orig = MM_LUT_NUGGET::cast(t.fn(f));
    // The functions are compared by meaning, because the equation text may take another form on
    // the way.
    EXPECT_TRUE(lut->get_func()->is_equivalent(orig->get_func()));
    EXPECT_EQ(back->get_in_pin_by_count(5)->get_sig(),
              cct->find_sig_by_name((long_name + "_sig").c_str()));
    // For the same reason the round trip is checked from the second dump onwards and not against
    // the first.
    std::string again = dump_text(cct.get());
    EXPECT_EQ(reread(again), again);
}

TEST(DumpRead, RedundantLoadsAreCountedAsTheyAreRead) {
    ModelFixture t;
    MM_SIG* s = t.sig("s");
    std::vector<MM_FRAG*> luts;
    for (const char* name : {"f", "g", "h"}) {
        luts.push_back(t.add(name, new MM_LUT_NUGGET(1, "<0>")));
        t.connect(t.in(luts.back(), 0), s);
    }
    // Of the three loads f and h become redundant, which leaves g as the one live load. Reading
    // must reach the same number from the flags on the pin lines.
    t.in(luts[0], 0)->set_redundant(t.fn(luts[0]), 1);
    t.in(luts[2], 0)->set_redundant(t.fn(luts[2]), 1);
    std::unique_ptr<MM_CCT> cct(read_text(dump_text(t.cct)));
    EXPECT_EQ(cct->find_sig_by_name("s")->get_num_live_loads(), 1);
    EXPECT_CCT_OK(cct.get());
}

// ---- malformed documents

namespace {

struct Malformed {
    // Used as the suffix of the test's name, so it must be unique and consist of letters and
    // digits. It is also passed to read_text.
    const char* name;
    const char* text;
    // Searched for anywhere in the output after the fatal prefix, so a row may give just the part
    // that sets it apart. Brackets and dots need escaping.
    const char* message; // regex on the fatal line
};

// A frag block of a two-input table with the given pin lines.
#define LUT2(pins) "MM_FRAG( 1 f MM_LUT_FRAG( LUT 2 (<0>*<1>) ) " pins " ) "
// One complete signal with tag 1 and name s. The rows on repeated signals follow it with a signal
// that shares either the tag or the name but not both, so each reaches its own check.
#define SIGS "MM_SIG( 1 s Z MM_DRIVE_PINS( ) MM_LOAD_PINS( ) ) "
// Works by joining adjacent string literals, so each argument must be a literal, with "" for an
// empty part. Some rows leave a block open in the middle; reading has already failed there before
// it gets to the closing text added here.
#define DOC(sigs, frags, rest) "MM_CCT( MM_CCT_SIGS( " sigs ") MM_CCT_FRAGS( " frags ") " rest ")"
#define INS_OK "MM_IN_PINS( I0 no_sig I1 no_sig ) "
// Together with INS_OK this completes the frag from LUT2, which rows on annotations use as a live
// frag with tag 1.
#define OUTS_OK "MM_OUT_PINS( OUT no_sig 01 ) "
// The kind is fixed as default, which is what makes the row binding a signal to it fail. Rows that
// need another kind or two annotations write the list out.
#define ANNO(body) "MM_ANNO_LIST( MM_ANNO( default " body " ) ) "

// Numbers such as 65536 and 65538 would wrap to 0 and 2 in 16 bits and look valid, so the reader
// has to check the range before narrowing. Pin names are matched in order: in TooFewPinLines the
// closing bracket stands where I1 is due, and in VitalWithoutRedundant the word "vital" does, so
// both end in the message about names. When inserting a row, leave just the one fault in its text,
// since reading stops at the first.
const Malformed malformed[] = {
    {"OnlyComments", "// nothing but a comment\n", "expecting MM_CCT\\( token, found EOF\\."},
    {"WrongHead", "MM_CCX( ", "expecting MM_CCT\\( token, found MM_CCX\\(\\."},
    {"EndInsideSignals", "MM_CCT( MM_CCT_SIGS( ", "found EOF while peeking at next token\\."},
    {"EndInsideSignalBlock", "MM_CCT( MM_CCT_SIGS( MM_SIG( 1 s Z MM_DRIVE_PINS( ",
     "expecting \\) token, found EOF\\."},
    {"TagNotANumber", DOC("MM_SIG( x1 s Z ", "", ""), "expecting long token, found x1\\."},
    {"TagBeyond32Bits", DOC("MM_SIG( 4294967296 s Z ", "", ""),
     "expecting long token, found 4294967296\\."},
    {"BadSignalControl", DOC("MM_SIG( 1 s redundant 2Z ", "", ""),
     "basmmsig:[0-9]+: was expecting sig control\\."},
    {"RepeatedSignalTag", DOC(SIGS "MM_SIG( 1 t Z MM_DRIVE_PINS( ) MM_LOAD_PINS( ) ) ", "", ""),
     "tag already used\\."},
    {"RepeatedSignalName", DOC(SIGS "MM_SIG( 2 s Z MM_DRIVE_PINS( ) MM_LOAD_PINS( ) ) ", "", ""),
     "attempt to add_sig s which already exists in xref_cache\\."},
    {"UnknownFrag", DOC("", "MM_FRAG( 1 f MM_ODD_FRAG( ) ", ""),
     "basmmfrag:[0-9]+: unknown frag f\\."},
    {"ComplexFrag", DOC("", "MM_FRAG( 1 cx MM_COMPLEX_FRAG( ", ""), "unknown frag cx\\."},
    {"UnregisteredModel", DOC("", "MM_FRAG( 1 r MM_RULE_FRAG( NO_SUCH_MODEL ) ", ""),
     "basmmruler:[0-9]+: Model is null\\."},
    {"PinNameOutOfOrder", DOC("", LUT2("MM_IN_PINS( I1 no_sig"), ""),
     "basmmpin:[0-9]+: name is not consistent\\."},
    {"TooFewPinLines", DOC("", LUT2("MM_IN_PINS( I0 no_sig ) "), ""), "name is not consistent\\."},
    {"VitalWithoutRedundant", DOC("", LUT2("MM_IN_PINS( I0 no_sig vital I1 no_sig ) "), ""),
     "name is not consistent\\."},
    {"UnknownSignalTag", DOC("", LUT2("MM_IN_PINS( I0 9 "), ""),
     "basmmpin:[0-9]+: Pin I0 of frag 1 f names signal tag 9, which the dump does not hold\\."},
    {"BadPinControl", DOC("", LUT2(INS_OK "MM_OUT_PINS( OUT no_sig 2 "), ""),
     "expecting pin control, got 2\\."},
    {"PinIndexBeyond16Bits",
     DOC("", LUT2(INS_OK "MM_OUT_PINS( OUT no_sig 01 MM_PINREFS( 7 65536 "), ""),
     "expecting logical pin index in 0\\.\\.65535, found 65536\\."},
    {"VariableCountBeyond16Bits", DOC("", "MM_FRAG( 1 f MM_LUT_FRAG( LUT 65538 <0> ", ""),
     "expecting LUT variable count in 0\\.\\.65535, found 65538\\."},
    {"NegativeVariableCount", DOC("", "MM_FRAG( 1 f MM_LUT_FRAG( LUT -1 <0> ", ""),
     "expecting LUT variable count in 0\\.\\.65535, found -1\\."},
    {"EquationOfMoreVariables", DOC("", "MM_FRAG( 1 f MM_LUT_FRAG( LUT 1 (<0>*<1>) ", ""),
     "Equation has 2 variables but LUT has only 1\\."},
    {"BadEquation", DOC("", "MM_FRAG( 1 f MM_LUT_FRAG( LUT 2 (<0>*<1> ", ""),
     "parse_term, missing \\)"},
    {"MapInputsBeyond16Bits", DOC("", "MM_FRAG( 1 p MM_LUTMAP_FRAG( LUTMAP 70000 1 ", ""),
     "expecting LUTMAP input count in 0\\.\\.65535, found 70000\\."},
    {"MapOutputsBeyond16Bits", DOC("", "MM_FRAG( 1 p MM_LUTMAP_FRAG( LUTMAP 1 70000 ", ""),
     "expecting LUTMAP output count in 0\\.\\.65535, found 70000\\."},
    {"PhantomAmongFrags",
     DOC("", "MM_FRAG( 1 p MM_LUTMAP_FRAG( LUTMAP 0 0 ) MM_IN_PINS( ) MM_OUT_PINS( ) ) ", ""),
     "attempt to use add_frag for phantom p\\."},
    {"RepeatedFragName",
     DOC("",
         LUT2(INS_OK OUTS_OK) "MM_FRAG( 2 f MM_LUT_FRAG( LUT 0 0 ) "
                              "MM_IN_PINS( ) MM_OUT_PINS( OUT no_sig 01 ) ) ",
         ""),
     "frag f already exists!"},
    {"RepeatedFragTag",
     DOC("",
         LUT2(INS_OK OUTS_OK) "MM_FRAG( 1 g MM_LUT_FRAG( LUT 0 0 ) "
                              "MM_IN_PINS( ) MM_OUT_PINS( OUT no_sig 01 ) ) ",
         ""),
     "tag already used\\."},
    {"AnnotationOfUnknownFrag", DOC("", "", ANNO("MM_ANNO_FRAGS( 4 ) MM_ANNO_LOGBLKS( )")),
     "basmmanno:[0-9]+: Cannot find frag with tag 4\\."},
    {"AnnotationOfLogicalBlockWithoutDesign",
     DOC("", "", ANNO("MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( 7 )")),
     "Cannot find logic block with tag 7\\."},
    {"AnnotationOfUnknownSignal",
     DOC("", "", ANNO("MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) MM_ANNO_BUFINV_SIGS( 3 )")),
     "Cannot find signal with tag 3\\."},
    {"BufinvSignalOfAnotherKind",
     DOC(SIGS, "", ANNO("MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) MM_ANNO_BUFINV_SIGS( 1 )")),
     "basmmanno:[0-9]+: Anno type expected to be BUFINV\\."},
    {"SignalBoundTwice",
     DOC(SIGS, "",
         "MM_ANNO_LIST( MM_ANNO( BUFINV MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) "
         "MM_ANNO_BUFINV_SIGS( 1 ) ) MM_ANNO( BUFINV MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) "
         "MM_ANNO_BUFINV_SIGS( 1 ) ) ) "),
     "basmmcct:[0-9]+: Signal with tag 1 is bound to more than one anno\\."},
    {"FragInTwoAnnotations",
     DOC("", LUT2(INS_OK OUTS_OK),
         "MM_ANNO_LIST( MM_ANNO( default MM_ANNO_FRAGS( 1 ) MM_ANNO_LOGBLKS( ) ) "
         "MM_ANNO( GROUP MM_ANNO_FRAGS( 1 ) MM_ANNO_LOGBLKS( ) ) ) "),
     "basmmcct:[0-9]+: Frag with tag 1 is in more than one anno\\."},
    {"FragTwiceInOneAnnotation",
     DOC("", LUT2(INS_OK OUTS_OK), ANNO("MM_ANNO_FRAGS( 1 1 ) MM_ANNO_LOGBLKS( )")),
     "Frag with tag 1 is in more than one anno\\."},
    // Trimming the group would remove the live frag the CLIPPED annotation lists.
    {"ClippedListsALiveFrag",
     DOC("", LUT2(INS_OK OUTS_OK),
         "MM_ANNO_LIST( MM_ANNO( GROUP MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) ) "
         "MM_ANNO( CLIPPED MM_ANNO_FRAGS( 1 ) MM_ANNO_LOGBLKS( ) ) ) "),
     "basmmanno:[0-9]+: CLIPPED anno lists live frag with tag 1\\."},
    {"ConstantListsALiveFrag",
     DOC("", LUT2(INS_OK OUTS_OK),
         "MM_ANNO_LIST( MM_ANNO( CONSTANT MM_ANNO_FRAGS( 1 ) MM_ANNO_LOGBLKS( ) ) ) "),
     "CONSTANT anno lists live frag with tag 1\\."},
    {"TwoClipped",
     DOC("", "",
         "MM_ANNO_LIST( MM_ANNO( CLIPPED MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) ) "
         "MM_ANNO( CLIPPED MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) ) ) "),
     "CLIPPED anno already exists\\."},
    {"TwoConstant",
     DOC("", "",
         "MM_ANNO_LIST( MM_ANNO( CONSTANT MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) ) "
         "MM_ANNO( CONSTANT MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) ) ) "),
     "CONSTANT anno already exists\\."},
    {"TwoRemoved",
     DOC("", "",
         "MM_ANNO_LIST( MM_ANNO( REMOVED MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) ) "
         "MM_ANNO( REMOVED MM_ANNO_FRAGS( ) MM_ANNO_LOGBLKS( ) ) ) "),
     "REMOVED anno already exists\\."},
    {"ModelPinCountBeyond16Bits", "MM_CCT( MM_MODELS( MM_MODEL( M 65536 ",
     "expecting model pin count in 0\\.\\.65535, found 65536\\."},
    {"ModelNameCollision",
     "MM_CCT( MM_MODELS( MM_MODEL( M 0 MM_IN_NAMES( ) MM_OUT_NAMES( ) ) "
     "MM_MODEL( M 0 MM_IN_NAMES( ) MM_OUT_NAMES( ) ) ) ",
     "model name collision\\."},
    {"TrailingGarbageInsteadOfEnd", DOC("", "", "junk "), "expecting \\) token, found junk\\."},
};

// Empty on purpose: it only ties the parameter type to TEST_P, and each row reaches the test
// through GetParam.
class DumpMalformed : public ::testing::TestWithParam<Malformed> {};

} // namespace

TEST_P(DumpMalformed, EndsWithItsFatalMessage) {
    const Malformed& row = GetParam();
    // No design is passed, so any logical block an annotation names cannot be found, which
    // AnnotationOfLogicalBlockWithoutDesign relies on. The reading runs in the child process, so
    // one row's fatal exit does not stop the others.
    EXPECT_EXIT(read_text(row.text, nullptr, row.name), ExitedWithCode(3),
                std::string("FATAL\\(2\\): .*") + row.message);
}

INSTANTIATE_TEST_SUITE_P(Rows, DumpMalformed, ::testing::ValuesIn(malformed),
                         [](const ::testing::TestParamInfo<Malformed>& info) {
                             // Names each test after its row, so a failure shows the row and not
                             // just an index.
                             return std::string(info.param.name);
                         });

TEST(DumpRead, ReadingTheSameDumpTwiceFailsAtTheFirstRepeatedTag) {
    ModelFixture t;
    t.sig("s");
    std::string path = kor_test::shared_temp_path("kor_dump_twice");
    // Written before the exit test starts, so the child process finds the file under the same
    // path.
    kor_test::write_all(path, dump_text(t.cct));
    // The signal read first clashes with its repetition in both name and tag. Either message is
    // accepted, so the test does not depend on which check runs first.
    EXPECT_EXIT(
        {
            MM_CCT cct(static_cast<MM_FACTORY*>(nullptr));
            cct.read_mmm(path.c_str(), static_cast<Qdh_PrimDesign*>(nullptr));
            cct.read_mmm(path.c_str(), static_cast<Qdh_PrimDesign*>(nullptr));
        },
        ExitedWithCode(3), "attempt to add_sig s which already exists|tag already used");
}

TEST(DumpRead, MissingInputFileIsFatal) {
    // The design name is no real file either, but the missing dump is the error that must be
    // reported.
    EXPECT_EXIT(
        {
            MM_CCT cct(static_cast<MM_FACTORY*>(nullptr));
            cct.read_mmm("/nonexistent/kor.mmm", "design.qdb");
        },
        ExitedWithCode(3), "basmmcct:[0-9]+: could not open input file\\.");
}

TEST(DumpWrite, UnwritableOutputFileIsFatal) {
    EXPECT_EXIT(
        {
            ModelFixture t;
            t.cct->write_mmm(::testing::TempDir().c_str());
        },
        ExitedWithCode(3),
        "write_mmm - could not open output file .* - check write permissions\\.");
}

TEST(DumpWrite, WritesAFileThatReadsBack) {
    ModelFixture t;
    // The frag's output stays unconnected, so the file holds a pin with a signal and one without.
    t.connect(t.in(t.add("f", new MM_LUT_NUGGET(1, "<0>")), 0), t.sig("s"));
    std::string path = kor_test::shared_temp_path("kor_dump_file");
    t.cct->write_mmm(path.c_str());
    EXPECT_EQ(kor_test::read_all(path), dump_text(t.cct));
    MM_CCT back(static_cast<MM_FACTORY*>(nullptr));
    // The dump names no logical block, so the design given here has no effect on the result.
    back.read_mmm(path.c_str(), "ignored.qdb");
    EXPECT_EQ(dump_text(&back), dump_text(t.cct));
}

TEST(DumpWrite, ANameThatIsNotOneTokenIsRefusedAndNoFileIsLeft) {
    struct Case {
        const char* kind;
        const char* name;
    };
    // Each name would break the reading in its own way: a space or tab splits it in two, leading
    // slashes turn it into a comment, and an empty name yields no token.
    const Case cases[] = {
        {"signal", "a b"}, {"frag", "tab\tname"}, {"phantom", "//p"}, {"signal", ""}};
    for (const Case& c : cases) {
        std::string path = kor_test::shared_temp_path(std::string("kor_dump_refused_") + c.kind);
        // Clears what an earlier run, or the other signal case with the same path, may have left.
        // Otherwise the last check could find a file this write never made.
        std::remove(path.c_str());
        // The nugget decides the kind: a LUTMAP becomes a phantom, a LUT an ordinary frag. The
        // message must name the kind as well as the name.
        EXPECT_EXIT(
            {
                ModelFixture t;
                if (std::string(c.kind) == "signal")
                    t.sig(c.name);
                else if (std::string(c.kind) == "frag")
                    t.add(c.name, new MM_LUT_NUGGET(1, "<0>"));
                else
                    t.add(c.name, new MM_LUTMAP_NUGGET(1, 1));
                t.cct->write_mmm(path.c_str());
            },
            ExitedWithCode(3),
            std::string("basmmcct:[0-9]+: write_mmm - ") + c.kind + " name \"" + c.name +
                "\" cannot be written as one token; nothing written\\.");
        // Checked in the parent once the child has exited. It holds only if names are examined
        // before the output file is created, or the file is removed again on failure.
        EXPECT_FALSE(Port_File::exist(path.c_str())) << c.name;
    }
}
