// PC_LOC and PC_RLOC: an absolute and a relative location, parsed from their text.
// docs/constraints.md gives the syntax of both.
#pragma once

#include <string>

// A location a constraint places its object at. Hierarchical when inherited from an
// enclosing block (written HLOC rather than LOC).
class PC_LOC {
public:
    PC_LOC(const char* text, signed char hierarchical) : text_(text), hierarchical_(hierarchical) {}
    PC_LOC(const PC_LOC&) = default;
    PC_LOC& operator=(const PC_LOC&) = delete;
    virtual ~PC_LOC() = default;

    // Whether text is a location: null or malformed gives false.
    static bool is_valid(const char* text);

    const char* getString() const { return text_.c_str(); }
    signed char isHierarchical() const { return hierarchical_; }

private:
    std::string text_;
    signed char hierarchical_;
};

// A location relative to the origin of a macro: R<row>C<column>, optionally with an
// extension after a dot.
class PC_RLOC {
public:
    PC_RLOC(const PC_RLOC&) = default;
    PC_RLOC& operator=(const PC_RLOC&) = delete;
    virtual ~PC_RLOC() = default;

    // A new relative location, or null when text does not parse.
    static PC_RLOC* createRloc(const char* text);
    // The device's extension requirement: 3 means a relative location needs one.
    static int getExtType() { return ext_type_; }
    static void set_ext_type(int ext_type) { ext_type_ = ext_type; }

    const char* getString() const { return text_.c_str(); }
    bool has_extension() const { return has_extension_; }

private:
    PC_RLOC(const char* text, bool has_extension) : text_(text), has_extension_(has_extension) {}

    static int ext_type_;
    std::string text_;
    bool has_extension_;
};
