/*
 * Chooses one view of the database's first design and wraps it in client objects. The two failure
 * returns come before anything is made, so the transaction, context, design and view are then all
 * null.
 */
#include "qdh/qdh_logical.h"

Qdh_LogicalDesign Qdh_LogicalDesign::Open(Qdm* qdm) {
    Qdh_LogicalDesign result;
    const auto& designs = qdm->GetNativeQdm()->designs();
    if (designs.empty()) {
        result.problem = NO_DESIGN;
        return result;
    }
    Qdm_Design* native = designs.front();
    Qdm_View* view = native->GetViewByName("EXPANDED");
    result.expanded = view != nullptr;
    if (!view && !native->views().empty())
        view = native->views().front();
    if (!view) {
        result.problem = NO_VIEW;
        return result;
    }
    result.txn = std::make_unique<Qdm_Txn>(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT);
    result.context = std::make_unique<Qdh_PrimContext>("Korlib", qdm);
    // Not a leak: the context owns this client, so design and view are usable only while context
    // lives.
    result.design = new Qdh_PrimDesign(result.context.get(), native);
    result.view = result.design->SpecializeView(view);
    return result;
}
