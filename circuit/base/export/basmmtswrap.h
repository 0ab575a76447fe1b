// The timing-constraint builder, database and annotator that a circuit
// holds; the design-database bridge makes and uses them.
#pragma once

#include "tmd/tmd_design.h"

class MM_LN_TS_BUILDER {
public:
    virtual ~MM_LN_TS_BUILDER();
};

class MM_TS_DESIGN : public Tmd_Design {
public:
    ~MM_TS_DESIGN() override;
};

class MM_TS_ANNOTATOR {
public:
    virtual ~MM_TS_ANNOTATOR();
};
