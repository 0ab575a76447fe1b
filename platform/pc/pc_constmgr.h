// PC_CONSTMGR: the constraints manager, which parses locations and keeps area
// groups; PC_DEVPKG: the device package a manager works for.
#pragma once

#include <string>
#include <unordered_map>

class PC_AREA_GROUP;
class PC_LOC;

// Opaque to everything here: only device code knows what it designates.
class PC_DEVPKG;

class PC_CONSTMGR {
public:
    PC_CONSTMGR() = default;
    PC_CONSTMGR(const PC_CONSTMGR&) = delete;
    PC_CONSTMGR& operator=(const PC_CONSTMGR&) = delete;
    virtual ~PC_CONSTMGR();

    // A new location (hierarchical when inherited), or null when text is none; the
    // diagnostic is always set to null.
    PC_LOC* createLoc(const char* text, signed char hierarchical, wchar_t*& diag) const;

    PC_AREA_GROUP* findGroup(const char* name) const;
    // Keeps group for later findGroup; a second group of a taken name is refused.
    bool addGroup(PC_AREA_GROUP* group);

private:
    std::unordered_map<std::string, PC_AREA_GROUP*> groups_;
};
