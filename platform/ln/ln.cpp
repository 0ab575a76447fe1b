/*
 * Holds a netlist in memory as objects with named properties: a logical and a physical block tree,
 * signals, networks, and the libraries that own the designs. LN_DESIGN creates the blocks, signals
 * and networks and owns them through one list, while the trees and cross references between them
 * are plain pointers. Pins, properties and map signals belong to the object they hang on and are
 * deleted with it. Deleting a block therefore first collects its subtree, then clears references
 * to it from what stays, and destroys it last. Logical blocks and networks can be found again by
 * tag, and physical blocks link to the logical blocks placed in them.
 */
#include "ln/ln.h"

#include <algorithm>
#include <unordered_set>

#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit ln_msg_init;

const char* const LN_PROP_BLOCK_SECURE_CONFIG = "SECURE_CONFIG";

LN_ENVIRONMENT* ln_env = nullptr;

// ---------------------------------------------------------------- properties

signed char LN_PROPERTY::get_data(const char** value) const {
    // The stored type must match exactly, with no conversion between long and double. On a
    // mismatch the result is 0 and *value stays untouched, so callers must test the result first.
    // A string property created from null gives 1 with a null *value, which has_text_ keeps apart
    // from an empty string.
    if (type_ != LN_PROP_STRING)
        return 0;
    *value = has_text_ ? text_.c_str() : nullptr;
    return 1;
}

signed char LN_PROPERTY::get_data(long* value) const {
    if (type_ != LN_PROP_LONG)
        return 0;
    *value = long_;
    return 1;
}

signed char LN_PROPERTY::get_data(double* value) const {
    if (type_ != LN_PROP_DOUBLE)
        return 0;
    *value = double_;
    return 1;
}

signed char LN_PROPERTY::get_data(LN_OBJECT** value) const {
    if (type_ != LN_PROP_OBJECT)
        return 0;
    *value = object_;
    return 1;
}

// Properties are owned through plain pointers, which is why they are deleted by hand here.
LN_OBJECT::~LN_OBJECT() {
    for (LN_PROPERTY* prop : props_.items)
        delete prop;
}

// Linear search by exact name. A null name matches nothing.
LN_PROPERTY* LN_OBJECT::find_prop(const char* name) const {
    for (LN_PROPERTY* prop : props_.items)
        if (name && prop->name_ == name)
            return prop;
    return nullptr;
}

// Takes ownership of prop and keeps names unique within the object. A property of the same name is
// deleted and its slot reused, so the order stays the same but pointers to the old property become
// invalid.
LN_PROPERTY* LN_OBJECT::attach(LN_PROPERTY* prop) {
    for (LN_PROPERTY*& old : props_.items) {
        if (old->name_ == prop->name_) {
            delete old;
            old = prop;
            return prop;
        }
    }
    props_.items.push_back(prop);
    return prop;
}

LN_PROPERTY* LN_OBJECT::create_prop(const char* name, const char* value, signed char) {
    LN_PROPERTY* prop = new LN_PROPERTY(name, LN_PROP_STRING);
    prop->has_text_ = value != nullptr;
    prop->text_ = value ? value : "";
    return attach(prop);
}

LN_PROPERTY* LN_OBJECT::create_prop(const char* name, LN_PROP_TYPE type) {
    return attach(new LN_PROPERTY(name, type));
}

LN_PROPERTY* LN_OBJECT::create_prop(const char* name, long value) {
    LN_PROPERTY* prop = new LN_PROPERTY(name, LN_PROP_LONG);
    prop->long_ = value;
    return attach(prop);
}

LN_PROPERTY* LN_OBJECT::create_prop(const char* name, double value) {
    LN_PROPERTY* prop = new LN_PROPERTY(name, LN_PROP_DOUBLE);
    prop->double_ = value;
    return attach(prop);
}

