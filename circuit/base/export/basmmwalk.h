// Walks over the model's lists.
//
// A range binds an iterator to a list for its own lifetime: it pushes the
// iterator on construction and pops it on destruction, so ranges nest like
// the scopes that hold them and a `break` or `return` out of a range-for
// cannot leave an iterator bound on the stack. Each range is walked once.
//
//     for (MM_PIN* pin : mm_load_pins(sig)) ...
//
// What the loop body removes from the list it walks leaves a hole that the
// walk skips, squeezed out once the last walk of the list ends; a loop that
// must not see the list change under it walks a snapshot (mm_collect).
//
// A cursor is one walk that outlives the scope starting it, kept by a frame of
// an explicit stack between its steps. The early-stop walks answer whether a
// test held for some entry and stop there. The driver walk goes backwards over
// drivers on an explicit stack, so that a path of any length is walked without
// deep recursion.
#pragma once

#include <cstdint>
#include <deque>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmmodel.h"
#include "basmmpin.h"
#include "basmmplist.h"
#include "basmmsig.h"
#include "basmmtsref.h"

// A list as its walks reach it: through its owner's push, first, next and pop.
template <class OWNER_TYPE, class ITEM_TYPE, void (OWNER_TYPE::*PUSH)(PLIST_ITER&) const,
          ITEM_TYPE* (OWNER_TYPE::*FIRST)(PLIST_ITER&) const,
          ITEM_TYPE* (OWNER_TYPE::*NEXT)(PLIST_ITER&) const,
          void (OWNER_TYPE::*POP)(PLIST_ITER&) const>
struct MM_LIST {
    using OWNER = OWNER_TYPE;
    using ITEM = ITEM_TYPE;
    static void push(const OWNER* owner, PLIST_ITER& it) { (owner->*PUSH)(it); }
    static ITEM* first(const OWNER* owner, PLIST_ITER& it) { return (owner->*FIRST)(it); }
    static ITEM* next(const OWNER* owner, PLIST_ITER& it) { return (owner->*NEXT)(it); }
    static void pop(const OWNER* owner, PLIST_ITER& it) { (owner->*POP)(it); }
};

using MM_LIST_DRIVE_PINS =
    MM_LIST<MM_SIG, MM_PIN, &MM_SIG::push_drive_pin_iter, &MM_SIG::get_first_drive_pin,
            &MM_SIG::get_next_drive_pin, &MM_SIG::pop_drive_pin_iter>;
using MM_LIST_LOAD_PINS =
    MM_LIST<MM_SIG, MM_PIN, &MM_SIG::push_load_pin_iter, &MM_SIG::get_first_load_pin,
            &MM_SIG::get_next_load_pin, &MM_SIG::pop_load_pin_iter>;
using MM_LIST_IN_PINS =
    MM_LIST<MM_FRAG, MM_PIN, &MM_FRAG::push_in_pin_iter, &MM_FRAG::get_first_in_pin,
            &MM_FRAG::get_next_in_pin, &MM_FRAG::pop_in_pin_iter>;
using MM_LIST_OUT_PINS =
    MM_LIST<MM_FRAG, MM_PIN, &MM_FRAG::push_out_pin_iter, &MM_FRAG::get_first_out_pin,
            &MM_FRAG::get_next_out_pin, &MM_FRAG::pop_out_pin_iter>;
using MM_LIST_SIGS = MM_LIST<MM_CCT, MM_SIG, &MM_CCT::push_sig_iter, &MM_CCT::get_first_sig,
                             &MM_CCT::get_next_sig, &MM_CCT::pop_sig_iter>;
using MM_LIST_FRAGS = MM_LIST<MM_CCT, MM_FRAG, &MM_CCT::push_frag_iter, &MM_CCT::get_first_frag,
                              &MM_CCT::get_next_frag, &MM_CCT::pop_frag_iter>;
using MM_LIST_PHANTOMS =
    MM_LIST<MM_CCT, MM_FRAG, &MM_CCT::push_phantom_iter, &MM_CCT::get_first_phantom,
            &MM_CCT::get_next_phantom, &MM_CCT::pop_phantom_iter>;
