// Circuits of look-up tables with user LUT maps: phantoms of a map type on
// named signals, and the messages the map stages issue.
#pragma once

#include <string>
#include <vector>

#include "basmmlutmap.h"
#include "lut_fixture.h"
#include "port/port_msg.h"

struct LutmapFixture : LutCctFixture {
    // A phantom of the pm type on the named input signals ("" for an unconnected
    // pin) and output signal ("" for none); closed marks every input pin.
    MM_FRAG* map(const std::string& name, const char* type, std::vector<std::string> ins,
                 const std::string& out_sig, bool closed = false) {
        MM_FRAG* f =
            nug->create_frag(new MM_LUTMAP_NUGGET(static_cast<unsigned short>(ins.size()), 1));
        name_frag(f, name.c_str());
        nug->add_phantom(f);
        f->set_pm_type(type);
        for (std::size_t i = 0; i < ins.size(); ++i) {
            MM_PIN* pin = in(f, static_cast<int>(i));
            if (!ins[i].empty())
                cct->connect_phantom_pin(pin, net(ins[i]));
            if (closed) {
                pin->set_no_push_bufinv();
                pin->set_no_collapse_lut();
            }
        }
        if (!out_sig.empty())
            cct->connect_phantom_pin(out(f), net(out_sig));
        return f;
    }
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
