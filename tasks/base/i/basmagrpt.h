// The guide report: which blocks of the guide designs found a frag in the
// circuit, the guided marks, and the summary of the guided share.
#pragma once

#include <cstdint>
#include <string>

#include "basmatask.h"

class MA_GUIDE_LNMBLK;

// The signal names of a frag or a guide block, sorted (case-sensitive) and
// joined without separators; an empty list is fatal.
class GUIDE_SIGNATURE {
public:
    explicit GUIDE_SIGNATURE(MM_FRAG* frag);
    explicit GUIDE_SIGNATURE(MA_GUIDE_LNMBLK* block);

    const std::string& get_text() const { return text_; }
    bool operator==(const GUIDE_SIGNATURE& other) const { return text_ == other.text_; }

    // The text, empty for an empty list (no message).
    static std::string frag_text(MM_FRAG* frag);
    static std::string block_text(MA_GUIDE_LNMBLK* block);

private:
    std::string text_;
};

// `guide_report <cct_tag>`: marks the frags that match a guide block as guided
// and, with VOR_MAP_VERBOSE_GUIDE_REPORT, prints the summary.
class MA_GUIDE_REPORT_TASK : public MA_TASK {
public:
    const char* get_name() override { return "guide_report"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

    // Type, pin counts and signature agree.
    static bool match_frag(MM_FRAG* frag, MA_GUIDE_LNMBLK* block);
    // The frag of the first driver (load) of sig that matches the block, or null.
    static MM_FRAG* find_matching_driver(MM_CCT* cct, MM_SIG* sig, MA_GUIDE_LNMBLK* block);
    static MM_FRAG* find_matching_load(MM_CCT* cct, MM_SIG* sig, MA_GUIDE_LNMBLK* block);
    // A matching driver of an output net, else a matching load of an input net.
    static MM_FRAG* match_frag_to_lnmblk(MM_CCT* cct, MA_GUIDE_LNMBLK* block);

private:
    std::int32_t cct_tag_ = 0;
};
