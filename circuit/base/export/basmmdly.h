// Arrival delay of a signal, computed lazily backwards through the circuit
// from the pin-to-pin delays of the driving frags' models.
#pragma once

#include <cstdint>

class MM_FRAG;
class MM_SIG;

class MM_DLY {
public:
    MM_DLY() = default;
    ~MM_DLY() = default;
    MM_DLY(const MM_DLY&) = delete;
    MM_DLY& operator=(const MM_DLY&) = delete;

    void init();
    void update();
    static void get_frag_delay(MM_FRAG* frag, unsigned short out_idx, double& delay);
    static double get_my_delay(MM_FRAG* frag, unsigned short in_idx, unsigned short out_idx);

    // Kept by the creator (the delay calculator), which reads and writes them.
    MM_SIG* sig = nullptr;
    std::uint8_t dirty = 1;
    std::uint8_t fixed = 0;
    double delay = 0.0;
};
