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
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmtswrap";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmtswrap_msg_init;

MM_LN_TS_BUILDER::~MM_LN_TS_BUILDER() = default;
MM_TS_DESIGN::~MM_TS_DESIGN() = default;
MM_TS_ANNOTATOR::~MM_TS_ANNOTATOR() = default;

void MM_CCT_NUGGET::delete_ts_design() {
    delete ts_design_;
    ts_design_ = nullptr;
}

static bool is_global_tig(const MM_TSREF* ref) {
    return ref->isTIG() && !ref->getTIGid();
}

// Calls visit on every reference of the holder in order; visit may trim the one it gets.
template <class Visit> static void for_each_tsref(MM_TSREF_HOLDER* holder, Visit visit) {
    PLIST_ITER it;
    holder->push_tsref_iter(it);
    for (MM_TSREF* ref = holder->get_first_tsref(it); ref; ref = holder->get_next_tsref(it))
        visit(ref);
    holder->pop_tsref_iter(it);
}

// The first reference of the holder that pred accepts, or null.
template <class Pred> static MM_TSREF* find_tsref(MM_TSREF_HOLDER* holder, Pred pred) {
    PLIST_ITER it;
    holder->push_tsref_iter(it);
    MM_TSREF* ref = holder->get_first_tsref(it);
    while (ref && !pred(ref))
        ref = holder->get_next_tsref(it);
    holder->pop_tsref_iter(it);
    return ref;
}

// True when the holder has a reference in the same timing object as ref.
static bool has_same_tsref(MM_TSREF_HOLDER* holder, MM_TSREF* ref) {
    return find_tsref(holder, [ref](MM_TSREF* r) { return r->getOwner() == ref->getOwner(); });
}

// Copies ref onto the handle `to` unless its holder already has one of that timing object.
template <class Handle>
static void copy_unless_held(MM_TSREF* ref, Handle* to, MM_TSREF_HOLDER* to_holder) {
    if (has_same_tsref(to_holder, ref))
        return;
    if (MM_TSREF* copy = ref->copyTo(to))
        to_holder->add_tsref(copy);
}

template <class Handle>
static void copy_all(MM_TSREF_HOLDER* from_holder, Handle* to, MM_TSREF_HOLDER* to_holder) {
    for_each_tsref(from_holder, [&](MM_TSREF* ref) { copy_unless_held(ref, to, to_holder); });
}

void MM_CCT_NUGGET::copy_tsrefs(MM_SIG* from, MM_SIG* to) {
    copy_all(get_nugget(from), to, get_nugget(to));
}

void MM_CCT_NUGGET::copy_tsrefs(MM_FRAG* from, MM_FRAG* to) {
    copy_all(get_nugget(from), to, get_nugget(to));
}

bool MM_CCT_NUGGET::has_global_tig(MM_PIN* pin) {
    return find_tsref(get_nugget(pin), is_global_tig) != nullptr;
}

void MM_CCT_NUGGET::copy_tsrefs_with_tig_union(MM_PIN* from, MM_PIN* to) {
    MM_PIN_NUGGET* from_nugget = get_nugget(from);
    MM_PIN_NUGGET* to_nugget = get_nugget(to);
    bool global_from = has_global_tig(from);
    bool global_to = has_global_tig(to);
    if (global_to) {
        for_each_tsref(to_nugget, [&](MM_TSREF* ref) {
            if (ref->isTIG() && ref->getTIGid())
                to_nugget->trim_tsref(ref);
        });
    } else if (global_from) {
        for_each_tsref(to_nugget, [&](MM_TSREF* ref) {
            if (ref->isTIG())
                to_nugget->trim_tsref(ref);
        });
        MM_TSREF* global = find_tsref(from_nugget, is_global_tig);
        if (!global)
            KOR_MSG->issueFatal(2, "couldn't find global TIG.\n");
        if (MM_TSREF* copy = global->copyTo(to))
            to_nugget->add_tsref(copy);
    }
    for_each_tsref(from_nugget, [&](MM_TSREF* ref) {
        if (!((global_from || global_to) && ref->isTIG()))
            copy_unless_held(ref, to, to_nugget);
    });
}

bool MM_CCT_NUGGET::empty_tig_intersection(MM_TSREF* tig, MM_PIN* pin) {
    if (!tig->isTIG())
        KOR_MSG->issueFatal(2, "expected dstref to be a TIG.\n");
    return !find_tsref(get_nugget(pin), [tig](MM_TSREF* ref) {
        return ref->isTIG() &&
               (is_global_tig(ref) || is_global_tig(tig) || ref->getOwner() == tig->getOwner());
    });
}

void MM_CCT_NUGGET::copy_tsrefs_with_tig_intersection(MM_PIN* from, MM_PIN* to) {
    MM_PIN_NUGGET* to_nugget = get_nugget(to);
    bool global_from = has_global_tig(from);
    bool global_to = has_global_tig(to);
    if (!global_from) {
        for_each_tsref(to_nugget, [&](MM_TSREF* ref) {
            if (ref->isTIG() && (is_global_tig(ref) || empty_tig_intersection(ref, from)))
                to_nugget->trim_tsref(ref);
        });
    }
    for_each_tsref(get_nugget(from), [&](MM_TSREF* ref) {
        if (!ref->isTIG() || (!global_from && global_to))
            copy_unless_held(ref, to, to_nugget);
    });
}
