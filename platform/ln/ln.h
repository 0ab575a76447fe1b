// The logical-netlist object model: an environment of libraries and designs;
// designs with logical and physical block trees, pins, signals, networks,
// connections, map signals and typed properties. An in-memory model without a
// file format: stream reads give null and stream writes report failure.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LN_BLOCK;
class LN_DESIGN;
class LN_LIBRARY;
class LN_PROPERTY;
class UT_STREAM;

enum LN_PROP_TYPE {
    LN_PROP_BOOL = 0,
    LN_PROP_LONG = 1,
    LN_PROP_DOUBLE = 2,
    LN_PROP_STRING = 3,
    LN_PROP_OBJECT = 4
};
enum LN_PIN_TYPE { LN_PIN_NONE = 0, LN_PIN_INPUT = 1, LN_PIN_OUTPUT = 2, LN_PIN_BIDIR = 3 };
enum LN_PRIMITIVE_TYPE {
    LN_PRIM_BUF = 0,
    LN_PRIM_CLKBUF = 1,
    LN_PRIM_AND = 2,
    LN_PRIM_OR = 3,
    LN_PRIM_XOR = 4,
    LN_PRIM_TBUF = 5,
    LN_PRIM_FF = 6,
    LN_PRIM_LATCH = 7,
    LN_PRIM_PAD = 8,
    LN_PRIM_VCC = 9,
    LN_PRIM_GND = 10,
    LN_PRIM_PULLUP = 11,
    LN_PRIM_PULLDOWN = 12,
    LN_PRIM_RAM = 13,
    LN_PRIM_ROM = 14
};
enum LN_PIN_PRIMITIVE_TYPE {
    LN_PPIN_DATA = 0,
    LN_PPIN_OUTPUT = 1,
    LN_PPIN_ENABLE = 2,
    LN_PPIN_CLOCK = 3,
    LN_PPIN_CLOCK_ENABLE = 4,
    LN_PPIN_PRESET = 5,
    LN_PPIN_CLEAR = 6,
    LN_PPIN_PAD = 7,
    LN_PPIN_ROM_ADDRESS = 8
};

// The property every cell model copies first.
extern const char* const LN_PROP_BLOCK_SECURE_CONFIG;

// A walk over a snapshot of a list; l_next() gives null at the end.
class UT_BLIST_ITER {
public:
    explicit UT_BLIST_ITER(std::vector<void*> items) : items_(std::move(items)) {}
    void* l_next() { return pos_ < items_.size() ? items_[pos_++] : nullptr; }

private:
    std::vector<void*> items_;
    std::size_t pos_ = 0;
};

// An object's ordered list of properties.
class BLISTS_LN_PROPERTY {
public:
    std::vector<LN_PROPERTY*> items;
};

class UT_BLISTS_ITER {
public:
    explicit UT_BLISTS_ITER(std::vector<LN_PROPERTY*> items) : items_(std::move(items)) {}
    LN_PROPERTY* l_next() { return pos_ < items_.size() ? items_[pos_++] : nullptr; }

private:
    std::vector<LN_PROPERTY*> items_;
    std::size_t pos_ = 0;
};

// The environment's cache of names.
class UT_NCH_CACHE {};

class LN_OBJECT;

class LN_PROPERTY {
public:
    LN_PROPERTY(const char* name, LN_PROP_TYPE type) : name_(name ? name : ""), type_(type) {}
    const char* get_name() const { return name_.c_str(); }
    LN_PROP_TYPE get_type() const { return type_; }
    // The value into the out-argument; false (nothing written) for another kind.
    signed char get_data(const char** value) const;
    signed char get_data(long* value) const;
    signed char get_data(double* value) const;
    signed char get_data(LN_OBJECT** value) const;

private:
    friend class LN_OBJECT;
    std::string name_;
    LN_PROP_TYPE type_;
    bool has_text_ = false;
    std::string text_;
    long long_ = 0;
    double double_ = 0.0;
    LN_OBJECT* object_ = nullptr;
};

class LN_OBJECT {
public:
    explicit LN_OBJECT(const char* name) : name_(name ? name : "") {}
    virtual ~LN_OBJECT();
    LN_OBJECT(const LN_OBJECT&) = delete;
    LN_OBJECT& operator=(const LN_OBJECT&) = delete;

    const char* get_name() const { return name_.c_str(); }
    void set_name(const char* name) { name_ = name ? name : ""; }
    long get_tag() const { return tag_; }
    void set_tag(long tag) { tag_ = tag; }

