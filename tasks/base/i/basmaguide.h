// Guided mapping: following the physical result of an earlier run.
#pragma once

#include "basmatask.h"

class MM_CCT;
class MM_FACTORY;
class Qdh_PrimDesign;

class MA_GUIDE_TASK : public MA_TASK {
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
};
