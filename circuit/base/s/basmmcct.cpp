/*
 * Builds, changes and tears down a circuit's membership, and writes it to text or reads it back.
 * An MM_CCT owns the lists of signals, frags and phantoms; its MM_CCT_NUGGET reaches the same
 * lists through a proxy and adds tables by tag and by name, the annotations, and a list of buffers
 * and inverters. A name record (xref) has one slot for a signal and one for a frag, so the two may
 * share a name, while a second owner of the same kind is a fatal error. Adding a member fills its
 * name record, its tag table and its list together, and removal has to undo all of them. The text
 * form is written and read in one fixed section order: models, signals, frags, phantoms,
 * annotations.
 */
#include "basmmcct.h"

#include <string>
#include <vector>

#include "basmmanno.h"
#include "basmmbdd.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmhash.h"
#include "basmmlut.h"
#include "basmmlutmap.h"
#include "basmmmodel.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmruler.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmtoken.h"
#include "basmmtswrap.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "port/port_file.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmcct";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmcct_msg_init;
static Port_FileInit basmmcct_file_init;
static UT_StreamInit basmmcct_stream_init;

static const unsigned int REGISTRY_BUCKETS = 577;
// Also the slack that remove_bufinv allows before it squeezes holes out, so a change here moves
// that threshold too.
static const std::int32_t LIST_CAPACITY = 256;
static const std::int32_t MEMBER_STEP = 1024;
static const std::int32_t PHANTOM_STEP = 256;

// Names may be null, and a null argument for %s is undefined behaviour, so messages go through
// this. create_output_sig also builds signal names from the result.
static const char* text_or_null(const char* text) {
    return text ? text : "(null)";
}

// Every circuit of the process, scratch and inner circuits included; never destroyed.
static MM_CCT_TAG_HASH& cct_tag_hash() {
    // Created on first use, so a circuit built by another unit's static initialiser already finds
    // it. Holding it by pointer with no delete lets circuits destroyed at process exit still take
    // themselves out.
    static MM_CCT_TAG_HASH* registry = new MM_CCT_TAG_HASH(REGISTRY_BUCKETS);
    return *registry;
}

// Forces the registry into being during static initialisation, even if no circuit is made until
// later.
static struct CctRegistryInit {
    CctRegistryInit() { cct_tag_hash(); }
} basmmcct_registry_init;

// ---- MM_CCT: construction and destruction

void MM_CCT::make_lists() {
    // The tag is drawn here, but the circuit enters the registry only in register_and_lock, once
    // its nugget exists.
    tag_ = cct_tag_hash().get_next_tag();
    sigs_ = new PLIST(LIST_CAPACITY);
    frags_ = new PLIST(LIST_CAPACITY);
    phantoms_ = new PLIST(LIST_CAPACITY);
}

// Last step of construction. The two locks are held for the circuit's whole life, so a removal
// leaves a hole instead of shifting entries, and the index stored on each member stays right until
// the next sort.
void MM_CCT::register_and_lock() {
    cct_tag_hash().add(this);
    sigs_->lock_iter(sig_lock_);
    frags_->lock_iter(frag_lock_);
}

// The lists must exist before the proxy is used: the nugget's constructor copies their pointers
// out of it.
MM_CCT::MM_CCT(MM_FACTORY* factory) {
    make_lists();
    auto* proxy = new MM_CCT_PROXY(this);
    nugget_ = new MM_CCT_NUGGET(proxy, factory);
    register_and_lock();
}

// Makes an empty circuit, not a copy: only factory_ and lnd_ are taken over from the other
// circuit's nugget.
MM_CCT::MM_CCT(MM_CCT* other) {
    make_lists();
    auto* proxy = new MM_CCT_PROXY(this);
    nugget_ = new MM_CCT_NUGGET(proxy, other->nugget_);
    register_and_lock();
}

MM_CCT::~MM_CCT() {
    // The walks delete the members without taking them out of the lists, which go after.
    for (MM_FRAG* phantom : mm_phantoms(this)) {
        // Phantoms go first, while the signals their pins are attached to still exist;
        // unlink_phantom disconnects those pins.
        nugget_->unlink_phantom(phantom);
        nugget_->delete_frag(phantom);
    }
    for (MM_SIG* sig : mm_sigs(this)) {
        // The name record lives on in the cache until the nugget is deleted, so its pointer to the
        // signal is cleared before the signal goes.
        if (MM_XREF* xref = nugget_->get_nugget(sig)->get_xref())
            xref->set_sig(nullptr);
        // Pins are detached while their frags are still alive, so the frags deleted in the next
        // loop no longer refer to a signal.
        nugget_->disconnect_all_pins(sig);
        nugget_->forget_pulled(sig);
        nugget_->delete_sig(sig);
    }
    for (MM_FRAG* frag : mm_frags(this)) {
        if (MM_XREF* xref = nugget_->get_nugget(frag)->get_xref())
            xref->set_frag(nullptr);
        nugget_->delete_frag(frag);
    }

    sigs_->unlock_iter(sig_lock_);
    frags_->unlock_iter(frag_lock_);
    delete sigs_;
    delete frags_;
    delete phantoms_;
    // The proxy and the three lists are gone before the nugget's destructor runs, so that
    // destructor must not reach through proxy_, sigs_, frags_ or phantoms_.
    MM_CCT_PROXY* proxy = nugget_->get_proxy();
    delete proxy;
    delete nugget_;
    cct_tag_hash().remove(this);
}

