// Environment look-up.
#pragma once

class Port_Env {
public:
    // The variable's value, or null when it is unset (an empty value counts as set).
    static const char* GetEnv(const char* name);
};
