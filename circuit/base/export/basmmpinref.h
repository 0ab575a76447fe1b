// Pin references: a pin of the circuit stands for pins of the logical design,
// each named by its logical block's tag and its index on that block.
#pragma once

#include <cstdint>

#include "basmmplist.h"

class Qdm_Block;
class MM_TOKEN_STREAM;

class MM_PINREF {
public:
    MM_PINREF(std::uint32_t logblk_tag, unsigned short lndpin_idx)
        : logblk_tag_(logblk_tag), lndpin_idx_(lndpin_idx) {}

    std::uint32_t get_logblk_tag() const { return logblk_tag_; }
    unsigned short get_lndpin_idx() const { return lndpin_idx_; }
    // The physical pin has the opposite polarity of the logical pin.
    signed char is_phys_inv() const { return phys_inv_; }
    void toggle_phys_inv() { phys_inv_ = !phys_inv_; }
    // Points the reference at another logical pin; the inversion mark stays.
    void modify(std::uint32_t logblk_tag, unsigned short lndpin_idx) {
        logblk_tag_ = logblk_tag;
        lndpin_idx_ = lndpin_idx;
    }

    // One line of the reference block: block tag, pin index, "phys_inv" when set.
    void write(MM_TOKEN_STREAM* ts) const;
    static MM_PINREF* read(MM_TOKEN_STREAM* ts);

private:
    std::uint32_t logblk_tag_;
    unsigned short lndpin_idx_;
    signed char phys_inv_ = 0;
};

// Owns the references it holds when destroyed; removal hands them back to the caller.
class MM_PINREF_LIST : public PLIST {
public:
    explicit MM_PINREF_LIST(std::int32_t capacity) : PLIST(capacity) {}
    ~MM_PINREF_LIST();

    std::int32_t get_num_pinrefs() const { return get_num_live(); }
    void push_pinref_iter(PLIST_ITER& it) const { push_iter(it); }
    void pop_pinref_iter(PLIST_ITER& it) const { pop_iter(it); }
    MM_PINREF* get_first_pinref(PLIST_ITER& it) const { return static_cast<MM_PINREF*>(first(it)); }
    MM_PINREF* get_next_pinref(PLIST_ITER& it) const { return static_cast<MM_PINREF*>(next(it)); }

    void add_pinref(std::uint32_t logblk_tag, unsigned short lndpin_idx, signed char phys_inv);
    void add_pinref(MM_PINREF* ref);
    void remove_pinref(MM_PINREF* ref) { remove_first(ref); }
    void remove_all_pinrefs() { remove_all(); }
    void toggle_phys_inv();
    // The only reference, or null for none or several.
    MM_PINREF* get_single_pinref() const;
    // The first reference to pin idx of the logical block, or null.
    MM_PINREF* find_pinref(const Qdm_Block* blk, unsigned short idx) const;
    // Every reference to (from, from_idx) now names (to, to_idx).
    void modify_pinrefs(const Qdm_Block* from, unsigned short from_idx, const Qdm_Block* to,
                        unsigned short to_idx);

    // The reference block of a pin line.
    void write(MM_TOKEN_STREAM* ts) const;
    // A new list from the block, or null (nothing consumed) when no block follows.
    static MM_PINREF_LIST* read(MM_TOKEN_STREAM* ts);
};
