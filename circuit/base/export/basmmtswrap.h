// The timing-constraint builder, database and annotator that a circuit
// holds; the design-database bridge makes and uses them.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "qdh/qdh_tmd.h"
#include "tmd/tmd_design.h"
#include "ut/ut_darray.h"

class MM_FRAG;
class MM_PIN;
class MM_SIG;
class MM_TSREF;
class Qdm_Network;
class UT_STREAM;

// A timespec and the logical network one of its references was found on.
struct MM_TS_NET_INFO {
    Tmd_BaseObj* obj;
    Qdm_Network* network;
};
using DARRAY_MM_TS_NET_INFO = UT_DARRAY<MM_TS_NET_INFO>;

class MM_TS_DESIGN : public Tmd_Design {
public:
    MM_TS_DESIGN();
    // Warns of one discarded timespec or group and counts it.
    void reportObjTrashed(Tmd_BaseObj* obj, Tmd_Design::TrimReason reason) override;
    ~MM_TS_DESIGN() override;
    void dump(UT_STREAM* stream, short level) override;

    // Discards what lost its references, reporting each object; the platform's answer.
    bool trimMM();
    // Records the logical networks of net timespecs and net offsets; once, at the
    // end of a successful build.
    void cacheNetInfo();

    std::int32_t get_num_discarded_groups() const { return discarded_groups_; }
    std::int32_t get_num_discarded_specs() const { return discarded_specs_; }

private:
    void cache(DARRAY_MM_TS_NET_INFO& records,
               std::unordered_map<Tmd_BaseObj*, Qdm_Network*>& first, Tmd_BaseObj* obj,
               MM_SIG* sig);
    // The network name of the first record of obj, "UNKNOWN" without one.
    static const char* net_name(const std::unordered_map<Tmd_BaseObj*, Qdm_Network*>& first,
                                Tmd_BaseObj* obj);
    void report_no_members(Tmd_BaseObj* obj);
    void report_spec(Tmd_BaseObj* obj, Tmd_Design::TrimReason reason);

    DARRAY_MM_TS_NET_INFO net_specs_;
    DARRAY_MM_TS_NET_INFO net_offsets_;
    std::int32_t discarded_groups_ = 0;
    std::int32_t discarded_specs_ = 0;
    // The first record of each object in either cache, for the reports.
    std::unordered_map<Tmd_BaseObj*, Qdm_Network*> first_net_spec_;
    std::unordered_map<Tmd_BaseObj*, Qdm_Network*> first_net_offset_;
};

class MM_LN_TS_BUILDER : public Qdh_TmdBuilder {
public:
    // Over the native logical view, with a new database of its own.
    explicit MM_LN_TS_BUILDER(Qdm_View* view);
    ~MM_LN_TS_BUILDER() override;
    void dump(UT_STREAM* stream, short level) override;

    // A reference held by the holder for one value of a reference property, or null when
    // the database refuses it. The caller adds it to the holder.
    MM_TSREF* addMMRefProp(MM_FRAG* frag, const char* name, const char* value);
    MM_TSREF* addMMRefProp(MM_PIN* pin, const char* name, const char* value);
    MM_TSREF* addMMRefProp(MM_SIG* sig, const char* name, const char* value);
    // Reads the definitions and links everything; the database (now the caller's), or null
    // when the build counted errors.
    MM_TS_DESIGN* buildMMTSDesign(Qdm_Block* root);

private:
    MM_TSREF* offer(MM_TSREF* ref, const char* name, const char* value);

    MM_TS_DESIGN* design_;
    bool owns_design_ = true;
};

class MM_TS_ANNOTATOR : public Qdh_TmdAnnotator {
public:
    MM_TS_ANNOTATOR(MM_TS_DESIGN* design, Qdm_View* view) : Qdh_TmdAnnotator(design, view) {}
    ~MM_TS_ANNOTATOR() override;
};
