// The reader: checks the JSON syntax of the whole text first, then reads the
// values in place, checking every rule of the format while it builds a fresh
// native root. The first problem ends the read; nothing half-built survives it.
#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "qdm/qdm_json.h"
#include "qdm/qdm_record.h"

namespace {

using Json = Qdm_Json;

// The first content problem: the value it is about (or a member of the object
// there), and what.
struct ContentError {
    // Where the value starts in the JSON text. It becomes a readable path only when the error is
    // reported.
    std::size_t pos;
    // Empty, or a slash and the member's name, to be put after the path of the object at pos.
    std::string member;
    std::string problem;
};

// The exception leaves the reader altogether and is caught in read_text, so code after a failed
// check can rely on it.
[[noreturn]] void fail(std::size_t pos, const std::string& problem) {
    throw ContentError{pos, {}, problem};
}

// A problem of an object's member by name: one that is missing, or not known.
[[noreturn]] void fail_member(std::size_t object, std::string_view key,
                              const std::string& problem) {
    // Going through c_str() cuts the key at its first NUL character, as an unknown key from the
    // file may contain one.
    throw ContentError{object, "/" + std::string(std::string(key).c_str()), problem};
}

// Indexed by the enum's value, so the order must follow QDM_OBJECT_TYPE.
const char* kind_word(QDM_OBJECT_TYPE type) {
    static const char* const words[] = {"design", "view", "block", "pin", "signal", "network"};
    return words[type];
}

const std::int64_t max_id = std::numeric_limits<std::int64_t>::max();
const std::int64_t max_tag = std::numeric_limits<std::int32_t>::max();
// The largest tag a file may give. A view's tag manager numbers each object without
// a tag, and each one made later, by the largest tag plus one: half the range leaves
// it more numbers than a view could ever hold objects.
const std::int64_t max_file_tag = max_tag / 2;

// Objects by their id in the file. Written files number their ids 1, 2, 3 ... in
// writing order: those go to a table indexed by id. The table never grows past twice
// the number of ids held (and a little), so any other id goes to a hash, and a file
// of few, far-apart ids costs memory by their number, not by their values.
class IdTable {
public:
    // False when the id is taken.
    bool add(std::int64_t id, Qdm_PropertyHolder* object) {
        // find looks in both the table and the hash, so an id cannot be entered in one while the
        // other has it.
        if (find(id))
            return false;
        ++count_;
        auto slot = static_cast<std::uint64_t>(id);
        // Counted with the new id: the first object gives 2 * 1 + 64 = 66. A first id of 1
        // therefore goes to the table and a first id of 1000 to the hash.
        const std::uint64_t bound = 2 * count_ + slack;
        if (slot < dense_.size() || slot < bound) {
            // Grows by half to keep resizing rare, but not past the bound. Ids 1, 2, 3, 4 give
            // sizes 2, 3, 4, 6, so id 5 then fits without growth. Because slot is below the bound
            // here, the capped size still covers it.
            if (slot >= dense_.size())
                dense_.resize(std::min(std::max(slot + 1, dense_.size() * 3 / 2), bound));
            dense_[slot] = object;
        } else {
            // The id stays in the hash even if the table later grows past it.
            sparse_.emplace(id, object);
        }
        return true;
    }
    Qdm_PropertyHolder* find(std::int64_t id) const {
        auto slot = static_cast<std::uint64_t>(id);
        // An empty slot does not mean that the id is free: it may have gone to the hash while the
        // table was still shorter.
        if (slot < dense_.size() && dense_[slot])
            return dense_[slot];
        auto it = sparse_.find(id);
        return it == sparse_.end() ? nullptr : it->second;
    }

private:
    // Lets a small file use the table even when its ids are somewhat out of order.
    static constexpr std::uint64_t slack = 64;
    std::uint64_t count_ = 0;
    std::vector<Qdm_PropertyHolder*> dense_;
    std::unordered_map<std::int64_t, Qdm_PropertyHolder*> sparse_;
};

} // namespace

// Turns one checked JSON text into one native root. Objects are built in file order and entered in
// ids_ as they appear; references that may point forward wait in signals_ and objects_ until all
// designs are read. The reader is good for one call of read(), which gives the root away.
class Qdm_Reader {
public:
    Qdm_Reader(Qdm* qdm, const Json& json) : root_(std::make_unique<Qdm_Qdm>(qdm)), json_(json) {}
    std::unique_ptr<Qdm_Qdm> read();

private:
    // A reference that cannot be followed yet, because its target may stand later in the file.
    struct Pending {
        void* object; // the signal, or the object property
        // Where the signal's array of pin ids starts, or the object property's id.
        std::size_t value;
    };
    using Members = Json::Members;

    // Value access: each names the value by where it starts.
    const char* type_name(std::size_t pos) const;
    [[noreturn]] void wrong_type(std::size_t pos, const char* expected) const;
    // Checks that the value is an object with all of required and only those and optional.
    void expect_members(std::size_t pos, Members* out,
                        std::initializer_list<std::string_view> required,
                        std::initializer_list<std::string_view> optional = {}) const;
    std::int64_t get_int(std::size_t pos, std::int64_t lo, std::int64_t hi) const;
    // Callers keep scratch alive as long as they use the returned view.
    std::string_view get_string(std::size_t pos, std::string* scratch) const;
    // The string as a C string: in a buffer of the reader's, until the next call.
    const char* get_cstr(std::size_t pos);
    bool get_bool(std::size_t pos) const;
    std::size_t get_array(std::size_t pos) const;
    double get_float(std::size_t pos) const;
    // The result of find is used without a null test, so the key must be one that expect_members
    // has required, or one that the caller has looked up before.
    static std::size_t at(const Members& members, std::string_view key) {
        return members.find(key)->value;
    }