MM_CCT* MM_CCT::find_cct_by_tag(std::int32_t tag) {
    return cct_tag_hash().find(tag);
}

std::int32_t MM_CCT::get_max_cct_tag() {
    return cct_tag_hash().get_max_tag();
}

// From here on find_cct_by_tag no longer finds the circuit, though it stays alive. The destructor
// calls remove for it once more.
void MM_CCT::unregister() {
    cct_tag_hash().remove(this);
}

std::int32_t MM_CCT::get_max_frag_tag() const {
    return nugget_->get_max_frag_tag();
}
std::int32_t MM_CCT::get_max_sig_tag() const {
    return nugget_->get_max_sig_tag();
}

// ---- MM_CCT: membership

void MM_CCT::add_frag(MM_FRAG* frag) {
    if (!frag)
        KOR_MSG->issueFatal(2, "attempt to add NULL frag.\n");
    // The frag must arrive with a name record already set; this method fills the record but does
    // not create it.
    MM_FRAG_NUGGET* frag_nugget = nugget_->get_nugget(frag);
    MM_XREF* xref = frag_nugget->get_xref();
    if (!xref)
        KOR_MSG->issueFatal(2, "frag has NULL xref.\n");
    // Only the frag slot has to be empty: a signal of the same name may already sit in the record.
    if (xref->get_frag())
        KOR_MSG->issueFatal(2, "frag %s already exists!\n", text_or_null(frag->get_name()));
    xref->set_frag(frag);
    nugget_->get_frag_tag_hash()->add(frag);
    if (frag->is_phantom())
        KOR_MSG->issueFatal(2, "attempt to use add_frag for phantom %s.\n",
                            text_or_null(frag->get_name()));
    // The position in frags_ is kept on the frag itself; sort_frags rewrites it when entries move.
    frag_nugget->set_idx(frags_->append(frag, MEMBER_STEP));
}

void MM_CCT::remove_phantom(MM_FRAG* phantom) {
    // Unlinking clears the name record and the pins but leaves the tag table and the list alone,
    // so both are cleaned here, before the delete makes the pointer invalid.
    nugget_->unlink_phantom(phantom);
    nugget_->get_frag_tag_hash()->remove(phantom);
    phantoms_->remove_first(phantom);
    nugget_->delete_frag(phantom);
}

void MM_CCT::copy_orig_blk_from_phantom(MM_FRAG* phantom) {
    // Passes the phantom's block to the frags that really drive the signals on its output pins. An
    // output without a signal or a single driver, or one driven by the phantom itself, is skipped;
    // a null block is passed on like any other.
    Qdh_PrimBlock* blk = phantom->get_orig_blk();
    for (std::int32_t i = 0; i < phantom->get_num_out_pins(); ++i) {
        MM_SIG* sig = phantom->get_out_pin_by_count(i)->get_sig();
        MM_PIN* driver = sig ? sig->get_single_drive_pin() : nullptr;
        if (driver && driver->get_frag() != phantom)
            nugget_->get_nugget(driver->get_frag())->set_orig_blk(blk);
    }
}

MM_ANNO* MM_CCT::get_clipped_anno() const {
    return nugget_->get_clipped_anno();
}

void MM_CCT::set_no_clip(MM_SIG* sig) {
    MM_SIG_NUGGET* sig_nugget = nugget_->get_nugget(sig);
    // Simulating from a signal can reach far into the circuit, so it runs only when the flag
    // really changes.
    if (sig_nugget->no_clip())
        return;
    sig_nugget->set_no_clip();
    simulate_from_sig(sig);
}

// ---- MM_CCT: walks and lookup

MM_FRAG* MM_CCT::get_first_phantom(PLIST_ITER& it) const {
    return static_cast<MM_FRAG*>(phantoms_->first(it));
}

MM_FRAG* MM_CCT::get_next_phantom(PLIST_ITER& it) const {
    return static_cast<MM_FRAG*>(phantoms_->next(it));
}

// Push the iterator before get_first_bufinv and pop it when the walk ends. While it is pushed,
// remove_bufinv can leave holes but cannot squeeze them out.
void MM_CCT::push_bufinv_iter(PLIST_ITER& it) const {
    nugget_->get_bufinvs()->push_iter(it);
}
void MM_CCT::pop_bufinv_iter(PLIST_ITER& it) const {
    nugget_->get_bufinvs()->pop_iter(it);
}

MM_FRAG* MM_CCT::get_first_bufinv(PLIST_ITER& it) const {
    return static_cast<MM_FRAG*>(nugget_->get_bufinvs()->first(it));
}

MM_FRAG* MM_CCT::get_next_bufinv(PLIST_ITER& it) const {
    return static_cast<MM_FRAG*>(nugget_->get_bufinvs()->next(it));
}

std::int32_t MM_CCT::get_num_bufinvs() const {
    // Counts live entries only, not the holes that removals leave behind.
    return nugget_->get_bufinvs()->get_num_live();
}

void MM_CCT::push_anno_iter(PLIST_ITER& it) const {
    nugget_->get_annos()->push_anno_iter(it);
}
void MM_CCT::pop_anno_iter(PLIST_ITER& it) const {
    nugget_->get_annos()->pop_anno_iter(it);
}

MM_ANNO* MM_CCT::get_first_anno(PLIST_ITER& it) const {
    return nugget_->get_annos()->get_first_anno(it);
}

