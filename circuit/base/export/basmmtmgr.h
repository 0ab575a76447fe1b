// Process-wide holders of the tag managers of the two views that matter to a run:
// the expanded logical view of the input and the physical view of the output.
// Each accepts one tag manager for the life of the process.
#pragma once

class Qdh_TagManager;

class Kl_MAPEXP_tagmgr {
public:
    static Kl_MAPEXP_tagmgr* Instance();
    // Holding another manager already is fatal; the same one again changes nothing.
    void set_tagmgr(Qdh_TagManager* mgr);
    Qdh_TagManager* get_tagmgr() const { return tagmgr_; }

private:
    friend void mm_empty_tagmgr_holders();
    Kl_MAPEXP_tagmgr() = default;
    Qdh_TagManager* tagmgr_ = nullptr;
};

class Kl_FRAGCOV_tagmgr {
public:
    static Kl_FRAGCOV_tagmgr* Instance();
    void set_tagmgr(Qdh_TagManager* mgr);
    Qdh_TagManager* get_tagmgr() const { return tagmgr_; }

private:
    friend void mm_empty_tagmgr_holders();
    Kl_FRAGCOV_tagmgr() = default;
    Qdh_TagManager* tagmgr_ = nullptr;
};

// For tests and the fuzz harness only: empties both holders, so that one process may
// import and export again. The managers they held stay their makers' (the import and
// the export leave theirs to the holders: whoever empties them frees those).
void mm_empty_tagmgr_holders();
