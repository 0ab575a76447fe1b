// Typed properties of design-database objects, and the holder base of every
// native object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Qdm;
class Qdm_BridgeC2N;
class Qdm_Property;

// Walks a list of pointers; Next() gives null at the end and skips removed slots.
template <class T> class Qdm_Itr {
public:
    Qdm_Itr() = default;
    explicit Qdm_Itr(const std::vector<T*>* items) : items_(items) {}
    T* Next() {
        while (items_ && pos_ < items_->size()) {
            T* item = (*items_)[pos_++];
            if (item)
                return item;
        }
        return nullptr;
    }

private:
    const std::vector<T*>* items_ = nullptr;
    std::size_t pos_ = 0;
};

using Qdm_PropertyItr = Qdm_Itr<Qdm_Property>;

enum QDM_OBJECT_TYPE {
    QDM_OBJECT_DESIGN = 0,
    QDM_OBJECT_VIEW = 1,
    QDM_OBJECT_BLOCK = 2,
    QDM_OBJECT_PIN = 3,
    QDM_OBJECT_SIGNAL = 4,
    QDM_OBJECT_NETWORK = 5
};

// Base of every native object: a name, an ordered list of uniquely named properties.
class Qdm_PropertyHolder {
public:
    Qdm_PropertyHolder(const Qdm_PropertyHolder&) = delete;
    Qdm_PropertyHolder& operator=(const Qdm_PropertyHolder&) = delete;
    virtual ~Qdm_PropertyHolder();
    // Native objects come from the pool of small objects (qdm_pool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    virtual QDM_OBJECT_TYPE GetObjectType() const = 0;
    virtual Qdm* GetQdm() const = 0;
    const char* GetName() const { return name_.c_str(); }

    Qdm_Property* GetPropertyByName(const char* name) const;
    void RemoveProperty(Qdm_Property* prop);
    Qdm_PropertyItr GetPropertyItr() const { return Qdm_PropertyItr(&props_); }
    std::int32_t GetNumProperties() const { return static_cast<std::int32_t>(props_.size()); }

    // The object's name for messages: the kind word and the (hierarchical) name.
    std::string describe() const;

    // Takes the property; one of the same name is replaced in place.
    void attach_property(Qdm_Property* prop);
    // Moves every property whose name this holder lacks from another holder.
    void absorb_properties(Qdm_PropertyHolder* from);
    // Drops object-valued properties whose value is one of the given objects.
    template <class Pred> void drop_object_properties(Pred refers_to_dropped);

    // Scratch number used by the file writer and reader.
    std::int32_t io_id = 0;
    // The client of the first context that asked for one (Qdm_Context's).
    Qdm_BridgeC2N* primary_client = nullptr;

protected:
    explicit Qdm_PropertyHolder(const char* name) : name_(name ? name : "") {}
    std::string name_;

private:
    std::vector<Qdm_Property*> props_;
};

class Qdm_Property {
public:
    enum QDM_PROPERTY_TYPE {
        QDM_PROPERTY_BOOL = 0,
        QDM_PROPERTY_FLOAT64 = 1,
        QDM_PROPERTY_INT32 = 3,
        QDM_PROPERTY_OBJECT = 6,
        QDM_PROPERTY_STRING = 9,
        QDM_PROPERTY_STRING_LIST = 10
    };
    // From the pool of small objects, as their holders.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    // Each creator puts the property onto the native object (a client holder is
    // followed to its native object); the two flags are accepted and ignored.
    static Qdm_Property* NewPropertyBool(const char* name, Qdm_PropertyHolder* holder, bool, bool);
    static Qdm_Property* NewPropertyBool(const char* name, const Qdm_BridgeC2N* holder, bool, bool);
    static Qdm_Property* NewPropertyString(const char* name, const char* value,
                                           Qdm_PropertyHolder* holder, bool, bool);
    static Qdm_Property* NewPropertyString(const char* name, const char* value,
                                           const Qdm_BridgeC2N* holder, bool, bool);
    static Qdm_Property* NewPropertyInt32(const char* name, std::int32_t value,
                                          Qdm_PropertyHolder* holder, bool, bool);
    static Qdm_Property* NewPropertyInt32(const char* name, std::int32_t value,
                                          const Qdm_BridgeC2N* holder, bool, bool);
    static Qdm_Property* NewPropertyFloat64(const char* name, double value,
                                            Qdm_PropertyHolder* holder, bool, bool);
    static Qdm_Property* NewPropertyFloat64(const char* name, double value,
                                            const Qdm_BridgeC2N* holder, bool, bool);
    static Qdm_Property* NewPropertyObject(const char* name, Qdm_PropertyHolder* value,
                                           Qdm_PropertyHolder* holder, bool, bool);
    static Qdm_Property* NewPropertyStringList(const char* name, Qdm_PropertyHolder* holder, bool,
                                               bool);
    static Qdm_Property* NewPropertyStringList(const char* name, const Qdm_BridgeC2N* holder, bool,
                                               bool);

    const char* GetName() const { return name_.c_str(); }
    QDM_PROPERTY_TYPE GetPropertyType() const { return type_; }
    Qdm_PropertyHolder* GetHolder() const { return holder_; }

    // Reading a value of another kind is a misuse of the property.
    const char* GetStringValue() const;
    std::int32_t GetInt32Value() const;
    double GetFloat64Value() const;
    Qdm_PropertyHolder* GetObjectValue() const;
    std::int32_t GetNumStrings() const;
    const char* GetStringAt(std::int32_t i) const; // null out of range
    void AppendString(const char* text);
    // A copy of this property, of the same kind and value, onto another object.
    Qdm_Property* CopyTo(Qdm_PropertyHolder* holder) const;

    static const char* type_word(QDM_PROPERTY_TYPE type);

private:
    friend class Qdm_PropertyHolder;
    friend class Qdm_Reader;
    Qdm_Property(const char* name, QDM_PROPERTY_TYPE type) : name_(name ? name : ""), type_(type) {}
    static Qdm_Property* attach(Qdm_Property* prop, Qdm_PropertyHolder* holder);
    void expect(QDM_PROPERTY_TYPE type) const;

    std::string name_;
    QDM_PROPERTY_TYPE type_;
    Qdm_PropertyHolder* holder_ = nullptr;
    std::int32_t int_ = 0;
    double float_ = 0.0;
    Qdm_PropertyHolder* object_ = nullptr;
    std::string text_;
    std::vector<std::string> list_;
};

template <class Pred> void Qdm_PropertyHolder::drop_object_properties(Pred refers_to_dropped) {
    for (Qdm_Property*& prop : props_) {
        if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_OBJECT &&
            refers_to_dropped(prop->GetObjectValue())) {
            delete prop;
            prop = nullptr;
        }
    }
    std::erase(props_, nullptr);
}
