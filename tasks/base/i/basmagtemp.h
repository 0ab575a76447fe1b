// Stand-ins for the replays, the guided LUTs and the guide report until those
// units are built: each does nothing and reports no conflict.
#pragma once

class MM_CCT;
class Qdh_PrimDesign;

void temp_guide_record(Qdh_PrimDesign* guide);
signed char temp_guide_fmap_luts(MM_CCT* cct, Qdh_PrimDesign* guide, const char* mode);
void temp_guide_trimming(MM_CCT* cct, Qdh_PrimDesign* guide);
void temp_guide_constant_pushes(MM_CCT* cct, Qdh_PrimDesign* guide);
void temp_guide_bufinv_pushes(MM_CCT* cct, Qdh_PrimDesign* guide);
signed char temp_guide_luts(MM_CCT* cct, Qdh_PrimDesign* guide, const char* mode);
