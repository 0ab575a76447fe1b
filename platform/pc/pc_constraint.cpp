/*
 * Decides whether two constraints may or must be packed together, from their block names, location
 * texts and area groups. Fixed answers come first, then the rules, where an unset value counts as
 * neither equal nor different. Each constraint owns its locations but shares its area group, whose
 * reference count changes here only through setAreaGroup.
 */
#include "pc/pc_constraint.h"

#include <cstring>

#include "pc/pc_areagroup.h"
#include "pc/pc_loc.h"

namespace {

// Both set and different.
bool differ(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) != 0;
}

bool same(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

const char* loc_text(const PC_CONSTRAINT& c) {
    return c.getLoc() ? c.getLoc()->getString() : nullptr;
}

const char* group_name(const PC_CONSTRAINT& c) {
    return c.getAreaGroup() ? c.getAreaGroup()->getName() : nullptr;
}

} // namespace

PC_CONSTRAINT::PC_CONSTRAINT() = default;

PC_CONSTRAINT::PC_CONSTRAINT(const PC_CONSTRAINT& other)
    : blkname_(other.blkname_), xblkname_(other.xblkname_), macroname_(other.macroname_),
      loc_(other.loc_ ? new PC_LOC(*other.loc_) : nullptr),
      rloc_(other.rloc_ ? new PC_RLOC(*other.rloc_) : nullptr),
      modular_cell_type_(other.modular_cell_type_), can_combine_(other.can_combine_),
      must_combine_(other.must_combine_) {
    // area_group_ is still null here, so this only adds the copy's own reference.
    setAreaGroup(other.area_group_);
}

PC_CONSTRAINT::~PC_CONSTRAINT() {
    setAreaGroup(nullptr);
}

void PC_CONSTRAINT::setLoc(PC_LOC* loc) {
    loc_.reset(loc);
}

void PC_CONSTRAINT::setRloc(PC_RLOC* rloc) {
    rloc_.reset(rloc);
}

void PC_CONSTRAINT::setAreaGroup(PC_AREA_GROUP* group) {
    // The new group gains its reference before the old one loses its own: setting the same group
    // again at count 1 goes 1, 2, 1, while the reverse order would reach 0 and delete it.
    if (group)
        group->ref();
    if (area_group_)
        area_group_->unref();
    area_group_ = group;
}

// An answer a test fixed on either side wins over the rules.
bool PC_CONSTRAINT::canCombine(const PC_CONSTRAINT* other, bool) const {
    if (!other)
        return false;
    // Tests whether an answer is present, not its value, so a fixed false is returned too; this
    // object's answer beats the other's.
    if (const auto& fixed = can_combine_ ? can_combine_ : other->can_combine_)
        return *fixed;
    return !differ(getBlkname(), other->getBlkname()) &&
           !same(getXBlkname(), other->getBlkname()) && !same(getBlkname(), other->getXBlkname()) &&
           !differ(loc_text(*this), loc_text(*other)) &&
           !differ(group_name(*this), group_name(*other));
}

bool PC_CONSTRAINT::mustCombine(const PC_CONSTRAINT* other, bool) const {
    if (!other)
        return false;
    if (const auto& fixed = must_combine_ ? must_combine_ : other->must_combine_)
        return *fixed;
    // Two unset names give false, so unnamed constraints are not forced together.
    return same(getBlkname(), other->getBlkname());
}