    // The tag of the block or network at pos.
    std::int32_t read_tag(std::size_t pos, const Qdm_PropertyHolder* object) const;
    void define(const Members& members, Qdm_PropertyHolder* object);
    Qdm_PropertyHolder* resolve(std::size_t pos, QDM_OBJECT_TYPE kind) const;
    void read_properties(const Members& owner, Qdm_PropertyHolder* holder);
    void read_view(std::size_t pos, Qdm_Design* design);
    // The block and where its list of child blocks starts.
    Qdm_Block* read_block(std::size_t pos, Qdm_View* view, Qdm_Block* parent,
                          std::size_t* children);
    void read_pin(std::size_t pos, Qdm_Block* block);
    void read_signal(std::size_t pos, Qdm_Block* block);
    void read_modular(std::size_t pos, Qdm_View* view);
    void connect(const Pending& pending);
    void read_corr(std::size_t pos);
    Qdm_Block* view_block(std::size_t pos, const Qdm_View* view) const;
    Qdm_Pin* view_pin(std::size_t pos, const Qdm_View* view) const;
    Qdm_Network* record_network(std::size_t pos, const Qdm_CorrRecord* rec) const;

    // Owned here while it is incomplete: when a check throws, the reader's destruction takes the
    // partial root with it.
    std::unique_ptr<Qdm_Qdm> root_;
    const Json& json_;
    IdTable ids_;
    std::vector<Pending> signals_;
    std::vector<Pending> objects_;
    // The one buffer behind get_cstr. A caller that needs two strings at once must copy the first.
    std::string cstr_;
    // One member list per level of the format, kept to spare allocations.
    Members block_, item_, property_;
};

// The default case stands for both integer kinds, signed and unsigned.
const char* Qdm_Reader::type_name(std::size_t pos) const {
    switch (json_.kind(pos)) {
    case Json::Null:
        return "null";
    case Json::Bool:
        return "a boolean";
    case Json::String:
        return "a string";
    case Json::Array:
        return "an array";
    case Json::Object:
        return "an object";
    case Json::Float:
        return "a float";
    default:
        return "an integer";
    }
}

void Qdm_Reader::wrong_type(std::size_t pos, const char* expected) const {
    fail(pos, std::string("expected ") + expected + ", found " + type_name(pos));
}

void Qdm_Reader::expect_members(std::size_t pos, Members* out,
                                std::initializer_list<std::string_view> required,
                                std::initializer_list<std::string_view> optional) const {
    if (json_.kind(pos) != Json::Object)
        wrong_type(pos, "an object");
    // The list is filled before the checks, and on success out serves the caller's lookups with
    // at().
    json_.get_members(pos, out);
    // One pass marks each key's first member and notes the first member that is
    // unknown or repeated; a missing member is reported before it.
    std::uint32_t seen = 0;
    const Json::Member* bad = nullptr;
    const char* problem = nullptr;
    for (const Json::Member& member : out->all()) {
        // Each key has one bit, the required ones first and then the optional ones. With name and
        // type required and value optional, the bits are 1, 2 and 4. The mask has 32 bits, so the
        // two lists together must not exceed 32 keys.
        std::uint32_t bit = 1;
        bool known = false;
        for (std::initializer_list<std::string_view> keys : {required, optional}) {
            for (std::string_view key : keys) {
                if (member.key == key) {
                    known = true;
                    break;
                }
                bit <<= 1;
            }
            if (known)
                break;
        }
        // The first bad member in file order is remembered, not thrown at once, so that a missing
        // member can be reported ahead of it.
        if (!bad && (!known || (seen & bit))) {
            bad = &member;
            problem = known ? "duplicate member" : "unknown member";
        }
        if (known)
            seen |= bit;
    }
    // Required keys hold the lowest bits, so key i is tested with bit i. In the example, an object
    // with only name and value gives 5; bit 2 is absent and type is reported missing.
    for (std::size_t i = 0; i < required.size(); ++i)
        if (!(seen & (std::uint32_t{1} << i)))
            fail_member(pos, required.begin()[i], "missing member");
    if (bad)
        fail_member(pos, bad->key, problem);
}

// Reads an integer and enforces the closed range lo..hi. hi must not be negative, because it is
// cast to unsigned below.
std::int64_t Qdm_Reader::get_int(std::size_t pos, std::int64_t lo, std::int64_t hi) const {
    if (!json_.is_number(pos))
        wrong_type(pos, "an integer");
    Json::Number number = json_.get_number(pos);
    if (number.kind == Json::Float)
        wrong_type(pos, "an integer");
    std::int64_t value = number.i;
    if (number.kind == Json::Uint) {
        // Compared as unsigned before the conversion: 9223372036854775808 does not fit a signed
        // 64-bit integer and could otherwise come out negative.
        if (number.u > static_cast<std::uint64_t>(hi))
            fail(pos, "value " + std::to_string(number.u) + " out of range " + std::to_string(lo) +
                          ".." + std::to_string(hi));
        value = static_cast<std::int64_t>(number.u);
    }
    if (value < lo || value > hi)
        fail(pos, "value " + std::to_string(value) + " out of range " + std::to_string(lo) + ".." +
                      std::to_string(hi));
    return value;
}

