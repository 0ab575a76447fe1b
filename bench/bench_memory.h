// Resident memory of this process, now and at its peak, from /proc/self.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// A figure of /proc/self/status in MB ("VmRSS", the resident memory now, or
// "VmHWM", its peak).
inline double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return 0;
}

// Starts a new peak of resident memory (VmHWM) at the memory in use now.
inline void reset_peak_memory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
