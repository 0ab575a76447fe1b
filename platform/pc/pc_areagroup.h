// PC_AREA_GROUP: a named region that the constraints of several objects share.
#pragma once

#include <string>

// Reference-counted: the manager that keeps it and every constraint naming it hold
// one reference each, so whichever lets go last frees it.
class PC_AREA_GROUP {
public:
    explicit PC_AREA_GROUP(const char* name) : name_(name) {}
    PC_AREA_GROUP(const PC_AREA_GROUP&) = delete;
    PC_AREA_GROUP& operator=(const PC_AREA_GROUP&) = delete;

    const char* getName() const { return name_.c_str(); }

    void ref() { ++refs_; }
    // Drops one reference; the last one deletes the group.
    void unref() {
        if (--refs_ == 0)
            delete this;
    }

private:
    ~PC_AREA_GROUP() = default;

    std::string name_;
    int refs_ = 0;
};