std::string_view Qdm_Reader::get_string(std::size_t pos, std::string* scratch) const {
    if (json_.kind(pos) != Json::String)
        wrong_type(pos, "a string");
    std::string_view text = json_.get_string(pos, scratch);
    // The database holds C strings: the text would end there.
    if (text.find('\0') != std::string_view::npos)
        fail(pos, "a string with a NUL character (\\u0000)");
    return text;
}

// The text is copied because a string view has no terminating NUL of its own to rely on. Taking a
// name and using it before the next call is the pattern the readers follow.
const char* Qdm_Reader::get_cstr(std::size_t pos) {
    std::string scratch;
    std::string_view text = get_string(pos, &scratch);
    cstr_.assign(text.data(), text.size());
    return cstr_.c_str();
}

bool Qdm_Reader::get_bool(std::size_t pos) const {
    if (json_.kind(pos) != Json::Bool)
        wrong_type(pos, "a boolean");
    return json_.get_bool(pos);
}

// Returns the position it was given, so that the type check can stand inside the call that starts
// a loop.
std::size_t Qdm_Reader::get_array(std::size_t pos) const {
    if (json_.kind(pos) != Json::Array)
        wrong_type(pos, "an array");
    return pos;
}

// Whole numbers are accepted for a float too; very large ones are rounded to the nearest double.
double Qdm_Reader::get_float(std::size_t pos) const {
    Json::Kind kind = json_.kind(pos);
    if (kind == Json::Int || kind == Json::Uint || kind == Json::Float) {
        Json::Number number = json_.get_number(pos);
        return kind == Json::Int    ? static_cast<double>(number.i)
               : kind == Json::Uint ? static_cast<double>(number.u)
                                    : number.f;
    }
    // JSON has no numbers for these three values, so they are spelled as strings. Any other string
    // falls through to the type error.
    if (kind == Json::String) {
        std::string scratch;
        std::string_view text = json_.get_string(pos, &scratch);
        if (text == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (text == "inf")
            return std::numeric_limits<double>::infinity();
        if (text == "-inf")
            return -std::numeric_limits<double>::infinity();
    }
    wrong_type(pos, "a number or \"nan\", \"inf\", \"-inf\"");
}

// The check has two steps, to tell a value that is no tag at all from one that is merely too
// large. The limit is 2147483647 / 2 = 1073741823, so 1073741824 passes the first step and fails
// the second. The object is passed for the message only.
std::int32_t Qdm_Reader::read_tag(std::size_t pos, const Qdm_PropertyHolder* object) const {
    std::int64_t tag = get_int(pos, 1, max_tag);
    if (tag > max_file_tag)
        fail(pos, object->describe() + ": tag " + std::to_string(tag) + " above " +
                      std::to_string(max_file_tag) + " leaves the view no tags for new objects");
    return static_cast<std::int32_t>(tag);
}

// Called right after the object is made, before anything that may refer to it is read. Ids form
// one space for all kinds of objects: a pin and a view cannot share one.
void Qdm_Reader::define(const Members& members, Qdm_PropertyHolder* object) {
    std::size_t pos = at(members, "id");
    std::int64_t id = get_int(pos, 1, max_id);
    if (!ids_.add(id, object))
        fail(pos, "duplicate id " + std::to_string(id));
}

// Finds only what has been defined so far, so the callers depend on the reading order. The check
// of the kind is what entitles them to cast the result.
Qdm_PropertyHolder* Qdm_Reader::resolve(std::size_t pos, QDM_OBJECT_TYPE kind) const {
    std::int64_t id = get_int(pos, 1, max_id);
    Qdm_PropertyHolder* object = ids_.find(id);
    if (!object)
        fail(pos, "dangling id " + std::to_string(id));
    if (object->GetObjectType() != kind)
        fail(pos, "id " + std::to_string(id) + " is a " + kind_word(object->GetObjectType()) +
                      ", expected a " + kind_word(kind));
    return object;
}

void Qdm_Reader::read_properties(const Members& owner, Qdm_PropertyHolder* holder) {
    std::size_t list = get_array(at(owner, "properties"));
    Members& p = property_;
    for (std::size_t item = json_.first_item(list); item != Json::npos;
         item = json_.next_item(item)) {
        expect_members(item, &p, {"name", "type"}, {"value"});
        std::string name_scratch, type_scratch;
        // Copied into a string of its own, since the creators below need a terminated name and
        // get_cstr's buffer is used for the values.
        const std::string name(get_string(at(p, "name"), &name_scratch));
        std::string_view type = get_string(at(p, "type"), &type_scratch);
        // Must be checked here: attaching would quietly replace the first property of that name.
        if (holder->GetPropertyByName(name.c_str()))
            fail(at(p, "name"), "duplicate property name \"" + name + "\"");
        // A bool has no value member, which is why value is optional above. One that is given is
        // refused as if it were unknown.
        if (type == "bool") {
            if (const Json::Member* value = p.find("value"))
                fail(value->value, "unknown member");
            Qdm_Property::NewPropertyBool(name.c_str(), holder, true, true);
            continue;
        }
        if (type != "float64" && type != "int32" && type != "object" && type != "string" &&
            type != "strlist")
            fail(at(p, "type"), "unknown property type \"" + std::string(type) + "\"");
        // After the test of the type, so that a property of unknown type is reported as such, not
        // as lacking a value.
        if (!p.find("value"))
            fail_member(item, "value", "missing member");
        std::size_t v = at(p, "value");
        if (type == "float64") {
            Qdm_Property::NewPropertyFloat64(name.c_str(), get_float(v), holder, true, true);
        } else if (type == "int32") {
            auto value = static_cast<std::int32_t>(
                get_int(v, std::numeric_limits<std::int32_t>::min(), max_tag));
            Qdm_Property::NewPropertyInt32(name.c_str(), value, holder, true, true);
        } else if (type == "string") {
            Qdm_Property::NewPropertyString(name.c_str(), get_cstr(v), holder, true, true);
        } else if (type == "strlist") {
            // The list is attached while empty and filled afterwards. AppendString copies each
            // text, so the shared buffer can be reused for the next one.
            Qdm_Property* prop =
                Qdm_Property::NewPropertyStringList(name.c_str(), holder, true, true);
            for (std::size_t text = json_.first_item(get_array(v)); text != Json::npos;
                 text = json_.next_item(text))
                prop->AppendString(get_cstr(text));
        } else {
            // The object may come later in the file, so only the form of the id is checked now.
            // The property is made directly because its creator insists on a non-null value;
            // object_ stays null until read() fills it in.
            get_int(v, 1, max_id);
            Qdm_Property* prop = new Qdm_Property(name.c_str(), Qdm_Property::QDM_PROPERTY_OBJECT);
            holder->attach_property(prop);
            objects_.push_back({prop, v});
        }
    }
}

void Qdm_Reader::read_pin(std::size_t pos, Qdm_Block* block) {
    Members& v = item_;
    expect_members(pos, &v, {"id", "name", "dir", "properties"}, {"ptype", "inverted"});
    // The pin takes its own copy of the name before read_properties overwrites the buffer.
    const char* name = get_cstr(at(v, "name"));
    auto dir = static_cast<Qdm_Pin::PIN_DIRECTION>(get_int(at(v, "dir"), 0, 3));
    Qdm_Pin* pin = Qdm_Pin::NewPin(name, dir, block, true, true);
    define(v, pin);
    if (const Json::Member* ptype = v.find("ptype"))
        pin->SetPrimType(static_cast<int>(get_int(ptype->value, 0, 255)));
    if (const Json::Member* inverted = v.find("inverted"))
        pin->SetInverted(get_bool(inverted->value));
    read_properties(v, pin);
}

void Qdm_Reader::read_signal(std::size_t pos, Qdm_Block* block) {
    Members& v = item_;
    expect_members(pos, &v, {"id", "name", "net", "pins", "properties"});
    std::string scratch;
    const std::string name(get_string(at(v, "name"), &scratch));
    // Works without delay because read_view reads all networks of a view before its blocks.
    auto* net = static_cast<Qdm_Network*>(resolve(at(v, "net"), QDM_OBJECT_NETWORK));
    // NewSignal would end the program over a network of another view; a file that says so must
    // give an error instead.
    if (net->GetView() != block->GetView())
        fail(at(v, "net"), "network \"" + std::string(net->GetName()) + "\" is of another view");
    Qdm_Signal* sig = Qdm_Signal::NewSignal(name.c_str(), block, net);
    define(v, sig);
    // The list of a signal can name pins of child blocks, which have not been read at this point.
    signals_.push_back({sig, get_array(at(v, "pins"))});
    read_properties(v, sig);
}

// Reads one block without its children, whose position goes back to the caller. That lets block_
// be reused for the next block, since nothing of this one is needed after the return. Pins and
// signals use item_, and properties use property_, so these calls do not disturb block_.
Qdm_Block* Qdm_Reader::read_block(std::size_t pos, Qdm_View* view, Qdm_Block* parent,
                                  std::size_t* children) {
    Members& v = block_;
    expect_members(pos, &v, {"id", "name", "properties", "pins", "signals", "blocks"},
                   {"prim", "tag"});
    const char* name = get_cstr(at(v, "name"));
    Qdm_Block* block = parent ? Qdm_Block::NewBlock(name, parent, 0, true, true)
                              : Qdm_Block::NewBlock(name, view, 0, true, true);
    define(v, block);
    if (const Json::Member* prim = v.find("prim"))
        block->SetPrimType(static_cast<int>(get_int(prim->value, 0, 255)));
    if (const Json::Member* tag_member = v.find("tag")) {
        std::int32_t tag = read_tag(tag_member->value, block);
        // Asked first because set_tag treats a duplicate as a fatal misuse.
        if (view->find_block_tag(tag))
            fail(tag_member->value, "duplicate block tag " + std::to_string(tag));
        block->set_tag(tag);
    }
    read_properties(v, block);
    for (std::size_t pin = json_.first_item(get_array(at(v, "pins"))); pin != Json::npos;
         pin = json_.next_item(pin))
        read_pin(pin, block);
    for (std::size_t sig = json_.first_item(get_array(at(v, "signals"))); sig != Json::npos;
         sig = json_.next_item(sig))
        read_signal(sig, block);
    *children = get_array(at(v, "blocks"));
    return block;
}

void Qdm_Reader::read_view(std::size_t pos, Qdm_Design* design) {
    // A list of its own, not one of the shared ones: it is needed up to the end, while the calls
    // below overwrite block_, item_ and property_.
    Members v;
    expect_members(pos, &v, {"id", "name", "properties", "networks", "top"}, {"modular"});
    std::string scratch;
    const std::string name(get_string(at(v, "name"), &scratch));
    // NewView would replace the earlier view with a warning, and objects already entered in ids_
    // would be gone.
    if (design->GetViewByName(name.c_str()))
        fail(at(v, "name"), "duplicate view name \"" + name + "\"");
    Qdm_View* view = Qdm_View::NewView(name.c_str(), design, true, false, true);
    define(v, view);
    read_properties(v, view);
    // Networks come before blocks because signals look up theirs at once.
    Members& n = item_;
    for (std::size_t item = json_.first_item(get_array(at(v, "networks"))); item != Json::npos;
         item = json_.next_item(item)) {
        expect_members(item, &n, {"id", "name", "properties"}, {"tag"});
        Qdm_Network* net = Qdm_Network::NewNetwork(get_cstr(at(n, "name")), view);
        define(n, net);
        if (const Json::Member* tag_member = n.find("tag")) {
            std::int32_t tag = read_tag(tag_member->value, net);
            if (view->find_network_tag(tag))
                fail(tag_member->value, "duplicate network tag " + std::to_string(tag));
            net->set_tag(tag);
        }
        read_properties(n, net);
    }
    std::size_t top = at(v, "top");
    // A null top is allowed and leaves a view without blocks.
    if (json_.kind(top) != Json::Null) {
        // Depth first without recursion: each frame is a block and its next child.
        struct Frame {
            Qdm_Block* block;
            std::size_t next;
        };
        // The stack lives on the heap, so a deeply nested design cannot exhaust the call stack.
        // For a top with children a and b, where a contains c, the order is top, a, c, b: parents
        // come before their children, and siblings keep the file's order.
        std::vector<Frame> open;
        std::size_t children = 0;
        Qdm_Block* block = read_block(top, view, nullptr, &children);
        open.push_back({block, json_.first_item(children)});
        while (!open.empty()) {
            Frame& frame = open.back();
            if (frame.next == Json::npos) {
                open.pop_back();
                continue;
            }
            std::size_t child = frame.next;
            // Advanced before the push below, which may move the frames and leave this reference
            // dangling.
            frame.next = json_.next_item(child);
            block = read_block(child, view, frame.block, &children);
            open.push_back({block, json_.first_item(children)});
        }
    }
    // Last, because modules name blocks of this view by id.
    if (const Json::Member* modular = v.find("modular"))
        read_modular(modular->value, view);
}

// An id is valid across the whole file, so finding a block does not prove that it belongs to the
// view in question.
Qdm_Block* Qdm_Reader::view_block(std::size_t pos, const Qdm_View* view) const {
    auto* block = static_cast<Qdm_Block*>(resolve(pos, QDM_OBJECT_BLOCK));
    if (block->GetView() != view)
        fail(pos,
             "block \"" + block->GetHierName() + "\" is not in view \"" + view->GetName() + "\"");
    return block;
}

Qdm_Pin* Qdm_Reader::view_pin(std::size_t pos, const Qdm_View* view) const {
    auto* pin = static_cast<Qdm_Pin*>(resolve(pos, QDM_OBJECT_PIN));
    if (pin->GetBlock()->GetView() != view)
        fail(pos, "pin \"" + std::string(pin->GetName()) + "\" is not in view \"" +
                      view->GetName() + "\"");
    return pin;
}

void Qdm_Reader::read_modular(std::size_t pos, Qdm_View* view) {
    Members v;
    expect_members(pos, &v, {"state", "pim_path", "modules"});
    Qdm_ModularRecord* rec = view->make_modular();
    rec->state = static_cast<int>(get_int(at(v, "state"), 0, 3));
    std::size_t pim_path = at(v, "pim_path");
    // A null path and an empty one are different: has_pim_path stays as it was for null and is set
    // for any string.
    if (json_.kind(pim_path) != Json::Null) {
        std::string scratch;
        rec->pim_path = get_string(pim_path, &scratch);
        rec->has_pim_path = true;
    }
    Members& m = item_;
    for (std::size_t item = json_.first_item(get_array(at(v, "modules"))); item != Json::npos;
         item = json_.next_item(item)) {
        expect_members(item, &m, {"block", "kind", "name", "lnm"});
        Qdm_Block* block = view_block(at(m, "block"), view);
        std::string scratch;
        std::string_view kind = get_string(at(m, "kind"), &scratch);
        // The name "active" needs no branch of its own: k already has that value, and the last
        // test only rejects other names.
        Qdh_Module::KIND k = Qdh_Module::ACTIVE;
        if (kind == "inactive")
            k = Qdh_Module::INACTIVE;
        else if (kind == "pim")
            k = Qdh_Module::PIM;
        else if (kind != "active")
            fail(at(m, "kind"), "unknown module kind \"" + std::string(kind) + "\"");
        // A view has one active module at most; this is tested before the second one is added.
        if (k == Qdh_Module::ACTIVE && rec->has_active())
            fail(at(m, "kind"), "a second active module");
        // Kept in a separate string because the call below fetches the name through the same
        // buffer. A null lnm is passed on as null, not as an empty string.
        std::string lnm;
        bool has_lnm = json_.kind(at(m, "lnm")) != Json::Null;
        if (has_lnm)
            lnm = get_cstr(at(m, "lnm"));
        rec->add_module(block, k, get_cstr(at(m, "name")), has_lnm ? lnm.c_str() : nullptr);
    }
}

// Attaches each listed pin in the role the signal's owner gives it.
void Qdm_Reader::connect(const Pending& pending) {
    // The slots are set directly, not through the pin's attach function. That one would replace an
    // earlier signal and join networks, whereas a file has to be consistent as it stands, and a
    // conflict is an error.
    auto* sig = static_cast<Qdm_Signal*>(pending.object);
    for (std::size_t item = json_.first_item(pending.value); item != Json::npos;
         item = json_.next_item(item)) {
        auto* pin = static_cast<Qdm_Pin*>(resolve(item, QDM_OBJECT_PIN));
        Qdm_Signal** slot = nullptr;
        // For a signal of block alu, a pin of alu itself gets it as its inner signal, and a pin of
        // a block directly inside alu gets it as its outer one. Pins further away are refused.
        if (pin->block_ == sig->GetBlock())
            slot = &pin->inner_;
        else if (pin->block_->GetParentBlock() == sig->GetBlock())
            slot = &pin->outer_;
        else
            fail(item, "pin \"" + std::string(pin->GetName()) +
                           "\" is neither in the signal's "
                           "block nor in a block directly inside it");
        // Also catches a pin that is listed twice in the same signal.
        if (*slot)
            fail(item, "pin \"" + std::string(pin->GetName()) + "\" already has its " +
                           (slot == &pin->inner_ ? "inner" : "outer") + " signal \"" +
                           (*slot)->GetName() + "\"");
        *slot = sig;
        // Both directions are recorded: the pin knows its signal and the signal lists its pin.
        sig->add_pin(pin);
        // Can only fail once the second of the two roles is filled, whichever signal comes first
        // in the file.
        if (pin->outer_ && pin->inner_ && pin->outer_->GetNetwork() != pin->inner_->GetNetwork())
            fail(item, "pin \"" + std::string(pin->GetName()) +
                           "\" joins signals of two "
                           "networks, \"" +
                           pin->outer_->GetNetwork()->GetName() + "\" and \"" +
                           pin->inner_->GetNetwork()->GetName() + "\"");
    }
}

// Either view of the record will do, and the two networks of a merge are looked up separately.
Qdm_Network* Qdm_Reader::record_network(std::size_t pos, const Qdm_CorrRecord* rec) const {
    auto* net = static_cast<Qdm_Network*>(resolve(pos, QDM_OBJECT_NETWORK));
    if (net->GetView() != rec->logical() && net->GetView() != rec->physical())
        fail(pos, "network \"" + std::string(net->GetName()) + "\" is of neither view");
    return net;
}

void Qdm_Reader::read_corr(std::size_t pos) {
    Members v;
    expect_members(pos, &v, {"logical", "physical", "blocks", "trashcans", "pins", "merges"});
    auto* logical = static_cast<Qdm_View*>(resolve(at(v, "logical"), QDM_OBJECT_VIEW));
    auto* physical = static_cast<Qdm_View*>(resolve(at(v, "physical"), QDM_OBJECT_VIEW));
    // A pair of views has one correlation record at most, so a second one is refused before
    // add_corr is called.
    if (root_->find_corr(logical, physical))
        fail(pos, "a second correlation of the same views");
    Qdm_CorrRecord* rec = root_->add_corr(logical, physical);

    auto read_members = [&](std::size_t list, Qdh_MapCorrBlock* cblock) {
        for (std::size_t item = json_.first_item(get_array(list)); item != Json::npos;
             item = json_.next_item(item)) {
            Qdm_Block* block = view_block(item, logical);
            // A logical block is a member of one correlation block at most, and trashcans count
            // too, since both lists are read through this function.
            if (rec->block_owner(block))
                fail(item, "block \"" + block->GetHierName() + "\" is already a member");
            cblock->AddChild(block);
        }
    };
    auto physical_block = [&](const Members& item) {
        Qdm_Block* block = view_block(at(item, "block"), physical);
        // Likewise a physical block has one correlation, be it an ordinary one or a trashcan.
        if (rec->find_block(block))
            fail(at(item, "block"),
                 "block \"" + block->GetHierName() + "\" already has a correlation");
        return block;
    };

    Members& m = item_;
    for (std::size_t item = json_.first_item(get_array(at(v, "blocks"))); item != Json::npos;
         item = json_.next_item(item)) {
        expect_members(item, &m, {"block", "members"});
        Qdh_MapCorrBlock* cblock = rec->make_block(physical_block(m));
        read_members(at(m, "members"), cblock);
    }
    for (std::size_t item = json_.first_item(get_array(at(v, "trashcans"))); item != Json::npos;
         item = json_.next_item(item)) {
        expect_members(item, &m, {"type", "block", "members"});
        int type = static_cast<int>(get_int(at(m, "type"), 0, 2));
        // Each of the types 0, 1 and 2 may occur once.
        if (rec->trashcan(type))
            fail(at(m, "type"), "a second trashcan of type " + std::to_string(type));
        Qdh_MapCorrBlock* can = rec->make_trashcan(type, physical_block(m));
        read_members(at(m, "members"), can);
    }
    // The member lists are nested in the pin entries and need a list of their own. property_ is
    // free for that, as correlations carry no properties.
    Members& member = property_;
    for (std::size_t item = json_.first_item(get_array(at(v, "pins"))); item != Json::npos;
         item = json_.next_item(item)) {
        expect_members(item, &m, {"pin", "members"});
        Qdm_Pin* phys = view_pin(at(m, "pin"), physical);
        if (rec->find_pin(phys))
            fail(at(m, "pin"),
                 "pin \"" + std::string(phys->GetName()) + "\" already has a correlation pin");
        Qdh_MapCorrPin* cpin = rec->make_pin(phys);
        for (std::size_t k = json_.first_item(get_array(at(m, "members"))); k != Json::npos;
             k = json_.next_item(k)) {
            expect_members(k, &member, {"pin", "inverted"});
            Qdm_Pin* pin = view_pin(at(member, "pin"), logical);
            // A logical pin may be listed under one physical pin only, and only once there.
            if (rec->find_member_pin(pin))
                fail(at(member, "pin"),
                     "pin \"" + std::string(pin->GetName()) + "\" is already a member");
            cpin->AddChild(pin);
            // The mark is set on a pin that has just become a member, so AddChild has to come
            // first.
            if (get_bool(at(member, "inverted")))
                cpin->set_inverted(pin);
        }
    }
    for (std::size_t item = json_.first_item(get_array(at(v, "merges"))); item != Json::npos;
         item = json_.next_item(item)) {
        expect_members(item, &m, {"kept", "gone", "flag"});
        Qdm_Network* kept = record_network(at(m, "kept"), rec);
        Qdm_Network* gone = record_network(at(m, "gone"), rec);
        bool flag = get_bool(at(m, "flag"));
        // Only the same pair counts as a repetition; a network may occur in several merges.
        if (rec->is_merged(kept, gone))
            fail(item, "a second record of the same merge");
        rec->add_merge(kept, gone, flag);
    }
}

// Runs the stages in the order they depend on each other: designs with their views, then pin
// connections, then object properties, then correlations.
std::unique_ptr<Qdm_Qdm> Qdm_Reader::read() {
    const std::size_t doc = json_.root();
    Members v;
    expect_members(doc, &v, {"format", "version", "designs", "correlations"});
    std::string scratch;
    std::string_view format = get_string(at(v, "format"), &scratch);
    if (format != "kor-design-database")
        fail(at(v, "format"), "unknown format \"" + std::string(format) + "\"");
    // The result is not needed: the range 1..1 is itself the check of the version.
    get_int(at(v, "version"), 1, 1);
    // Held for the whole of one design, so it cannot be one of the shared lists that read_view and
    // read_properties overwrite.
    Members d;
    for (std::size_t item = json_.first_item(get_array(at(v, "designs"))); item != Json::npos;
         item = json_.next_item(item)) {
        expect_members(item, &d, {"id", "name", "properties", "views"});
        Qdm_Design* design = root_->add_design(get_cstr(at(d, "name")));
        define(d, design);
        read_properties(d, design);
        for (std::size_t view = json_.first_item(get_array(at(d, "views"))); view != Json::npos;
             view = json_.next_item(view))
            read_view(view, design);
    }
    // The objects are all defined by now, so an id that is still not found is truly dangling.
    for (const Pending& pending : signals_)
        connect(pending);
    for (const Pending& pending : objects_) {
        std::int64_t id = get_int(pending.value, 1, max_id);
        // Looked up directly, not with resolve, because a property may name an object of any kind,
        // in any design of the file.
        Qdm_PropertyHolder* object = ids_.find(id);
        if (!object)
            fail(pending.value, "dangling id " + std::to_string(id));
        static_cast<Qdm_Property*>(pending.object)->object_ = object;
    }
    for (std::size_t item = json_.first_item(get_array(at(v, "correlations"))); item != Json::npos;
         item = json_.next_item(item))
        read_corr(item);
    // A member is not moved on return by itself, so the move is spelled out. The reader has no
    // root afterwards.
    return std::move(root_);
}

namespace {

// The JSON library's own message for a text that is not JSON; it reads the text
// through its event interface, keeping nothing.
class SyntaxMessage : public nlohmann::json_sax<nlohmann::json> {
public:
    // Stays empty when the library finds nothing wrong with the text.
    std::string what;

    // Returning true tells the parser to go on. The values are of no interest here, only the error
    // is.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // The message is copied because the exception object is the parser's; false then ends the
        // parse.
        what = ex.what();
        return false;
    }
};

// "... parse error at line L, column C: problem" becomes "L:C: problem".
std::string syntax_error(std::string_view text, std::size_t fault) {
    SyntaxMessage sax;
    nlohmann::json::sax_parse(text, &sax);
    const std::string& what = sax.what;
    std::size_t line = 0, column = 0;
    std::size_t pos = what.find("at line ");
    if (pos != std::string::npos &&
        std::sscanf(what.c_str() + pos, "at line %zu, column %zu", &line, &column) == 2) {
        std::size_t colon = what.find(": ", pos);
        std::string problem = colon == std::string::npos ? what : what.substr(colon + 2);
        return std::to_string(line) + ":" + std::to_string(column) + ": " + problem;
    }
    if (what.empty())
        return "1:" + std::to_string(fault + 1) + ": syntax error";
    return "1:1: " + what;
}

} // namespace

