/*
 * Stores named, typed values on the objects of the design database and reads them back. A creator
 * builds the property, fills the one field its type uses and hands it to the holder, which owns it
 * from then on and keeps one property per name. Creators given a client object first go to the
 * native object behind it, so the value ends up in the same place either way. Reading checks the
 * stored type first, and a mismatch or a null holder is a fatal misuse, not an error the caller
 * can handle.
 */
#include "qdm/qdm_property.h"

#include <algorithm>
#include <cstring>

#include "qdm/qdm.h"
#include "qdm/qdm_msg.h"
#include "qdm/qdm_pool.h"

static Port_MsgDispatcherInit qdm_property_msg_init;

namespace {

const char* kind_word(QDM_OBJECT_TYPE type) {
    switch (type) {
    case QDM_OBJECT_DESIGN:
        return "design";
    case QDM_OBJECT_VIEW:
        return "view";
    case QDM_OBJECT_BLOCK:
        return "block";
    case QDM_OBJECT_PIN:
        return "pin";
    case QDM_OBJECT_SIGNAL:
        return "signal";
    case QDM_OBJECT_NETWORK:
        return "network";
    }
    return "object";
}

// Both a null client and a client without a native object end here. call is the creator's name, so
// that the message points to the interface function that was used.
Qdm_PropertyHolder* native_of(const Qdm_BridgeC2N* client, const char* call, const char* name) {
    if (!client || !client->get_native())
        QDM_MISUSE("qdm", "%s: property \"%s\" on a null holder.\n", call, name ? name : "");
    return client->get_native();
}

} // namespace

void* Qdm_PropertyHolder::operator new(std::size_t size) {
    return qdm_pool_alloc(size);
}

// The pool keeps no header and finds the size class from size, so it must be the size that was
// allocated. The virtual destructor makes the compiler pass the size of the actual derived class,
// even through a base pointer.
void Qdm_PropertyHolder::operator delete(void* p, std::size_t size) {
    qdm_pool_free(p, size);
}

void* Qdm_Property::operator new(std::size_t size) {
    return qdm_pool_alloc(size);
}

void Qdm_Property::operator delete(void* p, std::size_t size) {
    qdm_pool_free(p, size);
}

// An object-valued property goes without the object it points to, which it does not own.
Qdm_PropertyHolder::~Qdm_PropertyHolder() {
    for (Qdm_Property* prop : props_)
        delete prop;
}

// A pin is named with its block's path, for example pin "alu/add0.I". The kind comes from a
// virtual function that is pure in this class, so this must not run from this class's constructor
// or destructor.
std::string Qdm_PropertyHolder::describe() const {
    std::string text = kind_word(GetObjectType());
    text += " \"";
    if (GetObjectType() == QDM_OBJECT_BLOCK)
        text += static_cast<const Qdm_Block*>(this)->GetHierName();
    else if (GetObjectType() == QDM_OBJECT_PIN)
        text += static_cast<const Qdm_Pin*>(this)->GetBlock()->GetHierName() + "." + name_;
    else
        text += name_;
    return text + "\"";
}

// Exact match, case included, by a walk through the list. The result stays owned by the holder and
// is gone once the property is removed or replaced.
Qdm_Property* Qdm_PropertyHolder::GetPropertyByName(const char* name) const {
    if (!name)
        return nullptr;
    for (Qdm_Property* prop : props_)
        if (prop->name_ == name)
            return prop;
    return nullptr;
}

// The property must be in this holder's own list. It is deleted, so the caller's pointer is dead
// afterwards; the others keep their order.
void Qdm_PropertyHolder::RemoveProperty(Qdm_Property* prop) {
    auto it = std::find(props_.begin(), props_.end(), prop);
    if (!prop || it == props_.end())
        QDM_MISUSE("qdm", "RemoveProperty: property \"%s\" is not a property of %s.\n",
                   prop ? prop->GetName() : "(null)", describe().c_str());
    props_.erase(it);
    delete prop;
}

