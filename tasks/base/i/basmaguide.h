// Guided mapping: following the physical result of an earlier run.
#pragma once

#include <cstdint>

#include "basmadarray.h"
#include "basmatask.h"

class MM_CCT;
class MM_FACTORY;
class MM_LUTMAP_CONTAINER;
class Qdh_ModularDesign;
class Qdh_PrimDesign;
class Qdm_Block;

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

    // Replays of the guide's removals, from the trashcans of its correlation:
    // frags of blocks it clipped are trimmed and those it made constant are
    // removed, each pass after pass until one removes nothing; buffers and
    // inverters it pushed are pushed the same way, in one pass. Only what the
    // circuit allows is done, and carry cells are left alone.
    static void guide_trimming(MM_CCT* cct, Qdh_PrimDesign* guide);
    static void guide_constant_pushes(MM_CCT* cct, Qdh_PrimDesign* guide);
    static void guide_bufinv_pushes(MM_CCT* cct, Qdh_PrimDesign* guide);

    // Packs the user LUT maps, first those whose output a guide LUT drives; the
    // guide LUTs only probe for conflicts. False after a conflict in EXACT mode.
    static signed char guide_fmap_luts(MM_CCT* cct, Qdh_PrimDesign* guide, const char* mode);
    // Rebuilds each guide LUT over the circuit and packs it into one guided LUT
    // frag; the first conflict ends it. False after a conflict in EXACT mode.
    static signed char guide_luts(MM_CCT* cct, Qdh_PrimDesign* guide, const char* mode);
    // The record of a LUT-map phantom whose logic forms one LUT; null otherwise.
    static LUT_INFO* create_lut_info(MM_FRAG* phantom);
    // A phantom "GUIDE_<n>_<block>" over the circuit signals named like the
    // block's nets; null when a net has no signal (its number is used up).
    static MM_FRAG* create_guide_fmap(MM_CCT* cct, Qdm_Block* lut_block, const char* mode);
    // Runs the four checks of a guide LUT against the user maps; true when any
    // failed. With take_over, a user map on the same output gives way to it
    // when no check failed.
    static signed char has_constraint_conflict(LUT_INFO* guide_lut, const char* mode, MM_CCT* cct,
                                               signed char take_over);
    // The user map whose output the guide LUT block drives, or null.
    static LUT_INFO* find_fmap_info_match(MM_CCT* cct, Qdm_Block* lut_block);
    // Deletes the record and empties its entry; false when it is not listed.
    static bool remove_from_list(DARRAY_LUT_PTR* list, LUT_INFO* record);
    // Forgets the frags that packing will merge into the root.
    static void update_xrefs(MM_LUTMAP_CONTAINER* lutmap);
    static int name_compare(const MM_SIG** a, const MM_SIG** b);
};
