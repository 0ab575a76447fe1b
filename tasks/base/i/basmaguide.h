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
};
