// Records the database keeps beside its views: the correlation of a logical
// view with a physical view, and the modular-design record of a view.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "qdm/qdm.h"

class Qdm_CorrRecord;
class Qdh_MapCorrPin;

// A correlation object: the correlation pins it owns may mark members inverted.
class Qdh_Corr {
public:
    virtual ~Qdh_Corr() = default;
    Qdh_Corr(const Qdh_Corr&) = delete;
    Qdh_Corr& operator=(const Qdh_Corr&) = delete;

    // Marks, or reads, a logical pin that is a member of one of its correlation pins.
    void SetInverted(Qdm_BindingObject* logical_pin);
    bool IsInverted(const Qdm_BindingObject* logical_pin) const;

protected:
    explicit Qdh_Corr(Qdm_CorrRecord* record) : record_(record) {}
    Qdm_CorrRecord* record_;

private:
    Qdh_MapCorrPin* member_pin(const Qdm_BindingObject* logical_pin) const;
};

// The correlation of one physical block (or trashcan) with logical blocks.
class Qdh_MapCorrBlock : public Qdh_Corr {
public:
    enum TRASH_TYPE { REMOVED = 0, CONSTANT = 1, CLIPPED = 2 };

    Qdh_MapCorrBlock(Qdm_CorrRecord* record, Qdm_Block* physical, int trash_type)
        : Qdh_Corr(record), physical_(physical), trash_type_(trash_type) {}

    // Appends a logical block of the record's logical view; a block of another
    // correlation block of the record is a misuse, one of this one is kept once.
    virtual void AddChild(Qdm_Block* logical);
    Qdm_BlockItr GetChildItr() const { return Qdm_BlockItr(&members_); }
    std::int32_t GetNumChildren() const { return static_cast<std::int32_t>(members_.size()); }
    Qdm_Block* GetParent() const { return physical_; }
    // The trash type, or -1 for the correlation block of an ordinary block.
    int get_trash_type() const { return trash_type_; }
    const std::vector<Qdm_Block*>& members() const { return members_; }

private:
    Qdm_Block* physical_;
    int trash_type_;
    std::vector<Qdm_Block*> members_;
};

// The correlation of one physical pin with logical pins.
class Qdh_MapCorrPin {
public:
    struct Member {
        Qdm_Pin* pin;
        bool inverted;
    };

    Qdh_MapCorrPin(Qdm_CorrRecord* record, Qdm_Pin* physical)
        : record_(record), physical_(physical) {}
    virtual ~Qdh_MapCorrPin() = default;
    Qdh_MapCorrPin(const Qdh_MapCorrPin&) = delete;
    Qdh_MapCorrPin& operator=(const Qdh_MapCorrPin&) = delete;

    // Appends a logical pin that no correlation pin of the record holds yet.
    virtual void AddChild(Qdm_Pin* logical);
    // The correlation block of the pin's block, or null.
    Qdh_Corr* GetCorr() const;
    Qdm_Pin* GetParent() const { return physical_; }
    std::int32_t GetNumChildren() const { return static_cast<std::int32_t>(members_.size()); }
    Qdm_Pin* GetChild(std::int32_t i) const;
    const std::vector<Member>& members() const { return members_; }
    void set_inverted(const Qdm_Pin* logical);
    bool is_inverted(const Qdm_Pin* logical) const;

private:
    Qdm_CorrRecord* record_;
    Qdm_Pin* physical_;
    std::vector<Member> members_;
};

struct Qdm_NetworkMerge {
    Qdm_Network* kept;
    Qdm_Network* gone;
    bool flag;
};

// Correlation of a logical view with a physical view of the same database.
class Qdm_CorrRecord {
public:
    Qdm_CorrRecord(Qdm_View* logical, Qdm_View* physical)
        : logical_(logical), physical_(physical) {}
    Qdm_CorrRecord(const Qdm_CorrRecord&) = delete;
    Qdm_CorrRecord& operator=(const Qdm_CorrRecord&) = delete;

    Qdm_View* logical() const { return logical_; }
    Qdm_View* physical() const { return physical_; }

