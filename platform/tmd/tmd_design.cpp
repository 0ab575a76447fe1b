/*
 * Holds the timing objects, their name tables and the references that belong to them, and trims
 * what has lost its purpose. The design owns the objects; references belong to their creators
 * until Tmd_Ref::trim hands an attached one over. Membership is recorded on both sides, as owner
 * and index in the reference and as list and key table in the object, and add_member and
 * remove_member keep the two in step. Trimming marks objects as trashed and keeps them allocated,
 * so pointers between them stay valid until the design is destroyed.
 */
#include "tmd/tmd_design.h"

#include <cstdio>
#include <functional>

#include "ut/ut_assert.h"
#include "ut/ut_stream.h"

// has_name_ keeps a null name apart from an empty one; the TIG set for all timespecs is the object
// made with a null name.
Tmd_BaseObj::Tmd_BaseObj(Tmd_Design* design, Kind kind, const char* name)
    : design_(design), kind_(kind), has_name_(name != nullptr), name_(name ? name : "") {}

Tmd_Group* Tmd_BaseObj::asGroup() {
    return isGroup() ? static_cast<Tmd_Group*>(this) : nullptr;
}

Tmd_Spec* Tmd_BaseObj::asSpec() {
    return isSpec() ? static_cast<Tmd_Spec*>(this) : nullptr;
}

bool Tmd_BaseObj::hasMember(const Tmd_Ref* ref) const {
    return ref && ref->owner_ == this;
}

// The stored index lets remove_member find the slot without a search. The hash key must not change
// while the reference is a member, because removal computes it again to find the entry.
void Tmd_BaseObj::add_member(Tmd_Ref* ref) {
    ref->owner_ = this;
    ref->member_idx_ = members_.size();
    members_.push_back(ref);
    by_key_.emplace(ref->getHashKey(), ref);
}

// Constant time: the last member takes the leaving one's place.
void Tmd_BaseObj::remove_member(Tmd_Ref* ref) {
    UT_ASSERT(ref->owner_ == this && members_[ref->member_idx_] == ref);
    Tmd_Ref* last = members_.back();
    // With members a, b, c, removing a puts c in slot 0 with index 0 and leaves c, b, so member
    // order is not kept. When ref is itself the last one, it is written over itself and then
    // popped.
    members_[ref->member_idx_] = last;
    last->member_idx_ = ref->member_idx_;
    members_.pop_back();
    // Different references can share a key, so the entry is picked by pointer.
    auto range = by_key_.equal_range(ref->getHashKey());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == ref) {
            by_key_.erase(it);
            break;
        }
    }
    ref->owner_ = nullptr;
}

// The key narrows the search and isEqual decides. A class that calls two references equal must
// therefore give them the same key.
bool Tmd_BaseObj::has_equal_member(Tmd_Ref* candidate) const {
    auto range = by_key_.equal_range(candidate->getHashKey());
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->isEqual(candidate))
            return true;
    return false;
}

Tmd_Ref::~Tmd_Ref() {
    // A reference deleted while attached leaves its owner's member list first.
    if (owner_)
        owner_->remove_member(this);
}

bool Tmd_Ref::isEqual(Tmd_Ref* other) {
    return other == this;
}

std::size_t Tmd_Ref::getHashKey() const {
    return std::hash<const Tmd_Ref*>()(this);
}

void Tmd_Ref::dump() const {
    std::printf("Tmd_Ref %s\n", owner_ && owner_->getName() ? owner_->getName() : "(none)");
}

// The caller must not use an unowned reference after this call, since it deletes itself. An owned
// one is detached and stays allocated until the design's destructor deletes it.
void Tmd_Ref::trim() {
    if (!owner_) {
        delete this;
        return;
    }
    // Fetched first, because remove_member clears owner_.
    Tmd_Design* design = owner_->getDesign();
    owner_->remove_member(this);
    design->trimmed_.push_back(this);
}

bool Tmd_Ref::isRedundant(Tmd_Ref* candidate) const {
    return owner_ && owner_->has_equal_member(candidate);
}

