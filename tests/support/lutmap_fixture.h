// Circuits of look-up tables with user LUT maps: phantoms of a map type on
// named signals, and the messages the map stages issue.
#pragma once

#include <string>
#include <vector>

#include "lut_fixture.h"
#include "port/port_msg.h"

struct LutmapFixture : LutCctFixture {
    // A phantom of the pm type on the named input signals ("" for an unconnected
    // pin) and output signal ("" for none); closed marks every input pin.
    MM_FRAG* map(const std::string& name, const char* type, std::vector<std::string> ins,
                 const std::string& out_sig, bool closed = false);
};

// "S:", "W:", "E:" and the text of each message, in order.
inline std::vector<std::string> messages(const Port_MsgCapture& capture) {
    std::vector<std::string> v;
    for (const Port_MsgRecord& r : capture.get_records()) {
        const char* level = r.level == Port_MsgLevel::Warning  ? "W:"
                            : r.level == Port_MsgLevel::Error  ? "E:"
                            : r.level == Port_MsgLevel::Status ? "S:"
                                                               : "?:";
        v.push_back(level + r.text);
    }
    return v;
}
