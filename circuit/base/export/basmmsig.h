// A signal: one net of a circuit with its drive and load pins, over a nugget
// with its name record, marks and links. Pins of phantom frags are only counted.
// Only the circuit proxy makes and deletes signals.
#pragma once

#include <cstdint>

#include "basmmplist.h"
#include "basmmtag.h"

class MM_ANNO;
class MM_CCT_PROXY;
class MM_DLY;
class MM_FRAG;
class MM_PIN;
class MM_SIG_NUGGET;
class MM_TOKEN_STREAM;
class MM_XREF;
class Qdh_PrimNetwork;
class Qdm_Signal;

class MM_SIG : public MM_TAGGED {
public:
    std::uint16_t get_num_phantom_connections() const;
    const char* get_name() const;
    Qdh_PrimNetwork* get_lndnet();

    std::int32_t get_num_drive_pins() const { return drive_pins_.get_num_live(); }
    std::int32_t get_num_load_pins() const { return load_pins_.get_num_live(); }
    void push_drive_pin_iter(PLIST_ITER& it) const { drive_pins_.push_iter(it); }
    void pop_drive_pin_iter(PLIST_ITER& it) const { drive_pins_.pop_iter(it); }
    MM_PIN* get_first_drive_pin(PLIST_ITER& it) const {
        return static_cast<MM_PIN*>(drive_pins_.first(it));
    }
    MM_PIN* get_next_drive_pin(PLIST_ITER& it) const {
        return static_cast<MM_PIN*>(drive_pins_.next(it));
    }
    void push_load_pin_iter(PLIST_ITER& it) const { load_pins_.push_iter(it); }
    void pop_load_pin_iter(PLIST_ITER& it) const { load_pins_.pop_iter(it); }
    MM_PIN* get_first_load_pin(PLIST_ITER& it) const {
        return static_cast<MM_PIN*>(load_pins_.first(it));
    }
    MM_PIN* get_next_load_pin(PLIST_ITER& it) const {
        return static_cast<MM_PIN*>(load_pins_.next(it));
    }
    // The only listed pin; null for none or several.
    MM_PIN* get_single_drive_pin() const;
    MM_PIN* get_single_load_pin() const;
    signed char has_other_driver(MM_FRAG* frag) const;
    signed char has_other_load(MM_FRAG* frag) const;
    void sort_drive_pins(int (*cmp)(const void*, const void*)) { drive_pins_.sort(cmp); }
    void sort_load_pins(int (*cmp)(const void*, const void*)) { load_pins_.sort(cmp); }
    // Loads that are not redundant, and those of them whose frag's model may have
    // two-sided pins: the observability rule reads these counts instead of the loads.
    std::int32_t get_num_live_loads() const { return num_live_loads_; }
    std::int32_t get_num_live_two_sided_loads() const { return num_live_two_sided_loads_; }

    signed char is_redundant() const;
    signed char is_never_0() const;
    signed char is_never_1() const;
    signed char is_never_Z() const;
    signed char is_stuck_at_0() const;
    signed char is_stuck_at_1() const;
    signed char is_stuck_at_Z() const;
    signed char is_antecedent() const { return 0; }
    signed char no_clip() const;
    signed char no_merge() const;
    signed char no_trim() const;
    signed char no_constant_propagate() const;
    void set_no_merge();
    void set_no_trim();

    // Scans of the frags on the signal's pins, drivers first (modular design).
    signed char has_pad_load() const;       // a load is a pad
    signed char has_context_pseudo() const; // a frag is context or pseudo logic
    signed char only_active() const;        // every frag is in the active module
    signed char only_unique_pim() const;    // every frag has the first one's PIM block

    std::int32_t get_num_tsrefs() const;
    Qdm_Signal* get_physsig();
    void set_physsig(Qdm_Signal* physsig);
    MM_ANNO* get_anno();
    MM_DLY* get_dly();
    void set_dly(MM_DLY* dly);

    // ---- circuit text dump
    // The signal block: tag, name, marks and (as comments) the connected pins.
    void write(MM_TOKEN_STREAM* ts) const;
    // The block on standard output, after an empty line.
    void dump() const;

private:
    friend class MM_CCT_PROXY;
    friend class MM_PIN;

    MM_SIG(std::int32_t tag, MM_XREF* xref);
    ~MM_SIG() override;

    void link_to_pin(MM_PIN* pin);
    void unlink_from_pin(MM_PIN* pin);
    // Adds step to the live-load counts for a listed load that is not redundant.
    void count_live_load(MM_PIN* pin, std::int32_t step);

    PLIST drive_pins_;
    PLIST load_pins_;
    std::int32_t num_live_loads_ = 0;
    std::int32_t num_live_two_sided_loads_ = 0;
    MM_SIG_NUGGET* nugget_;
};
