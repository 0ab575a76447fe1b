// Timing references: one place of the circuit (a frag, a pin or a
// signal) that a timing constraint, group or TIG refers to, and the lists
// in which frags, pins and signals keep them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "basmmplist.h"
#include "tmd/tmd_design.h"

class MM_FRAG;
class MM_PIN;
class MM_SIG;

class MM_TSREF : public Tmd_Ref {
public:
    explicit MM_TSREF(MM_FRAG* frag);
    explicit MM_TSREF(MM_PIN* pin);
    explicit MM_TSREF(MM_SIG* sig);
    ~MM_TSREF() override = default;

    // Same holder: same frag, same pin and same signal.
    bool isEqual(Tmd_Ref* other) override;
    // From the holder, so that equal references hash alike.
    std::size_t getHashKey() const override;
    Tmd_HolderKind getHolderKind() const override;

    // A new reference held by `to` in the same timing object, or null when it would be
    // redundant there. The caller adds it to the holder's list.
    MM_TSREF* copyTo(MM_FRAG* to);
    MM_TSREF* copyTo(MM_PIN* to);
    MM_TSREF* copyTo(MM_SIG* to);

    MM_FRAG* get_frag() const { return frag_; }
    MM_PIN* get_pin() const { return pin_; }
    MM_SIG* get_sig() const { return sig_; }

private:
    MM_TSREF* join_or_drop(MM_TSREF* candidate);

    MM_FRAG* frag_ = nullptr;
    MM_PIN* pin_ = nullptr;
    MM_SIG* sig_ = nullptr;
};

class MM_TSREF_LIST : public PLIST {
public:
    explicit MM_TSREF_LIST(std::int32_t capacity);
    // Trims every reference still held, in list order.
    ~MM_TSREF_LIST();

    std::int32_t get_num_tsrefs() const { return get_num_live(); }
    void push_tsref_iter(PLIST_ITER& it) const { push_iter(it); }
    void pop_tsref_iter(PLIST_ITER& it) const { pop_iter(it); }
    MM_TSREF* get_first_tsref(PLIST_ITER& it) const { return static_cast<MM_TSREF*>(first(it)); }
    MM_TSREF* get_next_tsref(PLIST_ITER& it) const { return static_cast<MM_TSREF*>(next(it)); }
    MM_TSREF* get_tsref_by_count(std::int32_t n) const;

    void add_tsref(MM_TSREF* ref);
    // Trims the reference from the timing database, then takes it out of the list.
    void trim_tsref(MM_TSREF* ref);
    // Empties the list without trimming: the references went to another holder.
    void orphan_all_tsrefs() { remove_all(); }
};

// The timing references of one frag, pin or signal nugget: a list made on the first addition.
class MM_TSREF_HOLDER {
public:
    MM_TSREF_HOLDER() = default;
    MM_TSREF_HOLDER(const MM_TSREF_HOLDER&) = delete;
    MM_TSREF_HOLDER& operator=(const MM_TSREF_HOLDER&) = delete;
    ~MM_TSREF_HOLDER() { delete tsrefs_; }

    void add_tsref(MM_TSREF* ref);
    void trim_tsref(MM_TSREF* ref);
    void orphan_all_tsrefs();
    // Destroys the list (trimming what it holds); the next addition makes a new one.
    void trim_all_tsrefs();

    std::int32_t get_num_tsrefs() const { return tsrefs_ ? tsrefs_->get_num_tsrefs() : 0; }
    void push_tsref_iter(PLIST_ITER& it) const;
    void pop_tsref_iter(PLIST_ITER& it) const;
    MM_TSREF* get_first_tsref(PLIST_ITER& it) const;
    MM_TSREF* get_next_tsref(PLIST_ITER& it) const;

private:
    MM_TSREF_LIST* tsrefs_ = nullptr;
};
