// A circuit: signals, frags and phantom frags (the frags of user look-up-table
// maps), with its annotations, its name table and its bindings to the design
// database. Registered by tag for its whole life.
#pragma once

#include <cstdint>

#include "basmmplist.h"
#include "basmmtag.h"

class LN_DESIGN;
class MM_ANNO;
class MM_BDD_FUNC;
class MM_CCT_NUGGET;
class MM_CCT_PROXY;
class MM_DOODLE_CCT;
class MM_FACTORY;
class MM_FRAG;
class MM_FRAG_NUGGET;
class MM_PIN;
class MM_PIN_NUGGET;
class MM_SIG;
class MM_SIG_NUGGET;
class MM_TOKEN_STREAM;
class Qdh_MapCorr;
class Qdh_PrimDesign;
class Qdh_PrimView;
class Qdm;

// The members are defined by several units, as each section says; where it names
// none, by basmmcct.cpp.
class MM_CCT : public MM_TAGGED {
public:
    // An empty circuit on the factory (null: a scratch circuit).
    explicit MM_CCT(MM_FACTORY* factory);
    // An empty circuit on the other's factory and input logical design.
    explicit MM_CCT(MM_CCT* other);
    MM_CCT(const MM_CCT&) = delete;
    MM_CCT& operator=(const MM_CCT&) = delete;
    ~MM_CCT() override;

    static MM_CCT* find_cct_by_tag(std::int32_t tag);
    // The largest circuit tag given so far; tags are never reused.
    static std::int32_t get_max_cct_tag();
    // For tests and the fuzz harness only: a circuit that a fatal message abandoned
    // half-way (deleting it could walk broken lists) leaves the registry undeleted, so
    // that no later lookup, nor any walk of every circuit, reaches it.
    void unregister();
    std::int32_t get_max_frag_tag() const;
    std::int32_t get_max_sig_tag() const;

    // ---- membership (basmmcct.cpp)
    void add_frag(MM_FRAG* frag);
    void remove_phantom(MM_FRAG* phantom);
    void copy_orig_blk_from_phantom(MM_FRAG* phantom);
    MM_ANNO* get_clipped_anno() const;
    // Marks the signal no_clip and re-simulates from it, unless already marked.
    void set_no_clip(MM_SIG* sig);

    // ---- edits (basmmcct.cpp)
    // Reorder the list by cmp (called with two MM_SIG* or two MM_FRAG*), squeeze out the
    // holes and renumber the slot indices; fatal during a walk of the list.
    void sort_sigs(int (*cmp)(const void*, const void*));
    void sort_frags(int (*cmp)(const void*, const void*));
    // A new phantom frag under the name, tagged and added; a name held by a frag is fatal.
    MM_FRAG* add_phantom(const char* name, unsigned short num_in, unsigned short num_out);
    void connect_phantom_pin(MM_PIN* pin, MM_SIG* sig);
    // Nothing for a pin without a signal; a pin of a frag that is no phantom is fatal.
    void disconnect_phantom_pin(MM_PIN* pin);
    // A null lock is always compatible; the factory decides between two locks.
    signed char can_add_pinlock(MM_PIN* pin, const char* lock) const;
    bool add_pinlock(MM_PIN* pin, const char* lock);
    // False for a null signal or name; a name held by another signal is fatal.
    bool rename_signal(MM_SIG* sig, const char* name);
    // Gives an unconnected pin a new signal named frag/pin (then frag/pin/1, /2 ...).
    void create_output_sig(MM_PIN* pin);
    // Moves the signal's timing references past the buffer that is its only load.
    bool push_tspecs_through_buffer(MM_SIG* sig);

