// Timing references moved between frags, pins and signals as logic is transformed.
// A pin's TIG references form a set; a TIG without identifier (the global TIG)
// stands for every TIG.
#include "basmmtswrap.h"

#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmtsref.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"

static const char KOR_UNIT[] = "basmmtswrap";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmtswrap_msg_init;

// The builder can be made once per nugget: create_ts_design deletes it but sets ts_builder_used_,
// so a second call is fatal even though ts_builder_ is null again.
void MM_CCT_NUGGET::create_ts_builder() {
    if (!lnd_)
        KOR_MSG->issueFatal(2, "missing lnd.\n");
    if (ts_builder_ || ts_builder_used_)
        KOR_MSG->issueFatal(2, "already have ts builder.\n");
    ts_builder_ = new MM_LN_TS_BUILDER(mapexp_view_ ? mapexp_view_->GetNativeQdmView() : nullptr);
}

// The root is the logical view's top block or, once there is one, the physical view's;
// without a physical view another root is let through.
void MM_CCT_NUGGET::create_ts_design(Qdm_Block* root) {
    if (!lnd_)
        KOR_MSG->issueFatal(2, "missing lnd.\n");
    if (!ts_builder_)
        KOR_MSG->issueFatal(2, "missing ts builder.\n");
    if (mapexp_view_ && root != mapexp_view_->GetNativeQdmView()->GetBlock() && fragcov_view_ &&
        root != fragcov_view_->GetBlock())
        KOR_MSG->issueFatal(2, "not log or phys root");
    ts_design_ = ts_builder_->buildMMTSDesign(root);
    if (!ts_design_)
        KOR_MSG->issueFatal(2, "Failed to build TS database: %d error(s).\n",
                            static_cast<int>(ts_builder_->getNumErrors()));
    // The build_*_tsrefs methods do nothing from here on, because build_tsrefs returns on a null
    // builder. References must therefore be collected between create_ts_builder and this call.
    delete ts_builder_;
    ts_builder_ = nullptr;
    ts_builder_used_ = true;
}

void MM_CCT_NUGGET::delete_ts_design() {
    delete ts_design_;
    ts_design_ = nullptr;
}

// Needs the frag view and a finished design, so it comes after create_ts_design. Until it has run,
// the annotate_*_tsrefs methods return without doing anything.
void MM_CCT_NUGGET::create_ts_annotator() {
    if (!fragcov_view_)
        KOR_MSG->issueFatal(2, "no frag view to annotate with tspecs.\n");
    if (!ts_design_)
        KOR_MSG->issueFatal(2, "missing tsDesign.\n");
    ts_design_->trimMM();
    ts_annotator_ = new MM_TS_ANNOTATOR(ts_design_, fragcov_view_);
    ts_annotator_->annotateGroupsAndSpecs();
}

void MM_CCT_NUGGET::delete_ts_annotator() {
    delete ts_annotator_;
    ts_annotator_ = nullptr;
}

// Offers every text of every reference property of the logical object; the references
// the database accepts go to the holder.
template <class Handle>
static void build_tsrefs(MM_LN_TS_BUILDER* builder, const Qdm_PropertyHolder* object,
                         Handle* handle, MM_TSREF_HOLDER* holder) {
    if (!builder)
        return;
    Qdm_PropertyItr props = object->GetPropertyItr();
    while (Qdm_Property* prop = props.Next()) {
        if (!Tmd_Builder::isRefProp(prop->GetName()))
            continue;
        // A string list is offered text by text under the same property name, so a list of three
        // strings can add up to three references.
        auto offer = [&](const char* text) {
            if (MM_TSREF* ref = builder->addMMRefProp(handle, prop->GetName(), text))
                holder->add_tsref(ref);
        };
        if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING)
            offer(prop->GetStringValue());
        else if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING_LIST)
            for (std::int32_t i = 0; i < prop->GetNumStrings(); ++i)
                offer(prop->GetStringAt(i));
    }
}

void MM_CCT_NUGGET::build_frag_tsrefs(Qdm_Block* block, MM_FRAG* frag) {
    build_tsrefs(ts_builder_, block, frag, get_nugget(frag));
}

void MM_CCT_NUGGET::build_sig_tsrefs(Qdm_Network* network, MM_SIG* sig) {
    build_tsrefs(ts_builder_, network, sig, get_nugget(sig));
}

static bool is_global_tig(const MM_TSREF* ref) {
    return ref->isTIG() && !ref->getTIGid();
}

// True when the holder has a reference in the same timing object as ref.
static bool has_same_tsref(MM_TSREF_HOLDER* holder, MM_TSREF* ref) {
    return mm_any(mm_tsrefs(holder),
                  [ref](MM_TSREF* r) { return r->getOwner() == ref->getOwner(); });
}

// Copies ref onto the handle `to` unless its holder already has one of that timing object.
template <class Handle>
static void copy_unless_held(MM_TSREF* ref, Handle* to, MM_TSREF_HOLDER* to_holder) {
    if (has_same_tsref(to_holder, ref))
        return;
    // A null result means that copyTo found the copy redundant and has already deleted it.
    if (MM_TSREF* copy = ref->copyTo(to))
        to_holder->add_tsref(copy);
}

template <class Handle>
static void copy_all(MM_TSREF_HOLDER* from_holder, Handle* to, MM_TSREF_HOLDER* to_holder) {
    for (MM_TSREF* ref : mm_tsrefs(from_holder))
        copy_unless_held(ref, to, to_holder);
}

void MM_CCT_NUGGET::copy_tsrefs(MM_SIG* from, MM_SIG* to) {
    copy_all(get_nugget(from), to, get_nugget(to));
}

