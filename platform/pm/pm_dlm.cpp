/*
 * Finds and opens the shared object for a part's family. The PM_DLM constructor makes the one
 * attempt. A failure leaves a warning and a null handle, and get_ventrypoint then returns null.
 */
#include <dlfcn.h>
#include <string>

#include "pm/pm.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "pm_dlm";
static const char KOR_UNIT_REVISION[] = "1.0";
static Port_MsgDispatcherInit pm_dlm_msg_init;

PM_DEVKEY::PM_DEVKEY(const char* file, PM_PIC* pic, signed char a, signed char b, signed char c)
    : file_(file ? file : ""), pic_(pic), flags_{a, b, c} {
    if (const char* path = pic ? pic->find_file(1, file, 0, -1) : nullptr)
        path_ = path;
}

PM_DLM::PM_DLM(PM_SPEC* spec) {
    const char* family = spec ? spec->get_family() : nullptr;
    if (!family) {
        KOR_MSG->issueWarning("no device module: the part's family is unknown.\n");
        return;
    }
    std::string file = "kordev_" + std::string(family) + ".so";
    const char* path = spec->find_file(1, file.c_str(), 0, -1);
    if (!path) {
        KOR_MSG->issueWarning("no device module: %s not found.\n", file.c_str());
        return;
    }
    // RTLD_NODELETE keeps the code mapped after the destructor's dlclose, so addresses already
    // handed out stay usable. RTLD_NOW makes unresolved functions fail here, not at a later call.
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_)
        KOR_MSG->issueWarning("no device module: %s\n", dlerror());
}

PM_DLM::~PM_DLM() {
    if (handle_)
        dlclose(handle_);
}

void* PM_DLM::get_ventrypoint(const char* name, PM_DEVKEY*) {
    if (!handle_ || !name)
        return nullptr;
    return dlsym(handle_, name);
}
