#include "qdm/qdm_record.h"

#include <cstring>

#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit qdm_record_msg_init;

// ---------------------------------------------------------------- correlation objects

Qdh_MapCorrPin* Qdh_Corr::member_pin(const Qdm_BindingObject* logical_pin) const {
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
    if (record_->claim_block(logical, this))
        members_.push_back(logical);
}

void Qdh_MapCorrPin::AddChild(Qdm_Pin* logical) {
    if (!logical || logical->GetBlock()->GetView() != record_->logical())
        QDM_MISUSE("qdh", "AddChild: %s is not a pin of the logical view \"%s\".\n",
                   logical ? logical->describe().c_str() : "a null pin",
                   record_->logical()->GetName());
    record_->claim_pin(logical, this);
    members_.push_back({logical, false});
}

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

Qdh_Corr* Qdh_MapCorrPin::GetCorr() const {
    return record_->find_block(physical_->GetBlock());
}

Qdm_Pin* Qdh_MapCorrPin::GetChild(std::int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= members_.size())
        return nullptr;
    return members_[static_cast<std::size_t>(i)].pin;
}

// ---------------------------------------------------------------- Qdm_CorrRecord

Qdh_MapCorrBlock* Qdm_CorrRecord::find_block(const Qdm_Block* physical) const {
    auto it = by_block_.find(physical);
    return it == by_block_.end() ? nullptr : it->second;
}

Qdh_MapCorrBlock* Qdm_CorrRecord::make_block(Qdm_Block* physical) {
    if (!physical || physical->GetView() != physical_)
        QDM_MISUSE("qdh", "CreateCorrBlock: %s is not a block of the physical view \"%s\".\n",
                   physical ? physical->describe().c_str() : "a null block", physical_->GetName());
    if (Qdh_MapCorrBlock* found = find_block(physical))
        return found;
    blocks_.push_back(std::make_unique<Qdh_MapCorrBlock>(this, physical, -1));
    by_block_[physical] = blocks_.back().get();
    return blocks_.back().get();
}

Qdh_MapCorrBlock* Qdm_CorrRecord::make_trashcan(int type, Qdm_Block* physical) {
    if (trash_[type])
        return trash_[type];
    if (!physical || physical->GetView() != physical_ || find_block(physical))
        QDM_MISUSE("qdh", "CreateCorrTrashcan: %s cannot hold trashcan %d.\n",
                   physical ? physical->describe().c_str() : "a null block", type);
    blocks_.push_back(std::make_unique<Qdh_MapCorrBlock>(this, physical, type));
    trash_[type] = blocks_.back().get();
    by_block_[physical] = trash_[type];
    return trash_[type];
}

Qdh_MapCorrPin* Qdm_CorrRecord::find_pin(const Qdm_Pin* physical) const {
    auto it = by_pin_.find(physical);
    return it == by_pin_.end() ? nullptr : it->second;
}

Qdh_MapCorrPin* Qdm_CorrRecord::find_member_pin(const Qdm_Pin* logical) const {
    auto it = pin_members_.find(logical);
    return it == pin_members_.end() ? nullptr : it->second;
}

Qdh_MapCorrPin* Qdm_CorrRecord::make_pin(Qdm_Pin* physical) {
    if (!physical || physical->GetBlock()->GetView() != physical_)
        QDM_MISUSE("qdh", "CreateCorrPin: %s is not a pin of the physical view \"%s\".\n",
                   physical ? physical->describe().c_str() : "a null pin", physical_->GetName());
    if (Qdh_MapCorrPin* found = find_pin(physical))
        return found;
    pins_.push_back(std::make_unique<Qdh_MapCorrPin>(this, physical));
    by_pin_[physical] = pins_.back().get();
    return pins_.back().get();
}

const Qdh_MapCorrBlock* Qdm_CorrRecord::block_owner(const Qdm_Block* logical) const {
    auto it = block_members_.find(logical);
    return it == block_members_.end() ? nullptr : it->second;
}

bool Qdm_CorrRecord::claim_block(const Qdm_Block* logical, const Qdh_MapCorrBlock* by) {
    auto [it, fresh] = block_members_.emplace(logical, by);
    if (!fresh && it->second != by)
        QDM_MISUSE("qdh", "AddChild: %s is already a member of the correlation of %s.\n",
                   logical->describe().c_str(), it->second->GetParent()->describe().c_str());
    return fresh;
}

void Qdm_CorrRecord::claim_pin(const Qdm_Pin* logical, Qdh_MapCorrPin* by) {
    auto [it, fresh] = pin_members_.emplace(logical, by);
    if (!fresh)
        QDM_MISUSE("qdh", "AddChild: %s is already a member of the correlation pin of %s.\n",
                   logical->describe().c_str(), it->second->GetParent()->describe().c_str());
}

void Qdm_CorrRecord::add_merge(Qdm_Network* kept, Qdm_Network* gone, bool flag) {
    auto of_record = [this](const Qdm_Network* net) {
        return net && (net->GetView() == logical_ || net->GetView() == physical_);
    };
    if (!of_record(kept) || !of_record(gone))
        QDM_MISUSE("qdh", "AddNetworkMerge: the networks must be of view \"%s\" or \"%s\".\n",
                   logical_->GetName(), physical_->GetName());
    if (merge_set_.emplace(kept, gone).second)
        merges_.push_back({kept, gone, flag});
}

bool Qdm_CorrRecord::is_merged(const Qdm_Network* kept, const Qdm_Network* gone) const {
    return merge_set_.count({kept, gone}) != 0;
}

// ---------------------------------------------------------------- modular records

char* Qdh_Module::BuildLnmName() const {
    if (!has_lnm_)
        return nullptr;
    char* copy = new char[lnm_.size() + 1];
    std::memcpy(copy, lnm_.c_str(), lnm_.size() + 1);
    return copy;
}

Qdh_Module* Qdm_ModularRecord::add_module(Qdm_Block* block, Qdh_Module::KIND kind, const char* name,
                                          const char* lnm) {
    if (kind == Qdh_Module::ACTIVE && has_active())
        QDM_MISUSE("qdh", "add_module: module \"%s\" would be a second active module.\n",
                   name ? name : "");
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
