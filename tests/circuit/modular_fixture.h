// A modular logical design beside a circuit: an active module, two physically
// implemented modules (PIMs) and context logic, each with leaf blocks, and frags
// annotated with those blocks. The view is the import's MAPEXPANDED view, registered
// with the process's tag-manager holder (one fixture per test process).
//
//   top (1)
//     act (10)   active module:  a1, sub/a2
//     pim (12)   PIM:            p1, p2
//     pim2 (13)  PIM:            q1
//     ctx        context:        c1
#pragma once

#include <initializer_list>
#include <string>

#include "basmmanno.h"
#include "basmmfragnug.h"
#include "basmmnug.h"
#include "basmmtmgr.h"
#include "model_fixture.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "qdm/qdm_builder.h"

struct ModularFixture : ModelFixture {
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("d"), "MAPEXPANDED");
    Qdm_Block* top = b.top(view, "top", -1, 1);
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_PrimDesign* lnd = new Qdh_PrimDesign(&ctx, view->GetDesign());
    Qdm_Block* act = b.block(top, "act", -1, 10);
    Qdm_Block* pim = b.block(top, "pim", -1, 12);
    Qdm_Block* pim2 = b.block(top, "pim2", -1, 13);
    Qdm_Block* context = b.block(top, "ctx");
    Qdm_Block* a1 = b.block(act, "a1");
    Qdm_Block* a2 = b.block(b.block(act, "sub"), "a2");
    Qdm_Block* p1 = b.block(pim, "p1");
    Qdm_Block* p2 = b.block(pim, "p2");
    Qdm_Block* q1 = b.block(pim2, "q1");
    Qdm_Block* c1 = b.block(context, "c1");
    Qdh_TagManager tagmgr{view};
    Port_MsgCapture capture;

    // Death tests keep the messages echoed.
    explicit ModularFixture(bool with_active = true, int state = 1, bool silent = true)
        : capture(silent) {
        b.modular(view, state);
        if (with_active)
            b.module(view, act, Qdh_Module::ACTIVE, "act");
        b.module(view, pim, Qdh_Module::PIM, "pim");
        b.module(view, pim2, Qdh_Module::PIM, "pim2");
        nug->set_lnd(lnd);
        nug->set_mapexp_view(lnd->SpecializeView(view));
        Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(&tagmgr);
    }

    // A frag annotated with the blocks; with none it is pseudo logic. A model type makes
    // it a cell of that library model, else a test frag with inputs I0, I1 and output O.
    MM_FRAG* annotated(const char* name, std::initializer_list<Qdm_Block*> blocks,
                       const char* model = nullptr) {
        MM_FRAG* f = model ? cell(name, MM_MODEL::find_model(model)) : frag(name);
        auto* anno = new MM_ANNO(f, nullptr);
        for (Qdm_Block* blk : blocks)
            anno->add_logblk(QdmResolve(&ctx, blk));
        fn(f)->set_anno(anno);
        nug->add_anno(anno);
        return f;
    }
    // A logical network owned by the top block on the pins, and its circuit signal.
    MM_SIG* net_sig(const char* name, std::initializer_list<Qdm_Pin*> pins = {}) {
        Qdm_Network* net = b.signal(top, name, pins)->GetNetwork();
        return nug->find_create_sig_by_lndnet(QdmResolve(&ctx, net));
    }
    // The same, marked as a port net of the active module by the import.
    MM_SIG* port_sig(const char* name, std::initializer_list<Qdm_Pin*> pins = {}) {
        MM_SIG* s = net_sig(name, pins);
        b.prop(network(s), "QMODULE_TAG", std::int32_t{10});
        return s;
    }
    Qdm_Network* network(MM_SIG* s) { return s->get_lndnet()->GetNativeQdmNetwork(); }
    std::vector<std::string> texts(Port_MsgLevel level) const { return capture.get_texts(level); }
};
