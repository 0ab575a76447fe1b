// Shared by every fuzz target: a fatal message or an abort is a clean
// rejection of the input, so it jumps back to the harness instead of ending
// the process; messages are kept silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ut/ut_strobj.h"

// Runs body(arg); answers false when the input was rejected by a fatal
// message or an abort. Objects the body left on its frames are abandoned, but
// for what later inputs could reach: the walks of those frames come off the
// iterator stack, and the circuits the body made leave the circuit registry.
bool kor_fuzz_run(void (*body)(void* arg), void* arg);

template <class F> bool kor_fuzz_protect(F&& f) {
    return kor_fuzz_run([](void* arg) { (*static_cast<F*>(arg))(); }, &f);
}

// The input as a NUL-terminated text (a NUL inside ends it, as for any C text).
inline std::string kor_fuzz_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The writing of a function a reader gave (then deleted), or "" for none.
template <class F> std::string kor_fuzz_written(F* f) {
    if (!f)
        return "";
    UT_STROBJ out;
    f->write_to_string(&out);
    delete f;
    return out.get_text();
}

// Reports a finding: the process stops with the given text on stderr.
[[noreturn]] void kor_fuzz_finding(const char* what);
