// The factory's check of a primitive block before its creator runs. The creators
// find a primitive's pins by pin type and pass over the pins they do not look for,
// so a pin without a pin type, or with one its primitive does not read, would
// silently drop out of the logic: each such pin is an error that names the block,
// the pin and the pin types the primitive takes.
#include "basmmprimchk.h"

#include <array>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmprimchk";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmprimchk_msg_init;

namespace {

using PIN_TYPE = Qdh_PrimPin::PRIMITIVE_TYPE;

const char* const pin_type_names[] = {"data input", "output",       "enable",
                                      "clock",      "clock enable", "preset",
                                      "clear",      "pad",          "ROM address"};
constexpr int num_pin_types = static_cast<int>(std::size(pin_type_names));

// How a primitive's creator reads its pins: the first pin of each type in `one`,
// the first pins - 1 pins of type `many` (a gate's inputs, a ROM's addresses).
struct PRIM_PINS {
    const char* kind;
    const char* takes; // the pin types in words, for the messages
    std::vector<PIN_TYPE> one;
    PIN_TYPE many;
    // The TYPEs the import knows on the primitive; empty when it reads none.
    std::vector<const char*> known_types;
};

constexpr PIN_TYPE D = Qdh_PrimPin::PIN_DATA, O = Qdh_PrimPin::PIN_OUTPUT,
                   E = Qdh_PrimPin::PIN_ENABLE, C = Qdh_PrimPin::PIN_CLOCK,
                   CE = Qdh_PrimPin::PIN_CLOCK_ENABLE, PRE = Qdh_PrimPin::PIN_PRESET,
                   CLR = Qdh_PrimPin::PIN_CLEAR, PAD = Qdh_PrimPin::PIN_PAD,
                   A = Qdh_PrimPin::PIN_ROM_ADDRESS, NONE = Qdh_PrimPin::PIN_NONE;

const char buffer_takes[] = "pin type 0 (data input) for the input and 1 (output) for the output";
const char gate_takes[] = "pin type 0 (data input) for each input and 1 (output) for the output";
const char storage_takes[] = "pin types 0 (data input), 3 (clock) and 1 (output), and 4 (clock "
                             "enable), 5 (preset) and 6 (clear) where used, one pin each";
const char source_takes[] = "pin type 1 (output) on its one pin";

// By primitive type; a RAM, which no creator takes, has no kind.
const PRIM_PINS prim_pins[] = {
    {"buffer", buffer_takes, {D, O}, NONE, {"IBUF", "OBUF", "BUF"}},
    {"clock buffer", buffer_takes, {D, O}, NONE, {}},
    {"AND gate", gate_takes, {O}, D, {}},
    {"OR gate", gate_takes, {O}, D, {}},
    {"XOR gate", gate_takes, {O}, D, {}},
    {"tristate buffer",
     "pin types 0 (data input), 2 (enable) and 1 (output), one pin each",
     {D, E, O},
     NONE,
     {"OBUFT", "TBUF"}},
    {"flip-flop", storage_takes, {D, O, C, CE, PRE, CLR}, NONE, {}},
    {"latch", storage_takes, {D, O, C, CE, PRE, CLR}, NONE, {}},
    {"pad",
     "pin type 7 (pad) on its one pin",
     {PAD},
     NONE,
     {"IOPAD", "IPAD", "OPAD", "BIPAD", "UPAD"}},
    {"VCC", source_takes, {O}, NONE, {}},
    {"GND", source_takes, {O}, NONE, {}},
    {"pull-up", source_takes, {O}, NONE, {}},
    {"pull-down", source_takes, {O}, NONE, {}},
    {nullptr, nullptr, {}, NONE, {}},
    {"ROM",
     "pin type 8 (ROM address) for each address input and 1 (output) for the output",
     {O},
     A,
     {}}};

const PRIM_PINS* find_prim_pins(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(prim_pins)))
        return nullptr;
    const PRIM_PINS& prim = prim_pins[code];
    return prim.kind ? &prim : nullptr;
}

