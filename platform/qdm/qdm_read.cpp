// The reader: parses the JSON text, checks every rule of the format and builds
// a fresh native root. The first problem ends the read; nothing half-built
// survives it.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "qdm.h"
#include "qdm_io.h"
#include "qdm_record.h"

using json = nlohmann::json;

namespace {

// The first content problem: where (a JSON pointer) and what.
struct ContentError {
    std::string where;
    std::string problem;
};

[[noreturn]] void fail(const std::string& where, const std::string& problem) {
    throw ContentError{where, problem};
}

std::string at(const std::string& ptr, const char* key) { return ptr + "/" + key; }
std::string at(const std::string& ptr, std::size_t i) { return ptr + "/" + std::to_string(i); }

const char* type_name(const json& v) {
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::number_float: return "a float";
    default: return "an integer";
    }
}

[[noreturn]] void wrong_type(const json& v, const std::string& ptr, const char* expected) {
    fail(ptr, std::string("expected ") + expected + ", found " + type_name(v));
}

// Checks that v is an object with exactly the required members and some of the optional ones.
void expect_members(const json& v, const std::string& ptr,
                    std::initializer_list<const char*> required,
                    std::initializer_list<const char*> optional = {}) {
    if (!v.is_object())
        wrong_type(v, ptr, "an object");
    for (const char* key : required)
        if (!v.contains(key))
            fail(at(ptr, key), "missing member");
    for (auto it = v.begin(); it != v.end(); ++it) {
        bool known = false;
        for (const char* key : required)
            known = known || it.key() == key;
        for (const char* key : optional)
            known = known || it.key() == key;
        if (!known)
            fail(ptr + "/" + it.key(), "unknown member");
    }
}

std::int64_t get_int(const json& v, const std::string& ptr, std::int64_t lo, std::int64_t hi) {
    std::int64_t value = 0;
    if (v.is_number_unsigned()) {
        json::number_unsigned_t u = v.get<json::number_unsigned_t>();
        if (u > static_cast<json::number_unsigned_t>(hi))
            fail(ptr, "value " + std::to_string(u) + " out of range " + std::to_string(lo) +
                          ".." + std::to_string(hi));
        value = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        value = v.get<json::number_integer_t>();
    } else {
        wrong_type(v, ptr, "an integer");
    }
    if (value < lo || value > hi)
        fail(ptr, "value " + std::to_string(value) + " out of range " + std::to_string(lo) + ".." +
                      std::to_string(hi));
    return value;
}

const std::string& get_string(const json& v, const std::string& ptr) {
    if (!v.is_string())
        wrong_type(v, ptr, "a string");
    return v.get_ref<const std::string&>();
}

bool get_bool(const json& v, const std::string& ptr) {
    if (!v.is_boolean())
        wrong_type(v, ptr, "a boolean");
    return v.get<bool>();
}

const json& get_array(const json& v, const std::string& ptr) {
    if (!v.is_array())
        wrong_type(v, ptr, "an array");
    return v;
}

double get_float(const json& v, const std::string& ptr) {
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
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
    std::unique_ptr<Qdm_Qdm> read(const json& doc);

private:
    struct PendingSignal {
        Qdm_Signal* sig;
        const json* pins;
        std::string ptr;
    };
    struct PendingObject {
        Qdm_Property* prop;
        const json* value;
        std::string ptr;
    };

    void define(const json& obj, const std::string& ptr, Qdm_PropertyHolder* object);
    Qdm_PropertyHolder* resolve(const json& v, const std::string& ptr, QDM_OBJECT_TYPE kind);
    void read_properties(const json& obj, const std::string& ptr, Qdm_PropertyHolder* holder);
    void read_view(const json& v, const std::string& ptr, Qdm_Design* design);
    Qdm_Block* read_block(const json& v, const std::string& ptr, Qdm_View* view,
                          Qdm_Block* parent);
    void read_pin(const json& v, const std::string& ptr, Qdm_Block* block);
    void read_signal(const json& v, const std::string& ptr, Qdm_Block* block);
    void read_modular(const json& v, const std::string& ptr, Qdm_View* view);
    void connect(const PendingSignal& pending);
    void read_corr(const json& v, const std::string& ptr);
    Qdm_Block* view_block(const json& v, const std::string& ptr, const Qdm_View* view);
    Qdm_Pin* view_pin(const json& v, const std::string& ptr, const Qdm_View* view);
    Qdm_Network* record_network(const json& v, const std::string& ptr, const Qdm_CorrRecord* rec);

    std::unique_ptr<Qdm_Qdm> root_;
    std::unordered_map<std::int64_t, Qdm_PropertyHolder*> ids_;
    std::vector<PendingSignal> signals_;
    std::vector<PendingObject> objects_;
};

