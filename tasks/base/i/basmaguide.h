// Guided mapping: following the physical result of an earlier run.
#pragma once

#include <cstdint>

#include "basmatask.h"

class MM_CCT;
class MM_FACTORY;
class Qdh_ModularDesign;
class Qdh_PrimDesign;

// `do_base_guide <cct_tag> <factory_tag>`: decides from the host's switches, the
// modular-design phase and VOR_MAP_GUIDE_LIST_FILE whether and from which guide
// LNM files to guide, then runs the guided pipeline on the circuit for each file.
class MA_GUIDE_TASK : public MA_TASK {
public:
    const char* get_name() override { return "do_base_guide"; }
    int parseargs(int argc, char** argv) override;
    int execute() override;

    // Guides the circuit from every LNM file the list file names, in list order;
    // false if any of them failed. A list that cannot be read is user-fatal.
    static bool process_guide_list(const char* list_path, Qdh_PrimDesign* target,
                                   MM_FACTORY* factory, MM_CCT* cct, const char* mode);
    // Guides the circuit from the LNM file of every physically implemented module;
    // false if any of them failed or no module applies.
    static bool process_pim_guide(Qdh_ModularDesign* modular, Qdh_PrimDesign* target,
                                  MM_FACTORY* factory, MM_CCT* cct, const char* mode);
    // The guided pipeline for one guide LNM file; an unreadable file is skipped
    // with a warning and true.
    static bool process_guide_file(const char* lnm_path, Qdh_PrimDesign* target,
                                   MM_FACTORY* factory, MM_CCT* cct, const char* mode);

private:
    std::int32_t cct_tag_ = 0;
    std::int32_t factory_tag_ = 0;

public:
    // Enters every frag made from a logical block under that block, the first
    // frag in circuit order winning; entries of an earlier run are dropped first.
    static void find_new_xrefs(MM_CCT* cct);
    // Pairs the terminal blocks of the guide's logical view with those of the
    // target's; true when every guide block found a partner. A design without a
    // logical view ("MAPEXPANDED") gives false and no pairs.
    static signed char compare_logical(Qdh_PrimDesign* target, Qdh_PrimDesign* guide,
                                       MM_FACTORY* factory);
};