LN_PROPERTY* LN_OBJECT::create_prop(const LN_PROPERTY* source, void*) {
    if (!source)
        return nullptr;
    // The copy is finished before attach deletes a property of the same name, so source may itself
    // belong to this object; the caller must then stop using source.
    return attach(new LN_PROPERTY(*source));
}

void LN_OBJECT::delete_prop(LN_PROPERTY* prop) {
    // Compares addresses, not names: an equally named property of another object is not accepted.
    // The erase below needs a found position.
    auto it = std::find(props_.items.begin(), props_.items.end(), prop);
    if (it == props_.items.end())
        QDM_MISUSE("ln", "delete_prop: property \"%s\" is not a property of \"%s\".\n",
                   prop ? prop->get_name() : "(null)", get_name());
    props_.items.erase(it);
    delete prop;
}

void LN_OBJECT::copy_properties(const BLISTS_LN_PROPERTY* list, signed char) {
    if (!list)
        return;
    for (const LN_PROPERTY* prop : list->items)
        create_prop(prop, nullptr);
}

// ---------------------------------------------------------------- primitives and blocks

LN_PIN_PRIMITIVE* LN_PRIMITIVE::get_prim_pin(unsigned short index) const {
    return index < pins_.size() ? pins_[index] : nullptr;
}

// An n of 0xFFFF asks for the first pin of the type, the same as 0.
LN_PIN_PRIMITIVE* LN_PRIMITIVE::get_prim_pin(LN_PIN_PRIMITIVE_TYPE type, unsigned short n) const {
    unsigned short index = get_prim_index(type, n == 0xFFFF ? 0 : n);
    return index == 0xFFFF ? nullptr : pins_[index];
}

// Finds the n-th pin of a type, counting from 0, and returns its position among all pins. With
// pins I0, I1, O and n = 1 for the data type, I0 lowers n to 0 and I1 matches, giving 1. The
// search stops short of 0xFFFF because that value means "not found".
unsigned short LN_PRIMITIVE::get_prim_index(LN_PIN_PRIMITIVE_TYPE type, unsigned short n) const {
    for (std::size_t i = 0; i < pins_.size() && i < 0xFFFF; ++i)
        if (pins_[i]->get_prim_type() == type && n-- == 0)
            return static_cast<unsigned short>(i);
    return 0xFFFF;
}

// Sets only the upward link. Whoever creates the block must also call add_child on the parent, as
// the LN_DESIGN create methods do.
LN_BLOCK::LN_BLOCK(const char* name, int kind, LN_BLOCK* parent)
    : LN_OBJECT(name), kind_(kind), parent_(parent) {}

// Only the pins are owned here; child blocks and signals belong to the design's object list.
LN_BLOCK::~LN_BLOCK() {
    for (LN_PIN* pin : pins_)
        delete pin;
}

// The iterator walks a copy of the child list, so later additions or removals do not show in it.
// It is newly allocated for the caller, and whatever iter pointed to before is not freed.
void LN_BLOCK::create_child_iter(UT_BLIST_ITER*& iter) const {
    std::vector<void*> items;
    if (children_)
        items.assign(children_->begin(), children_->end());
    iter = new UT_BLIST_ITER(std::move(items));
}

void LN_BLOCK::create_signal_iter(UT_BLIST_ITER*& iter) const {
    iter = new UT_BLIST_ITER(std::vector<void*>(signals_.begin(), signals_.end()));
}

// Joins the names from below the root down to this block with "/": block b in a under the root
// gives "a/b". The root's name is left out, except that the root itself returns its own name. The
// text lives in hiername_, so the next call on the same block overwrites it.
const char* LN_BLOCK::get_hiername() const {
    if (!parent_)
        return get_name();
    std::vector<const LN_BLOCK*> chain;
    for (const LN_BLOCK* b = this; b->parent_; b = b->parent_)
        chain.push_back(b);
    hiername_.clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        hiername_ += (hiername_.empty() ? "" : "/") + std::string((*it)->get_name());
    return hiername_.c_str();
}