using MM_LIST_BUFINVS =
    MM_LIST<MM_CCT, MM_FRAG, &MM_CCT::push_bufinv_iter, &MM_CCT::get_first_bufinv,
            &MM_CCT::get_next_bufinv, &MM_CCT::pop_bufinv_iter>;
using MM_LIST_CCT_ANNOS = MM_LIST<MM_CCT, MM_ANNO, &MM_CCT::push_anno_iter, &MM_CCT::get_first_anno,
                                  &MM_CCT::get_next_anno, &MM_CCT::pop_anno_iter>;
using MM_LIST_ANNOS =
    MM_LIST<MM_ANNO_LIST, MM_ANNO, &MM_ANNO_LIST::push_anno_iter, &MM_ANNO_LIST::get_first_anno,
            &MM_ANNO_LIST::get_next_anno, &MM_ANNO_LIST::pop_anno_iter>;
using MM_LIST_ANNO_FRAGS =
    MM_LIST<MM_ANNO, MM_FRAG, &MM_ANNO::push_frag_iter, &MM_ANNO::get_first_frag,
            &MM_ANNO::get_next_frag, &MM_ANNO::pop_frag_iter>;
using MM_LIST_LOGBLKS =
    MM_LIST<MM_ANNO, Qdh_PrimBlock, &MM_ANNO::push_logblk_iter, &MM_ANNO::get_first_logblk,
            &MM_ANNO::get_next_logblk, &MM_ANNO::pop_logblk_iter>;
using MM_LIST_COPY_PROPNAMES =
    MM_LIST<MM_MODEL, const char, &MM_MODEL::push_copy_propname_iter,
            &MM_MODEL::get_first_copy_propname, &MM_MODEL::get_next_copy_propname,
            &MM_MODEL::pop_copy_propname_iter>;
// A pin's references, held by the pin, its nugget or the reference list itself.
template <class OWNER>
using MM_LIST_PINREFS =
    MM_LIST<OWNER, MM_PINREF, &OWNER::push_pinref_iter, &OWNER::get_first_pinref,
            &OWNER::get_next_pinref, &OWNER::pop_pinref_iter>;
// Timing references, of a holder (a frag's, pin's or signal's nugget) or of its list.
template <class OWNER>
using MM_LIST_TSREFS = MM_LIST<OWNER, MM_TSREF, &OWNER::push_tsref_iter, &OWNER::get_first_tsref,
                               &OWNER::get_next_tsref, &OWNER::pop_tsref_iter>;

// A bare list that a unit keeps for itself, its entries seen as T*.
template <class T> struct MM_LIST_ENTRIES {
    using OWNER = PLIST;
    using ITEM = T;
    static void push(const PLIST* list, PLIST_ITER& it) { list->push_iter(it); }
    static T* first(const PLIST* list, PLIST_ITER& it) { return static_cast<T*>(list->first(it)); }
    static T* next(const PLIST* list, PLIST_ITER& it) { return static_cast<T*>(list->next(it)); }
    static void pop(const PLIST* list, PLIST_ITER& it) { list->pop_iter(it); }
};

// The iterator of a range-for over a walk that gives its next entry, null at the end.
template <class WALK, class ITEM> class MM_WALK_ITERATOR {
public:
    MM_WALK_ITERATOR(WALK* walk, ITEM* item) : walk_(walk), item_(item) {}
    ITEM* operator*() const { return item_; }
    MM_WALK_ITERATOR& operator++() {
        item_ = walk_->next();
        return *this;
    }
    friend bool operator==(const MM_WALK_ITERATOR& i, std::default_sentinel_t) {
        return i.item_ == nullptr;
    }

private:
    WALK* walk_;
    ITEM* item_;
};

