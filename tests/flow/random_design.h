// Seeded small logical designs of every kind the flow maps, for the random test of
// the whole flow: input, output, tristate and bidirectional pads with their buffers
// and LOCs, gates and buffers with inverted pins, flip-flops and latches with
// inverted, constant and unconnected controls, tristate and open-drain buses with pulls, ROMs,
// a black box, a user look-up-table map, two levels of hierarchy, NOCLIP and NOMERGE.
// Now and then a loop passes through a bidirectional pad's net, a bus or a ROM's
// output; no loop passes through logic alone.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qdm/qdm_builder.h"

struct RandomDesignOptions {
    int logic = 14;  // gates, buffers, ROMs and buses
    int storage = 4; // flip-flops and latches
    int inputs = 4;
    int outputs = 3;
};

class RandomDesign {
public:
    RandomDesign(std::uint64_t seed, const RandomDesignOptions& options)
        : rng_(seed), opt_(options) {
        generate();
    }

    // The design "rnd" with the view "EXPANDED", written to the file.
    bool save(const std::string& file) const {
        Qdm_Builder b;
        Qdm_View* view = b.view(b.design("rnd"), "EXPANDED");
        b.prop(view, "PART", "DEMO1");
        std::vector<Qdm_Block*> mods{b.top(view, "rnd")};
        for (std::size_t m = 1; m < modules_.size(); ++m)
            mods.push_back(b.block(mods[static_cast<std::size_t>(modules_[m].parent)],
                                   modules_[m].name.c_str()));
        std::vector<Qdm_Network*> nets;
        for (const Net& net : nets_) {
            nets.push_back(Qdm_Network::NewNetwork(net.name.c_str(), view));
            if (net.noclip)
                b.prop(nets.back(), "NOCLIP");
            if (net.nomerge)
                b.prop(nets.back(), "NOMERGE");
        }
        Connector connect{b, mods, nets, *this};
        for (const Leaf& leaf : leaves_) {
            Qdm_Block* block =
                b.block(mods[static_cast<std::size_t>(leaf.module)], leaf.name.c_str(), leaf.prim);
            for (const auto& [name, value] : leaf.props)
                if (value.empty())
                    b.prop(block, name.c_str());
                else
                    b.prop(block, name.c_str(), value.c_str());
            for (const Pin& p : leaf.pins) {
                Qdm_Pin* pin = b.pin(block, p.name.c_str(), p.dir, p.ptype, p.inverted);
                if (p.tristate)
                    b.prop(pin, "TRISTATE");
                if (p.net >= 0)
                    b.connect(connect.signal(leaf.module, p.net), pin);
            }
        }
        return b.save(file.c_str());
    }

private:
    struct Pin {
        std::string name;
        Qdm_Pin::PIN_DIRECTION dir;
        int ptype;
        bool inverted;
        int net; // -1: unconnected
        bool tristate = false;
    };
    struct Leaf {
        std::string name;
        int prim;
        int module;
        std::vector<Pin> pins;
        std::vector<std::pair<std::string, std::string>> props; // an empty value: presence
    };
    struct Net {
        std::string name;
        bool tainted = false; // reads a bidirectional pad
        bool noclip = false;
        bool nomerge = false;
    };
    struct Module {
        std::string name;
        int parent;
    };

    // The signal of a net in a module, through a port of each module on the way
    // down from the top block (an output port where the net is driven inside).
    struct Connector {
        Qdm_Builder& b;
        const std::vector<Qdm_Block*>& mods;
        const std::vector<Qdm_Network*>& nets;
        const RandomDesign& design;
        std::map<std::pair<int, int>, Qdm_Signal*> made{};

