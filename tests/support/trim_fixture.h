// Fixtures of the removal and trimming tests: logical networks and blocks that
// removal marks with properties, and a readable account of those properties.
#pragma once

#include <map>
#include <string>

#include "basmmxref.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"
#include "sim_fixture.h"

// Logical networks and blocks of one design, made on demand by name.
struct LogicalDesign {
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("chip"), "EXPANDED");
    Qdm_Block* top = b.top(view, "chip");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    std::map<std::string, Qdh_PrimNetwork*> networks;
    std::map<std::string, Qdh_PrimBlock*> blocks;

    Qdh_PrimNetwork* network(const std::string& name) {
        Qdh_PrimNetwork*& n = networks[name];
        if (!n)
            n = QdmResolve(&ctx, b.signal(top, name.c_str())->GetNetwork());
        return n;
    }
    Qdh_PrimBlock* block(const std::string& name) {
        Qdh_PrimBlock*& blk = blocks[name];
        if (!blk)
            blk = QdmResolve(&ctx, b.prim(top, name.c_str(), 0, 1));
        return blk;
    }
    // Binds the circuit's name record of `name` to the logical network of that name.
    Qdh_PrimNetwork* bind(MM_CCT_NUGGET* nug, const std::string& name);
    // "NAME=value" ("NAME" for presence, "" for none) of the property on the object.
    static std::string prop(Qdm_PropertyHolder* holder, const char* name) {
        Qdm_Property* p = holder->GetPropertyByName(name);
        if (!p)
            return "";
        switch (p->GetPropertyType()) {
        case Qdm_Property::QDM_PROPERTY_INT32:
            return std::string(name) + "=" + std::to_string(p->GetInt32Value());
        case Qdm_Property::QDM_PROPERTY_STRING:
            return std::string(name) + "=\"" + p->GetStringValue() + "\"";
        default:
            return name;
        }
    }
    std::string net_prop(const std::string& net, const char* name) {
        return prop(network(net)->GetNativeQdmNetwork(), name);
    }
    std::string blk_prop(const std::string& blk, const char* name) {
        return prop(block(blk)->GetNativeQdmBlock(), name);
    }
};
