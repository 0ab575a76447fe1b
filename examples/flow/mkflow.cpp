// mkflow: writes the example design of the mapping flow, "accum.qdb".
//
//     mkflow FILE
//
// A 16-bit accumulator with a threshold detector, as a synthesis tool would
// hand it to the mapper: one design "accum" with the logical view "EXPANDED".
//
//   accum              pads with LOCs and their buffers (CLKBUF for the clock,
//                      IBUF, OBUF, and an OBUFT with a pull-up for the
//                      tristate interrupt line irq), the definition block
//                      "timespecs" (PERIOD of the group REGS)
//     core             AREA_GROUP AG_CORE; the accumulate enable en & run
//       ctl            the state machine IDLE -> RUN (start) -> DONE (sum >= t)
//                      -> IDLE (start low): two state flip-flops and the irq
//                      flip-flop, all with clock enable en and clear rst; the
//                      next-state logic of state bit 0 under the user map
//                      n0_map (FMAP, MAP PUC)
//       dp             the sum register (16 flip-flops, clock enable from the
//                      core, clear rst) and a GND block for the carry input
//         add          ripple-carry adder sum + d, 5 gates a bit; its carry
//                      out co is NOCLIP (kept for a probe, read by nothing)
//         cmp          comparator sum >= t, with inverted gate inputs; its
//                      result ge is NOMERGE (kept visible for timing)
//
// Every flip-flop carries TNM REGS. The generator takes no input: running it
// again writes the same file.
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qdm/qdm_builder.h"

namespace {

constexpr int bits = 16;

enum Prim { BUF = 0, CLKBUF = 1, AND = 2, OR = 3, XOR = 4, TBUF = 5, FF = 6, PAD = 8, GND = 10 };
enum PinType { DATA = 0, OUT = 1, ENABLE = 2, CLOCK = 3, CLOCK_ENABLE = 4, CLEAR = 6, PAD_PIN = 7 };

// A gate input: the signal read, and whether the pin inverts it.
struct In {
    Qdm_Signal* sig;
    bool inverted = false;
};
In inv(Qdm_Signal* sig) {
    return {sig, true};
}

std::string bit(const char* stem, int i) {
    return stem + std::to_string(i);
}

class Design {
public:
    Design() {
        Qdm_View* view = b_.view(b_.design("accum"), "EXPANDED");
        b_.prop(view, "PART", "DEMO1");
        top_ = b_.top(view, "accum");
    }
    Qdm_Block* top() const { return top_; }

    // A new signal of the block, in a network of its own until pins join it to others.
    Qdm_Signal* wire(Qdm_Block* owner, const std::string& name) {
        return b_.signal(owner, name.c_str());
    }

    void gate(Qdm_Block* parent, const std::string& name, Prim type, std::vector<In> ins,
              Qdm_Signal* out) {
        Qdm_Block* g = b_.block(parent, name.c_str(), type);
        for (std::size_t i = 0; i < ins.size(); ++i)
            b_.connect(ins[i].sig, b_.pin(g, bit("I", static_cast<int>(i)).c_str(),
                                          Qdm_Pin::PIN_INPUT, DATA, ins[i].inverted));
        b_.connect(out, b_.pin(g, "O", Qdm_Pin::PIN_OUTPUT, OUT));
    }

    // A flip-flop with clock enable and clear, in the group REGS.
    void flop(Qdm_Block* parent, const std::string& name, Qdm_Signal* d, Qdm_Signal* ce,
              Qdm_Signal* clk, Qdm_Signal* clr, Qdm_Signal* q) {
        Qdm_Block* f = b_.block(parent, name.c_str(), FF);
        b_.connect(d, b_.pin(f, "D", Qdm_Pin::PIN_INPUT, DATA));
        b_.connect(ce, b_.pin(f, "CE", Qdm_Pin::PIN_INPUT, CLOCK_ENABLE));
        b_.connect(clk, b_.pin(f, "C", Qdm_Pin::PIN_INPUT, CLOCK));
        b_.connect(clr, b_.pin(f, "CLR", Qdm_Pin::PIN_INPUT, CLEAR));
        b_.connect(q, b_.pin(f, "Q", Qdm_Pin::PIN_OUTPUT, OUT));
        b_.prop(f, "TNM", {"REGS"});
    }

