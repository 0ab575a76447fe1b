// Designs, views, blocks, pins, signals and networks, and the rules that keep
// them consistent: ownership, connection roles and joined networks.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "qdm/qdm.h"
#include "qdm/qdm_msg.h"
#include "qdm/qdm_record.h"

static Port_MsgDispatcherInit qdm_object_msg_init;

// ---------------------------------------------------------------- Qdm_Design

Qdm_Design* Qdm_Design::NewDesign(const char* name, Qdm* qdm, bool, bool) {
    if (!qdm)
        QDM_MISUSE("qdm", "NewDesign: design \"%s\" in a null database.\n", name ? name : "");
    return qdm->GetNativeQdm()->add_design(name);
}

// The design owns its views, and deleting a view takes that view's blocks and networks with it.
Qdm_Design::~Qdm_Design() {
    for (Qdm_View* view : views_)
        delete view;
}

// The match is exact, case included. NewView and SetName first remove another view that holds the
// name they are about to use, so a lookup has one candidate at most.
Qdm_View* Qdm_Design::GetViewByName(const char* name) const {
    if (!name)
        return nullptr;
    for (Qdm_View* view : views_)
        if (std::strcmp(view->GetName(), name) == 0)
            return view;
    return nullptr;
}

// ---------------------------------------------------------------- Qdm_View

namespace {

// Frees a view name for use. keep is the view that is being renamed: without it, renaming a view
// to the name it already has would remove that very view.
void replace_view_named(Qdm_Design* design, const char* name, const Qdm_View* keep) {
    Qdm_View* old = design->GetViewByName(name);
    if (!old || old == keep)
        return;
    QDM_MSG("qdm")->issueWarning("view \"%s\" of design \"%s\" is replaced by a new view of that "
                                 "name.\n",
                                 name, design->GetName());
    design->GetQdm()->GetNativeQdm()->remove_view(old);
}

} // namespace

Qdm_View::Qdm_View(const char* name, Qdm_Design* design)
    : Qdm_PropertyHolder(name), design_(design) {}

// The old view of that name goes before the new one is made, so the design does not list two views
// of one name. Pointers into the replaced view must not be used after this call.
Qdm_View* Qdm_View::NewView(const char* name, Qdm_Design* design, bool, bool, bool) {
    if (!design)
        QDM_MISUSE("qdm", "NewView: view \"%s\" in a null design.\n", name ? name : "");
    replace_view_named(design, name ? name : "", nullptr);
    Qdm_View* view = new Qdm_View(name, design);
    design->views_.push_back(view);
    return view;
}

// The walk follows the blocks' child lists, so the pointers are collected first; deleting during
// the walk would read freed blocks. Blocks do not delete their children, hence the flat list.
// networks_ may hold null slots left by drop_network, and deleting null does nothing.
Qdm_View::~Qdm_View() {
    std::vector<Qdm_Block*> blocks;
    qdm_walk_blocks(top_, [&](Qdm_Block* block) { blocks.push_back(block); });
    for (Qdm_Block* block : blocks)
        delete block;
    for (Qdm_Network* net : networks_)
        delete net;
}

void Qdm_View::SetName(const char* name) {
    replace_view_named(design_, name ? name : "", this);
    name_ = name ? name : "";
}

Qdm_ModularRecord* Qdm_View::make_modular() {
    if (!modular_)
        modular_ = std::make_unique<Qdm_ModularRecord>();
    return modular_.get();
}

// The file reader asks this before set_tag, because a tag already in use is an ordinary file error
// there, while index_block_tag treats it as fatal.
Qdm_Block* Qdm_View::find_block_tag(std::int32_t tag) const {
    auto it = block_tags_.find(tag);
    return it == block_tags_.end() ? nullptr : it->second;
}

Qdm_Network* Qdm_View::find_network_tag(std::int32_t tag) const {
    auto it = network_tags_.find(tag);
    return it == network_tags_.end() ? nullptr : it->second;
}