    // Creating a property of a name the object has replaces it in place.
    LN_PROPERTY* find_prop(const char* name) const;
    LN_PROPERTY* create_prop(const char* name, const char* value, signed char flag);
    LN_PROPERTY* create_prop(const char* name, LN_PROP_TYPE type);
    LN_PROPERTY* create_prop(const char* name, long value);
    LN_PROPERTY* create_prop(const char* name, double value);
    LN_PROPERTY* create_prop(const LN_PROPERTY* prop, void*); // a copy
    void delete_prop(LN_PROPERTY* prop);
    UT_BLISTS_ITER* create_prop_iter() const { return new UT_BLISTS_ITER(props_.items); }
    BLISTS_LN_PROPERTY* get_properties() { return &props_; }
    void copy_properties(const BLISTS_LN_PROPERTY* list, signed char);

private:
    LN_PROPERTY* attach(LN_PROPERTY* prop);

    std::string name_;
    long tag_ = 0;
    BLISTS_LN_PROPERTY props_;
};

class LN_SIGNAL;
class LN_MAPSIGNAL;

class LN_PIN : public LN_OBJECT {
public:
    LN_PIN(const char* name, LN_BLOCK* block, LN_PIN_TYPE type)
        : LN_OBJECT(name), block_(block), type_(type) {}
    LN_BLOCK* get_block() const { return block_; }
    LN_PIN_TYPE get_type() const { return type_; }
    void set_type(LN_PIN_TYPE type) { type_ = type; }
    LN_SIGNAL* get_parent_signal() const { return parent_signal_; }
    LN_SIGNAL* get_child_signal() const { return child_signal_; }
    void set_parent_signal(LN_SIGNAL* sig) { parent_signal_ = sig; }
    void set_child_signal(LN_SIGNAL* sig) { child_signal_ = sig; }
    signed char get_mapinverted() const { return mapinverted_; }
    void set_mapinverted(signed char inverted) { mapinverted_ = inverted; }
    LN_MAPSIGNAL* get_map_signal() const { return map_signal_; }
    void set_map_signal(LN_MAPSIGNAL* sig) { map_signal_ = sig; }

private:
    LN_BLOCK* block_;
    LN_PIN_TYPE type_;
    LN_SIGNAL* parent_signal_ = nullptr;
    LN_SIGNAL* child_signal_ = nullptr;
    signed char mapinverted_ = 0;
    LN_MAPSIGNAL* map_signal_ = nullptr;
};

class LN_PIN_PRIMITIVE : public LN_PIN {
public:
    LN_PIN_PRIMITIVE(const char* name, LN_BLOCK* block, LN_PIN_TYPE type,
                     LN_PIN_PRIMITIVE_TYPE prim_type)
        : LN_PIN(name, block, type), prim_type_(prim_type) {}
    LN_PIN_PRIMITIVE_TYPE get_prim_type() const { return prim_type_; }
    signed char get_inverted() const { return inverted_; }
    void set_inverted(signed char inverted) { inverted_ = inverted; }

private:
    LN_PIN_PRIMITIVE_TYPE prim_type_;
    signed char inverted_ = 0;
};

// The primitive part of a logical primitive: its type and its typed pins.
class LN_PRIMITIVE {
public:
    LN_PRIMITIVE(LN_PRIMITIVE_TYPE type, std::vector<LN_PIN_PRIMITIVE*> pins)
        : type_(type), pins_(std::move(pins)) {}
    LN_PRIMITIVE_TYPE get_prim_type() const { return type_; }
    LN_PIN_PRIMITIVE* get_prim_pin(unsigned short index) const;
    // The n-th pin of that type (0xFFFF: the first), or null.
    LN_PIN_PRIMITIVE* get_prim_pin(LN_PIN_PRIMITIVE_TYPE type, unsigned short n) const;
    // The pin position of the n-th pin of that type; 0xFFFF when there is none.
    unsigned short get_prim_index(LN_PIN_PRIMITIVE_TYPE type, unsigned short n) const;

private:
    LN_PRIMITIVE_TYPE type_;
    std::vector<LN_PIN_PRIMITIVE*> pins_;
};

class LN_BLOCK : public LN_OBJECT {
public:
    enum Kind : int { LOGICAL = 0, PHYSICAL = 1, PRIMITIVE = 2 };

    LN_BLOCK(const char* name, int kind, LN_BLOCK* parent);
    ~LN_BLOCK() override;

    int get_kind() const { return kind_; }
    LN_BLOCK* get_parent() const { return parent_; }
    // Entries of the child list; 0 when the block has none.
    long get_child_count() const { return children_ ? static_cast<long>(children_->size()) : 0; }
    void create_child_iter(UT_BLIST_ITER*& iter) const;
    void create_signal_iter(UT_BLIST_ITER*& iter) const;
    unsigned short get_pin_count() const { return static_cast<unsigned short>(pins_.size()); }
    LN_PIN* get_pin(unsigned short i) const { return i < pins_.size() ? pins_[i] : nullptr; }
    // Names below the root joined by "/"; the root's own name.
    const char* get_hiername() const;
    LN_PRIMITIVE* get_primptr() const { return primitive_.get(); }
    signed char get_user() const { return user_; }

