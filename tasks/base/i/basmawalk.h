// Early-stopping walks over a signal's load pins and a frag's pins, in list
// order: each answers whether the test held for some pin (and stops there).
#pragma once

#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"

template <class TEST> bool ma_any_load_pin(const MM_SIG* sig, TEST test) {
    PLIST_ITER it;
    sig->push_load_pin_iter(it);
    bool hit = false;
    for (MM_PIN* pin = sig->get_first_load_pin(it); pin && !hit; pin = sig->get_next_load_pin(it))
        hit = test(pin);
    sig->pop_load_pin_iter(it);
    return hit;
}

template <class TEST> bool ma_any_in_pin(const MM_FRAG* frag, TEST test) {
    PLIST_ITER it;
    frag->push_in_pin_iter(it);
    bool hit = false;
    for (MM_PIN* pin = frag->get_first_in_pin(it); pin && !hit; pin = frag->get_next_in_pin(it))
        hit = test(pin);
    frag->pop_in_pin_iter(it);
    return hit;
}

template <class TEST> bool ma_any_out_pin(const MM_FRAG* frag, TEST test) {
    PLIST_ITER it;
    frag->push_out_pin_iter(it);
    bool hit = false;
    for (MM_PIN* pin = frag->get_first_out_pin(it); pin && !hit; pin = frag->get_next_out_pin(it))
        hit = test(pin);
    frag->pop_out_pin_iter(it);
    return hit;
}

// Whether some output signal of a load frag of sig passes the test.
template <class TEST> bool ma_any_load_output(const MM_SIG* sig, TEST test) {
    return ma_any_load_pin(sig, [&](MM_PIN* load) {
        return ma_any_out_pin(load->get_frag(), [&](MM_PIN* out) {
            MM_SIG* s = out->get_sig();
            return s && test(s);
        });
    });
}
