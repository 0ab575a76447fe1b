#include "port/port_env.h"

#include <cstdlib>

const char* Port_Env::GetEnv(const char* name) {
    return name ? std::getenv(name) : nullptr;
}