MM_ANNO* MM_CCT::get_next_anno(PLIST_ITER& it) const {
    return nugget_->get_annos()->get_next_anno(it);
}

MM_FRAG* MM_CCT::find_frag_by_tag(std::int32_t tag) const {
    return nugget_->get_frag_tag_hash()->find(tag);
}

MM_SIG* MM_CCT::find_sig_by_tag(std::int32_t tag) const {
    return nugget_->find_sig_by_tag(tag);
}

MM_SIG* MM_CCT::find_sig_by_name(const char* name) const {
    return nugget_->find_sig_by_name(name);
}

MM_FRAG* MM_CCT::find_frag_by_name(const char* name) const {
    MM_XREF* xref = nugget_->get_xref_cache()->find_xref(name);
    // A record may exist for the name because a signal has it; its frag slot is then empty and the
    // result is null.
    return xref ? xref->get_frag() : nullptr;
}

Qdh_MapCorr* MM_CCT::get_corr_mgr() const {
    return nugget_->get_corr_mgr();
}
Qdh_PrimDesign* MM_CCT::get_lnd() const {
    return nugget_->get_lnd();
}
MM_CCT_NUGGET* MM_CCT::get_nugget(MM_CCT* cct) const {
    return nugget_->get_nugget(cct);
}
MM_FRAG_NUGGET* MM_CCT::get_nugget(MM_FRAG* frag) const {
    return nugget_->get_nugget(frag);
}
MM_SIG_NUGGET* MM_CCT::get_nugget(MM_SIG* sig) const {
    return nugget_->get_nugget(sig);
}
MM_PIN_NUGGET* MM_CCT::get_nugget(MM_PIN* pin) const {
    return nugget_->get_nugget(pin);
}

void MM_CCT::assert_factory(MM_FACTORY* factory) const {
    nugget_->assert_factory(factory);
}

// ---- MM_CCT_NUGGET: construction and destruction

void MM_CCT_NUGGET::init_owned() {
    bufinvs_ = new PLIST(LIST_CAPACITY);
    bufinvs_->enable_index(); // simulation takes frags off wherever they are
    bufinvs_->lock_iter(bufinv_lock_);
    annos_ = new MM_ANNO_LIST(LIST_CAPACITY);
    xref_cache_ = new MM_XREF_CACHE();
    frag_tag_hash_ = new MM_FRAG_TAG_HASH(REGISTRY_BUCKETS);
    sig_tag_hash_ = new MM_SIG_TAG_HASH(REGISTRY_BUCKETS);
    // The factory gets to see the circuit only once every table above exists; the destructor
    // unlinks it again.
    if (factory_)
        factory_->link_cct(this);
}

// The member lists stay the property of the MM_CCT. Their pointers are only borrowed here, which
// is why the destructor does not delete them.
MM_CCT_NUGGET::MM_CCT_NUGGET(MM_CCT_PROXY* proxy, MM_FACTORY* factory)
    : sigs_(proxy->get_sigs()), frags_(proxy->get_frags()), phantoms_(proxy->get_phantoms()),
      proxy_(proxy), factory_(factory) {
    init_owned();
}

// corr_mgr_ is left out of what is shared: each nugget deletes its own, and a shared one would be
// deleted twice.
MM_CCT_NUGGET::MM_CCT_NUGGET(MM_CCT_PROXY* proxy, MM_CCT_NUGGET* other)
    : sigs_(proxy->get_sigs()), frags_(proxy->get_frags()), phantoms_(proxy->get_phantoms()),
      proxy_(proxy), factory_(other->factory_), lnd_(other->lnd_) {
    init_owned();
}

MM_CCT_NUGGET::~MM_CCT_NUGGET() {
    delete_ts_annotator();
    delete ts_builder_;
    delete_ts_design();
    // The lock taken in init_owned is released before the list it refers to is emptied and
    // deleted.
    bufinvs_->unlock_iter(bufinv_lock_);
    bufinvs_->remove_all();
    delete bufinvs_;
    delete annos_;
    delete xref_cache_;
    delete frag_tag_hash_;
    delete sig_tag_hash_;
    delete corr_mgr_;
    if (factory_)
        factory_->unlink_cct(this);
    // What the import opened goes last: the annotations pointed into the context's clients.
    // The transaction commits as it goes.
    if (own_txn_ && own_txn_ == qdm_txn_)
        delete own_txn_;
    delete own_context_;
}

// ---- MM_CCT_NUGGET: membership

// The lock makes every removal a hole found through the index, where a list without
// holes would shift half of itself; the holes go once they outnumber the live entries.
void MM_CCT_NUGGET::remove_bufinv(MM_FRAG* frag) {
    bufinvs_->remove_first(frag);
    // With 100 live entries the list is squeezed once it holds 357 holes, and with none live at
    // 257. The share that grows with the live count spreads the cost of squeezing over many
    // removals; the fixed part spares short lists from being squeezed again and again.
    if (bufinvs_->get_num_holes() <= bufinvs_->get_num_live() + LIST_CAPACITY)
        return;
    // The lasting lock counts as a walk in progress, so it has to come off for the pop to squeeze,
    // and goes back on afterwards.
    bufinvs_->unlock_iter(bufinv_lock_);
    PLIST_ITER it;
    bufinvs_->push_iter(it); // popping squeezes the holes out unless a walk is in progress
    bufinvs_->pop_iter(it);
    bufinvs_->lock_iter(bufinv_lock_);
}

