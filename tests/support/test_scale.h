// Sizes of the heaviest tests. Under the sanitizers the code runs several times slower,
// while a smaller size shows the same there: a chain still far deeper than a recursion
// per level survives (the sanitizers' stack frames are larger), a random test still
// meets every operation. A developer's sweep sets larger counts in the environment.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace kor_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

// full in the optimised build, reduced under the sanitizers.
constexpr int by_flavour(int full, int reduced) {
    return sanitized ? reduced : full;
}

// The count a developer run sets in the variable (seeds, a first seed, a size), else fallback.
inline std::uint32_t env_number(const char* name, std::uint32_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

} // namespace kor_test