void MM_CCT_NUGGET::copy_tsrefs(MM_FRAG* from, MM_FRAG* to) {
    copy_all(get_nugget(from), to, get_nugget(to));
}

bool MM_CCT_NUGGET::has_global_tig(MM_PIN* pin) {
    return mm_any(mm_tsrefs(get_nugget(pin)), is_global_tig);
}

// A pin keeps its first global TIG and no other TIG beside it.
void MM_CCT_NUGGET::build_pin_tsrefs(Qdm_Pin* pin, MM_PIN* mm_pin) {
    MM_PIN_NUGGET* nugget = get_nugget(mm_pin);
    build_tsrefs(ts_builder_, pin, mm_pin, nugget);
    if (!has_global_tig(mm_pin))
        return;
    // The early return above guarantees a match here. With TIGs A, global G1, B and global G2 plus
    // a non-TIG reference, G1 and the non-TIG reference remain.
    MM_TSREF* kept = mm_find(mm_tsrefs(nugget), is_global_tig);
    // Trimming leaves a hole that the walk skips.
    for (MM_TSREF* ref : mm_tsrefs(nugget))
        if (ref->isTIG() && ref != kept)
            nugget->trim_tsref(ref);
}

static void annotate_tsrefs(MM_TS_ANNOTATOR* annotator, MM_TSREF_HOLDER* holder,
                            Qdm_PropertyHolder* phys) {
    if (annotator)
        for (MM_TSREF* ref : mm_tsrefs(holder))
            annotator->annotateRefProp(ref, phys);
}

void MM_CCT_NUGGET::annotate_frag_tsrefs(MM_FRAG* frag, Qdm_Block* block) {
    annotate_tsrefs(ts_annotator_, get_nugget(frag), block);
}

void MM_CCT_NUGGET::annotate_pin_tsrefs(MM_PIN* pin, Qdm_Pin* phys_pin) {
    annotate_tsrefs(ts_annotator_, get_nugget(pin), phys_pin);
}

void MM_CCT_NUGGET::annotate_sig_tsrefs(MM_SIG* sig, Qdm_Network* network) {
    annotate_tsrefs(ts_annotator_, get_nugget(sig), network);
}

// Gives `to` the union of both TIG sets and adds the other references of `from`. TIGs {A, B}
// joined into {B, C} give {A, B, C}; a global TIG on either side reduces the result to that global
// TIG.
void MM_CCT_NUGGET::copy_tsrefs_with_tig_union(MM_PIN* from, MM_PIN* to) {
    MM_PIN_NUGGET* from_nugget = get_nugget(from);
    MM_PIN_NUGGET* to_nugget = get_nugget(to);
    // Both flags are taken before `to` is changed, since copying the global TIG below would alter
    // the answer for `to`.
    bool global_from = has_global_tig(from);
    bool global_to = has_global_tig(to);
    if (global_to) {
        for (MM_TSREF* ref : mm_tsrefs(to_nugget))
            if (ref->isTIG() && ref->getTIGid())
                to_nugget->trim_tsref(ref);
    } else if (global_from) {
        for (MM_TSREF* ref : mm_tsrefs(to_nugget))
            if (ref->isTIG())
                to_nugget->trim_tsref(ref);
        MM_TSREF* global = mm_find(mm_tsrefs(from_nugget), is_global_tig);
        if (!global)
            KOR_MSG->issueFatal(2, "couldn't find global TIG.\n");
        if (MM_TSREF* copy = global->copyTo(to))
            to_nugget->add_tsref(copy);
    }
    // If either pin was global, its TIG set is already final and the TIGs of `from` are skipped;
    // otherwise they are merged, with the owner test keeping out duplicates.
    for (MM_TSREF* ref : mm_tsrefs(from_nugget))
        if (!((global_from || global_to) && ref->isTIG()))
            copy_unless_held(ref, to, to_nugget);
}

// Tells whether tig has nothing in common with the TIG set of the pin. A global TIG on either side
// matches any TIG, but a pin without TIGs gives true even for a global tig.
bool MM_CCT_NUGGET::empty_tig_intersection(MM_TSREF* tig, MM_PIN* pin) {
    if (!tig->isTIG())
        KOR_MSG->issueFatal(2, "expected dstref to be a TIG.\n");
    return !mm_any(mm_tsrefs(get_nugget(pin)), [tig](MM_TSREF* ref) {
        return ref->isTIG() &&
               (is_global_tig(ref) || is_global_tig(tig) || ref->getOwner() == tig->getOwner());
    });
}

// Narrows the TIG set of `to` to what both pins share, while non-TIG references are added as in
// the union. A global `from` leaves the TIGs of `to` as they are; {A, B} into {B, C} leaves {B};
// {A, B} into a global `to` gives {A, B}; a `from` without TIGs leaves none.
void MM_CCT_NUGGET::copy_tsrefs_with_tig_intersection(MM_PIN* from, MM_PIN* to) {
    MM_PIN_NUGGET* to_nugget = get_nugget(to);
    bool global_from = has_global_tig(from);
    // Read before the loop below trims that global TIG, because the copy step still needs to know
    // it was there.
    bool global_to = has_global_tig(to);
    if (!global_from) {
        for (MM_TSREF* ref : mm_tsrefs(to_nugget))
            if (ref->isTIG() && (is_global_tig(ref) || empty_tig_intersection(ref, from)))
                to_nugget->trim_tsref(ref);
    }
    // TIGs are copied just when they replace a global set. With two specific sets the shared ones
    // are already on `to`, and copying the rest would turn the intersection into a union.
    for (MM_TSREF* ref : mm_tsrefs(get_nugget(from)))
        if (!ref->isTIG() || (!global_from && global_to))
            copy_unless_held(ref, to, to_nugget);
}
