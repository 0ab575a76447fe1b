/*
 * Keeps the correlation between two views of one database in a record held by that database.
 * Constructing a handle finds or adds the record, and the other methods work on it through the
 * stored pointer, so handles that reach the same record see each other's changes.
 */
#include "qdh/qdh_mapcorr.h"

#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit qdh_mapcorr_msg_init;

namespace {

Qdm_CorrRecord* record_of(Qdm_View* logical, Qdm_View* physical) {
    // The null tests come first because the comparison reads both views, and the record is looked
    // up only in the logical view's database.
    if (!logical || !physical || logical->GetQdm() != physical->GetQdm())
        QDM_MISUSE("qdh", "Qdh_MapCorr: %s and %s are not views of one database.\n",
                   logical ? logical->describe().c_str() : "a null view",
                   physical ? physical->describe().c_str() : "a null view");
    Qdm_Qdm* root = logical->GetQdm()->GetNativeQdm();
    Qdm_CorrRecord* rec = root->find_corr(logical, physical);
    return rec ? rec : root->add_corr(logical, physical);
}

} // namespace

Qdh_MapCorr::Qdh_MapCorr(Qdm_View* logical, Qdm_View* physical)
    : record_(record_of(logical, physical)) {}

Qdh_MapCorrBlock* Qdh_MapCorr::CreateCorrBlock(Qdm_Block* physical) {
    return record_->make_block(physical);
}

Qdh_MapCorrBlock* Qdh_MapCorr::GetCorrBlock(const Qdm_Block* physical) const {
    return record_->find_block(physical);
}

Qdh_MapCorrBlock* Qdh_MapCorr::CreateCorrTrashcan(Qdh_MapCorrBlock::TRASH_TYPE type) {
    // Indexed by the trash type, so the order must follow the enum values 0, 1 and 2; the range
    // check below guards the index.
    static const char* const names[] = {"REMOVED", "CONSTANT", "CLIPPED"};
    if (type < Qdh_MapCorrBlock::REMOVED || type > Qdh_MapCorrBlock::CLIPPED)
        QDM_MISUSE("qdh", "CreateCorrTrashcan: trash type %d is not 0..2.\n",
                   static_cast<int>(type));
    // An existing trashcan is returned before any block is made, so repeating the call adds no
    // second block.
    if (Qdh_MapCorrBlock* can = record_->trashcan(type))
        return can;
    Qdm_Block* top = record_->physical()->GetBlock();
    if (!top)
        QDM_MISUSE("qdh", "CreateCorrTrashcan: physical view \"%s\" has no top block.\n",
                   record_->physical()->GetName());
    Qdm_Block* block = Qdm_Block::NewBlock(names[type], top, 0, true, true);
    Qdm_Property::NewPropertyString("TYPE", names[type], block, true, true);
    return record_->make_trashcan(type, block);
}

Qdh_MapCorrBlock* Qdh_MapCorr::GetCorrTrashcan(Qdh_MapCorrBlock::TRASH_TYPE type) const {
    if (type < Qdh_MapCorrBlock::REMOVED || type > Qdh_MapCorrBlock::CLIPPED)
        return nullptr;
    return record_->trashcan(type);
}

// The view that holds the pin decides which lookup is used: physical pins are keys of their own,
// logical pins are found as members. A pin of a third view gives null.
Qdh_MapCorrPin* Qdh_MapCorr::GetCorrPin(const Qdm_Pin* pin) const {
    if (!pin)
        return nullptr;
    const Qdm_View* view = pin->GetBlock()->GetView();
    if (view == record_->physical())
        return record_->find_pin(pin);
    if (view == record_->logical())
        return record_->find_member_pin(pin);
    return nullptr;
}

Qdh_MapCorrPin* Qdh_MapCorr::CreateCorrPin(Qdm_Pin* physical) {
    return record_->make_pin(physical);
}

void Qdh_MapCorr::AddNetworkMerge(Qdm_Network* kept, Qdm_Network* gone, bool flag) {
    record_->add_merge(kept, gone, flag);
}

bool Qdh_MapCorr::AreNetworksMerged(const Qdm_Network* kept, const Qdm_Network* gone) const {
    return record_->is_merged(kept, gone);
}
