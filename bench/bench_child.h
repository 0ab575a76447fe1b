// The benchmarks measure each size in a process of their own: this program's own
// file, to run again with other arguments, and a child's standard output.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timer.h"

// The program's own file, or empty (with a message naming the benchmark) when the
// system does not tell it.
inline std::string bench_self(const char* bench) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        std::fprintf(stderr, "%s: cannot find its own program file\n", bench);
        return {};
    }
    return self;
}

// A child's output lines; ok when it exited with 0.
struct ChildRun {
    bool ok = false;
    std::vector<std::string> lines;
    double wall = 0;
};

inline ChildRun run_child(const std::string& command) {
    ChildRun r;
    const auto start = std::chrono::steady_clock::now();
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return r;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        r.lines.push_back(text);
    }
    r.ok = pclose(out) == 0;
    r.wall = seconds_since(start);
    return r;
}