void Qdm_Reader::define(const json& obj, const std::string& ptr, Qdm_PropertyHolder* object) {
    std::int64_t id = get_int(obj["id"], at(ptr, "id"), 1, max_id);
    if (!ids_.emplace(id, object).second)
        fail(at(ptr, "id"), "duplicate id " + std::to_string(id));
}

Qdm_PropertyHolder* Qdm_Reader::resolve(const json& v, const std::string& ptr,
                                        QDM_OBJECT_TYPE kind) {
    std::int64_t id = get_int(v, ptr, 1, max_id);
    auto it = ids_.find(id);
    if (it == ids_.end())
        fail(ptr, "dangling id " + std::to_string(id));
    if (it->second->GetObjectType() != kind)
        fail(ptr, "id " + std::to_string(id) + " is a " + kind_word(it->second->GetObjectType()) +
                      ", expected a " + kind_word(kind));
    return it->second;
}

void Qdm_Reader::read_properties(const json& obj, const std::string& owner,
                                 Qdm_PropertyHolder* holder) {
    const std::string list_ptr = at(owner, "properties");
    const json& list = get_array(obj["properties"], list_ptr);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& p = list[i];
        const std::string ptr = at(list_ptr, i);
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
        const json& v = p["value"];
        const std::string vptr = at(ptr, "value");
        if (type == "float64") {
            Qdm_Property::NewPropertyFloat64(name.c_str(), get_float(v, vptr), holder, true, true);
        } else if (type == "int32") {
            auto value = static_cast<std::int32_t>(get_int(
                v, vptr, std::numeric_limits<std::int32_t>::min(), max_tag));
            Qdm_Property::NewPropertyInt32(name.c_str(), value, holder, true, true);
        } else if (type == "string") {
            Qdm_Property::NewPropertyString(name.c_str(), get_string(v, vptr).c_str(), holder,
                                            true, true);
        } else if (type == "strlist") {
            const json& texts = get_array(v, vptr);
            Qdm_Property* prop = Qdm_Property::NewPropertyStringList(name.c_str(), holder, true,
                                                                    true);
            for (std::size_t k = 0; k < texts.size(); ++k)
                prop->AppendString(get_string(texts[k], at(vptr, k)).c_str());
        } else {
            get_int(v, vptr, 1, max_id);
            Qdm_Property* prop = new Qdm_Property(name.c_str(), Qdm_Property::QDM_PROPERTY_OBJECT);
            holder->attach_property(prop);
            objects_.push_back({prop, &v, vptr});
        }
    }
}

