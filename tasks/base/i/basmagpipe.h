// The guided pipeline that runs for one guide file, as a table of its steps so
// that a test can watch their order; the table holds the real operations.
#pragma once

class MM_CCT;
class MM_FACTORY;
class Qdh_PrimDesign;

struct MA_GUIDE_STEPS {
    // Records the guide for the guide report.
    void (*record)(Qdh_PrimDesign* guide);
    signed char (*compare_logical)(Qdh_PrimDesign* target, Qdh_PrimDesign* guide,
                                   MM_FACTORY* factory);
    signed char (*fmap_luts)(MM_CCT* cct, Qdh_PrimDesign* guide, const char* mode);
    void (*trimming)(MM_CCT* cct, Qdh_PrimDesign* guide);
    void (*constant_pushes)(MM_CCT* cct, Qdh_PrimDesign* guide);
    void (*bufinv_pushes)(MM_CCT* cct, Qdh_PrimDesign* guide);
    signed char (*luts)(MM_CCT* cct, Qdh_PrimDesign* guide, const char* mode);
};

// The steps MA_GUIDE_TASK::process_guide_file runs.
extern MA_GUIDE_STEPS ma_guide_steps;
