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
// there. The driver walk goes backwards over drivers on an explicit stack,
// so that a path of any length is walked without deep recursion.
#pragma once

#include <cstdint>
#include <deque>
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

using MM_DRIVE_PINS =
    MM_RANGE<MM_SIG, MM_PIN, &MM_SIG::push_drive_pin_iter, &MM_SIG::get_first_drive_pin,
             &MM_SIG::get_next_drive_pin, &MM_SIG::pop_drive_pin_iter>;
using MM_LOAD_PINS =
    MM_RANGE<MM_SIG, MM_PIN, &MM_SIG::push_load_pin_iter, &MM_SIG::get_first_load_pin,
             &MM_SIG::get_next_load_pin, &MM_SIG::pop_load_pin_iter>;
using MM_IN_PINS = MM_RANGE<MM_FRAG, MM_PIN, &MM_FRAG::push_in_pin_iter, &MM_FRAG::get_first_in_pin,
                            &MM_FRAG::get_next_in_pin, &MM_FRAG::pop_in_pin_iter>;
using MM_OUT_PINS =
    MM_RANGE<MM_FRAG, MM_PIN, &MM_FRAG::push_out_pin_iter, &MM_FRAG::get_first_out_pin,
             &MM_FRAG::get_next_out_pin, &MM_FRAG::pop_out_pin_iter>;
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

// One signal of a driver walk: its drive pins, the driver being walked
// through (null once the drivers are done) and that driver's next input.
// A walk's own frame type derives from this one and adds what it counts.
struct MM_DRIVER_FRAME {
    MM_SIG* sig = nullptr;
    PLIST_ITER drivers;
    MM_PIN* driver = nullptr;
    MM_FRAG* frag = nullptr;
    std::int32_t next_in = 0;
    bool started = false;
};

// Depth first backwards from signals to the inputs of their drivers' frags,
// on an explicit stack. The hooks decide:
//   bool take_driver(FRAME&, MM_PIN* drive_pin)  walk through this driver's frag?
//   void input(FRAME&, MM_PIN* in_pin)           each input of that frag, in order;
//                                                may push the signal to go further
//   void driver_done(FRAME&)                     the frag's inputs are all seen
//   void leave(FRAME&, FRAME* parent)            the drivers are done; the frame goes next
// A pushed frame takes its first driver when the walk reaches it, so the
// caller may fill the frame's own fields first.
template <class FRAME> class MM_DRIVER_WALK {
public:
    MM_DRIVER_WALK() = default;
    ~MM_DRIVER_WALK() {
        while (!stack_.empty())
            pop();
    }
    MM_DRIVER_WALK(const MM_DRIVER_WALK&) = delete;
    MM_DRIVER_WALK& operator=(const MM_DRIVER_WALK&) = delete;

    FRAME& push(MM_SIG* sig) {
        FRAME& frame = stack_.emplace_back();
        frame.sig = sig;
        sig->push_drive_pin_iter(frame.drivers);
        return frame;
    }

    // Until the stack is empty.
    template <class HOOKS> void run(HOOKS& hooks) {
        while (!stack_.empty()) {
            FRAME& frame = stack_.back();
            if (!frame.started) {
                frame.started = true;
                next_driver(hooks, frame, frame.sig->get_first_drive_pin(frame.drivers));
            } else if (!frame.frag) {
                hooks.leave(frame, stack_.size() > 1 ? &stack_[stack_.size() - 2] : nullptr);
                pop();
            } else if (frame.next_in < frame.frag->get_num_in_pins()) {
                hooks.input(frame, frame.frag->get_in_pin_by_count(frame.next_in++));
            } else {
                hooks.driver_done(frame);
                next_driver(hooks, frame, frame.sig->get_next_drive_pin(frame.drivers));
            }
        }
    }

private:
    template <class HOOKS> static void next_driver(HOOKS& hooks, FRAME& frame, MM_PIN* pin) {
        for (; pin; pin = frame.sig->get_next_drive_pin(frame.drivers)) {
            if (hooks.take_driver(frame, pin)) {
                frame.driver = pin;
                frame.frag = pin->get_frag();
                frame.next_in = 0;
                return;
            }
        }
        frame.driver = nullptr;
        frame.frag = nullptr;
    }

    void pop() {
        stack_.back().sig->pop_drive_pin_iter(stack_.back().drivers);
        stack_.pop_back();
    }

    std::deque<FRAME> stack_;
};
