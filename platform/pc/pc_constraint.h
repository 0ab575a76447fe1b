// PC_CONSTRAINT: a frag's packing constraint, as the constraints manager keeps it.
// This stand-in holds only the two answers a frag asks for; the caller sets them.
#pragma once

class PC_CONSTRAINT {
public:
    PC_CONSTRAINT() = default;
    PC_CONSTRAINT(const PC_CONSTRAINT& other) = default;
    PC_CONSTRAINT& operator=(const PC_CONSTRAINT&) = delete;
    virtual ~PC_CONSTRAINT() = default;

    // May the two constrained objects be packed together / must they be?
    bool canCombine(const PC_CONSTRAINT* other, bool strict) const;
    bool mustCombine(const PC_CONSTRAINT* other, bool strict) const;

    void set_can_combine(bool value) { can_combine_ = value; }
    void set_must_combine(bool value) { must_combine_ = value; }

private:
    bool can_combine_ = true;
    bool must_combine_ = false;
};
