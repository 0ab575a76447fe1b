// Timing database stand-in: timing objects (groups, timespecs,
// clock pad nets and TIG sets) and the references that are their members.
//
// A reference joins one timing object; trimming takes it out again and hands its
// storage to the database, which frees it with itself. Trimming the database
// discards the objects whose members are gone and reports each one but the clock
// pad nets through reportObjTrashed. docs/timespecs.md gives the grammar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Tmd_Design;
class Tmd_Group;
class Tmd_Ref;
class Tmd_Spec;
class UT_STREAM;

// Walks a list of pointers; next() gives null at the end.
template <class T> class Tmd_ListIter {
public:
    explicit Tmd_ListIter(const std::vector<T*>* items) : items_(items) {}
    T* next() { return items_ && pos_ < items_->size() ? (*items_)[pos_++] : nullptr; }

private:
    const std::vector<T*>* items_;
    std::size_t pos_ = 0;
};

// What holds a reference; the builder allows each reference kind on some holders only.
enum class Tmd_HolderKind { ANY, BLOCK, PIN, NETWORK };

// A timing object; its members are references.
class Tmd_BaseObj {
public:
    enum Kind {
        TNM_GROUP,       // defined by TNM references
        TPTHRU_GROUP,    // defined by TPTHRU references
        TPSYNC_GROUP,    // defined by TPSYNC references
        USER_GROUP,      // a TIMEGRP definition: the union of other groups
        CLOCK_NET,       // an offset's clock pad net, defined by TSCLOCK references
        NET_TIMING_SPEC, // NET: a delay limit on the networks that reference it
        NET_OFFSET_SPEC, // NETOFFSET: an offset on the pins that reference it
        PATH_SPEC,       // PATH FROM ... THRU ... TO ...
        PERIOD_SPEC,     // PERIOD of a group
        OFFSET_SPEC,     // OFFSET with clock pad net, register group and pad group
        TIG_SET          // the pins that ignore one timespec, or all (global)
    };

    Tmd_BaseObj(const Tmd_BaseObj&) = delete;
    Tmd_BaseObj& operator=(const Tmd_BaseObj&) = delete;
    virtual ~Tmd_BaseObj() = default;

    Kind getKind() const { return kind_; }
    // The name of a group, clock pad net or timespec; for a TIG set the name of its
    // timespec, null for the global one.
    const char* getName() const { return has_name_ ? name_.c_str() : nullptr; }
    Tmd_Design* getDesign() const { return design_; }
    const std::vector<Tmd_Ref*>* getRefList() const { return &members_; }
    std::int32_t getNumMembers() const { return static_cast<std::int32_t>(members_.size()); }
    bool hasMember(const Tmd_Ref* ref) const;
    bool isTrashed() const { return trashed_; }

    bool isGroup() const { return kind_ <= CLOCK_NET; }
    bool isSpec() const { return kind_ >= NET_TIMING_SPEC && kind_ <= OFFSET_SPEC; }
    bool isNetTimingSpec() const { return kind_ == NET_TIMING_SPEC; }
    bool isNetOffsetSpec() const { return kind_ == NET_OFFSET_SPEC; }
    bool isTNMGroup() const { return kind_ == TNM_GROUP; }
    bool isTPTHRUGroup() const { return kind_ == TPTHRU_GROUP; }
    bool isTPSYNCGroup() const { return kind_ == TPSYNC_GROUP; }
    bool isPathSpec() const { return kind_ == PATH_SPEC; }
    bool isPeriodSpec() const { return kind_ == PERIOD_SPEC; }
    bool isOffsetSpec() const { return kind_ == OFFSET_SPEC; }
    bool isTIGSet() const { return kind_ == TIG_SET; }
    Tmd_Group* asGroup();
    Tmd_Spec* asSpec();

protected:
    Tmd_BaseObj(Tmd_Design* design, Kind kind, const char* name);

private:
    friend class Tmd_Design;
    friend class Tmd_Builder;
    friend class Tmd_Ref;
    void add_member(Tmd_Ref* ref);
    void remove_member(Tmd_Ref* ref);
    bool has_equal_member(Tmd_Ref* candidate) const;

