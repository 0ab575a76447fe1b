// The design database: one file holding designs, their views, block trees
// with pins, signals and networks, typed properties, tags, and the records of
// correlation and modular design.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "qdm/qdm_property.h"

class Qdm;
class Qdm_Block;
class Qdm_BridgeC2N;
class Qdm_Context;
class Qdm_CorrRecord;
class Qdm_Design;
class Qdm_ModularRecord;
class Qdm_Network;
class Qdm_Pin;
class Qdm_Signal;
class Qdm_Txn;
class Qdm_View;

using Qdm_DesignItr = Qdm_Itr<Qdm_Design>;
using Qdm_ViewItr = Qdm_Itr<Qdm_View>;
using Qdm_BlockItr = Qdm_Itr<Qdm_Block>;
using Qdm_PinItr = Qdm_Itr<Qdm_Pin>;
using Qdm_SignalItr = Qdm_Itr<Qdm_Signal>;
using Qdm_NetworkItr = Qdm_Itr<Qdm_Network>;

// The native root of a database: its designs and its correlation records.
class Qdm_Qdm {
public:
    explicit Qdm_Qdm(Qdm* qdm);
    ~Qdm_Qdm();
    Qdm_Qdm(const Qdm_Qdm&) = delete;
    Qdm_Qdm& operator=(const Qdm_Qdm&) = delete;

    Qdm_DesignItr GetDesignItr() const { return Qdm_DesignItr(&designs_); }
    std::int32_t GetNumDesigns() const { return static_cast<std::int32_t>(designs_.size()); }
    Qdm* GetQdm() const { return qdm_; }

    const std::vector<Qdm_Design*>& designs() const { return designs_; }
    const std::vector<std::unique_ptr<Qdm_CorrRecord>>& corr_records() const { return corrs_; }
    Qdm_CorrRecord* find_corr(const Qdm_View* logical, const Qdm_View* physical) const;
    Qdm_CorrRecord* add_corr(Qdm_View* logical, Qdm_View* physical);
    Qdm_Design* add_design(const char* name);
    // Frees a view with its records, its objects' clients and references to it.
    void remove_view(Qdm_View* view);

private:
    friend class Qdm_Design;
    Qdm* qdm_;
    std::vector<Qdm_Design*> designs_;
    std::vector<std::unique_ptr<Qdm_CorrRecord>> corrs_;
};

class Qdm {
public:
    Qdm(const char* file, const char* app, const char* rev, bool);
    ~Qdm();
    Qdm(const Qdm&) = delete;
    Qdm& operator=(const Qdm&) = delete;

    bool Exists(const char* file) const;
    // Loads a file; the database is then named by work. A missing or malformed
    // file is an error message and false, and leaves the database empty.
    bool Open(const char* file, const char* work);
    // Writes the whole database to the file, or to its name; false after an error.
    bool Save(const char* file = nullptr);
    // The last save failed (a commit does not tell its caller).
    bool SaveFailed() const { return save_failed_; }
    // Closes every database still open, committing open transactions; without
    // `save`, nothing is written (the files stay as they were).
    static void CloseAll(bool save = true);
    // The open databases that closing would save, in the order it saves them.
    static std::vector<const Qdm*> GetPendingDatabases();
    // Their names, each once.
    static std::vector<std::string> GetPendingSaves();
    // What deleting does for the file, while every object and context stays alive
    // for those still pointing into the database: an open transaction is committed
    // (saving under the database's name) and detached. The handle is then read-only,
    // so that nothing is written again; CloseAll frees it.
    void Retire();

    Qdm_Qdm* GetNativeQdm() const { return native_.get(); }
    Qdm_Txn* GetTxn() const { return txn_; }
    const char* GetDbName() const { return name_.c_str(); }
    void SetReadOnly(bool read_only) { read_only_ = read_only; }
    bool IsReadOnly() const { return read_only_; }

