/*
 * Reads environment variables as text or as 32-bit numbers.
 */
#include "port/port_env.h"

#include <cstdlib>

#include "port/port_msg.h"

const char* Port_Env::GetEnv(const char* name) {
    return name ? std::getenv(name) : nullptr;
}

bool Port_Env::GetInt32(const char* name, std::int32_t& value, Port_MsgManData* msg) {
    const char* text = GetEnv(name);
    if (!text)
        return false;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // strtol gives 0 both for "0" and for text with no number; only the latter leaves end at text.
    // "12ab" passes as 12.
    if (number == 0 && end == text)
        msg->issueFatal(2, "Couldn't parse %s", name);
    value = static_cast<std::int32_t>(number > INT32_MAX   ? INT32_MAX
                                      : number < INT32_MIN ? INT32_MIN
                                                           : number);
    return true;
}
