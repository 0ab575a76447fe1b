// The debug commands' state, listings, object dumps, flags and source, evaluated in
// a map manager over circuits built in C++.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basmadbgdump.h"
#include "basmadebug.h"
#include "basmatskmgr.h"
#include "debug_fixture.h"
#include "test_files.h"

namespace {

// What the command printed after its echo.
std::string after_echo(const std::string& printed) {
    // The echo ends in a space and a newline, so the first such pair marks where the command's own
    // output starts; adding 2 steps over both characters. "Command: current_cct 1 \ncircuit tag
    // set to 1\n" gives "circuit tag set to 1\n". Text with no such pair comes back whole.
    const std::size_t end = printed.find(" \n");
    return end == std::string::npos ? printed : printed.substr(end + 2);
}

// Pairs the exit status with the text after the echo, so that one comparison checks both and a
// mismatch shows both.
struct DebugFixture : InspectFixture {
    std::pair<int, std::string> say(const std::string& line) {
        auto printed = print(line);
        return {printed.first, after_echo(printed.second)};
    }
};

// The fixed part of the usage text. The lines on the current state and file name depend on the
// earlier commands, so the rows that need them append them.
const char dump_file_usage[] = "usage: dump_file <state> [<filename>]\n"
                               "<state> may be either \"on\" or \"off\"\n"
                               "<filename> is the path of the dumpfile from the current directory\n"
                               "----------------------------------------------\n";

} // namespace