MM_SIG* MM_CCT_NUGGET::create_sig(const char* name) {
    // A record found here may already belong to a frag of that name, which is allowed; only an
    // existing signal is an error.
    MM_XREF* xref = xref_cache_->find_create_xref(name);
    if (xref->get_sig())
        KOR_MSG->issueFatal(2,
                            "attempt to create_sig name %s which already exists in xref_cache.\n",
                            text_or_null(name));
    // This overload only builds the signal. add_sig does the registering, and it insists that the
    // record's signal slot is still empty.
    MM_SIG* sig = create_sig(sig_tag_hash_->get_next_tag(), xref);
    add_sig(sig);
    return sig;
}

MM_SIG* MM_CCT_NUGGET::find_create_sig_by_name(const char* name) {
    // Unlike create_sig, a name that already has a signal is no error here: that signal is
    // returned unchanged.
    MM_SIG* sig = find_sig_by_name(name);
    return sig ? sig : create_sig(name);
}

void MM_CCT_NUGGET::add_sig(MM_SIG* sig) {
    // Shared by create_sig and read_sigs. The signal must already carry its tag and its name
    // record.
    MM_SIG_NUGGET* sig_nugget = get_nugget(sig);
    MM_XREF* xref = sig_nugget->get_xref();
    if (xref->get_sig())
        KOR_MSG->issueFatal(2, "attempt to add_sig %s which already exists in xref_cache.\n",
                            text_or_null(sig->get_name()));
    // The index must match the position in sigs_; sort_sigs renews it after a reorder.
    sig_nugget->set_idx(sigs_->append(sig, MEMBER_STEP));
    xref->set_sig(sig);
    sig_tag_hash_->add(sig);
}

void MM_CCT_NUGGET::add_phantom(MM_FRAG* phantom) {
    MM_XREF* xref = get_nugget(phantom)->get_xref();
    if (!xref)
        KOR_MSG->issueFatal(2, "attempt to add NULL phantom.\n");
    // Phantoms use the same name slot and tag table as ordinary frags, so a phantom and a frag
    // cannot have the same name.
    if (xref->get_frag())
        KOR_MSG->issueFatal(2, "phantom named %s already exists.\n",
                            text_or_null(phantom->get_name()));
    xref->set_frag(phantom);
    frag_tag_hash_->add(phantom);
    if (!phantom->is_phantom())
        KOR_MSG->issueFatal(2, "attempt to add_phantom for non-phantom frag %s.\n",
                            text_or_null(phantom->get_name()));
    // Phantoms live in a list of their own, so walks over the circuit's frags do not meet them. No
    // index is stored for them, and remove_phantom searches the list instead.
    phantoms_->append(phantom, PHANTOM_STEP);
}

void MM_CCT_NUGGET::unlink_phantom(MM_FRAG* phantom) {
    // Leaves the phantom in phantoms_ and in the tag table: remove_phantom takes it out of both,
    // while the circuit's destructor drops them whole.
    if (!phantom->is_phantom())
        KOR_MSG->issueFatal(2, "remove_phantom, called for non-phantom frag %s.\n",
                            text_or_null(phantom->get_name()));
    MM_XREF* xref = get_nugget(phantom)->get_xref();
    if (!xref)
        KOR_MSG->issueFatal(2, "remove_phantom, phantom has NULL xref.\n");
    xref->set_frag(nullptr);
    disconnect_frag_pins(phantom);
}

void MM_CCT_NUGGET::add_anno(MM_ANNO* anno) {
    if (!anno)
        KOR_MSG->issueFatal(2, "add NULL anno.\n");
    annos_->add_anno(anno);
}

// ---- MM_CCT_NUGGET: lookup and checks

MM_SIG* MM_CCT_NUGGET::find_sig_by_tag(std::int32_t tag) const {
    return sig_tag_hash_->find(tag);
}

MM_SIG* MM_CCT_NUGGET::find_sig_by_name(const char* name) const {
    MM_XREF* xref = xref_cache_->find_xref(name);
    return xref ? xref->get_sig() : nullptr;
}

std::int32_t MM_CCT_NUGGET::get_max_frag_tag() const {
    return frag_tag_hash_->get_max_tag();
}
std::int32_t MM_CCT_NUGGET::get_max_sig_tag() const {
    return sig_tag_hash_->get_max_tag();
}

void MM_CCT_NUGGET::assert_cct(MM_CCT* cct) const {
    if (cct != get_cct())
        KOR_MSG->issueFatal(2, "assert_cct() failed.\n");
}

void MM_CCT_NUGGET::assert_factory(MM_FACTORY* factory) const {
    // Compares pointers only, so null passes for a circuit that has no factory.
    if (factory != factory_)
        KOR_MSG->issueFatal(2, "assert_factory failed.\n");
}

// ---- temporary names

// The owners moved into a new record all take it: a signal and a frag often share a name.
void MM_CCT_NUGGET::fix_owner_xref(MM_SIG* sig) {
    MM_SIG_NUGGET* sig_nugget = get_nugget(sig);
    MM_XREF* fixed = xref_cache_->fix_deferred_xref(sig_nugget->get_xref());
    // The same record coming back means that no owner has to be pointed elsewhere.
    if (fixed == sig_nugget->get_xref())
        return;
    sig_nugget->set_xref(fixed);
    // Without this the frag of the same name would keep pointing at the old record. When the frag
    // loop later reaches it, it already holds the fixed one.
    if (MM_FRAG* frag = fixed->get_frag())
        get_nugget(frag)->set_xref(fixed);
}

