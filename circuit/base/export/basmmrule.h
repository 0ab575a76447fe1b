// Simulation rules of a cell model: input rules (values in, values out,
// inputs left unobserved) and output rules (unobserved outputs make inputs
// unobserved), in the library's string form and the dump's token form.
#pragma once

#include <cstddef>
#include <vector>

class MM_FRAG;
class MM_MODEL;
class MM_TOKEN_STREAM;
class UT_STROBJ;

// Input pattern codes: the value codes of the model, then the two sharing codes.
enum : char { MM_PAT_SAME = 4, MM_PAT_OPPOSITE = 5 };

// Output action bits.
enum : char { MM_NEVER_0 = 0x01, MM_NEVER_1 = 0x02, MM_NEVER_Z = 0x04 };

// The state both rule kinds share: the model the rule is being built for, and one redundancy flag
// per input. The destructor is not virtual, so a rule must be deleted through its own derived type
// and not through an MM_RULE pointer.
class MM_RULE {
public:
    explicit MM_RULE(MM_MODEL* model);
    // The deleted copy also makes both derived rules non-copyable and leaves them without a move,
    // so containers have to hold rules by pointer.
    MM_RULE(const MM_RULE&) = delete;
    MM_RULE& operator=(const MM_RULE&) = delete;

    // A rule added to its model is locked and names no model any more.
    MM_MODEL* get_model() const { return model_; }
    // The model pointer doubles as the lock state, so there is no separate flag to keep in step.
    // Code that may meet a locked rule must expect null from get_model.
    signed char is_locked() const { return model_ == nullptr; }
    void lock() { model_ = nullptr; }
    void assert_unlocked() const;

    unsigned short get_num_in() const;
    unsigned short get_num_out() const;
    unsigned short get_in_idx(const char* name) const;
    unsigned short get_out_idx(const char* name) const;

    void set_in_action_redundant(unsigned short i, signed char redundant);
    void set_in_action_redundant(const char* name);
    signed char is_in_action_redundant(unsigned short i) const;

    void read_in_action(unsigned short i, MM_TOKEN_STREAM* ts);
    void write_in_action(unsigned short i, MM_TOKEN_STREAM* ts) const;

protected:
    // The index is unsigned, so a negative argument arrives as a large one (-1 becomes 65535) and
    // a test against size covers both ends.
    static void check_idx(unsigned short i, std::size_t size);

    MM_MODEL* model_;
    // Kept in the base because both kinds of rule act on inputs: either one can leave some of them
    // unobserved.
    std::vector<signed char> in_action_redundant_;
};

class MM_OUT_RULE : public MM_RULE {
public:
    explicit MM_OUT_RULE(MM_MODEL* model);

    void read(const char* text);
    // The model comes in as an argument because a rule already added to its model has dropped its
    // own pointer. The token form below and the match methods take it for the same reason.
    void write(MM_MODEL* model, UT_STROBJ* out) const;
    static MM_OUT_RULE* read(MM_MODEL* model, MM_TOKEN_STREAM* ts);
    void write(MM_MODEL* model, MM_TOKEN_STREAM* ts) const;

    void set_out_pattern_redundant(unsigned short i, signed char redundant);
    void set_out_pattern_redundant(const char* name);
    void set_propagate();
    signed char is_out_pattern_redundant(unsigned short i) const;

    void read_out_pattern(unsigned short i, MM_TOKEN_STREAM* ts);
    void write_out_pattern(unsigned short i, MM_TOKEN_STREAM* ts) const;

    // Needs no frag, unlike match_in_rule: an output rule depends on which outputs are unobserved,
    // not on input values.
    signed char match_out_rule(MM_MODEL* model) const;

private:
    void read_groups(MM_TOKEN_STREAM* ts, unsigned short num_in, unsigned short num_out);
    void write_groups(MM_MODEL* model, MM_TOKEN_STREAM* ts) const;

    std::vector<signed char> out_pattern_redundant_;
};

// Beside the general patterns and actions, the rule carries a buffer or inverter mark with an
// input index, so callers can recognise these simple cases without decoding the patterns.
class MM_IN_RULE : public MM_RULE {
public:
    explicit MM_IN_RULE(MM_MODEL* model);

    void read(const char* text);
    void write(MM_MODEL* model, UT_STROBJ* out) const;
    static MM_IN_RULE* read(MM_MODEL* model, MM_TOKEN_STREAM* ts);
    void write(MM_MODEL* model, MM_TOKEN_STREAM* ts) const;

    void set_in_pattern(unsigned short i, char code);
    void set_shared_idx(unsigned short i, unsigned short other);
    void set_in_pattern_stuck_0(const char* name);
    void set_in_pattern_stuck_1(const char* name);
    void set_in_pattern_stuck_Z(const char* name);
    void set_in_pattern_shared(const char* in_name, const char* other, signed char inverted);
    void set_out_action(unsigned short i, signed char never_0, signed char never_1,
                        signed char never_Z);
    void set_out_action(const char* name, signed char never_0, signed char never_1,
                        signed char never_Z);
    void set_buffer();
    void set_inverter();
    void set_buffer(const char* in_name);
    void set_inverter(const char* in_name);
    void set_constant_0();
    void set_constant_1();
    void set_constant_Z();
    void set_all_outputs_Z();
    void set_sink_source();

    char get_in_pattern(unsigned short i) const;
    unsigned short get_shared_idx(unsigned short i) const;
    char get_out_action(unsigned short i) const;
    signed char is_buffer() const { return is_buffer_; }
    signed char is_inverter() const { return is_inverter_; }
    unsigned short get_bufinv_idx() const { return bufinv_idx_; }
    // These tests take the action byte and not an output index, so one get_out_action result
    // serves all three. For action 0x05 (MM_NEVER_0 | MM_NEVER_Z), is_never_0 and is_never_Z give
    // 1 and is_never_1 gives 0, leaving 1 as the only possible value.
    static signed char is_never_0(char action) { return (action & MM_NEVER_0) != 0; }
    static signed char is_never_1(char action) { return (action & MM_NEVER_1) != 0; }
    static signed char is_never_Z(char action) { return (action & MM_NEVER_Z) != 0; }

    void read_in_pattern(unsigned short i, MM_TOKEN_STREAM* ts);
    void write_in_pattern(MM_MODEL* model, unsigned short i, MM_TOKEN_STREAM* ts) const;
    void read_out_action(unsigned short i, MM_TOKEN_STREAM* ts);
    void write_out_action(unsigned short i, MM_TOKEN_STREAM* ts) const;

    signed char match_in_rule(MM_MODEL* model, MM_FRAG* frag) const;

private:
    void read_groups(MM_TOKEN_STREAM* ts, unsigned short num_in, unsigned short num_out);
    void write_groups(MM_MODEL* model, MM_TOKEN_STREAM* ts) const;
    void set_bufinv_mark(signed char inverter);
    void set_bufinv_by_name(const char* in_name, signed char inverter);
    void set_single_output(char action);

    std::vector<char> in_pattern_;
    // Runs parallel to in_pattern_: entry i is the other input that input i is compared with, and
    // has meaning only beside one of the two sharing codes.
    std::vector<unsigned short> shared_idx_;
    // A mask of MM_NEVER_ bits per output; 0 rules out no value.
    std::vector<char> out_action_;
    signed char is_buffer_ = 0;
    signed char is_inverter_ = 0;
    // Starts at 0, which is also a valid input index, so test is_buffer_ or is_inverter_ before
    // relying on it.
    unsigned short bufinv_idx_ = 0;
};
