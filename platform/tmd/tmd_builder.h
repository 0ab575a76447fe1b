// Timing database builder stand-in: turns reference properties and the definitions
// of groups and timespecs into a timing database, counting the user errors.
// docs/timespecs.md gives the grammar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/port_msg.h"
#include "tmd/tmd_design.h"

class Tmd_Builder {
public:
    Tmd_Builder() = default;
    Tmd_Builder(const Tmd_Builder&) = delete;
    Tmd_Builder& operator=(const Tmd_Builder&) = delete;
    virtual ~Tmd_Builder() = default;

    // Binds the database the builder fills.
    void initBaseBuilder(Tmd_Design* design) { design_ = design; }
    Tmd_Design* getDesign() const { return design_; }

    // True for the names of reference properties: TNM, TPTHRU, TPSYNC, TIG, TSNET,
    // TSOFFSET, TSCLOCK.
    static bool isRefProp(const char* name);
    // Makes the reference a member of what the value names; false (and nothing changes)
    // for a name that is no reference property, a malformed value, or a holder the
    // reference kind is not allowed on.
    bool addRefProp(Tmd_Ref* ref, const char* name, const char* value);

    // Definitions: a user group of the included groups, a timespec from its words.
    // A malformed or repeated definition is an error.
    void defineUserGroup(const char* name, const std::vector<std::string>& includes);
    void defineSpec(const char* name, const std::vector<std::string>& words);
    // Collects the groups that user groups include but nothing defines; called once all
    // definitions are read.
    void collectUndefinedGroups();

    // Links offsets to their clock pad nets and groups; paths, periods and user groups to
    // their groups; TIG sets to their timespecs. Every name that is never defined is
    // an error (the undefined groups of user groups aside: the caller reports those).
    void resolvePendingOffsets();
    void resolvePendingLinks();
    void installTIGs();

    const Tmd_BaseObjList* getUndefinedGroups() const { return &undefined_; }
    std::int32_t getNumErrors() const { return errors_; }
    void addError() { ++errors_; }

    virtual void dump(UT_STREAM* stream, short level);

private:
    void error(const char* fmt, ...) PORT_PRINTF(2, 3);
    Tmd_Group* find_defined_group(const Tmd_Spec* spec, const std::string& name);
    Tmd_BaseObj* target_of(const char* name, const char* value, Tmd_HolderKind holder);

    Tmd_Design* design_ = nullptr;
    Tmd_BaseObjList undefined_;
    std::int32_t errors_ = 0;
};
