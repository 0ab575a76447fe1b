// mkmapfrags: writes the mapper's cell-model library, "mapfrags.qda".
//
//     mkmapfrags FILE
//
// One design per model, named after it, with one view "PHYSICAL" whose top
// block carries the model: TYPE, marks and rule lists on the block, the pins
// in order with their keys. docs/cell-model-library.md lists the models.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "qdm/qdm_builder.h"

namespace {

// A pin's constant when unconnected, and the keys that say how it is treated.
struct PinKeys {
    int dangle = -1; // -1: no DANGLE
    const char* dangle_tie = nullptr;
    const char* dangle_err = nullptr;
    bool no_toggle = false;
};

const PinKeys tie_high{1, "VCC", nullptr, false};
const PinKeys tie_low{0, "GND", nullptr, false};
const PinKeys must_connect{-1, nullptr, "ERROR", false};
const PinKeys should_connect{-1, nullptr, "WARN", false};
const PinKeys pad_pin{-1, nullptr, nullptr, true};

class Library {
public:
    // A new model: its design, view and top block with TYPE.
    Qdm_Block* model(const char* type) {
        Qdm_Block* top = b_.top(b_.view(b_.design(type), "PHYSICAL"), type);
        b_.prop(top, "TYPE", type);
        return top;
    }
    void pin(Qdm_Block* top, const char* name, Qdm_Pin::PIN_DIRECTION dir,
             const PinKeys& keys = PinKeys()) {
        Qdm_Pin* pin = b_.pin(top, name, dir);
        if (keys.no_toggle)
            b_.prop(pin, "NO_TOGGLE");
        if (keys.dangle >= 0)
            b_.prop(pin, "DANGLE", static_cast<std::int32_t>(keys.dangle));
        if (keys.dangle_tie)
            b_.prop(pin, "DANGLE_TIE", keys.dangle_tie);
        if (keys.dangle_err)
            b_.prop(pin, "DANGLE_ERR", keys.dangle_err);
    }
    void mark(Qdm_Block* top, const char* name) { b_.prop(top, name); }
    void text(Qdm_Block* top, const char* name, const char* value) { b_.prop(top, name, value); }
    void list(Qdm_Block* top, const char* name, std::initializer_list<const char*> values) {
        b_.prop(top, name, values);
    }
    bool save(const char* file) { return b_.save(file); }

private:
    Qdm_Builder b_;
};

// An output rule that leaves every input unobserved while the outputs are.
std::string all_unobserved(int pins) {
    std::string rule = "X";
    for (int i = 1; i < pins; ++i)
        rule += " X";
    return rule;
}

void add_buffers(Library& lib) {
    for (const char* type : {"IBUF", "OBUF", "CLKBUF"}) {
        Qdm_Block* top = lib.model(type);
        lib.pin(top, "I", Qdm_Pin::PIN_INPUT);
        lib.pin(top, "O", Qdm_Pin::PIN_OUTPUT);
        lib.list(top, "IN_RULE", {"* * BUF"});
        lib.list(top, "OUT_RULE", {"X X"});
        lib.text(top, "EQUIV_FUNC", "<0>");
    }
}

// Tristate buffers: E high drives O from I, E low floats it.
void add_tristates(Library& lib) {
    for (const char* type : {"OBUFT", "TBUF", "TBUF_W1"}) {
        Qdm_Block* top = lib.model(type);
        if (std::string(type) == "TBUF_W1")
            lib.mark(top, "WEAK_1");
        lib.pin(top, "I", Qdm_Pin::PIN_INPUT);
        lib.pin(top, "E", Qdm_Pin::PIN_INPUT);
        lib.pin(top, "O", Qdm_Pin::PIN_OUTPUT);
        lib.list(top, "IN_RULE", {"* 0 X * Z", "* 1 * X BUF", "* * * * 01Z"});
        lib.list(top, "OUT_RULE", {"X X X"});
    }
}

void add_pulls(Library& lib) {
    struct Pull {
        const char* type;
        const char* weak;
        const char* rule;
    };
    for (const Pull& pull : {Pull{"PULLUP", "WEAK_1", "1"}, Pull{"PULLDOWN", "WEAK_0", "0"}}) {
        Qdm_Block* top = lib.model(pull.type);
        lib.mark(top, pull.weak);
        lib.pin(top, "O", Qdm_Pin::PIN_OUTPUT);
        lib.list(top, "IN_RULE", {pull.rule});
    }
}

// Pads: one pin, which the model splits into the input "SNK" and the output "SRC".
// The SRC of a two-way pad carries what the board puts on the pin, and that gives
// way to a driver of the design on the pad's net: both its values are weak.
void add_pads(Library& lib) {
    struct Pad {
        const char* type;
        Qdm_Pin::PIN_DIRECTION dir;
        bool copies;
        bool two_way;
    };
    for (const Pad& pad :
         {Pad{"IPAD", Qdm_Pin::PIN_NONE, false, false}, Pad{"OPAD", Qdm_Pin::PIN_NONE, true, false},
          Pad{"UPAD", Qdm_Pin::PIN_NONE, false, true},
          Pad{"BIPAD", Qdm_Pin::PIN_BIDIR, true, true}}) {
        Qdm_Block* top = lib.model(pad.type);
        if (pad.two_way) {
            lib.mark(top, "WEAK_0");
            lib.mark(top, "WEAK_1");
        }
        lib.pin(top, "PAD", pad.dir, pad_pin);
        if (pad.copies)
            lib.list(top, "COPY_PROP", {"DRIVE", "SLEW,HIGHEST"});
    }
}

// Flip-flops (FD...) and latches (LD...): optional clear, preset and clock
// enable, named by the letters C, P and E, and the initial state _I0 or _I1.
void add_storage(Library& lib) {
    struct Options {
        bool clear, preset, enable;
    };
    const Options options[] = {{false, false, false}, {true, false, false}, {false, true, false},
                               {false, false, true},  {true, true, false},  {true, false, true},
                               {false, true, true},   {true, true, true}};
    for (const char* kind : {"FD", "LD"}) {
        for (const Options& o : options) {
            for (const char* init : {"0", "1"}) {
                std::string type = std::string(kind) + (o.clear ? "C" : "") +
                                   (o.preset ? "P" : "") + (o.enable ? "E" : "") + "_I" + init;
                Qdm_Block* top = lib.model(type.c_str());
                int pins = 0;
                auto in = [&](const char* name, const PinKeys& keys) {
                    lib.pin(top, name, Qdm_Pin::PIN_INPUT, keys);
                    ++pins;
                };
                in("D", should_connect);
                if (o.enable)
                    in("CE", tie_high);
                in("CLK", must_connect);
                if (o.preset)
                    in("PRE", tie_low);
                if (o.clear)
                    in("CLR", tie_low);
                lib.pin(top, "Q", Qdm_Pin::PIN_OUTPUT);
                lib.list(top, "OUT_RULE", {all_unobserved(pins + 1).c_str()});
            }
        }
    }
}

// ROMs of 16 to 256 words of one bit: address pins A0... and the output O.
void add_roms(Library& lib) {
    for (int bits = 4; bits <= 8; ++bits) {
        std::string type = "ROM" + std::to_string(1 << bits) + "X1";
        Qdm_Block* top = lib.model(type.c_str());
        for (int i = 0; i < bits; ++i)
            lib.pin(top, ("A" + std::to_string(i)).c_str(), Qdm_Pin::PIN_INPUT, must_connect);
        lib.pin(top, "O", Qdm_Pin::PIN_OUTPUT);
        lib.list(top, "OUT_RULE", {all_unobserved(bits + 1).c_str()});
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: mkmapfrags FILE\n", stderr);
        return 2;
    }
    Library lib;
    add_buffers(lib);
    add_tristates(lib);
    add_pulls(lib);
    add_pads(lib);
    add_storage(lib);
    add_roms(lib);
    return lib.save(argv[1]) ? 0 : 1;
}
