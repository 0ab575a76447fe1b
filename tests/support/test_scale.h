// Sizes of the heaviest tests. Under the sanitizers the code runs several times slower,
// while a smaller size shows the same there: a chain still far deeper than a recursion
// per level survives (the sanitizers' stack frames are larger), a random test still
// meets every operation.
#pragma once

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

} // namespace kor_test