// The child vector is created with the first child, so code reading children_ must expect null for
// a leaf.
void LN_BLOCK::add_child(LN_BLOCK* child) {
    if (!children_)
        children_ = std::make_unique<std::vector<LN_BLOCK*>>();
    children_->push_back(child);
}

// Only unlinks the child; it stays alive in its owner.
void LN_BLOCK::remove_child(LN_BLOCK* child) {
    if (children_)
        std::erase(*children_, child);
}

LN_PIN* LN_BLOCK::add_pin(LN_PIN* pin) {
    pins_.push_back(pin);
    return pin;
}

// Map signals are owned by this block and not by the design's list. They go before the pins, which
// the base destructor deletes afterwards.
LN_BASEPHYSBLOCK::~LN_BASEPHYSBLOCK() {
    for (LN_MAPSIGNAL* sig : map_signals_)
        delete sig;
}

void LN_BASEPHYSBLOCK::create_log_child_iter(UT_BLIST_ITER*& iter) const {
    iter = new UT_BLIST_ITER(std::vector<void*>(log_children_.begin(), log_children_.end()));
}

LN_MAPSIGNAL* LN_BASEPHYSBLOCK::create_map_signal(unsigned short index, const char* name) {
    LN_PIN* pin = get_pin(index);
    if (!pin)
        return nullptr;
    LN_MAPSIGNAL* sig = new LN_MAPSIGNAL(name, this, pin);
    map_signals_.push_back(sig);
    pin->set_map_signal(sig);
    return sig;
}

// ---------------------------------------------------------------- signals

void LN_BASESIGNAL::create_conn_iter(UT_BLIST_ITER*& iter) const {
    std::vector<void*> items;
    for (const auto& conn : conns_)
        items.push_back(conn.get());
    iter = new UT_BLIST_ITER(std::move(items));
}

// Picks the signal whose owner has the fewest ancestors: one owned by the root has depth 0, one
// owned by a block two levels below has depth 2. On equal depth the earlier signal wins, and a
// network without signals gives null.
LN_SIGNAL* LN_NETWORK::get_highest_signal() const {
    LN_SIGNAL* best = nullptr;
    std::size_t best_depth = 0;
    for (LN_SIGNAL* sig : signals_) {
        std::size_t depth = 0;
        for (const LN_BLOCK* b = sig->get_owner(); b && b->get_parent(); b = b->get_parent())
            ++depth;
        if (!best || depth < best_depth) {
            best = sig;
            best_depth = depth;
        }
    }
    return best;
}

// Unlike create_conn, this leaves the block's pins alone. Each connection is allocated separately,
// so the returned pointer survives growth of the list.
LN_CONN* LN_MAPSIGNAL::create_mapconn(LN_BASELOGBLOCK* block, unsigned short index) {
    conns().push_back(std::make_unique<LN_CONN>(block, index));
    return conns().back().get();
}

// Leaves owner_idx_ as it was when the pin is not found among the owner's pins.
void LN_MAPSIGNAL::set_owner_idx() {
    for (unsigned short i = 0; i < owner_->get_pin_count(); ++i)
        if (owner_->get_pin(i) == pin_)
            owner_idx_ = i;
}

// ---------------------------------------------------------------- designs

LN_DESIGN::LN_DESIGN(const char* name, LN_LIBRARY*) : LN_OBJECT(name) {
    // The logical root is tagged like other logical blocks, so find_lblk_tag can return it. The
    // physical root is created only when first needed.
    log_root_ = keep(new LN_BASELOGBLOCK(name, LN_BLOCK::LOGICAL, nullptr));
    tag_logical(log_root_);
}

LN_DESIGN::~LN_DESIGN() = default;

// Hands ownership of a new object to the design. Call it once per object, since a second entry
// would delete it twice.
template <class T> T* LN_DESIGN::keep(T* object) {
    objects_.emplace_back(object);
    return object;
}

