// Walks over the model's lists.
//
// A range binds an iterator to a list for its own lifetime: it pushes the
// iterator on construction and pops it on destruction, so ranges nest like
// the scopes that hold them and a `break` or `return` out of a range-for
// cannot leave an iterator bound on the stack. Each range is walked once.
//
//     for (MM_PIN* pin : mm_load_pins(sig)) ...
//
// The early-stop walks answer whether a test held for some entry and stop
// there.
#pragma once

#include <cstdint>
#include <iterator>

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmplist.h"
#include "basmmsig.h"

template <class OWNER, class ITEM, void (OWNER::*PUSH)(PLIST_ITER&) const,
          ITEM* (OWNER::*FIRST)(PLIST_ITER&) const, ITEM* (OWNER::*NEXT)(PLIST_ITER&) const,
          void (OWNER::*POP)(PLIST_ITER&) const>
class MM_RANGE {
public:
    explicit MM_RANGE(const OWNER* owner) : owner_(owner) { (owner_->*PUSH)(it_); }
    ~MM_RANGE() { (owner_->*POP)(it_); }
    MM_RANGE(const MM_RANGE&) = delete;
    MM_RANGE& operator=(const MM_RANGE&) = delete;

    class iterator {
    public:
        ITEM* operator*() const { return item_; }
        iterator& operator++() {
            item_ = (range_->owner_->*NEXT)(range_->it_);
            return *this;
        }
        friend bool operator==(const iterator& i, std::default_sentinel_t) {
            return i.item_ == nullptr;
        }

    private:
        friend class MM_RANGE;
        iterator(MM_RANGE* range, ITEM* item) : range_(range), item_(item) {}
        MM_RANGE* range_;
        ITEM* item_;
    };

    iterator begin() { return iterator(this, (owner_->*FIRST)(it_)); }
    std::default_sentinel_t end() const { return {}; }

private:
    const OWNER* owner_;
    PLIST_ITER it_;
};

using MM_DRIVE_PINS = MM_RANGE<MM_SIG, MM_PIN, &MM_SIG::push_drive_pin_iter,
                               &MM_SIG::get_first_drive_pin, &MM_SIG::get_next_drive_pin,
                               &MM_SIG::pop_drive_pin_iter>;
using MM_LOAD_PINS =
    MM_RANGE<MM_SIG, MM_PIN, &MM_SIG::push_load_pin_iter, &MM_SIG::get_first_load_pin,
             &MM_SIG::get_next_load_pin, &MM_SIG::pop_load_pin_iter>;
using MM_IN_PINS = MM_RANGE<MM_FRAG, MM_PIN, &MM_FRAG::push_in_pin_iter,
                            &MM_FRAG::get_first_in_pin, &MM_FRAG::get_next_in_pin,
                            &MM_FRAG::pop_in_pin_iter>;
using MM_OUT_PINS = MM_RANGE<MM_FRAG, MM_PIN, &MM_FRAG::push_out_pin_iter,
                             &MM_FRAG::get_first_out_pin, &MM_FRAG::get_next_out_pin,
                             &MM_FRAG::pop_out_pin_iter>;
using MM_CCT_SIGS = MM_RANGE<MM_CCT, MM_SIG, &MM_CCT::push_sig_iter, &MM_CCT::get_first_sig,
                             &MM_CCT::get_next_sig, &MM_CCT::pop_sig_iter>;
using MM_CCT_FRAGS = MM_RANGE<MM_CCT, MM_FRAG, &MM_CCT::push_frag_iter, &MM_CCT::get_first_frag,
                              &MM_CCT::get_next_frag, &MM_CCT::pop_frag_iter>;

inline MM_DRIVE_PINS mm_drive_pins(const MM_SIG* sig) {
    return MM_DRIVE_PINS(sig);
}
inline MM_LOAD_PINS mm_load_pins(const MM_SIG* sig) {
    return MM_LOAD_PINS(sig);
}
inline MM_IN_PINS mm_in_pins(const MM_FRAG* frag) {
    return MM_IN_PINS(frag);
}
inline MM_OUT_PINS mm_out_pins(const MM_FRAG* frag) {
    return MM_OUT_PINS(frag);
}
inline MM_CCT_SIGS mm_sigs(const MM_CCT* cct) {
    return MM_CCT_SIGS(cct);
}
inline MM_CCT_FRAGS mm_frags(const MM_CCT* cct) {
    return MM_CCT_FRAGS(cct);
}

// Whether test held for some entry of the range, in list order.
template <class RANGE, class TEST> bool mm_any(RANGE&& range, TEST test) {
    for (auto* item : range)
        if (test(item))
            return true;
    return false;
}

template <class TEST> bool mm_any_load_pin(const MM_SIG* sig, TEST test) {
    return mm_any(mm_load_pins(sig), test);
}

template <class TEST> bool mm_any_in_pin(const MM_FRAG* frag, TEST test) {
    return mm_any(mm_in_pins(frag), test);
}

template <class TEST> bool mm_any_out_pin(const MM_FRAG* frag, TEST test) {
    return mm_any(mm_out_pins(frag), test);
}

// Whether some output signal of a load frag of sig passes the test.
template <class TEST> bool mm_any_load_output(const MM_SIG* sig, TEST test) {
    return mm_any_load_pin(sig, [&](MM_PIN* load) {
        return mm_any_out_pin(load->get_frag(), [&](MM_PIN* out) {
            MM_SIG* s = out->get_sig();
            return s && test(s);
        });
    });
}
