// A logical view built with the design-database builder, a circuit whose frags and
// signals point into it, and an empty physical view with its correlation record,
// ready for the operations that write frag, group and trashcan blocks.
#pragma once

#include <string>
#include <vector>

#include "basmmanno.h"
#include "basmmnug.h"
#include "basmmpinnug.h"
#include "basmmsignug.h"
#include "basmmtmgr.h"
#include "basmmxref.h"
#include "cct_fixture.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "qdm/qdm_builder.h"

struct PhysFixture {
    Qdm_Builder b;
    Qdm_Design* design = b.design("d");
    Qdm_View* view = b.view(design, "MAPEXPANDED");
    Qdm_Block* top = b.top(view, "d");
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_TagManager tags{view};
    CctFixture c;
    MM_CCT_NUGGET* nug = c.nug;
    Qdm_View* phys = nullptr;
    Qdm_Block* root = nullptr;
    Qdh_MapCorr* corr = nullptr; // the circuit's

    // Call once the logical view is built: tags it, installs its tag manager (which
    // only one fixture of a process may do) and makes the physical view.
    void ready(bool install_tags = true) {
        tags.SynchronizeView(Qdh_TagManager::BLOCK);
        tags.SynchronizeView(Qdh_TagManager::NETWORK);
        if (install_tags)
            Kl_MAPEXP_tagmgr::Instance()->set_tagmgr(&tags);
        auto* lnd = new Qdh_PrimDesign(&ctx, design); // the context owns it
        lnd->SpecializeView(view);
        nug->set_lnd(lnd);
        phys = Qdm_View::NewView("FRAGCOVERED", design, true, false, true);
        root = Qdm_Block::NewBlock("d", phys, 0, true, true);
        corr = new Qdh_MapCorr(view, phys);
        nug->set_fragcov_view(phys);
        nug->set_corr_mgr(corr);
    }

    Qdh_PrimBlock* client(Qdm_Block* blk) { return QdmResolve(&ctx, blk); }
    static std::uint32_t tag(const Qdm_Block* blk) {
        return static_cast<std::uint32_t>(Qdh_TagManager::GetTag(blk));
    }

    // ---- the circuit
    MM_FRAG* frag(const char* name, std::vector<std::string> ins = {"I0", "I1"},
                  std::vector<std::string> outs = {"O"}) {
        return c.frag(name, std::move(ins), std::move(outs));
    }
    MM_SIG* sig(const char* name) { return c.sig(name); }
    // The signal, connected to the given pins.
    MM_SIG* net(const char* name, std::vector<MM_PIN*> pins) {
        MM_SIG* s = sig(name);
        for (MM_PIN* p : pins)
            c.connect(p, s);
        return s;
    }
    MM_PIN* in(MM_FRAG* f, int i = 0) { return c.in(f, i); }
    MM_PIN* out(MM_FRAG* f, int i = 0) { return c.out(f, i); }
    void ref(MM_PIN* pin, std::uint32_t blk_tag, unsigned short idx, bool inv = false) {
        nug->get_nugget(pin)->add_pinref(static_cast<std::int32_t>(blk_tag), idx, inv);
    }
    void invert(MM_PIN* pin) { nug->get_nugget(pin)->toggle(); }
    void no_clip(MM_SIG* s) { nug->get_nugget(s)->set_no_clip(); }
    void lock(MM_PIN* pin, const char* text) { nug->get_nugget(pin)->set_pinlock(text); }
    // Ties the signal to a logical network.
    void logical(MM_SIG* s, Qdm_Network* n) {
        nug->get_nugget(s)->get_xref()->set_network(QdmResolve(&ctx, n));
    }

    // A "default" annotation of the frag and the logical block, in the circuit's list.
    MM_ANNO* anno(MM_FRAG* f, Qdm_Block* blk = nullptr) {
        auto* a = new MM_ANNO(f, blk ? client(blk) : nullptr);
        nug->add_anno(a);
        return a;
    }
    MM_ANNO* group(std::vector<MM_FRAG*> frags, const char* type = "GROUP") {
        auto* a = new MM_ANNO(static_cast<signed char>(0));
        a->set_type(type);
        for (MM_FRAG* f : frags)
            a->add_frag(f);
        nug->add_anno(a);
        return a;
    }
};

// Names of a block's children, pins or signals, in order.
template <class T> std::vector<std::string> names_of(const std::vector<T*>& items) {
    std::vector<std::string> names;
    for (T* item : items)
        names.push_back(item->GetName());
    return names;
}

inline bool has_prop(const Qdm_PropertyHolder* holder, const char* name) {
    return holder->GetPropertyByName(name) != nullptr;
}
