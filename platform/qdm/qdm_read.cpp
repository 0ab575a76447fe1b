// The reader: parses the JSON text, checks every rule of the format and builds
// a fresh native root. The first problem ends the read; nothing half-built
// survives it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "qdm/qdm_record.h"

using json = nlohmann::json;

namespace {

// A compact read-only tree of the JSON text, built through the parser's event
// interface: far lighter than the library's own tree for files of millions of
// values. Containers keep their children contiguously; object keys are interned.
class JTree;

class JValue {
public:
    enum Kind : std::uint8_t { Null, Bool, Int, Uint, Float, String, Array, Object };

    JValue(const JTree* tree, std::uint32_t index) : tree_(tree), index_(index) {}

    Kind kind() const;
    bool is_null() const { return kind() == Null; }
    bool is_boolean() const { return kind() == Bool; }
    bool is_string() const { return kind() == String; }
    bool is_array() const { return kind() == Array; }
    bool is_object() const { return kind() == Object; }
    bool is_number_unsigned() const { return kind() == Uint; }
    bool is_number_integer() const { return kind() == Int || kind() == Uint; }
    bool is_number() const { return kind() == Int || kind() == Uint || kind() == Float; }

    std::size_t size() const;
    JValue operator[](std::size_t i) const; // i below size()
    bool contains(const char* key) const;
    JValue operator[](const char* key) const; // a member that exists
    const std::string& key() const;           // the key of an object member

    bool get_bool() const;
    std::int64_t get_int() const;
    std::uint64_t get_uint() const;
    double get_double() const;
    const std::string& get_string() const;

private:
    const JTree* tree_;
    std::uint32_t index_;
};

class JTree : public nlohmann::json_sax<json> {
public:
    struct Node {
        JValue::Kind kind;
        std::uint32_t key = 0;   // interned key, for object members
        std::uint32_t count = 0; // children of a container
        std::uint64_t payload = 0;
    };

    // Parses the text; false with the parser's message on a syntax error.
    bool parse(const std::string& text, std::string* error) {
        keys_.emplace_back();
        // About one value per twenty bytes of text in a typical file.
        nodes_.reserve(text.size() / 20);
        children_.reserve(text.size() / 20);
        strings_.reserve(text.size() / 80);
        bool ok = json::sax_parse(text, this);
        if (!ok)
            *error = error_;
        return ok && !nodes_.empty();
    }
    JValue root() const { return JValue(this, 0); }

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> children_;
    std::vector<std::string> strings_;
    std::vector<std::string> keys_;

private:
    std::uint32_t add(JValue::Kind kind, std::uint64_t payload = 0) {
        Node node{kind};
        node.payload = payload;
        if (!open_.empty() && nodes_[open_.back()].kind == JValue::Object)
            node.key = pending_key_;
        nodes_.push_back(node);
        auto index = static_cast<std::uint32_t>(nodes_.size() - 1);
        if (!open_.empty())
            pending_.push_back(index);
        return index;
    }
    bool open(JValue::Kind kind) {
        open_.push_back(add(kind));
        starts_.push_back(pending_.size());
        return true;
    }
    bool close() {
        Node& node = nodes_[open_.back()];
        std::size_t start = starts_.back();
        node.payload = children_.size();
        node.count = static_cast<std::uint32_t>(pending_.size() - start);
        children_.insert(children_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(start),
                         pending_.end());
        pending_.resize(start);
        open_.pop_back();
        starts_.pop_back();
        return true;
    }
    std::uint64_t bits(double value) {
        std::uint64_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    }

public:
    // The parser's events.
    bool null() override { return add(JValue::Null), true; }
    bool boolean(bool val) override { return add(JValue::Bool, val ? 1 : 0), true; }
    bool number_integer(number_integer_t val) override {
        return add(JValue::Int, static_cast<std::uint64_t>(val)), true;
    }
    bool number_unsigned(number_unsigned_t val) override { return add(JValue::Uint, val), true; }
    bool number_float(number_float_t val, const string_t&) override {
        return add(JValue::Float, bits(val)), true;
    }
    bool string(string_t& val) override {
        strings_.push_back(std::move(val));
        return add(JValue::String, strings_.size() - 1), true;
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(JValue::Object); }
    bool key(string_t& val) override {
        auto it = key_index_.find(val);
        if (it == key_index_.end()) {
            it = key_index_.emplace(val, static_cast<std::uint32_t>(keys_.size())).first;
            keys_.push_back(val);
        }
        pending_key_ = it->second;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JValue::Array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

private:
    std::vector<std::uint32_t> open_;
    std::vector<std::size_t> starts_;
    std::vector<std::uint32_t> pending_;
    std::unordered_map<std::string, std::uint32_t> key_index_;
    std::uint32_t pending_key_ = 0;
    std::string error_;
};

JValue::Kind JValue::kind() const {
    return tree_->nodes_[index_].kind;
}

std::size_t JValue::size() const {
    const JTree::Node& node = tree_->nodes_[index_];
    return node.kind == Array || node.kind == Object ? node.count : 0;
}

JValue JValue::operator[](std::size_t i) const {
    return JValue(tree_, tree_->children_[tree_->nodes_[index_].payload + i]);
}

bool JValue::contains(const char* key) const {
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].key() == key)
            return true;
    return false;
}