void MM_CCT_NUGGET::fix_owner_xref(MM_FRAG* frag) {
    // Mirror of the signal overload, which matters for frags whose name no signal shares.
    MM_FRAG_NUGGET* frag_nugget = get_nugget(frag);
    MM_XREF* fixed = xref_cache_->fix_deferred_xref(frag_nugget->get_xref());
    if (fixed == frag_nugget->get_xref())
        return;
    frag_nugget->set_xref(fixed);
    if (MM_SIG* sig = fixed->get_sig())
        get_nugget(sig)->set_xref(fixed);
}

void MM_CCT_NUGGET::fix_deferred_xrefs() {
    // Stops once every temporary the table made is fixed; names from the design that
    // hold a blank are fixed on the way but are not counted.
    auto all_fixed = [this] {
        return xref_cache_->get_num_fixed_table_temporaries() == xref_cache_->get_num_deferred();
    };
    for (MM_SIG* sig : mm_sigs(get_cct())) {
        fix_owner_xref(sig);
        if (all_fixed())
            break;
    }
    // Runs even if the signals already settled everything: the test comes after each step, so at
    // least the first frag is still looked at before the loop stops.
    for (MM_FRAG* frag : mm_frags(get_cct())) {
        fix_owner_xref(frag);
        if (all_fixed())
            break;
    }
}

// ---- MM_CCT: sorting

// Squeezes the holes out of a locked member list and sorts it; the lock goes back to the
// bottom of the iterator stack.
static void sort_locked(PLIST* list, PLIST_ITER& lock, int (*cmp)(const void*, const void*)) {
    // No walk over the list may be in progress: another pushed iterator would keep the holes in
    // place, and the sort would move entries under it.
    list->unlock_iter(lock);
    PLIST_ITER it;
    list->push_iter(it);
    list->pop_iter(it);
    list->sort(cmp);
    list->lock_iter(lock);
}

void MM_CCT::sort_sigs(int (*cmp)(const void*, const void*)) {
    sort_locked(sigs_, sig_lock_, cmp);
    // After the squeeze the entries fill slots 0 to n-1, so position and index agree again. A
    // signal that was in slot 7 and sorts first now gets index 0.
    for (std::int32_t i = 0; i < sigs_->get_num_busy(); ++i)
        nugget_->get_nugget(static_cast<MM_SIG*>(sigs_->get_by_idx(i)))->set_idx(i);
}

void MM_CCT::sort_frags(int (*cmp)(const void*, const void*)) {
    sort_locked(frags_, frag_lock_, cmp);
    for (std::int32_t i = 0; i < frags_->get_num_busy(); ++i)
        nugget_->get_nugget(static_cast<MM_FRAG*>(frags_->get_by_idx(i)))->set_idx(i);
}

// ---- MM_CCT: phantom frags

MM_FRAG* MM_CCT::add_phantom(const char* name, unsigned short num_in, unsigned short num_out) {
    MM_XREF* xref = nugget_->get_xref_cache()->find_create_xref(name);
    if (xref->get_frag())
        KOR_MSG->issueFatal(2, "add_phantom name collision.\n");
    // The new phantom belongs to no circuit yet; the steps below give it a tag and a name record,
    // and then a place in the lists.
    MM_FRAG* phantom = create_phantom_frag(num_in, num_out);
    // The tag has to be set before the nugget's add_phantom, which files the phantom under it. If
    // the largest frag tag is 41, the phantom gets 42.
    nugget_->set_frag_tag(phantom, get_max_frag_tag() + 1);
    nugget_->get_nugget(phantom)->set_xref(xref);
    nugget_->add_phantom(phantom);
    return phantom;
}

void MM_CCT::connect_phantom_pin(MM_PIN* pin, MM_SIG* sig) {
    MM_FRAG* frag = pin->get_frag();
    if (!frag->is_phantom())
        KOR_MSG->issueFatal(2, "Frag %s is not a phantom frag.\n", text_or_null(frag->get_name()));
    // A null signal leaves the pin as it is; it does not disconnect it.
    if (sig)
        nugget_->connect(pin, sig);
}

void MM_CCT::disconnect_phantom_pin(MM_PIN* pin) {
    MM_FRAG* frag = pin->get_frag();
    if (!frag->is_phantom())
        KOR_MSG->issueFatal(2, "Frag %s is not a phantom frag.\n", text_or_null(frag->get_name()));
    // A pin that is already free is accepted and nothing happens.
    if (pin->get_sig())
        nugget_->disconnect(pin);
}

MM_FRAG* MM_CCT::create_phantom_frag(unsigned short num_in, unsigned short num_out) {
    return MM_CCT_PROXY::create_frag(new MM_LUTMAP_NUGGET(num_in, num_out));
}

// ---- MM_CCT: pin locks

signed char MM_CCT::can_add_pinlock(MM_PIN* pin, const char* lock) const {
    MM_FACTORY* factory = nugget_->get_factory();
    // Three cases need no judging: nothing to add, nothing on the pin to clash with, or no factory
    // to ask.
    if (!lock || !pin->get_pinlock() || !factory)
        return 1;
    // A null combination is the factory's way of saying that the two locks exclude each other.
    return factory->combine_pinlocks(pin->get_pinlock(), lock) != nullptr;
}

