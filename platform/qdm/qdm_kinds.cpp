/*
 * Sorts the leaf blocks of a view into kinds such as LUTs, flip-flops and pads. qdm_blocks_by_kind
 * walks the blocks below the top one and decides by primitive type first, then by the hard macro
 * test, then by the TYPE property. The hard macro test depends on the view: a logical block is
 * judged by its own properties, a physical one by the correlation records that link it to logical
 * blocks.
 */
#include "qdm/qdm_kinds.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_set>

#include "qdm/qdm.h"
#include "qdm/qdm_record.h"

namespace {

const char* string_value(const Qdm_PropertyHolder* holder, const char* name) {
    const Qdm_Property* prop = holder->GetPropertyByName(name);
    // A missing property and one of another type both give null, which is_one_of and kind_of_model
    // accept.
    if (!prop || prop->GetPropertyType() != Qdm_Property::QDM_PROPERTY_STRING)
        return nullptr;
    return prop->GetStringValue();
}

bool is_one_of(const char* text, std::initializer_list<const char*> names) {
    return text && std::any_of(names.begin(), names.end(),
                               [text](const char* name) { return std::strcmp(text, name) == 0; });
}

// A flip-flop or latch model: the prefix, then C, P and E as present, then the
// initial state, e.g. FDCE_I1.
bool is_storage_model(const char* type, const char* prefix) {
    if (std::strncmp(type, prefix, 2) != 0)
        return false;
    const char* rest = type + 2;
    // Each mark is optional but the order is fixed. In FDCE_I1 the loop passes C, finds no P,
    // passes E and leaves "_I1"; FDEC_I1 fails because "C_I1" is left.
    for (char mark : {'C', 'P', 'E'})
        rest += *rest == mark ? 1 : 0;
    return is_one_of(rest, {"_I0", "_I1"});
}

Qdm_Kind kind_of_prim(int prim) {
    switch (prim) {
    case 0: // BUF, IBUF and OBUF by TYPE
    case 1: // CLKBUF
    case 5: // TBUF, OBUFT
        return QDM_KIND_BUFFER;
    case 2:
    case 3:
    case 4:
        return QDM_KIND_GATE;
    case 6:
        return QDM_KIND_FLIP_FLOP;
    case 7:
        return QDM_KIND_LATCH;
    case 8:
        return QDM_KIND_PAD;
    // Unlisted primitive numbers, negative ones included, count as other.
    default:
        return QDM_KIND_OTHER;
    }
}

Qdm_Kind kind_of_model(const char* type) {
    if (!type)
        return QDM_KIND_OTHER;
    if (std::strcmp(type, "LUT") == 0)
        return QDM_KIND_LUT;
    if (is_storage_model(type, "FD"))
        return QDM_KIND_FLIP_FLOP;
    if (is_storage_model(type, "LD"))
        return QDM_KIND_LATCH;
    if (is_one_of(type, {"IPAD", "OPAD", "BIPAD", "UPAD"}))
        return QDM_KIND_PAD;
    if (is_one_of(type, {"IBUF", "OBUF", "OBUFT", "CLKBUF", "TBUF", "TBUF_W1"}))
        return QDM_KIND_BUFFER;
    return QDM_KIND_OTHER;
}

// A logical leaf block that the import makes a cell of a model of its own.
bool is_hard_macro(const Qdm_Block* block) {
    // A leaf without a TYPE string also counts, since is_one_of is false for null.
    return block->GetPrimType() < 0 && block->GetNumBlocks() == 0 &&
           !is_one_of(string_value(block, "TYPE"),
                      {"FMAP", "HMAP", "F5MAP", "F6MAP", "CLBMAP", "EQN"});
}

// The physical blocks of the view that correlation records correlate with a hard macro.
std::unordered_set<const Qdm_Block*> hard_macro_cells(const Qdm_Qdm& root, const Qdm_View* view) {
    std::unordered_set<const Qdm_Block*> cells;
    for (const auto& rec : root.corr_records()) {
        if (rec->physical() != view)
            continue;
        // One hard macro among the members is enough to mark the physical block, and the set
        // absorbs repeats from several records.
        for (const Qdh_MapCorrBlock& corr : rec->blocks())
            if (corr.get_trash_type() < 0 &&
                std::any_of(corr.members().begin(), corr.members().end(), is_hard_macro))
                cells.insert(corr.GetParent());
    }
    return cells;
}

} // namespace

const char* qdm_kind_name(Qdm_Kind kind) {
    // The enum value is the index, so these names must stay in the order of Qdm_Kind.
    static const char* const names[QDM_NUM_KINDS] = {
        "LUTs", "flip-flops", "latches", "pads", "buffers", "gates", "hard macros", "other"};
    return names[kind];
}

bool qdm_is_physical(const Qdm_View* view) {
    return is_one_of(string_value(view, "VIEW_TYPE"), {"PHYSICAL"});
}

Qdm_BlocksByKind qdm_blocks_by_kind(const Qdm_Qdm& root, const Qdm_View* view) {
    const bool physical = qdm_is_physical(view);
    // The correlation records are scanned once before the walk, and only for a physical view, so
    // each block then costs one lookup.
    const std::unordered_set<const Qdm_Block*> cells =
        physical ? hard_macro_cells(root, view) : std::unordered_set<const Qdm_Block*>{};
    Qdm_BlocksByKind found;
    qdm_walk_blocks(view->GetBlock(), [&](Qdm_Block* block) {
        // The top block, blocks with children and blocks carrying either property, whatever its
        // value, appear in no list.
        if (block == view->GetBlock() || block->GetNumBlocks() != 0 ||
            block->GetPropertyByName("TERMINAL") || block->GetPropertyByName("NOT_PHYS"))
            return;
        Qdm_Kind kind = QDM_KIND_OTHER;
        // In a logical view a leaf without a primitive type is a hard macro unless its TYPE is one
        // of the names excluded by is_hard_macro. The model names therefore matter for physical
        // views.
        if (block->GetPrimType() >= 0)
            kind = kind_of_prim(block->GetPrimType());
        else if (physical ? cells.count(block) != 0 : is_hard_macro(block))
            kind = QDM_KIND_HARD_MACRO;
        else
            kind = kind_of_model(string_value(block, "TYPE"));
        found[kind].push_back(block);
    });
    return found;
}
