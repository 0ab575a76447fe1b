// The circuit nugget: the implementation state of a circuit and the operations
// that the import, the export and the logic passes use. Its forwarders pass
// straight to the circuit's proxy.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "basmmplist.h"
#include "basmmproxy.h"

class LN_BASEPHYSBLOCK;
class LN_MAPSIGNAL;
class LN_SIGNAL;
class MM_ANNO;
class MM_ANNO_LIST;
class MM_CCT;
class MM_DECOMP_GRAPH;
class MM_DECOMP_NODE;
class MM_DOODLE_CCT;
class MM_FACTORY;
class MM_FRAG;
class MM_LN_TS_BUILDER;
class MM_PIN;
class MM_SIG;
class MM_TOKEN_STREAM;
class MM_TS_ANNOTATOR;
class MM_TS_DESIGN;
class MM_TSREF;
class MM_XREF;
class MM_XREF_CACHE;
class PLIST;
class PLIST_ITER;
class Qdh_MapCorr;
class Qdh_MapCorrBlock;
class Qdh_PrimBlock;
class Qdh_PrimContext;
class Qdh_PrimDesign;
class Qdh_PrimNetwork;
class Qdh_PrimView;
class Qdm;
class Qdm_Block;
class Qdm_Network;
class Qdm_Pin;
class Qdm_Signal;
class Qdm_Txn;
class Qdm_View;
class MM_FRAG_TAG_HASH;
class MM_SIG_TAG_HASH;

// The members are defined by several units, as each section says; where it names
// none, by basmmcct.cpp.
class MM_CCT_NUGGET {
public:
    MM_CCT_NUGGET(MM_CCT_PROXY* proxy, MM_FACTORY* factory);
    // A nugget on the other's factory and input logical design.
    MM_CCT_NUGGET(MM_CCT_PROXY* proxy, MM_CCT_NUGGET* other);
    MM_CCT_NUGGET(const MM_CCT_NUGGET&) = delete;
    MM_CCT_NUGGET& operator=(const MM_CCT_NUGGET&) = delete;
    ~MM_CCT_NUGGET();

    // ---- membership (basmmcct.cpp; the removals basmmtrim.cpp)
    MM_SIG* create_sig(const char* name);
    MM_SIG* find_create_sig_by_name(const char* name);
    // The signal of a logical network, made (with its constraints and timing references)
    // on the first request.
    MM_SIG* find_create_sig_by_lndnet(Qdh_PrimNetwork* network);
    // The signal made from the logical network, or null (none made, or removed since).
    MM_SIG* find_sig_by_lndnet(const Qdm_Network* network) const;
    void add_sig(MM_SIG* sig);
    void add_phantom(MM_FRAG* phantom);
    // The phantom's name record forgets it and its connected pins are disconnected.
    void unlink_phantom(MM_FRAG* phantom);
    void add_anno(MM_ANNO* anno);
    // Merges from into to (nothing for a null from, or from == to) and points the moved
    // frags at to; a signal bound to either side is unbound when to is no longer BUFINV.
    void merge_anno(MM_ANNO* from, MM_ANNO* to);
    MM_ANNO* get_clipped_anno() const { return clipped_anno_; }
    // The circuit's only general deletes; the name record stays with its link cleared.
    void remove_sig(MM_SIG* sig);
    void remove_frag(MM_FRAG* frag);
    // Disconnects every connected pin of the frag, the inputs first, each list in order.
    void disconnect_frag_pins(MM_FRAG* frag);
    // Moves the first n load pins of from (all, when it has fewer) to to, in order.
    void move_load_pins(MM_SIG* from, MM_SIG* to, std::int32_t n);
    // Drops the pin's registrations of global keys; called when a pin is destroyed.
    static void forget_global_pin(const MM_PIN* pin);