JValue JValue::operator[](const char* key) const {
    for (std::size_t i = 0; i < size(); ++i)
        if ((*this)[i].key() == key)
            return (*this)[i];
    return JValue(tree_, index_); // not reached: callers check the member first
}

const std::string& JValue::key() const {
    return tree_->keys_[tree_->nodes_[index_].key];
}
bool JValue::get_bool() const {
    return tree_->nodes_[index_].payload != 0;
}
std::int64_t JValue::get_int() const {
    return static_cast<std::int64_t>(tree_->nodes_[index_].payload);
}
std::uint64_t JValue::get_uint() const {
    return tree_->nodes_[index_].payload;
}
double JValue::get_double() const {
    const JTree::Node& node = tree_->nodes_[index_];
    if (node.kind == Int)
        return static_cast<double>(get_int());
    if (node.kind == Uint)
        return static_cast<double>(get_uint());
    double value;
    std::memcpy(&value, &node.payload, sizeof value);
    return value;
}
const std::string& JValue::get_string() const {
    return tree_->strings_[tree_->nodes_[index_].payload];
}

// The first content problem: where (a JSON pointer) and what.
struct ContentError {
    std::string where;
    std::string problem;
};

// A JSON pointer, made into text only when a problem is reported: a chain of
// keys and indexes up to a base text.
class Ptr {
public:
    // The text must outlive the pointer.
    explicit Ptr(const char* base) : base_(base) {}
    Ptr(const Ptr& parent, const char* key) : parent_(&parent), key_(key) {}
    Ptr(const Ptr& parent, std::size_t index) : parent_(&parent), index_(index) {}

    std::string str() const {
        if (!parent_)
            return base_;
        return parent_->str() + "/" + (key_ ? std::string(key_) : std::to_string(index_));
    }

private:
    const Ptr* parent_ = nullptr;
    const char* base_ = "";
    const char* key_ = nullptr;
    std::size_t index_ = 0;
};

[[noreturn]] void fail(const Ptr& where, const std::string& problem) {
    throw ContentError{where.str(), problem};
}

Ptr at(const Ptr& ptr, const char* key) {
    return Ptr(ptr, key);
}
Ptr at(const Ptr& ptr, std::size_t i) {
    return Ptr(ptr, i);
}

const char* type_name(JValue v) {
    switch (v.kind()) {
    case JValue::Null:
        return "null";
    case JValue::Bool:
        return "a boolean";
    case JValue::String:
        return "a string";
    case JValue::Array:
        return "an array";
    case JValue::Object:
        return "an object";
    case JValue::Float:
        return "a float";
    default:
        return "an integer";
    }
}

[[noreturn]] void wrong_type(JValue v, const Ptr& ptr, const char* expected) {
    fail(ptr, std::string("expected ") + expected + ", found " + type_name(v));
}

// Checks that v is an object with exactly the required members and some of the optional ones.
void expect_members(JValue v, const Ptr& ptr, std::initializer_list<const char*> required,
                    std::initializer_list<const char*> optional = {}) {
    if (!v.is_object())
        wrong_type(v, ptr, "an object");
    for (const char* key : required)
        if (!v.contains(key))
            fail(at(ptr, key), "missing member");
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string& member = v[i].key();
        bool known = false;
        for (const char* key : required)
            known = known || member == key;
        for (const char* key : optional)
            known = known || member == key;
        if (!known)
            fail(at(ptr, member.c_str()), "unknown member");
    }
}

