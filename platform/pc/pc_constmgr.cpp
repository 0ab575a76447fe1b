/*
 * Creates locations from valid text and maps names to area groups, holding one reference to each
 * stored group from addGroup until destruction.
 */
#include "pc/pc_constmgr.h"

#include "pc/pc_areagroup.h"
#include "pc/pc_loc.h"

PC_CONSTMGR::~PC_CONSTMGR() {
    for (auto& entry : groups_)
        entry.second->unref();
}

PC_LOC* PC_CONSTMGR::createLoc(const char* text, signed char hierarchical, wchar_t*& diag) const {
    diag = nullptr;
    return PC_LOC::is_valid(text) ? new PC_LOC(text, hierarchical) : nullptr;
}

PC_AREA_GROUP* PC_CONSTMGR::findGroup(const char* name) const {
    if (!name)
        return nullptr;
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second;
}

bool PC_CONSTMGR::addGroup(PC_AREA_GROUP* group) {
    if (!group || !groups_.emplace(group->getName(), group).second)
        return false;
    // Taken only after the insert succeeds, so a refused group keeps its count unchanged.
    group->ref();
    return true;
}