    const std::vector<LN_BLOCK*>* children() const { return children_.get(); }
    const std::vector<LN_PIN*>& pins() const { return pins_; }
    std::vector<LN_SIGNAL*>& signals() { return signals_; }
    void add_child(LN_BLOCK* child);
    void remove_child(LN_BLOCK* child);
    LN_PIN* add_pin(LN_PIN* pin);
    void set_primitive(LN_PRIMITIVE* prim) { primitive_.reset(prim); }

private:
    int kind_;
    LN_BLOCK* parent_;
    std::unique_ptr<std::vector<LN_BLOCK*>> children_;
    std::vector<LN_PIN*> pins_;
    std::vector<LN_SIGNAL*> signals_;
    std::unique_ptr<LN_PRIMITIVE> primitive_;
    signed char user_ = 0;
    mutable std::string hiername_;
};

class LN_BASELOGBLOCK : public LN_BLOCK {
public:
    LN_BASELOGBLOCK(const char* name, int kind, LN_BLOCK* parent) : LN_BLOCK(name, kind, parent) {}
    // The physical block that implements it, or null.
    LN_BLOCK* get_phys_parent() const { return phys_parent_; }
    void set_phys_parent(LN_BLOCK* block) { phys_parent_ = block; }

private:
    LN_BLOCK* phys_parent_ = nullptr;
};

class LN_LOGPRIM : public LN_BASELOGBLOCK {
public:
    LN_LOGPRIM(const char* name, LN_BLOCK* parent) : LN_BASELOGBLOCK(name, PRIMITIVE, parent) {}
};

class LN_BASEPHYSBLOCK : public LN_BLOCK {
public:
    LN_BASEPHYSBLOCK(const char* name, LN_BLOCK* parent) : LN_BLOCK(name, PHYSICAL, parent) {}
    ~LN_BASEPHYSBLOCK() override;
    void create_log_child_iter(UT_BLIST_ITER*& iter) const;
    // A map signal on the pin at index, or null when there is no such pin.
    LN_MAPSIGNAL* create_map_signal(unsigned short index, const char* name);
    std::vector<LN_BLOCK*>& log_children() { return log_children_; }

private:
    std::vector<LN_BLOCK*> log_children_;
    std::vector<LN_MAPSIGNAL*> map_signals_;
};

class LN_PHYSBLOCK : public LN_BASEPHYSBLOCK {
public:
    using LN_BASEPHYSBLOCK::LN_BASEPHYSBLOCK;
};

class LN_INSTANCE : public LN_OBJECT {
public:
    using LN_OBJECT::LN_OBJECT;
};

// A connection of a signal to the pin at an index of a block.
class LN_CONN {
public:
    LN_CONN(LN_BLOCK* block, unsigned short index) : block_(block), index_(index) {}
    LN_BLOCK* get_block() const { return block_; }
    unsigned short get_index() const { return index_; }

private:
    LN_BLOCK* block_;
    unsigned short index_;
};

class LN_BASESIGNAL : public LN_OBJECT {
public:
    using LN_OBJECT::LN_OBJECT;
    void create_conn_iter(UT_BLIST_ITER*& iter) const;
    std::vector<std::unique_ptr<LN_CONN>>& conns() { return conns_; }

private:
    std::vector<std::unique_ptr<LN_CONN>> conns_;
};

class LN_NETWORK;

class LN_SIGNAL : public LN_BASESIGNAL {
public:
    LN_SIGNAL(const char* name, LN_BLOCK* owner) : LN_BASESIGNAL(name), owner_(owner) {}
    LN_BLOCK* get_owner() const { return owner_; }
    LN_NETWORK* get_network() const { return network_; }
    void set_network(LN_NETWORK* net) { network_ = net; }

private:
    LN_BLOCK* owner_;
    LN_NETWORK* network_ = nullptr;
};

class LN_NETWORK : public LN_OBJECT {
public:
    using LN_OBJECT::LN_OBJECT;
    // The signal whose owner is nearest the root; the first among equals.
    LN_SIGNAL* get_highest_signal() const;
    std::vector<LN_SIGNAL*>& signals() { return signals_; }

private:
    std::vector<LN_SIGNAL*> signals_;
};

