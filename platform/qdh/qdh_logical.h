// The logical design an import reads from a database: the first design's view
// "EXPANDED", else that design's first view, with a transaction on the database
// and a client context of its own. The host and the library's import both open a
// design this way; each says in its own words why one cannot be read.
#pragma once

#include <memory>

#include "qdh/qdh_prim.h"

struct Qdh_LogicalDesign {
    enum Problem { NONE, NO_DESIGN, NO_VIEW };

    // Picks the design and the view; when both exist, begins the transaction and
    // makes the context with the clients of the design and the view.
    static Qdh_LogicalDesign Open(Qdm* qdm);

    Problem problem = NONE;
    bool expanded = false; // the view is "EXPANDED" (else the first view, if any)
    std::unique_ptr<Qdm_Txn> txn;
    std::unique_ptr<Qdh_PrimContext> context;
    Qdh_PrimDesign* design = nullptr; // the context's
    Qdh_PrimView* view = nullptr;     // the context's
};