    // Internal: transactions, contexts and the loader.
    void begin_txn(Qdm_Txn* txn);
    void end_txn(Qdm_Txn* txn);
    void add_context(Qdm_Context* ctx);
    void remove_context(Qdm_Context* ctx);
    // Every context drops its client of a native object that is going away.
    void forget_clients(const Qdm_PropertyHolder* native);
    bool has_contexts() const { return !contexts_.empty(); }
    void replace_native(std::unique_ptr<Qdm_Qdm> native);
    std::uint64_t next_serial() { return ++serial_; }
    // Dense numbers of blocks and of pins, from 0 in the order they are made.
    std::uint32_t next_block_index() { return blocks_made_++; }
    std::uint32_t next_pin_index() { return pins_made_++; }
    // Saving on commit: nothing for a read-only or unnamed database.
    void commit();

private:
    // Commits the open transaction, if any, and detaches it from the database.
    void end_open_txn();

    std::string name_;
    std::unique_ptr<Qdm_Qdm> native_;
    Qdm_Txn* txn_ = nullptr;
    std::vector<Qdm_Context*> contexts_;
    bool read_only_ = false;
    bool save_failed_ = false;
    std::uint64_t serial_ = 0;
    std::uint32_t blocks_made_ = 0;
    std::uint32_t pins_made_ = 0;
};

class Qdm_Txn {
public:
    enum QDM_TXN_TYPE { QDM_TXN_DEFAULT = 0 };
    // Becomes the database's current transaction; a second one is a misuse.
    Qdm_Txn(Qdm* qdm, const char* name, QDM_TXN_TYPE type);
    // Commits (saves the database) unless the database already ended it.
    ~Qdm_Txn();
    Qdm_Txn(const Qdm_Txn&) = delete;
    Qdm_Txn& operator=(const Qdm_Txn&) = delete;

    const char* GetName() const { return name_.c_str(); }
    Qdm* GetQdm() const { return qdm_; }
    void detach() { qdm_ = nullptr; }

private:
    Qdm* qdm_;
    std::string name_;
};

// Visits the blocks below and including top, parents before children, children
// in order, without recursion.
template <class F> void qdm_walk_blocks(Qdm_Block* top, F visit);

// A client context: owns one client object per native object it was asked for.
class Qdm_Context {
public:
    Qdm_Context(const char* name, Qdm* qdm);
    virtual ~Qdm_Context();
    Qdm_Context(const Qdm_Context&) = delete;
    Qdm_Context& operator=(const Qdm_Context&) = delete;

    const char* GetName() const { return name_.c_str(); }
    Qdm* GetQdm() const { return qdm_; }

    Qdm_BridgeC2N* find_client(const Qdm_PropertyHolder* native) const;
    // Registers a client made for a native object; a second one is a misuse.
    void add_client(Qdm_BridgeC2N* client);
    void forget(const Qdm_PropertyHolder* native);
    // A client being deleted by its holder leaves the context.
    void release(Qdm_BridgeC2N* client);
    // The database goes away: free every client and resolve nothing from then on.
    void detach();

private:
    void free_clients();
    // Takes the client out of the lookups and of the owned list.
    void unlink(Qdm_BridgeC2N* client);

    std::string name_;
    Qdm* qdm_;
    // Every client, freed in one pass; each knows its place here.
    std::vector<Qdm_BridgeC2N*> owned_;
    // A native object points at the client of the first context that asked for
    // one; the clients of any other context are found here.
    std::unordered_map<const Qdm_PropertyHolder*, Qdm_BridgeC2N*> others_;
};

// Base of every client object: the context that owns it and its native object.
class Qdm_BridgeC2N {
public:
    virtual ~Qdm_BridgeC2N();
    Qdm_BridgeC2N(const Qdm_BridgeC2N&) = delete;
    Qdm_BridgeC2N& operator=(const Qdm_BridgeC2N&) = delete;
    // Clients come from the pool of small objects, as native objects do (qdm_pool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    Qdm_Context* GetContext() const { return ctx_; }
    Qdm_PropertyHolder* get_native() const { return native_; }

protected:
    Qdm_BridgeC2N(Qdm_Context* ctx, Qdm_PropertyHolder* native) : ctx_(ctx), native_(native) {}

private:
    friend class Qdm_Context;
    Qdm_Context* ctx_;
    Qdm_PropertyHolder* native_;
    std::size_t owned_at_ = 0;
};

