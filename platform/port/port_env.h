// Environment look-up.
#pragma once

#include <cstdint>

class Port_MsgManData;

class Port_Env {
public:
    // The variable's value, or null when it is unset (an empty value counts as set).
    static const char* GetEnv(const char* name);
    // The variable's number, clamped to 32 bits, into value; false (value untouched) when
    // it is unset. A value that does not begin with a number is fatal ("Couldn't parse
    // NAME"), issued on msg: the caller's KOR_MSG, so that the message names its unit.
    static bool GetInt32(const char* name, std::int32_t& value, Port_MsgManData* msg);
};