namespace {

// Reads a whole text that ends in a NUL.
std::unique_ptr<Qdm_Qdm> read_text(Qdm* qdm, std::string_view text, const char* name,
                                   std::string* error) {
    Qdm_Json json(text);
    std::size_t fault = 0;
    // The reader walks the values in place and relies on the syntax being right, so this check
    // cannot be left out or moved.
    if (!json.check(&fault)) {
        *error = std::string(name) + ":" + syntax_error(text, fault);
        return nullptr;
    }
    try {
        // The reader is a temporary. When it throws, it is destroyed before the handler runs, and
        // the objects built so far go with it.
        return Qdm_Reader(qdm, json).read();
    } catch (const ContentError& e) {
        // Both parts are empty when the problem is the document as a whole, which is then named
        // "(root)".
        std::string where = json.pointer_of(e.pos) + e.member;
        *error = std::string(name) + ": " + (where.empty() ? "(root)" : where) + ": " + e.problem;
    }
    return nullptr;
}

// The whole of a regular file and a NUL, in huge pages where the system gives them:
// reading a large file then touches few pages. The buffer's slack past the NUL is
// poisoned for the address sanitizer, so that a read beyond the text is caught as
// it would be in a buffer of the text's own size.
class FileText {
public:
    FileText() = default;
    // The object owns its buffer, and a copy would free it twice.
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText() {
        // The poison must be lifted before the memory goes back to the allocator.
        ASAN_UNPOISON_MEMORY_REGION(data_, capacity_);
        std::free(data_);
    }

