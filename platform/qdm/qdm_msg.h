// Messages of the design-database stand-in: subsystem "Platform", one unit per
// component ("qdm", "qdh", "ln").
#pragma once

#include "port/port_msg.h"

#define QDM_MSG(unit) Port_MsgManData::createObject("Platform", unit, __LINE__, "1.0")

// A misuse of the interface that no file content can cause: a fatal message
// that names the call and the objects involved.
[[noreturn]] void qdm_misuse(const char* unit, int line, const char* fmt, ...) PORT_PRINTF(3, 4);

#define QDM_MISUSE(unit, ...) qdm_misuse(unit, __LINE__, __VA_ARGS__)
