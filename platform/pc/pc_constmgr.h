// PC_CONSTMGR: the constraints manager, which parses locations and keeps area
// groups; PC_DEVPKG: the device package a manager works for.
#pragma once

// Opaque to everything here: only device code knows what it designates.
class PC_DEVPKG;

class PC_CONSTMGR {
public:
    PC_CONSTMGR() = default;
    PC_CONSTMGR(const PC_CONSTMGR&) = delete;
    PC_CONSTMGR& operator=(const PC_CONSTMGR&) = delete;
    virtual ~PC_CONSTMGR() = default;
};