class Qdm_Design : public Qdm_PropertyHolder {
public:
    static Qdm_Design* NewDesign(const char* name, Qdm* qdm, bool, bool);
    ~Qdm_Design() override;

    QDM_OBJECT_TYPE GetObjectType() const override { return QDM_OBJECT_DESIGN; }
    Qdm* GetQdm() const override { return qdm_; }
    Qdm_View* GetViewByName(const char* name) const;
    Qdm_ViewItr GetViewItr() const { return Qdm_ViewItr(&views_); }
    std::int32_t GetNumViews() const { return static_cast<std::int32_t>(views_.size()); }

    const std::vector<Qdm_View*>& views() const { return views_; }

private:
    friend class Qdm_View;
    friend class Qdm_Qdm;
    Qdm_Design(const char* name, Qdm* qdm) : Qdm_PropertyHolder(name), qdm_(qdm) {}
    Qdm* qdm_;
    std::vector<Qdm_View*> views_;
};

class Qdm_View : public Qdm_PropertyHolder {
public:
    // A new empty view; a view of that name in the design is replaced (with a warning).
    static Qdm_View* NewView(const char* name, Qdm_Design* design, bool, bool, bool);
    ~Qdm_View() override;

    QDM_OBJECT_TYPE GetObjectType() const override { return QDM_OBJECT_VIEW; }
    Qdm* GetQdm() const override { return design_->GetQdm(); }
    Qdm_Design* GetDesign() const { return design_; }
    Qdm_Block* GetBlock() const { return top_; }
    // Renaming to a name held by another view of the design replaces that view.
    void SetName(const char* name);
    Qdm_NetworkItr GetNetworkItr() const { return Qdm_NetworkItr(&networks_); }
    std::int32_t GetNumNetworks() const { return num_networks_; }

    // Tags of blocks and networks, unique per view and kind.
    Qdm_Block* find_block_tag(std::int32_t tag) const;
    Qdm_Network* find_network_tag(std::int32_t tag) const;
    std::int32_t max_block_tag() const { return max_block_tag_; }
    std::int32_t max_network_tag() const { return max_network_tag_; }

    Qdm_ModularRecord* modular() const { return modular_.get(); }
    Qdm_ModularRecord* make_modular();

private:
    friend class Qdm_Block;
    friend class Qdm_Network;
    friend class Qdm_Signal;
    friend class Qdm_Qdm;
    Qdm_View(const char* name, Qdm_Design* design);
    void add_network(Qdm_Network* net);
    void drop_network(Qdm_Network* net);
    void index_block_tag(Qdm_Block* block, std::int32_t tag);
    void index_network_tag(Qdm_Network* net, std::int32_t tag);

    Qdm_Design* design_;
    Qdm_Block* top_ = nullptr;
    std::vector<Qdm_Network*> networks_; // null where a network was absorbed
    std::int32_t num_networks_ = 0;
    std::vector<std::unique_ptr<Qdm_Network>> absorbed_;
    std::unordered_map<std::int32_t, Qdm_Block*> block_tags_;
    std::unordered_map<std::int32_t, Qdm_Network*> network_tags_;
    std::int32_t max_block_tag_ = 0;
    std::int32_t max_network_tag_ = 0;
    std::unique_ptr<Qdm_ModularRecord> modular_;
};

class Qdm_Block : public Qdm_PropertyHolder {
public:
    // The view's top block; a view that has one already is a misuse.
    static Qdm_Block* NewBlock(const char* name, Qdm_View* view, unsigned, bool, bool);
    // A new last child; the count is a size hint only.
    static Qdm_Block* NewBlock(const char* name, Qdm_Block* parent, unsigned n, bool, bool);
    ~Qdm_Block() override;

