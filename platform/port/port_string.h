// An owned, counted copy of a text.
#pragma once

#include <cstddef>
#include <string>

class Port_String {
public:
    Port_String() = default;
    // A null text gives the empty text.
    explicit Port_String(const char* text) : text_(text ? text : "") {}
    Port_String(const char* text, std::size_t length)
        : text_(text ? text : "", text ? length : 0) {}

    const char* get_text() const { return text_.c_str(); }
    std::size_t get_length() const { return text_.size(); }
    void set_text(const char* text) { text_ = text ? text : ""; }

private:
    std::string text_;
};
