// The circuit proxy: the one class that creates, connects and deletes frags,
// signals and pins and reaches their nuggets. One per circuit.
#pragma once

#include <cstdint>

class MM_CCT;
class MM_CCT_NUGGET;
class MM_FRAG;
class MM_FRAG_NUGGET;
class MM_PIN;
class MM_PIN_NUGGET;
class MM_SIG;
class MM_SIG_NUGGET;
class MM_XREF;
class PLIST;

class MM_CCT_PROXY {
public:
    explicit MM_CCT_PROXY(MM_CCT* cct) : cct_(cct) {}
    MM_CCT_PROXY(const MM_CCT_PROXY&) = delete;
    MM_CCT_PROXY& operator=(const MM_CCT_PROXY&) = delete;

    MM_CCT* get_cct() const { return cct_; }
    PLIST* get_sigs() const;
    PLIST* get_frags() const;
    PLIST* get_phantoms() const;
    // The frag's pin lists, for the edits that reorder or remove pins.
    PLIST* get_in_pins(MM_FRAG* frag) const;
    PLIST* get_out_pins(MM_FRAG* frag) const;

    MM_CCT_NUGGET* get_nugget(MM_CCT* cct) const;
    MM_FRAG_NUGGET* get_nugget(MM_FRAG* frag) const;
    MM_SIG_NUGGET* get_nugget(MM_SIG* sig) const;
    MM_PIN_NUGGET* get_nugget(MM_PIN* pin) const;

    // A signal with that tag and name record, not yet in the circuit.
    MM_SIG* create_sig(std::int32_t tag, MM_XREF* xref);
    // A frag around the nugget (which it then owns) with the pins the nugget knows;
    // no tag, no name, not in the circuit.
    static MM_FRAG* create_frag(MM_FRAG_NUGGET* nugget);
    MM_PIN* add_pin(MM_FRAG* frag, const char* name, signed char is_output);
    void set_frag_tag(MM_FRAG* frag, std::int32_t tag);
    void add_frag(MM_FRAG* frag);

    void connect(MM_PIN* pin, MM_SIG* sig);
    void disconnect(MM_PIN* pin);
    // Unlinks every drive and load pin of the signal and empties its lists.
    void disconnect_all_pins(MM_SIG* sig);

    // The caller has unlinked the object already; null does nothing. A frag
    // that belongs to no circuit needs no proxy.
    static void delete_frag(MM_FRAG* frag);
    void delete_sig(MM_SIG* sig);
    void delete_pin(MM_PIN* pin);

private:
    MM_CCT* cct_;
};