// With properties A, B, C, attaching a new B gives A, new B, C: order and count stay. The old B is
// deleted, so pointers to it must not be kept across this call.
void Qdm_PropertyHolder::attach_property(Qdm_Property* prop) {
    prop->holder_ = this;
    for (Qdm_Property*& old : props_) {
        if (old->name_ == prop->name_) {
            delete old;
            old = prop;
            return;
        }
    }
    props_.push_back(prop);
}

// A name this holder already has keeps its value here. With A here and A, B in from, B moves and
// from keeps its A, which is deleted with it. Moved slots become null so that from no longer owns
// them, and are erased after the loop to leave the iteration undisturbed.
void Qdm_PropertyHolder::absorb_properties(Qdm_PropertyHolder* from) {
    for (Qdm_Property*& prop : from->props_) {
        if (GetPropertyByName(prop->GetName()))
            continue;
        prop->holder_ = this;
        props_.push_back(prop);
        prop = nullptr;
    }
    std::erase(from->props_, nullptr);
}

// The last step of creation. Until here the property has no owner, and afterwards its holder
// deletes it.
Qdm_Property* Qdm_Property::attach(Qdm_Property* prop, Qdm_PropertyHolder* holder) {
    if (!holder)
        QDM_MISUSE("qdm", "NewProperty: property \"%s\" on a null holder.\n", prop->GetName());
    holder->attach_property(prop);
    return prop;
}

// No value is stored: being present is what a bool property says, and there is no reader for its
// value.
Qdm_Property* Qdm_Property::NewPropertyBool(const char* name, Qdm_PropertyHolder* holder, bool,
                                            bool) {
    return attach(new Qdm_Property(name, QDM_PROPERTY_BOOL), holder);
}

Qdm_Property* Qdm_Property::NewPropertyBool(const char* name, const Qdm_BridgeC2N* holder, bool a,
                                            bool b) {
    return NewPropertyBool(name, native_of(holder, "NewPropertyBool", name), a, b);
}

// Null text is stored as an empty string, so the two cannot be told apart later.
Qdm_Property* Qdm_Property::NewPropertyString(const char* name, const char* value,
                                              Qdm_PropertyHolder* holder, bool, bool) {
    Qdm_Property* prop = new Qdm_Property(name, QDM_PROPERTY_STRING);
    prop->text_ = value ? value : "";
    return attach(prop, holder);
}

Qdm_Property* Qdm_Property::NewPropertyString(const char* name, const char* value,
                                              const Qdm_BridgeC2N* holder, bool a, bool b) {
    return NewPropertyString(name, value, native_of(holder, "NewPropertyString", name), a, b);
}

Qdm_Property* Qdm_Property::NewPropertyInt32(const char* name, std::int32_t value,
                                             Qdm_PropertyHolder* holder, bool, bool) {
    Qdm_Property* prop = new Qdm_Property(name, QDM_PROPERTY_INT32);
    prop->int_ = value;
    return attach(prop, holder);
}

Qdm_Property* Qdm_Property::NewPropertyInt32(const char* name, std::int32_t value,
                                             const Qdm_BridgeC2N* holder, bool a, bool b) {
    return NewPropertyInt32(name, value, native_of(holder, "NewPropertyInt32", name), a, b);
}

Qdm_Property* Qdm_Property::NewPropertyFloat64(const char* name, double value,
                                               Qdm_PropertyHolder* holder, bool, bool) {
    Qdm_Property* prop = new Qdm_Property(name, QDM_PROPERTY_FLOAT64);
    prop->float_ = value;
    return attach(prop, holder);
}

Qdm_Property* Qdm_Property::NewPropertyFloat64(const char* name, double value,
                                               const Qdm_BridgeC2N* holder, bool a, bool b) {
    return NewPropertyFloat64(name, value, native_of(holder, "NewPropertyFloat64", name), a, b);
}

