// A device module whose entry point gives no manager.
#include "basmamgr.h"

extern "C" MA_MAPMGR* QDM_MM_CREATE_MAPMGR(PM_PIC*) {
    return nullptr;
}
