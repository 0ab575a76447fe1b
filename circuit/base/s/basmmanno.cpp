/*
 * Records which frags and primitive blocks belong together, merges such groups, and saves and
 * restores them in the circuit text dump. An annotation list owns its ordinary annotations in
 * indexed slots, and beside them three singletons that are made on first request. Types are
 * interned strings, so most type tests compare pointers. The dump stores frags, blocks and signals
 * as tags; reading looks them up again, so the circuit must already hold its frags and signals
 * when the list is read.
 */
#include "basmmanno.h"

#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmsig.h"
#include "basmmtmgr.h"
#include "basmmtoken.h"
#include "basmmtype.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmanno";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmanno_msg_init;

static const std::int32_t ANNO_CAPACITY = 4;
static const std::int32_t ANNO_STEP = 16;

// Equal texts must yield the same pointer, because the type tests below use == on the result; a
// bare literal would not be a valid operand there.
static const char* interned(const char* text) {
    return MM_TYPE_CACHE::find_create_type(text);
}

// ---- MM_ANNO

MM_ANNO::MM_ANNO(const char* type)
    : type_(interned(type)), frags_(ANNO_CAPACITY), logblks_(ANNO_CAPACITY) {
    // Large groups lose their frags and blocks one by one: find them without a scan.
    frags_.enable_index();
    logblks_.enable_index();
}

// The block may be null, the frag is added unconditionally. The type "default" stands for exactly
// one frag: is_frag_anno is fatal on any other count.
MM_ANNO::MM_ANNO(MM_FRAG* frag, Qdh_PrimBlock* blk) : MM_ANNO("default") {
    add_frag(frag);
    if (blk)
        add_logblk(blk);
}

MM_ANNO::MM_ANNO(signed char rep) : MM_ANNO(rep ? "GROUP_REP" : "GROUP") {}

MM_ANNO::MM_ANNO(MM_SIG* sig) : MM_ANNO("BUFINV") {
    bufinv_sig_ = sig;
}

void MM_ANNO::set_type(const char* type) {
    type_ = interned(type);
}

// Records the annotation's side only. The frag's own link, which MM_ANNO_LIST::remove_frag
// follows, is not set here.
void MM_ANNO::add_frag(MM_FRAG* frag) {
    frags_.append(frag, ANNO_STEP);
}
void MM_ANNO::add_logblk(Qdh_PrimBlock* blk) {
    logblks_.append(blk, ANNO_STEP);
}

Qdh_PrimBlock* MM_ANNO::get_first_logblk(PLIST_ITER& it) const {
    return static_cast<Qdh_PrimBlock*>(logblks_.first(it));
}

Qdh_PrimBlock* MM_ANNO::get_next_logblk(PLIST_ITER& it) const {
    return static_cast<Qdh_PrimBlock*>(logblks_.next(it));
}

MM_FRAG* MM_ANNO::get_single_frag() const {
    return get_num_frags() == 1 ? static_cast<MM_FRAG*>(frags_.get_by_counting(0)) : nullptr;
}

Qdh_PrimBlock* MM_ANNO::get_root_logblk() const {
    return static_cast<Qdh_PrimBlock*>(logblks_.get_by_counting(0));
}

signed char MM_ANNO::is_frag_anno() const {
    // Interned once, on the first call; later calls cost a pointer comparison.
    static const char* const frag_type = interned("default");
    if (type_ != frag_type)
        return 0;
    if (get_num_frags() != 1)
        KOR_MSG->issueFatal(2, "Expected anno object to have only 1 frag.\n");
    return 1;
}

signed char MM_ANNO::is_group_anno() const {
    static const char* const group = interned("GROUP");
    static const char* const group_rep = interned("GROUP_REP");
    if (type_ != group && type_ != group_rep)
        return 0;
    // An empty group is treated as a broken circuit, not as a "no", so a group must not be queried
    // after losing its last frag.
    if (get_num_frags() == 0)
        KOR_MSG->issueFatal(2, "Anno group has zero frags.\n");
    return 1;
}

signed char MM_ANNO::is_sig_anno() const {
    // The signal decides, not the type: a BUFINV annotation without a signal answers 0, while a
    // signal under another type is fatal.
    if (!bufinv_sig_)
        return 0;
    if (type_ != interned("BUFINV"))
        KOR_MSG->issueFatal(2, "Anno type expected to be BUFINV.\n");
    return 1;
}

// ---- MM_ANNO_LIST

MM_ANNO_LIST::MM_ANNO_LIST(std::int32_t capacity) : PLIST(capacity) {
    // Held until the destructor releases it. Annotations remember the slot index they got from
    // append, and removal and merging rely on that index staying valid.
    lock_iter(lock_);
}

MM_ANNO_LIST::~MM_ANNO_LIST() {
    for (std::int32_t i = 0; i < get_num_busy(); ++i)
        delete static_cast<MM_ANNO*>(get_by_idx(i));
    // The singletons sit outside the slots, so the loop above does not reach them. One that was
    // never requested is null, and deleting null does nothing.
    delete clipped_;
    delete constant_;
    delete removed_;
    unlock_iter(lock_);
}

