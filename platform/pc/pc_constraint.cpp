#include "pc/pc_constraint.h"

bool PC_CONSTRAINT::canCombine(const PC_CONSTRAINT* other, bool) const {
    return other && can_combine_;
}

bool PC_CONSTRAINT::mustCombine(const PC_CONSTRAINT* other, bool) const {
    return other && must_combine_;
}
