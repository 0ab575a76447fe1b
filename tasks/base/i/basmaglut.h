// A look-up-table map as guided mapping sees it: a user map or a guide LUT
// rebuilt over the circuit, with the signals its enclosed logic would swallow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basmadarray.h"
#include "basmagsrc.h"

class MM_CCT;
class MM_FRAG;
class MM_LUTMAP_CONTAINER;
class MM_SIG;

class LUT_INFO {
public:
    // Takes the container; the root signal's and the phantom's name are kept.
    LUT_INFO(const char* name, MM_SIG* root_sig, MM_LUTMAP_CONTAINER* lutmap, MM_FRAG* phantom);
    LUT_INFO(const LUT_INFO&) = delete;
    LUT_INFO& operator=(const LUT_INFO&) = delete;
    ~LUT_INFO();

    const char* get_name() const { return name_.c_str(); }
    MM_SIG* get_root_sig() const { return root_sig_; }
    // The root signal while the circuit still holds it under its tag, else null.
    MM_SIG* get_live_root_sig(MM_CCT* cct) const;
    MM_FRAG* get_phantom() const { return phantom_; }
    void set_phantom(MM_FRAG* phantom) { phantom_ = phantom; }
    MM_LUTMAP_CONTAINER* get_lutmap() const { return lutmap_; }

    // Internal signals: outputs of the enclosed frags other than the root, each
    // with its tag, since packing may delete them while the record lives. A
    // whole count: a long chain under one map encloses more than 65,535 frags.
    void add_int_sig(MM_SIG* sig);
    std::int32_t get_num_int_sigs() const { return int_sigs_->get_count(); }
    MM_SIG* get_int_sig(std::int32_t i) const { return int_sigs_->get(i); }
    // Internal signal i while the circuit still holds it, else null.
    MM_SIG* get_live_int_sig(MM_CCT* cct, std::int32_t i) const;
    // Forgets the internal signals (the map was taken over: its logic is gone).
    void clear_int_sigs();

private:
    std::string name_;
    MM_SIG* root_sig_;
    std::int32_t root_tag_;
    DARRAY_SIGS* int_sigs_;
    std::vector<std::int32_t> int_tags_;
    MM_LUTMAP_CONTAINER* lutmap_;
    MM_FRAG* phantom_;
};