std::int64_t get_int(JValue v, const Ptr& ptr, std::int64_t lo, std::int64_t hi) {
    std::int64_t value = 0;
    if (v.is_number_unsigned()) {
        std::uint64_t u = v.get_uint();
        if (u > static_cast<std::uint64_t>(hi))
            fail(ptr, "value " + std::to_string(u) + " out of range " + std::to_string(lo) + ".." +
                          std::to_string(hi));
        value = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        value = v.get_int();
    } else {
        wrong_type(v, ptr, "an integer");
    }
    if (value < lo || value > hi)
        fail(ptr, "value " + std::to_string(value) + " out of range " + std::to_string(lo) + ".." +
                      std::to_string(hi));
    return value;
}

const std::string& get_string(JValue v, const Ptr& ptr) {
    if (!v.is_string())
        wrong_type(v, ptr, "a string");
    return v.get_string();
}

bool get_bool(JValue v, const Ptr& ptr) {
    if (!v.is_boolean())
        wrong_type(v, ptr, "a boolean");
    return v.get_bool();
}

JValue get_array(JValue v, const Ptr& ptr) {
    if (!v.is_array())
        wrong_type(v, ptr, "an array");
    return v;
}

double get_float(JValue v, const Ptr& ptr) {
    if (v.is_number())
        return v.get_double();
    if (v.is_string()) {
        const std::string& text = v.get_string();
        if (text == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (text == "inf")
            return std::numeric_limits<double>::infinity();
        if (text == "-inf")
            return -std::numeric_limits<double>::infinity();
    }
    wrong_type(v, ptr, "a number or \"nan\", \"inf\", \"-inf\"");
}

const char* kind_word(QDM_OBJECT_TYPE type) {
    static const char* const words[] = {"design", "view", "block", "pin", "signal", "network"};
    return words[type];
}

const std::int64_t max_id = std::numeric_limits<std::int64_t>::max();
const std::int64_t max_tag = std::numeric_limits<std::int32_t>::max();

} // namespace

class Qdm_Reader {
public:
    explicit Qdm_Reader(Qdm* qdm) : root_(std::make_unique<Qdm_Qdm>(qdm)) {}
    // values: the number of JSON values, to size the table of ids.
    std::unique_ptr<Qdm_Qdm> read(JValue doc, std::size_t values);

private:
    struct PendingSignal {
        Qdm_Signal* sig;
        JValue pins;
        std::string ptr;
    };
    struct PendingObject {
        Qdm_Property* prop;
        JValue value;
        std::string ptr;
    };

    void define(JValue obj, const Ptr& ptr, Qdm_PropertyHolder* object);
    Qdm_PropertyHolder* resolve(JValue v, const Ptr& ptr, QDM_OBJECT_TYPE kind);
    void read_properties(JValue obj, const Ptr& ptr, Qdm_PropertyHolder* holder);
    void read_view(JValue v, const Ptr& ptr, Qdm_Design* design);
    Qdm_Block* read_block(JValue v, const Ptr& ptr, Qdm_View* view, Qdm_Block* parent);
    void read_pin(JValue v, const Ptr& ptr, Qdm_Block* block);
    void read_signal(JValue v, const Ptr& ptr, Qdm_Block* block);
    void read_modular(JValue v, const Ptr& ptr, Qdm_View* view);
    void connect(const PendingSignal& pending);
    void read_corr(JValue v, const Ptr& ptr);
    Qdm_Block* view_block(JValue v, const Ptr& ptr, const Qdm_View* view);
    Qdm_Pin* view_pin(JValue v, const Ptr& ptr, const Qdm_View* view);
    Qdm_Network* record_network(JValue v, const Ptr& ptr, const Qdm_CorrRecord* rec);

    std::unique_ptr<Qdm_Qdm> root_;
    std::unordered_map<std::int64_t, Qdm_PropertyHolder*> ids_;
    std::vector<PendingSignal> signals_;
    std::vector<PendingObject> objects_;
};

void Qdm_Reader::define(JValue obj, const Ptr& ptr, Qdm_PropertyHolder* object) {
    std::int64_t id = get_int(obj["id"], at(ptr, "id"), 1, max_id);
    if (!ids_.emplace(id, object).second)
        fail(at(ptr, "id"), "duplicate id " + std::to_string(id));
}

