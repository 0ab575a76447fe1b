/*
 * Maps native database objects to client objects, one per native object in each context. The
 * QdmResolve overloads share one find-or-make template, and the link getters follow a native link
 * and then resolve its target in their own context. Blocks created through the client constructor
 * and designs register themselves with the context instead. Specializing a view resolves its
 * contents ahead of use, while later requests still make clients that are missing.
 */
#include "qdh/qdh_prim.h"

#include <string>

#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit qdh_prim_msg_init;

namespace {

// Looks for a registered client before making one, which keeps a single client per native object,
// so client pointers can be compared within a context.
template <class Client, class Native> Client* resolve(const Qdm_Context* ctx, Native* native) {
    if (!ctx || !native || !ctx->GetQdm())
        return nullptr;
    // Callers hold a const context, yet making a client on demand must register it there.
    Qdm_Context* context = const_cast<Qdm_Context*>(ctx);
    if (Qdm_BridgeC2N* found = context->find_client(native))
        return static_cast<Client*>(found);
    Client* client = new Client(context, native);
    context->add_client(client);
    return client;
}

// Builds the native side of a new primitive. For n = 2 it makes the pins I0, I1 and O, in that
// order, and passes 3 as the count.
Qdm_Block* make_prim_block(const char* name, Qdh_PrimBlock* parent, int type, unsigned short n) {
    if (!parent || !parent->GetContext())
        QDM_MISUSE("qdh",
                   "Qdh_PrimBlock: primitive \"%s\" needs a parent block of a live "
                   "context.\n",
                   name ? name : "");
    // Adding 1u makes the sum an unsigned int, so n = 65535 gives 65536 and does not wrap to 0.
    Qdm_Block* block = Qdm_Block::NewBlock(name, parent->GetNativeQdmBlock(), n + 1u, true, true);
    block->SetPrimType(type);
    for (unsigned short i = 0; i < n; ++i)
        Qdm_Pin::NewPin(("I" + std::to_string(i)).c_str(), Qdm_Pin::PIN_INPUT, block, true, true)
            ->SetPrimType(Qdh_PrimPin::PIN_DATA);
    Qdm_Pin::NewPin("O", Qdm_Pin::PIN_OUTPUT, block, true, true)
        ->SetPrimType(Qdh_PrimPin::PIN_OUTPUT);
    return block;
}

} // namespace

Qdh_PrimView* QdmResolve(const Qdm_Context* ctx, Qdm_View* view) {
    return resolve<Qdh_PrimView>(ctx, view);
}

Qdh_PrimBlock* QdmResolve(const Qdm_Context* ctx, Qdm_Block* block) {
    return resolve<Qdh_PrimBlock>(ctx, block);
}

Qdh_PrimPin* QdmResolve(const Qdm_Context* ctx, Qdm_Pin* pin) {
    return resolve<Qdh_PrimPin>(ctx, pin);
}

Qdh_PrimSignal* QdmResolve(const Qdm_Context* ctx, Qdm_Signal* sig) {
    return resolve<Qdh_PrimSignal>(ctx, sig);
}

Qdh_PrimNetwork* QdmResolve(const Qdm_Context* ctx, Qdm_Network* net) {
    return resolve<Qdh_PrimNetwork>(ctx, net);
}

Qdm_BridgeC2N* Qdm_BridgeN2C::Check(const Qdm_Context* ctx, Qdm_PropertyHolder* native) {
    if (!native)
        return nullptr;
    // The object type picks the static_cast, and with it the overload that makes the right client
    // class.
    switch (native->GetObjectType()) {
    case QDM_OBJECT_VIEW:
        return QdmResolve(ctx, static_cast<Qdm_View*>(native));
    case QDM_OBJECT_BLOCK:
        return QdmResolve(ctx, static_cast<Qdm_Block*>(native));
    case QDM_OBJECT_PIN:
        return QdmResolve(ctx, static_cast<Qdm_Pin*>(native));
    case QDM_OBJECT_SIGNAL:
        return QdmResolve(ctx, static_cast<Qdm_Signal*>(native));
    case QDM_OBJECT_NETWORK:
        return QdmResolve(ctx, static_cast<Qdm_Network*>(native));
    // Designs have no overload to make a client. The lookup after the switch returns the one a
    // Qdh_PrimDesign registered for itself, or null when there is none.
    case QDM_OBJECT_DESIGN:
        break;
    }
    return ctx ? ctx->find_client(native) : nullptr;
}

void Qdm_PropertyHolderDerived::CopyProperties(const Qdm_PropertyHolderDerived* source) {
    // Copying an object onto itself would write to the same properties the iterator is walking.
    if (!source || source == this)
        return;
    Qdm_PropertyItr props = source->get_native()->GetPropertyItr();
    while (Qdm_Property* prop = props.Next())
        prop->CopyTo(get_native());
}

// Follows the native link and resolves the result in this client's context, so clients of
// different contexts never mix. A missing native link comes back as null; the getters below work
// the same way.
Qdh_PrimBlock* Qdm_ViewDerived::GetBlock() const {
    return QdmResolve(GetContext(), GetNativeQdmView()->GetBlock());
}

