#include "vorform.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_set>

const char* vorform(const char* fmt, ...) {
    // Never destroyed: texts handed out stay valid through static destruction.
    static auto* pool = new std::unordered_set<std::string>;
    if (!fmt)
        fmt = "";
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n));
        std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    }
    va_end(args);
    // Set elements keep their address when the set grows.
    return pool->insert(std::move(text)).first->c_str();
}