template <class LIST> class MM_RANGE {
public:
    using ITEM = typename LIST::ITEM;

    explicit MM_RANGE(const typename LIST::OWNER* owner) : owner_(owner) {
        LIST::push(owner_, it_);
    }
    ~MM_RANGE() { LIST::pop(owner_, it_); }
    MM_RANGE(const MM_RANGE&) = delete;
    MM_RANGE& operator=(const MM_RANGE&) = delete;

    MM_WALK_ITERATOR<MM_RANGE, ITEM> begin() { return {this, LIST::first(owner_, it_)}; }
    std::default_sentinel_t end() const { return {}; }

private:
    friend class MM_WALK_ITERATOR<MM_RANGE, ITEM>;
    ITEM* next() { return LIST::next(owner_, it_); }

    const typename LIST::OWNER* owner_;
    PLIST_ITER it_;
};

inline MM_RANGE<MM_LIST_DRIVE_PINS> mm_drive_pins(const MM_SIG* sig) {
    return MM_RANGE<MM_LIST_DRIVE_PINS>(sig);
}
inline MM_RANGE<MM_LIST_LOAD_PINS> mm_load_pins(const MM_SIG* sig) {
    return MM_RANGE<MM_LIST_LOAD_PINS>(sig);
}
inline MM_RANGE<MM_LIST_IN_PINS> mm_in_pins(const MM_FRAG* frag) {
    return MM_RANGE<MM_LIST_IN_PINS>(frag);
}
inline MM_RANGE<MM_LIST_OUT_PINS> mm_out_pins(const MM_FRAG* frag) {
    return MM_RANGE<MM_LIST_OUT_PINS>(frag);
}
inline MM_RANGE<MM_LIST_SIGS> mm_sigs(const MM_CCT* cct) {
    return MM_RANGE<MM_LIST_SIGS>(cct);
}
inline MM_RANGE<MM_LIST_FRAGS> mm_frags(const MM_CCT* cct) {
    return MM_RANGE<MM_LIST_FRAGS>(cct);
}
inline MM_RANGE<MM_LIST_PHANTOMS> mm_phantoms(const MM_CCT* cct) {
    return MM_RANGE<MM_LIST_PHANTOMS>(cct);
}
inline MM_RANGE<MM_LIST_BUFINVS> mm_bufinvs(const MM_CCT* cct) {
    return MM_RANGE<MM_LIST_BUFINVS>(cct);
}
inline MM_RANGE<MM_LIST_CCT_ANNOS> mm_annos(const MM_CCT* cct) {
    return MM_RANGE<MM_LIST_CCT_ANNOS>(cct);
}
inline MM_RANGE<MM_LIST_ANNOS> mm_annos(const MM_ANNO_LIST* annos) {
    return MM_RANGE<MM_LIST_ANNOS>(annos);
}
inline MM_RANGE<MM_LIST_ANNO_FRAGS> mm_frags(const MM_ANNO* anno) {
    return MM_RANGE<MM_LIST_ANNO_FRAGS>(anno);
}
inline MM_RANGE<MM_LIST_LOGBLKS> mm_logblks(const MM_ANNO* anno) {
    return MM_RANGE<MM_LIST_LOGBLKS>(anno);
}
inline MM_RANGE<MM_LIST_COPY_PROPNAMES> mm_copy_propnames(const MM_MODEL* model) {
    return MM_RANGE<MM_LIST_COPY_PROPNAMES>(model);
}
template <class OWNER> MM_RANGE<MM_LIST_PINREFS<OWNER>> mm_pinrefs(const OWNER* owner) {
    return MM_RANGE<MM_LIST_PINREFS<OWNER>>(owner);
}
inline MM_RANGE<MM_LIST_TSREFS<MM_TSREF_HOLDER>> mm_tsrefs(const MM_TSREF_HOLDER* holder) {
    return MM_RANGE<MM_LIST_TSREFS<MM_TSREF_HOLDER>>(holder);
}
inline MM_RANGE<MM_LIST_TSREFS<MM_TSREF_LIST>> mm_tsrefs(const MM_TSREF_LIST* list) {
    return MM_RANGE<MM_LIST_TSREFS<MM_TSREF_LIST>>(list);
}

template <class T> MM_RANGE<MM_LIST_ENTRIES<T>> mm_entries(const PLIST* list) {
    return MM_RANGE<MM_LIST_ENTRIES<T>>(list);
}