Qdm_PropertyHolder* Qdm_Reader::resolve(JValue v, const Ptr& ptr, QDM_OBJECT_TYPE kind) {
    std::int64_t id = get_int(v, ptr, 1, max_id);
    auto it = ids_.find(id);
    if (it == ids_.end())
        fail(ptr, "dangling id " + std::to_string(id));
    if (it->second->GetObjectType() != kind)
        fail(ptr, "id " + std::to_string(id) + " is a " + kind_word(it->second->GetObjectType()) +
                      ", expected a " + kind_word(kind));
    return it->second;
}

void Qdm_Reader::read_properties(JValue obj, const Ptr& owner, Qdm_PropertyHolder* holder) {
    const Ptr list_ptr = at(owner, "properties");
    JValue list = get_array(obj["properties"], list_ptr);
    for (std::size_t i = 0; i < list.size(); ++i) {
        JValue p = list[i];
        const Ptr ptr = at(list_ptr, i);
        expect_members(p, ptr, {"name", "type"}, {"value"});
        const std::string& name = get_string(p["name"], at(ptr, "name"));
        const std::string& type = get_string(p["type"], at(ptr, "type"));
        if (holder->GetPropertyByName(name.c_str()))
            fail(at(ptr, "name"), "duplicate property name \"" + name + "\"");
        if (type == "bool") {
            if (p.contains("value"))
                fail(at(ptr, "value"), "unknown member");
            Qdm_Property::NewPropertyBool(name.c_str(), holder, true, true);
            continue;
        }
        if (type != "float64" && type != "int32" && type != "object" && type != "string" &&
            type != "strlist")
            fail(at(ptr, "type"), "unknown property type \"" + type + "\"");
        if (!p.contains("value"))
            fail(at(ptr, "value"), "missing member");
        JValue v = p["value"];
        const Ptr vptr = at(ptr, "value");
        if (type == "float64") {
            Qdm_Property::NewPropertyFloat64(name.c_str(), get_float(v, vptr), holder, true, true);
        } else if (type == "int32") {
            auto value = static_cast<std::int32_t>(
                get_int(v, vptr, std::numeric_limits<std::int32_t>::min(), max_tag));
            Qdm_Property::NewPropertyInt32(name.c_str(), value, holder, true, true);
        } else if (type == "string") {
            Qdm_Property::NewPropertyString(name.c_str(), get_string(v, vptr).c_str(), holder, true,
                                            true);
        } else if (type == "strlist") {
            JValue texts = get_array(v, vptr);
            Qdm_Property* prop =
                Qdm_Property::NewPropertyStringList(name.c_str(), holder, true, true);
            for (std::size_t k = 0; k < texts.size(); ++k)
                prop->AppendString(get_string(texts[k], at(vptr, k)).c_str());
        } else {
            get_int(v, vptr, 1, max_id);
            Qdm_Property* prop = new Qdm_Property(name.c_str(), Qdm_Property::QDM_PROPERTY_OBJECT);
            holder->attach_property(prop);
            objects_.push_back({prop, v, vptr.str()});
        }
    }
}

void Qdm_Reader::read_pin(JValue v, const Ptr& ptr, Qdm_Block* block) {
    expect_members(v, ptr, {"id", "name", "dir", "properties"}, {"ptype", "inverted"});
    const std::string& name = get_string(v["name"], at(ptr, "name"));
    auto dir = static_cast<Qdm_Pin::PIN_DIRECTION>(get_int(v["dir"], at(ptr, "dir"), 0, 3));
    Qdm_Pin* pin = Qdm_Pin::NewPin(name.c_str(), dir, block, true, true);
    define(v, ptr, pin);
    if (v.contains("ptype"))
        pin->SetPrimType(static_cast<int>(get_int(v["ptype"], at(ptr, "ptype"), 0, 255)));
    if (v.contains("inverted"))
        pin->SetInverted(get_bool(v["inverted"], at(ptr, "inverted")));
    read_properties(v, ptr, pin);
}

void Qdm_Reader::read_signal(JValue v, const Ptr& ptr, Qdm_Block* block) {
    expect_members(v, ptr, {"id", "name", "net", "pins", "properties"});
    const std::string& name = get_string(v["name"], at(ptr, "name"));
    auto* net = static_cast<Qdm_Network*>(resolve(v["net"], at(ptr, "net"), QDM_OBJECT_NETWORK));
    if (net->GetView() != block->GetView())
        fail(at(ptr, "net"), "network \"" + std::string(net->GetName()) + "\" is of another view");
    Qdm_Signal* sig = Qdm_Signal::NewSignal(name.c_str(), block, net);
    define(v, ptr, sig);
    signals_.push_back({sig, get_array(v["pins"], at(ptr, "pins")), at(ptr, "pins").str()});
    read_properties(v, ptr, sig);
}

