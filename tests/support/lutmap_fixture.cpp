/*
 * Builds a phantom of a user map type: a one-output nugget sized by the input list, registered as
 * a phantom, then wired to signals by name.
 */
#include "lutmap_fixture.h"

#include "basmmlutmap.h"
#include "basmmnug.h"

MM_FRAG* LutmapFixture::map(const std::string& name, const char* type, std::vector<std::string> ins,
                            const std::string& out_sig, bool closed) {
    MM_FRAG* f = nug->create_frag(new MM_LUTMAP_NUGGET(static_cast<unsigned short>(ins.size()), 1));
    name_frag(f, name.c_str());
    nug->add_phantom(f);
    f->set_pm_type(type);
    for (std::size_t i = 0; i < ins.size(); ++i) {
        MM_PIN* pin = in(f, static_cast<int>(i));
        if (!ins[i].empty())
            cct->connect_phantom_pin(pin, net(ins[i]));
        // Outside the empty-name test, so an unconnected pin of a closed map is marked as well.
        if (closed) {
            pin->set_no_push_bufinv();
            pin->set_no_collapse_lut();
        }
    }
    if (!out_sig.empty())
        cct->connect_phantom_pin(out(f), net(out_sig));
    return f;
}