    // ---- walks, forwarded to the circuit (basmmnug.cpp)
    void push_sig_iter(PLIST_ITER& it) const;
    void pop_sig_iter(PLIST_ITER& it) const;
    MM_SIG* get_first_sig(PLIST_ITER& it) const;
    MM_SIG* get_next_sig(PLIST_ITER& it) const;
    std::int32_t get_num_sigs() const;
    void push_frag_iter(PLIST_ITER& it) const;
    void pop_frag_iter(PLIST_ITER& it) const;
    MM_FRAG* get_first_frag(PLIST_ITER& it) const;
    MM_FRAG* get_next_frag(PLIST_ITER& it) const;
    std::int32_t get_num_frags() const;
    void push_phantom_iter(PLIST_ITER& it) const;
    void pop_phantom_iter(PLIST_ITER& it) const;
    MM_FRAG* get_first_phantom(PLIST_ITER& it) const;
    MM_FRAG* get_next_phantom(PLIST_ITER& it) const;
    std::int32_t get_num_phantoms() const;
    void push_bufinv_iter(PLIST_ITER& it) const;
    void pop_bufinv_iter(PLIST_ITER& it) const;
    MM_FRAG* get_first_bufinv(PLIST_ITER& it) const;
    MM_FRAG* get_next_bufinv(PLIST_ITER& it) const;
    std::int32_t get_num_bufinvs() const;

    // ---- lookup (basmmcct.cpp)
    MM_SIG* find_sig_by_tag(std::int32_t tag) const;
    MM_SIG* find_sig_by_name(const char* name) const;
    std::int32_t get_max_frag_tag() const;
    std::int32_t get_max_sig_tag() const;

    // ---- accessors (inline; the checks and fix_deferred_xrefs basmmcct.cpp)
    MM_CCT_PROXY* get_proxy() const { return proxy_; }
    MM_CCT* get_cct() const { return proxy_->get_cct(); }
    MM_FACTORY* get_factory() const { return factory_; }
    MM_ANNO_LIST* get_annos() const { return annos_; }
    PLIST* get_bufinvs() const { return bufinvs_; }
    MM_XREF_CACHE* get_xref_cache() const { return xref_cache_; }
    MM_FRAG_TAG_HASH* get_frag_tag_hash() const { return frag_tag_hash_; }
    MM_SIG_TAG_HASH* get_sig_tag_hash() const { return sig_tag_hash_; }
    MM_TS_ANNOTATOR* getTsAnnotator() const { return ts_annotator_; }
    Qdh_PrimDesign* get_lnd() const { return lnd_; }
    void set_lnd(Qdh_PrimDesign* lnd) { lnd_ = lnd; }
    Qdm* get_qdm() const { return qdm_; }
    void set_qdm(Qdm* qdm) { qdm_ = qdm; }
    Qdm_Txn* get_qdm_txn() const { return qdm_txn_; }
    void set_qdm_txn(Qdm_Txn* txn) { qdm_txn_ = txn; }
    Qdh_PrimView* get_mapexp_view() const { return mapexp_view_; }
    void set_mapexp_view(Qdh_PrimView* view) { mapexp_view_ = view; }
    Qdm_View* get_fragcov_view() const { return fragcov_view_; }
    void set_fragcov_view(Qdm_View* view) { fragcov_view_ = view; }
    Qdh_MapCorr* get_corr_mgr() const { return corr_mgr_; }
    void set_corr_mgr(Qdh_MapCorr* corr_mgr) { corr_mgr_ = corr_mgr; }

    void assert_cct(MM_CCT* cct) const;
    void assert_factory(MM_FACTORY* factory) const;

    // Turns the temporary names given during import into unique ones.
    void fix_deferred_xrefs();