// Only a pointer is kept. When the object is deleted, drop_object_properties is the way to remove
// properties that still refer to it.
Qdm_Property* Qdm_Property::NewPropertyObject(const char* name, Qdm_PropertyHolder* value,
                                              Qdm_PropertyHolder* holder, bool, bool) {
    if (!value || !holder || value->GetQdm() != holder->GetQdm())
        QDM_MISUSE("qdm",
                   "NewPropertyObject: property \"%s\" must name an object of the "
                   "holder's database.\n",
                   name ? name : "");
    Qdm_Property* prop = new Qdm_Property(name, QDM_PROPERTY_OBJECT);
    prop->object_ = value;
    return attach(prop, holder);
}

// The list starts empty, even when it replaces a list of the same name; AppendString fills it.
Qdm_Property* Qdm_Property::NewPropertyStringList(const char* name, Qdm_PropertyHolder* holder,
                                                  bool, bool) {
    return attach(new Qdm_Property(name, QDM_PROPERTY_STRING_LIST), holder);
}

Qdm_Property* Qdm_Property::NewPropertyStringList(const char* name, const Qdm_BridgeC2N* holder,
                                                  bool a, bool b) {
    return NewPropertyStringList(name, native_of(holder, "NewPropertyStringList", name), a, b);
}

const char* Qdm_Property::type_word(QDM_PROPERTY_TYPE type) {
    switch (type) {
    case QDM_PROPERTY_BOOL:
        return "bool";
    case QDM_PROPERTY_FLOAT64:
        return "float64";
    case QDM_PROPERTY_INT32:
        return "int32";
    case QDM_PROPERTY_OBJECT:
        return "object";
    case QDM_PROPERTY_STRING:
        return "string";
    case QDM_PROPERTY_STRING_LIST:
        return "strlist";
    }
    return "unknown";
}

// holder_ is still null for a property that was not attached yet, so the message allows for that.
void Qdm_Property::expect(QDM_PROPERTY_TYPE type) const {
    if (type_ != type)
        QDM_MISUSE("qdm", "property \"%s\" of %s is a %s property, read as %s.\n", GetName(),
                   holder_ ? holder_->describe().c_str() : "no object", type_word(type_),
                   type_word(type));
}

const char* Qdm_Property::GetStringValue() const {
    expect(QDM_PROPERTY_STRING);
    return text_.c_str();
}

std::int32_t Qdm_Property::GetInt32Value() const {
    expect(QDM_PROPERTY_INT32);
    return int_;
}

double Qdm_Property::GetFloat64Value() const {
    expect(QDM_PROPERTY_FLOAT64);
    return float_;
}

Qdm_PropertyHolder* Qdm_Property::GetObjectValue() const {
    expect(QDM_PROPERTY_OBJECT);
    return object_;
}

std::int32_t Qdm_Property::GetNumStrings() const {
    expect(QDM_PROPERTY_STRING_LIST);
    return static_cast<std::int32_t>(list_.size());
}

// An index out of range gives null, but asking a property that is no string list is still fatal.
// The sign is tested before the cast, which would turn a negative index into a huge one.
const char* Qdm_Property::GetStringAt(std::int32_t i) const {
    expect(QDM_PROPERTY_STRING_LIST);
    if (i < 0 || static_cast<std::size_t>(i) >= list_.size())
        return nullptr;
    return list_[static_cast<std::size_t>(i)].c_str();
}

// Growing the list can move its strings, so pointers from GetStringAt must be fetched again after
// this.
void Qdm_Property::AppendString(const char* text) {
    expect(QDM_PROPERTY_STRING_LIST);
    list_.emplace_back(text ? text : "");
}

// Object values go through their creator to repeat its check that value and holder share a
// database. For the other types all value fields are copied, as the unused ones hold their
// defaults. Copying onto the property's own holder replaces, and so deletes, this property.
Qdm_Property* Qdm_Property::CopyTo(Qdm_PropertyHolder* holder) const {
    if (type_ == QDM_PROPERTY_OBJECT)
        return NewPropertyObject(GetName(), object_, holder, true, true);
    Qdm_Property* copy = new Qdm_Property(GetName(), type_);
    copy->int_ = int_;
    copy->float_ = float_;
    copy->text_ = text_;
    copy->list_ = list_;
    return attach(copy, holder);
}
