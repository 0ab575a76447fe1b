// The graph of the logical gates behind a decomposed look-up table: gates,
// leaves for the bound and free frag inputs and for nets entering the cone, and
// the path counts that locate the cut between the bound and the free inputs.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "basmmplist.h"

class MM_FRAG;
class Qdh_PrimBlock;
class Qdm_Network;
class Qdm_Signal;

// Path counts stop here: a cone with this many paths through a node is not cut.
constexpr std::int64_t MM_DECOMP_PATH_LIMIT = std::int64_t{1} << 31;

enum MM_DECOMP_NODE_TYPE : std::int32_t {
    DECOMP_GATE = 0,  // a gate of the cone, not yet counted
    DECOMP_BUSY = 1,  // a gate being counted, or one whose block has been moved
    DECOMP_DONE = 2,  // a counted gate
    DECOMP_BOUND = 3, // leaf: a logical input pin correlated to an input of the bound frag
    DECOMP_FREE = 4,  // leaf: a logical input pin correlated to an input of the free frag
    DECOMP_NET = 5    // leaf: a net entering the cone from elsewhere
};

class MM_DECOMP_NODE {
public:
    // A gate takes the net of its block's output pin; a net leaf the given signal's net.
    MM_DECOMP_NODE(MM_DECOMP_NODE_TYPE type, Qdh_PrimBlock* blk, Qdm_Signal* sig);
    MM_DECOMP_NODE(const MM_DECOMP_NODE&) = delete;
    MM_DECOMP_NODE& operator=(const MM_DECOMP_NODE&) = delete;

    MM_DECOMP_NODE_TYPE get_type() const { return type_; }
    void set_type(MM_DECOMP_NODE_TYPE type) { type_ = type; }
    Qdh_PrimBlock* get_logblk() const { return logblk_; }
    Qdm_Network* get_lognet() const { return lognet_; }

    // Path counts are 64-bit so that sums and products on reconvergent cones stay defined.
    std::int64_t get_bound_paths() const { return bound_paths_; }
    void set_bound_paths(std::int64_t n) { bound_paths_ = n; }
    std::int64_t get_free_paths() const { return free_paths_; }
    void set_free_paths(std::int64_t n) { free_paths_ = n; }
    std::int64_t get_out_paths() const { return out_paths_; }
    // Adds, stopping at MM_DECOMP_PATH_LIMIT.
    void add_out_paths(std::int64_t n);
    std::int32_t get_fanout() const { return fanout_; }
    void incr_fanout() { ++fanout_; }
    void decr_fanout() { --fanout_; }
    signed char get_val() const { return val_; }
    void set_val(signed char val) { val_ = val != 0; }

    unsigned short get_num_fanin() const;
    MM_DECOMP_NODE* get_fanin_node(unsigned short i) const;
    void add_fanin_node(MM_DECOMP_NODE* node);
    bool is_fanin(const MM_DECOMP_NODE* node) const;

private:
    MM_DECOMP_NODE_TYPE type_;
    Qdh_PrimBlock* logblk_;
    Qdm_Network* lognet_ = nullptr;
    std::int64_t bound_paths_;
    std::int64_t free_paths_;
    std::int64_t out_paths_ = 0;
    std::int32_t fanout_ = 0;
    signed char val_ = 0;
    PLIST fanins_;
};

class MM_DECOMP_GRAPH {
public:
    MM_DECOMP_GRAPH();
    ~MM_DECOMP_GRAPH();
    MM_DECOMP_GRAPH(const MM_DECOMP_GRAPH&) = delete;
    MM_DECOMP_GRAPH& operator=(const MM_DECOMP_GRAPH&) = delete;

    std::int32_t get_num_nodes() const;
    MM_DECOMP_NODE* get_node(std::int32_t i) const;
    MM_DECOMP_NODE* add_node(MM_DECOMP_NODE_TYPE type, Qdh_PrimBlock* blk, Qdm_Signal* sig);
    // The first node, in creation order, on the signal's net; null for a null signal.
    MM_DECOMP_NODE* find_node(Qdm_Signal* sig) const;

    // The gate whose output the free frag's output stands for; null when the free
    // frag's blocks are not all simple gates, or when no block or two drive it.
    MM_DECOMP_NODE* build_graf(MM_FRAG* bound, MM_FRAG* free);
    void count_in_paths(MM_DECOMP_NODE* root);
    // Called once with the root, after count_in_paths.
    void count_out_paths(MM_DECOMP_NODE* root);
    // The node that every bound path passes through, or null.
    MM_DECOMP_NODE* find_cut_node(MM_DECOMP_NODE* node, std::int64_t total) const;
    MM_DECOMP_NODE* find_cut_load(MM_DECOMP_NODE* node) const;
    // Some count left the signed 32-bit range: the cone is too reconvergent to cut.
    bool is_overflow() const { return overflow_; }
    // The value of a net leaf with every bound input 0: that of a bound leaf on the same
    // net when there is one (the table merged the two pins), else fallback.
    signed char get_net_val(const Qdm_Network* net, signed char fallback) const;

private:
    void finish_gate(MM_DECOMP_NODE* node);
    void note_count(std::int64_t n) { overflow_ = overflow_ || n >= MM_DECOMP_PATH_LIMIT; }

    PLIST nodes_;
    // The first node made on each net, so that find_node does not scan.
    std::unordered_map<const Qdm_Network*, MM_DECOMP_NODE*> first_on_net_;
    // The value of each net a bound leaf reads, with every bound input 0.
    std::unordered_map<const Qdm_Network*, signed char> bound_net_val_;
    bool overflow_ = false;
};
