// What the logic blocks of a view are: a logical block by its primitive type, a
// physical block by its TYPE (the name of its cell's model). qdmtool counts them by
// kind; kormap counts the LUTs and flip-flops of the result it saved.
#pragma once

#include <array>
#include <vector>

class Qdm_Block;
class Qdm_Qdm;
class Qdm_View;

enum Qdm_Kind {
    QDM_KIND_LUT,
    QDM_KIND_FLIP_FLOP,
    QDM_KIND_LATCH,
    QDM_KIND_PAD,
    QDM_KIND_BUFFER,
    QDM_KIND_GATE,
    QDM_KIND_HARD_MACRO,
    QDM_KIND_OTHER,
    QDM_NUM_KINDS
};

using Qdm_BlocksByKind = std::array<std::vector<const Qdm_Block*>, QDM_NUM_KINDS>;

// The kind's name in the plural, as a count is printed: "LUTs", "hard macros".
const char* qdm_kind_name(Qdm_Kind kind);

// A view whose VIEW_TYPE is "PHYSICAL".
bool qdm_is_physical(const Qdm_View* view);

// The view's logic blocks by kind, in view order: its leaf blocks below the top,
// without the timing and configuration symbols (TERMINAL) and the trashcans of a
// physical view (NOT_PHYS). A hard macro is a logical leaf block without primitive type
// that is no user look-up-table map and no equation, so that the import makes it a
// cell of its own; in a physical view, a block that a correlation record of root
// correlates with one.
Qdm_BlocksByKind qdm_blocks_by_kind(const Qdm_Qdm& root, const Qdm_View* view);
