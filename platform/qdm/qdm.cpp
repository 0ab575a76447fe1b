/*
 * Runs the lifetime of a database: loading and saving it whole, committing through its one open
 * transaction, and freeing native objects together with the clients that contexts hold for them.
 * Each Qdm enters a process-wide list on construction and leaves it on destruction. A Qdm_Txn
 * registers with its database, and ending it leads through commit to Save. A native object points
 * directly at one client at most, and further contexts find theirs in their own maps. Since
 * dropping a client writes to its native object, clients must go before the natives do.
 */
#include "qdm/qdm.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <unordered_set>

#include "qdm/qdm_io.h"
#include "qdm/qdm_msg.h"
#include "qdm/qdm_pool.h"
#include "qdm/qdm_record.h"

static Port_MsgDispatcherInit qdm_msg_init;

namespace {

// Every database not yet deleted, in the order they were made.
std::vector<Qdm*>& open_databases() {
    // Allocated on the heap and not freed, so the list still works for a database destroyed during
    // static destruction.
    static std::vector<Qdm*>* dbs = new std::vector<Qdm*>;
    return *dbs;
}

} // namespace

void qdm_misuse(const char* unit, int line, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char text[2048];
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign in a name is not read as a format
    // again.
    Port_MsgManData::createObject("Platform", unit, line, "1.0")->issueFatal(2, "%s", text);
}

// ---------------------------------------------------------------- Qdm_Qdm

Qdm_Qdm::Qdm_Qdm(Qdm* qdm) : qdm_(qdm) {}

Qdm_Qdm::~Qdm_Qdm() {
    // The records point at views, so they go while the views still exist.
    corrs_.clear();
    for (Qdm_Design* design : designs_)
        delete design;
}

Qdm_Design* Qdm_Qdm::add_design(const char* name) {
    Qdm_Design* design = new Qdm_Design(name, qdm_);
    designs_.push_back(design);
    return design;
}

Qdm_CorrRecord* Qdm_Qdm::find_corr(const Qdm_View* logical, const Qdm_View* physical) const {
    for (const auto& rec : corrs_)
        if (rec->logical() == logical && rec->physical() == physical)
            return rec.get();
    return nullptr;
}

// Does not check for an existing pair: find_corr returns the earliest match, so a second record
// for the same pair would stay hidden from it.
Qdm_CorrRecord* Qdm_Qdm::add_corr(Qdm_View* logical, Qdm_View* physical) {
    corrs_.push_back(std::make_unique<Qdm_CorrRecord>(logical, physical));
    return corrs_.back().get();
}

void Qdm_Qdm::remove_view(Qdm_View* view) {
    std::erase_if(corrs_, [view](const std::unique_ptr<Qdm_CorrRecord>& rec) {
        return rec->logical() == view || rec->physical() == view;
    });
    // Collects the address of every object about to be freed, while the block tree can still be
    // walked. The client and property passes below both work from this set.
    std::unordered_set<const Qdm_PropertyHolder*> dropped{view};
    qdm_walk_blocks(view->GetBlock(), [&](Qdm_Block* block) {
        dropped.insert(block);
        for (Qdm_Pin* pin : block->pins())
            dropped.insert(pin);
        for (Qdm_Signal* sig : block->signals())
            dropped.insert(sig);
    });
    for (Qdm_Network* net : view->networks_)
        if (net)
            dropped.insert(net);
    // Networks absorbed in a join stay allocated until the view dies, so clients and properties
    // may still refer to them.
    for (const auto& net : view->absorbed_)
        dropped.insert(net.get());
    if (qdm_->has_contexts())
        for (const Qdm_PropertyHolder* object : dropped)
            qdm_->forget_clients(object);
    // Object-valued properties elsewhere must not point into the freed view.
    auto refers = [&](Qdm_PropertyHolder* value) { return dropped.count(value) != 0; };
    for (Qdm_Design* design : designs_) {
        design->drop_object_properties(refers);
        for (Qdm_View* other : design->views()) {
            if (other == view)
                continue;
            other->drop_object_properties(refers);
            // Slots of absorbed networks are null.
            for (Qdm_Network* net : other->networks_)
                if (net)
                    net->drop_object_properties(refers);
            qdm_walk_blocks(other->GetBlock(), [&](Qdm_Block* block) {
                block->drop_object_properties(refers);
                for (Qdm_Pin* pin : block->pins())
                    pin->drop_object_properties(refers);
                for (Qdm_Signal* sig : block->signals())
                    sig->drop_object_properties(refers);
            });
        }
    }
    Qdm_Design* design = view->GetDesign();
    std::erase(design->views_, view);
    delete view;
}

