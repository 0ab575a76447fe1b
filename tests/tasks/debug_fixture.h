// A map manager over a circuit of look-up tables built in C++: the circuit is the
// first one of the process, so its tag is 1, the debug commands' default.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "basmamgr.h"
#include "lut_fixture.h"

struct InspectFixture : LutCctFixture {
    MA_MAPMGR mapmgr;

    // The script's status (0 or 1) and its result text.
    std::pair<int, std::string> run(const std::string& line) {
        int status = mapmgr.eval_script(line.c_str()) ? 1 : 0;
        return {status, mapmgr.get_result()};
    }
    // The status and what the line printed on standard output.
    std::pair<int, std::string> print(const std::string& line) {
        testing::internal::CaptureStdout();
        int status = run(line).first;
        return {status, testing::internal::GetCapturedStdout()};
    }
    // The frag's tag as script text.
    static std::string tag(const MM_TAGGED* obj) { return std::to_string(obj->get_tag()); }
};
