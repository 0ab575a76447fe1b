// Timing database stand-in: timing objects (timing constraints, groups
// and timing-ignores) and the references that are their members.
//
// A reference joins one timing object; trimming takes it out again and hands its
// storage to the database, which frees it with itself. The test and builder
// operations make timing objects and attach references to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Tmd_Design;
class Tmd_Ref;

// A timing constraint, a group or a TIG; its members are references.
class Tmd_Owner {
public:
    enum Kind { SPEC, GROUP, TIG };

    Kind getKind() const { return kind_; }
    // The name of a timing constraint or group; the identifier of a TIG, null for the global one.
    const char* getName() const { return has_name_ ? name_.c_str() : nullptr; }
    Tmd_Design* getDesign() const { return design_; }
    std::int32_t getNumMembers() const { return static_cast<std::int32_t>(members_.size()); }
    bool hasMember(const Tmd_Ref* ref) const;

    Tmd_Owner(const Tmd_Owner&) = delete;
    Tmd_Owner& operator=(const Tmd_Owner&) = delete;

private:
    friend class Tmd_Design;
    friend class Tmd_Ref;
    Tmd_Owner(Tmd_Design* design, Kind kind, const char* name);
    void add_member(Tmd_Ref* ref);
    void remove_member(Tmd_Ref* ref);

    Tmd_Design* design_;
    Kind kind_;
    bool has_name_;
    std::string name_;
    std::vector<Tmd_Ref*> members_;
};

class Tmd_Ref {
public:
    Tmd_Ref() = default;
    Tmd_Ref(const Tmd_Ref&) = delete;
    Tmd_Ref& operator=(const Tmd_Ref&) = delete;
    // A reference still a member leaves its timing object.
    virtual ~Tmd_Ref();

    // Two references stand for the same place; the base compares identity.
    virtual bool isEqual(Tmd_Ref* other);
    virtual void dump() const;

    // Leaves the timing object; the database keeps (and later frees) the storage.
    // A reference that belongs to nothing is freed at once.
    void trim();
    // True when this reference's timing object already has a member equal to candidate.
    bool isRedundant(Tmd_Ref* candidate) const;
    // Makes candidate a member of this reference's timing object.
    void copyTo(Tmd_Ref* candidate) const;

    bool isTIG() const { return owner_ && owner_->getKind() == Tmd_Owner::TIG; }
    // The TIG identifier; null for the global TIG and for a reference that is no TIG.
    const char* getTIGid() const { return isTIG() ? owner_->getName() : nullptr; }
    Tmd_Owner* getOwner() const { return owner_; }

protected:
    Tmd_Owner* owner_ = nullptr;

private:
    friend class Tmd_Design;
    friend class Tmd_Owner;
    std::size_t member_idx_ = 0; // position in the owner's members
};

class Tmd_Design {
public:
    Tmd_Design() = default;
    Tmd_Design(const Tmd_Design&) = delete;
    Tmd_Design& operator=(const Tmd_Design&) = delete;
    // Frees the timing objects and the trimmed references; references still held
    // elsewhere are detached, not freed.
    virtual ~Tmd_Design();

    Tmd_Owner* newSpec(const char* name);
    Tmd_Owner* newGroup(const char* name);
    // A null identifier makes the global TIG.
    Tmd_Owner* newTIG(const char* id);
    // Makes ref a member of owner (ref must belong to nothing yet).
    void attach(Tmd_Owner* owner, Tmd_Ref* ref);

    // References trimmed so far, in trim order (compare only; the database owns them).
    const std::vector<Tmd_Ref*>& getTrimmed() const { return trimmed_; }
    std::int32_t getNumTrims() const { return static_cast<std::int32_t>(trimmed_.size()); }

private:
    friend class Tmd_Ref;
    Tmd_Owner* make_owner(Tmd_Owner::Kind kind, const char* name);

    std::vector<Tmd_Owner*> owners_;
    std::vector<Tmd_Ref*> trimmed_;
};