void Qdm_Reader::read_pin(const json& v, const std::string& ptr, Qdm_Block* block) {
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

void Qdm_Reader::read_signal(const json& v, const std::string& ptr, Qdm_Block* block) {
    expect_members(v, ptr, {"id", "name", "net", "pins", "properties"});
    const std::string& name = get_string(v["name"], at(ptr, "name"));
    auto* net = static_cast<Qdm_Network*>(resolve(v["net"], at(ptr, "net"), QDM_OBJECT_NETWORK));
    if (net->GetView() != block->GetView())
        fail(at(ptr, "net"), "network \"" + std::string(net->GetName()) + "\" is of another view");
    Qdm_Signal* sig = Qdm_Signal::NewSignal(name.c_str(), block, net);
    define(v, ptr, sig);
    signals_.push_back({sig, &get_array(v["pins"], at(ptr, "pins")), at(ptr, "pins")});
    read_properties(v, ptr, sig);
}

Qdm_Block* Qdm_Reader::read_block(const json& v, const std::string& ptr, Qdm_View* view,
                                  Qdm_Block* parent) {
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
    const json& pins = get_array(v["pins"], at(ptr, "pins"));
    for (std::size_t i = 0; i < pins.size(); ++i)
        read_pin(pins[i], at(at(ptr, "pins"), i), block);
    const json& sigs = get_array(v["signals"], at(ptr, "signals"));
    for (std::size_t i = 0; i < sigs.size(); ++i)
        read_signal(sigs[i], at(at(ptr, "signals"), i), block);
    get_array(v["blocks"], at(ptr, "blocks"));
    return block;
}

void Qdm_Reader::read_view(const json& v, const std::string& ptr, Qdm_Design* design) {
    expect_members(v, ptr, {"id", "name", "properties", "networks", "top"}, {"modular"});
    const std::string& name = get_string(v["name"], at(ptr, "name"));
    if (design->GetViewByName(name.c_str()))
        fail(at(ptr, "name"), "duplicate view name \"" + name + "\"");
    Qdm_View* view = Qdm_View::NewView(name.c_str(), design, true, false, true);
    define(v, ptr, view);
    read_properties(v, ptr, view);
    const std::string nets_ptr = at(ptr, "networks");
    const json& nets = get_array(v["networks"], nets_ptr);
    for (std::size_t i = 0; i < nets.size(); ++i) {
        const json& n = nets[i];
        const std::string nptr = at(nets_ptr, i);
        expect_members(n, nptr, {"id", "name", "properties"}, {"tag"});
        Qdm_Network* net = Qdm_Network::NewNetwork(get_string(n["name"], at(nptr, "name")).c_str(),
                                                   view);
        define(n, nptr, net);
        if (n.contains("tag")) {
            auto tag = static_cast<std::int32_t>(get_int(n["tag"], at(nptr, "tag"), 1, max_tag));
            if (view->find_network_tag(tag))
                fail(at(nptr, "tag"), "duplicate network tag " + std::to_string(tag));
            net->set_tag(tag);
        }
        read_properties(n, nptr, net);
    }
    const json& top = v["top"];
    if (!top.is_null()) {
        // Depth-first without recursion: each entry is a block text and its parent.
        std::vector<std::tuple<const json*, std::string, Qdm_Block*>> stack;
        stack.emplace_back(&top, at(ptr, "top"), nullptr);
        while (!stack.empty()) {
            auto [text, bptr, parent] = std::move(stack.back());
            stack.pop_back();
            Qdm_Block* block = read_block(*text, bptr, view, parent);
            const json& children = (*text)["blocks"];
            for (std::size_t i = children.size(); i-- > 0;)
                stack.emplace_back(&children[i], at(at(bptr, "blocks"), i), block);
        }
    }
    if (v.contains("modular"))
        read_modular(v["modular"], at(ptr, "modular"), view);
}

Qdm_Block* Qdm_Reader::view_block(const json& v, const std::string& ptr, const Qdm_View* view) {
    auto* block = static_cast<Qdm_Block*>(resolve(v, ptr, QDM_OBJECT_BLOCK));
    if (block->GetView() != view)
        fail(ptr, "block \"" + block->GetHierName() + "\" is not in view \"" + view->GetName() +
                      "\"");
    return block;
}

Qdm_Pin* Qdm_Reader::view_pin(const json& v, const std::string& ptr, const Qdm_View* view) {
    auto* pin = static_cast<Qdm_Pin*>(resolve(v, ptr, QDM_OBJECT_PIN));
    if (pin->GetBlock()->GetView() != view)
        fail(ptr, "pin \"" + std::string(pin->GetName()) + "\" is not in view \"" +
                      view->GetName() + "\"");
    return pin;
}

void Qdm_Reader::read_modular(const json& v, const std::string& ptr, Qdm_View* view) {
    expect_members(v, ptr, {"state", "pim_path", "modules"});
    Qdm_ModularRecord* rec = view->make_modular();
    rec->state = static_cast<int>(get_int(v["state"], at(ptr, "state"), 0, 3));
    if (!v["pim_path"].is_null()) {
        rec->pim_path = get_string(v["pim_path"], at(ptr, "pim_path"));
        rec->has_pim_path = true;
    }
    const std::string list_ptr = at(ptr, "modules");
    const json& modules = get_array(v["modules"], list_ptr);
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const json& m = modules[i];
        const std::string mptr = at(list_ptr, i);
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
        const char* lnm = m["lnm"].is_null() ? nullptr
                                             : get_string(m["lnm"], at(mptr, "lnm")).c_str();
        rec->add_module(block, k, get_string(m["name"], at(mptr, "name")).c_str(), lnm);
    }
}