// The candidate must not have an owner yet; attach asserts it.
void Tmd_Ref::copyTo(Tmd_Ref* candidate) const {
    UT_ASSERT(owner_ != nullptr);
    owner_->getDesign()->attach(owner_, candidate);
}

Tmd_Design::Tmd_Design(const char* name) : name_(name ? name : "") {}

Tmd_Design::~Tmd_Design() {
    // These were detached when trimmed, so deleting them touches no object.
    for (Tmd_Ref* ref : trimmed_)
        delete ref;
    // Attached references may outlive the design. Clearing owner_ keeps their destructors from
    // calling into objects that are about to be freed.
    for (auto& obj : objects_)
        for (Tmd_Ref* ref : obj->members_)
            ref->owner_ = nullptr;
}

Tmd_Group* Tmd_Design::make_group(Tmd_BaseObj::Kind kind, const char* name) {
    auto* group = new Tmd_Group(this, kind, name);
    objects_.emplace_back(group);
    // Clock nets go into a separate table, so findGroup does not return them.
    auto& names = kind == Tmd_BaseObj::CLOCK_NET ? clock_names_ : groups_;
    names.emplace(name, group);
    if (kind == Tmd_BaseObj::USER_GROUP)
        user_groups_.push_back(group);
    return group;
}

Tmd_Spec* Tmd_Design::make_spec(Tmd_BaseObj::Kind kind, const char* name) {
    auto* spec = new Tmd_Spec(this, kind, name);
    objects_.emplace_back(spec);
    spec_names_.emplace(name, spec);
    // Both offset kinds share one list, which resolvePendingOffsets walks; the other timespecs go
    // to specs_.
    bool offset = kind == Tmd_BaseObj::OFFSET_SPEC || kind == Tmd_BaseObj::NET_OFFSET_SPEC;
    (offset ? offsets_ : specs_).push_back(spec);
    return spec;
}

Tmd_BaseObj* Tmd_Design::find_create_tig(const char* spec_name) {
    // slot refers to the table entry itself, so assigning to it below registers the new set.
    Tmd_BaseObj*& slot = spec_name ? tig_names_[spec_name] : global_tig_;
    if (!slot) {
        slot = new Tmd_BaseObj(this, Tmd_BaseObj::TIG_SET, spec_name);
        objects_.emplace_back(slot);
        tigs_.push_back(slot);
    }
    return slot;
}

Tmd_Group* Tmd_Design::findGroup(const char* name) const {
    auto it = name ? groups_.find(name) : groups_.end();
    return it == groups_.end() ? nullptr : it->second;
}

Tmd_Spec* Tmd_Design::findSpec(const char* name) const {
    auto it = name ? spec_names_.find(name) : spec_names_.end();
    return it == spec_names_.end() ? nullptr : it->second;
}

Tmd_Spec* Tmd_Design::newSpec(const char* name) {
    UT_ASSERT(name != nullptr);
    // The timespec counts as defined but has no words, so resolvePendingLinks finds nothing to
    // link for it.
    Tmd_Spec* spec = make_spec(Tmd_BaseObj::NET_TIMING_SPEC, name);
    spec->defined_ = true;
    return spec;
}

Tmd_Group* Tmd_Design::newGroup(const char* name) {
    UT_ASSERT(name != nullptr);
    Tmd_Group* group = make_group(Tmd_BaseObj::TNM_GROUP, name);
    group->defined_ = true;
    return group;
}

Tmd_BaseObj* Tmd_Design::newTIG(const char* id) {
    return find_create_tig(id);
}

void Tmd_Design::attach(Tmd_BaseObj* owner, Tmd_Ref* ref) {
    UT_ASSERT(owner != nullptr && owner->getDesign() == this);
    UT_ASSERT(ref != nullptr && ref->owner_ == nullptr);
    owner->add_member(ref);
}

void Tmd_Design::reportObjTrashed(Tmd_BaseObj*, TrimReason) {}

