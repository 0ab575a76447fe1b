#include "tmd/tmd_design.h"

#include <cstdio>

#include "ut_assert.h"

Tmd_Owner::Tmd_Owner(Tmd_Design* design, Kind kind, const char* name)
    : design_(design), kind_(kind), has_name_(name != nullptr), name_(name ? name : "") {}

bool Tmd_Owner::hasMember(const Tmd_Ref* ref) const {
    return ref && ref->owner_ == this;
}

void Tmd_Owner::add_member(Tmd_Ref* ref) {
    ref->owner_ = this;
    ref->member_idx_ = members_.size();
    members_.push_back(ref);
}

// Constant time: the last member takes the leaving one's place.
void Tmd_Owner::remove_member(Tmd_Ref* ref) {
    UT_ASSERT(ref->owner_ == this && members_[ref->member_idx_] == ref);
    Tmd_Ref* last = members_.back();
    members_[ref->member_idx_] = last;
    last->member_idx_ = ref->member_idx_;
    members_.pop_back();
    ref->owner_ = nullptr;
}

Tmd_Ref::~Tmd_Ref() {
    if (owner_)
        owner_->remove_member(this);
}

bool Tmd_Ref::isEqual(Tmd_Ref* other) {
    return other == this;
}

void Tmd_Ref::dump() const {
    std::printf("Tmd_Ref %s\n", owner_ && owner_->getName() ? owner_->getName() : "(none)");
}

void Tmd_Ref::trim() {
    if (!owner_) {
        delete this;
        return;
    }
    Tmd_Design* design = owner_->getDesign();
    owner_->remove_member(this);
    design->trimmed_.push_back(this);
}

bool Tmd_Ref::isRedundant(Tmd_Ref* candidate) const {
    if (!owner_)
        return false;
    for (Tmd_Ref* member : owner_->members_)
        if (member->isEqual(candidate))
            return true;
    return false;
}

void Tmd_Ref::copyTo(Tmd_Ref* candidate) const {
    UT_ASSERT(owner_ != nullptr);
    owner_->getDesign()->attach(owner_, candidate);
}

Tmd_Design::~Tmd_Design() {
    for (Tmd_Ref* ref : trimmed_)
        delete ref;
    for (Tmd_Owner* owner : owners_) {
        for (Tmd_Ref* ref : owner->members_)
            ref->owner_ = nullptr;
        delete owner;
    }
}

Tmd_Owner* Tmd_Design::make_owner(Tmd_Owner::Kind kind, const char* name) {
    owners_.push_back(new Tmd_Owner(this, kind, name));
    return owners_.back();
}

Tmd_Owner* Tmd_Design::newSpec(const char* name) {
    UT_ASSERT(name != nullptr);
    return make_owner(Tmd_Owner::SPEC, name);
}

Tmd_Owner* Tmd_Design::newGroup(const char* name) {
    UT_ASSERT(name != nullptr);
    return make_owner(Tmd_Owner::GROUP, name);
}

Tmd_Owner* Tmd_Design::newTIG(const char* id) {
    return make_owner(Tmd_Owner::TIG, id);
}

void Tmd_Design::attach(Tmd_Owner* owner, Tmd_Ref* ref) {
    UT_ASSERT(owner != nullptr && owner->getDesign() == this);
    UT_ASSERT(ref != nullptr && ref->owner_ == nullptr);
    owner->add_member(ref);
}
