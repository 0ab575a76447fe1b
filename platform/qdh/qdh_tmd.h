// Timing database bridge to the design database: the builder reads the group and
// timespec definitions of a view; the annotator writes the surviving
// definitions and the references onto a physical view.
#pragma once

#include "qdm/qdm.h"
#include "tmd/tmd_builder.h"

class Qdh_TmdBuilder : public Tmd_Builder {
public:
    Qdh_TmdBuilder(Qdm_View* view, signed char);
    ~Qdh_TmdBuilder() override = default;

    // Reads the definitions held by the view's TIMEGRP and TIMESPEC blocks (those with
    // TERMINAL), then collects the groups included but never defined.
    void processGroupsAndSpecs();

private:
    Qdm_View* view_;
};

class Qdh_TmdAnnotator {
public:
    Qdh_TmdAnnotator(Tmd_Design* design, Qdm_View* view);
    virtual ~Qdh_TmdAnnotator() = default;
    Qdh_TmdAnnotator(const Qdh_TmdAnnotator&) = delete;
    Qdh_TmdAnnotator& operator=(const Qdh_TmdAnnotator&) = delete;

    // Writes a TS_TIMESPEC and a TS_TIMEGRP block under the view's top block, holding the
    // timespecs and user groups that survived trimming.
    void annotateGroupsAndSpecs();
    // Appends the name of the reference's timing object to the holder's string-list
    // property of the reference kind (TNM, TIG, ...), once.
    void annotateRefProp(Tmd_Ref* ref, Qdm_PropertyHolder* holder);

private:
    Tmd_Design* design_;
    Qdm_View* view_;
};
