// Annotations tie frags to the logical blocks they implement; every circuit
// keeps them in one annotation list, which also owns the circuit's CLIPPED,
// CONSTANT and REMOVED collections.
#pragma once

#include <cstdint>

#include "basmmplist.h"

class MM_CCT;
class MM_FRAG;
class MM_SIG;
class MM_TOKEN_STREAM;
class Qdh_PrimBlock;
class Qdh_PrimDesign;

class MM_ANNO {
public:
    // "default": one frag and, when not null, the block it implements.
    MM_ANNO(MM_FRAG* frag, Qdh_PrimBlock* blk);
    // "GROUP_REP" when rep is true, else "GROUP"; empty.
    explicit MM_ANNO(signed char rep);
    // "BUFINV", bound to the signal; empty.
    explicit MM_ANNO(MM_SIG* sig);
    MM_ANNO(const MM_ANNO&) = delete;
    MM_ANNO& operator=(const MM_ANNO&) = delete;

    const char* get_type() const { return type_; }
    void set_type(const char* type);

    void add_frag(MM_FRAG* frag);
    void remove_frag(MM_FRAG* frag) { frags_.remove_first(frag); }
    void add_logblk(Qdh_PrimBlock* blk);
    void remove_logblk(Qdh_PrimBlock* blk) { logblks_.remove_first(blk); }
    std::int32_t get_num_frags() const { return frags_.get_num_live(); }
    std::int32_t get_num_logblks() const { return logblks_.get_num_live(); }
    void push_frag_iter(PLIST_ITER& it) const { frags_.push_iter(it); }
    void pop_frag_iter(PLIST_ITER& it) const { frags_.pop_iter(it); }
    MM_FRAG* get_first_frag(PLIST_ITER& it) const {
        return static_cast<MM_FRAG*>(frags_.first(it));
    }
    MM_FRAG* get_next_frag(PLIST_ITER& it) const { return static_cast<MM_FRAG*>(frags_.next(it)); }
    void push_logblk_iter(PLIST_ITER& it) const { logblks_.push_iter(it); }
    void pop_logblk_iter(PLIST_ITER& it) const { logblks_.pop_iter(it); }
    Qdh_PrimBlock* get_first_logblk(PLIST_ITER& it) const;
    Qdh_PrimBlock* get_next_logblk(PLIST_ITER& it) const;
    // The only frag, or null for none or several.
    MM_FRAG* get_single_frag() const;
    // The first live logical block, or null.
    Qdh_PrimBlock* get_root_logblk() const;
    // The frag is one of the annotation's frags.
    signed char is_interior(MM_FRAG* frag) const { return frags_.contains(frag); }

    void set_bufinv_sig(MM_SIG* sig) { bufinv_sig_ = sig; }
    MM_SIG* get_bufinv_sig() const { return bufinv_sig_; }
    void set_idx(std::int32_t idx) { idx_ = idx; }
    std::int32_t get_idx() const { return idx_; }

    signed char is_frag_anno() const;
    signed char is_group_anno() const;
    signed char is_trash_anno() const { return get_num_frags() == 0; }
    signed char is_sig_anno() const;

    // ---- circuit text dump
    // The annotation block: type, frag tags, logical-block tags, buffer/inverter signal.
    void write(MM_TOKEN_STREAM* ts) const;
    // A new annotation from the block; frags and signals are found in the circuit,
    // logical blocks through the design's expanded view.
    static MM_ANNO* read(MM_CCT* cct, Qdh_PrimDesign* design, MM_TOKEN_STREAM* ts);
    void read_frags(MM_CCT* cct, MM_TOKEN_STREAM* ts);
    void read_logblks(Qdh_PrimDesign* design, MM_TOKEN_STREAM* ts);
    void read_bufinv_sigs(MM_CCT* cct, MM_TOKEN_STREAM* ts);

private:
    friend class MM_ANNO_LIST;
    explicit MM_ANNO(const char* type);

    const char* type_;
    PLIST frags_;
    PLIST logblks_;
    MM_SIG* bufinv_sig_ = nullptr;
    std::int32_t idx_ = -1; // slot in the annotation list; -1 outside it
};

// Owns the annotations in it and the three singletons, which are not in it.
class MM_ANNO_LIST : public PLIST {
public:
    explicit MM_ANNO_LIST(std::int32_t capacity);
    ~MM_ANNO_LIST();

    std::int32_t get_num_annos() const { return get_num_live(); }
    void push_anno_iter(PLIST_ITER& it) const { push_iter(it); }
    void pop_anno_iter(PLIST_ITER& it) const { pop_iter(it); }
    MM_ANNO* get_first_anno(PLIST_ITER& it) const { return static_cast<MM_ANNO*>(first(it)); }
    MM_ANNO* get_next_anno(PLIST_ITER& it) const { return static_cast<MM_ANNO*>(next(it)); }
    MM_ANNO* get_anno_by_count(std::int32_t n) const;

    void add_anno(MM_ANNO* anno);
    // Clears the annotation's slot; the annotation is not destroyed.
    void remove_anno(MM_ANNO* anno);
    void set_anno_type(MM_ANNO* anno, const char* type) { anno->set_type(type); }
    void add_anno_frag(MM_ANNO* anno, MM_FRAG* frag) { anno->add_frag(frag); }
    void remove_anno_frag(MM_ANNO* anno, MM_FRAG* frag) { anno->remove_frag(frag); }
    void add_anno_logblk(MM_ANNO* anno, Qdh_PrimBlock* blk) { anno->add_logblk(blk); }
    void remove_anno_logblk(MM_ANNO* anno, Qdh_PrimBlock* blk) { anno->remove_logblk(blk); }
    // Takes the frag out of the annotation it points to, if any.
    void remove_frag(MM_FRAG* frag);

    MM_ANNO* get_clipped_anno();
    MM_ANNO* get_constant_anno();
    MM_ANNO* get_removed_anno();

    // Moves from's frags and blocks into to, settles to's type and destroys from.
    void merge_anno(MM_ANNO* from, MM_ANNO* to);

    // ---- circuit text dump
    // The annotations in list order, then CLIPPED, CONSTANT and REMOVED when they
    // hold logical blocks.
    void write(MM_TOKEN_STREAM* ts) const;
    // Reads the list's block, when one follows, into this list.
    void read(MM_CCT* cct, Qdh_PrimDesign* design, MM_TOKEN_STREAM* ts);

private:
    MM_ANNO* get_singleton(MM_ANNO*& slot, const char* type);
    bool is_singleton(const MM_ANNO* anno) const;
    // Files an annotation read from a dump by its type.
    void file_read_anno(MM_ANNO* anno);

    MM_ANNO* clipped_ = nullptr;
    MM_ANNO* constant_ = nullptr;
    MM_ANNO* removed_ = nullptr;
    PLIST_ITER lock_;
};
