// PC_CONSTRAINT: a frag's packing constraint, as the constraints manager keeps it.
// docs/constraints.md gives the rules of canCombine and mustCombine.
#pragma once

#include <memory>
#include <optional>
#include <string>

class PC_AREA_GROUP;
class PC_LOC;
class PC_RLOC;

class PC_CONSTRAINT {
public:
    PC_CONSTRAINT();
    // Copies the location and relative location, shares the area group.
    PC_CONSTRAINT(const PC_CONSTRAINT& other);
    PC_CONSTRAINT& operator=(const PC_CONSTRAINT&) = delete;
    virtual ~PC_CONSTRAINT();

    // May the two constrained objects be packed together / must they be?
    bool canCombine(const PC_CONSTRAINT* other, bool strict) const;
    bool mustCombine(const PC_CONSTRAINT* other, bool strict) const;

    // The strings are copied; null clears.
    void setBlkname(const char* name) { blkname_ = copy(name); }
    void setXBlkname(const char* name) { xblkname_ = copy(name); }
    void setMacroname(const char* name) { macroname_ = copy(name); }
    // The constraint takes ownership.
    void setLoc(PC_LOC* loc);
    void setRloc(PC_RLOC* rloc);
    // Shared with the manager and every other constraint naming the group.
    void setAreaGroup(PC_AREA_GROUP* group);

    const char* getBlkname() const { return text(blkname_); }
    const char* getXBlkname() const { return text(xblkname_); }
    const char* getMacroname() const { return text(macroname_); }
    PC_LOC* getLoc() const { return loc_.get(); }
    PC_RLOC* getRloc() const { return rloc_.get(); }
    PC_AREA_GROUP* getAreaGroup() const { return area_group_; }
    // Nonzero for the constraint of a modular-design cell; only tests set it.
    int getModularCellType() const { return modular_cell_type_; }

    // Tests fix an answer here; it overrides the rules.
    void set_can_combine(bool value) { can_combine_ = value; }
    void set_must_combine(bool value) { must_combine_ = value; }
    void set_modular_cell_type(int type) { modular_cell_type_ = type; }

private:
    // A copied string, or none.
    struct Text {
        std::string value;
        bool set = false;
    };
    static Text copy(const char* s) { return s ? Text{s, true} : Text(); }
    static const char* text(const Text& t) { return t.set ? t.value.c_str() : nullptr; }

    Text blkname_;
    Text xblkname_;
    Text macroname_;
    std::unique_ptr<PC_LOC> loc_;
    std::unique_ptr<PC_RLOC> rloc_;
    PC_AREA_GROUP* area_group_ = nullptr;
    int modular_cell_type_ = 0;
    std::optional<bool> can_combine_;
    std::optional<bool> must_combine_;
};