// A signal of a physical block's pin, with the logical connections it maps.
class LN_MAPSIGNAL : public LN_BASESIGNAL {
public:
    LN_MAPSIGNAL(const char* name, LN_BASEPHYSBLOCK* owner, LN_PIN* pin)
        : LN_BASESIGNAL(name), owner_(owner), pin_(pin) {}
    LN_CONN* create_mapconn(LN_BASELOGBLOCK* block, unsigned short index);
    LN_BASEPHYSBLOCK* get_owner() const { return owner_; }
    // The cached position of the owning pin; 0xFFFF until set_owner_idx computes it.
    unsigned short get_owner_idx() const { return owner_idx_; }
    void set_owner_idx();

private:
    LN_BASEPHYSBLOCK* owner_;
    LN_PIN* pin_;
    unsigned short owner_idx_ = 0xFFFF;
};

class LN_DESIGN : public LN_OBJECT {
public:
    // The stand-in keeps no library.
    LN_DESIGN(const char* name, LN_LIBRARY* library);
    ~LN_DESIGN() override;

    LN_BASELOGBLOCK* get_log_root() const { return log_root_; }
    LN_BASEPHYSBLOCK* get_phys_root() const { return phys_root_; }
    LN_BASEPHYSBLOCK* create_phys_root();
    // Logical blocks and networks get tags 1, 2 ... in creation order.
    LN_BASELOGBLOCK* find_lblk_tag(long tag) const;
    LN_NETWORK* find_net_tag(long tag) const;

    LN_SIGNAL* create_signal(LN_BLOCK* owner, const char* name);
    // Connects the pin at index of the block to the signal: the inner side when
    // the signal's owner is the block, else the outer side.
    LN_CONN* create_conn(LN_SIGNAL* sig, LN_BLOCK* block, unsigned short index);
    // A primitive of n pins: inputs "I0".."I(n-2)" and the output "O".
    LN_LOGPRIM* create_logprim(LN_BLOCK* parent, LN_PRIMITIVE_TYPE type, unsigned short n,
                               const char* name);
    LN_BASELOGBLOCK* create_logblock(LN_BLOCK* parent, const char* name);
    LN_BASEPHYSBLOCK* create_physblock(LN_BASEPHYSBLOCK* parent, unsigned short n,
                                       const char* name);
    // Frees the block with everything below it and its connections.
    void delete_block(LN_BLOCK* block, void*);
    void set_block_phys_parent(LN_BASELOGBLOCK* block, LN_BASEPHYSBLOCK* phys);

private:
    template <class T> T* keep(T* object);
    void tag_logical(LN_BASELOGBLOCK* block);

    LN_BASELOGBLOCK* log_root_ = nullptr;
    LN_BASEPHYSBLOCK* phys_root_ = nullptr;
    std::vector<std::unique_ptr<LN_OBJECT>> objects_;
    std::unordered_map<long, LN_BASELOGBLOCK*> log_tags_;
    std::unordered_map<long, LN_NETWORK*> net_tags_;
    long next_tag_ = 0;
};

LN_BASELOGBLOCK* ln_find_lblk_tag(LN_DESIGN* design, long tag);
LN_NETWORK* ln_find_net_tag(LN_DESIGN* design, long tag);

class LN_LIBLINK {
public:
    explicit LN_LIBLINK(LN_DESIGN* design) : design_(design) {}
    LN_DESIGN* get_design() const { return design_; }

private:
    LN_DESIGN* design_;
};

class LN_LIBRARY : public LN_OBJECT {
public:
    using LN_OBJECT::LN_OBJECT;
    LN_DESIGN* create_design(const char* name);
    void create_liblink_iter(UT_BLIST_ITER*& iter) const;
    // Frees one of its designs; false when it is not one of them.
    bool delete_design(LN_DESIGN* design);

private:
    std::vector<std::unique_ptr<LN_DESIGN>> designs_;
    std::vector<std::unique_ptr<LN_LIBLINK>> links_;
};

class LN_ENVIRONMENT {
public:
    using StatusCallback = void (*)(const char*);
    LN_ENVIRONMENT(UT_NCH_CACHE* cache, StatusCallback callback);
    ~LN_ENVIRONMENT();
    LN_ENVIRONMENT(const LN_ENVIRONMENT&) = delete;
    LN_ENVIRONMENT& operator=(const LN_ENVIRONMENT&) = delete;

    UT_NCH_CACHE* get_namecache() const { return cache_; }
    LN_LIBRARY* create_library(const char* name, signed char);
    // The model has no file format: reads give null, writes report failure.
    LN_LIBRARY* create_library(UT_STREAM* stream);
    LN_DESIGN* create_design(UT_STREAM* stream, signed char fast);
    signed char write_design(UT_STREAM* stream, LN_DESIGN* design);
    signed char write_library(UT_STREAM* stream, LN_LIBRARY* library);
    void delete_design(LN_DESIGN* design);

private:
    UT_NCH_CACHE* cache_;
    std::vector<std::unique_ptr<LN_LIBRARY>> libraries_;
};

// The process's environment; null until something makes one.
extern LN_ENVIRONMENT* ln_env;
