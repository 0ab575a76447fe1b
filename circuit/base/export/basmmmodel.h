// Cell models: the library cells frags can be, kept in one process-wide
// registry keyed by interned type name; and the models' delay rules.
#pragma once

#include <cstdint>
#include <vector>

#include "basmmplist.h"
#include "qdm/qdm.h"
#include "ut/ut_hash.h"

class MM_BDD_FUNC;
class MM_FRAG;
class MM_IN_RULE;
class MM_OUT_RULE;
class MM_RULE_NUGGET;
class MM_TOKEN_STREAM;
class MM_DLY_SPEC;
class PM_SPEC;

// Pin value codes shared with the rules: what a pin carries, or a dangle value.
enum : char { MM_VAL_ANY = 0, MM_VAL_0 = 1, MM_VAL_1 = 2, MM_VAL_Z = 3 };

class MM_MODEL {
public:
    MM_MODEL(const char* type, unsigned short num_pins, signed char weak_0, signed char weak_1);
    ~MM_MODEL();
    MM_MODEL(const MM_MODEL&) = delete;
    MM_MODEL& operator=(const MM_MODEL&) = delete;

    // Registry.
    static MM_MODEL* find_model(const char* type);
    static std::int32_t get_num_models();
    static signed char is_reserved_model(const char*) { return 0; }
    // Every registered model, in no particular order (for the dump's listing).
    static void visit_models(UT_HASH::VisitFunc visit, void* data);
    static int model_name_cmpfunc(const void* a, const void* b);

    // ---- the cell-model library
    // Registers a model for every design of the library file that the device
    // personality finds; every failure is fatal.
    static void read_model_library(PM_SPEC* spec, const char* file);
    // Registers the model a library design's top block describes; a null
    // block, or one without TYPE, gives none.
    static void read_model(Qdm_Block* block);

    // Builders, in the order the library reader calls them.
    void set_boot_cycle();
    void set_constant_stopper() { constant_stopper_ = 1; }
    void set_funky_no_trim() { funky_no_trim_ = 1; }
    void add_in_name(const char* name, signed char no_toggle);
    void add_out_name(const char* name, signed char no_toggle);
    void add_bi_pin(const char* in_name, const char* out_name, const char* pin_name,
                    signed char no_toggle);
    void add_notype_pin(const char* in_name, const char* out_name, const char* pin_name,
                        signed char no_toggle);
    void set_dangle_constant(signed char one);
    void set_global_key(const char* key);
    void set_dangle_key(const char* key);
    void set_dangle_tie_key(const char* key);
    void set_dangle_err_key(const char* key);
    void add_in_rule(MM_IN_RULE* rule);
    void add_out_rule(MM_OUT_RULE* rule);
    void add_delay_spec(MM_DLY_SPEC* spec);
    void add_copy_propname(const char* name);
    void set_equiv_func(const char* eqn);

    // Queries.
    signed char names_locked() const { return num_lnm_pins_ == num_pins_; }
    // Whether a library pin has both an input and an output; a model still taking
    // names may yet get one.
    signed char may_have_two_sided_pins() const {
        return !names_locked() || num_in_ + num_out_ > num_lnm_pins_;
    }
    const char* get_type() const { return type_; }
    signed char is_weak_0() const { return weak_0_; }
    signed char is_weak_1() const { return weak_1_; }
    unsigned short get_num_in() const { return num_in_; }
    const char* get_in_name(unsigned short i) const;
    signed char no_toggle_in(unsigned short i) const;
    unsigned short get_in_idx(const char* name) const;
    unsigned short get_num_out() const { return num_out_; }
    const char* get_out_name(unsigned short i) const;
    signed char no_toggle_out(unsigned short i) const;
    unsigned short get_out_idx(const char* name) const;
    unsigned short get_num_lnm_pins() const;
    Qdm_Pin::PIN_DIRECTION get_lnm_pintype(unsigned short i) const;
    const char* get_lnm_pinname(unsigned short i) const;
    unsigned short get_in_pin_lnm_pinidx(unsigned short i) const;
    unsigned short get_out_pin_lnm_pinidx(unsigned short i) const;
    unsigned short get_num_in_rules() const;
    MM_IN_RULE* get_in_rule(unsigned short i) const;
    unsigned short get_num_out_rules() const;
    MM_OUT_RULE* get_out_rule(unsigned short i) const;
    unsigned short get_num_delay_specs() const;
    MM_DLY_SPEC* get_delay_spec(unsigned short i) const;
    std::int32_t get_num_copy_propnames() const;
    void push_copy_propname_iter(PLIST_ITER& iter) const;
    const char* get_first_copy_propname(PLIST_ITER& iter) const;
    const char* get_next_copy_propname(PLIST_ITER& iter) const;
    void pop_copy_propname_iter(PLIST_ITER& iter) const;
    MM_BDD_FUNC* get_equiv_func() const { return equiv_func_; }
    signed char can_boot_cycle() const { return boot_cycle_; }
    signed char constant_stopper() const { return constant_stopper_; }
    signed char funky_no_trim() const { return funky_no_trim_; }
    const char* get_global_key(unsigned short i) const;
    const char* get_dangle_key(unsigned short i) const;
    const char* get_dangle_tie_key(unsigned short i) const;
    const char* get_dangle_err_key(unsigned short i) const;
    signed char is_dangle_constant(unsigned short i, signed char one) const;
    signed char is_dangling(unsigned short i) const;
    signed char can_swap_in_pins(unsigned short i, unsigned short j) const;
    void link_nugget(MM_RULE_NUGGET* nugget);
    void unlink_nugget(MM_RULE_NUGGET* nugget);
    std::int32_t get_num_nuggets() const { return num_nuggets_; }