    // ---- trimming (basmmtrim.cpp): each operation runs its check and returns false,
    // changing nothing, when the check fails
    // Nothing observes the frag: it leaves, its lone annotation goes to CLIPPED.
    signed char can_trim_frag(MM_FRAG* frag) const;
    bool trim_frag(MM_FRAG* frag);
    // The frag only feeds an observed constant: it leaves, its lone annotation goes to
    // CONSTANT, and its output signal stays for constant merging.
    signed char can_trim_constant_frag(MM_FRAG* frag) const;
    bool trim_constant_frag(MM_FRAG* frag);
    // Every frag of the annotation is unobserved: all go, with whatever CLIPPED holds.
    signed char can_trim_anno(MM_ANNO* anno) const;
    bool trim_anno(MM_ANNO* anno);
    // As trim_anno, marking the annotation's logical blocks IMPLIED_NOT_CLIPPED first.
    bool trim_implied_anno(MM_ANNO* anno);
    signed char can_trim_sig(MM_SIG* sig) const;
    bool trim_sig(MM_SIG* sig);
    // Disconnects inputs that float, sit at their dangle value or are unobserved; a
    // look-up table is compacted instead.
    void trim_extraneous_connections(MM_FRAG* frag);
    // Disconnects loads that dangle onto a global resource another load of the signal reaches.
    void trim_global_connections(MM_SIG* sig);

    // ---- constant signals (basmmtrim.cpp)
    // An undriven signal stuck at the value; null when the name is taken by a signal.
    MM_SIG* add_constant_sig(signed char value, const char* name);
    signed char can_merge_constant_sigs(MM_SIG* from, MM_SIG* to) const;
    // Moves every load of from to to, then removes from.
    bool merge_constant_sigs(MM_SIG* from, MM_SIG* to);

    // Frags in no circuit, without tag or name (basmmcct.cpp).
    static MM_FRAG* create_phantom_frag(unsigned short num_in, unsigned short num_out);
    static MM_FRAG* create_lut_frag(unsigned short num_in, const char* eqn);
    static MM_FRAG* create_lut_frag(MM_BDD_FUNC* func);
    static MM_FRAG* create_model_frag(const char* model_name);

    // ---- simulation (basmmdeduce.cpp)
    // Whole-circuit simulation from scratch.
    void simulate();
    // Local re-simulation after an edit.
    void simulate_from_sig(MM_SIG* sig);
    void simulate_from_frag(MM_FRAG* frag);

    // ---- look-up-table restructuring (basmmlapse.cpp; replication basmmrep.cpp)
    // Splits the first n inputs off into a new look-up table named name (or after the
    // logical block it takes over), which drives input 0 of frag.
    bool can_decompose_lut(MM_FRAG* frag, unsigned short n, const char* name) const;
    MM_FRAG* decompose_lut(MM_FRAG* frag, unsigned short n, const char* name);
    // Drops the inputs the function does not use; false when a used input has no live signal
    // and the output is observed (reported as an error). Other frags: true, unchanged.
    bool compact_lut(MM_FRAG* frag);
    // Stable exchange sort of the inputs; cmp receives the two MM_PIN* values themselves.
    void sort_lut_in_pins(MM_FRAG* frag, int (*cmp)(const void*, const void*));
    // Merges src into the one look-up table that reads its output; returns that table.
    bool can_collapse_lut(MM_FRAG* src) const;
    MM_FRAG* collapse_lut(MM_FRAG* src);
    // A copy of frag on the same inputs that takes over the first n loads of its output.
    bool can_replicate_lut(MM_FRAG* frag, unsigned short n, const char* name) const;
    MM_FRAG* replicate_lut(MM_FRAG* frag, unsigned short n, const char* name);