// slot_ records the position in networks_, so drop_network finds the entry without a search.
// num_networks_ counts the live networks, which can be fewer than the slots.
void Qdm_View::add_network(Qdm_Network* net) {
    net->slot_ = networks_.size();
    networks_.push_back(net);
    ++num_networks_;
}

// The slot is set to null, not erased, so that the slot_ of later networks stays right: dropping
// slot 1 of three leaves network, null, network, and the last one still has slot 2. The object
// itself moves to absorbed_, because survivor() must still be able to follow its merged_into_.
void Qdm_View::drop_network(Qdm_Network* net) {
    networks_[net->slot_] = nullptr;
    --num_networks_;
    if (net->tag_)
        network_tags_.erase(net->tag_);
    absorbed_.emplace_back(net);
}

// emplace leaves the map unchanged when the tag is taken, so the lookup in the message still finds
// the first holder. The maximum only rises here.
void Qdm_View::index_block_tag(Qdm_Block* block, std::int32_t tag) {
    if (!block_tags_.emplace(tag, block).second)
        QDM_MISUSE("qdm", "tag %d of %s is already the tag of %s.\n", tag,
                   block->describe().c_str(), block_tags_[tag]->describe().c_str());
    max_block_tag_ = std::max(max_block_tag_, tag);
}

// As for block tags, except that drop_network erases the tag of an absorbed network.
// max_network_tag_ is not lowered by that.
void Qdm_View::index_network_tag(Qdm_Network* net, std::int32_t tag) {
    if (!network_tags_.emplace(tag, net).second)
        QDM_MISUSE("qdm", "tag %d of %s is already the tag of %s.\n", tag, net->describe().c_str(),
                   network_tags_[tag]->describe().c_str());
    max_network_tag_ = std::max(max_network_tag_, tag);
}

// ---------------------------------------------------------------- Qdm_Block

Qdm_Block::Qdm_Block(const char* name, Qdm_View* view, Qdm_Block* parent)
    : Qdm_PropertyHolder(name), view_(view), parent_(parent),
      index_(view->GetQdm()->next_block_index()), depth_(parent ? parent->depth_ + 1 : 0) {}

Qdm_Block* Qdm_Block::NewBlock(const char* name, Qdm_View* view, unsigned, bool, bool) {
    if (!view)
        QDM_MISUSE("qdm", "NewBlock: top block \"%s\" of a null view.\n", name ? name : "");
    if (view->top_)
        QDM_MISUSE("qdm", "NewBlock: view \"%s\" already has the top block \"%s\".\n",
                   view->GetName(), view->top_->GetName());
    view->top_ = new Qdm_Block(name, view, nullptr);
    return view->top_;
}

// The view comes from the parent, so a block and its parent are in one view. Children keep the
// order of creation.
Qdm_Block* Qdm_Block::NewBlock(const char* name, Qdm_Block* parent, unsigned, bool, bool) {
    if (!parent)
        QDM_MISUSE("qdm", "NewBlock: block \"%s\" in a null parent block.\n", name ? name : "");
    Qdm_Block* block = new Qdm_Block(name, parent->view_, parent);
    parent->blocks_.push_back(block);
    return block;
}

// Child blocks are left alone: the view's destructor deletes each block of the hierarchy by
// itself.
Qdm_Block::~Qdm_Block() {
    for (Qdm_Pin* pin : pins_)
        delete pin;
    for (Qdm_Signal* sig : signals_)
        delete sig;
}

Qdm_PropertyHolder* Qdm_Block::GetOwner() const {
    if (parent_)
        return parent_;
    return view_;
}

// The top block's name is left out unless the block is the top itself: add0 in alu in the top chip
// gives "alu/add0", while chip gives "chip". The chain is gathered upwards and read backwards.
std::string Qdm_Block::GetHierName() const {
    if (!parent_)
        return name_;
    std::vector<const Qdm_Block*> chain;
    for (const Qdm_Block* b = this; b->parent_; b = b->parent_)
        chain.push_back(b);
    std::string name;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!name.empty())
            name += '/';
        name += (*it)->name_;
    }
    return name;
}

