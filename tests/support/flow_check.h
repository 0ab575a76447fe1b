// The functional check of a mapped design file: the logical view "MAPEXPANDED"
// and the physical view "FRAGCOVERED" are simulated side by side on seeded
// random vectors, 64 at a time, with flip-flops, latches and black boxes as cut
// points and pads as ports, the correspondence read from the correlation and its
// trashcans. Every port, cut-point input and correlated pin whose values differ
// is a problem named after its logical block and pin, and so is a physical net
// whose drivers disagree where the design's do not. A loop is cut where the
// hardware cuts it; a loop of the design that no such cut breaks gives no verdict.
#pragma once

#include <string>
#include <vector>

struct FlowCheckResult {
    bool ok;                           // read, simulated, and no problem found
    std::vector<std::string> problems; // one line each, without a line end
    unsigned long long seed;
    int vectors;             // the vectors simulated (a multiple of 64)
    std::string input_error; // set when the file could not be read or holds no mapped view
    bool no_verdict = false; // the only problem is a loop of the design that no cut breaks
};

// Checks the first design of the file that has both views; vectors is rounded up to
// a multiple of 64. The cell models come from "mapfrags.qda", looked up as the mapper
// looks it up (KOR_DEVICE_PATH, the project's data folder, the current folder).
FlowCheckResult check_mapped_design(const std::string& path, unsigned long long seed = 1,
                                    int vectors = 256);
