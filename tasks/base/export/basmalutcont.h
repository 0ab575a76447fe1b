// User LUT maps: a container gathers the frags one map (a phantom frag of pm
// type HMAP, FMAP, F5MAP or F6MAP) encloses, checks that they form one legal
// LUT cone, repairs a broken map by trimming and compacting, and packs a valid
// one into the LUT at its output.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "basmadarray.h"

class MM_CCT;
class MM_FRAG;
class MM_SIG;
class PC_CONSTRAINT;

// The map's messages; device modules issue them too.
extern const char* LUTMAP_STR01;
extern const char* LUTMAP_STR02;
extern const char* LUTMAP_STR03;
extern const char* LUTMAP_STR04;
extern const char* LUTMAP_STR05;
extern const char* LUTMAP_STR06;
extern const char* LUTMAP_STR07;
extern const char* LUTMAP_STR08;
extern const char* LUTMAP_STR09;
extern const char* LUTMAP_STR10;
extern const char* LUTMAP_STR11;
extern const char* LUTMAP_STR12;
extern const char* LUTMAP_STR13;
extern const char* LUTMAP_STR14;
extern const char* LUTMAP_STR15;
extern const char* LUTMAP_STR16;
extern const char* LUTMAP_STR17;

class MM_LUTMAP_CONTAINER {
public:
    // Gathers the map of the phantom; a null phantom is an internal problem.
    explicit MM_LUTMAP_CONTAINER(MM_FRAG* phantom);
    MM_LUTMAP_CONTAINER(const MM_LUTMAP_CONTAINER&) = delete;
    MM_LUTMAP_CONTAINER& operator=(const MM_LUTMAP_CONTAINER&) = delete;

    // Collapses the enclosed LUTs into the root and removes the phantom; true
    // when the map became one LUT or enclosed nothing.
    virtual bool pack_lutmap_frags(MM_CCT* cct);
    virtual ~MM_LUTMAP_CONTAINER();

    // ---- checks (as_error: errors instead of warnings; quiet: no message)
    bool verify_lutmap(signed char as_error, signed char quiet);
    bool verify_lutmap_frags(signed char as_error, signed char quiet, signed char strict);
    bool verify_lutmap_constraints(signed char as_error, signed char quiet);
    bool has_comb_feedback();
    bool is_sig_external(MM_SIG* sig);

    // The phantom lets go of the signal, which another map's packing removes: its
    // pins on it are disconnected and the signal is no input of the map any more.
    void release_input(MM_CCT* cct, MM_SIG* sig);

    // ---- repair
    bool try_to_fix(MM_CCT* cct);
    // When an enclosed frag no longer exists, searches and verifies the map
    // again (errors) and keeps the outcome as the valid flag; true otherwise.
    bool refresh(MM_CCT* cct);

    // ---- discovery and sets; each returned list is shared and valid until the next call
    void find_lutmap_frags();
    bool lutmap_covers_frag(MM_FRAG* frag, unsigned int depth);
    DARRAY_SIGS* get_fanin_sigs();
    DARRAY_SIGS* get_fanout_sigs();
    // The frags of other's list, in its order, that this map encloses too.
    DARRAY_FRAGS* get_overlap(MM_LUTMAP_CONTAINER* other);

    // ---- accessors
    bool is_lutmap_frag(MM_FRAG* frag) const;
    bool is_visited(MM_FRAG* frag) const;
    bool is_lutmap_input(MM_SIG* sig) const;
    bool is_lutmap_sig(MM_SIG* sig) const;
    unsigned short num_lutmap_inputs() const;
    void set_pack_constraint(PC_CONSTRAINT* constraint);
    void dump_map(char*) {}
    bool is_valid() const { return valid_; }
    void set_valid(bool valid) { valid_ = valid; }
    bool is_closed() const { return closed_; }
    MM_FRAG* get_phantom() const { return phantom_; }
    std::int32_t get_num_frags() const { return frags_ ? frags_->get_count() : 0; }
    MM_FRAG* get_frag(std::int32_t i) const { return frags_->get(i); }
    // The map's report text: the phantom's, or "NO_LUTMAP" without one.
    const char* get_map_text() const;
    // The map's kind by its input count and its phantom's name: "FMAP 'm'".
    const char* get_kind_text() const;

private:
    struct FRAME;

    void clear_frags();
    void enclose(MM_FRAG* frag);
    void rediscover();
    bool is_live(MM_CCT* cct, std::int32_t i) const;
    bool all_live(MM_CCT* cct) const;
    void check_fanin_count(signed char as_error, signed char quiet, bool& ok);
    void check_fanout(signed char as_error, signed char quiet, bool& ok);
    void check_frag_kinds(signed char as_error, signed char quiet, bool& ok);
    void check_closed(signed char strict, signed char quiet, bool& ok);
    void merge_duplicate_loads(MM_CCT* cct, MM_FRAG* frag);
    void pack_root(MM_CCT* cct, MM_FRAG* root);

    unsigned short num_inputs_ = 0;
    bool valid_ = false;
    DARRAY_FRAGS* frags_ = nullptr;
    DARRAY_SIGS* input_sigs_ = nullptr;
    MM_SIG* output_ = nullptr;
    MM_FRAG* phantom_ = nullptr;
    bool closed_ = true;
    std::int32_t num_found_ = 0;
    DARRAY_FRAGS visited_{5};
    // Beside the lists: each enclosed frag's tag (its liveness) and position,
    // the visited frags and the input signals, for constant-time membership.
    std::vector<std::int32_t> frag_tags_;
    std::unordered_map<const MM_FRAG*, std::int32_t> frag_pos_;
    std::unordered_set<const MM_FRAG*> visited_set_;
    std::unordered_set<const MM_SIG*> input_set_;
};

// Whether the frag is a user LUT map: its pm type is HMAP, FMAP, F5MAP or F6MAP
// (case aside).
bool frag_is_lutmap(MM_FRAG* frag);

// Marks every pin of a packed CLOSED map's LUT so that later stages keep them
// as LUT boundaries (VOR_MAP_PUSH_BUF_CLOSED_MAP and
// VOR_MAP_PUSH_BUFINV_CLOSED_MAP, read once, let buffers or inverters cross).
void close_lut_pins(MM_FRAG* frag);
