// The circuit's timing database, its builder over the logical view and its
// annotator of the physical view; the reports of discarded timespecs and groups.
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmtsref.h"
#include "basmmtswrap.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"

static const char KOR_UNIT[] = "basmmtslayer";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmtslayer_msg_init;

static const std::int32_t NET_INFO_CAPACITY = 20;

static const char* name_of(const Tmd_BaseObj* obj) {
    return obj && obj->getName() ? obj->getName() : "<none>";
}

MM_TS_DESIGN::MM_TS_DESIGN()
    : Tmd_Design("MM_TSREF"), net_specs_(NET_INFO_CAPACITY), net_offsets_(NET_INFO_CAPACITY) {}

MM_TS_DESIGN::~MM_TS_DESIGN() = default;

void MM_TS_DESIGN::dump(UT_STREAM* stream, short level) {
    Tmd_Design::dump(stream, level);
}

bool MM_TS_DESIGN::trimMM() {
    return trim();
}

// The native network of the signal's logical network, when it has one, goes on record.
void MM_TS_DESIGN::cache(DARRAY_MM_TS_NET_INFO& records,
                         std::unordered_map<Tmd_BaseObj*, Qdm_Network*>& first, Tmd_BaseObj* obj,
                         MM_SIG* sig) {
    // A null signal, a signal without a logical network and a logical network without a native one
    // all end the same way: nothing is recorded.
    Qdh_PrimNetwork* lndnet = sig ? sig->get_lndnet() : nullptr;
    Qdm_Network* network = lndnet ? lndnet->GetNativeQdmNetwork() : nullptr;
    if (!network)
        return;
    // The array takes every pair, while emplace leaves an existing entry alone. A spec with refs
    // on nets A and then B gives two records, but first maps it to A, and A is the name a report
    // shows.
    records.append({obj, network});
    first.emplace(obj, network);
}

// Records which net each spec and net offset sits on, for the reports to look up later without
// going back to the refs. The casts are unchecked, so each ref in these lists must be an MM_TSREF.
void MM_TS_DESIGN::cacheNetInfo() {
    Tmd_BaseObjListIter specs(getSpecList());
    while (Tmd_BaseObj* obj = specs.next()) {
        Tmd_RefListIter refs(obj->getRefList());
        while (Tmd_Ref* ref = refs.next())
            cache(net_specs_, first_net_spec_, obj, static_cast<MM_TSREF*>(ref)->get_sig());
    }
    Tmd_BaseObjListIter offsets(getOffsetList());
    while (Tmd_BaseObj* obj = offsets.next()) {
        if (!obj->isNetOffsetSpec())
            continue;
        Tmd_RefListIter refs(obj->getRefList());
        while (Tmd_Ref* ref = refs.next()) {
            // For an offset the net is reached through the ref's pin, not through its signal as
            // for the specs above. A ref without a pin passes null, which cache skips.
            MM_PIN* pin = static_cast<MM_TSREF*>(ref)->get_pin();
            cache(net_offsets_, first_net_offset_, obj, pin ? pin->get_sig() : nullptr);
        }
    }
}

// The map holds network pointers, not names, so the name is read at the time of the report and the
// native network must still exist then. An object that cacheNetInfo found no network for is
// reported as "UNKNOWN".
const char* MM_TS_DESIGN::net_name(const std::unordered_map<Tmd_BaseObj*, Qdm_Network*>& first,
                                   Tmd_BaseObj* obj) {
    auto it = first.find(obj);
    return it == first.end() ? "UNKNOWN" : it->second->GetName();
}