    Qdh_MapCorrBlock* find_block(const Qdm_Block* physical) const;
    Qdh_MapCorrBlock* make_block(Qdm_Block* physical);
    Qdh_MapCorrBlock* trashcan(int type) const { return trash_[type]; }
    Qdh_MapCorrBlock* make_trashcan(int type, Qdm_Block* physical);
    Qdh_MapCorrPin* find_pin(const Qdm_Pin* physical) const;
    Qdh_MapCorrPin* find_member_pin(const Qdm_Pin* logical) const;
    Qdh_MapCorrPin* make_pin(Qdm_Pin* physical);
    void add_merge(Qdm_Network* kept, Qdm_Network* gone, bool flag);
    bool is_merged(const Qdm_Network* kept, const Qdm_Network* gone) const;

    // Creation order, trashcans too.
    const std::deque<Qdh_MapCorrBlock>& blocks() const { return blocks_; }
    const std::deque<Qdh_MapCorrPin>& pins() const { return pins_; }
    const std::vector<Qdm_NetworkMerge>& merges() const { return merges_; }

    // Membership bookkeeping: a logical block belongs to one correlation block (false
    // when it is already this one's), a logical pin to one correlation pin.
    const Qdh_MapCorrBlock* block_owner(const Qdm_Block* logical) const;
    bool claim_block(const Qdm_Block* logical, const Qdh_MapCorrBlock* by);
    void claim_pin(const Qdm_Pin* logical, Qdh_MapCorrPin* by);

private:
    struct PairHash {
        std::size_t operator()(const std::pair<const void*, const void*>& p) const {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };

    Qdm_View* logical_;
    Qdm_View* physical_;
    std::deque<Qdh_MapCorrBlock> blocks_;
    std::array<Qdh_MapCorrBlock*, 3> trash_{};
    // Tables indexed by block or pin number (get_index), null where none.
    std::vector<Qdh_MapCorrBlock*> by_block_;
    std::vector<const Qdh_MapCorrBlock*> block_members_;
    std::deque<Qdh_MapCorrPin> pins_;
    std::vector<Qdh_MapCorrPin*> by_pin_;
    std::vector<Qdh_MapCorrPin*> pin_members_;
    std::vector<Qdm_NetworkMerge> merges_;
    std::unordered_set<std::pair<const void*, const void*>, PairHash> merge_set_;
};

// One module of a modular design.
class Qdh_Module {
public:
    enum KIND { ACTIVE = 0, INACTIVE = 1, PIM = 2 };

    Qdh_Module(Qdm_Block* block, KIND kind, const char* name, const char* lnm)
        : block_(block), kind_(kind), name_(name ? name : ""), has_lnm_(lnm != nullptr),
          lnm_(lnm ? lnm : "") {}

    bool IsActiveModule() const { return kind_ == ACTIVE; }
    bool IsInactiveModule() const { return kind_ == INACTIVE; }
    bool IsPIM() const { return kind_ == PIM; }
    Qdm_Block* GetQdmBlock() const { return block_; }
    const char* GetName() const { return name_.c_str(); }
    // A new[] copy of the module's mapped-netlist file name, or null.
    char* BuildLnmName() const;

    KIND get_kind() const { return kind_; }
    const char* get_lnm() const { return has_lnm_ ? lnm_.c_str() : nullptr; }

private:
    Qdm_Block* block_;
    KIND kind_;
    std::string name_;
    bool has_lnm_;
    std::string lnm_;
};

// The modular-design record of one view: a state, a PIM path and modules.
class Qdm_ModularRecord {
public:
    int state = 0;
    bool has_pim_path = false;
    std::string pim_path;
    std::vector<std::unique_ptr<Qdh_Module>> modules;

    // Adds a module of a block of the record's view; a second active one is a misuse.
    Qdh_Module* add_module(Qdm_Block* block, Qdh_Module::KIND kind, const char* name,
                           const char* lnm);
    bool has_active() const;
    // True when the block is the top block of a module of that kind.
    bool is_module(const Qdm_Block* block, Qdh_Module::KIND kind) const;
};