Qdm_Block* Qdm_Reader::read_block(JValue v, const Ptr& ptr, Qdm_View* view, Qdm_Block* parent) {
    expect_members(v, ptr, {"id", "name", "properties", "pins", "signals", "blocks"},
                   {"prim", "tag"});
    const std::string& name = get_string(v["name"], at(ptr, "name"));
    Qdm_Block* block = parent ? Qdm_Block::NewBlock(name.c_str(), parent, 0, true, true)
                              : Qdm_Block::NewBlock(name.c_str(), view, 0, true, true);
    define(v, ptr, block);
    if (v.contains("prim"))
        block->SetPrimType(static_cast<int>(get_int(v["prim"], at(ptr, "prim"), 0, 255)));
    if (v.contains("tag")) {
        auto tag = static_cast<std::int32_t>(get_int(v["tag"], at(ptr, "tag"), 1, max_tag));
        if (view->find_block_tag(tag))
            fail(at(ptr, "tag"), "duplicate block tag " + std::to_string(tag));
        block->set_tag(tag);
    }
    read_properties(v, ptr, block);
    JValue pins = get_array(v["pins"], at(ptr, "pins"));
    for (std::size_t i = 0; i < pins.size(); ++i)
        read_pin(pins[i], at(at(ptr, "pins"), i), block);
    JValue sigs = get_array(v["signals"], at(ptr, "signals"));
    for (std::size_t i = 0; i < sigs.size(); ++i)
        read_signal(sigs[i], at(at(ptr, "signals"), i), block);
    get_array(v["blocks"], at(ptr, "blocks"));
    return block;
}

void Qdm_Reader::read_view(JValue v, const Ptr& ptr, Qdm_Design* design) {
    expect_members(v, ptr, {"id", "name", "properties", "networks", "top"}, {"modular"});
    const std::string& name = get_string(v["name"], at(ptr, "name"));
    if (design->GetViewByName(name.c_str()))
        fail(at(ptr, "name"), "duplicate view name \"" + name + "\"");
    Qdm_View* view = Qdm_View::NewView(name.c_str(), design, true, false, true);
    define(v, ptr, view);
    read_properties(v, ptr, view);
    const Ptr nets_ptr = at(ptr, "networks");
    JValue nets = get_array(v["networks"], nets_ptr);
    for (std::size_t i = 0; i < nets.size(); ++i) {
        JValue n = nets[i];
        const Ptr nptr = at(nets_ptr, i);
        expect_members(n, nptr, {"id", "name", "properties"}, {"tag"});
        Qdm_Network* net =
            Qdm_Network::NewNetwork(get_string(n["name"], at(nptr, "name")).c_str(), view);
        define(n, nptr, net);
        if (n.contains("tag")) {
            auto tag = static_cast<std::int32_t>(get_int(n["tag"], at(nptr, "tag"), 1, max_tag));
            if (view->find_network_tag(tag))
                fail(at(nptr, "tag"), "duplicate network tag " + std::to_string(tag));
            net->set_tag(tag);
        }
        read_properties(n, nptr, net);
    }
    JValue top = v["top"];
    if (!top.is_null()) {
        // Depth-first without recursion: each entry is a block text and its parent.
        std::vector<std::tuple<JValue, std::string, Qdm_Block*>> stack;
        stack.emplace_back(top, at(ptr, "top").str(), nullptr);
        while (!stack.empty()) {
            auto [text, bptr, parent] = std::move(stack.back());
            stack.pop_back();
            const Ptr here(bptr.c_str());
            Qdm_Block* block = read_block(text, here, view, parent);
            JValue children = text["blocks"];
            const Ptr list = at(here, "blocks");
            for (std::size_t i = children.size(); i-- > 0;)
                stack.emplace_back(children[i], at(list, i).str(), block);
        }
    }
    if (v.contains("modular"))
        read_modular(v["modular"], at(ptr, "modular"), view);
}