        Qdm_Signal* signal(int module, int net) {
            std::vector<int> chain;
            for (int m = module; m > 0; m = design.modules_[static_cast<std::size_t>(m)].parent)
                chain.insert(chain.begin(), m);
            Qdm_Network* network = nets[static_cast<std::size_t>(net)];
            Qdm_Signal*& top = made[{0, net}];
            if (!top)
                top = Qdm_Signal::NewSignal(network->GetName(), mods[0], network);
            Qdm_Signal* outer = top;
            for (int m : chain) {
                Qdm_Signal*& inner = made[{m, net}];
                if (!inner) {
                    Qdm_Block* mod = mods[static_cast<std::size_t>(m)];
                    Qdm_Pin* port = b.pin(mod, network->GetName(), design.port_dir(m, net));
                    b.connect(outer, port);
                    inner = Qdm_Signal::NewSignal(network->GetName(), mod, network);
                    b.connect(inner, port);
                }
                outer = inner;
            }
            return outer;
        }
    };

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    int below(std::size_t n) {
        return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_));
    }
    int net(const std::string& stem) {
        nets_.push_back({stem + std::to_string(nets_.size())});
        return static_cast<int>(nets_.size() - 1);
    }
    Leaf& leaf(const std::string& stem, int prim, int module) {
        leaves_.push_back({stem + std::to_string(leaves_.size()), prim, module, {}, {}});
        return leaves_.back();
    }
    int any_module() { return below(modules_.size()); }
    bool inside(int module, int m) const {
        for (; module > 0; module = modules_[static_cast<std::size_t>(module)].parent)
            if (module == m)
                return true;
        return m == 0;
    }
    Qdm_Pin::PIN_DIRECTION port_dir(int m, int net) const {
        bool in = false, out = false;
        for (const Leaf& l : leaves_)
            for (const Pin& p : l.pins)
                if (p.net == net && p.dir != Qdm_Pin::PIN_INPUT)
                    (inside(l.module, m) ? in : out) = true;
        return in && out ? Qdm_Pin::PIN_BIDIR : in ? Qdm_Pin::PIN_OUTPUT : Qdm_Pin::PIN_INPUT;
    }

    // A net for a logic input: now and then a constant, or one already taken.
    int pick(bool untainted = false, const std::vector<int>& taken = {}, bool constants = true) {
        if (constants && chance(0.06))
            return chance(0.5) ? vcc_ : gnd_;
        if (!taken.empty() && chance(0.08))
            return taken[static_cast<std::size_t>(below(taken.size()))];
        for (int tries = 0; tries < 64; ++tries) {
            int n = pool_[static_cast<std::size_t>(below(pool_.size()))];
            bool repeat = false;
            for (int t : taken)
                repeat = repeat || t == n;
            if (!repeat && !(untainted && nets_[static_cast<std::size_t>(n)].tainted))
                return n;
        }
        return inputs_.front();
    }
    // A control's net: a constant now and then, or none (the pin, inverted or not, then
    // sees the value its cell gives a dangling input).
    Pin control(const char* name, int ptype, int constant) {
        const int n = chance(0.15) ? -1 : chance(0.25) ? constant : pick();
        return {name, Qdm_Pin::PIN_INPUT, ptype, chance(0.3), n};
    }
    void output(Leaf& l, int n, double invert = 0.15) {
        l.pins.push_back({"O", Qdm_Pin::PIN_OUTPUT, 1, chance(invert), n});
        bool tainted = false;
        for (const Pin& p : l.pins)
            tainted = tainted || (p.net >= 0 && nets_[static_cast<std::size_t>(p.net)].tainted);
        nets_[static_cast<std::size_t>(n)].tainted = tainted;
        pool_.push_back(n);
    }
    void pad(const std::string& name, Qdm_Pin::PIN_DIRECTION dir, int n, bool tristate = false,
             const char* type = nullptr) {
        Leaf& p = leaf(name, 8, 0);
        p.pins.push_back({"PAD", dir, 7, false, n, tristate});
        p.props.emplace_back("LOC", "P" + std::to_string(++locs_));
        if (type)
            p.props.emplace_back("TYPE", type);
    }
    void buffer(const char* stem, int prim, const char* type, int in, int out) {
        Leaf& buf = leaf(stem, prim, 0);
        if (type)
            buf.props.emplace_back("TYPE", type);
        buf.pins.push_back({"I", Qdm_Pin::PIN_INPUT, 0, false, in});
        buf.pins.push_back({"O", Qdm_Pin::PIN_OUTPUT, 1, false, out});
    }
    enum class Tristate { pad, bus, open_drain };
    // A tristate buffer onto the net, enabled by a constant or with its enable left
    // open like its input; its index.
    int tristate(Tristate kind, int onto, bool enabled) {
        const bool pad = kind == Tristate::pad;
        Leaf& t = leaf(pad ? "obuft" : "tbuf", 5, pad ? 0 : any_module());
        if (pad)
            t.props.emplace_back("TYPE", "OBUFT");
        if (kind == Tristate::open_drain)
            t.props.emplace_back("OPENDRAIN", "");
        t.pins.push_back({"I", Qdm_Pin::PIN_INPUT, 0, chance(0.2), -1});
        t.pins.push_back(
            {"E", Qdm_Pin::PIN_INPUT, 2, !enabled && chance(0.3), enabled ? vcc_ : -1});
        t.pins.push_back({"O", Qdm_Pin::PIN_OUTPUT, 1, false, onto});
        return static_cast<int>(leaves_.size() - 1);
    }
    // A pad's tristate driver, filled in at the end; now and then always on, driving
    // a constant.
    void pad_driver(int onto) {
        const bool on = chance(0.3);
        const int index = tristate(Tristate::pad, onto, on);
        if (on && chance(0.5))
            leaves_[static_cast<std::size_t>(index)].pins[0].net = chance(0.5) ? vcc_ : gnd_;
        (chance(0.3) ? looped_ : late_).push_back(index);
    }
    // Inputs left open until the logic exists (drivers of pads, black-box inputs);
    // those of a leaf in looped_ may read any net, the leaf's own output included.
    void fill_open_inputs(int index, bool untainted = true) {
        for (Pin& p : leaves_[static_cast<std::size_t>(index)].pins)
            if (p.dir == Qdm_Pin::PIN_INPUT && p.net < 0)
                p.net = pick(untainted);
    }

    void generate();
    void io();
    void logic_block();
    void gate();
    void rom();
    void bus();
    void storage(int q);
    void user_map();

    std::mt19937_64 rng_;
    RandomDesignOptions opt_;
    std::vector<Module> modules_{{"rnd", 0}, {"u0", 0}, {"u1", 0}, {"w", 1}};
    std::vector<Net> nets_;
    std::vector<Leaf> leaves_;
    std::vector<int> pool_;   // nets logic may read
    std::vector<int> inputs_; // the input pads' buffered nets
    std::vector<int> late_;   // leaves whose open inputs are filled at the end
    std::vector<int> looped_; // the same, from any net: loops through their outputs
    std::vector<int> gates_;  // leaves a user map may cover
    int vcc_ = -1, gnd_ = -1, clk_ = -1, locs_ = 0;
};