// Without a factory nothing can judge two locks: the pin takes the new one, as
// can_add_pinlock promises.
bool MM_CCT::add_pinlock(MM_PIN* pin, const char* lock) {
    // Adding no lock succeeds and keeps whatever lock the pin has.
    if (!lock)
        return true;
    MM_PIN_NUGGET* pin_nugget = nugget_->get_nugget(pin);
    MM_FACTORY* factory = nugget_->get_factory();
    const char* old_lock = pin_nugget->get_pinlock();
    // The factory is asked only if the pin already has a lock. Otherwise the new text is used as
    // it stands, and without a factory it replaces the old lock.
    const char* combined = old_lock && factory ? factory->combine_pinlocks(old_lock, lock) : lock;
    // On a clash the pin keeps its old lock.
    if (!combined)
        return false;
    pin_nugget->set_pinlock(combined);
    return true;
}

// ---- MM_CCT: names

bool MM_CCT::rename_signal(MM_SIG* sig, const char* name) {
    if (!sig || !name)
        return false;
    MM_XREF_CACHE* cache = nugget_->get_xref_cache();
    MM_XREF* old_xref = cache->find_xref(sig->get_name());
    if (!old_xref)
        KOR_MSG->issueFatal(2, "Cannot find xref to sig %s.\n", text_or_null(sig->get_name()));
    // The old record is emptied before the new name is looked up. Renaming a signal to the name it
    // already has therefore finds the same record with a free slot and succeeds, where the check
    // below would otherwise refuse it.
    old_xref->set_sig(nullptr);
    MM_XREF* new_xref = cache->find_create_xref(name);
    if (!new_xref)
        KOR_MSG->issueFatal(2, "Unable to change signal name to %s.\n", name);
    if (new_xref->get_sig())
        KOR_MSG->issueFatal(2, "Unable to change signal name to %s, name already in database. \n",
                            name);
    // Record and signal must point at each other, so both sides are set. The old record stays in
    // the cache, still serving a frag of that name; tag and list position do not change.
    new_xref->set_sig(sig);
    nugget_->get_nugget(sig)->set_xref(new_xref);
    return true;
}

void MM_CCT::create_output_sig(MM_PIN* pin) {
    // A pin that already has a signal keeps it, so calling this again creates nothing more.
    if (pin->get_sig())
        return;
    // For a frag u1 and a pin O the name starts out as u1/O.
    const std::string base = std::string(text_or_null(pin->get_frag()->get_name())) + '/' +
                             text_or_null(pin->get_name());
    // Only signal names are tested, since a frag of the same name does not stand in the way of a
    // new signal.
    const std::string name =
        first_free_name(base, [this](const char* text) { return find_sig_by_name(text); });
    nugget_->connect(pin, nugget_->create_sig(name.c_str()));
}

// ---- MM_CCT: unattached frags

MM_FRAG* MM_CCT::create_lut_frag(unsigned short num_in, const char* eqn) {
    return MM_CCT_PROXY::create_frag(new MM_LUT_NUGGET(num_in, eqn));
}

MM_FRAG* MM_CCT::create_lut_frag(MM_BDD_FUNC* func) {
    return MM_CCT_PROXY::create_frag(new MM_LUT_NUGGET(func));
}

MM_FRAG* MM_CCT::create_model_frag(const char* model_name) {
    MM_MODEL* model = MM_MODEL::find_model(model_name);
    if (!model)
        KOR_MSG->issueFatal(2, "missing model.\n");
    MM_FRAG* frag = MM_CCT_PROXY::create_frag(new MM_RULE_NUGGET(model));
    // Copies the model's marks onto the frag's pins, where the inverter pushes and
    // can_insert_inverter test no_toggle before they invert a pin. Pins are matched by name, and a
    // model name without a pin is passed over.
    for (unsigned short i = 0; i < model->get_num_in(); ++i)
        if (model->no_toggle_in(i))
            if (MM_PIN* pin = frag->find_in_pin_by_name(model->get_in_name(i)))
                pin->set_no_toggle();
    for (unsigned short i = 0; i < model->get_num_out(); ++i)
        if (model->no_toggle_out(i))
            if (MM_PIN* pin = frag->find_out_pin_by_name(model->get_out_name(i)))
                pin->set_no_toggle();
    return frag;
}

// ---- MM_CCT: timing references

bool MM_CCT::push_tspecs_through_buffer(MM_SIG* sig) {
    MM_PIN* load = sig->get_single_load_pin();
    // Each refusal in this method comes before the first edit, so false means that nothing
    // changed.
    if (!load)
        return false;
    MM_FRAG* buffer = load->get_frag();
    if (buffer->get_num_in_pins() != 1 || buffer->get_num_out_pins() != 1)
        return false;
    // The frag is judged by its function and not by its type name: a one-input look-up table that
    // passes its input through counts, an inverter does not.
    MM_BDD_FUNC* func = nugget_->get_nugget(buffer)->get_equiv_func();
    MM_SIG* out = buffer->get_out_pin_by_count(0)->get_sig();
    if (!func || !func->is_buf() || !out)
        return false;
    // Copy first, then trim: together they move the references from the buffer's input signal to
    // its output signal, while the other order would leave nothing to copy.
    nugget_->copy_tsrefs(sig, out);
    nugget_->get_nugget(sig)->trim_all_tsrefs();
    return true;
}

// ---- MM_CCT_NUGGET: edits