    Tmd_Design* design_;
    Kind kind_;
    bool has_name_;
    std::string name_;
    bool trashed_ = false;
    std::vector<Tmd_Ref*> members_;
    // Members by their hash key, so that a redundancy test looks at equal-keyed ones only.
    std::unordered_multimap<std::size_t, Tmd_Ref*> by_key_;
};

class Tmd_Group : public Tmd_BaseObj {
public:
    // The groups a user group includes, in definition order.
    const std::vector<Tmd_Group*>& getIncludes() const { return includes_; }

private:
    friend class Tmd_Design;
    friend class Tmd_Builder;
    using Tmd_BaseObj::Tmd_BaseObj;
    std::vector<Tmd_Group*> includes_;
    std::vector<std::string> include_names_; // until the links are resolved
    bool defined_ = false;                   // by a reference or a TIMEGRP definition
};

// The endpoints of a path timespec.
struct Tmd_DelayPath {
    Tmd_Group* from = nullptr;
    Tmd_Group* to = nullptr;
    std::vector<Tmd_Group*> thru;
};

class Tmd_PathThruIter : public Tmd_ListIter<Tmd_Group> {
public:
    explicit Tmd_PathThruIter(const Tmd_DelayPath* path) : Tmd_ListIter(&path->thru) {}
};

class Tmd_Spec : public Tmd_BaseObj {
public:
    // The definition's words after the name, as written ("PERIOD", "CNT", "10.0").
    const std::vector<std::string>& getWords() const { return words_; }
    const Tmd_DelayPath* getPath() const { return &path_; }
    Tmd_Group* getPeriodGroup() const { return period_group_; }
    Tmd_Group* getClockNet() const { return clock_; }
    Tmd_Group* getRegGroup() const { return reg_; }
    Tmd_Group* getPadGroup() const { return pad_; }

private:
    friend class Tmd_Design;
    friend class Tmd_Builder;
    using Tmd_BaseObj::Tmd_BaseObj;
    std::vector<std::string> words_;
    bool defined_ = false;
    Tmd_DelayPath path_;
    Tmd_Group* period_group_ = nullptr;
    Tmd_Group* clock_ = nullptr;
    Tmd_Group* reg_ = nullptr;
    Tmd_Group* pad_ = nullptr;
};

using Tmd_BaseObjList = std::vector<Tmd_BaseObj*>;
using Tmd_RefList = std::vector<Tmd_Ref*>;
using Tmd_BaseObjListIter = Tmd_ListIter<Tmd_BaseObj>;
using Tmd_RefListIter = Tmd_ListIter<Tmd_Ref>;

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
    // Equal references give equal keys.
    virtual std::size_t getHashKey() const;
    // The kind of object the reference stands for; ANY passes every holder check.
    virtual Tmd_HolderKind getHolderKind() const { return Tmd_HolderKind::ANY; }

    // Leaves the timing object; the database keeps (and later frees) the storage.
    // A reference that belongs to nothing (its database is gone) is freed at once.
    void trim();
    // True when this reference's timing object already has a member equal to candidate.
    bool isRedundant(Tmd_Ref* candidate) const;
    // Makes candidate a member of this reference's timing object.
    void copyTo(Tmd_Ref* candidate) const;

    bool isTIG() const { return owner_ && owner_->isTIGSet(); }
    // The TIG's timespec name; null for the global TIG and for a reference that is no TIG.
    const char* getTIGid() const { return isTIG() ? owner_->getName() : nullptr; }
    // A TPSYNC member: a port of the design that paths start or end at.
    bool isPortRef() const { return owner_ && owner_->isTPSYNCGroup(); }
    Tmd_BaseObj* getOwner() const { return owner_; }

protected:
    Tmd_BaseObj* owner_ = nullptr;