// Blocks and networks draw from the same counter, so their tags do not overlap within a design.
// Physical blocks are created without one.
void LN_DESIGN::tag_logical(LN_BASELOGBLOCK* block) {
    block->set_tag(++next_tag_);
    log_tags_[block->get_tag()] = block;
}

LN_BASEPHYSBLOCK* LN_DESIGN::create_phys_root() {
    if (!phys_root_)
        phys_root_ = keep(new LN_BASEPHYSBLOCK(get_name(), nullptr));
    return phys_root_;
}

LN_BASELOGBLOCK* LN_DESIGN::find_lblk_tag(long tag) const {
    auto it = log_tags_.find(tag);
    return it == log_tags_.end() ? nullptr : it->second;
}

LN_NETWORK* LN_DESIGN::find_net_tag(long tag) const {
    auto it = net_tags_.find(tag);
    return it == net_tags_.end() ? nullptr : it->second;
}

LN_SIGNAL* LN_DESIGN::create_signal(LN_BLOCK* owner, const char* name) {
    if (!owner)
        QDM_MISUSE("ln", "create_signal: signal \"%s\" of a null block.\n", name ? name : "");
    LN_SIGNAL* sig = keep(new LN_SIGNAL(name, owner));
    owner->signals().push_back(sig);
    // Each new signal starts in a network of its own, and it is the network that receives the tag.
    LN_NETWORK* net = keep(new LN_NETWORK(name));
    net->set_tag(++next_tag_);
    net_tags_[net->get_tag()] = net;
    net->signals().push_back(sig);
    sig->set_network(net);
    return sig;
}

LN_CONN* LN_DESIGN::create_conn(LN_SIGNAL* sig, LN_BLOCK* block, unsigned short index) {
    LN_PIN* pin = block ? block->get_pin(index) : nullptr;
    if (!sig || !pin)
        QDM_MISUSE("ln", "create_conn: no pin %u on block \"%s\" or no signal.\n", index,
                   block ? block->get_name() : "(null)");
    // A pin has two sides. A signal owned by the block itself lies inside it and becomes the child
    // signal; a signal owned elsewhere, such as by the block's parent, reaches the pin from
    // outside and becomes the parent signal.
    if (sig->get_owner() == block)
        pin->set_child_signal(sig);
    else
        pin->set_parent_signal(sig);
    sig->conns().push_back(std::make_unique<LN_CONN>(block, index));
    return sig->conns().back().get();
}

LN_LOGPRIM* LN_DESIGN::create_logprim(LN_BLOCK* parent, LN_PRIMITIVE_TYPE type, unsigned short n,
                                      const char* name) {
    if (!parent)
        QDM_MISUSE("ln", "create_logprim: primitive \"%s\" of a null parent.\n", name ? name : "");
    LN_LOGPRIM* block = keep(new LN_LOGPRIM(name, parent));
    parent->add_child(block);
    tag_logical(block);
    std::vector<LN_PIN_PRIMITIVE*> pins;
    // The last pin is the output and those before it are data inputs: n = 3 gives I0, I1, O, and n
    // = 1 gives just O. The block and its primitive hold the same pin objects in the same order,
    // so an index means the same pin in both.
    for (unsigned short i = 0; i < n; ++i) {
        bool out = i + 1 == n;
        std::string pin_name = out ? "O" : "I" + std::to_string(i);
        pins.push_back(new LN_PIN_PRIMITIVE(pin_name.c_str(), block,
                                            out ? LN_PIN_OUTPUT : LN_PIN_INPUT,
                                            out ? LN_PPIN_OUTPUT : LN_PPIN_DATA));
        block->add_pin(pins.back());
    }
    block->set_primitive(new LN_PRIMITIVE(type, std::move(pins)));
    return block;
}

