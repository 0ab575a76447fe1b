// Import fixtures: a logical design built with Qdm_Builder and a factory whose rules are
// the test's own, so that the walk and the connections are seen apart from the library's
// frag kinds.
#pragma once

#include <string>
#include <vector>

#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm_builder.h"

// Trash: a block with TRASH. Terminal: a primitive or a block without children.
// A terminal block with FAIL makes no frag, one with LUTMAP a phantom, one with MODEL a
// frag of that library model; any other a look-up table over its inputs whose function is
// its EQN (default: the AND of every input). Each logical pin is tied to the frag pin of
// its place among the block's inputs or outputs.
class RuleFactory : public MM_FACTORY {
public:
    signed char is_trash(Qdh_PrimBlock* blk) override {
        return blk->GetPropertyByName("TRASH") != nullptr;
    }
    signed char is_terminal(Qdh_PrimBlock* blk) override {
        return blk->IsPrim() || blk->GetNumBlocks() == 0;
    }
    MM_FRAG* create_frag(Qdh_PrimBlock* blk) override {
        if (blk->GetPropertyByName("FAIL"))
            return nullptr;
        std::vector<unsigned short> ins, outs;
        for (std::int32_t i = 0; i < blk->GetNumPins(); ++i)
            (blk->GetPin(i)->GetNativeQdmPin()->GetDirection() == Qdm_Pin::PIN_OUTPUT ? outs : ins)
                .push_back(static_cast<unsigned short>(i));
        MM_FRAG* frag = make(blk, ins.size(), outs.size());
        for (std::size_t k = 0; k < ins.size(); ++k)
            frag->correlate_prim_pin(frag->get_in_pin_by_count(k), blk, ins[k]);
        for (std::size_t k = 0;
             k < outs.size() && k < static_cast<std::size_t>(frag->get_num_out_pins()); ++k)
            frag->correlate_prim_pin(frag->get_out_pin_by_count(k), blk, outs[k]);
        return frag;
    }
    void read_frag_constraints(MM_CCT_NUGGET*, MM_FRAG*, Qdh_PrimBlock*) override {
        ++constraint_reads;
    }

    int constraint_reads = 0;

private:
    static MM_FRAG* make(Qdh_PrimBlock* blk, std::size_t num_in, std::size_t num_out) {
        auto n_in = static_cast<unsigned short>(num_in);
        if (blk->GetPropertyByName("LUTMAP"))
            return MM_CCT::create_phantom_frag(n_in, static_cast<unsigned short>(num_out));
        if (Qdm_Property* model = blk->GetPropertyByName("MODEL"))
            return MM_CCT::create_model_frag(model->GetStringValue());
        if (Qdm_Property* eqn = blk->GetPropertyByName("EQN"))
            return MM_CCT::create_lut_frag(n_in, eqn->GetStringValue());
        std::string all = num_in ? "<0>" : "1";
        for (std::size_t i = 1; i < num_in; ++i)
            all = "(" + all + "*<" + std::to_string(i) + ">)";
        return MM_CCT::create_lut_frag(n_in, all.c_str());
    }
};

// A design "d" with the view "EXPANDED" and its top block, and a circuit on a RuleFactory.
struct ImportFixture {
    Qdm_Builder b;
    Qdm_View* view = b.view(b.design("d"), "EXPANDED");
    Qdm_Block* top = b.top(view, "top");
    RuleFactory* factory = new RuleFactory;
    MM_CCT* cct = new MM_CCT(factory);
    MM_CCT_NUGGET* nug = cct->get_nugget(cct);
    Qdh_PrimContext ctx{"Korlib", b.get_qdm()};
    Qdh_PrimDesign* lnd = new Qdh_PrimDesign(&ctx, view->GetDesign()); // the context's

    ~ImportFixture() {
        delete cct;
        delete factory;
    }
    void import() { cct->read_qdm_specialized(b.get_qdm(), lnd, lnd->SpecializeView(view)); }
    // A block with pins of the given directions, named after their places (P0, P1 ...).
    Qdm_Block* leaf(Qdm_Block* parent, const char* name, std::vector<Qdm_Pin::PIN_DIRECTION> dirs) {
        Qdm_Block* blk = b.block(parent, name);
        for (std::size_t i = 0; i < dirs.size(); ++i)
            b.pin(blk, ("P" + std::to_string(i)).c_str(), dirs[i]);
        return blk;
    }
    MM_FRAG* frag(const char* name) const { return cct->find_frag_by_name(name); }
    MM_SIG* sig_on(MM_FRAG* f, int in) const {
        return f ? f->get_in_pin_by_count(in)->get_sig() : nullptr;
    }
};