    // ---- the import (basmmmapcct.cpp)
    // The walk below the top block, then names resolved, simulation and, with
    // VOR_MAP_LUTS_ONLY, only look-up tables kept; a block that made no frag ends the run.
    void read_logblk(Qdh_PrimBlock* top);
    // Depth first, on a stack of its own; false when a terminal block below made no frag.
    bool build_frags_for_logblk(Qdh_PrimBlock* block);
    bool build_terminal_frag(Qdh_PrimBlock* block);
    void connect_frag(MM_FRAG* frag, Qdh_PrimBlock* block);
    // A warning for each port of the top block whose net no pad frag touches and that is
    // not no_clip: nothing keeps the logic behind such a port from being trimmed.
    void warn_unpadded_ports(Qdh_PrimBlock* top);
    void nuke_non_luts();
    // Grows the signal, frag and annotation lists before the walk (unless switched off at load).
    void pre_expand_lists(std::int32_t num_networks);
    // The transaction and primitive context that the import opened itself: deleted with
    // the nugget, after the annotations that point into them (a transaction only while it
    // is still the circuit's).
    void own_import(Qdm_Txn* txn, Qdh_PrimContext* context);

    // ---- the export's transaction (basmmlnm.cpp)
    // A transaction the export opened becomes the circuit's, deleted with the nugget.
    void own_export_txn(Qdm_Txn* txn);
    // Deletes the circuit's transaction, which saves the database, and forgets it.
    void close_qdm_txn();

    // ---- forwarders to the proxy (inline)
    MM_SIG* create_sig(std::int32_t tag, MM_XREF* xref) { return proxy_->create_sig(tag, xref); }
    MM_FRAG* create_frag(MM_FRAG_NUGGET* nugget) { return proxy_->create_frag(nugget); }
    MM_PIN* add_pin(MM_FRAG* frag, const char* name, signed char is_output) {
        return proxy_->add_pin(frag, name, is_output);
    }
    void set_frag_tag(MM_FRAG* frag, std::int32_t tag) { proxy_->set_frag_tag(frag, tag); }
    void add_frag(MM_FRAG* frag) { proxy_->add_frag(frag); }
    void connect(MM_PIN* pin, MM_SIG* sig) { proxy_->connect(pin, sig); }
    void disconnect(MM_PIN* pin) { proxy_->disconnect(pin); }
    void disconnect_all_pins(MM_SIG* sig) { proxy_->disconnect_all_pins(sig); }
    void delete_frag(MM_FRAG* frag) { proxy_->delete_frag(frag); }
    void delete_sig(MM_SIG* sig) { proxy_->delete_sig(sig); }
    void delete_pin(MM_PIN* pin) { proxy_->delete_pin(pin); }
    MM_CCT_NUGGET* get_nugget(MM_CCT* cct) const { return proxy_->get_nugget(cct); }
    MM_FRAG_NUGGET* get_nugget(MM_FRAG* frag) const { return proxy_->get_nugget(frag); }
    MM_SIG_NUGGET* get_nugget(MM_SIG* sig) const { return proxy_->get_nugget(sig); }
    MM_PIN_NUGGET* get_nugget(MM_PIN* pin) const { return proxy_->get_nugget(pin); }

    // ---- circuit text dump readers; each reads its block into this circuit (the blocks
    // basmmcct.cpp, a signal basmmsig.cpp, a frag and its pins basmmfrag.cpp, a pin
    // basmmpin.cpp)
    void read_sigs(MM_TOKEN_STREAM* ts);
    void read_frags(MM_TOKEN_STREAM* ts);
    void read_phantoms(MM_TOKEN_STREAM* ts);
    // A new signal or frag, not yet in the circuit.
    MM_SIG* read_sig(MM_TOKEN_STREAM* ts);
    MM_FRAG* read_frag(MM_TOKEN_STREAM* ts);
    void read_in_pins(MM_FRAG* frag, MM_TOKEN_STREAM* ts);
    void read_out_pins(MM_FRAG* frag, MM_TOKEN_STREAM* ts);
    void read_pin(MM_PIN* pin, MM_TOKEN_STREAM* ts);

    // ---- pin toggling (basmmfrag.cpp)
    // Inverts the logical sense of the pin while the frag keeps its function.
    void toggle_pin(MM_PIN* pin);
    void toggle_phys_inv(MM_PIN* pin);