// The first matching kind decides the message. Net specs and net offsets add to discarded_specs_
// and the three group kinds to discarded_groups_, while TIG sets only warn. An object of another
// kind is passed over silently.
void MM_TS_DESIGN::report_no_members(Tmd_BaseObj* obj) {
    const char* name = name_of(obj);
    if (obj->isNetTimingSpec()) {
        KOR_MSG->issueWarning("The timing specification \"%s\" on net \"%s\" has been discarded, "
                              "because the net was optimized out of the design.\n",
                              name, net_name(first_net_spec_, obj));
        ++discarded_specs_;
    } else if (obj->isNetOffsetSpec()) {
        KOR_MSG->issueWarning("The offset specification \"%s\" on net \"%s\" has been discarded, "
                              "because the net was optimized out of the design.\n",
                              name, net_name(first_net_offset_, obj));
        ++discarded_specs_;
    } else if (obj->isTNMGroup() || obj->isTPTHRUGroup() || obj->isTPSYNCGroup()) {
        // The branch admits just three kinds, so what is neither TNM nor TPTHRU must be TPSYNC.
        const char* kind = obj->isTNMGroup() ? "TNM" : obj->isTPTHRUGroup() ? "TPTHRU" : "TPSYNC";
        KOR_MSG->issueWarning("All members of %s group \"%s\" have been optimized out of the "
                              "design.\n",
                              kind, name);
        ++discarded_groups_;
    } else if (obj->isTIGSet() && obj->getName()) {
        KOR_MSG->issueWarning("All TimeSpec-IGNORE (TIG) pins for timing specification \"%s\" "
                              "have been optimized out of the design.\n",
                              name);
    } else if (obj->isTIGSet()) {
        KOR_MSG->issueWarning(
            "All global TimeSpec-IGNORE (TIG) pins have been optimized out of the design.\n");
    }
}

// The first THRU group of the path that was discarded, or null.
static Tmd_Group* trashed_thru(Tmd_Design* design, const Tmd_DelayPath* path) {
    Tmd_PathThruIter thrus(path);
    Tmd_Group* thru = thrus.next();
    while (thru && !design->isGroupTrashed(thru))
        thru = thrus.next();
    return thru;
}

// Words the warning by the reason and counts the spec once, after the switch. An object that is
// not a spec is neither reported nor counted.
void MM_TS_DESIGN::report_spec(Tmd_BaseObj* obj, Tmd_Design::TrimReason reason) {
    Tmd_Spec* spec = obj->asSpec();
    if (!spec)
        return;
    const char* name = name_of(spec);
    // Fetched for every reason but used only by the two TRIM_PATH cases; the endpoint case reads
    // its from and to unchecked, so there the path must not be null.
    const Tmd_DelayPath* path = spec->getPath();
    switch (reason) {
    case TRIM_PATH_ENDPOINT:
        // Both ends are tested first because the other branch names a single group and would hide
        // that the second one is gone too.
        if (isGroupTrashed(path->from) && isGroupTrashed(path->to)) {
            KOR_MSG->issueWarning("The timing specification \"%s\" has been discarded because "
                                  "both its FROM group (%s) and TO group (%s) were optimized "
                                  "away.\n",
                                  name, name_of(path->from), name_of(path->to));
        } else {
            // One test picks the side: with FROM still present and TO discarded, from is false and
            // the message names the TO group.
            bool from = isGroupTrashed(path->from);
            KOR_MSG->issueWarning("The timing specification \"%s\" has been discarded because "
                                  "its %s group (%s) was optimized away.\n",
                                  name, from ? "FROM" : "TO",
                                  name_of(from ? path->from : path->to));
        }
        break;
    case TRIM_PATH_THRU: {
        Tmd_Group* thru = trashed_thru(this, path);
        // The reason says that a THRU group was discarded, so finding none on the path means the
        // design contradicts itself, which is fatal.
        if (!thru)
            KOR_MSG->issueFatal(2, "No trashed THRU group found for spec %s.\n", name);
        KOR_MSG->issueWarning("The timing specification \"%s\" has been discarded because the "
                              "THRU group \"%s\" has been optimized away.\n",
                              name, name_of(thru));
        break;
    }
    case TRIM_PERIOD_GROUP:
        KOR_MSG->issueWarning("The period specification \"%s\" has been discarded because the "
                              "group \"%s\" has been optimized away.\n",
                              name, name_of(spec->getPeriodGroup()));
        break;
    case TRIM_OFFSET_CLOCK:
        KOR_MSG->issueWarning("The offset specification \"%s\" has been discarded because the "
                              "referenced clock pad net (%s) was optimized away.\n",
                              name, name_of(spec->getClockNet()));
        break;
    case TRIM_OFFSET_REG:
        KOR_MSG->issueWarning("The offset specification \"%s\" has been discarded because its "
                              "register group (%s) was optimized away.\n",
                              name, name_of(spec->getRegGroup()));
        break;
    case TRIM_OFFSET_PAD:
        KOR_MSG->issueWarning("The offset specification \"%s\" has been discarded because its "
                              "pad group (%s) was optimized away.\n",
                              name, name_of(spec->getPadGroup()));
        break;
    default:
        // Returns rather than breaks, so a reason without a message does not raise the count
        // below.
        return;
    }
    ++discarded_specs_;
}

