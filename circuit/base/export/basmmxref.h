// The name table of a circuit: one record per name, shared by the signal, the
// frag and the logical network of that name. Names that were taken at import
// get temporary names (with a blank), later fixed into unique permanent ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "port/port_string.h"

class MM_SIG;
class MM_FRAG;
class Qdh_PrimNetwork;

// The name itself when is_taken refuses it not, else the first of "<name>/1",
// "<name>/2" ... that it accepts: the suffix the circuit gives a name already in use.
template <class TAKEN> std::string first_free_name(const std::string& name, TAKEN is_taken) {
    std::string candidate = name;
    // A 32-bit counter: the names cannot run out.
    for (std::int32_t n = 1; is_taken(candidate.c_str()); ++n)
        candidate = name + '/' + std::to_string(n);
    return candidate;
}

class MM_XREF {
public:
    MM_XREF(const MM_XREF&) = delete;
    MM_XREF& operator=(const MM_XREF&) = delete;

    const char* get_name() const { return name_.get_text(); }
    MM_SIG* get_sig() const { return sig_; }
    void set_sig(MM_SIG* sig) { sig_ = sig; }
    MM_FRAG* get_frag() const { return frag_; }
    void set_frag(MM_FRAG* frag) { frag_ = frag; }
    Qdh_PrimNetwork* get_network() const { return network_; }
    void set_network(Qdh_PrimNetwork* network) { network_ = network; }
    // True for a temporary name made by the table itself.
    bool is_table_temporary() const { return table_temporary_; }

private:
    friend class MM_XREF_CACHE;
    friend class MM_XREF_REAPER;

    explicit MM_XREF(const char* name) : name_(name) {}
    ~MM_XREF() = default;

    Port_String name_;
    MM_SIG* sig_ = nullptr;
    MM_FRAG* frag_ = nullptr;
    Qdh_PrimNetwork* network_ = nullptr;
    bool table_temporary_ = false;
};

// The only way a record is destroyed.
class MM_XREF_REAPER {
public:
    void delete_xref(MM_XREF* xref) { delete xref; }
};

class MM_XREF_CACHE {
public:
    MM_XREF_CACHE() = default;
    // Destroys every record, never the signals or frags they name.
    ~MM_XREF_CACHE();
    MM_XREF_CACHE(const MM_XREF_CACHE&) = delete;
    MM_XREF_CACHE& operator=(const MM_XREF_CACHE&) = delete;

    MM_XREF* find_xref(const char* name);
    MM_XREF* find_create_xref(const char* name);
    // A new record with the next temporary name "< n >".
    MM_XREF* create_deferred_xref();
    // The record that replaces xref, which keeps its temporary name but loses its owners;
    // xref itself when its name is not temporary. The caller hands the result to the owners.
    MM_XREF* fix_deferred_xref(MM_XREF* xref);

    std::int32_t get_num_items() const { return static_cast<std::int32_t>(records_.size()); }
    std::int32_t get_num_deferred() const { return num_deferred_; }
    // Every fixed name, temporary names from the design included.
    std::int32_t get_num_fixed() const { return num_fixed_; }
    // Only the fixed names that create_deferred_xref made.
    std::int32_t get_num_fixed_table_temporaries() const { return num_fixed_table_; }

private:
    const char* get_base_name(const MM_XREF* xref) const;

    // Records leave only with the table: numbering of fixed names relies on it.
    std::vector<MM_XREF*> records_;                          // in the order made
    std::unordered_map<std::string_view, MM_XREF*> by_name_; // keyed by each record's own name

    std::int32_t num_deferred_ = 0;
    std::int32_t num_fixed_ = 0;
    std::int32_t num_fixed_table_ = 0;
    // Per base name, the last number given to it: every smaller one is taken for good.
    std::unordered_map<std::string, std::int32_t> last_suffix_;
};
