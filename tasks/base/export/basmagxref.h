// Process-wide cross-reference maps of guided mapping: guide logical block to
// target logical block, and target logical block to the frag made from it.
#pragma once

#include <cstdint>

#include "ut/ut_btr_tree.h"

class MM_CCT;
class MM_FRAG;
class Qdh_PrimBlock;

// One pair of the maps; tag is the value's own tag where the value can die
// before its entry (a frag), else 0.
struct GUIDE_DICT_ENTRY {
    void* key = nullptr;
    void* value = nullptr;
    std::int32_t tag = 0;
};

// An ordered tree of pairs found by the identity of their key.
class MA_GUIDE_XREF_OBJ : public UT_BTR_TREE {
public:
    MA_GUIDE_XREF_OBJ();
    ~MA_GUIDE_XREF_OBJ() override;

    // False, and the old value stays, when the key is present.
    signed char add_xref(void* key, void* value, std::int32_t tag = 0);
    // The key's pair, or null.
    const GUIDE_DICT_ENTRY* find_entry(void* key);
    const void* get_xref(void* key);
    bool remove_xref(void* key);
    void remove_all();

private:
    void del_func(void* item) override;
};

// Guide logical block -> target logical block; pairs of every guide file stay.
class MA_GUIDE_OLDLOG_TO_NEWLOG {
public:
    static MA_GUIDE_OLDLOG_TO_NEWLOG* Instance();

    signed char add_oldlog_to_newlog_xref(Qdh_PrimBlock* guide_blk, Qdh_PrimBlock* target_blk);
    Qdh_PrimBlock* get_oldlog_to_newlog_xref(Qdh_PrimBlock* guide_blk);

private:
    MA_GUIDE_OLDLOG_TO_NEWLOG() : tree_(new MA_GUIDE_XREF_OBJ()) {}

    static MA_GUIDE_OLDLOG_TO_NEWLOG* instance_;
    MA_GUIDE_XREF_OBJ* tree_;
};

// Target logical block -> frag of the circuit. Each entry keeps the frag's tag,
// so a frag deleted since it was entered is never handed out.
class MA_GUIDE_NEWLOG_TO_NEWPHYS {
public:
    static MA_GUIDE_NEWLOG_TO_NEWPHYS* Instance();

    signed char add_newlog_to_newphys_xref(Qdh_PrimBlock* blk, MM_FRAG* frag);
    // The block's frag while the circuit still holds it under its tag; a stale
    // entry is removed and gives null.
    MM_FRAG* get_newlog_to_newphys_xref(MM_CCT* cct, Qdh_PrimBlock* blk);
    bool remove_newlog_to_newphys_xref(Qdh_PrimBlock* blk);
    void remove_all() { tree_->remove_all(); }

private:
    MA_GUIDE_NEWLOG_TO_NEWPHYS() : tree_(new MA_GUIDE_XREF_OBJ()) {}

    static MA_GUIDE_NEWLOG_TO_NEWPHYS* instance_;
    MA_GUIDE_XREF_OBJ* tree_;
};