// Pin i of the frag's outputs (out) or inputs, and how many there are.
inline MM_PIN* mm_pin(const MM_FRAG* frag, bool out, std::int32_t i) {
    return out ? frag->get_out_pin_by_count(i) : frag->get_in_pin_by_count(i);
}
inline std::int32_t mm_num_pins(const MM_FRAG* frag, bool out) {
    return out ? frag->get_num_out_pins() : frag->get_num_in_pins();
}

template <class RANGE> using MM_ITEM_OF = typename std::remove_reference_t<RANGE>::ITEM;

// The range's entries that pass the test, or all of them, in list order: a snapshot,
// for a loop that changes the list or must see it as it was.
template <class RANGE, class TEST>
std::vector<MM_ITEM_OF<RANGE>*> mm_collect_if(RANGE&& range, TEST test) {
    std::vector<MM_ITEM_OF<RANGE>*> items;
    for (auto* item : range)
        if (test(item))
            items.push_back(item);
    return items;
}
template <class RANGE> std::vector<MM_ITEM_OF<RANGE>*> mm_collect(RANGE&& range) {
    return mm_collect_if(std::forward<RANGE>(range), [](auto*) { return true; });
}

// One walk of a list that a frame of an explicit stack keeps between its steps.
// start binds the iterator; next gives the first entry, then each further one,
// then null at the end, where the walk stops and the iterator is popped; stop
// ends a walk early. A stopped cursor may start another walk, of any list of
// ITEMs. Cursors nest as ranges do: only the latest walk started may move on.
template <class ITEM> class MM_CURSOR {
public:
    MM_CURSOR() = default;
    ~MM_CURSOR() { stop(); }
    MM_CURSOR(const MM_CURSOR&) = delete;
    MM_CURSOR& operator=(const MM_CURSOR&) = delete;

    template <class LIST> void start(const typename LIST::OWNER* owner) {
        static_assert(std::is_same_v<typename LIST::ITEM, ITEM>);
        LIST::push(owner, it_);
        owner_ = owner;
        ops_ = &ops_of<LIST>;
        started_ = false;
    }
    bool is_walking() const { return ops_ != nullptr; }
    ITEM* next() {
        ITEM* item = started_ ? ops_->next(owner_, it_) : ops_->first(owner_, it_);
        started_ = true;
        if (!item)
            stop();
        return item;
    }
    void stop() {
        if (!ops_)
            return;
        ops_->pop(owner_, it_);
        ops_ = nullptr;
        owner_ = nullptr;
    }

private:
    struct OPS {
        ITEM* (*first)(const void*, PLIST_ITER&);
        ITEM* (*next)(const void*, PLIST_ITER&);
        void (*pop)(const void*, PLIST_ITER&);
    };
    template <class LIST> static const typename LIST::OWNER* owner_of(const void* owner) {
        return static_cast<const typename LIST::OWNER*>(owner);
    }
    template <class LIST>
    static constexpr OPS ops_of = {
        [](const void* o, PLIST_ITER& it) { return LIST::first(owner_of<LIST>(o), it); },
        [](const void* o, PLIST_ITER& it) { return LIST::next(owner_of<LIST>(o), it); },
        [](const void* o, PLIST_ITER& it) { LIST::pop(owner_of<LIST>(o), it); }};

    const void* owner_ = nullptr;
    const OPS* ops_ = nullptr;
    PLIST_ITER it_;
    bool started_ = false;
};

// A range over pins chosen when it is made: one side of a signal (drive or load) or
// of a frag (out or in), or every pin of a signal, its drive pins first.
class MM_PIN_RANGE {
public:
    using ITEM = MM_PIN;

    MM_PIN_RANGE(const MM_SIG* sig, bool drive) {
        drive ? cursor_.start<MM_LIST_DRIVE_PINS>(sig) : cursor_.start<MM_LIST_LOAD_PINS>(sig);
    }
    MM_PIN_RANGE(const MM_FRAG* frag, bool out) {
        out ? cursor_.start<MM_LIST_OUT_PINS>(frag) : cursor_.start<MM_LIST_IN_PINS>(frag);
    }
    explicit MM_PIN_RANGE(const MM_SIG* sig) : loads_next_(sig) {
        cursor_.start<MM_LIST_DRIVE_PINS>(sig);
    }
    MM_PIN_RANGE(const MM_PIN_RANGE&) = delete;
    MM_PIN_RANGE& operator=(const MM_PIN_RANGE&) = delete;