    QDM_OBJECT_TYPE GetObjectType() const override { return QDM_OBJECT_BLOCK; }
    Qdm* GetQdm() const override { return view_->GetQdm(); }
    Qdm_View* GetView() const { return view_; }
    // The view for the top block, else the parent block.
    Qdm_PropertyHolder* GetOwner() const;
    Qdm_Block* GetParentBlock() const { return parent_; }
    // Names below the top block joined by "/"; the top block's own name.
    std::string GetHierName() const;
    std::int32_t get_depth() const { return depth_; }

    Qdm_BlockItr GetBlockItr() const { return Qdm_BlockItr(&blocks_); }
    std::int32_t GetNumBlocks() const { return static_cast<std::int32_t>(blocks_.size()); }
    Qdm_PinItr GetPinItr() const { return Qdm_PinItr(&pins_); }
    std::int32_t GetNumPins() const { return static_cast<std::int32_t>(pins_.size()); }
    Qdm_Pin* GetPin(std::int32_t i) const;
    Qdm_Pin* GetPinByIName(const char* name) const;
    Qdm_SignalItr GetSignalItr() const { return Qdm_SignalItr(&signals_); }
    std::int32_t GetNumSignals() const { return static_cast<std::int32_t>(signals_.size()); }

    // Primitive type 0..255, or -1 when the block is not a primitive.
    int GetPrimType() const { return prim_; }
    void SetPrimType(int type);
    std::int32_t get_tag() const { return tag_; }
    // A positive tag, unique among the view's blocks; set once.
    void set_tag(std::int32_t tag);
    // The block's number in its database, for tables indexed by block.
    std::uint32_t get_index() const { return index_; }

    const std::vector<Qdm_Block*>& blocks() const { return blocks_; }
    const std::vector<Qdm_Pin*>& pins() const { return pins_; }
    const std::vector<Qdm_Signal*>& signals() const { return signals_; }

private:
    friend class Qdm_Pin;
    friend class Qdm_Signal;
    Qdm_Block(const char* name, Qdm_View* view, Qdm_Block* parent);

    Qdm_View* view_;
    Qdm_Block* parent_;
    std::uint32_t index_;
    std::int32_t depth_;
    int prim_ = -1;
    std::int32_t tag_ = 0;
    std::vector<Qdm_Block*> blocks_;
    std::vector<Qdm_Pin*> pins_;
    std::vector<Qdm_Signal*> signals_;
};

// An object that signals bind to: a pin.
class Qdm_BindingObject : public Qdm_PropertyHolder {
protected:
    using Qdm_PropertyHolder::Qdm_PropertyHolder;
};

class Qdm_Pin : public Qdm_BindingObject {
public:
    enum PIN_DIRECTION { PIN_NONE = 0, PIN_INPUT = 1, PIN_OUTPUT = 2, PIN_BIDIR = 3 };

    // A new last pin; a direction outside 0..3 is a misuse.
    static Qdm_Pin* NewPin(const char* name, PIN_DIRECTION dir, Qdm_Block* block, bool, bool);

    QDM_OBJECT_TYPE GetObjectType() const override { return QDM_OBJECT_PIN; }
    Qdm* GetQdm() const override { return block_->GetQdm(); }
    PIN_DIRECTION GetDirection() const { return dir_; }
    Qdm_Block* GetBlock() const { return block_; }
    // The signal outside the block (owned by its parent), and the one inside.
    Qdm_Signal* GetSignal() const { return outer_; }
    Qdm_Signal* GetChildSignal() const { return inner_; }

    // Attaches the signal inside (owned by the pin's block) or outside (owned by
    // its parent); a different signal in that place is detached first. The two
    // signals' networks are joined, the outer one surviving.
    void AddSignalInternal(Qdm_Signal* sig, bool, bool);
    // The same, only as the inner signal.
    void AddChildSignalInternal(Qdm_Signal* sig, bool, bool);

    // Primitive pin type 0..255, or -1.
    int GetPrimType() const { return ptype_; }
    void SetPrimType(int type);
    bool IsInverted() const { return inverted_; }
    void SetInverted(bool inverted) { inverted_ = inverted; }
    // The pin's number in its database, for tables indexed by pin.
    std::uint32_t get_index() const { return index_; }

private:
    friend class Qdm_Reader;
    Qdm_Pin(const char* name, PIN_DIRECTION dir, Qdm_Block* block);
    void attach(Qdm_Signal*& slot, Qdm_Signal* sig);

