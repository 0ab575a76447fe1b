// With BDD_VERBOSE set at load: the traces.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basmmbdd.h"
#include "port/port_msg.h"

TEST(BddVerbose, TracesDemotion) {
    std::unique_ptr<MM_BDD_FUNC> f(MM_BDD_FUNC::read_from_name("(<0>*<1>)"));
    Port_MsgCapture capture;
    f->demote_var(0);
    std::vector<std::string> demotes;
    bool simplified = false;
    for (const std::string& line : capture.get_texts(Port_MsgLevel::Debug)) {
        // Keeps just the demotion lines, in order, so other traces between them do not disturb the
        // comparison.
        if (line.rfind("demote", 0) == 0)
            demotes.push_back(line);
        simplified = simplified || line == "\n    simplify_top after\n";
    }
    // Demoting variable 0 exchanges it with its neighbour: index 0 goes to 1, and index 1 goes to
    // 0.
    EXPECT_EQ(demotes, (std::vector<std::string>{"demote idx 0 1\n", "demote idx+1 1 0\n"}));
    EXPECT_TRUE(simplified);
}
