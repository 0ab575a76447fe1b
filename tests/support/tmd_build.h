// A timing database built from a logical view the way the import builds it, with
// plain references in place of the circuit's: the builder over the view reads the
// definitions, and every element of every reference property of every block, pin
// and network is offered as one reference that knows only its holder. Used by the
// timing database's tests and the fuzz target tmd.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qdh/qdh_tmd.h"
#include "qdm/qdm.h"

// A reference standing for one logical block, pin or network.
class TmdHolderRef : public Tmd_Ref {
public:
    TmdHolderRef(Qdm_PropertyHolder* holder, Tmd_HolderKind kind) : holder_(holder), kind_(kind) {}
    Tmd_HolderKind getHolderKind() const override { return kind_; }
    Qdm_PropertyHolder* holder() const { return holder_; }

private:
    Qdm_PropertyHolder* holder_;
    Tmd_HolderKind kind_;
};

class TmdBuild {
public:
    // Offers the view's references and builds the database (a plain one unless given).
    explicit TmdBuild(Qdm_View* view,
                      std::unique_ptr<Tmd_Design> design = std::make_unique<Tmd_Design>())
        : design_(std::move(design)), builder_(view, 0), view_(view) {
        builder_.initBaseBuilder(design_.get());
        qdm_walk_blocks(view->GetBlock(), [this](Qdm_Block* block) {
            offer(block, Tmd_HolderKind::BLOCK);
            for (Qdm_Pin* pin : block->pins())
                offer(pin, Tmd_HolderKind::PIN);
        });
        Qdm_NetworkItr networks = view->GetNetworkItr();
        while (Qdm_Network* network = networks.Next())
            offer(network, Tmd_HolderKind::NETWORK);
        builder_.processGroupsAndSpecs();
        builder_.resolvePendingOffsets();
        builder_.resolvePendingLinks();
        builder_.installTIGs();
    }
    // References still held leave their timing objects; the database frees the trimmed.
    ~TmdBuild() {
        for (TmdHolderRef* ref : refs_)
            delete ref;
    }
    TmdBuild(const TmdBuild&) = delete;
    TmdBuild& operator=(const TmdBuild&) = delete;

    Tmd_Design* design() { return design_.get(); }
    const std::vector<TmdHolderRef*>& refs() const { return refs_; }
    // Build errors, a group that user groups include but nothing defines counted as one,
    // as the import counts them: a database with errors is never handed over.
    std::int32_t errors() const {
        return builder_.getNumErrors() +
               static_cast<std::int32_t>(builder_.getUndefinedGroups()->size());
    }

    // Trims the references of the holders that gone() accepts, as logic transformations do.
    template <class Gone> void trim_refs(Gone gone) {
        std::vector<TmdHolderRef*> kept;
        for (TmdHolderRef* ref : refs_) {
            if (gone(ref->holder()))
                ref->trim();
            else
                kept.push_back(ref);
        }
        refs_.swap(kept);
    }

    // The logic a mapper trims: a block with outputs none of which has a signal outside,
    // and its pins; a network whose signals have no pins.
    static bool drives_nothing(Qdm_PropertyHolder* holder) {
        if (holder->GetObjectType() == QDM_OBJECT_NETWORK) {
            Qdm_SignalItr signals = static_cast<Qdm_Network*>(holder)->GetSignalItr();
            while (Qdm_Signal* signal = signals.Next())
                if (signal->GetNumPins() != 0)
                    return false;
            return true;
        }
        const Qdm_Block* block = holder->GetObjectType() == QDM_OBJECT_PIN
                                     ? static_cast<Qdm_Pin*>(holder)->GetBlock()
                                     : static_cast<Qdm_Block*>(holder);
        bool outputs = false;
        for (const Qdm_Pin* pin : block->pins()) {
            if (pin->GetDirection() != Qdm_Pin::PIN_OUTPUT &&
                pin->GetDirection() != Qdm_Pin::PIN_BIDIR)
                continue;
            if (pin->GetSignal())
                return false;
            outputs = true;
        }
        return outputs;
    }

    // Trims the database, then writes the surviving definitions and every reference onto a
    // counterpart of its holder in the physical view, made on first need (the logical top
    // block's is the physical top block, made here).
    void annotate(Qdm_View* physical) {
        design_->trim();
        Qdm_Block* logical_top = view_->GetBlock();
        Qdm_Block* top = Qdm_Block::NewBlock(logical_top ? logical_top->GetName() : "top", physical,
                                             0, true, true);
        twins_[logical_top] = top;
        Qdh_TmdAnnotator annotator(design_.get(), physical);
        annotator.annotateGroupsAndSpecs();
        for (TmdHolderRef* ref : refs_)
            annotator.annotateRefProp(ref, twin(ref->holder(), physical, top));
    }

private:
    void offer(Qdm_PropertyHolder* holder, Tmd_HolderKind kind) {
        Qdm_PropertyItr props = holder->GetPropertyItr();
        while (Qdm_Property* prop = props.Next()) {
            if (!Tmd_Builder::isRefProp(prop->GetName()))
                continue;
            for (const std::string& text : words(prop)) {
                auto ref = std::make_unique<TmdHolderRef>(holder, kind);
                if (builder_.addRefProp(ref.get(), prop->GetName(), text.c_str()))
                    refs_.push_back(ref.release());
            }
        }
    }

    // A string list's elements; a plain string is one.
    static std::vector<std::string> words(const Qdm_Property* prop) {
        std::vector<std::string> out;
        if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING)
            out.emplace_back(prop->GetStringValue());
        else if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING_LIST)
            for (std::int32_t i = 0; i < prop->GetNumStrings(); ++i)
                out.emplace_back(prop->GetStringAt(i));
        return out;
    }

    Qdm_PropertyHolder* twin(Qdm_PropertyHolder* logical, Qdm_View* physical, Qdm_Block* top) {
        Qdm_PropertyHolder*& made = twins_[logical];
        if (made)
            return made;
        if (logical->GetObjectType() == QDM_OBJECT_BLOCK) {
            auto* block = static_cast<Qdm_Block*>(logical);
            made = Qdm_Block::NewBlock(block->GetHierName().c_str(), top, 0, true, true);
        } else if (logical->GetObjectType() == QDM_OBJECT_PIN) {
            auto* pin = static_cast<Qdm_Pin*>(logical);
            auto* block = static_cast<Qdm_Block*>(twin(pin->GetBlock(), physical, top));
            made = Qdm_Pin::NewPin(pin->GetName(), pin->GetDirection(), block, true, true);
        } else {
            made = Qdm_Network::NewNetwork(logical->GetName(), physical);
        }
        return made;
    }

    std::unique_ptr<Tmd_Design> design_;
    Qdh_TmdBuilder builder_;
    Qdm_View* view_;
    std::vector<TmdHolderRef*> refs_;
    std::unordered_map<Qdm_PropertyHolder*, Qdm_PropertyHolder*> twins_;
};
