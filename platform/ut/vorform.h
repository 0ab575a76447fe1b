// printf-style formatting into texts that live for the whole run.
#pragma once

#include <cstdarg>
#include <string>

#include "port/port_msg.h"

// The formatted text, taken from a process-wide pool that keeps each distinct
// text once and never frees it: the caller never frees it and may keep it.
const char* vorform(const char* fmt, ...) PORT_PRINTF(1, 2);

// The formatted text as a string of the caller's (args is consumed).
std::string vformat(const char* fmt, va_list args);
