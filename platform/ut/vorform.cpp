#include "ut/vorform.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_set>

std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

const char* vorform(const char* fmt, ...) {
    // Never destroyed: texts handed out stay valid through static destruction.
    static auto* pool = new std::unordered_set<std::string>;
    if (!fmt)
        fmt = "";
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    // Set elements keep their address when the set grows.
    return pool->insert(std::move(text)).first->c_str();
}