// A clock pad net goes unreported: the offsets that name it are reported instead.
void Tmd_Design::discard(Tmd_BaseObj* obj, TrimReason reason) {
    obj->trashed_ = true;
    if (obj->getKind() != Tmd_BaseObj::CLOCK_NET)
        reportObjTrashed(obj, reason);
}

// Objects that hold references go when their last one has gone.
void Tmd_Design::trim_emptied() {
    for (auto& obj : objects_) {
        // The kinds left out here depend on links to other objects, so an empty member list says
        // nothing about them; the two later steps judge them.
        bool holds_refs = obj->getKind() != Tmd_BaseObj::USER_GROUP && !obj->isPathSpec() &&
                          !obj->isPeriodSpec() && !obj->isOffsetSpec();
        if (holds_refs && !obj->isTrashed() && obj->members_.empty())
            discard(obj.get(), TRIM_NO_MEMBERS);
    }
}

// A user group goes when everything it includes went; user groups may include each
// other, so this repeats until nothing more goes.
void Tmd_Design::trim_user_groups() {
    bool changed = true;
    while (changed) {
        changed = false;
        for (Tmd_BaseObj* obj : user_groups_) {
            if (obj->isTrashed())
                continue;
            // A group without includes starts and stays true, so placeholders go in the first
            // pass. If A includes B and B includes just a placeholder, with A first in the list
            // and the placeholder last, they go in passes three, two and one.
            bool all_gone = true;
            for (Tmd_Group* inc : obj->asGroup()->includes_)
                all_gone = all_gone && inc->isTrashed();
            if (all_gone) {
                discard(obj, TRIM_INCLUDES_GONE);
                changed = true;
            }
        }
    }
}

// A null link, from a part not given or a name not resolved, does not count as gone.
static bool is_gone(const Tmd_Group* group) {
    return group && group->isTrashed();
}

void Tmd_Design::trim_specs() {
    for (const Tmd_BaseObjList* list : {&specs_, &offsets_}) {
        for (Tmd_BaseObj* obj : *list) {
            Tmd_Spec* spec = obj->asSpec();
            if (spec->isTrashed())
                continue;
            const Tmd_DelayPath& path = spec->path_;
            bool thru_gone = false;
            for (Tmd_Group* thru : path.thru)
                thru_gone = thru_gone || is_gone(thru);
            // The order of the tests picks the reason: a path that lost both its FROM and a THRU
            // group is reported for the endpoint. One trashed THRU group is enough to drop a path.
            if (spec->isPathSpec() && (is_gone(path.from) || is_gone(path.to)))
                discard(spec, TRIM_PATH_ENDPOINT);
            else if (spec->isPathSpec() && thru_gone)
                discard(spec, TRIM_PATH_THRU);
            else if (spec->isPeriodSpec() && is_gone(spec->period_group_))
                discard(spec, TRIM_PERIOD_GROUP);
            else if (spec->isOffsetSpec() && is_gone(spec->clock_))
                discard(spec, TRIM_OFFSET_CLOCK);
            else if (spec->isOffsetSpec() && is_gone(spec->reg_))
                discard(spec, TRIM_OFFSET_REG);
            else if (spec->isOffsetSpec() && is_gone(spec->pad_))
                discard(spec, TRIM_OFFSET_PAD);
        }
    }
}

// The order matters: user groups look at groups trashed by the first step, and timespecs look at
// both. The result is true while at least one timespec or offset is left; TIG sets do not count.
bool Tmd_Design::trim() {
    trim_emptied();
    trim_user_groups();
    trim_specs();
    for (const Tmd_BaseObjList* list : {&specs_, &offsets_})
        for (Tmd_BaseObj* obj : *list)
            if (!obj->isTrashed())
                return true;
    return false;
}

void Tmd_Design::dump(UT_STREAM* stream, short) {
    // Trashed objects are still in the list and are printed with a prefix.
    for (auto& obj : objects_) {
        *stream << (obj->isTrashed() ? "trashed " : "") << (obj->getName() ? obj->getName() : "*")
                << " members " << obj->getNumMembers() << "\n";
    }
}