    std::uint32_t index_;
    PIN_DIRECTION dir_;
    Qdm_Block* block_;
    Qdm_Signal* outer_ = nullptr;
    Qdm_Signal* inner_ = nullptr;
    int ptype_ = -1;
    bool inverted_ = false;
};

class Qdm_Signal : public Qdm_PropertyHolder {
public:
    // A signal owned by the block, in a new network; null for a null block.
    static Qdm_Signal* NewSignal(const char* name, Qdm_Block* block, bool, bool);
    // A signal in an existing network of the block's view (file reader, builder).
    static Qdm_Signal* NewSignal(const char* name, Qdm_Block* block, Qdm_Network* net);

    QDM_OBJECT_TYPE GetObjectType() const override { return QDM_OBJECT_SIGNAL; }
    Qdm* GetQdm() const override { return block_->GetQdm(); }
    Qdm_Block* GetBlock() const { return block_; }
    Qdm_Network* GetNetwork() const { return network_; }
    // The attached pins in attachment order.
    Qdm_PinItr GetPinItr() const { return Qdm_PinItr(&pins_); }
    std::int32_t GetNumPins() const { return static_cast<std::int32_t>(pins_.size()); }
    // True when the pin's block owns this signal (the pin sees it inside).
    bool IsParentPin(const Qdm_Pin* pin) const { return pin && pin->GetBlock() == block_; }

    const std::vector<Qdm_Pin*>& pins() const { return pins_; }

private:
    friend class Qdm_Pin;
    friend class Qdm_Network;
    friend class Qdm_Reader;
    // Most signals join two pins: room for those at once.
    void add_pin(Qdm_Pin* pin) {
        if (pins_.empty())
            pins_.reserve(2);
        pins_.push_back(pin);
    }
    Qdm_Signal(const char* name, Qdm_Block* block);

    Qdm_Block* block_;
    Qdm_Network* network_ = nullptr;
    std::vector<Qdm_Pin*> pins_;
    std::uint64_t serial_;
};

class Qdm_Network : public Qdm_PropertyHolder {
public:
    // A new network of the view (file reader, builder).
    static Qdm_Network* NewNetwork(const char* name, Qdm_View* view);

    QDM_OBJECT_TYPE GetObjectType() const override { return QDM_OBJECT_NETWORK; }
    Qdm* GetQdm() const override { return view_->GetQdm(); }
    Qdm_View* GetView() const { return view_; }
    // The signal whose owner is nearest the top block; the first made among equals.
    Qdm_Signal* GetTopSignal() const;
    Qdm_SignalItr GetSignalItr() const { return Qdm_SignalItr(&signals_); }
    std::int32_t GetNumSignals() const { return static_cast<std::int32_t>(signals_.size()); }

    std::int32_t get_tag() const { return tag_; }
    // A positive tag, unique among the view's networks; set once.
    void set_tag(std::int32_t tag);
    // The network that absorbed this one when two were joined; itself otherwise.
    Qdm_Network* survivor();

private:
    friend class Qdm_Pin;
    friend class Qdm_Signal;
    friend class Qdm_View;
    Qdm_Network(const char* name, Qdm_View* view) : Qdm_PropertyHolder(name), view_(view) {}
    void add_signal(Qdm_Signal* sig);
    // Takes over the other network's signals and the properties it lacks.
    void absorb(Qdm_Network* gone);

    Qdm_View* view_;
    std::int32_t tag_ = 0;
    std::size_t slot_ = 0;
    std::vector<Qdm_Signal*> signals_;
    Qdm_Network* merged_into_ = nullptr;
};

template <class F> void qdm_walk_blocks(Qdm_Block* top, F visit) {
    std::vector<Qdm_Block*> stack;
    if (top)
        stack.push_back(top);
    while (!stack.empty()) {
        Qdm_Block* block = stack.back();
        stack.pop_back();
        visit(block);
        const std::vector<Qdm_Block*>& children = block->blocks();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}