// ---------------------------------------------------------------- Qdm

Qdm::Qdm(const char* file, const char*, const char*, bool)
    : name_(file ? file : ""), native_(std::make_unique<Qdm_Qdm>(this)) {
    open_databases().push_back(this);
}

Qdm::~Qdm() {
    end_open_txn();
    // Clients are freed before native_, because freeing one resets a pointer inside its native
    // object. The loop runs over a copy, so changes to contexts_ cannot upset it.
    for (Qdm_Context* ctx : std::vector<Qdm_Context*>(contexts_))
        ctx->detach();
    native_.reset();
    std::erase(open_databases(), this);
}

void Qdm::end_open_txn() {
    if (!txn_)
        return;
    Qdm_Txn* txn = txn_;
    commit();
    // With its database pointer cleared, the transaction's destructor does nothing later: no
    // second save and no access to a freed database.
    txn->detach();
    txn_ = nullptr;
}

void Qdm::Retire() {
    // Must come before the flag is set, since commit writes nothing for a read-only database.
    end_open_txn();
    read_only_ = true;
}

bool Qdm::Exists(const char* file) const {
    struct stat st;
    return file && ::stat(file, &st) == 0 && S_ISREG(st.st_mode);
}

bool Qdm::Open(const char* file, const char* work) {
    if (native_->GetNumDesigns() != 0 || !native_->corr_records().empty())
        QDM_MISUSE("qdm", "Open: database \"%s\" already holds designs.\n", name_.c_str());
    std::string error;
    std::unique_ptr<Qdm_Qdm> loaded = qdm_read_file(this, file, &error);
    if (!loaded) {
        // A failed open must never lead to writing over any file.
        name_.clear();
        QDM_MSG("qdm")->issueError("%s\n", error.c_str());
        return false;
    }
    native_ = std::move(loaded);
    // Later commits write to this name: after Open("a", "b") a commit saves to "b" and leaves "a"
    // as it was.
    name_ = work ? work : file;
    return true;
}

void Qdm::replace_native(std::unique_ptr<Qdm_Qdm> native) {
    // Detached contexts no longer know the database, so their destructors will not call
    // remove_context and add_client on them is a misuse.
    for (Qdm_Context* ctx : contexts_)
        ctx->detach();
    contexts_.clear();
    native_ = std::move(native);
}

// Saving to an explicit file leaves the database's name unchanged. The read-only flag is not
// consulted here, only in commit.
bool Qdm::Save(const char* file) {
    const std::string path = file ? file : name_;
    std::string error;
    save_failed_ = false;
    if (path.empty())
        error = "the database has no file name";
    else if (qdm_write_file(native_.get(), path.c_str(), &error))
        return true;
    save_failed_ = true;
    QDM_MSG("qdm")->issueError("cannot save design database \"%s\": %s.\n", path.c_str(),
                               error.c_str());
    return false;
}

void Qdm::CloseAll(bool save) {
    if (!save)
        for (Qdm* db : open_databases())
            db->read_only_ = true;
    // Each destructor takes its database off the list, so the front moves on until none is left.
    // This requires every database still open to have been made with new.
    while (!open_databases().empty())
        delete open_databases().front();
}

std::vector<const Qdm*> Qdm::GetPendingDatabases() {
    std::vector<const Qdm*> pending;
    // The test mirrors the conditions in commit, plus an open transaction; the two must change
    // together.
    for (const Qdm* db : open_databases())
        if (db->txn_ && !db->read_only_ && !db->name_.empty())
            pending.push_back(db);
    return pending;
}

std::vector<std::string> Qdm::GetPendingSaves() {
    std::vector<std::string> names;
    for (const Qdm* db : GetPendingDatabases())
        if (std::find(names.begin(), names.end(), db->name_) == names.end())
            names.push_back(db->name_);
    return names;
}

void Qdm::commit() {
    if (!read_only_ && !name_.empty())
        Save();
}

void Qdm::begin_txn(Qdm_Txn* txn) {
    if (txn_)
        QDM_MISUSE("qdm", "Qdm_Txn: database \"%s\" already has the open transaction \"%s\".\n",
                   name_.c_str(), txn_->GetName());
    txn_ = txn;
}

void Qdm::end_txn(Qdm_Txn* txn) {
    // A transaction that is not the current one ends without saving.
    if (txn_ != txn)
        return;
    commit();
    txn_ = nullptr;
}

void Qdm::add_context(Qdm_Context* ctx) {
    contexts_.push_back(ctx);
}

void Qdm::remove_context(Qdm_Context* ctx) {
    std::erase(contexts_, ctx);
}

