// Seeded logical designs of a given number of terminal blocks, for the import
// benchmark and its tests. Below the top block: a clock pad and clock buffer,
// then regions (each with an AREA_GROUP) with four input pads and buffers and
// four output buffers and pads of their own (each pad with a LOC); a region
// chains modules of 2-input AND, OR and XOR gates and flip-flops (TNM "FFS",
// under a PERIOD timespec), each module reading the outputs of the one before.
// Every signal is made in its network directly, so that no networks are ever
// joined and building takes time linear in the design. Names are unique.
// At the end, a flat chain of gates for the file and flow benchmarks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qdm/qdm_builder.h"

struct LogicalNetlistStats {
    std::int32_t terminals = 0; // primitive blocks
    std::int32_t gates = 0;
    std::int32_t flops = 0;
    std::int32_t pads = 0;
    std::int32_t networks = 0;
};

class LogicalNetlistGen {
public:
    static constexpr std::int32_t min_terminals = 64;
    static constexpr std::int32_t module_size = 64;
    static constexpr std::int32_t modules_per_region = 16;
    static constexpr std::int32_t ports = 4;   // data inputs and outputs of regions and modules
    static constexpr std::int32_t window = 16; // a leaf reads among the last values made

    explicit LogicalNetlistGen(std::uint64_t seed = 1) : rng_(seed) {}

    // A new database (the caller's) with exactly max(terminals, min_terminals) primitive
    // blocks in the view "EXPANDED" of the design "gen"; once per generator.
    Qdm* build(std::int32_t terminals) {
        terminals = std::max(terminals, min_terminals);
        const std::int32_t io = 4 * ports; // pads and buffers of one region
        const std::int32_t per_region = modules_per_region * module_size + io;
        const std::int32_t regions = (terminals + per_region - 1) / per_region;
        const std::int32_t body = terminals - 2 - regions * io;
        const std::int32_t modules = std::max(regions, body / module_size);
        view_ = b_.view(b_.design("gen"), "EXPANDED");
        top_ = b_.top(view_, "top");
        Qdm_Block* ts = b_.block(top_, "timespecs");
        b_.prop(ts, "TERMINAL");
        b_.prop(ts, "TYPE", "TIMESPEC");
        b_.prop(ts, "period_ffs", {"PERIOD", "FFS", "10.0"});
        Qdm_Signal* clk = buffered_input("clk", 1, nullptr);
        for (std::int32_t r = 0, m = 0; r < regions; ++r) {
            std::vector<std::int32_t> sizes(modules / regions + (r < modules % regions ? 1 : 0));
            for (std::int32_t& size : sizes)
                size = body / modules + (m++ < body % modules ? 1 : 0);
            region(r, clk, sizes);
        }
        stats_.networks = view_->GetNumNetworks();
        return b_.release();
    }

    const LogicalNetlistStats& stats() const { return stats_; }

private:
    using Signals = std::vector<Qdm_Signal*>;

    static std::string numbered(const std::string& stem, std::int32_t n) {
        return stem + std::to_string(n);
    }
    std::int32_t pick(std::int32_t n) {
        return static_cast<std::int32_t>(rng_() % static_cast<std::uint64_t>(n));
    }

    // A signal of the block in the network (a new one when null), on the pins.
    Qdm_Signal* signal(Qdm_Block* owner, Qdm_Network* net, std::initializer_list<Qdm_Pin*> pins) {
        if (!net)
            net = Qdm_Network::NewNetwork(numbered("n", ++nets_).c_str(), view_);
        Qdm_Signal* sig = Qdm_Signal::NewSignal(net->GetName(), owner, net);
        for (Qdm_Pin* pin : pins)
            b_.connect(sig, pin);
        return sig;
    }

    Qdm_Block* pad(const std::string& name, Qdm_Pin::PIN_DIRECTION dir) {
        Qdm_Block* p = b_.block(top_, name.c_str(), 8);
        b_.pin(p, "PAD", dir, 7);
        b_.prop(p, "LOC", numbered("P", ++stats_.pads).c_str());
        ++stats_.terminals;
        return p;
    }

    // A CLKBUF (primitive 1), or a buffer (0) of the given TYPE.
    Qdm_Block* buffer(const std::string& name, int prim, const char* type) {
        Qdm_Block* buf = b_.block(top_, name.c_str(), prim);
        b_.pin(buf, "I", Qdm_Pin::PIN_INPUT, 0);
        b_.pin(buf, "O", Qdm_Pin::PIN_OUTPUT, 1);
        if (type)
            b_.prop(buf, "TYPE", type);
        ++stats_.terminals;
        return buf;
    }

    // An input pad and its buffer; the top signal the buffer drives.
    Qdm_Signal* buffered_input(const std::string& name, int prim, const char* type) {
        Qdm_Block* p = pad(name + "_pad", Qdm_Pin::PIN_INPUT);
        Qdm_Block* buf = buffer(name + "_buf", prim, type);
        signal(top_, nullptr, {p->GetPin(0), buf->GetPin(0)});
        return signal(top_, nullptr, {buf->GetPin(1)});
    }

    void output_pad(const std::string& name, Qdm_Signal* value) {
        Qdm_Block* buf = buffer(name + "_buf", 0, "OBUF");
        Qdm_Block* p = pad(name + "_pad", Qdm_Pin::PIN_OUTPUT);
        b_.connect(value, buf->GetPin(0));
        signal(top_, nullptr, {buf->GetPin(1), p->GetPin(0)});
    }