void MM_CCT_NUGGET::merge_anno(MM_ANNO* from, MM_ANNO* to) {
    // Callers may pass an annotation without checking it: with none to merge, or the same one on
    // both sides, there is nothing to do.
    if (!from || from == to)
        return;
    if (!to)
        KOR_MSG->issueFatal(2, "merge_anno into NULL anno.\n");
    // The signal bound to the annotation being merged away lets go of it, so it does not keep
    // pointing there after the merge.
    if (MM_SIG* sig = from->get_bufinv_sig())
        get_nugget(sig)->set_anno(nullptr);
    // Only the frags that move need pointing at to; the others already do.
    const std::vector<MM_FRAG*> moved = mm_collect(mm_frags(from));
    // The list above has to be taken before this call, because afterwards the frags that moved
    // cannot be told from those that were there already.
    annos_->merge_anno(from, to);
    for (MM_FRAG* frag : moved)
        if (get_nugget(frag)->get_anno() != to)
            get_nugget(frag)->set_anno(to);
    // A signal's annotation must stay a BUFINV one: a merge that changed the kind unbinds it.
    MM_SIG* bound = to->get_bufinv_sig();
    // Signal and annotation point at each other, so both ends are cleared.
    if (bound && UT_STR::ICompare(to->get_type(), "BUFINV") != 0) {
        get_nugget(bound)->set_anno(nullptr);
        to->set_bufinv_sig(nullptr);
    }
}

// The pad's first input pin, else its first output pin; null for a pad without pins.
static MM_PIN* first_pad_pin(MM_FRAG* pad) {
    // A pad with both kinds of pins is judged by an input pin alone.
    if (pad->get_num_in_pins() > 0)
        return pad->get_in_pin_by_count(0);
    return pad->get_num_out_pins() > 0 ? pad->get_out_pin_by_count(0) : nullptr;
}

void MM_CCT_NUGGET::trim_dangle_pad_tsrefs() {
    for (MM_FRAG* pad : mm_frags(get_cct())) {
        MM_PIN* first = pad->is_pad() ? first_pad_pin(pad) : nullptr;
        if (!first)
            continue;
        // Only the first pin's signal decides. If some other frag drives or loads it, the pad is
        // in use and keeps its references; a pad alone on its signal, or with no signal at all,
        // loses them.
        MM_SIG* sig = first->get_sig();
        if (sig && (sig->has_other_driver(pad) || sig->has_other_load(pad)))
            continue;
        get_nugget(pad)->trim_all_tsrefs();
        for (std::int32_t i = 0; i < pad->get_num_in_pins(); ++i)
            get_nugget(pad->get_in_pin_by_count(i))->trim_all_tsrefs();
        for (std::int32_t i = 0; i < pad->get_num_out_pins(); ++i)
            get_nugget(pad->get_out_pin_by_count(i))->trim_all_tsrefs();
        // An unconnected pad gets this far without a signal.
        if (sig)
            get_nugget(sig)->trim_all_tsrefs();
    }
}

// ---- circuit text dump: the document

static const char DUMP_BANNER[] = "//////////////////////////////////////";

static void write_comment_line(MM_TOKEN_STREAM* ts, std::initializer_list<const char*> tokens) {
    ts->write_comment_open();
    for (const char* token : tokens)
        ts->write_token(token);
    ts->write_newline();
}

static void write_banner(MM_TOKEN_STREAM* ts) {
    write_comment_line(ts, {DUMP_BANNER, "//"});
}

// The keyword carries its opening parenthesis, which write_section_end closes. It must be spelt
// exactly as the token that the matching read method expects.
static void write_section_head(MM_TOKEN_STREAM* ts, const char* keyword) {
    write_banner(ts);
    ts->write_token(keyword);
    ts->write_newline();
    write_banner(ts);
    ts->write_newline();
}

static void write_section_end(MM_TOKEN_STREAM* ts) {
    ts->write_token(")");
    ts->write_newline();
}

void MM_CCT::write_mmm(MM_TOKEN_STREAM* ts, signed char with_models) const {
    // A fixed first line, so that dumps do not change from one build to the next.
    write_comment_line(ts, {KOR_UNIT, KOR_UNIT_REVISION});
    write_comment_line(ts, {".mmm", "created", "using", "basmm", "pslist", "unknown"});
    ts->write_newline();
    write_banner(ts);
    ts->write_token("MM_CCT(");
    ts->write_newline();
    write_banner(ts);
    ts->write_newline();
    if (with_models && MM_MODEL::get_num_models() > 0)
        MM_MODEL::write_models(ts);

    // The sections must stay in the order in which read_mmm asks for them.
    write_section_head(ts, "MM_CCT_SIGS(");
    for (MM_SIG* sig : mm_sigs(this))
        sig->write(ts);
    write_section_end(ts);

    write_section_head(ts, "MM_CCT_FRAGS(");
    for (MM_FRAG* frag : mm_frags(this))
        frag->write(ts);
    write_section_end(ts);
    ts->write_newline();

    // The section is left out when there are no phantoms, and read_phantoms accepts its absence.
    if (get_num_phantoms() > 0) {
        write_section_head(ts, "MM_CCT_PHANTOMS(");
        for (MM_FRAG* phantom : mm_phantoms(this))
            phantom->write(ts);
        write_section_end(ts);
        ts->write_newline();
    }

    nugget_->get_annos()->write(ts);
    // Closes the MM_CCT( opened at the top, after the annotations.
    write_section_end(ts);
    ts->flush();
}