    // ---- replacing a frag by another kind (basmmcctconv.cpp)
    // The new frag takes the old one's pins' connections, marks and references, its
    // annotation, block, timing references, pack constraint and name; the old one is removed.
    void replace_frag(MM_FRAG* old_frag, MM_FRAG* new_frag);
    void replace_pin(MM_PIN* old_pin, MM_PIN* new_pin);

    // ---- simulation (basmmdeduce.cpp; remove_bufinv basmmcct.cpp)
    // Simulates the frag and keeps the buffer/inverter list in step with it.
    void simulate_frag(MM_FRAG* frag);
    // Takes the frag off the buffer/inverter list in O(1), wherever it is.
    void remove_bufinv(MM_FRAG* frag);
    // Forward step: the value rule on the signal, then the changes spread to its loads
    // (and, with_backward, the observability of its drivers' inputs).
    void deduce_sig_forward(MM_SIG* sig, signed char with_backward);
    void deduce_sig_forward_limit(MM_SIG* sig, signed char with_backward, std::int32_t depth);
    // Backward step: the observability rule on the signal, then its drivers.
    void deduce_sig_backward(MM_SIG* sig);
    void deduce_sig_backward_limit(MM_SIG* sig, std::int32_t depth);
    void deduce_frag_forward(MM_FRAG* frag);
    void deduce_frag_backward(MM_FRAG* frag);
    // Works through the signals whose value a pull decides, and empties their list.
    void simulate_pulled();
    // The value rule and the observability rule of one signal.
    void deduce_sig_control(MM_SIG* sig);
    void deduce_sig_observe(MM_SIG* sig);
    // Takes the signal off the pulled list; called for every signal that is deleted.
    void forget_pulled(MM_SIG* sig);
    static PLIST* get_pulled_sigs();
    static void set_boot_all_cycles(signed char on) { boot_all_cycles_ = on; }
    static signed char boot_all_cycles() { return boot_all_cycles_; }

    // ---- look-up-table inputs (basmmlapse.cpp)
    PLIST* get_in_pins(MM_FRAG* frag) const { return proxy_->get_in_pins(frag); }
    // Removes every pin of the list (the frag's inputs) on sig, null included, with its
    // variable, and names the inputs I0, I1 ... again.
    void trim_lut_in_pins(MM_FRAG* frag, PLIST* pins, MM_SIG* sig);
    void fix_lut_in_pin_names(MM_FRAG* frag);
    // Copies the pin's timing references to every input of the frag, keeping the TIG union.
    void copy_tsrefs_to_in_pins(MM_PIN* pin, MM_FRAG* frag);

    // ---- timing references (basmmtswrap.cpp; trim_dangle_pad_tsrefs basmmcct.cpp)
    // Drops the timing references of every pad that touches no other frag.
    void trim_dangle_pad_tsrefs();
    // The builder over the logical view, made once per circuit before the view is read.
    void create_ts_builder();
    // Builds the database from what the builder gathered; the builder is used up.
    void create_ts_design(Qdm_Block* root);
    void delete_ts_design();
    // Trims the database, reporting what it discards, and writes the surviving groups and
    // timespecs onto the physical view.
    void create_ts_annotator();
    void delete_ts_annotator();
    // References from the reference properties of a logical block, pin or network.
    void build_frag_tsrefs(Qdm_Block* block, MM_FRAG* frag);
    void build_pin_tsrefs(Qdm_Pin* pin, MM_PIN* mm_pin);
    void build_sig_tsrefs(Qdm_Network* network, MM_SIG* sig);
    // Every reference of the frag, pin or signal onto its physical object.
    void annotate_frag_tsrefs(MM_FRAG* frag, Qdm_Block* block);
    void annotate_pin_tsrefs(MM_PIN* pin, Qdm_Pin* phys_pin);
    void annotate_sig_tsrefs(MM_SIG* sig, Qdm_Network* network);
    void report_ts_trimming() {}
    void copy_tsrefs(MM_SIG* from, MM_SIG* to);
    void copy_tsrefs(MM_FRAG* from, MM_FRAG* to);
    void copy_tsrefs_with_tig_union(MM_PIN* from, MM_PIN* to);
    void copy_tsrefs_with_tig_intersection(MM_PIN* from, MM_PIN* to);
    bool has_global_tig(MM_PIN* pin);
    // Whether the TIG reference shares nothing with the pin's TIG set.
    bool empty_tig_intersection(MM_TSREF* tig, MM_PIN* pin);