// Attaches each listed pin in the role the signal's owner gives it.
void Qdm_Reader::connect(const PendingSignal& pending) {
    Qdm_Signal* sig = pending.sig;
    for (std::size_t i = 0; i < pending.pins->size(); ++i) {
        const std::string ptr = at(pending.ptr, i);
        auto* pin = static_cast<Qdm_Pin*>(resolve((*pending.pins)[i], ptr, QDM_OBJECT_PIN));
        Qdm_Signal** slot = nullptr;
        if (pin->block_ == sig->GetBlock())
            slot = &pin->inner_;
        else if (pin->block_->GetParentBlock() == sig->GetBlock())
            slot = &pin->outer_;
        else
            fail(ptr, "pin \"" + std::string(pin->GetName()) + "\" is neither in the signal's "
                      "block nor in a block directly inside it");
        if (*slot)
            fail(ptr, "pin \"" + std::string(pin->GetName()) + "\" already has its " +
                          (slot == &pin->inner_ ? "inner" : "outer") + " signal \"" +
                          (*slot)->GetName() + "\"");
        *slot = sig;
        sig->pins_.push_back(pin);
        if (pin->outer_ && pin->inner_ && pin->outer_->GetNetwork() != pin->inner_->GetNetwork())
            fail(ptr, "pin \"" + std::string(pin->GetName()) + "\" joins signals of two "
                      "networks, \"" + pin->outer_->GetNetwork()->GetName() + "\" and \"" +
                      pin->inner_->GetNetwork()->GetName() + "\"");
    }
}

Qdm_Network* Qdm_Reader::record_network(const json& v, const std::string& ptr,
                                        const Qdm_CorrRecord* rec) {
    auto* net = static_cast<Qdm_Network*>(resolve(v, ptr, QDM_OBJECT_NETWORK));
    if (net->GetView() != rec->logical() && net->GetView() != rec->physical())
        fail(ptr, "network \"" + std::string(net->GetName()) + "\" is of neither view");
    return net;
}

void Qdm_Reader::read_corr(const json& v, const std::string& ptr) {
    expect_members(v, ptr, {"logical", "physical", "blocks", "trashcans", "pins", "merges"});
    auto* logical = static_cast<Qdm_View*>(resolve(v["logical"], at(ptr, "logical"),
                                                   QDM_OBJECT_VIEW));
    auto* physical = static_cast<Qdm_View*>(resolve(v["physical"], at(ptr, "physical"),
                                                    QDM_OBJECT_VIEW));
    if (root_->find_corr(logical, physical))
        fail(ptr, "a second correlation of the same views");
    Qdm_CorrRecord* rec = root_->add_corr(logical, physical);

    auto read_members = [&](const json& list, const std::string& lptr, Qdh_MapCorrBlock* cblock) {
        for (std::size_t i = 0; i < get_array(list, lptr).size(); ++i) {
            Qdm_Block* block = view_block(list[i], at(lptr, i), logical);
            if (rec->block_owner(block))
                fail(at(lptr, i), "block \"" + block->GetHierName() + "\" is already a member");
            cblock->AddChild(block);
        }
    };
    auto physical_block = [&](const json& item, const std::string& iptr) {
        Qdm_Block* block = view_block(item["block"], at(iptr, "block"), physical);
        if (rec->find_block(block))
            fail(at(iptr, "block"), "block \"" + block->GetHierName() +
                                        "\" already has a correlation");
        return block;
    };

    const std::string blocks_ptr = at(ptr, "blocks");
    const json& blocks = get_array(v["blocks"], blocks_ptr);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::string bptr = at(blocks_ptr, i);
        expect_members(blocks[i], bptr, {"block", "members"});
        Qdh_MapCorrBlock* cblock = rec->make_block(physical_block(blocks[i], bptr));
        read_members(blocks[i]["members"], at(bptr, "members"), cblock);
    }
    const std::string cans_ptr = at(ptr, "trashcans");
    const json& cans = get_array(v["trashcans"], cans_ptr);
    for (std::size_t i = 0; i < cans.size(); ++i) {
        const std::string cptr = at(cans_ptr, i);
        expect_members(cans[i], cptr, {"type", "block", "members"});
        int type = static_cast<int>(get_int(cans[i]["type"], at(cptr, "type"), 0, 2));
        if (rec->trashcan(type))
            fail(at(cptr, "type"), "a second trashcan of type " + std::to_string(type));
        Qdh_MapCorrBlock* can = rec->make_trashcan(type, physical_block(cans[i], cptr));
        read_members(cans[i]["members"], at(cptr, "members"), can);
    }
    const std::string pins_ptr = at(ptr, "pins");
    const json& pins = get_array(v["pins"], pins_ptr);
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const std::string pptr = at(pins_ptr, i);
        expect_members(pins[i], pptr, {"pin", "members"});
        Qdm_Pin* phys = view_pin(pins[i]["pin"], at(pptr, "pin"), physical);
        if (rec->find_pin(phys))
            fail(at(pptr, "pin"), "pin \"" + std::string(phys->GetName()) +
                                      "\" already has a correlation pin");
        Qdh_MapCorrPin* cpin = rec->make_pin(phys);
        const std::string mlist = at(pptr, "members");
        const json& members = get_array(pins[i]["members"], mlist);
        for (std::size_t k = 0; k < members.size(); ++k) {
            const std::string mptr = at(mlist, k);
            expect_members(members[k], mptr, {"pin", "inverted"});
            Qdm_Pin* pin = view_pin(members[k]["pin"], at(mptr, "pin"), logical);
            if (rec->find_member_pin(pin))
                fail(at(mptr, "pin"), "pin \"" + std::string(pin->GetName()) +
                                          "\" is already a member");
            cpin->AddChild(pin);
            if (get_bool(members[k]["inverted"], at(mptr, "inverted")))
                cpin->set_inverted(pin);
        }
    }
    const std::string merges_ptr = at(ptr, "merges");
    const json& merges = get_array(v["merges"], merges_ptr);
    for (std::size_t i = 0; i < merges.size(); ++i) {
        const std::string mptr = at(merges_ptr, i);
        expect_members(merges[i], mptr, {"kept", "gone", "flag"});
        Qdm_Network* kept = record_network(merges[i]["kept"], at(mptr, "kept"), rec);
        Qdm_Network* gone = record_network(merges[i]["gone"], at(mptr, "gone"), rec);
        bool flag = get_bool(merges[i]["flag"], at(mptr, "flag"));
        if (rec->is_merged(kept, gone))
            fail(mptr, "a second record of the same merge");
        rec->add_merge(kept, gone, flag);
    }
}