// A name is written as one token exactly as stored: it must be one token when read back.
static bool is_dump_token(const char* name) {
    if (!name)
        return true; // written as "NULL"
    // An empty name would leave no token to read, and one that begins with // would look like a
    // comment. Further in it does no harm: a//b passes, while //a and "a b" are refused.
    if (!*name || UT_STR::NCompare(name, "//", 2) == 0)
        return false;
    for (const char* c = name; *c; ++c)
        if (UT_STR::IsSpace(*c))
            return false;
    return true;
}

static void check_dump_name(const char* kind, const char* name) {
    if (!is_dump_token(name))
        KOR_MSG->issueFatal(2,
                            "write_mmm - %s name \"%s\" cannot be written as one token; "
                            "nothing written.\n",
                            kind, name);
}

// Checks every name before a file is made, so that a refused dump leaves no file.
static void check_dump_names(const MM_CCT* cct) {
    for (MM_SIG* sig : mm_sigs(cct))
        check_dump_name("signal", sig->get_name());
    for (MM_FRAG* frag : mm_frags(cct))
        check_dump_name("frag", frag->get_name());
    for (MM_FRAG* phantom : mm_phantoms(cct))
        check_dump_name("phantom", phantom->get_name());
}

void MM_CCT::write_mmm(const char* file) const {
    check_dump_names(this);
    auto* ts = new MM_TOKEN_STREAM(UT_STREAM::NEW_FILE);
    if (!Port_File::open_whole(file, ts))
        KOR_MSG->issueFatal(
            2, "write_mmm - could not open output file %s - check write permissions.\n",
            text_or_null(file));
    write_mmm(ts, 1);
    // A dump cut short by a failed write must not pass for a whole one.
    if (!Port_File::close(ts))
        KOR_MSG->issueFatal(2, "write_mmm - could not write output file %s.\n", file);
    delete ts;
}

void MM_CCT::dump() const {
    // Does not go through check_dump_names, so a name with a blank is printed as it is and the
    // text need not be readable by read_mmm.
    auto* ts = new MM_TOKEN_STREAM();
    ts->write_newline();
    write_mmm(ts, 1);
    delete ts;
}

void MM_CCT::read_mmm(const char* file, Qdh_PrimDesign* design) {
    auto* ts = new MM_TOKEN_STREAM(UT_STREAM::READ);
    if (!Port_File::open(file, ts, 1))
        KOR_MSG->issueFatal(2, "could not open input file.\n");
    // The stream now belongs to the overload called here, which deletes it; deleting it in this
    // method as well would free it twice.
    read_mmm(ts, design);
}

void MM_CCT::read_mmm(const char* file, const char*) {
    // The second argument is ignored. The cast picks the overload, since a bare nullptr would fit
    // both the text and the design parameter.
    read_mmm(file, static_cast<Qdh_PrimDesign*>(nullptr));
}

// Each frag of an annotation of the list points back to it, and so does the signal a
// BUFINV annotation is bound to; the three singletons are not linked. A dump that
// gives a frag or a signal two annotations is refused: removing it would leave the
// other one pointing at it.
static void link_anno_frags(MM_CCT* cct) {
    // Sees every annotation in the circuit's list, not just those read last, so a frag that was
    // linked before the read would be refused as having two.
    for (MM_ANNO* anno : mm_annos(cct)) {
        for (MM_FRAG* frag : mm_frags(anno)) {
            if (cct->get_nugget(frag)->get_anno())
                KOR_MSG->issueFatal(2, "Frag with tag %d is in more than one anno.\n",
                                    frag->get_tag());
            cct->get_nugget(frag)->set_anno(anno);
        }
        if (MM_SIG* sig = anno->get_bufinv_sig()) {
            if (sig->get_anno())
                KOR_MSG->issueFatal(2, "Signal with tag %d is bound to more than one anno.\n",
                                    sig->get_tag());
            cct->get_nugget(sig)->set_anno(anno);
        }
    }
}

void MM_CCT::read_mmm(MM_TOKEN_STREAM* ts, Qdh_PrimDesign* design) {
    // Each match must meet its token in this order. The stream has to come from new, as it is
    // deleted at the end, and names in the dump must not clash with members the circuit already
    // has.
    ts->match_token("MM_CCT(");
    MM_MODEL::read_models(ts);
    nugget_->read_sigs(ts);
    nugget_->read_frags(ts);
    nugget_->read_phantoms(ts);
    nugget_->get_annos()->read(this, design, ts);
    // Runs after all annotations are read, because it needs the finished lists of frags and bound
    // signals.
    link_anno_frags(this);
    ts->match_token(")");
    delete ts;
}

// ---- circuit text dump: the sections of the circuit nugget

void MM_CCT_NUGGET::read_sigs(MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_CCT_SIGS(");
    // may_match_token takes the closing parenthesis when it meets it, so an empty section ends at
    // once without adding a signal.
    while (!ts->may_match_token(")"))
        add_sig(read_sig(ts));
}

void MM_CCT_NUGGET::read_frags(MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_CCT_FRAGS(");
    while (!ts->may_match_token(")"))
        add_frag(read_frag(ts));
}

void MM_CCT_NUGGET::read_phantoms(MM_TOKEN_STREAM* ts) {
    // If the next token is something else the section is absent, and the annotations are read
    // next.
    if (!ts->may_match_token("MM_CCT_PHANTOMS("))
        return;
    // Phantoms are read by the same routine as frags; add_phantom then rejects one that turns out
    // to be an ordinary frag.
    while (!ts->may_match_token(")"))
        add_phantom(read_frag(ts));
}