    // ---- walks (inline; the others basmmcct.cpp)
    void push_sig_iter(PLIST_ITER& it) const { sigs_->push_iter(it); }
    void pop_sig_iter(PLIST_ITER& it) const { sigs_->pop_iter(it); }
    MM_SIG* get_first_sig(PLIST_ITER& it) const { return static_cast<MM_SIG*>(sigs_->first(it)); }
    MM_SIG* get_next_sig(PLIST_ITER& it) const { return static_cast<MM_SIG*>(sigs_->next(it)); }
    std::int32_t get_num_sigs() const { return sigs_->get_num_live(); }
    void push_frag_iter(PLIST_ITER& it) const { frags_->push_iter(it); }
    void pop_frag_iter(PLIST_ITER& it) const { frags_->pop_iter(it); }
    MM_FRAG* get_first_frag(PLIST_ITER& it) const {
        return static_cast<MM_FRAG*>(frags_->first(it));
    }
    MM_FRAG* get_next_frag(PLIST_ITER& it) const { return static_cast<MM_FRAG*>(frags_->next(it)); }
    std::int32_t get_num_frags() const { return frags_->get_num_live(); }
    void push_phantom_iter(PLIST_ITER& it) const { phantoms_->push_iter(it); }
    void pop_phantom_iter(PLIST_ITER& it) const { phantoms_->pop_iter(it); }
    MM_FRAG* get_first_phantom(PLIST_ITER& it) const;
    MM_FRAG* get_next_phantom(PLIST_ITER& it) const;
    std::int32_t get_num_phantoms() const { return phantoms_->get_num_live(); }
    void push_bufinv_iter(PLIST_ITER& it) const;
    void pop_bufinv_iter(PLIST_ITER& it) const;
    MM_FRAG* get_first_bufinv(PLIST_ITER& it) const;
    MM_FRAG* get_next_bufinv(PLIST_ITER& it) const;
    std::int32_t get_num_bufinvs() const;
    void push_anno_iter(PLIST_ITER& it) const;
    void pop_anno_iter(PLIST_ITER& it) const;
    MM_ANNO* get_first_anno(PLIST_ITER& it) const;
    MM_ANNO* get_next_anno(PLIST_ITER& it) const;

    // ---- circuit text dump (basmmcct.cpp)
    // Writes the dump, with the models listing, to a new file. A name that could
    // not be read back as one token is refused before the file is made.
    void write_mmm(const char* file) const;
    // Writes the dump on the stream, which stays the caller's, and flushes it.
    void write_mmm(MM_TOKEN_STREAM* ts, signed char with_models) const;
    // The dump with the models listing on standard output, after an empty line.
    void dump() const;
    // Reads a dump into this (empty) circuit. The design resolves the logical
    // blocks of annotations; it may be null when none names one.
    void read_mmm(const char* file, Qdh_PrimDesign* design);
    // As above; deletes the stream.
    void read_mmm(MM_TOKEN_STREAM* ts, Qdh_PrimDesign* design);
    // As above without a design; the second text is not used.
    void read_mmm(const char* file, const char* design_file);

    // ---- the import (basmmmapcct.cpp): the logical view into this new circuit, once per
    // process. A design file is opened under the working name "mapexp.qdm"; the database
    // and the transaction stay open for the export.
    void read_qdm(const char* file);
    // The first design's view "EXPANDED", else its first view.
    void read_qdm(Qdm* qdm);
    void read_qdm_specialized(Qdm* qdm, Qdh_PrimDesign* design, Qdh_PrimView* view);

    // ---- the export (basmmlnm.cpp): the physical view "FRAGCOVERED" beside the logical
    // view, once per process. With a file name the database is saved and retired (its
    // objects stay alive for whatever still points into it), and its file moved to that
    // name; the circuit then holds neither the database nor a transaction.
    void write_qdm(const char* file);

    // ---- old mapped-netlist reader (basmmlnmrd.cpp)
    // Reads nothing: fatal when the circuit holds a logical design, else a debug line
    // the first time in the process.
    void read_lnm(LN_DESIGN* design);