    // A hierarchical block with the ports CLK, I0.. and O0.. whose inputs are on the
    // parent's signals; its own signals on them, the clock's first.
    Signals port_block(Qdm_Block* parent, const std::string& name, const Signals& ins) {
        Qdm_Block* block = b_.block(parent, name.c_str());
        Signals inside;
        for (std::size_t j = 0; j < ins.size(); ++j) {
            Qdm_Pin* pin =
                b_.pin(block, j ? numbered("I", static_cast<std::int32_t>(j - 1)).c_str() : "CLK",
                       Qdm_Pin::PIN_INPUT);
            b_.connect(ins[j], pin);
            inside.push_back(signal(block, ins[j]->GetNetwork(), {pin}));
        }
        for (std::int32_t j = 0; j < ports; ++j)
            b_.pin(block, numbered("O", j).c_str(), Qdm_Pin::PIN_OUTPUT);
        return inside;
    }

    // The block's outputs on its signals; the parent's signals on them.
    Signals close_outputs(Qdm_Block* block, const Signals& outs) {
        Signals outside;
        for (std::int32_t j = 0; j < ports; ++j) {
            Qdm_Pin* pin = block->GetPin(1 + ports + j);
            b_.connect(outs[j], pin);
            outside.push_back(signal(block->GetParentBlock(), outs[j]->GetNetwork(), {pin}));
        }
        return outside;
    }

    void region(std::int32_t r, Qdm_Signal* clk, const std::vector<std::int32_t>& sizes) {
        const std::string name = numbered("r", r);
        Signals ins{clk};
        for (std::int32_t j = 0; j < ports; ++j)
            ins.push_back(buffered_input(name + numbered("_i", j), 0, "IBUF"));
        Signals inside = port_block(top_, name, ins);
        Qdm_Block* block = inside.front()->GetBlock();
        b_.prop(block, "AREA_GROUP", numbered("AG", r).c_str());
        for (std::size_t m = 0; m < sizes.size(); ++m) {
            Signals mod =
                port_block(block, name + numbered("_m", static_cast<std::int32_t>(m)), inside);
            Signals outs = close_outputs(mod.front()->GetBlock(), leaves(mod, sizes[m]));
            std::copy(outs.begin(), outs.end(), inside.begin() + 1);
        }
        Signals outs = close_outputs(block, Signals(inside.begin() + 1, inside.end()));
        for (std::int32_t j = 0; j < ports; ++j)
            output_pad(name + numbered("_o", j), outs[static_cast<std::size_t>(j)]);
    }

    // Gates and flip-flops in the module whose clock and inputs are the signals given;
    // its last values, which become its outputs.
    Signals leaves(const Signals& ins, std::int32_t size) {
        Qdm_Block* mod = ins.front()->GetBlock();
        Signals values(ins.begin() + 1, ins.end());
        auto recent = [&] {
            const auto span = std::min<std::size_t>(window, values.size());
            return values[values.size() - 1 -
                          static_cast<std::size_t>(pick(static_cast<std::int32_t>(span)))];
        };
        for (std::int32_t i = 0; i < size; ++i) {
            ++stats_.terminals;
            Qdm_Block* leaf;
            if (i % 4 == 3) {
                leaf = b_.block(mod, numbered("f", stats_.flops++).c_str(), 6);
                b_.connect(recent(), b_.pin(leaf, "D", Qdm_Pin::PIN_INPUT, 0));
                b_.connect(ins.front(), b_.pin(leaf, "CLK", Qdm_Pin::PIN_INPUT, 3));
                b_.pin(leaf, "Q", Qdm_Pin::PIN_OUTPUT, 1);
                b_.prop(leaf, "TNM", {"FFS"});
                if (stats_.flops % 2 == 0)
                    b_.prop(leaf, "INITSTATE", "1");
            } else {
                leaf = b_.prim(mod, numbered("g", stats_.gates++).c_str(), 2 + pick(3), 2);
                Qdm_Signal* a = recent();
                Qdm_Signal* c = recent();
                while (c == a)
                    c = recent();
                b_.connect(a, leaf->GetPin(0));
                b_.connect(c, leaf->GetPin(1));
            }
            values.push_back(signal(mod, nullptr, {leaf->GetPin(leaf->GetNumPins() - 1)}));
        }
        return Signals(values.end() - ports, values.end());
    }

    Qdm_Builder b_;
    std::mt19937_64 rng_;
    Qdm_View* view_ = nullptr;
    Qdm_Block* top_ = nullptr;
    std::int32_t nets_ = 0;
    LogicalNetlistStats stats_;
};

// A flat design of four-input AND gates, each reading the outputs of the four before
// (a LOC on each), for the file and flow benchmarks and their tests.
inline Qdm* gate_chain_design(std::int32_t gates) {
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("big"), "EXPANDED");
    Qdm_Block* top = b.top(view, "big");
    std::vector<Qdm_Signal*> outs;
    outs.reserve(static_cast<std::size_t>(gates));
    for (std::int32_t i = 0; i < gates; ++i) {
        Qdm_Block* g = b.prim(top, ("g" + std::to_string(i)).c_str(), 2, 4, i + 1);
        b.prop(g, "LOC", "SLICE_X1Y1");
        for (std::int32_t k = 0; k < 4 && i > k; ++k)
            b.connect(outs[static_cast<std::size_t>(i - 1 - k)], g->GetPin(k));
        outs.push_back(b.signal(top, ("n" + std::to_string(i)).c_str(), {g->GetPin(4)}));
    }
    return b.release();
}