inline void RandomDesign::generate() {
    vcc_ = net("vcc");
    gnd_ = net("gnd");
    leaf("one", 9, any_module()).pins.push_back({"O", Qdm_Pin::PIN_OUTPUT, 1, false, vcc_});
    leaf("zero", 10, any_module()).pins.push_back({"O", Qdm_Pin::PIN_OUTPUT, 1, false, gnd_});
    io();
    std::vector<int> qs;
    for (int j = 0; j < opt_.storage; ++j) {
        qs.push_back(net("q"));
        pool_.push_back(qs.back());
    }
    if (chance(0.5)) { // a black box: two inputs, one output
        Leaf& bb = leaf("bb", -1, any_module());
        bb.pins.push_back({"A", Qdm_Pin::PIN_INPUT, -1, false, -1});
        bb.pins.push_back({"B", Qdm_Pin::PIN_INPUT, -1, false, -1});
        const int y = net("bb_y");
        bb.pins.push_back({"Y", Qdm_Pin::PIN_OUTPUT, -1, false, y});
        late_.push_back(static_cast<int>(leaves_.size() - 1));
        pool_.push_back(y);
    }
    for (int k = 0; k < opt_.logic; ++k)
        logic_block();
    for (int q : qs)
        storage(q);
    for (int o = 0; o < opt_.outputs; ++o) {
        const int pad_net = net("o_p");
        const bool constant = chance(0.15);
        buffer("obuf", 0, "OBUF", constant ? (chance(0.5) ? vcc_ : gnd_) : pick(false, {}, false),
               pad_net);
        pad("opad", Qdm_Pin::PIN_OUTPUT, pad_net);
    }
    for (int index : late_)
        fill_open_inputs(index);
    for (int index : looped_)
        fill_open_inputs(index, false);
    if (chance(0.5))
        user_map();
    for (std::size_t n = 2; n < nets_.size(); ++n) {
        nets_[n].noclip = chance(0.08);
        nets_[n].nomerge = chance(0.05);
    }
}