private:
    friend class Tmd_Design;
    friend class Tmd_BaseObj;
    std::size_t member_idx_ = 0; // position in the owner's members
};

class Tmd_Design {
public:
    enum TrimReason {
        TRIM_NO_MEMBERS = 0,    // every reference of the object is gone
        TRIM_INCLUDES_GONE = 1, // every group a user group includes was discarded
        TRIM_PATH_ENDPOINT = 2, // a path's FROM or TO group was discarded
        TRIM_PATH_THRU = 3,     // a path's THRU group was discarded
        TRIM_PERIOD_GROUP = 4,  // a period's group was discarded
        TRIM_SUPERSEDED = 5,    // not produced by this database
        TRIM_OFFSET_CLOCK = 6,  // an offset's clock pad net was discarded
        TRIM_OFFSET_REG = 7,    // an offset's register group was discarded
        TRIM_OFFSET_PAD = 8     // an offset's pad group was discarded
    };

    explicit Tmd_Design(const char* name = "");
    Tmd_Design(const Tmd_Design&) = delete;
    Tmd_Design& operator=(const Tmd_Design&) = delete;
    virtual void reportObjTrashed(Tmd_BaseObj* obj, TrimReason reason);
    // Frees the timing objects and the trimmed references; references still held
    // elsewhere are detached, not freed.
    virtual ~Tmd_Design();
    virtual void dump(UT_STREAM* stream, short level);

    const char* getName() const { return name_.c_str(); }

    // Test operations: a defined net timespec, a TNM group, a TIG set
    // (a null identifier makes the global TIG), and a membership.
    Tmd_Spec* newSpec(const char* name);
    Tmd_Group* newGroup(const char* name);
    Tmd_BaseObj* newTIG(const char* id);
    // Makes ref a member of owner (ref must belong to nothing yet).
    void attach(Tmd_BaseObj* owner, Tmd_Ref* ref);

    // Discards every object whose members, groups or clock pad net are gone, reporting
    // each once; true when the database still holds a timespec.
    bool trim();
    bool isGroupTrashed(Tmd_Group* group) const { return group && group->isTrashed(); }

    // Timespecs other than offsets, and offsets, each in creation order.
    const Tmd_BaseObjList* getSpecList() const { return &specs_; }
    const Tmd_BaseObjList* getOffsetList() const { return &offsets_; }
    // User groups in creation order.
    const Tmd_BaseObjList* getUserGroupList() const { return &user_groups_; }
    Tmd_Group* findGroup(const char* name) const;
    Tmd_Spec* findSpec(const char* name) const;

    // References trimmed so far, in trim order (compare only; the database owns them).
    const std::vector<Tmd_Ref*>& getTrimmed() const { return trimmed_; }
    std::int32_t getNumTrims() const { return static_cast<std::int32_t>(trimmed_.size()); }

private:
    friend class Tmd_Ref;
    friend class Tmd_Builder;
    Tmd_Group* make_group(Tmd_BaseObj::Kind kind, const char* name);
    Tmd_Spec* make_spec(Tmd_BaseObj::Kind kind, const char* name);
    Tmd_BaseObj* find_create_tig(const char* spec_name);
    void discard(Tmd_BaseObj* obj, TrimReason reason);
    void trim_emptied();
    void trim_user_groups();
    void trim_specs();

    std::string name_;
    std::vector<std::unique_ptr<Tmd_BaseObj>> objects_; // creation order
    std::unordered_map<std::string, Tmd_Group*> groups_;
    std::unordered_map<std::string, Tmd_Group*> clock_names_;
    std::unordered_map<std::string, Tmd_Spec*> spec_names_;
    std::unordered_map<std::string, Tmd_BaseObj*> tig_names_;
    Tmd_BaseObj* global_tig_ = nullptr;
    Tmd_BaseObjList specs_;
    Tmd_BaseObjList offsets_;
    Tmd_BaseObjList user_groups_;
    Tmd_BaseObjList tigs_;
    std::vector<Tmd_Ref*> trimmed_;
};
