// The client layer: a context gives each native object of its database one
// client object, made on first request, and the primitive view of blocks and
// pins (primitive types, pin types, inversions) is read through those clients.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "qdm/qdm.h"

class Qdh_PrimBlock;
class Qdh_PrimContext;
class Qdh_PrimNetwork;
class Qdh_PrimPin;
class Qdh_PrimSignal;
class Qdh_PrimView;

class Qdm_PropertyHolderDerived : public Qdm_BridgeC2N {
public:
    Qdm_Property* GetPropertyByName(const char* name) const {
        return get_native()->GetPropertyByName(name);
    }
    // Copies every property of the source onto this object, replacing those of the same name.
    void CopyProperties(const Qdm_PropertyHolderDerived* source);

protected:
    using Qdm_BridgeC2N::Qdm_BridgeC2N;
};

class Qdm_DesignDerived : public Qdm_PropertyHolderDerived {
public:
    Qdm_Design* GetNativeQdmDesign() const { return static_cast<Qdm_Design*>(get_native()); }

protected:
    using Qdm_PropertyHolderDerived::Qdm_PropertyHolderDerived;
};

class Qdm_ViewDerived : public Qdm_PropertyHolderDerived {
public:
    Qdm_View* GetNativeQdmView() const { return static_cast<Qdm_View*>(get_native()); }
    // The client of the top block, or null.
    Qdh_PrimBlock* GetBlock() const;
    std::int32_t GetNumNetworks() const { return GetNativeQdmView()->GetNumNetworks(); }
    void SetName(const char* name) { GetNativeQdmView()->SetName(name); }

protected:
    using Qdm_PropertyHolderDerived::Qdm_PropertyHolderDerived;
};

class Qdm_BlockDerived : public Qdm_PropertyHolderDerived {
public:
    Qdm_Block* GetNativeQdmBlock() const { return static_cast<Qdm_Block*>(get_native()); }
    // The client of the parent block; null at the top.
    Qdh_PrimBlock* GetParentBlock() const;
    std::int32_t GetNumBlocks() const { return GetNativeQdmBlock()->GetNumBlocks(); }
    Qdh_PrimBlock* GetChildBlock(std::int32_t i) const; // null out of range
    std::int32_t GetNumPins() const { return GetNativeQdmBlock()->GetNumPins(); }
    Qdh_PrimPin* GetPin(std::int32_t i) const; // null out of range

protected:
    using Qdm_PropertyHolderDerived::Qdm_PropertyHolderDerived;
};

class Qdm_PinDerived : public Qdm_PropertyHolderDerived {
public:
    Qdm_Pin* GetNativeQdmPin() const { return static_cast<Qdm_Pin*>(get_native()); }
    Qdh_PrimBlock* GetBlock() const;
    // Clients of the outer and the inner signal, or null.
    Qdh_PrimSignal* GetSignal() const;
    Qdh_PrimSignal* GetChildSignal() const;

protected:
    using Qdm_PropertyHolderDerived::Qdm_PropertyHolderDerived;
};

class Qdm_SignalDerived : public Qdm_PropertyHolderDerived {
public:
    Qdm_Signal* GetNativeQdmSignal() const { return static_cast<Qdm_Signal*>(get_native()); }
    Qdh_PrimBlock* GetBlock() const;
    Qdh_PrimNetwork* GetNetwork() const;
    bool IsParentPin(const Qdm_PinDerived* pin) const {
        return pin && GetNativeQdmSignal()->IsParentPin(pin->GetNativeQdmPin());
    }

protected:
    using Qdm_PropertyHolderDerived::Qdm_PropertyHolderDerived;
};

class Qdm_NetworkDerived : public Qdm_PropertyHolderDerived {
public:
    // The native network; after a join, the one that survived it.
    Qdm_Network* GetNativeQdmNetwork() const {
        return static_cast<Qdm_Network*>(get_native())->survivor();
    }
    Qdh_PrimSignal* GetTopSignal() const;

protected:
    using Qdm_PropertyHolderDerived::Qdm_PropertyHolderDerived;
};

class Qdh_PrimContext : public Qdm_Context {
public:
    Qdh_PrimContext(const char* name, Qdm* qdm) : Qdm_Context(name, qdm) {}
};

class Qdh_PrimView : public Qdm_ViewDerived {
public:
    Qdh_PrimView(Qdm_Context* ctx, Qdm_View* view) : Qdm_ViewDerived(ctx, view) {}
};

class Qdh_PrimPin : public Qdm_PinDerived {
public:
    enum PRIMITIVE_TYPE : int {
        PIN_NONE = -1,
        PIN_DATA = 0,
        PIN_OUTPUT = 1,
        PIN_ENABLE = 2,
        PIN_CLOCK = 3,
        PIN_CLOCK_ENABLE = 4,
        PIN_PRESET = 5,
        PIN_CLEAR = 6,
        PIN_PAD = 7,
        PIN_ROM_ADDRESS = 8
    };