std::unique_ptr<Qdm_Qdm> Qdm_Reader::read(const json& doc) {
    expect_members(doc, "", {"format", "version", "designs", "correlations"});
    if (get_string(doc["format"], "/format") != "kor-design-database")
        fail("/format", "unknown format \"" + doc["format"].get<std::string>() + "\"");
    get_int(doc["version"], "/version", 1, 1);
    const json& designs = get_array(doc["designs"], "/designs");
    for (std::size_t i = 0; i < designs.size(); ++i) {
        const json& d = designs[i];
        const std::string ptr = at("/designs", i);
        expect_members(d, ptr, {"id", "name", "properties", "views"});
        Qdm_Design* design = root_->add_design(get_string(d["name"], at(ptr, "name")).c_str());
        define(d, ptr, design);
        read_properties(d, ptr, design);
        const json& views = get_array(d["views"], at(ptr, "views"));
        for (std::size_t k = 0; k < views.size(); ++k)
            read_view(views[k], at(at(ptr, "views"), k), design);
    }
    for (const PendingSignal& pending : signals_)
        connect(pending);
    for (const PendingObject& pending : objects_) {
        std::int64_t id = get_int(*pending.value, pending.ptr, 1, max_id);
        auto it = ids_.find(id);
        if (it == ids_.end())
            fail(pending.ptr, "dangling id " + std::to_string(id));
        pending.prop->object_ = it->second;
    }
    const json& corrs = get_array(doc["correlations"], "/correlations");
    for (std::size_t i = 0; i < corrs.size(); ++i)
        read_corr(corrs[i], at("/correlations", i));
    return std::move(root_);
}

namespace {

// "... parse error at line L, column C: problem" becomes "L:C: problem".
std::string syntax_error(const json::parse_error& e) {
    std::string what = e.what();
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
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        *error = std::string(name) + ":" + syntax_error(e);
        return nullptr;
    }
    text = std::string();
    try {
        return Qdm_Reader(qdm).read(doc);
    } catch (const ContentError& e) {
        *error = std::string(name) + ": " + (e.where.empty() ? "(root)" : e.where) + ": " +
                 e.problem;
    }
    return nullptr;
}

std::unique_ptr<Qdm_Qdm> qdm_read_file(Qdm* qdm, const char* file, std::string* error) {
    std::ifstream in(file ? file : "", std::ios::binary);
    if (!file || !in) {
        *error = std::string(file ? file : "(null)") + ": cannot open the file";
        return nullptr;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        *error = std::string(file) + ": cannot read the file";
        return nullptr;
    }
    return qdm_read_text(qdm, buf.str(), file, error);
}