Qdm_Block* Qdm_Reader::view_block(JValue v, const Ptr& ptr, const Qdm_View* view) {
    auto* block = static_cast<Qdm_Block*>(resolve(v, ptr, QDM_OBJECT_BLOCK));
    if (block->GetView() != view)
        fail(ptr,
             "block \"" + block->GetHierName() + "\" is not in view \"" + view->GetName() + "\"");
    return block;
}

Qdm_Pin* Qdm_Reader::view_pin(JValue v, const Ptr& ptr, const Qdm_View* view) {
    auto* pin = static_cast<Qdm_Pin*>(resolve(v, ptr, QDM_OBJECT_PIN));
    if (pin->GetBlock()->GetView() != view)
        fail(ptr, "pin \"" + std::string(pin->GetName()) + "\" is not in view \"" +
                      view->GetName() + "\"");
    return pin;
}

void Qdm_Reader::read_modular(JValue v, const Ptr& ptr, Qdm_View* view) {
    expect_members(v, ptr, {"state", "pim_path", "modules"});
    Qdm_ModularRecord* rec = view->make_modular();
    rec->state = static_cast<int>(get_int(v["state"], at(ptr, "state"), 0, 3));
    if (!v["pim_path"].is_null()) {
        rec->pim_path = get_string(v["pim_path"], at(ptr, "pim_path"));
        rec->has_pim_path = true;
    }
    const Ptr list_ptr = at(ptr, "modules");
    JValue modules = get_array(v["modules"], list_ptr);
    for (std::size_t i = 0; i < modules.size(); ++i) {
        JValue m = modules[i];
        const Ptr mptr = at(list_ptr, i);
        expect_members(m, mptr, {"block", "kind", "name", "lnm"});
        Qdm_Block* block = view_block(m["block"], at(mptr, "block"), view);
        const std::string& kind = get_string(m["kind"], at(mptr, "kind"));
        Qdh_Module::KIND k = Qdh_Module::ACTIVE;
        if (kind == "inactive")
            k = Qdh_Module::INACTIVE;
        else if (kind == "pim")
            k = Qdh_Module::PIM;
        else if (kind != "active")
            fail(at(mptr, "kind"), "unknown module kind \"" + kind + "\"");
        if (k == Qdh_Module::ACTIVE && rec->has_active())
            fail(at(mptr, "kind"), "a second active module");
        const char* lnm =
            m["lnm"].is_null() ? nullptr : get_string(m["lnm"], at(mptr, "lnm")).c_str();
        rec->add_module(block, k, get_string(m["name"], at(mptr, "name")).c_str(), lnm);
    }
}

// Attaches each listed pin in the role the signal's owner gives it.
void Qdm_Reader::connect(const PendingSignal& pending) {
    Qdm_Signal* sig = pending.sig;
    const Ptr list(pending.ptr.c_str());
    for (std::size_t i = 0; i < pending.pins.size(); ++i) {
        const Ptr ptr = at(list, i);
        auto* pin = static_cast<Qdm_Pin*>(resolve(pending.pins[i], ptr, QDM_OBJECT_PIN));
        Qdm_Signal** slot = nullptr;
        if (pin->block_ == sig->GetBlock())
            slot = &pin->inner_;
        else if (pin->block_->GetParentBlock() == sig->GetBlock())
            slot = &pin->outer_;
        else
            fail(ptr, "pin \"" + std::string(pin->GetName()) +
                          "\" is neither in the signal's "
                          "block nor in a block directly inside it");
        if (*slot)
            fail(ptr, "pin \"" + std::string(pin->GetName()) + "\" already has its " +
                          (slot == &pin->inner_ ? "inner" : "outer") + " signal \"" +
                          (*slot)->GetName() + "\"");
        *slot = sig;
        sig->pins_.push_back(pin);
        if (pin->outer_ && pin->inner_ && pin->outer_->GetNetwork() != pin->inner_->GetNetwork())
            fail(ptr, "pin \"" + std::string(pin->GetName()) +
                          "\" joins signals of two "
                          "networks, \"" +
                          pin->outer_->GetNetwork()->GetName() + "\" and \"" +
                          pin->inner_->GetNetwork()->GetName() + "\"");
    }
}

Qdm_Network* Qdm_Reader::record_network(JValue v, const Ptr& ptr, const Qdm_CorrRecord* rec) {
    auto* net = static_cast<Qdm_Network*>(resolve(v, ptr, QDM_OBJECT_NETWORK));
    if (net->GetView() != rec->logical() && net->GetView() != rec->physical())
        fail(ptr, "network \"" + std::string(net->GetName()) + "\" is of neither view");
    return net;
}