// Splits by reason: the first two concern the object itself and lead to a message chosen by its
// kind or to the user group warning. The remaining reasons describe what a spec depended on and go
// to report_spec.
void MM_TS_DESIGN::reportObjTrashed(Tmd_BaseObj* obj, Tmd_Design::TrimReason reason) {
    if (!obj)
        return;
    if (reason == TRIM_NO_MEMBERS) {
        report_no_members(obj);
    } else if (reason == TRIM_INCLUDES_GONE) {
        KOR_MSG->issueWarning("The user-defined group \"%s\" has been discarded, because all of "
                              "its included elements were optimized out of the design.\n",
                              name_of(obj));
        ++discarded_groups_;
    } else {
        report_spec(obj, reason);
    }
}

// The base class is constructed before design_ exists, so the design is handed to it in the body
// instead of through its constructor.
MM_LN_TS_BUILDER::MM_LN_TS_BUILDER(Qdm_View* view)
    : Qdh_TmdBuilder(view, 0), design_(new MM_TS_DESIGN) {
    initBaseBuilder(design_);
}

MM_LN_TS_BUILDER::~MM_LN_TS_BUILDER() {
    // A successful buildMMTSDesign clears the flag, so a design already handed out outlives the
    // builder.
    if (owns_design_)
        delete design_;
}

void MM_LN_TS_BUILDER::dump(UT_STREAM* stream, short level) {
    Qdh_TmdBuilder::dump(stream, level);
}

// Callers get back either the accepted ref or null. A refused ref is deleted here, so they have
// nothing to free and must not expect the object to exist.
MM_TSREF* MM_LN_TS_BUILDER::offer(MM_TSREF* ref, const char* name, const char* value) {
    if (addRefProp(ref, name, value))
        return ref;
    delete ref;
    return nullptr;
}

// The three overloads differ only in what the new ref points at. That choice matters later:
// cacheNetInfo asks the refs of specs for a signal and those of offsets for a pin.
MM_TSREF* MM_LN_TS_BUILDER::addMMRefProp(MM_FRAG* frag, const char* name, const char* value) {
    return offer(new MM_TSREF(frag), name, value);
}

MM_TSREF* MM_LN_TS_BUILDER::addMMRefProp(MM_PIN* pin, const char* name, const char* value) {
    return offer(new MM_TSREF(pin), name, value);
}

MM_TSREF* MM_LN_TS_BUILDER::addMMRefProp(MM_SIG* sig, const char* name, const char* value) {
    return offer(new MM_TSREF(sig), name, value);
}

// Returns the finished design, or null when errors were counted. The design is complete only after
// all the steps have run in this order, and it should be taken from a builder once, since
// ownership leaves with it.
MM_TS_DESIGN* MM_LN_TS_BUILDER::buildMMTSDesign(Qdm_Block* root) {
    if (!root)
        KOR_MSG->issueFatal(2, "NULL root block.\n");
    processGroupsAndSpecs();
    // The loop does not stop at the first undefined group, so one run reports them all; addError
    // makes the check further down refuse the design.
    Tmd_BaseObjListIter undefined(getUndefinedGroups());
    while (Tmd_BaseObj* group = undefined.next()) {
        KOR_MSG->issueError("A group named \"%s\" was referenced in one or more TIMEGRP "
                            "definitions, but was never defined by a TIMEGRP or TNM property.\n",
                            group->getName());
        addError();
    }
    resolvePendingOffsets();
    resolvePendingLinks();
    installTIGs();
    // On this path owns_design_ is left as it is, so the caller gets no design and has nothing to
    // delete.
    if (getNumErrors() != 0)
        return nullptr;
    // Comes after the processing and resolving steps, so that it walks the spec and offset lists
    // as they leave them, and before the caller can trim the design.
    design_->cacheNetInfo();
    // From here the caller owns the design and the builder's destructor leaves it alone.
    owns_design_ = false;
    return design_;
}

MM_TS_ANNOTATOR::~MM_TS_ANNOTATOR() = default;