LN_BASELOGBLOCK* LN_DESIGN::create_logblock(LN_BLOCK* parent, const char* name) {
    if (!parent)
        QDM_MISUSE("ln", "create_logblock: block \"%s\" of a null parent.\n", name ? name : "");
    LN_BASELOGBLOCK* block = keep(new LN_BASELOGBLOCK(name, LN_BLOCK::LOGICAL, parent));
    parent->add_child(block);
    tag_logical(block);
    return block;
}

LN_BASEPHYSBLOCK* LN_DESIGN::create_physblock(LN_BASEPHYSBLOCK* parent, unsigned short n,
                                              const char* name) {
    // A null parent means the physical root here, whereas the logical create methods treat a null
    // parent as misuse.
    LN_BASEPHYSBLOCK* block = keep(new LN_PHYSBLOCK(name, parent ? parent : create_phys_root()));
    block->get_parent()->add_child(block);
    for (unsigned short i = 0; i < n; ++i)
        block->add_pin(new LN_PIN(("P" + std::to_string(i)).c_str(), block, LN_PIN_NONE));
    return block;
}

void LN_DESIGN::set_block_phys_parent(LN_BASELOGBLOCK* block, LN_BASEPHYSBLOCK* phys) {
    if (!block || !phys)
        QDM_MISUSE("ln", "set_block_phys_parent: a null block.\n");
    // A logical block is listed under one physical block at a time, so it must leave the old list
    // before joining the new one. The cast relies on physical parents being LN_BASEPHYSBLOCK
    // objects, as set below.
    if (auto* old = static_cast<LN_BASEPHYSBLOCK*>(block->get_phys_parent()))
        std::erase(old->log_children(), block);
    block->set_phys_parent(phys);
    phys->log_children().push_back(block);
}

void LN_DESIGN::delete_block(LN_BLOCK* block, void*) {
    // Roots are refused because the design keeps direct pointers to them and the unlinking below
    // needs a parent.
    if (!block || block == log_root_ || block == phys_root_)
        QDM_MISUSE("ln", "delete_block: a null or root block.\n");
    // Addresses of everything to be destroyed: the block, its descendants and the signals they
    // own. Networks are not included; one may remain with no signals and is still found by its
    // tag.
    std::unordered_set<const LN_OBJECT*> gone;
    std::vector<LN_BLOCK*> stack{block};
    while (!stack.empty()) {
        LN_BLOCK* b = stack.back();
        stack.pop_back();
        gone.insert(b);
        for (LN_SIGNAL* sig : b->signals())
            gone.insert(sig);
        if (b->children())
            stack.insert(stack.end(), b->children()->begin(), b->children()->end());
    }
    block->get_parent()->remove_child(block);
    // Nothing that stays may point at what goes.
    for (const auto& object : objects_) {
        // Objects about to be destroyed need no cleanup. The casts below are not exclusive: a
        // logical block passes both the LN_BLOCK and the LN_BASELOGBLOCK test. Null is never in
        // the set, so unset pointers are left alone.
        if (gone.count(object.get()))
            continue;
        if (auto* sig = dynamic_cast<LN_SIGNAL*>(object.get()))
            std::erase_if(sig->conns(), [&](const auto& c) { return gone.count(c->get_block()); });
        if (auto* net = dynamic_cast<LN_NETWORK*>(object.get()))
            std::erase_if(net->signals(), [&](LN_SIGNAL* s) { return gone.count(s) != 0; });
        if (auto* blk = dynamic_cast<LN_BLOCK*>(object.get())) {
            for (LN_PIN* pin : blk->pins()) {
                if (gone.count(pin->get_parent_signal()))
                    pin->set_parent_signal(nullptr);
                if (gone.count(pin->get_child_signal()))
                    pin->set_child_signal(nullptr);
            }
        }
        // Deleting a physical block does not delete the logical blocks placed in it; they stay
        // without a physical parent.
        if (auto* log = dynamic_cast<LN_BASELOGBLOCK*>(object.get()))
            if (gone.count(log->get_phys_parent()))
                log->set_phys_parent(nullptr);
        if (auto* phys = dynamic_cast<LN_BASEPHYSBLOCK*>(object.get()))
            std::erase_if(phys->log_children(), [&](LN_BLOCK* b) { return gone.count(b) != 0; });
    }
    // Destruction comes last, because the sweep above still calls methods on the listed objects.
    // Removing the tag entries keeps find_lblk_tag from returning a destroyed block.
    std::erase_if(log_tags_, [&](const auto& entry) { return gone.count(entry.second) != 0; });
    std::erase_if(objects_, [&](const auto& object) { return gone.count(object.get()) != 0; });
}