Qdh_PrimBlock* Qdm_BlockDerived::GetParentBlock() const {
    return QdmResolve(GetContext(), GetNativeQdmBlock()->GetParentBlock());
}

Qdh_PrimBlock* Qdm_BlockDerived::GetChildBlock(std::int32_t i) const {
    const std::vector<Qdm_Block*>& children = GetNativeQdmBlock()->blocks();
    if (i < 0 || static_cast<std::size_t>(i) >= children.size())
        return nullptr;
    return QdmResolve(GetContext(), children[static_cast<std::size_t>(i)]);
}

Qdh_PrimPin* Qdm_BlockDerived::GetPin(std::int32_t i) const {
    return QdmResolve(GetContext(), GetNativeQdmBlock()->GetPin(i));
}

Qdh_PrimBlock* Qdm_PinDerived::GetBlock() const {
    return QdmResolve(GetContext(), GetNativeQdmPin()->GetBlock());
}

Qdh_PrimSignal* Qdm_PinDerived::GetSignal() const {
    return QdmResolve(GetContext(), GetNativeQdmPin()->GetSignal());
}

Qdh_PrimSignal* Qdm_PinDerived::GetChildSignal() const {
    return QdmResolve(GetContext(), GetNativeQdmPin()->GetChildSignal());
}

Qdh_PrimBlock* Qdm_SignalDerived::GetBlock() const {
    return QdmResolve(GetContext(), GetNativeQdmSignal()->GetBlock());
}

Qdh_PrimNetwork* Qdm_SignalDerived::GetNetwork() const {
    return QdmResolve(GetContext(), GetNativeQdmSignal()->GetNetwork());
}

Qdh_PrimSignal* Qdm_NetworkDerived::GetTopSignal() const {
    return QdmResolve(GetContext(), GetNativeQdmNetwork()->GetTopSignal());
}

// The int that marks a postfix operator serves as the index here: written as it++ it is 0 and
// gives the first pin, and a later pin needs the explicit call operator++(n).
Qdh_PrimPin* Qdh_PrimPinPItr::operator++(int n) const {
    if (n < 0)
        return nullptr;
    for (Qdm_Pin* pin : block_->GetNativeQdmBlock()->pins())
        if (pin->GetPrimType() == type_ && n-- == 0)
            return QdmResolve(block_->GetContext(), pin);
    return nullptr;
}

std::int32_t Qdh_PrimPinPItr::GetCount() const {
    std::int32_t count = 0;
    for (const Qdm_Pin* pin : block_->GetNativeQdmBlock()->pins())
        count += pin->GetPrimType() == type_ ? 1 : 0;
    return count;
}

Qdh_PrimBlock::Qdh_PrimBlock(const char* name, Qdh_PrimBlock* parent, PRIMITIVE_TYPE type,
                             unsigned short n)
    : Qdm_BlockDerived(parent ? parent->GetContext() : nullptr,
                       make_prim_block(name, parent, type, n)) {
    // Registered here because this object does not come from resolve; otherwise a later QdmResolve
    // of the block would make a second client.
    GetContext()->add_client(this);
}

Qdh_PrimPin* Qdh_PrimBlock::GetPinByType(Qdh_PrimPin::PRIMITIVE_TYPE type) const {
    // The postfix form passes 0, which selects the first matching pin.
    return GetPinItrByType(type)++;
}

Qdh_PrimDesign::Qdh_PrimDesign(Qdh_PrimContext* ctx, Qdm_Design* design)
    : Qdm_DesignDerived(ctx, design) {
    if (!ctx || !design)
        QDM_MISUSE("qdh", "Qdh_PrimDesign: a null context or design.\n");
    ctx->add_client(this);
}

Qdh_PrimView* Qdh_PrimDesign::SpecializeView(Qdm_View* view) {
    if (!view || view->GetDesign() != GetNativeQdmDesign())
        QDM_MISUSE("qdh", "SpecializeView: %s is not a view of design \"%s\".\n",
                   view ? view->describe().c_str() : "a null view",
                   GetNativeQdmDesign()->GetName());
    const Qdm_Context* ctx = GetContext();
    // The insert succeeds only on the first call for a view, so the full walk is done once.
    // Objects added to the view afterwards get their clients when they are first resolved.
    if (specialized_.insert(view).second) {
        Qdm_NetworkItr nets = view->GetNetworkItr();
        while (Qdm_Network* net = nets.Next())
            QdmResolve(ctx, net);
        // Resolving is done for its side effect of registering a client; the returned pointers are
        // not needed.
        qdm_walk_blocks(view->GetBlock(), [ctx](Qdm_Block* block) {
            QdmResolve(ctx, block);
            for (Qdm_Pin* pin : block->pins())
                QdmResolve(ctx, pin);
            for (Qdm_Signal* sig : block->signals())
                QdmResolve(ctx, sig);
        });
    }
    return QdmResolve(ctx, view);
}

Qdh_PrimView* Qdh_PrimDesign::GetViewByName(const char* name) {
    Qdm_View* view = GetNativeQdmDesign()->GetViewByName(name);
    return view ? SpecializeView(view) : nullptr;
}
