// The process_lutmaps command: verifies, repairs and packs a circuit's user LUT maps.
#pragma once

#include <cstdint>

#include "basmadarray.h"
#include "basmatask.h"

class MM_CCT;

// `process_lutmaps <cct_tag>`
class MA_PROCESS_LUTMAPS_TASK : public MA_TASK {
public:
    MA_PROCESS_LUTMAPS_TASK() = default;
    ~MA_PROCESS_LUTMAPS_TASK() override;
    MA_PROCESS_LUTMAPS_TASK(const MA_PROCESS_LUTMAPS_TASK&) = delete;
    MA_PROCESS_LUTMAPS_TASK& operator=(const MA_PROCESS_LUTMAPS_TASK&) = delete;

    const char* get_name() override { return "process_lutmaps"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

    // Repairs every invalid map, first to last; true when all were repaired.
    bool trim_invalid_lutmaps(MM_CCT* cct);
    // One error per pair of maps that share frags; true when any pair does.
    bool lutmaps_overlap();
    // The containers of the last run, in the circuit's phantom order.
    const DARRAY_LUTMAPS& get_lutmaps() const { return lutmaps_; }

private:
    void delete_lutmaps();
    void build_lutmaps(MM_CCT* cct);
    bool verify_lutmaps();
    bool refresh_lutmaps(MM_CCT* cct);
    bool pack_lutmaps(MM_CCT* cct);

    std::int32_t cct_tag_ = 0;
    DARRAY_LUTMAPS lutmaps_{100};
};