void Qdm_Reader::read_corr(JValue v, const Ptr& ptr) {
    expect_members(v, ptr, {"logical", "physical", "blocks", "trashcans", "pins", "merges"});
    auto* logical =
        static_cast<Qdm_View*>(resolve(v["logical"], at(ptr, "logical"), QDM_OBJECT_VIEW));
    auto* physical =
        static_cast<Qdm_View*>(resolve(v["physical"], at(ptr, "physical"), QDM_OBJECT_VIEW));
    if (root_->find_corr(logical, physical))
        fail(ptr, "a second correlation of the same views");
    Qdm_CorrRecord* rec = root_->add_corr(logical, physical);

    auto read_members = [&](JValue list, const Ptr& lptr, Qdh_MapCorrBlock* cblock) {
        for (std::size_t i = 0; i < get_array(list, lptr).size(); ++i) {
            Qdm_Block* block = view_block(list[i], at(lptr, i), logical);
            if (rec->block_owner(block))
                fail(at(lptr, i), "block \"" + block->GetHierName() + "\" is already a member");
            cblock->AddChild(block);
        }
    };
    auto physical_block = [&](JValue item, const Ptr& iptr) {
        Qdm_Block* block = view_block(item["block"], at(iptr, "block"), physical);
        if (rec->find_block(block))
            fail(at(iptr, "block"),
                 "block \"" + block->GetHierName() + "\" already has a correlation");
        return block;
    };

    const Ptr blocks_ptr = at(ptr, "blocks");
    JValue blocks = get_array(v["blocks"], blocks_ptr);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Ptr bptr = at(blocks_ptr, i);
        expect_members(blocks[i], bptr, {"block", "members"});
        Qdh_MapCorrBlock* cblock = rec->make_block(physical_block(blocks[i], bptr));
        read_members(blocks[i]["members"], at(bptr, "members"), cblock);
    }
    const Ptr cans_ptr = at(ptr, "trashcans");
    JValue cans = get_array(v["trashcans"], cans_ptr);
    for (std::size_t i = 0; i < cans.size(); ++i) {
        const Ptr cptr = at(cans_ptr, i);
        expect_members(cans[i], cptr, {"type", "block", "members"});
        int type = static_cast<int>(get_int(cans[i]["type"], at(cptr, "type"), 0, 2));
        if (rec->trashcan(type))
            fail(at(cptr, "type"), "a second trashcan of type " + std::to_string(type));
        Qdh_MapCorrBlock* can = rec->make_trashcan(type, physical_block(cans[i], cptr));
        read_members(cans[i]["members"], at(cptr, "members"), can);
    }
    const Ptr pins_ptr = at(ptr, "pins");
    JValue pins = get_array(v["pins"], pins_ptr);
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const Ptr pptr = at(pins_ptr, i);
        expect_members(pins[i], pptr, {"pin", "members"});
        Qdm_Pin* phys = view_pin(pins[i]["pin"], at(pptr, "pin"), physical);
        if (rec->find_pin(phys))
            fail(at(pptr, "pin"),
                 "pin \"" + std::string(phys->GetName()) + "\" already has a correlation pin");
        Qdh_MapCorrPin* cpin = rec->make_pin(phys);
        const Ptr mlist = at(pptr, "members");
        JValue members = get_array(pins[i]["members"], mlist);
        for (std::size_t k = 0; k < members.size(); ++k) {
            const Ptr mptr = at(mlist, k);
            expect_members(members[k], mptr, {"pin", "inverted"});
            Qdm_Pin* pin = view_pin(members[k]["pin"], at(mptr, "pin"), logical);
            if (rec->find_member_pin(pin))
                fail(at(mptr, "pin"),
                     "pin \"" + std::string(pin->GetName()) + "\" is already a member");
            cpin->AddChild(pin);
            if (get_bool(members[k]["inverted"], at(mptr, "inverted")))
                cpin->set_inverted(pin);
        }
    }
    const Ptr merges_ptr = at(ptr, "merges");
    JValue merges = get_array(v["merges"], merges_ptr);
    for (std::size_t i = 0; i < merges.size(); ++i) {
        const Ptr mptr = at(merges_ptr, i);
        expect_members(merges[i], mptr, {"kept", "gone", "flag"});
        Qdm_Network* kept = record_network(merges[i]["kept"], at(mptr, "kept"), rec);
        Qdm_Network* gone = record_network(merges[i]["gone"], at(mptr, "gone"), rec);
        bool flag = get_bool(merges[i]["flag"], at(mptr, "flag"));
        if (rec->is_merged(kept, gone))
            fail(mptr, "a second record of the same merge");
        rec->add_merge(kept, gone, flag);
    }
}

