// The import benchmark's logical designs: the terminal count asked for, a text that
// the reader of qdmtool check accepts and writes back unchanged, the same text for
// the same seed, one driver on every network a primitive reads, and the constraint
// and timing properties the import reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "logical_netlist.h"
#include "qdm/qdm_io.h"

namespace {

std::string text_of(const Qdm* qdm) {
    std::string out, error;
    EXPECT_TRUE(qdm_write_text(qdm->GetNativeQdm(), &out, &error)) << error;
    return out;
}

struct Census {
    std::int32_t terminals = 0;
    std::int32_t unconnected_inputs = 0;
    std::int32_t badly_driven = 0; // networks read by a primitive without exactly one driver
    std::unordered_map<std::string, std::int32_t> props;
};

// A pad's pin of direction 1 brings a value in; any other primitive drives through its
// outputs.
bool drives(const Qdm_Block* block, const Qdm_Pin* pin) {
    return block->GetPrimType() == 8 ? pin->GetDirection() == Qdm_Pin::PIN_INPUT
                                     : pin->GetDirection() == Qdm_Pin::PIN_OUTPUT;
}

Census census(const Qdm* qdm) {
    Census c;
    Qdm_View* view = qdm->GetNativeQdm()->designs().front()->GetViewByName("EXPANDED");
    std::unordered_map<const Qdm_Network*, std::int32_t> drivers;
    std::vector<const Qdm_Network*> read;
    qdm_walk_blocks(view->GetBlock(), [&](Qdm_Block* block) {
        Qdm_PropertyItr props = block->GetPropertyItr();
        while (Qdm_Property* prop = props.Next())
            ++c.props[prop->GetName()];
        if (block->GetPrimType() < 0)
            return;
        ++c.terminals;
        for (const Qdm_Pin* pin : block->pins()) {
            const Qdm_Signal* sig = pin->GetSignal();
            if (!sig) {
                c.unconnected_inputs += !drives(block, pin);
                continue;
            }
            if (drives(block, pin))
                ++drivers[sig->GetNetwork()];
            else
                read.push_back(sig->GetNetwork());
        }
    });
    for (const Qdm_Network* net : read)
        c.badly_driven += drivers[net] != 1;
    return c;
}

} // namespace

TEST(LogicalNetlist, DesignsOfTheAskedSizeReadBackAndAreDrivenOnce) {
    struct Case {
        std::int32_t asked;
        std::int32_t terminals;
    } const cases[] = {{10, 64}, {64, 64}, {300, 300}, {2500, 2500}}; // 2500: three regions
    for (const Case& k : cases) {
        LogicalNetlistGen gen;
        std::unique_ptr<Qdm> qdm(gen.build(k.asked));
        const LogicalNetlistStats& stats = gen.stats();
        EXPECT_EQ(stats.terminals, k.terminals) << k.asked;

        const std::string text = text_of(qdm.get());
        Qdm reread(nullptr, "test", "1", false);
        std::string error;
        std::unique_ptr<Qdm_Qdm> root = qdm_read_text(&reread, text, "(generated)", &error);
        ASSERT_TRUE(root) << error;
        std::string again;
        ASSERT_TRUE(qdm_write_text(root.get(), &again, &error));
        EXPECT_EQ(again, text) << k.asked;

        Census c = census(qdm.get());
        EXPECT_EQ(c.terminals, k.terminals) << k.asked;
        EXPECT_EQ(c.unconnected_inputs, 0) << k.asked;
        EXPECT_EQ(c.badly_driven, 0) << k.asked;
        EXPECT_EQ(c.props["LOC"], stats.pads) << k.asked;
        EXPECT_EQ(c.props["TNM"], stats.flops) << k.asked;
        EXPECT_EQ(c.props["AREA_GROUP"], (k.terminals + 1039) / 1040) << k.asked;
        EXPECT_EQ(stats.terminals, stats.gates + stats.flops + 2 * stats.pads);
    }
}

TEST(LogicalNetlist, TheSeedDecidesTheDesign) {
    auto text = [](std::uint64_t seed) {
        LogicalNetlistGen gen(seed);
        std::unique_ptr<Qdm> qdm(gen.build(500));
        return text_of(qdm.get());
    };
    EXPECT_EQ(text(7), text(7));
    EXPECT_NE(text(7), text(8));
}
