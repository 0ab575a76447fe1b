// File path helpers.
#pragma once

#include <string>
#include <string_view>

class UT_PATH {
public:
    // The path without the extension of its last component: from that component's
    // last dot on, unless the dot leads the component. Null gives "".
    static std::string GetRoot(const char* path);
    static std::string GetRoot(std::string_view path);
};