// How many pins of that type the primitive reads; 0 for a type it does not take.
std::size_t num_read(const PRIM_PINS& prim, int type, std::size_t num_pins) {
    if (type == prim.many)
        return num_pins - 1;
    for (PIN_TYPE taken : prim.one)
        if (type == taken)
            return 1;
    return 0;
}

// "A", "A and B", "A, B and C".
std::string joined(const std::vector<const char*>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + std::string(names[k]);
    return text;
}

// The pins before pin i that have its type: "pin D has", "pins I0 and I1 have".
std::string earlier_pins(const std::vector<Qdm_Pin*>& pins, std::size_t i) {
    std::vector<const char*> names;
    for (std::size_t k = 0; k < i; ++k)
        if (pins[k]->GetPrimType() == pins[i]->GetPrimType())
            names.push_back(pins[k]->GetName());
    return names.size() == 1 ? "pin " + joined(names) + " has" : "pins " + joined(names) + " have";
}

// Why the creator does not read pin i, given how many pins of its type it reads.
std::string unread_pin(const PRIM_PINS& prim, const std::vector<Qdm_Pin*>& pins, std::size_t i,
                       std::size_t limit) {
    const int type = pins[i]->GetPrimType();
    if (type < 0)
        return "has no pin type (\"ptype\")";
    const std::string has =
        "has pin type " + std::to_string(type) + " (" + pin_type_name(type) + ")";
    if (limit == 0)
        return has + ", which the " + prim.kind + " does not read";
    const std::string only = limit == 1 ? "one pin" : std::to_string(limit) + " pins";
    return has + " as " + earlier_pins(pins, i) + ", and the " + prim.kind + " reads only " + only +
           " of that type";
}

// The kind at the start of a sentence.
std::string capitalised(const char* kind) {
    std::string text = kind;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// A TYPE the creators would pass over: the block maps as though it had none.
void check_type(Qdh_PrimBlock* blk, const PRIM_PINS& prim) {
    if (prim.known_types.empty())
        return;
    const Qdm_Property* type = blk->GetPropertyByName("TYPE");
    if (!type || type->GetPropertyType() != Qdm_Property::QDM_PROPERTY_STRING)
        return;
    const char* value = type->GetStringValue();
    for (const char* known : prim.known_types)
        if (UT_STR::ICompare(value, known) == 0)
            return;
    KOR_MSG->issueWarning("Block \"%s\" (%s) has TYPE \"%s\", which the mapper does not know on a "
                          "%s (it knows %s): it is mapped as a %s without TYPE.\n",
                          blk->GetNativeQdmBlock()->GetName(), prim.kind, value, prim.kind,
                          joined(prim.known_types).c_str(), prim.kind);
}

} // namespace

const char* pin_type_name(int type) {
    return type >= 0 && type < num_pin_types ? pin_type_names[type] : "unknown";
}

bool check_prim_pins(Qdh_PrimBlock* blk) {
    const PRIM_PINS* prim = find_prim_pins(blk->GetPrimType());
    if (!prim)
        return true;
    check_type(blk, *prim);
    const Qdm_Block* native = blk->GetNativeQdmBlock();
    const std::vector<Qdm_Pin*>& pins = native->pins();
    // Every primitive has an output or a pad pin.
    if (pins.empty()) {
        KOR_MSG->issueError("Block \"%s\" (%s) has no pin. %s pins take %s.\n", native->GetName(),
                            prim->kind, capitalised(prim->kind).c_str(), prim->takes);
        return false;
    }
    // The pins of each type read so far.
    std::array<std::size_t, num_pin_types> num_seen{};
    bool all_read = true;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const int type = pins[i]->GetPrimType();
        const std::size_t limit =
            type >= 0 && type < num_pin_types ? num_read(*prim, type, pins.size()) : 0;
        if (limit > 0 && num_seen[static_cast<std::size_t>(type)] < limit) {
            ++num_seen[static_cast<std::size_t>(type)];
            continue;
        }
        KOR_MSG->issueError("Pin %s of block \"%s\" (%s) %s. %s pins take %s.\n",
                            pins[i]->GetName(), native->GetName(), prim->kind,
                            unread_pin(*prim, pins, i, limit).c_str(),
                            capitalised(prim->kind).c_str(), prim->takes);
        all_read = false;
    }
    return all_read;
}