    MM_WALK_ITERATOR<MM_PIN_RANGE, MM_PIN> begin() { return {this, next()}; }
    std::default_sentinel_t end() const { return {}; }

private:
    friend class MM_WALK_ITERATOR<MM_PIN_RANGE, MM_PIN>;
    MM_PIN* next() {
        MM_PIN* pin = cursor_.next();
        if (!pin && loads_next_) {
            cursor_.start<MM_LIST_LOAD_PINS>(loads_next_);
            loads_next_ = nullptr;
            pin = cursor_.next();
        }
        return pin;
    }

    MM_CURSOR<MM_PIN> cursor_;
    const MM_SIG* loads_next_ = nullptr; // the signal whose loads follow its drivers
};

inline MM_PIN_RANGE mm_pins(const MM_SIG* sig, bool drive) {
    return MM_PIN_RANGE(sig, drive);
}
inline MM_PIN_RANGE mm_pins(const MM_FRAG* frag, bool out) {
    return MM_PIN_RANGE(frag, out);
}
inline MM_PIN_RANGE mm_all_pins(const MM_SIG* sig) {
    return MM_PIN_RANGE(sig);
}

// The first entry of the range, in list order, for which test held; null for none.
template <class RANGE, class TEST> MM_ITEM_OF<RANGE>* mm_find(RANGE&& range, TEST test) {
    for (auto* item : range)
        if (test(item))
            return item;
    return nullptr;
}

// The range's first entry; null for an empty list.
template <class RANGE> MM_ITEM_OF<RANGE>* mm_first(RANGE&& range) {
    return mm_find(std::forward<RANGE>(range), [](auto*) { return true; });
}

// Whether test held for some entry of the range.
template <class RANGE, class TEST> bool mm_any(RANGE&& range, TEST test) {
    return mm_find(std::forward<RANGE>(range), test) != nullptr;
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

// One signal of a driver walk: the walk over its drive pins, the driver being
// walked through (null before the first and once the drivers are done) and that
// driver's next input. A walk's own frame type derives from this one and adds
// what it counts.
struct MM_DRIVER_FRAME {
    MM_SIG* sig = nullptr;
    MM_CURSOR<MM_PIN> drivers;
    MM_PIN* driver = nullptr;
    MM_FRAG* frag = nullptr;
    std::int32_t next_in = 0;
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
    // The frames still on the stack go last pushed first, as their iterators nest.
    ~MM_DRIVER_WALK() {
        while (!stack_.empty())
            stack_.pop_back();
    }
    MM_DRIVER_WALK(const MM_DRIVER_WALK&) = delete;
    MM_DRIVER_WALK& operator=(const MM_DRIVER_WALK&) = delete;

    FRAME& push(MM_SIG* sig) {
        FRAME& frame = stack_.emplace_back();
        frame.sig = sig;
        frame.drivers.template start<MM_LIST_DRIVE_PINS>(sig);
        return frame;
    }

    // Until the stack is empty.
    template <class HOOKS> void run(HOOKS& hooks) {
        while (!stack_.empty()) {
            FRAME& frame = stack_.back();
            if (frame.frag && frame.next_in < frame.frag->get_num_in_pins()) {
                hooks.input(frame, frame.frag->get_in_pin_by_count(frame.next_in++));
            } else if (frame.frag) {
                hooks.driver_done(frame);
                next_driver(hooks, frame);
            } else if (frame.drivers.is_walking()) {
                next_driver(hooks, frame);
            } else {
                hooks.leave(frame, stack_.size() > 1 ? &stack_[stack_.size() - 2] : nullptr);
                stack_.pop_back();
            }
        }
    }

private:
    template <class HOOKS> static void next_driver(HOOKS& hooks, FRAME& frame) {
        while (MM_PIN* pin = frame.drivers.next()) {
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

    std::deque<FRAME> stack_;
};
