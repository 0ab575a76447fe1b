/*
 * Keeps the ties between the blocks and pins of a physical view and those of a logical view, and
 * the module list of a modular design. Qdm_CorrRecord owns the correlation objects and makes them
 * on demand; each points back to it and claims a logical block or pin there before listing it as a
 * member, so a member has one owner per record. Lookups go through tables indexed by get_index().
 * A pin has to be added, and its block correlated, before it can be marked inverted.
 */
#include "qdm/qdm_record.h"

#include <algorithm>
#include <cstring>

#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit qdm_record_msg_init;

// ---------------------------------------------------------------- correlation objects

Qdh_MapCorrPin* Qdh_Corr::member_pin(const Qdm_BindingObject* logical_pin) const {
    // The cast gives null for a null argument and for an object that is no pin, so both end in the
    // misuse below, as does a pin held under another correlation.
    const Qdm_Pin* pin = dynamic_cast<const Qdm_Pin*>(logical_pin);
    Qdh_MapCorrPin* cpin = pin ? record_->find_member_pin(pin) : nullptr;
    if (!cpin || cpin->GetCorr() != this)
        QDM_MISUSE("qdh",
                   "Qdh_Corr: %s is not a member of a correlation pin of this "
                   "correlation.\n",
                   logical_pin ? logical_pin->describe().c_str() : "a null pin");
    return cpin;
}

void Qdh_Corr::SetInverted(Qdm_BindingObject* logical_pin) {
    member_pin(logical_pin)->set_inverted(static_cast<Qdm_Pin*>(logical_pin));
}

bool Qdh_Corr::IsInverted(const Qdm_BindingObject* logical_pin) const {
    return member_pin(logical_pin)->is_inverted(static_cast<const Qdm_Pin*>(logical_pin));
}

void Qdh_MapCorrBlock::AddChild(Qdm_Block* logical) {
    if (!logical || logical->GetView() != record_->logical())
        QDM_MISUSE("qdh", "AddChild: %s is not a block of the logical view \"%s\".\n",
                   logical ? logical->describe().c_str() : "a null block",
                   record_->logical()->GetName());
    // claim_block is true just for the first claim, so adding a block twice to the same
    // correlation leaves one entry.
    if (record_->claim_block(logical, this))
        members_.push_back(logical);
}

void Qdh_MapCorrPin::AddChild(Qdm_Pin* logical) {
    if (!logical || logical->GetBlock()->GetView() != record_->logical())
        QDM_MISUSE("qdh", "AddChild: %s is not a pin of the logical view \"%s\".\n",
                   logical ? logical->describe().c_str() : "a null pin",
                   record_->logical()->GetName());
    // Unlike a block, a pin may not be added twice, not even to the same correlation pin.
    record_->claim_pin(logical, this);
    members_.push_back({logical, false});
}

// Sets the mark and has no way to clear it; a pin that is not a member is ignored.
void Qdh_MapCorrPin::set_inverted(const Qdm_Pin* logical) {
    for (Member& member : members_)
        if (member.pin == logical)
            member.inverted = true;
}

bool Qdh_MapCorrPin::is_inverted(const Qdm_Pin* logical) const {
    for (const Member& member : members_)
        if (member.pin == logical)
            return member.inverted;
    return false;
}

// Found through the physical pin's block, so this is null until that block has a correlation
// block, and member_pin then rejects the pin.
Qdh_Corr* Qdh_MapCorrPin::GetCorr() const {
    return record_->find_block(physical_->GetBlock());
}

Qdm_Pin* Qdh_MapCorrPin::GetChild(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= members_.size())
        return nullptr;
    return members_[static_cast<std::size_t>(i)].pin;
}

// ---------------------------------------------------------------- Qdm_CorrRecord

namespace {

template <class T> T entry(const std::vector<T>& table, std::uint32_t index) {
    return index < table.size() ? table[index] : nullptr;
}

// The entry, the table grown to hold it.
template <class T> T& entry_at(std::vector<T>& table, std::uint32_t index) {
    // Doubling keeps repeated growth cheap: with 8 entries, index 8 gives 16 entries and index 40
    // gives 41. New entries are null. The returned reference holds until the table grows again.
    if (index >= table.size())
        table.resize(std::max<std::size_t>(index + 1, table.size() * 2));
    return table[index];
}

} // namespace

Qdh_MapCorrBlock* Qdm_CorrRecord::find_block(const Qdm_Block* physical) const {
    return entry(by_block_, physical->get_index());
}

Qdh_MapCorrBlock* Qdm_CorrRecord::make_block(Qdm_Block* physical) {
    if (!physical || physical->GetView() != physical_)
        QDM_MISUSE("qdh", "CreateCorrBlock: %s is not a block of the physical view \"%s\".\n",
                   physical ? physical->describe().c_str() : "a null block", physical_->GetName());
    // A trashcan's block is in the same table, so asking for its correlation block returns the
    // trashcan.
    if (Qdh_MapCorrBlock* found = find_block(physical))
        return found;
    // The tables and callers keep raw pointers to the element. A deque leaves its elements in
    // place when it grows at the end; a vector would move them.
    Qdh_MapCorrBlock* cblock = &blocks_.emplace_back(this, physical, -1);
    entry_at(by_block_, physical->get_index()) = cblock;
    return cblock;
}