    // ---- logical blocks behind a decomposed look-up table (basmmdecomp.cpp)
    // Splits the logical blocks of the free frag so that the bound frag, just split
    // off its first inputs, gets blocks of its own; the logical cut signal, or null
    // when the blocks stay whole.
    Qdm_Signal* decompose_logblks(MM_FRAG* bound, MM_FRAG* free, const char* name);
    // One AND, OR or XOR gate split into a "bound" and a "free" gate; null for other blocks.
    Qdm_Signal* decompose_single_logblk(MM_FRAG* bound, MM_FRAG* free, const char* name);
    // A cone of gates cut where every path from the bound inputs passes; null without a cut.
    Qdm_Signal* decompose_multi_logblks(MM_FRAG* bound, MM_FRAG* free, const char* name);
    Qdm_Signal* decompose_cut_logblk(MM_FRAG* bound, MM_FRAG* free, MM_DECOMP_GRAPH* graph,
                                     MM_DECOMP_NODE* cut, const char* name);
    // Moves the blocks of the node's counted cone from one annotation to the other, once each.
    void transfer_cone(MM_DECOMP_NODE* node, MM_ANNO* to, MM_ANNO* from);

    // ---- the physical view: frag, group and trashcan blocks, their correlation
    // (basmmphys.cpp)
    // Writes one annotation: a trashcan when it holds no frags, a frag block for a
    // "default" annotation, a group block for any other.
    void write_qdm(MM_ANNO* anno);
    void create_phys_trashcan(MM_ANNO* anno);
    void create_phys_frag(MM_ANNO* anno);
    void create_phys_group(MM_ANNO* anno);
    Qdm_Block* create_group_physblk(MM_ANNO* anno);
    void set_logblks_phys_parent(MM_ANNO* anno, Qdh_MapCorrBlock* corr);
    Qdm_Block* create_frag_physblk(MM_FRAG* frag, Qdm_Block* parent);
    // Binds the signal (none: nothing) to its physical signal at the level of the
    // block's parent and attaches the pin (when given) to it.
    void connect_physsig(MM_SIG* sig, Qdm_Block* block, Qdm_Pin* pin);
    // The correlation pins of a frag block's pins, or of a group block's ports.
    void connect_frag_mapsigs(MM_FRAG* frag, Qdm_Block* block);
    void connect_to_frag_mapsig(MM_PIN* pin, Qdm_Pin* phys_pin);
    void connect_group_mapsigs(MM_FRAG* frag, Qdm_Block* group);
    void connect_to_group_mapsig(MM_PIN* pin, Qdm_Block* group);

    // ---- doodle circuits (basmmdoodle.cpp) and complex frags (basmmcomplex.cpp)
    // Gives the frag the next frag tag and the name's record, then adds it; a name that a
    // frag holds is fatal.
    void add_frag(MM_FRAG* frag, const char* name);
    // Connects the pin, then inverts its sense when invert is set.
    void connect(MM_PIN* pin, MM_SIG* sig, signed char invert);
    // Copies of a signal or a frag of another circuit, under the same name; the frag copy is
    // not connected.
    MM_SIG* clone_sig(MM_SIG* sig);
    MM_FRAG* clone_frag(MM_FRAG* frag);
    // Moves one frag into the complex frag whose pin lists are given.
    void push_complex(MM_FRAG* frag, MM_FRAG* complex, PLIST* in_pins, PLIST* out_pins);
    // Copies the logical pin references at the complex frag's boundary onto bare doodle pins.
    void copy_complex_pinrefs(MM_FRAG* complex, MM_DOODLE_CCT* doodle);
    void copy_complex_pinrefs(MM_SIG* inner_sig, MM_DOODLE_CCT* doodle);
    // Set by the complex frag whose body this circuit is.
    MM_CCT* get_enclosing_cct() const { return enclosing_cct_; }
    void set_enclosing_cct(MM_CCT* cct) { enclosing_cct_ = cct; }