// The clock and the input pads; one or two bidirectional pads of any direction, each
// with its input buffer and a tristate driver filled in at the end; a tristate
// output pad.
inline void RandomDesign::io() {
    const int clk_pad = net("clk_p");
    pad("clkpad", Qdm_Pin::PIN_INPUT, clk_pad);
    clk_ = net("clk");
    buffer("clkbuf", 1, nullptr, clk_pad, clk_);
    for (int i = 0; i < opt_.inputs; ++i) {
        const int pad_net = net("i_p");
        pad("ipad", Qdm_Pin::PIN_INPUT, pad_net);
        inputs_.push_back(net("i"));
        buffer("ibuf", 0, "IBUF", pad_net, inputs_.back());
        pool_.push_back(inputs_.back());
    }
    const int kinds = 1 + below(2);
    for (int k = 0; k < kinds; ++k) {
        const int pad_net = net("io_p");
        const int kind = below(4);
        pad("iopad",
            kind == 0   ? Qdm_Pin::PIN_BIDIR
            : kind == 3 ? Qdm_Pin::PIN_NONE
                        : Qdm_Pin::PIN_OUTPUT,
            pad_net, kind == 1, kind == 2 ? "IOPAD" : nullptr);
        const int in = net("io");
        buffer("iobuf", 0, "IBUF", pad_net, in);
        pool_.push_back(in);
        nets_[static_cast<std::size_t>(in)].tainted = true;
        pad_driver(pad_net);
        if (chance(0.3))
            leaf("padpull", 11, 0).pins.push_back({"O", Qdm_Pin::PIN_OUTPUT, 1, false, pad_net});
    }
    const int pad_net = net("t_p");
    pad_driver(pad_net);
    pad("tpad", Qdm_Pin::PIN_OUTPUT, pad_net, true);
}

inline void RandomDesign::logic_block() {
    const int kind = below(10);
    if (kind < 6)
        gate();
    else if (kind < 7)
        rom();
    else if (kind < 9)
        bus();
    else {
        Leaf& buf = leaf("buf", 0, any_module());
        buf.pins.push_back({"I0", Qdm_Pin::PIN_INPUT, 0, chance(0.3), pick()});
        output(buf, net("b"));
    }
}

// An AND, OR or XOR of one to four inputs, now and then one left open; one in six
// as wide as five to eight, for decomposition.
inline void RandomDesign::gate() {
    Leaf& g = leaf("g", 2 + below(3), any_module());
    const int n = chance(1.0 / 6) ? 5 + below(4) : 1 + below(4);
    std::vector<int> taken;
    for (int i = 0; i < n; ++i) {
        const int in = chance(0.05) ? -1 : pick(false, taken);
        taken.push_back(in);
        g.pins.push_back({"I" + std::to_string(i), Qdm_Pin::PIN_INPUT, 0, chance(0.3), in});
    }
    output(g, net("g"));
    gates_.push_back(static_cast<int>(leaves_.size() - 1));
}

inline void RandomDesign::rom() {
    Leaf& r = leaf("rom", 14, any_module());
    const int n = 4 + below(2);
    std::vector<int> taken;
    for (int i = 0; i < n; ++i) {
        taken.push_back(pick(false, taken));
        r.pins.push_back({"A" + std::to_string(i), Qdm_Pin::PIN_INPUT, 8, false, taken.back()});
    }
    std::string init;
    for (int d = 0; d < (1 << n) / 4; ++d)
        init += "0123456789ABCDEF"[below(16)];
    r.props.emplace_back("INITSTATE", init);
    const bool looped = chance(0.2);
    if (looped) {
        r.pins.back().net = -1;
        looped_.push_back(static_cast<int>(leaves_.size() - 1));
    }
    const int out = net("r");
    output(r, out, 0);
    nets_[static_cast<std::size_t>(out)].tainted |= looped;
}