Qdm_Pin* Qdm_Block::GetPin(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= pins_.size())
        return nullptr;
    return pins_[static_cast<std::size_t>(i)];
}

// Unlike the lookup of views, this ignores case. The first match in pin order wins.
Qdm_Pin* Qdm_Block::GetPinByIName(const char* name) const {
    if (!name)
        return nullptr;
    for (Qdm_Pin* pin : pins_)
        if (::strcasecmp(pin->GetName(), name) == 0)
            return pin;
    return nullptr;
}

void Qdm_Block::SetPrimType(int type) {
    if (type < -1 || type > 255)
        QDM_MISUSE("qdm", "SetPrimType: type %d of %s is not -1..255.\n", type, describe().c_str());
    prim_ = type;
}

// A tag_ of 0 means untagged. The view's index is updated first, so a duplicate stops the call
// before the block carries the tag.
void Qdm_Block::set_tag(std::int32_t tag) {
    if (tag <= 0 || tag_ != 0)
        QDM_MISUSE("qdm", "set_tag: tag %d for %s (tagged %d); tags are positive and set once.\n",
                   tag, describe().c_str(), tag_);
    view_->index_block_tag(this, tag);
    tag_ = tag;
}

// ---------------------------------------------------------------- Qdm_Pin

Qdm_Pin::Qdm_Pin(const char* name, PIN_DIRECTION dir, Qdm_Block* block)
    : Qdm_BindingObject(name), index_(block->GetQdm()->next_pin_index()), dir_(dir), block_(block) {
}

Qdm_Pin* Qdm_Pin::NewPin(const char* name, PIN_DIRECTION dir, Qdm_Block* block, bool, bool) {
    if (!block)
        QDM_MISUSE("qdm", "NewPin: pin \"%s\" of a null block.\n", name ? name : "");
    if (dir < PIN_NONE || dir > PIN_BIDIR)
        QDM_MISUSE("qdm", "NewPin: direction %d of pin \"%s\" of %s is not 0..3.\n",
                   static_cast<int>(dir), name ? name : "", block->describe().c_str());
    Qdm_Pin* pin = new Qdm_Pin(name, dir, block);
    // A primitive block has a few pins: room for those at once.
    if (block->pins_.empty())
        block->pins_.reserve(4);
    block->pins_.push_back(pin);
    return pin;
}

void Qdm_Pin::SetPrimType(int type) {
    if (type < -1 || type > 255)
        QDM_MISUSE("qdm", "SetPrimType: type %d of %s is not -1..255.\n", type, describe().c_str());
    ptype_ = type;
}

// The signal's owner decides the role. For a pin of block alu, a signal owned by alu is the inner
// one, and a signal owned by alu's parent is the outer one. A pin of the top block has no parent
// to look at and can only get an inner signal.
void Qdm_Pin::AddSignalInternal(Qdm_Signal* sig, bool, bool) {
    if (sig && sig->block_ == block_)
        attach(inner_, sig);
    else if (sig && block_->GetParentBlock() && sig->block_ == block_->GetParentBlock())
        attach(outer_, sig);
    else
        QDM_MISUSE("qdm",
                   "AddSignalInternal: %s is owned neither by the block of %s nor by its "
                   "parent.\n",
                   sig ? sig->describe().c_str() : "a null signal", describe().c_str());
}

void Qdm_Pin::AddChildSignalInternal(Qdm_Signal* sig, bool, bool) {
    if (!sig || sig->block_ != block_)
        QDM_MISUSE("qdm", "AddChildSignalInternal: %s is not owned by the block of %s.\n",
                   sig ? sig->describe().c_str() : "a null signal", describe().c_str());
    attach(inner_, sig);
}

// slot is the pin's own inner_ or outer_. Attaching the same signal again must return early, or
// the pin would be listed twice in it.
void Qdm_Pin::attach(Qdm_Signal*& slot, Qdm_Signal* sig) {
    if (slot == sig)
        return;
    // A replaced signal loses the pin from its list, but networks joined through the pin earlier
    // stay joined.
    if (slot)
        std::erase(slot->pins_, this);
    slot = sig;
    sig->add_pin(this);
    // Keeps the rule that both signals of a pin are on one network. The outer signal's network
    // survives.
    if (outer_ && inner_ && outer_->network_ != inner_->network_)
        outer_->network_->absorb(inner_->network_);
}

