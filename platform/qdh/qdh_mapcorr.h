// The correlation of a logical view with a physical view: correlation blocks,
// trashcans, correlation pins and network merges. The record is data of the
// database and is saved with it; the handle only reaches it.
#pragma once

#include "qdm/qdm_record.h"

class Qdh_MapCorr {
public:
    // A handle over the pair's record, which is made when missing. The views must
    // be of one database. Deleting the handle keeps the record.
    Qdh_MapCorr(Qdm_View* logical, Qdm_View* physical);

    // The correlation block of a physical block; an existing one is returned.
    Qdh_MapCorrBlock* CreateCorrBlock(Qdm_Block* physical);
    Qdh_MapCorrBlock* GetCorrBlock(const Qdm_Block* physical) const;
    // A trashcan's physical block is a new child of the physical top block,
    // named after its type and carrying that name as its string property TYPE.
    Qdh_MapCorrBlock* CreateCorrTrashcan(Qdh_MapCorrBlock::TRASH_TYPE type);
    Qdh_MapCorrBlock* GetCorrTrashcan(Qdh_MapCorrBlock::TRASH_TYPE type) const;
    // For a physical pin its correlation pin; for a logical pin the correlation
    // pin it is a member of; otherwise null.
    Qdh_MapCorrPin* GetCorrPin(const Qdm_Pin* pin) const;
    Qdh_MapCorrPin* CreateCorrPin(Qdm_Pin* physical);
    // Records the ordered pair once; the query is true for (kept, gone) only.
    void AddNetworkMerge(Qdm_Network* kept, Qdm_Network* gone, bool flag);
    bool AreNetworksMerged(const Qdm_Network* kept, const Qdm_Network* gone) const;

    Qdm_View* GetLogicalView() const { return record_->logical(); }
    Qdm_View* GetPhysicalView() const { return record_->physical(); }

private:
    Qdm_CorrRecord* record_;
};
