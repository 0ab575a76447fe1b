/*
 * Builds a design database in memory one object at a time. The caller makes a design, then a view
 * in it, then the top block, child blocks, pins and signals, since each maker takes the object
 * made before it as its parent or owner. The makers return plain pointers for use in later calls.
 * The instance owns the database behind qdm_ until release hands it over, and design and save
 * reach it through that pointer, so they must be called before release. FromJson is a separate
 * route that needs no instance and fills a database from text instead.
 */
#include "qdm/qdm_builder.h"

#include <string>

#include "qdm/qdm_io.h"
#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit qdm_builder_msg_init;

Qdm_Builder::Qdm_Builder(const char* file) : qdm_(new Qdm(file, "builder", "1", false)) {}

Qdm_Builder::~Qdm_Builder() {
    // After release the pointer is null and delete does nothing, so the handed-out database
    // survives the builder.
    delete qdm_;
}

// The caller must delete the result. A second call returns null, because the first one cleared
// qdm_.
Qdm* Qdm_Builder::release() {
    Qdm* qdm = qdm_;
    qdm_ = nullptr;
    return qdm;
}

Qdm* Qdm_Builder::FromJson(const char* text) {
    Qdm* qdm = new Qdm(nullptr, "builder", "1", false);
    std::string error;
    // Null is read as an empty text, because a std::string must not be made from a null pointer.
    // The name "(text)" takes the place of a file name.
    std::unique_ptr<Qdm_Qdm> root = qdm_read_text(qdm, text ? text : "", "(text)", &error);
    if (!root) {
        QDM_MSG("qdm")->issueError("%s\n", error.c_str());
        // Nothing else holds the new database yet, so this path has to free it.
        delete qdm;
        return nullptr;
    }
    // The content goes in only after the whole text was read, so a failed reading never yields a
    // half-filled database.
    qdm->replace_native(std::move(root));
    return qdm;
}

Qdm_Design* Qdm_Builder::design(const char* name) {
    return Qdm_Design::NewDesign(name, qdm_, true, true);
}

Qdm_View* Qdm_Builder::view(Qdm_Design* design, const char* name) {
    return Qdm_View::NewView(name, design, true, false, true);
}

Qdm_Block* Qdm_Builder::top(Qdm_View* view, const char* name, int prim, std::int32_t tag) {
    Qdm_Block* block = Qdm_Block::NewBlock(name, view, 0, true, true);
    block->SetPrimType(prim);
    // Tag 0 means untagged, so set_tag is not called for it; block follows the same rule.
    if (tag)
        block->set_tag(tag);
    return block;
}

Qdm_Block* Qdm_Builder::block(Qdm_Block* parent, const char* name, int prim, std::int32_t tag) {
    Qdm_Block* block = Qdm_Block::NewBlock(name, parent, 0, true, true);
    block->SetPrimType(prim);
    if (tag)
        block->set_tag(tag);
    return block;
}

Qdm_Block* Qdm_Builder::prim(Qdm_Block* parent, const char* name, int type, int inputs,
                             std::int32_t tag) {
    Qdm_Block* blk = block(parent, name, type, tag);
    // With inputs = 3 this makes I0, I1, I2 and then O, so input i is created before the output.
    // The temporary string lives until the call to pin returns, which keeps its c_str valid.
    for (int i = 0; i < inputs; ++i)
        pin(blk, ("I" + std::to_string(i)).c_str(), Qdm_Pin::PIN_INPUT, 0);
    pin(blk, "O", Qdm_Pin::PIN_OUTPUT, 1);
    return blk;
}

Qdm_Pin* Qdm_Builder::pin(Qdm_Block* block, const char* name, Qdm_Pin::PIN_DIRECTION dir, int ptype,
                          bool inverted) {
    Qdm_Pin* p = Qdm_Pin::NewPin(name, dir, block, true, true);
    p->SetPrimType(ptype);
    p->SetInverted(inverted);
    return p;
}

Qdm_Signal* Qdm_Builder::signal(Qdm_Block* owner, const char* name,
                                std::initializer_list<Qdm_Pin*> pins) {
    Qdm_Signal* sig = Qdm_Signal::NewSignal(name, owner, true, true);
    // Pins are connected in list order; an empty list leaves a signal to be filled later through
    // connect.
    for (Qdm_Pin* p : pins)
        connect(sig, p);
    return sig;
}

void Qdm_Builder::connect(Qdm_Signal* sig, Qdm_Pin* pin) {
    pin->AddSignalInternal(sig, true, true);
}

void Qdm_Builder::tag(Qdm_Network* net, std::int32_t tag) {
    net->set_tag(tag);
}

void Qdm_Builder::prop(Qdm_PropertyHolder* holder, const char* name) {
    Qdm_Property::NewPropertyBool(name, holder, true, true);
}

// The argument type picks the overload: 5 is stored as an integer, 5.0 as a double and "5" as a
// string. A 64-bit integer fits the int32 and double overloads equally well and does not compile
// without a cast.
void Qdm_Builder::prop(Qdm_PropertyHolder* holder, const char* name, std::int32_t value) {
    Qdm_Property::NewPropertyInt32(name, value, holder, true, true);
}

void Qdm_Builder::prop(Qdm_PropertyHolder* holder, const char* name, double value) {
    Qdm_Property::NewPropertyFloat64(name, value, holder, true, true);
}

void Qdm_Builder::prop(Qdm_PropertyHolder* holder, const char* name, const char* value) {
    Qdm_Property::NewPropertyString(name, value, holder, true, true);
}

void Qdm_Builder::prop(Qdm_PropertyHolder* holder, const char* name,
                       std::initializer_list<const char*> list) {
    // The property is created before its strings are added, so an empty list still leaves a
    // property behind.
    Qdm_Property* p = Qdm_Property::NewPropertyStringList(name, holder, true, true);
    for (const char* text : list)
        p->AppendString(text);
}

void Qdm_Builder::prop_object(Qdm_PropertyHolder* holder, const char* name,
                              Qdm_PropertyHolder* value) {
    Qdm_Property::NewPropertyObject(name, value, holder, true, true);
}

Qdm_ModularRecord* Qdm_Builder::modular(Qdm_View* view, int state, const char* pim_path) {
    if (state < 0 || state > 3)
        QDM_MISUSE("qdm", "modular: state %d of view \"%s\" is not 0..3.\n", state,
                   view->GetName());
    Qdm_ModularRecord* rec = view->make_modular();
    rec->state = state;
    // The flag keeps a null path apart from an empty one: null gives false and "", while "" gives
    // true and "".
    rec->has_pim_path = pim_path != nullptr;
    rec->pim_path = pim_path ? pim_path : "";
    return rec;
}

Qdh_Module* Qdm_Builder::module(Qdm_View* view, Qdm_Block* block, Qdh_Module::KIND kind,
                                const char* name, const char* lnm) {
    // The null test comes first, so GetView is called only on a real block. The block must belong
    // to the same view that gets the module.
    if (!block || block->GetView() != view)
        QDM_MISUSE("qdm", "module: module \"%s\" needs a block of view \"%s\".\n", name ? name : "",
                   view->GetName());
    return view->make_modular()->add_module(block, kind, name, lnm);
}

bool Qdm_Builder::save(const char* file) {
    return qdm_->Save(file);
}
