// A doodle circuit beside the fixture's circuit, drawn through the doodle's own nugget.
#pragma once

#include "basmmdoodle.h"
#include "basmmnug.h"
#include "cct_fixture.h"
#include "test_nugget.h"

struct DoodleFixture : CctFixture {
    MM_DOODLE_CCT* doodle = new MM_DOODLE_CCT();
    MM_CCT_NUGGET* dnug = doodle->get_nugget(doodle);

    // Deleted before the circuit unless a test hands it on (then it sets doodle to null).
    ~DoodleFixture() { delete doodle; }

    MM_FRAG* dfrag(const char* name, std::vector<std::string> ins = {"I0", "I1"},
                   std::vector<std::string> outs = {"O"}) {
        MM_FRAG* f = dnug->create_frag(new TEST_NUGGET("RULE", std::move(ins), std::move(outs)));
        dnug->add_frag(f, name);
        return f;
    }
};
