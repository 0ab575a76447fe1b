// Combinational delay estimate of a circuit, for device map managers.
//
// From the inputs of every boundary frag the logic is walked backwards; the
// input pins that close combinational loops are marked as cycle starts, and
// each signal's delay record (MM_DLY) computes its arrival delay. A report
// gives the largest and the average delay. The records stay attached to the
// signals from calculate until cleanup.
#pragma once

#include <cstdint>
#include <memory>

class MM_CCT;
class MM_FRAG;
class MM_SIG;

class MA_DLYCAL {
public:
    // Stores the circuit only (not owned).
    explicit MA_DLYCAL(MM_CCT* cct);
    ~MA_DLYCAL();
    MA_DLYCAL(const MA_DLYCAL&) = delete;
    MA_DLYCAL& operator=(const MA_DLYCAL&) = delete;

    // Every signal gets a fresh delay record, loops are cut and the delays
    // computed; nothing without a circuit.
    void calculate();
    // The summary line on standard output and the two delays kept; every
    // signal must carry a record.
    void report(const char* label);
    double get_max_delay() const { return max_delay_; }
    double get_average_delay() const { return average_delay_; }
    // Every record is detached and deleted; the cycle-start marks stay.
    void cleanup();

    // Clears the cycle-start mark of every input pin of every frag.
    void init_pins();
    // The visit entries: -1 not visited, 0 to L the level on the current
    // backward path, the finished value past every level once done.
    void init_topoidx();
    void set_topoidx(MM_SIG* sig, std::int32_t idx);
    std::int32_t get_topoidx(MM_SIG* sig);
    // The backward walk from sig, found at that level of the path.
    void traverse_backward(MM_SIG* sig, std::int32_t level);

private:
    class VISITS;
    VISITS& visits();
    void attach_records();
    void start_walk(MM_SIG* sig);

    MM_CCT* cct_;
    std::unique_ptr<VISITS> visits_; // only while the delays are computed
    double max_delay_ = 0.0;
    double average_delay_ = 0.0;
};

// Frag classes by model type (the first four characters, any case): inputs
// begin with IBUF, outputs with OBUF; LUTs, buffers and inverters are
// combinational; a boundary frag is an input, an output or not combinational.
bool is_input(MM_FRAG* frag);
bool is_output(MM_FRAG* frag);
bool is_comb(MM_FRAG* frag);
bool is_boundary(MM_FRAG* frag);
