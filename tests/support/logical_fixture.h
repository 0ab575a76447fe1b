// A small logical design of tagged blocks, built with Qdm_Builder and seen
// through a primitive context, for the tests of frag creation and correlation.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "basmmfrag.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "ut/ut_strobj.h"

struct LogicalFixture {
    Qdm_Builder b;
    Qdm_Block* top = b.top(b.view(b.design("chip"), "EXPANDED"), "chip");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    std::int32_t next_tag = 1;

    // A primitive with inputs "I0".."I(n-1)" and the output "O".
    Qdm_Block* prim(const char* name, int type, int inputs) {
        return b.prim(top, name, type, inputs, next_tag++);
    }
    // A primitive with the pins given: name, direction and primitive pin type.
    Qdm_Block* prim(const char* name, int type,
                    std::vector<std::tuple<const char*, int, int>> pins) {
        Qdm_Block* blk = b.block(top, name, type, next_tag++);
        for (const auto& [pin, dir, ptype] : pins)
            b.pin(blk, pin, static_cast<Qdm_Pin::PIN_DIRECTION>(dir), ptype);
        return blk;
    }
    // A block that is not a primitive, with pins of the directions given.
    Qdm_Block* block(const char* name, std::vector<std::pair<const char*, int>> pins) {
        Qdm_Block* blk = b.block(top, name, -1, next_tag++);
        for (const auto& [pin, dir] : pins)
            b.pin(blk, pin, static_cast<Qdm_Pin::PIN_DIRECTION>(dir));
        return blk;
    }
    // Gives the pin a signal of its own outside the block.
    void connect(Qdm_Pin* pin) { b.signal(top, pin->GetName(), {pin}); }
    Qdh_PrimBlock* client(Qdm_Block* blk) { return QdmResolve(&ctx, blk); }
};

// A frag's Boolean function as an equation string.
inline std::string function_of(MM_FRAG* f) {
    UT_STROBJ text;
    f->write_equiv_func_string(&text);
    return text.get_text();
}
