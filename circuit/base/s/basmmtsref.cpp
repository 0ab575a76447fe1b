/*
 * Implements a reference that ties timing data to one frag, pin or sig, and the list in which a
 * holder keeps its references. Copying builds a candidate for the new holder and drops it when
 * isRedundant rejects it, so copyTo can return null. A holder creates its list on the first
 * add_tsref; until then walks yield nothing, while trim_tsref is fatal. Destroying the list trims
 * the references still in it.
 */
#include "basmmtsref.h"

#include <functional>

#include "basmmwalk.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmtsref";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmtsref_msg_init;

static const std::int32_t TSREF_CAPACITY = 4;
static const std::int32_t TSREF_STEP = 4;

MM_TSREF::MM_TSREF(MM_FRAG* frag) : frag_(frag) {}
MM_TSREF::MM_TSREF(MM_PIN* pin) : pin_(pin) {}
MM_TSREF::MM_TSREF(MM_SIG* sig) : sig_(sig) {}

bool MM_TSREF::isEqual(Tmd_Ref* other) {
    auto* ref = dynamic_cast<MM_TSREF*>(other);
    return ref && ref->frag_ == frag_ && ref->pin_ == pin_ && ref->sig_ == sig_;
}

// Hashes the same three pointers that isEqual compares, so equal references get equal keys.
std::size_t MM_TSREF::getHashKey() const {
    std::size_t key = std::hash<const void*>()(frag_);
    key = key * 31 + std::hash<const void*>()(pin_);
    return key * 31 + std::hash<const void*>()(sig_);
}

// The sig case is the fallback, so a reference with neither frag nor pin reports NETWORK without
// sig_ being looked at.
Tmd_HolderKind MM_TSREF::getHolderKind() const {
    return frag_ ? Tmd_HolderKind::BLOCK : pin_ ? Tmd_HolderKind::PIN : Tmd_HolderKind::NETWORK;
}

// Takes ownership of candidate: a redundant one is deleted here and null is returned, so callers
// must test the result before adding it to a holder.
MM_TSREF* MM_TSREF::join_or_drop(MM_TSREF* candidate) {
    if (isRedundant(candidate)) {
        delete candidate;
        return nullptr;
    }
    Tmd_Ref::copyTo(candidate);
    return candidate;
}

MM_TSREF* MM_TSREF::copyTo(MM_FRAG* to) {
    return join_or_drop(new MM_TSREF(to));
}
MM_TSREF* MM_TSREF::copyTo(MM_PIN* to) {
    return join_or_drop(new MM_TSREF(to));
}
MM_TSREF* MM_TSREF::copyTo(MM_SIG* to) {
    return join_or_drop(new MM_TSREF(to));
}

MM_TSREF_LIST::MM_TSREF_LIST(std::int32_t capacity) : PLIST(capacity) {}

MM_TSREF_LIST::~MM_TSREF_LIST() {
    for (MM_TSREF* ref : mm_tsrefs(this))
        ref->trim();
}

MM_TSREF* MM_TSREF_LIST::get_tsref_by_count(std::int32_t n) const {
    return static_cast<MM_TSREF*>(get_by_counting(n));
}

void MM_TSREF_LIST::add_tsref(MM_TSREF* ref) {
    append(ref, TSREF_STEP);
}

void MM_TSREF_LIST::trim_tsref(MM_TSREF* ref) {
    ref->trim();
    remove_first(ref);
}

void MM_TSREF_HOLDER::add_tsref(MM_TSREF* ref) {
    if (!tsrefs_)
        tsrefs_ = new MM_TSREF_LIST(TSREF_CAPACITY);
    tsrefs_->add_tsref(ref);
}

void MM_TSREF_HOLDER::trim_tsref(MM_TSREF* ref) {
    if (!tsrefs_)
        KOR_MSG->issueFatal(2, "can't trim NULL tsrefs_.\n");
    tsrefs_->trim_tsref(ref);
}

void MM_TSREF_HOLDER::orphan_all_tsrefs() {
    if (tsrefs_)
        tsrefs_->orphan_all_tsrefs();
}

void MM_TSREF_HOLDER::trim_all_tsrefs() {
    // The list destructor trims the references; the null pointer lets a later add_tsref start a
    // new list.
    delete tsrefs_;
    tsrefs_ = nullptr;
}

void MM_TSREF_HOLDER::push_tsref_iter(PLIST_ITER& it) const {
    if (tsrefs_)
        tsrefs_->push_tsref_iter(it);
}

void MM_TSREF_HOLDER::pop_tsref_iter(PLIST_ITER& it) const {
    if (tsrefs_)
        tsrefs_->pop_tsref_iter(it);
}

MM_TSREF* MM_TSREF_HOLDER::get_first_tsref(PLIST_ITER& it) const {
    return tsrefs_ ? tsrefs_->get_first_tsref(it) : nullptr;
}

MM_TSREF* MM_TSREF_HOLDER::get_next_tsref(PLIST_ITER& it) const {
    return tsrefs_ ? tsrefs_->get_next_tsref(it) : nullptr;
}