    // ---- circuit text dump
    // The listing of the models that live rule frags use, each line a comment.
    static void write_models(MM_TOKEN_STREAM* ts);
    void write(MM_TOKEN_STREAM* ts) const;
    void write_in_names(MM_TOKEN_STREAM* ts) const;
    void write_out_names(MM_TOKEN_STREAM* ts) const;
    void write_in_rules(MM_TOKEN_STREAM* ts) const;
    void write_out_rules(MM_TOKEN_STREAM* ts) const;
    // An uncommented listing registers its models; without one nothing is read.
    static void read_models(MM_TOKEN_STREAM* ts);
    // A new registered model from its block, or null when no block follows.
    static MM_MODEL* read(MM_TOKEN_STREAM* ts);

    // Capture of the frag being simulated, and the choice of its rules.
    void record_in_pattern(unsigned short i, char code);
    void record_out_pattern_redundant(unsigned short i, signed char redundant);
    char get_in_pattern(unsigned short i) const;
    signed char is_out_pattern_redundant(unsigned short i) const;
    void capture_in_pins(MM_FRAG* frag);
    void capture_out_pins(MM_FRAG* frag);
    MM_IN_RULE* find_matching_in_rule(MM_FRAG* frag);
    MM_OUT_RULE* find_matching_out_rule(MM_FRAG* frag);

private:
    void add_lnm_pin(const char* name, Qdm_Pin::PIN_DIRECTION type);
    void add_input(const char* name, signed char no_toggle);
    void add_output(const char* name, signed char no_toggle);
    void add_two_sided_pin(const char* in_name, const char* out_name, const char* pin_name,
                           Qdm_Pin::PIN_DIRECTION type, signed char no_toggle);
    unsigned short last_input() const;
    void set_key(std::vector<const char*>& keys, const char* key, const char* setter);
    void check_in(unsigned short i) const;
    void check_out(unsigned short i) const;
    void check_lnm(unsigned short i) const;

    const char* type_;
    signed char weak_0_;
    signed char weak_1_;
    unsigned short num_pins_;
    unsigned short num_lnm_pins_ = 0;
    unsigned short num_in_ = 0;
    unsigned short num_out_ = 0;
    std::vector<const char*> lnm_pinnames_;
    std::vector<Qdm_Pin::PIN_DIRECTION> lnm_pintypes_;
    std::vector<const char*> in_names_;
    std::vector<unsigned short> in_lnm_pinidx_;
    std::vector<signed char> in_no_toggle_;
    std::vector<const char*> out_names_;
    std::vector<unsigned short> out_lnm_pinidx_;
    std::vector<signed char> out_no_toggle_;
    std::vector<char> in_pattern_;
    std::vector<char> dangle_;
    std::vector<signed char> out_pattern_redundant_;
    std::vector<const char*> global_keys_;
    std::vector<const char*> dangle_keys_;
    std::vector<const char*> dangle_tie_keys_;
    std::vector<const char*> dangle_err_keys_;
    std::vector<MM_OUT_RULE*> out_rules_;
    std::vector<MM_IN_RULE*> in_rules_;
    std::vector<MM_DLY_SPEC*> delay_specs_;
    std::int32_t num_nuggets_ = 0;
    PLIST copy_propnames_;
    MM_BDD_FUNC* equiv_func_ = nullptr;
    signed char boot_cycle_ = 0;
    signed char constant_stopper_ = 0;
    signed char funky_no_trim_ = 0;
};

// One pin-to-pin delay of a model: the pins it joins and the delay.
class MM_DLY_SPEC {
public:
    explicit MM_DLY_SPEC(MM_MODEL* model) : model_(model) {}
    MM_DLY_SPEC(const MM_DLY_SPEC&) = delete;
    MM_DLY_SPEC& operator=(const MM_DLY_SPEC&) = delete;

    void read(const char* text);
    void read_pattern(unsigned short pos, MM_TOKEN_STREAM* ts);
    void read_delay_value(MM_TOKEN_STREAM* ts);
    signed char match_delay_spec(unsigned short in_idx, unsigned short out_idx) const;
    MM_MODEL* get_model() const { return model_; }
    double get_delay() const { return delay_; }

private:
    MM_MODEL* model_;
    double delay_ = 0.0;
    // One mark per model input, then one per output; empty until read.
    std::vector<unsigned short> pattern_;
};
