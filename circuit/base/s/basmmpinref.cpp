/*
 * Keeps the references that tie a pin to logical pins, each a block tag, a pin index and an
 * inversion flag, in a list that owns them. Searches and changes turn a block into its tag first
 * and then compare tag and index. The text form is a bracketed list with one reference to a line.
 */
#include "basmmpinref.h"

#include "basmmtoken.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "qdh/qdh_tagmgr.h"

static Port_MsgDispatcherInit basmmpinref_msg_init;

static const std::int32_t PINREF_CAPACITY = 4;
// A full list of 4 counts 8 slots after the fifth reference.
static const std::int32_t PINREF_STEP = 4;

MM_PINREF_LIST::~MM_PINREF_LIST() {
    // Removal can leave null slots among the busy ones; deleting null does nothing.
    for (std::int32_t i = 0; i < get_num_busy(); ++i)
        delete static_cast<MM_PINREF*>(get_by_idx(i));
}

void MM_PINREF_LIST::add_pinref(std::uint32_t logblk_tag, unsigned short lndpin_idx,
                                signed char phys_inv) {
    auto* ref = new MM_PINREF(logblk_tag, lndpin_idx);
    if (phys_inv)
        ref->toggle_phys_inv();
    add_pinref(ref);
}

void MM_PINREF_LIST::add_pinref(MM_PINREF* ref) {
    append(ref, PINREF_STEP);
}

void MM_PINREF_LIST::toggle_phys_inv() {
    for (MM_PINREF* ref : mm_pinrefs(this))
        ref->toggle_phys_inv();
}

MM_PINREF* MM_PINREF_LIST::get_single_pinref() const {
    // Counts live entries, because slot 0 may be a hole while a walk is under way. None and
    // several both give null.
    return get_num_pinrefs() == 1 ? static_cast<MM_PINREF*>(get_by_counting(0)) : nullptr;
}

MM_PINREF* MM_PINREF_LIST::find_pinref(const Qdm_Block* blk, unsigned short idx) const {
    const auto tag = static_cast<std::uint32_t>(Qdh_TagManager::GetTag(blk));
    return mm_find(mm_pinrefs(this), [&](MM_PINREF* ref) {
        return ref->get_logblk_tag() == tag && ref->get_lndpin_idx() == idx;
    });
}

// Changes every matching reference in place and merges nothing: if the target pair is already
// listed, both entries stay.
void MM_PINREF_LIST::modify_pinrefs(const Qdm_Block* from, unsigned short from_idx,
                                    const Qdm_Block* to, unsigned short to_idx) {
    const auto from_tag = static_cast<std::uint32_t>(Qdh_TagManager::GetTag(from));
    const auto to_tag = static_cast<std::uint32_t>(Qdh_TagManager::GetTag(to));
    for (MM_PINREF* ref : mm_pinrefs(this))
        if (ref->get_logblk_tag() == from_tag && ref->get_lndpin_idx() == from_idx)
            ref->modify(to_tag, to_idx);
}

// ---- circuit text dump

void MM_PINREF::write(MM_TOKEN_STREAM* ts) const {
    // Block tags are unsigned; the dump keeps their 32 bits in a signed number.
    ts->write_long(static_cast<std::int32_t>(logblk_tag_));
    ts->write_long(lndpin_idx_);
    if (phys_inv_)
        ts->write_token("phys_inv");
}

MM_PINREF* MM_PINREF::read(MM_TOKEN_STREAM* ts) {
    // Undoes the cast in write: tag 4294967295 is written as -1 and comes back unchanged.
    auto logblk_tag = static_cast<std::uint32_t>(ts->get_long());
    unsigned short lndpin_idx = ts->get_ushort("logical pin index");
    auto* ref = new MM_PINREF(logblk_tag, lndpin_idx);
    if (ts->may_match_token("phys_inv"))
        ref->toggle_phys_inv();
    return ref;
}

void MM_PINREF_LIST::write(MM_TOKEN_STREAM* ts) const {
    ts->write_indent(3);
    ts->write_token("MM_PINREFS(");
    ts->write_newline();
    for (MM_PINREF* ref : mm_pinrefs(this)) {
        ts->write_indent(4);
        ref->write(ts);
        ts->write_newline();
    }
    ts->write_indent(3);
    ts->write_token(")");
    ts->write_newline();
}

MM_PINREF_LIST* MM_PINREF_LIST::read(MM_TOKEN_STREAM* ts) {
    // Nothing is consumed when the opening token is absent, which is how a pin without references
    // is written.
    if (!ts->may_match_token("MM_PINREFS("))
        return nullptr;
    auto* list = new MM_PINREF_LIST(PINREF_CAPACITY);
    // Brackets with nothing between them give an empty list, not null.
    while (!ts->may_match_token(")"))
        list->add_pinref(MM_PINREF::read(ts));
    return list;
}