// ---------------------------------------------------------------- Qdm_Signal

Qdm_Signal::Qdm_Signal(const char* name, Qdm_Block* block)
    : Qdm_PropertyHolder(name), block_(block), serial_(block->GetQdm()->next_serial()) {}

// A null block gives null here, while the overload that takes a network treats it as fatal.
Qdm_Signal* Qdm_Signal::NewSignal(const char* name, Qdm_Block* block, bool, bool) {
    if (!block)
        return nullptr;
    // Only the network gets the hierarchical name: signal n1 in block alu makes network "alu/n1",
    // and the signal stays "n1". In the top block both have the plain name.
    std::string net_name = name ? name : "";
    if (block->GetParentBlock())
        net_name = block->GetHierName() + "/" + net_name;
    return NewSignal(name, block, Qdm_Network::NewNetwork(net_name.c_str(), block->GetView()));
}

Qdm_Signal* Qdm_Signal::NewSignal(const char* name, Qdm_Block* block, Qdm_Network* net) {
    if (!block || !net || net->GetView() != block->GetView())
        QDM_MISUSE("qdm", "NewSignal: signal \"%s\" needs a block and a network of its view.\n",
                   name ? name : "");
    Qdm_Signal* sig = new Qdm_Signal(name, block);
    block->signals_.push_back(sig);
    net->add_signal(sig);
    return sig;
}

// ---------------------------------------------------------------- Qdm_Network

Qdm_Network* Qdm_Network::NewNetwork(const char* name, Qdm_View* view) {
    if (!view)
        QDM_MISUSE("qdm", "NewNetwork: network \"%s\" of a null view.\n", name ? name : "");
    Qdm_Network* net = new Qdm_Network(name, view);
    view->add_network(net);
    return net;
}

// The signal is not taken off the list of its former network; absorb clears that list itself.
void Qdm_Network::add_signal(Qdm_Signal* sig) {
    sig->network_ = this;
    signals_.push_back(sig);
}

// The two networks must differ, which attach checks: otherwise the loop would append to the list
// it walks. On a property name both have, this network's value stays. The absorbed network's tag
// leaves the view's index and is not passed on.
void Qdm_Network::absorb(Qdm_Network* gone) {
    for (Qdm_Signal* sig : gone->signals_)
        add_signal(sig);
    gone->signals_.clear();
    absorb_properties(gone);
    view_->drop_network(gone);
    gone->merged_into_ = this;
}

// Merges can chain: after A went into B and B into C, A leads to C. A network that was not
// absorbed returns itself.
Qdm_Network* Qdm_Network::survivor() {
    Qdm_Network* net = this;
    while (net->merged_into_)
        net = net->merged_into_;
    return net;
}

// The signal nearest the top block wins, and the lower serial_ decides between equals: of depth 2
// serial 5, depth 1 serial 9 and depth 1 serial 7, the last is chosen. Null when the network has
// no signals.
Qdm_Signal* Qdm_Network::GetTopSignal() const {
    Qdm_Signal* top = nullptr;
    for (Qdm_Signal* sig : signals_) {
        if (!top || sig->block_->get_depth() < top->block_->get_depth() ||
            (sig->block_->get_depth() == top->block_->get_depth() && sig->serial_ < top->serial_))
            top = sig;
    }
    return top;
}

// An absorbed network is refused as well, since tagging it would put it back into the index that
// drop_network took it out of.
void Qdm_Network::set_tag(std::int32_t tag) {
    if (tag <= 0 || tag_ != 0 || merged_into_)
        QDM_MISUSE("qdm", "set_tag: tag %d for %s (tagged %d); tags are positive and set once.\n",
                   tag, describe().c_str(), tag_);
    view_->index_network_tag(this, tag);
    tag_ = tag;
}