    // False when the file cannot be read.
    bool read(int fd, std::size_t size) {
        const std::size_t huge_page = 2 << 20;
        // Rounds the text and its NUL up to whole pages of 2 MiB. An empty file takes one page; a
        // file of exactly 2097152 bytes takes two, as the NUL no longer fits the first.
        capacity_ = (size + 1 + huge_page - 1) / huge_page * huge_page;
        data_ = static_cast<char*>(std::aligned_alloc(huge_page, capacity_));
        if (!data_)
            return false;
        ::madvise(data_, capacity_, MADV_HUGEPAGE);
        // A read may return fewer bytes than asked, so it is repeated. An interrupted call is
        // tried again. If the file has become shorter meanwhile, the loop ends early and the text
        // is what was there; bytes beyond the given size are not read.
        while (size_ < size) {
            ssize_t n = ::read(fd, data_ + size_, size - size_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            size_ += static_cast<std::size_t>(n);
        }
        // There is room for this, since the capacity was computed for size + 1 bytes and size_
        // does not exceed size.
        data_[size_] = '\0';
        ASAN_POISON_MEMORY_REGION(data_ + size_ + 1, capacity_ - size_ - 1);
        return true;
    }
    // The NUL is not part of the view, which is valid as long as this object.
    std::string_view text() const { return std::string_view(data_, size_); }

private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

} // namespace

std::unique_ptr<Qdm_Qdm> qdm_read_text(Qdm* qdm, std::string text, const char* name,
                                       std::string* error) {
    // text is the function's own copy and stays alive during the read; a std::string has the NUL
    // that read_text needs behind it.
    return read_text(qdm, text, name, error);
}

std::unique_ptr<Qdm_Qdm> qdm_read_file(Qdm* qdm, const char* file, std::string* error) {
    // A null name is treated like a file that cannot be opened.
    int fd = file ? ::open(file, O_RDONLY) : -1;
    if (fd < 0) {
        *error = std::string(file ? file : "(null)") + ": cannot open the file";
        return nullptr;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // Both buffers are declared outside the branches, because the view passed to read_text at the
    // end points into one of them.
    FileText regular;
    std::string other;
    if (ok && S_ISREG(st.st_mode)) {
        ok = regular.read(fd, static_cast<std::size_t>(st.st_size));
    } else if (ok) {
        // For a pipe or another special file the reported size is of no use, so it is read in
        // pieces until the end.
        char buf[1 << 16];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            other.append(buf, static_cast<std::size_t>(n));
        // Zero means the end was reached, and a negative count is an error.
        ok = n == 0;
    }
    ::close(fd);
    // The descriptor is closed by now, on success and on failure alike.
    if (!ok) {
        *error = std::string(file) + ": cannot read the file";
        return nullptr;
    }
    // Exactly one buffer was filled, and the file type tells which.
    return read_text(qdm, S_ISREG(st.st_mode) ? regular.text() : std::string_view(other), file,
                     error);
}
