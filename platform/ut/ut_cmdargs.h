// The host's command-line switches as the commands read them: a switch is a
// word "-" followed by a letter, and the words after it, up to the next
// switch, are its arguments. A switch may be given more than once.
#pragma once

#include <string>
#include <vector>

class UT_CMDSWINFO {
public:
    explicit UT_CMDSWINFO(const char* name) : name_(name) {}

    const char* get_name() const { return name_.c_str(); }
    int get_argcount() const { return static_cast<int>(args_.size()); }
    // The argument as a number; 0 when it is missing or not a whole number in range.
    short getargnum(int i) const;
    // The argument's text, or null when it is missing.
    const char* getargtxt(int i) const;

    void add_arg(const char* text) { args_.emplace_back(text); }

private:
    std::string name_;
    std::vector<std::string> args_;
};

class UT_CMDARGS {
public:
    UT_CMDARGS() = default;
    // Reads the words; a word before the first switch belongs to no switch and is dropped.
    UT_CMDARGS(int argc, const char* const* argv);

    static bool is_switch(const char* word);
    // Starts a new occurrence of a switch; later add_arg calls give it arguments.
    void add_switch(const char* name);
    void add_arg(const char* text);

    bool findsw(const char* name) const { return getsw(name, 0) != nullptr; }
    // The given occurrence (from 0) of a switch, or null.
    const UT_CMDSWINFO* getsw(const char* name, int occurrence) const;

private:
    std::vector<UT_CMDSWINFO> switches_;
};