    // ---- complex frags (basmmcomplex.cpp)
    // A new complex frag without pins; a name that a frag holds is fatal.
    MM_FRAG* add_complex_frag(const char* name);
    // Moves the frag, or the one-frag annotation holding it, into the complex frag.
    void push_frag_into_complex(MM_FRAG* frag, MM_FRAG* complex);
    void push_anno_into_complex(MM_ANNO* anno, MM_FRAG* complex);
    // Moves the inner frags back out, removes the complex frag and re-simulates.
    void pop_complex(MM_FRAG* complex);
    // The doodle circuit becomes the body (it is consumed), then the complex frag is popped.
    void replace_complex_with_doodle(MM_FRAG* complex, MM_DOODLE_CCT* doodle);
    // The circuit holding the complex frag whose body this circuit is; null for a circuit
    // that is no complex frag's body.
    MM_CCT* get_enclosing_cct() const;

    // ---- lookup (basmmcct.cpp)
    MM_FRAG* find_frag_by_tag(std::int32_t tag) const;
    MM_SIG* find_sig_by_tag(std::int32_t tag) const;
    MM_SIG* find_sig_by_name(const char* name) const;
    MM_FRAG* find_frag_by_name(const char* name) const;

    // ---- frag kinds and input order (basmmcctconv.cpp)
    // A frag computing the same function as a look-up table or as a cell of the named model
    // takes the frag's place, name, marks and references; null when the check fails.
    signed char can_convert_frag_to_lut(MM_FRAG* frag);
    MM_FRAG* convert_frag_to_lut(MM_FRAG* frag);
    signed char can_convert_frag_to_model(MM_FRAG* frag, const char* model_name);
    MM_FRAG* convert_frag_to_model(MM_FRAG* frag, const char* model_name);
    // Input 0 moves to the last place (down) or the last input to place 0 (up), the function
    // following; nothing for locked pins.
    void rotate_down_lut_in_pins(MM_FRAG* frag);
    void rotate_up_lut_in_pins(MM_FRAG* frag);
    // Exchanges two inputs with their signals; names and pin marks stay with the places.
    signed char can_swap_in_pins(MM_FRAG* frag, unsigned short i, unsigned short j);
    signed char swap_in_pins(MM_FRAG* frag, unsigned short i, unsigned short j);

    // ---- buffers and inverters (basmmbufinv.cpp)
    // A push removes the frag and the signal on one side of it; in names the data input to
    // use instead of the buffer/inverter input (null: that input).
    bool can_push_bufinv_forward(MM_FRAG* frag, MM_PIN* in) const;
    MM_SIG* push_bufinv_forward(MM_FRAG* frag, signed char keep_fast);
    bool can_push_bufinv_backward(MM_FRAG* frag, MM_PIN* in) const;
    MM_SIG* push_bufinv_backward(MM_FRAG* frag);
    // A buffer named name in front of the first n loads of sig; returns its output signal.
    signed char can_add_buffer(MM_SIG* sig, unsigned short n, const char* name);
    MM_SIG* add_buffer(MM_SIG* sig, unsigned short n, const char* name);
    // An inverter named name between the pin and its signal, the pin toggled to match.
    signed char can_insert_inverter(MM_PIN* pin, const char* name);
    MM_FRAG* insert_inverter(MM_PIN* pin, const char* name);

    // ---- nuggets and bindings (basmmcct.cpp)
    Qdh_MapCorr* get_corr_mgr() const;
    // The logical design the circuit was read from, or null.
    Qdh_PrimDesign* get_lnd() const;
    MM_CCT_NUGGET* get_nugget(MM_CCT* cct) const;
    MM_FRAG_NUGGET* get_nugget(MM_FRAG* frag) const;
    MM_SIG_NUGGET* get_nugget(MM_SIG* sig) const;
    MM_PIN_NUGGET* get_nugget(MM_PIN* pin) const;
    void assert_factory(MM_FACTORY* factory) const;

private:
    friend class MM_CCT_PROXY;

    void make_lists();
    void register_and_lock();

    PLIST* sigs_ = nullptr;
    PLIST* frags_ = nullptr;
    PLIST* phantoms_ = nullptr;
    PLIST_ITER sig_lock_;
    PLIST_ITER frag_lock_;
    MM_CCT_NUGGET* nugget_ = nullptr;
};