Qdh_MapCorrBlock* Qdm_CorrRecord::make_trashcan(int type, Qdm_Block* physical) {
    // An existing trashcan is returned before the block is looked at. The type indexes a
    // three-entry array, so it must be 0 to 2.
    if (trash_[type])
        return trash_[type];
    if (!physical || physical->GetView() != physical_ || find_block(physical))
        QDM_MISUSE("qdh", "CreateCorrTrashcan: %s cannot hold trashcan %d.\n",
                   physical ? physical->describe().c_str() : "a null block", type);
    trash_[type] = &blocks_.emplace_back(this, physical, type);
    entry_at(by_block_, physical->get_index()) = trash_[type];
    return trash_[type];
}

Qdh_MapCorrPin* Qdm_CorrRecord::find_pin(const Qdm_Pin* physical) const {
    return entry(by_pin_, physical->get_index());
}

Qdh_MapCorrPin* Qdm_CorrRecord::find_member_pin(const Qdm_Pin* logical) const {
    return entry(pin_members_, logical->get_index());
}

Qdh_MapCorrPin* Qdm_CorrRecord::make_pin(Qdm_Pin* physical) {
    if (!physical || physical->GetBlock()->GetView() != physical_)
        QDM_MISUSE("qdh", "CreateCorrPin: %s is not a pin of the physical view \"%s\".\n",
                   physical ? physical->describe().c_str() : "a null pin", physical_->GetName());
    if (Qdh_MapCorrPin* found = find_pin(physical))
        return found;
    Qdh_MapCorrPin* cpin = &pins_.emplace_back(this, physical);
    entry_at(by_pin_, physical->get_index()) = cpin;
    return cpin;
}

const Qdh_MapCorrBlock* Qdm_CorrRecord::block_owner(const Qdm_Block* logical) const {
    return entry(block_members_, logical->get_index());
}

bool Qdm_CorrRecord::claim_block(const Qdm_Block* logical, const Qdh_MapCorrBlock* by) {
    // A reference into the table, so the assignment below records the owner without a second
    // lookup.
    const Qdh_MapCorrBlock*& owner = entry_at(block_members_, logical->get_index());
    if (owner && owner != by)
        QDM_MISUSE("qdh", "AddChild: %s is already a member of the correlation of %s.\n",
                   logical->describe().c_str(), owner->GetParent()->describe().c_str());
    bool fresh = !owner;
    owner = by;
    return fresh;
}

void Qdm_CorrRecord::claim_pin(const Qdm_Pin* logical, Qdh_MapCorrPin* by) {
    Qdh_MapCorrPin*& owner = entry_at(pin_members_, logical->get_index());
    if (owner)
        QDM_MISUSE("qdh", "AddChild: %s is already a member of the correlation pin of %s.\n",
                   logical->describe().c_str(), owner->GetParent()->describe().c_str());
    owner = by;
}

void Qdm_CorrRecord::add_merge(Qdm_Network* kept, Qdm_Network* gone, bool flag) {
    auto of_record = [this](const Qdm_Network* net) {
        return net && (net->GetView() == logical_ || net->GetView() == physical_);
    };
    if (!of_record(kept) || !of_record(gone))
        QDM_MISUSE("qdh", "AddNetworkMerge: the networks must be of view \"%s\" or \"%s\".\n",
                   logical_->GetName(), physical_->GetName());
    // The set drops a repeated pair while the vector keeps the order of arrival. The pair is
    // ordered, and the flag of its first arrival stays.
    if (merge_set_.emplace(kept, gone).second)
        merges_.push_back({kept, gone, flag});
}

bool Qdm_CorrRecord::is_merged(const Qdm_Network* kept, const Qdm_Network* gone) const {
    return merge_set_.count({kept, gone}) != 0;
}

// ---------------------------------------------------------------- modular records

char* Qdh_Module::BuildLnmName() const {
    // A separate flag tells a module without a name from one whose name is empty.
    if (!has_lnm_)
        return nullptr;
    // One extra byte holds the terminating zero; the caller releases the copy with delete[].
    char* copy = new char[lnm_.size() + 1];
    std::memcpy(copy, lnm_.c_str(), lnm_.size() + 1);
    return copy;
}

Qdh_Module* Qdm_ModularRecord::add_module(Qdm_Block* block, Qdh_Module::KIND kind, const char* name,
                                          const char* lnm) {
    if (kind == Qdh_Module::ACTIVE && has_active())
        QDM_MISUSE("qdh", "add_module: module \"%s\" would be a second active module.\n",
                   name ? name : "");
    // Each module is allocated on its own, so the returned pointer survives growth of the vector.
    modules.push_back(std::make_unique<Qdh_Module>(block, kind, name, lnm));
    return modules.back().get();
}

bool Qdm_ModularRecord::has_active() const {
    for (const auto& module : modules)
        if (module->IsActiveModule())
            return true;
    return false;
}

bool Qdm_ModularRecord::is_module(const Qdm_Block* block, Qdh_Module::KIND kind) const {
    for (const auto& module : modules)
        if (module->GetQdmBlock() == block && module->get_kind() == kind)
            return true;
    return false;
}