// One to three tristate buffers on one net, with a pull-up, a pull-down or none; an
// open-drain bus always has its pull-up.
inline void RandomDesign::bus() {
    const int b = net("bus");
    const bool open_drain = chance(0.3);
    const int drivers = 1 + below(3);
    bool tainted = false;
    for (int d = 0; d < drivers; ++d) {
        // Open-drain drivers may all be on at once. A plain driver that is always on,
        // or enabled from logic that can turn out constant, is its bus's only driver:
        // beside another it makes a wrong design (a bus that may be fought over), on
        // which the run may end in a fatal oscillation. Shared buses take their
        // enables straight from input pads.
        const bool free_enable = open_drain || drivers == 1;
        const bool enabled = free_enable && chance(0.3);
        const int index = tristate(open_drain ? Tristate::open_drain : Tristate::bus, b, enabled);
        if (!free_enable)
            leaves_[static_cast<std::size_t>(index)].pins[1].net =
                inputs_[static_cast<std::size_t>(below(inputs_.size()))];
        const bool looped = chance(0.2);
        if (looped)
            looped_.push_back(index);
        else
            fill_open_inputs(index);
        tainted = tainted || looped;
        for (const Pin& p : leaves_[static_cast<std::size_t>(index)].pins)
            tainted = tainted || (p.net >= 0 && nets_[static_cast<std::size_t>(p.net)].tainted);
    }
    const int pull = open_drain ? 11 : below(3) ? 11 + below(2) : -1;
    if (pull >= 0)
        leaf("pull", pull, any_module()).pins.push_back({"O", Qdm_Pin::PIN_OUTPUT, 1, false, b});
    nets_[static_cast<std::size_t>(b)].tainted = tainted;
    pool_.push_back(b);
}

// A flip-flop (clock from the clock buffer) or a latch (gate from the logic), with
// optional clock enable, preset and clear.
inline void RandomDesign::storage(int q) {
    const bool latch = chance(0.25);
    Leaf& s = leaf(latch ? "lat" : "ff", latch ? 7 : 6, any_module());
    s.pins.push_back({"D", Qdm_Pin::PIN_INPUT, 0, chance(0.2), pick()});
    if (chance(0.5))
        s.pins.push_back(control("CE", 4, vcc_));
    s.pins.push_back(
        {latch ? "G" : "C", Qdm_Pin::PIN_INPUT, 3, chance(0.15), latch ? pick() : clk_});
    if (chance(0.25))
        s.pins.push_back(control("PRE", 5, gnd_));
    if (chance(0.3))
        s.pins.push_back(control("CLR", 6, chance(0.5) ? gnd_ : vcc_));
    s.pins.push_back({"Q", Qdm_Pin::PIN_OUTPUT, 1, chance(0.15), q});
    if (chance(0.5))
        s.props.emplace_back("INITSTATE", chance(0.6) ? "1" : "0");
}

// An FMAP over one gate of two to four connected inputs.
inline void RandomDesign::user_map() {
    for (int index : gates_) {
        const Leaf g = leaves_[static_cast<std::size_t>(index)];
        if (g.pins.size() < 3 || g.pins.size() > 5)
            continue;
        bool connected = true;
        for (const Pin& p : g.pins)
            connected = connected && p.net >= 0;
        if (!connected)
            continue;
        Leaf& m = leaf("map", -1, g.module);
        m.props.emplace_back("TYPE", "FMAP");
        for (std::size_t i = 0; i + 1 < g.pins.size(); ++i)
            m.pins.push_back(
                {"I" + std::to_string(i + 1), Qdm_Pin::PIN_INPUT, -1, false, g.pins[i].net});
        m.pins.push_back({"O", Qdm_Pin::PIN_INPUT, -1, false, g.pins.back().net});
        return;
    }
}