    // A hierarchical block; each port's outer signal is given, its inner one
    // made and returned by port name.
    using Ports = std::vector<std::pair<std::string, Qdm_Signal*>>;
    std::map<std::string, Qdm_Signal*> module(Qdm_Block* parent, const char* name, const Ports& ins,
                                              const Ports& outs, Qdm_Block** made = nullptr) {
        Qdm_Block* block = b_.block(parent, name);
        std::map<std::string, Qdm_Signal*> inner;
        auto port = [&](const std::pair<std::string, Qdm_Signal*>& p, Qdm_Pin::PIN_DIRECTION dir) {
            Qdm_Pin* pin = b_.pin(block, p.first.c_str(), dir);
            b_.connect(p.second, pin);
            inner[p.first] = b_.signal(block, p.first.c_str(), {pin});
        };
        for (const auto& p : ins)
            port(p, Qdm_Pin::PIN_INPUT);
        for (const auto& p : outs)
            port(p, Qdm_Pin::PIN_OUTPUT);
        if (made)
            *made = block;
        return inner;
    }

    // An input pad named <name>_pad with its buffer <name>_buf; the top signal
    // the buffer drives, named after the port.
    Qdm_Signal* input(const std::string& name, Prim buffer = BUF) {
        Qdm_Block* p = pad(name + "_pad", Qdm_Pin::PIN_INPUT);
        Qdm_Block* buf = b_.block(top_, (name + "_buf").c_str(), buffer);
        if (buffer == BUF)
            b_.prop(buf, "TYPE", "IBUF");
        b_.signal(top_, (name + "_in").c_str(),
                  {p->GetPin(0), b_.pin(buf, "I", Qdm_Pin::PIN_INPUT, DATA)});
        return b_.signal(top_, name.c_str(), {b_.pin(buf, "O", Qdm_Pin::PIN_OUTPUT, OUT)});
    }

    // An output buffer and pad for the top signal.
    void output(const std::string& name, Qdm_Signal* value) {
        Qdm_Block* buf = b_.block(top_, (name + "_buf").c_str(), BUF);
        b_.prop(buf, "TYPE", "OBUF");
        b_.connect(value, b_.pin(buf, "I", Qdm_Pin::PIN_INPUT, DATA));
        Qdm_Block* p = pad(name + "_pad", Qdm_Pin::PIN_OUTPUT);
        b_.signal(top_, (name + "_out").c_str(),
                  {b_.pin(buf, "O", Qdm_Pin::PIN_OUTPUT, OUT), p->GetPin(0)});
    }

    // A tristate output: an OBUFT driving the pad while enable is high, and a
    // pull-up that holds the line high otherwise.
    void tristate_output(const std::string& name, Qdm_Signal* value, Qdm_Signal* enable) {
        Qdm_Block* buf = b_.block(top_, (name + "_buf").c_str(), TBUF);
        b_.prop(buf, "TYPE", "OBUFT");
        b_.connect(value, b_.pin(buf, "I", Qdm_Pin::PIN_INPUT, DATA));
        b_.connect(enable, b_.pin(buf, "E", Qdm_Pin::PIN_INPUT, ENABLE));
        Qdm_Block* p = pad(name + "_pad", Qdm_Pin::PIN_OUTPUT);
        b_.prop(p->GetPin(0), "TRISTATE");
        Qdm_Block* pull = b_.block(top_, (name + "_pullup").c_str(), 11);
        b_.signal(top_, (name + "_out").c_str(),
                  {b_.pin(buf, "O", Qdm_Pin::PIN_OUTPUT, OUT), p->GetPin(0),
                   b_.pin(pull, "O", Qdm_Pin::PIN_OUTPUT, OUT)});
    }

    void timespecs(const char* group, const char* period) {
        Qdm_Block* ts = b_.block(top_, "timespecs");
        b_.prop(ts, "TERMINAL");
        b_.prop(ts, "TYPE", "TIMESPEC");
        b_.prop(ts, "TS_CLK", {"PERIOD", group, period});
    }