    Qdh_PrimPin(Qdm_Context* ctx, Qdm_Pin* pin) : Qdm_PinDerived(ctx, pin) {}
    // The pin's primitive type; PIN_NONE when it has none.
    PRIMITIVE_TYPE GetPrimType() const {
        return static_cast<PRIMITIVE_TYPE>(GetNativeQdmPin()->GetPrimType());
    }
    bool IsInverted() const { return GetNativeQdmPin()->IsInverted(); }
    void SetInverted(bool inverted) { GetNativeQdmPin()->SetInverted(inverted); }
};

// The pins of one primitive pin type of a block.
class Qdh_PrimPinPItr {
public:
    Qdh_PrimPinPItr(const Qdh_PrimBlock* block, Qdh_PrimPin::PRIMITIVE_TYPE type)
        : block_(block), type_(type) {}
    // The n-th pin (from 0) of the type, or null; the iterator does not move.
    Qdh_PrimPin* operator++(int n) const;
    std::int32_t GetCount() const;

private:
    const Qdh_PrimBlock* block_;
    Qdh_PrimPin::PRIMITIVE_TYPE type_;
};

class Qdh_PrimBlock : public Qdm_BlockDerived {
public:
    enum PRIMITIVE_TYPE : int {
        PRIM_NONE = -1,
        PRIM_BUF = 0,
        PRIM_CLKBUF = 1,
        PRIM_AND = 2,
        PRIM_OR = 3,
        PRIM_XOR = 4,
        PRIM_TBUF = 5,
        PRIM_FF = 6,
        PRIM_LATCH = 7,
        PRIM_PAD = 8,
        PRIM_VCC = 9,
        PRIM_GND = 10,
        PRIM_PULLUP = 11,
        PRIM_PULLDOWN = 12,
        PRIM_RAM = 13,
        PRIM_ROM = 14
    };

    Qdh_PrimBlock(Qdm_Context* ctx, Qdm_Block* block) : Qdm_BlockDerived(ctx, block) {}
    // A new untagged primitive inside the parent's native block, with inputs
    // "I0".."I(n-1)" and the output "O"; the parent's context owns the object.
    Qdh_PrimBlock(const char* name, Qdh_PrimBlock* parent, PRIMITIVE_TYPE type, unsigned short n);

    bool IsPrim() const { return GetNativeQdmBlock()->GetPrimType() >= 0; }
    PRIMITIVE_TYPE GetPrimType() const {
        return static_cast<PRIMITIVE_TYPE>(GetNativeQdmBlock()->GetPrimType());
    }
    // The first pin of that primitive pin type, or null.
    Qdh_PrimPin* GetPinByType(Qdh_PrimPin::PRIMITIVE_TYPE type) const;
    Qdh_PrimPinPItr GetPinItrByType(Qdh_PrimPin::PRIMITIVE_TYPE type) const {
        return Qdh_PrimPinPItr(this, type);
    }
};

class Qdh_PrimSignal : public Qdm_SignalDerived {
public:
    Qdh_PrimSignal(Qdm_Context* ctx, Qdm_Signal* sig) : Qdm_SignalDerived(ctx, sig) {}
};

class Qdh_PrimNetwork : public Qdm_NetworkDerived {
public:
    Qdh_PrimNetwork(Qdm_Context* ctx, Qdm_Network* net) : Qdm_NetworkDerived(ctx, net) {}
};

class Qdh_PrimDesign : public Qdm_DesignDerived {
public:
    // Becomes the context's client of the design; the context owns it.
    Qdh_PrimDesign(Qdh_PrimContext* ctx, Qdm_Design* design);

    // The view's client, after giving every object of the view its client.
    Qdh_PrimView* SpecializeView(Qdm_View* view);
    // The specialised client view of that name, or null.
    Qdh_PrimView* GetViewByName(const char* name);

private:
    std::unordered_set<const Qdm_View*> specialized_;
};

// The primitive client of a native object in a context, made on demand; null
// for a null object or context, and for a context whose database is gone.
Qdh_PrimView* QdmResolve(const Qdm_Context* ctx, Qdm_View* view);
Qdh_PrimBlock* QdmResolve(const Qdm_Context* ctx, Qdm_Block* block);
Qdh_PrimPin* QdmResolve(const Qdm_Context* ctx, Qdm_Pin* pin);
Qdh_PrimSignal* QdmResolve(const Qdm_Context* ctx, Qdm_Signal* sig);
Qdh_PrimNetwork* QdmResolve(const Qdm_Context* ctx, Qdm_Network* net);

class Qdm_BridgeN2C {
public:
    // The client of a native object in the context, made when missing.
    static Qdm_BridgeC2N* Check(const Qdm_Context* ctx, Qdm_PropertyHolder* native);
};