MM_ANNO* MM_ANNO_LIST::get_anno_by_count(std::int32_t n) const {
    return static_cast<MM_ANNO*>(get_by_counting(n));
}

void MM_ANNO_LIST::add_anno(MM_ANNO* anno) {
    // The index lets remove_anno and merge_anno go straight to the slot. An annotation holds one
    // index, so it can be in one list at a time.
    anno->set_idx(append(anno, ANNO_STEP));
}

void MM_ANNO_LIST::remove_anno(MM_ANNO* anno) {
    // Only unlinks; deleting the annotation is left to the caller, as merge_anno does.
    remove_by_idx(anno, anno->get_idx());
}

void MM_ANNO_LIST::remove_frag(MM_FRAG* frag) {
    if (MM_ANNO* anno = frag->get_anno())
        anno->remove_frag(frag);
}

// The slot is passed by reference so that the first call fills the member itself. The object
// starts as "GROUP" and gets its real type right after, and again on every later call.
MM_ANNO* MM_ANNO_LIST::get_singleton(MM_ANNO*& slot, const char* type) {
    if (!slot)
        slot = new MM_ANNO(static_cast<signed char>(0));
    slot->set_type(type);
    return slot;
}

MM_ANNO* MM_ANNO_LIST::get_clipped_anno() {
    return get_singleton(clipped_, "CLIPPED");
}
MM_ANNO* MM_ANNO_LIST::get_constant_anno() {
    return get_singleton(constant_, "CONSTANT");
}
MM_ANNO* MM_ANNO_LIST::get_removed_anno() {
    return get_singleton(removed_, "REMOVED");
}

bool MM_ANNO_LIST::is_singleton(const MM_ANNO* anno) const {
    // The null test comes first because a singleton not yet made is null too and would otherwise
    // match a null argument.
    return anno && (anno == clipped_ || anno == constant_ || anno == removed_);
}

void MM_ANNO_LIST::merge_anno(MM_ANNO* from, MM_ANNO* to) {
    if (from == to)
        return;
    // Only an annotation of the list can be merged away: the singletons stay for the
    // circuit's life, and an annotation outside the list has no slot to clear.
    if (is_singleton(from) || get_by_idx(from->get_idx()) != from)
        KOR_MSG->issueFatal(2, "merge_anno, from anno is not in the anno list.\n");
    // A singleton keeps its type: the getters and the dump rely on it.
    if (!is_singleton(to)) {
        // The strongest type wins: GROUP_REP, then GROUP, then whatever the target had. Merging
        // GROUP into GROUP_REP stops at the second test, which keeps the third from lowering the
        // target to GROUP; merging "default" into GROUP changes nothing.
        if (UT_STR::ICompare(from->get_type(), "GROUP_REP") == 0)
            to->set_type("GROUP_REP");
        else if (UT_STR::ICompare(to->get_type(), "GROUP_REP") == 0)
            to->set_type("GROUP_REP");
        else if (UT_STR::ICompare(from->get_type(), "GROUP") == 0)
            to->set_type("GROUP");
    }
    for (MM_FRAG* frag : mm_frags(from))
        to->add_frag(frag);
    for (Qdh_PrimBlock* blk : mm_logblks(from))
        to->add_logblk(blk);
    // The slot is cleared before the delete; otherwise the list's destructor would delete the same
    // annotation again.
    remove_anno(from);
    delete from;
}

// ---- circuit text dump

void MM_ANNO::write(MM_TOKEN_STREAM* ts) const {
    // The section order is fixed, since read expects type, frags, blocks and then the optional
    // signal. Empty frag and block sections are still written, because their readers require the
    // opening token.
    ts->write_indent(1);
    ts->write_token("MM_ANNO(");
    ts->write_token(type_);
    ts->write_newline();
    ts->write_indent(2);
    ts->write_token("MM_ANNO_FRAGS(");
    ts->write_newline();
    ts->write_indent(3);
    for (MM_FRAG* frag : mm_frags(this))
        ts->write_long(frag->get_tag());
    ts->write_newline();
    ts->write_indent(2);
    ts->write_token(")");
    ts->write_newline();
    ts->write_indent(2);
    ts->write_token("MM_ANNO_LOGBLKS(");
    ts->write_newline();
    ts->write_indent(3);
    // The tag belongs to the native block beneath the primitive one; find_logblk makes the way
    // back.
    for (Qdh_PrimBlock* blk : mm_logblks(this))
        ts->write_long(Qdh_TagManager::GetTag(blk->GetNativeQdmBlock()));
    ts->write_newline();
    ts->write_indent(2);
    ts->write_token(")");
    ts->write_newline();
    if (bufinv_sig_) {
        ts->write_indent(2);
        ts->write_token("MM_ANNO_BUFINV_SIGS(");
        ts->write_newline();
        ts->write_indent(3);
        ts->write_long(bufinv_sig_->get_tag());
        ts->write_newline();
        ts->write_indent(2);
        ts->write_token(")");
        ts->write_newline();
    }
    ts->write_indent(1);
    ts->write_token(")");
    ts->write_newline();
}

