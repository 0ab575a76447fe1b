// A circuit of look-up tables with user LUT maps, and a guide whose physical
// view ("FRAGCOVERED") holds LUT blocks on nets named like the circuit's signals.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "basmaglut.h"
#include "basmaguide.h"
#include "basmmwalk.h"
#include "lutmap_fixture.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

struct GuideLutFixture : LutmapFixture {
    Qdm_Builder b;
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdm_Design* design = b.design("guide");
    Qdm_Block* top = b.top(b.view(design, "FRAGCOVERED"), "guide");
    std::map<std::string, Qdm_Signal*> nets;
    Qdh_PrimDesign* prim = nullptr;

    // Primary inputs a to h; every other signal is made on first use.
    GuideLutFixture() {
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
            input(name);
    }

    // A block of the guide's TYPE ("LUT" unless said) with inputs I0... on the
    // named nets ("" leaves a pin unconnected), then the output O on out.
    Qdm_Block* guide_lut(const char* name, const std::vector<std::string>& ins,
                         const std::string& out_net, const char* type = "LUT") {
        Qdm_Block* blk = b.block(top, name);
        if (type)
            b.prop(blk, "TYPE", type);
        for (std::size_t i = 0; i < ins.size(); ++i)
            attach(b.pin(blk, ("I" + std::to_string(i)).c_str(), Qdm_Pin::PIN_INPUT), ins[i]);
        attach(b.pin(blk, "O", Qdm_Pin::PIN_OUTPUT), out_net);
        return blk;
    }
    void attach(Qdm_Pin* pin, const std::string& net_name) {
        if (net_name.empty())
            return;
        Qdm_Signal*& s = nets[net_name];
        if (s)
            b.connect(s, pin);
        else
            s = b.signal(top, net_name.c_str(), {pin});
    }
    // The guide as the operations take it; the context owns it.
    Qdh_PrimDesign* guide() {
        if (!prim)
            prim = new Qdh_PrimDesign(&ctx, design);
        return prim;
    }
    signed char fmap_luts(const char* mode) {
        return MA_GUIDE_TASK::guide_fmap_luts(cct, guide(), mode);
    }
    signed char luts(const char* mode) { return MA_GUIDE_TASK::guide_luts(cct, guide(), mode); }

    // The frag driving the named signal, or null.
    MM_FRAG* driver_of(const char* name) {
        MM_SIG* s = cct->find_sig_by_name(name);
        MM_PIN* pin = s ? s->get_single_drive_pin() : nullptr;
        return pin ? pin->get_frag() : nullptr;
    }
    // The names of the circuit's phantoms, in order.
    std::vector<std::string> phantoms() {
        std::vector<std::string> v;
        for (MM_FRAG* p : mm_phantoms(cct))
            v.push_back(p->get_name());
        return v;
    }
};