    // ---- old mapped-netlist reader, without callers (basmmlnmrd.cpp)
    // The annotation of a physical block: a buffer/inverter, a group or a frag.
    MM_ANNO* read_anno(LN_BASEPHYSBLOCK* block);
    MM_ANNO* read_bufinv(LN_BASEPHYSBLOCK* block);
    MM_ANNO* read_phys_group(LN_BASEPHYSBLOCK* block);
    MM_ANNO* read_phys_frag(LN_BASEPHYSBLOCK* block);
    // The circuit's CLIPPED, CONSTANT or REMOVED annotation for a trashcan block, or null.
    MM_ANNO* read_trashcan(LN_BASEPHYSBLOCK* block);
    // Always fatal.
    void add_logblks(LN_BASEPHYSBLOCK* block, MM_ANNO* anno);
    // The block's frag, added under its name and connected by the names of its signals.
    MM_FRAG* create_frag(LN_BASEPHYSBLOCK* block);
    MM_SIG* create_sig(LN_SIGNAL* sig);
    // A pin reference per logical connection of the map signal.
    void add_pinrefs(MM_PIN* pin, LN_MAPSIGNAL* mapsig);

private:
    void init_owned();
    void fix_owner_xref(MM_SIG* sig);
    void fix_owner_xref(MM_FRAG* frag);

    PLIST* sigs_;
    PLIST* frags_;
    PLIST* phantoms_;
    MM_CCT_PROXY* proxy_;
    PLIST* bufinvs_ = nullptr;
    PLIST_ITER bufinv_lock_; // held on bufinvs_ for the nugget's life
    MM_FACTORY* factory_ = nullptr;
    Qdh_PrimDesign* lnd_ = nullptr;
    Qdm* qdm_ = nullptr;
    Qdm_Txn* qdm_txn_ = nullptr;
    Qdh_PrimView* mapexp_view_ = nullptr;
    Qdm_View* fragcov_view_ = nullptr;
    Qdh_MapCorr* corr_mgr_ = nullptr;
    MM_ANNO_LIST* annos_ = nullptr;
    MM_XREF_CACHE* xref_cache_ = nullptr;
    MM_FRAG_TAG_HASH* frag_tag_hash_ = nullptr;
    MM_SIG_TAG_HASH* sig_tag_hash_ = nullptr;
    MM_ANNO* clipped_anno_ = nullptr;
    MM_LN_TS_BUILDER* ts_builder_ = nullptr;
    bool ts_builder_used_ = false; // a circuit builds its timing database once
    MM_TS_DESIGN* ts_design_ = nullptr;
    MM_TS_ANNOTATOR* ts_annotator_ = nullptr;
    MM_CCT* enclosing_cct_ = nullptr;
    // The signal of each logical network read, by its native network.
    std::unordered_map<const Qdm_Network*, MM_SIG*> lndnet_sigs_;
    // Per group block, the first port pin of each outer physical signal: a frag inside
    // reaches its port's inner signal, and its correlation pin, without a pin scan.
    std::unordered_map<const Qdm_Block*, std::unordered_map<const Qdm_Signal*, Qdm_Pin*>>
        group_port_pins_;
    Qdm_Txn* own_txn_ = nullptr;
    Qdh_PrimContext* own_context_ = nullptr;

    static signed char boot_all_cycles_;
};