MM_ANNO* MM_ANNO::read(MM_CCT* cct, Qdh_PrimDesign* design, MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_ANNO(");
    // The cast picks the signed char constructor: a plain 0 would also convert to a pointer and
    // make the call ambiguous. The provisional type is replaced on the next line.
    auto* anno = new MM_ANNO(static_cast<signed char>(0));
    // The type has to be set before the sections are read, as read_bufinv_sigs checks it.
    anno->set_type(ts->peek_token());
    ts->shift_token();
    anno->read_frags(cct, ts);
    anno->read_logblks(design, ts);
    anno->read_bufinv_sigs(cct, ts);
    ts->match_token(")");
    return anno;
}

void MM_ANNO::read_frags(MM_CCT* cct, MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_ANNO_FRAGS(");
    while (!ts->may_match_token(")")) {
        std::int32_t tag = ts->get_long();
        MM_FRAG* frag = cct->find_frag_by_tag(tag);
        if (!frag)
            KOR_MSG->issueFatal(2, "Cannot find frag with tag %d.\n", tag);
        add_frag(frag);
    }
}

// The primitive block of the expanded logical view with that tag; null when there is
// no design, no tag manager of that view, or no such block.
static Qdh_PrimBlock* find_logblk(Qdh_PrimDesign* design, std::int32_t tag) {
    Qdh_TagManager* tagmgr = Kl_MAPEXP_tagmgr::Instance()->get_tagmgr();
    // Tested before the design is dereferenced for its view below.
    if (!design || !tagmgr)
        return nullptr;
    Qdm_Block* block = tagmgr->FindBlock(static_cast<unsigned>(tag));
    Qdh_PrimView* view = design->GetViewByName("MAPEXPANDED");
    if (!block || !view)
        return nullptr;
    // The tag leads to a native block, which is then resolved in the view's context to its
    // primitive block.
    return QdmResolve(view->GetContext(), block);
}

void MM_ANNO::read_logblks(Qdh_PrimDesign* design, MM_TOKEN_STREAM* ts) {
    ts->match_token("MM_ANNO_LOGBLKS(");
    while (!ts->may_match_token(")")) {
        std::int32_t tag = ts->get_long();
        Qdh_PrimBlock* blk = find_logblk(design, tag);
        if (!blk)
            KOR_MSG->issueFatal(2, "Cannot find logic block with tag %d.\n", tag);
        add_logblk(blk);
    }
}

void MM_ANNO::read_bufinv_sigs(MM_CCT* cct, MM_TOKEN_STREAM* ts) {
    // The section is optional: without it nothing is consumed and the signal stays null. When
    // present it holds exactly one tag.
    if (!ts->may_match_token("MM_ANNO_BUFINV_SIGS("))
        return;
    std::int32_t tag = ts->get_long();
    MM_SIG* sig = cct->find_sig_by_tag(tag);
    if (!sig)
        KOR_MSG->issueFatal(2, "Cannot find signal with tag %d.\n", tag);
    if (type_ != interned("BUFINV"))
        KOR_MSG->issueFatal(2, "Anno type expected to be BUFINV.\n");
    bufinv_sig_ = sig;
    ts->match_token(")");
}

void MM_ANNO_LIST::write(MM_TOKEN_STREAM* ts) const {
    ts->write_token("MM_ANNO_LIST(");
    ts->write_newline();
    for (MM_ANNO* anno : mm_annos(this))
        anno->write(ts);
    // Singletons follow the ordinary annotations. One without blocks is left out, since its getter
    // makes it anew when asked.
    for (const MM_ANNO* singleton : {clipped_, constant_, removed_})
        if (singleton && singleton->get_num_logblks() > 0)
            singleton->write(ts);
    ts->write_token(")");
    ts->write_newline();
}

void MM_ANNO_LIST::file_read_anno(MM_ANNO* anno) {
    const char* type = anno->get_type();
    MM_ANNO** slot = nullptr;
    // Pointer comparison works here because set_type interned the type while reading.
    if (type == interned("CLIPPED"))
        slot = &clipped_;
    else if (type == interned("CONSTANT"))
        slot = &constant_;
    else if (type == interned("REMOVED"))
        slot = &removed_;
    if (!slot) {
        // Ordinary types go into a slot and get their index; a singleton gets none. Either way the
        // list owns the annotation from here on.
        add_anno(anno);
        return;
    }
    if (*slot)
        KOR_MSG->issueFatal(2, "%s anno already exists.\n", type);
    // Trimming removes every frag these hold: a frag read into one is still live.
    if (anno->get_num_frags() > 0)
        KOR_MSG->issueFatal(2, "%s anno lists live frag with tag %d.\n", type,
                            static_cast<MM_FRAG*>(anno->frags_.get_by_counting(0))->get_tag());
    *slot = anno;
}

void MM_ANNO_LIST::read(MM_CCT* cct, Qdh_PrimDesign* design, MM_TOKEN_STREAM* ts) {
    // A dump without this block is accepted and leaves the list as it was.
    if (!ts->may_match_token("MM_ANNO_LIST("))
        return;
    while (!ts->may_match_token(")"))
        file_read_anno(MM_ANNO::read(cct, design, ts));
}