std::unique_ptr<Qdm_Qdm> Qdm_Reader::read(JValue doc, std::size_t values) {
    ids_.reserve(values / 6);
    const Ptr root("");
    expect_members(doc, root, {"format", "version", "designs", "correlations"});
    const Ptr format = at(root, "format");
    if (get_string(doc["format"], format) != "kor-design-database")
        fail(format, "unknown format \"" + doc["format"].get_string() + "\"");
    get_int(doc["version"], at(root, "version"), 1, 1);
    const Ptr designs_ptr = at(root, "designs");
    JValue designs = get_array(doc["designs"], designs_ptr);
    for (std::size_t i = 0; i < designs.size(); ++i) {
        JValue d = designs[i];
        const Ptr ptr = at(designs_ptr, i);
        expect_members(d, ptr, {"id", "name", "properties", "views"});
        Qdm_Design* design = root_->add_design(get_string(d["name"], at(ptr, "name")).c_str());
        define(d, ptr, design);
        read_properties(d, ptr, design);
        const Ptr views_ptr = at(ptr, "views");
        JValue views = get_array(d["views"], views_ptr);
        for (std::size_t k = 0; k < views.size(); ++k)
            read_view(views[k], at(views_ptr, k), design);
    }
    for (const PendingSignal& pending : signals_)
        connect(pending);
    for (const PendingObject& pending : objects_) {
        const Ptr ptr(pending.ptr.c_str());
        std::int64_t id = get_int(pending.value, ptr, 1, max_id);
        auto it = ids_.find(id);
        if (it == ids_.end())
            fail(ptr, "dangling id " + std::to_string(id));
        pending.prop->object_ = it->second;
    }
    const Ptr corrs_ptr = at(root, "correlations");
    JValue corrs = get_array(doc["correlations"], corrs_ptr);
    for (std::size_t i = 0; i < corrs.size(); ++i)
        read_corr(corrs[i], at(corrs_ptr, i));
    return std::move(root_);
}

namespace {

// "... parse error at line L, column C: problem" becomes "L:C: problem".
std::string syntax_error(const std::string& what) {
    std::size_t line = 0, column = 0;
    std::size_t pos = what.find("at line ");
    if (pos != std::string::npos &&
        std::sscanf(what.c_str() + pos, "at line %zu, column %zu", &line, &column) == 2) {
        std::size_t colon = what.find(": ", pos);
        std::string problem = colon == std::string::npos ? what : what.substr(colon + 2);
        return std::to_string(line) + ":" + std::to_string(column) + ": " + problem;
    }
    return "1:1: " + what;
}

} // namespace

std::unique_ptr<Qdm_Qdm> qdm_read_text(Qdm* qdm, std::string text, const char* name,
                                       std::string* error) {
    JTree tree;
    std::string problem;
    if (!tree.parse(text, &problem)) {
        *error = std::string(name) + ":" + syntax_error(problem);
        return nullptr;
    }
    text = std::string();
    try {
        return Qdm_Reader(qdm).read(tree.root(), tree.nodes_.size());
    } catch (const ContentError& e) {
        *error =
            std::string(name) + ": " + (e.where.empty() ? "(root)" : e.where) + ": " + e.problem;
    }
    return nullptr;
}

std::unique_ptr<Qdm_Qdm> qdm_read_file(Qdm* qdm, const char* file, std::string* error) {
    std::FILE* in = file ? std::fopen(file, "rb") : nullptr;
    if (!in) {
        *error = std::string(file ? file : "(null)") + ": cannot open the file";
        return nullptr;
    }
    std::string text;
    char buf[1 << 16];
    std::size_t n;
    if (std::fseek(in, 0, SEEK_END) == 0) {
        long size = std::ftell(in);
        text.reserve(size > 0 ? static_cast<std::size_t>(size) : 0);
        std::rewind(in);
    }
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        text.append(buf, n);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        *error = std::string(file) + ": cannot read the file";
        return nullptr;
    }
    return qdm_read_text(qdm, std::move(text), file, error);
}