void Qdm::forget_clients(const Qdm_PropertyHolder* native) {
    for (Qdm_Context* ctx : contexts_)
        ctx->forget(native);
}

// ---------------------------------------------------------------- Qdm_Txn

Qdm_Txn::Qdm_Txn(Qdm* qdm, const char* name, QDM_TXN_TYPE) : qdm_(qdm), name_(name ? name : "") {
    if (!qdm)
        QDM_MISUSE("qdm", "Qdm_Txn: transaction \"%s\" on a null database.\n", name_.c_str());
    qdm->begin_txn(this);
}

Qdm_Txn::~Qdm_Txn() {
    if (qdm_)
        qdm_->end_txn(this);
}

// ---------------------------------------------------------------- contexts

Qdm_Context::Qdm_Context(const char* name, Qdm* qdm) : name_(name ? name : ""), qdm_(qdm) {
    if (qdm_)
        qdm_->add_context(this);
}

Qdm_Context::~Qdm_Context() {
    free_clients();
    if (qdm_)
        qdm_->remove_context(this);
}

void Qdm_Context::free_clients() {
    std::vector<Qdm_BridgeC2N*> owned;
    // The lists are emptied before any client is deleted, so a destructor that looks into this
    // context finds nothing half freed.
    owned.swap(owned_);
    others_.clear();
    for (Qdm_BridgeC2N* client : owned) {
        if (client->native_->primary_client == client)
            client->native_->primary_client = nullptr;
        // Keeps the client's destructor from calling release on this context.
        client->ctx_ = nullptr;
        delete client;
    }
}

void Qdm_Context::detach() {
    free_clients();
    qdm_ = nullptr;
}

Qdm_BridgeC2N* Qdm_Context::find_client(const Qdm_PropertyHolder* native) const {
    // The common case needs no hashing: the native object's own pointer counts only if that client
    // belongs to this context.
    Qdm_BridgeC2N* client = native->primary_client;
    if (client && client->ctx_ == this)
        return client;
    if (others_.empty())
        return nullptr;
    auto it = others_.find(native);
    return it == others_.end() ? nullptr : it->second;
}

void Qdm_Context::add_client(Qdm_BridgeC2N* client) {
    if (!qdm_)
        QDM_MISUSE("qdm", "context \"%s\": its database is gone.\n", name_.c_str());
    Qdm_PropertyHolder* native = client->get_native();
    if (!native || native->GetQdm() != qdm_)
        QDM_MISUSE("qdm", "context \"%s\": a client for an object of another database.\n",
                   name_.c_str());
    if (find_client(native))
        QDM_MISUSE("qdm", "context \"%s\": %s already has a client.\n", name_.c_str(),
                   native->describe().c_str());
    // The first context to ask takes the direct pointer. If that client goes, clients in other
    // contexts' maps stay there and are still found.
    if (!native->primary_client)
        native->primary_client = client;
    else
        others_.emplace(native, client);
    client->owned_at_ = owned_.size();
    owned_.push_back(client);
}

void Qdm_Context::unlink(Qdm_BridgeC2N* client) {
    Qdm_PropertyHolder* native = client->native_;
    if (native->primary_client == client)
        native->primary_client = nullptr;
    else
        others_.erase(native);
    // Removes in constant time by moving the last client into the gap. With owned_ {A, B, C},
    // removing A puts C in slot 0, sets its owned_at_ to 0 and leaves {C, B}. Removing the last
    // client itself just pops it.
    Qdm_BridgeC2N* last = owned_.back();
    owned_[client->owned_at_] = last;
    last->owned_at_ = client->owned_at_;
    owned_.pop_back();
}

void Qdm_Context::forget(const Qdm_PropertyHolder* native) {
    Qdm_BridgeC2N* client = find_client(native);
    if (!client)
        return;
    unlink(client);
    client->ctx_ = nullptr;
    delete client;
}

void Qdm_Context::release(Qdm_BridgeC2N* client) {
    // A client can carry a context without having been added to it. Its owned_at_ would then be 0,
    // and unlinking it would push out whichever client holds that slot.
    if (find_client(client->get_native()) == client)
        unlink(client);
}

Qdm_BridgeC2N::~Qdm_BridgeC2N() {
    if (ctx_)
        ctx_->release(this);
}

void* Qdm_BridgeC2N::operator new(std::size_t size) {
    return qdm_pool_alloc(size);
}

// The virtual destructor makes the size that of the most derived class, matching what operator new
// asked the pool for.
void Qdm_BridgeC2N::operator delete(void* p, std::size_t size) {
    qdm_pool_free(p, size);
}
