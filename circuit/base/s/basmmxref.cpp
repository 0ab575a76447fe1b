#include "basmmxref.h"

#include <cstring>

#include "basmmfrag.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"

static Port_MsgDispatcherInit basmmxref_msg_init;

// Any name with a blank counts as temporary, not only those the table made.
static bool is_deferred(const char* name) {
    return std::strchr(name, ' ') != nullptr;
}

MM_XREF_CACHE::~MM_XREF_CACHE() {
    MM_XREF_REAPER reaper;
    for (MM_XREF* xref : records_)
        reaper.delete_xref(xref);
}

MM_XREF* MM_XREF_CACHE::find_xref(const char* name) {
    if (!name)
        return nullptr;
    auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : found->second;
}

MM_XREF* MM_XREF_CACHE::find_create_xref(const char* name) {
    if (!name)
        return nullptr;
    if (MM_XREF* found = find_xref(name))
        return found;
    auto* xref = new MM_XREF(name);
    records_.push_back(xref);
    by_name_.emplace(xref->get_name(), xref);
    return xref;
}

MM_XREF* MM_XREF_CACHE::create_deferred_xref() {
    ++num_deferred_;
    std::string name = "< " + std::to_string(num_deferred_) + " >";
    MM_XREF* xref = find_create_xref(name.c_str());
    xref->table_temporary_ = true;
    return xref;
}

// The name of the logical network in the design database, else the name of the block the
// frag was built from, else the text "UNIQUE_NAME".
const char* MM_XREF_CACHE::get_base_name(const MM_XREF* xref) const {
    if (xref->network_)
        return xref->network_->GetNativeQdmNetwork()->GetName();
    if (xref->frag_)
        if (Qdh_PrimBlock* blk = xref->frag_->get_orig_blk())
            return blk->GetNativeQdmBlock()->GetName();
    return "UNIQUE_NAME";
}

// The first free "<base>/<n>" gets xref's owners. Records never leave the table, so
// every number up to the last one given to a base is still taken and is not tried again.
MM_XREF* MM_XREF_CACHE::fix_deferred_xref(MM_XREF* xref) {
    if (!xref || !is_deferred(xref->get_name()))
        return xref;
    std::string base = get_base_name(xref);
    std::int32_t& last = last_suffix_[base];
    std::string candidate;
    do
        candidate = base + '/' + std::to_string(++last);
    while (find_xref(candidate.c_str()));
    MM_XREF* fixed = find_create_xref(candidate.c_str());
    fixed->sig_ = xref->sig_;
    fixed->frag_ = xref->frag_;
    fixed->network_ = xref->network_;
    xref->sig_ = nullptr;
    xref->frag_ = nullptr;
    xref->network_ = nullptr;
    ++num_fixed_;
    if (xref->table_temporary_)
        ++num_fixed_table_;
    return fixed;
}
