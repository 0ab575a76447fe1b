// JSON text read in place: one pass checks the whole syntax (the rules of the
// JSON library the messages come from) and notes where each large container
// ends; values are then read where they lie, without building a tree.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class Qdm_Json {
public:
    enum Kind : std::uint8_t { Null, Bool, Int, Uint, Float, String, Array, Object };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    struct Number {
        Kind kind;
        std::int64_t i = 0;  // Int
        std::uint64_t u = 0; // Uint
        double f = 0.0;      // Float
    };

    struct Member {
        std::string_view key; // decoded
        std::size_t value;    // where the value starts
    };

    // The members of one object in text order; keys with escapes are decoded into
    // the object's own storage.
    class Members {
    public:
        // The first member of that key, or null.
        const Member* find(std::string_view key) const;
        const std::vector<Member>& all() const { return items_; }

    private:
        friend class Qdm_Json;
        std::vector<Member> items_;
        std::deque<std::string> decoded_; // stays in place as it grows
    };

    // The text must end in a NUL (as a std::string's does) and outlive this object.
    explicit Qdm_Json(std::string_view text) : text_(text) {}

    // Checks the whole text; false with the offset of the first fault otherwise.
    // Only a checked text may be read.
    bool check(std::size_t* fault);
    // Where the top value starts.
    std::size_t root() const { return root_; }

    Kind kind(std::size_t pos) const;
    // Whether the value at pos is a number, without reading it.
    bool is_number(std::size_t pos) const {
        return text_[pos] == '-' || (text_[pos] >= '0' && text_[pos] <= '9');
    }
    bool get_bool(std::size_t pos) const { return text_[pos] == 't'; }
    Number get_number(std::size_t pos) const;
    // The decoded text of a string; scratch holds it when it had escapes.
    std::string_view get_string(std::size_t pos, std::string* scratch) const;
    void get_members(std::size_t pos, Members* out) const;
    // The first item of an array and the one after an item; npos past the last.
    std::size_t first_item(std::size_t array) const;
    std::size_t next_item(std::size_t item) const;
    // Where the value at pos ends.
    std::size_t skip(std::size_t pos) const;

    // The JSON pointer of the value at pos ("" for the top value): found by
    // walking down from the top, for messages only.
    std::string pointer_of(std::size_t pos) const;

private:
    std::size_t skip_ws(std::size_t pos) const;
    std::size_t skip_string(std::size_t pos) const;
    bool check_string(std::size_t* pos) const;
    bool check_number(std::size_t* pos) const;

    std::string_view text_;
    std::size_t root_ = 0;
    // Containers of at least a few hundred bytes, by start: where each ends.
    struct Span {
        std::size_t start;
        std::size_t end;
    };
    std::vector<Span> large_;
};