TEST(DumpFile, StateTable) {
    DebugFixture t;
    const std::string path = kor_test::shared_temp_path("dbg");
    // The rows run in order on one manager, and each starts from the state the rows before it
    // left, so a row can't be moved or dropped alone. "dump_file off" shows this: it succeeds
    // while a path is set and clears it, but fails with "unspecified dump file!" when there is
    // none.
    const struct {
        std::string line;
        int status;
        std::string text;
        // The flag expected after the command, also after a refused one: "dump_file off x" and
        // "dump_file on" both return 1 and still switch it.
        bool on;
    } rows[] = {
        {"dump_file", 1, std::string(dump_file_usage) + "<state> is currently \"off\"\n", false},
        {"dump_file maybe", 1, std::string(dump_file_usage) + "<state> is currently \"off\"\n",
         false},
        {"dump_file off", 1, "unspecified dump file!\n", false},
        {"dump_file on " + path, 0, "", true},
        {"dump_file maybe", 1,
         std::string(dump_file_usage) + "<state> is currently \"on\"\n<filename> is currently \"" +
             path + "\"\n",
         true},
        {"dump_file off x", 1, "too many arguments!\n", false},
        {"dump_file on", 1, "file name missing!\n", true},
        // The earlier path stays, so commands still write.
        {"current_cct 1", 0, "circuit tag set to 1\n", true},
        {"dump_file off", 0, "", false},
        {"dump_file on", 1, "file name missing!\n", true},
        {"current_cct 1", 1, "cannot open dump file!\n", true},
        {"mark_frag -p", 1, "cannot open dump file!\n", true},
        {"dump_file off", 1, "unspecified dump file!\n", false},
        {"current_cct 1", 0, "circuit tag set to 1\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(t.say(row.line), std::make_pair(row.status, row.text));
        EXPECT_EQ(ma_debug_state().dump_to_file, row.on);
    }
    // dump_file writes no echo; only the command run while the path was set is there.
    EXPECT_EQ(kor_test::read_all(path), "\nMAPMGR INTERACTIVE MODE DUMPFILE...\n\n"
                                        "Command: current_cct 1 \ncircuit tag set to 1\n\n");
}

TEST(MarkFrag, MarksByTagAndPatternAllOrNothing) {
    DebugFixture t;
    // The frags get tags 1 to 10 in the order they are made, so f3 has tag 3 and the listings
    // below can be written out by hand.
    for (int i = 1; i <= 10; ++i)
        t.lut(("f" + std::to_string(i)).c_str(), "1", {}, "s" + std::to_string(i));
    const std::string header = "listing all marked frags...\n\n";
    // Given as 7 then 3, but listed as 3 then 7: the listing goes by tag, not by the order of
    // marking.
    EXPECT_EQ(t.say("mark_frag 7 3"), std::make_pair(0, std::string("frag(s) marked!\n")));
    EXPECT_EQ(t.say("mark_frag -p"), std::make_pair(0, header + "3 - f3\n7 - f7\n"));
    // Tag 1 is good and comes before the bad 50, yet it must not be marked. The listing two checks
    // further down, still with only 3 and 7, proves it for this call and for the next one.
    EXPECT_EQ(t.say("mark_frag 1 50 2"),
              std::make_pair(1, std::string("50 is an invalid frag tag!\n")));
    // f1? matches f10, but x* matches nothing, so the whole call is refused and f10 stays
    // unmarked.
    EXPECT_EQ(t.say("mark_frag f1? x*"), std::make_pair(1, std::string("no frags matching x*!\n")));
    EXPECT_EQ(t.say("mark_frag -p"), std::make_pair(0, header + "3 - f3\n7 - f7\n"));
    // The question mark stands for exactly one character, so f10 matches and f1 does not. New
    // marks join the old ones, and 10 is listed after 7 because tags sort as numbers, not as text.
    EXPECT_EQ(t.say("mark_frag f1?"), std::make_pair(0, std::string("frag(s) marked!\n")));
    EXPECT_EQ(t.say("mark_frag -p"), std::make_pair(0, header + "3 - f3\n7 - f7\n10 - f10\n"));
    // 65537 is 65536 + 1: cut to 16 bits it would become 1, the tag of a real frag, and the call
    // would wrongly succeed.
    EXPECT_EQ(t.say("mark_frag 65537"),
              std::make_pair(1, std::string("65537 is an invalid frag tag!\n")));
    EXPECT_EQ(t.say("mark_frag"),
              std::make_pair(1, std::string("usage: mark_frag [<frag_list>] | [-p]\n"
                                            "<frag_list> can be any number of frag names and tags\n"
                                            "<cct_tag> is currently 1\n"
                                            "-p option prints out all currently marked frags\n")));
    // A new map manager starts with no marks.
    { MA_MAPMGR other; }
    // The marks live in state that managers share, so making the other manager also emptied the
    // list seen through this one. An empty list still prints its header and returns 0.
    EXPECT_EQ(t.say("mark_frag -p"), std::make_pair(0, header));
}

TEST(Listings, ValueClassesAndFlags) {
    DebugFixture t;
    // Signals named for the values they may take; "none" may take none.
    const char* const sigs[] = {"v0", "v1", "vZ", "v01", "v0Z", "v1Z", "v01Z", "none"};
    for (const char* name : sigs) {
        // Dropping the first letter leaves the allowed values: "v0Z" gives "0Z", so 0 and Z are
        // allowed and 1 is not. "none" gives "one", which holds none of the three characters.
        const std::string may = std::string(name).substr(1);
        set_may(t, t.sig(name),
                {may.find('0') != std::string::npos, may.find('1') != std::string::npos,
                 may.find('Z') != std::string::npos});
    }
    // A word asks for exactly that set of values, not for signals that may take them among others:
    // "0" must list v0 but not v01, v0Z or v01Z. One extra line in the listing fails the
    // comparison.
    for (const char* word : {"0", "1", "Z", "01", "0Z", "1Z", "01Z"}) {
        const std::string name = std::string("v") + word;
        const std::string tag = InspectFixture::tag(t.cct->find_sig_by_name(name.c_str()));
        EXPECT_EQ(t.say(std::string("list_sigs_by_type ") + word),
                  std::make_pair(0, "Listing matching sig(s)...\n" + tag + " - " + name + "\n"))
            << word;
    }
    // Both signals get the flag, so the next check shows that the words are combined with "and":
    // v1 is no_clip too but is left out, as it is not of class 0.
    t.set_no_clip(t.cct->find_sig_by_name("v0"));
    t.set_no_clip(t.cct->find_sig_by_name("v1"));
    EXPECT_EQ(t.say("list_sigs_by_type 0 no_clip"),
              std::make_pair(0, std::string("Listing matching sig(s)...\n1 - v0\n")));
    // No signal is of class 0 and of class 1 at once. An empty result is not an error: the header
    // is printed and the status is 0.
    EXPECT_EQ(t.say("list_sigs_by_type 0 1"),
              std::make_pair(0, std::string("Listing matching sig(s)...\n")));
    // An unknown word is refused before anything is listed.
    EXPECT_EQ(t.say("list_sigs_by_type no_clip is_redundant"),
              std::make_pair(1, std::string("\"is_redundant\" is an invalid signal type!\n")));

    MM_FRAG* lut = t.lut("lut", "<0>", {"v0"}, "o");
    // This frag is listed under no_decompose_lut without having been flagged, whereas the table
    // appears there only once set_frag has set the property.
    MM_FRAG* cell = t.frag("cell");
    EXPECT_EQ(t.say("list_frags_by_type no_decompose_lut"),
              std::make_pair(0, "Listing matching frag(s)...\n" + InspectFixture::tag(cell) +
                                    " - cell\n"));
    EXPECT_EQ(t.say("set_frag " + InspectFixture::tag(lut) + " no_decompose_lut").first, 0);
    // Repeating a word changes nothing: each frag is still listed once, the table first because
    // its tag is lower.
    EXPECT_EQ(t.say("list_frags_by_type no_decompose_lut no_decompose_lut"),
              std::make_pair(0, "Listing matching frag(s)...\n" + InspectFixture::tag(lut) +
                                    " - lut\n" + InspectFixture::tag(cell) + " - cell\n"));
    cell->set_iob_in();
    EXPECT_EQ(t.say("list_frags_by_type iob_in"),
              std::make_pair(0, "Listing matching frag(s)...\n" + InspectFixture::tag(cell) +
                                    " - cell\n"));
    EXPECT_EQ(t.say("list_frags_by_type iob_out"),
              std::make_pair(0, std::string("Listing matching frag(s)...\n")));
    EXPECT_EQ(t.say("set_sig " + InspectFixture::tag(t.net("o")) + " no_trim").first, 0);
    EXPECT_EQ(t.say("list_sigs_by_type no_trim"),
              std::make_pair(0, "Listing matching sig(s)...\n" + InspectFixture::tag(t.net("o")) +
                                    " - o\n"));
}

TEST(ObjectDumps, PatternsInTagOrderSkippingRemovedFrags) {
    DebugFixture t;
    t.lut("ab", "1", {}, "s1");
    MM_FRAG* gone = t.lut("ax", "1", {}, "s2");
    t.lut("ac", "1", {}, "s3");
    t.lut("ad", "1", {}, "s4");
    // Removing ax leaves a gap at tag 2; ac and ad keep tags 3 and 4, which the checks below rely
    // on.
    t.remove_frag(gone);
    const std::string sep = "***********************************\n";
    auto all = t.say("dumpf a*");
    EXPECT_EQ(all.first, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the dump opens with a separator and the lowest tag.
    EXPECT_EQ(all.second.rfind(sep + "\nMM_FRAG( 1 ab", 0), 0u);
    EXPECT_EQ(all.second.find("ax"), std::string::npos);
    EXPECT_NE(all.second.find(sep + "\nMM_FRAG( 3 ac"), std::string::npos);
    EXPECT_NE(all.second.find(sep + "\nMM_FRAG( 4 ad"), std::string::npos);
    // The last separator must be the very end of the text: the distance from its start to the end
    // equals its own length.
    EXPECT_EQ(all.second.size() - all.second.rfind(sep), sep.size());
    // A failing by-name call, then a by-tag call.
    EXPECT_EQ(t.say("dumpf zz*"), std::make_pair(1, std::string("frag not found!\n")));
    // Tag 2 belonged to the removed ax, so it is refused just as tag 0 is, which never named a
    // frag.
    EXPECT_EQ(t.say("dumpf 2"), std::make_pair(1, std::string("invalid frag tag!\n")));
    EXPECT_EQ(t.say("dumpf 0"), std::make_pair(1, std::string("invalid frag tag!\n")));
    EXPECT_EQ(t.say("dumpf 1").first, 0);
    // For signals the two cases have different texts: a tag with no signal is "not found", while 0
    // is "invalid".
    EXPECT_EQ(t.say("dumps 99"), std::make_pair(1, std::string("signal not found!\n")));
    EXPECT_EQ(t.say("dumps 0"), std::make_pair(1, std::string("invalid signal tag!\n")));
}

TEST(SetFlags, RefusalsAndNoClip) {
    DebugFixture t;
    // No current circuit: tag 0 is refused first.
    EXPECT_EQ(t.say("current_cct 0"), std::make_pair(1, std::string("invalid circuit tag!\n")));
    // Written straight into the state because, as the line above shows, the command refuses 0.
    ma_debug_state().current_cct_tag = 0;
    // The circuit tag and the property are bad here as well, so the message proves that the frag
    // tag is checked first. With tag 1 in the next call, the circuit is what gets refused.
    EXPECT_EQ(t.say("set_frag 0 x"), std::make_pair(1, std::string("invalid frag tag!\n")));
    EXPECT_EQ(t.say("set_frag 1 no_trim"),
              std::make_pair(1, std::string("invalid circuit tag!\n")));
    ma_debug_state().current_cct_tag = 1;
    MM_FRAG* f = t.lut("f", "<0>", {"a"}, "o");
    // A refused property must leave the frag as it was, hence the look at no_trim before the call
    // that really sets it.
    EXPECT_EQ(t.say("set_frag 1 no_merge"), std::make_pair(1, std::string("invalid property!\n")));
    EXPECT_FALSE(f->no_trim());
    EXPECT_EQ(t.say("set_frag 1 no_trim"),
              std::make_pair(0, std::string("frag f(1) set to no_trim!\n")));
    EXPECT_TRUE(f->no_trim());
    // The flag is already set when the command asks for it, and the command still reports success.
    t.set_no_clip(t.net("o"));
    const std::string o = InspectFixture::tag(t.net("o"));
    EXPECT_EQ(t.say("set_sig " + o + " no_clip"),
              std::make_pair(0, "signal o(" + o + ") set to no_clip!\n"));
    // The texts for 0 and for an unknown tag differ in one word, "sig" against "signal", and both
    // are fixed here.
    EXPECT_EQ(t.say("set_sig 0 no_clip"), std::make_pair(1, std::string("invalid sig tag!\n")));
    EXPECT_EQ(t.say("set_sig 99 no_clip"), std::make_pair(1, std::string("invalid signal tag!\n")));
}

TEST(Source, RunsInAFreshInterpreterSharingCircuitsAndDebugState) {
    DebugFixture t;
    t.lut("f", "1", {}, "o");
    const std::string script = kor_test::shared_temp_path("inner.tcl");
    // Each line of the script probes one thing. The first fails the script if the outer variable
    // is visible; find_frag needs the circuit built by the test; the puts after exit shows that
    // the rest of the script still runs.
    kor_test::write_all(script, "if {[info exists outer]} { error seen }\n"
                                "find_frag 1 f\n"
                                "set d [create_doodle]\n"
                                "mark_frag -p\n"
                                "exit\n"
                                "puts \"doodle $d\"\n");
    EXPECT_EQ(t.run("set outer 1").first, 0);
    // Marks a frag beforehand, so that the empty listing inside the script and the empty set after
    // it mean that something was cleared.
    EXPECT_EQ(t.run("mark_frag 1").first, 0);
    auto printed = t.say("source " + script);
    EXPECT_EQ(printed.first, 0);
    // The script's mark_frag -p lists nothing: its manager started new marks.
    EXPECT_NE(printed.second.find("Command: mark_frag -p \nlisting all marked frags...\n\n"
                                  "doodle 2\n"),
              std::string::npos);
    EXPECT_NE(printed.second.find("completed successfully!\n"), std::string::npos);
    EXPECT_TRUE(ma_debug_state().marked.empty());
    // The doodle it made is reachable by its tag, and its exit stays its own.
    EXPECT_EQ(t.run("current_cct 2").first, 0);
    EXPECT_FALSE(t.mapmgr.get_tskmgr()->is_done());
    kor_test::write_all(script, "dumpf 0\n");
    auto failed = t.say("source " + script);
    EXPECT_EQ(failed.first, 1);
    // "script failed!\n" is 15 characters long, so this compares the end of the output. Output
    // shorter than that would make substr throw.
    EXPECT_EQ(failed.second.substr(failed.second.size() - 15), "script failed!\n");
}

TEST(UnregisteredDumps, RunFromADeviceRegistrationWithoutEchoOrFile) {
    DebugFixture t;
    MM_FRAG* f = t.lut("f", "1", {}, "o");
    // The two commands are added to the manager by hand before they can be called by name.
    t.mapmgr.add_task(new MA_DUMP_FRAG_BY_NAME_TASK);
    t.mapmgr.add_task(new MA_DUMP_SIG_BY_TAG_TASK);
    const std::string path = kor_test::shared_temp_path("dbg");
    EXPECT_EQ(t.run("dump_file on " + path).first, 0);
    // Taken after dump_file has opened the file, so its heading is included. The last check
    // compares against this to show that the dumps below wrote nothing there, although dumping to
    // a file is on.
    const std::string file_before = kor_test::read_all(path);
    auto with_tag = t.print("dump_frag_by_name f 1");
    EXPECT_EQ(with_tag.first, 0);
    // The whole output is compared from its first character, without after_echo, so an echo in
    // front of the block would fail here.
    EXPECT_EQ(with_tag.second.rfind("\nMM_FRAG( " + InspectFixture::tag(f) + " f", 0), 0u);
    // Without a circuit tag the current circuit is used, which is 1, so both forms print the same.
    // Tag 2 names no circuit here and is refused.
    EXPECT_EQ(t.print("dump_frag_by_name f").second, with_tag.second);
    EXPECT_EQ(t.print("dump_frag_by_name f 2").first, 1);
    EXPECT_EQ(t.print("dump_sig_by_tag x").first, 1);
    EXPECT_EQ(t.print("dump_sig_by_tag 1"), std::make_pair(0, t.print("dump_sig 1 1").second));
    EXPECT_EQ(t.print("dump_frag_by_name"),
              std::make_pair(1, std::string("usage: dump_frag_by_name <frag_name> [<cct_tag>]\n"
                                            "<cct_tag> is currently 1\n")));
    EXPECT_EQ(kor_test::read_all(path), file_before);
}