LN_BASELOGBLOCK* ln_find_lblk_tag(LN_DESIGN* design, long tag) {
    return design ? design->find_lblk_tag(tag) : nullptr;
}

LN_NETWORK* ln_find_net_tag(LN_DESIGN* design, long tag) {
    return design ? design->find_net_tag(tag) : nullptr;
}

// ---------------------------------------------------------------- libraries and the environment

LN_DESIGN* LN_LIBRARY::create_design(const char* name) {
    designs_.push_back(std::make_unique<LN_DESIGN>(name, this));
    links_.push_back(std::make_unique<LN_LIBLINK>(designs_.back().get()));
    return designs_.back().get();
}

void LN_LIBRARY::create_liblink_iter(UT_BLIST_ITER*& iter) const {
    std::vector<void*> items;
    for (const auto& link : links_)
        items.push_back(link.get());
    iter = new UT_BLIST_ITER(std::move(items));
}

// Returns false when the design belongs to another library, which lets LN_ENVIRONMENT go on to the
// next one. The link is removed first because it refers to the design.
bool LN_LIBRARY::delete_design(LN_DESIGN* design) {
    auto it = std::find_if(designs_.begin(), designs_.end(),
                           [design](const auto& d) { return d.get() == design; });
    if (it == designs_.end())
        return false;
    std::erase_if(links_, [design](const auto& link) { return link->get_design() == design; });
    designs_.erase(it);
    return true;
}

LN_ENVIRONMENT::LN_ENVIRONMENT(UT_NCH_CACHE* cache, StatusCallback) : cache_(cache) {}

LN_ENVIRONMENT::~LN_ENVIRONMENT() = default;

LN_LIBRARY* LN_ENVIRONMENT::create_library(const char* name, signed char) {
    libraries_.push_back(std::make_unique<LN_LIBRARY>(name));
    return libraries_.back().get();
}

// The stream is not touched; the caller gets an error message and null.
LN_LIBRARY* LN_ENVIRONMENT::create_library(UT_STREAM*) {
    QDM_MSG("ln")->issueError("reading a library from a stream: not supported by the "
                              "stand-in.\n");
    return nullptr;
}

LN_DESIGN* LN_ENVIRONMENT::create_design(UT_STREAM*, signed char) {
    QDM_MSG("ln")->issueError("reading a design from a stream: not supported by the stand-in.\n");
    return nullptr;
}

// Returns 0 for failure, with nothing written to the stream.
signed char LN_ENVIRONMENT::write_design(UT_STREAM*, LN_DESIGN*) {
    QDM_MSG("ln")->issueError("writing a design to a stream: not supported by the stand-in.\n");
    return 0;
}

signed char LN_ENVIRONMENT::write_library(UT_STREAM*, LN_LIBRARY*) {
    QDM_MSG("ln")->issueError("writing a library to a stream: not supported by the stand-in.\n");
    return 0;
}

// Null is accepted and ignored. Otherwise the owning library destroys the design with all its
// blocks, signals and networks, so pointers into it become invalid.
void LN_ENVIRONMENT::delete_design(LN_DESIGN* design) {
    if (!design)
        return;
    for (const auto& library : libraries_)
        if (library->delete_design(design))
            return;
    QDM_MISUSE("ln", "delete_design: design \"%s\" is not of this environment.\n",
               design->get_name());
}