    void mark(Qdm_PropertyHolder* holder, const char* name) { b_.prop(holder, name); }
    void text(Qdm_PropertyHolder* holder, const char* name, const char* value) {
        b_.prop(holder, name, value);
    }
    Qdm_Pin* pin(Qdm_Block* block, const char* name) {
        return b_.pin(block, name, Qdm_Pin::PIN_INPUT);
    }
    Qdm_Block* block(Qdm_Block* parent, const char* name) { return b_.block(parent, name); }
    void connect(Qdm_Signal* sig, Qdm_Pin* pin) { b_.connect(sig, pin); }
    bool save(const char* file) { return b_.save(file); }

private:
    Qdm_Block* pad(const std::string& name, Qdm_Pin::PIN_DIRECTION dir) {
        Qdm_Block* p = b_.block(top_, name.c_str(), PAD);
        b_.pin(p, "PAD", dir, PAD_PIN);
        b_.prop(p, "LOC", bit("P", ++locs_).c_str());
        return p;
    }

    Qdm_Builder b_;
    Qdm_Block* top_ = nullptr;
    int locs_ = 0;
};

using Bus = std::vector<Qdm_Signal*>;
using Inner = std::map<std::string, Qdm_Signal*>;

// The ports stem0.. with the given outer signals.
Design::Ports bus_ports(const char* stem, const Bus& outer) {
    Design::Ports ports;
    for (int i = 0; i < bits; ++i)
        ports.emplace_back(bit(stem, i), outer[static_cast<std::size_t>(i)]);
    return ports;
}

Bus inner_bus(Inner& inner, const char* stem) {
    Bus bus;
    for (int i = 0; i < bits; ++i)
        bus.push_back(inner[bit(stem, i)]);
    return bus;
}

Bus wires(Design& d, Qdm_Block* owner, const char* stem) {
    Bus bus;
    for (int i = 0; i < bits; ++i)
        bus.push_back(d.wire(owner, bit(stem, i)));
    return bus;
}

Design::Ports join(Design::Ports a, const Design::Ports& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// y = a + b + ci, ripple carry: x = a ^ b, y = x ^ c, c' = (a & b) | (x & c).
void adder(Design& d, Qdm_Block* dp, const Bus& a, const Bus& b, Qdm_Signal* ci, const Bus& y,
           Qdm_Signal* co) {
    Qdm_Block* add = nullptr;
    Design::Ports outs = bus_ports("Y", y);
    outs.emplace_back("CO", co);
    Design::Ports ins = join(bus_ports("A", a), bus_ports("B", b));
    ins.emplace_back("CI", ci);
    Inner in = d.module(dp, "add", ins, outs, &add);
    Qdm_Signal* carry = in["CI"];
    for (int i = 0; i < bits; ++i) {
        Qdm_Signal* ai = in[bit("A", i)];
        Qdm_Signal* bi = in[bit("B", i)];
        Qdm_Signal* x = d.wire(add, bit("x", i));
        Qdm_Signal* g = d.wire(add, bit("g", i));
        Qdm_Signal* p = d.wire(add, bit("p", i));
        Qdm_Signal* next = i + 1 < bits ? d.wire(add, bit("c", i + 1)) : in["CO"];
        d.gate(add, bit("xor_ab", i), XOR, {{ai}, {bi}}, x);
        d.gate(add, bit("xor_sum", i), XOR, {{x}, {carry}}, in[bit("Y", i)]);
        d.gate(add, bit("and_gen", i), AND, {{ai}, {bi}}, g);
        d.gate(add, bit("and_prop", i), AND, {{x}, {carry}}, p);
        d.gate(add, bit("or_carry", i), OR, {{g}, {p}}, next);
        carry = next;
    }
}

// ge = a >= b, unsigned, from the lowest bit up: ge' = (a & ~b) | (a xnor b) & ge.
void comparator(Design& d, Qdm_Block* dp, const Bus& a, const Bus& b, Qdm_Signal* ge) {
    Qdm_Block* cmp = nullptr;
    Inner in = d.module(dp, "cmp", join(bus_ports("A", a), bus_ports("B", b)), {{"GE", ge}}, &cmp);
    Qdm_Signal* below = d.wire(cmp, "ge0");
    d.gate(cmp, "or_ge0", OR, {{in["A0"]}, inv(in["B0"])}, below);
    for (int i = 1; i < bits; ++i) {
        Qdm_Signal* ai = in[bit("A", i)];
        Qdm_Signal* bi = in[bit("B", i)];
        Qdm_Signal* gt = d.wire(cmp, bit("gt", i));
        Qdm_Signal* eq = d.wire(cmp, bit("eq", i));
        Qdm_Signal* keep = d.wire(cmp, bit("keep", i));
        Qdm_Signal* next = i + 1 < bits ? d.wire(cmp, bit("ge", i)) : in["GE"];
        d.gate(cmp, bit("and_gt", i), AND, {{ai}, inv(bi)}, gt);
        d.gate(cmp, bit("xnor_eq", i), XOR, {{ai}, inv(bi)}, eq);
        d.gate(cmp, bit("and_keep", i), AND, {{eq}, {below}}, keep);
        d.gate(cmp, bit("or_ge", i), OR, {{gt}, {keep}}, next);
        below = next;
    }
}

// The datapath: the sum register, the adder into it and the comparator on it.
void datapath(Design& d, Qdm_Block* core, Inner& c, const Bus& sum, Qdm_Signal* ge) {
    Qdm_Block* dp = nullptr;
    Design::Ports ins = {{"C", c["C"]}, {"RST", c["RST"]}, {"CE", c["ce_acc"]}};
    ins = join(join(ins, bus_ports("D", inner_bus(c, "D"))), bus_ports("T", inner_bus(c, "T")));
    Inner in = d.module(core, "dp", ins, join(bus_ports("S", sum), {{"GE", ge}}), &dp);
    Qdm_Signal* zero = d.wire(dp, "zero");
    d.gate(dp, "gnd", GND, {}, zero);
    Bus next = wires(d, dp, "next");
    Qdm_Signal* co = d.wire(dp, "co");
    Bus s = inner_bus(in, "S");
    adder(d, dp, s, inner_bus(in, "D"), zero, next, co);
    for (int i = 0; i < bits; ++i)
        d.flop(dp, bit("sum_reg", i), next[static_cast<std::size_t>(i)], in["CE"], in["C"],
               in["RST"], s[static_cast<std::size_t>(i)]);
    comparator(d, dp, s, inner_bus(in, "T"), in["GE"]);
    d.mark(co->GetNetwork(), "NOCLIP");
    d.mark(in["GE"]->GetNetwork(), "NOMERGE");
}

// The state machine: state s1 s0 is IDLE 00, RUN 01, DONE 10.
void controller(Design& d, Qdm_Block* core, Inner& c, Qdm_Signal* ge, Qdm_Signal* run,
                Qdm_Signal* done, Qdm_Signal* irq) {
    Qdm_Block* ctl = nullptr;
    Inner in = d.module(
        core, "ctl",
        {{"C", c["C"]}, {"RST", c["RST"]}, {"EN", c["EN"]}, {"START", c["START"]}, {"GE", ge}},
        {{"RUN", run}, {"DONE", done}, {"IRQ", irq}}, &ctl);
    Qdm_Signal* s0 = d.wire(ctl, "s0");
    Qdm_Signal* s1 = d.wire(ctl, "s1");
    Qdm_Signal* start = in["START"];
    Qdm_Signal* ge_in = in["GE"];
    // Next state bit 0: IDLE & start | RUN & ~ge, one look-up table by the user's map.
    Qdm_Signal* idle0 = d.wire(ctl, "n0_idle");
    Qdm_Signal* go0 = d.wire(ctl, "n0_go");
    Qdm_Signal* run0 = d.wire(ctl, "n0_run");
    Qdm_Signal* stay0 = d.wire(ctl, "n0_stay");
    Qdm_Signal* n0 = d.wire(ctl, "n0");
    d.gate(ctl, "and_n0_idle", AND, {inv(s1), inv(s0)}, idle0);
    d.gate(ctl, "and_n0_go", AND, {{idle0}, {start}}, go0);
    d.gate(ctl, "and_n0_run", AND, {inv(s1), {s0}}, run0);
    d.gate(ctl, "and_n0_stay", AND, {{run0}, inv(ge_in)}, stay0);
    d.gate(ctl, "or_n0", OR, {{go0}, {stay0}}, n0);
    Qdm_Block* map = d.block(ctl, "n0_map");
    d.text(map, "TYPE", "FMAP");
    d.text(map, "MAP", "PUC");
    d.connect(s1, d.pin(map, "I1"));
    d.connect(s0, d.pin(map, "I2"));
    d.connect(start, d.pin(map, "I3"));
    d.connect(ge_in, d.pin(map, "I4"));
    d.connect(n0, d.pin(map, "O"));
    // Next state bit 1: RUN & ge | DONE & start; the irq pulse when RUN ends.
    Qdm_Signal* finish = d.wire(ctl, "finish");
    Qdm_Signal* hold = d.wire(ctl, "hold");
    Qdm_Signal* n1 = d.wire(ctl, "n1");
    d.gate(ctl, "and_run", AND, {inv(s1), {s0}}, in["RUN"]);
    d.gate(ctl, "and_done", AND, {{s1}, inv(s0)}, in["DONE"]);
    d.gate(ctl, "and_finish", AND, {{in["RUN"]}, {ge_in}}, finish);
    d.gate(ctl, "and_hold", AND, {{in["DONE"]}, {start}}, hold);
    d.gate(ctl, "or_n1", OR, {{finish}, {hold}}, n1);
    d.flop(ctl, "state0", n0, in["EN"], in["C"], in["RST"], s0);
    d.flop(ctl, "state1", n1, in["EN"], in["C"], in["RST"], s1);
    d.flop(ctl, "irq_reg", finish, in["EN"], in["C"], in["RST"], in["IRQ"]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkflow FILE\n");
        return 2;
    }
    Design d;
    Qdm_Block* top = d.top();
    d.timespecs("REGS", "8.0");
    Qdm_Signal* clk = d.input("clk", CLKBUF);
    Qdm_Signal* rst = d.input("rst");
    Qdm_Signal* en = d.input("en");
    Qdm_Signal* start = d.input("start");
    Qdm_Signal* oe = d.input("oe");
    Bus data, threshold;
    for (int i = 0; i < bits; ++i)
        data.push_back(d.input(bit("d", i)));
    for (int i = 0; i < bits; ++i)
        threshold.push_back(d.input(bit("t", i)));
    Bus sum = wires(d, top, "sum");
    Qdm_Signal* done = d.wire(top, "done");
    Qdm_Signal* irq = d.wire(top, "irq");

    Qdm_Block* core = nullptr;
    Design::Ports ins = {{"C", clk}, {"RST", rst}, {"EN", en}, {"START", start}};
    ins = join(join(ins, bus_ports("D", data)), bus_ports("T", threshold));
    Inner c = d.module(top, "core", ins, join(bus_ports("S", sum), {{"DONE", done}, {"IRQ", irq}}),
                       &core);
    d.text(core, "AREA_GROUP", "AG_CORE");
    Qdm_Signal* ge = d.wire(core, "ge");
    Qdm_Signal* run = d.wire(core, "run");
    c["ce_acc"] = d.wire(core, "ce_acc");
    d.gate(core, "and_ce_acc", AND, {{c["EN"]}, {run}}, c["ce_acc"]);
    controller(d, core, c, ge, run, c["DONE"], c["IRQ"]);
    datapath(d, core, c, inner_bus(c, "S"), ge);

    for (int i = 0; i < bits; ++i)
        d.output(bit("s", i), sum[static_cast<std::size_t>(i)]);
    d.output("done", done);
    d.tristate_output("irq", irq, oe);
    if (!d.save(argv[1])) {
        std::fprintf(stderr, "mkflow: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
