/*
 * Guide steps that change nothing; the two returning a result report success.
 */
#include "basmagtemp.h"

void temp_guide_record(Qdh_PrimDesign*) {}
signed char temp_guide_fmap_luts(MM_CCT*, Qdh_PrimDesign*, const char*) {
    return true;
}
void temp_guide_trimming(MM_CCT*, Qdh_PrimDesign*) {}
void temp_guide_constant_pushes(MM_CCT*, Qdh_PrimDesign*) {}
void temp_guide_bufinv_pushes(MM_CCT*, Qdh_PrimDesign*) {}
// No argument is read, so null pointers are accepted.
signed char temp_guide_luts(MM_CCT*, Qdh_PrimDesign*, const char*) {
    return true;
}
