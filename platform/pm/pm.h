// Device personality stand-in: device-data file lookup, the part table and
// device modules (shared objects named kordev_<family>.so).
#pragma once

#include <list>
#include <string>

// How a part name binds to a device; kept as given.
using PM_PARTNAME_BINDING = int;

// A device part record: finds device-data files in the directories of
// KOR_DEVICE_PATH (colon-separated), then the project's data folder, then
// the current folder.
class PM_SPEC {
public:
    PM_SPEC(const char* part, PM_PARTNAME_BINDING binding);
    virtual ~PM_SPEC() = default;
    PM_SPEC(const PM_SPEC&) = delete;
    PM_SPEC& operator=(const PM_SPEC&) = delete;

    // Full path of the first existing file of that name, or null. The path
    // stays valid while this object lives.
    const char* find_file(int kind, const char* name, int flags, int level);

    // The part as the part table spells it, and its family; null when unknown.
    const char* get_part() const { return part_.empty() ? nullptr : part_.c_str(); }
    const char* get_family() const { return family_.empty() ? nullptr : family_.c_str(); }

protected:
    std::string part_;
    std::string family_;

private:
    std::list<std::string> paths_;
};

// The part information of a run: the part looked up, ignoring case, in the
// device-data file "parts.lst" (lines "PART FAMILY", "#" starts a comment).
class PM_PIC : public PM_SPEC {
public:
    PM_PIC(const char* part, int flags, PM_PARTNAME_BINDING binding);
};

// A key for a device-data file; it records what it was made with.
class PM_DEVKEY {
public:
    PM_DEVKEY(const char* file, PM_PIC* pic, signed char a, signed char b, signed char c);

    const char* get_file() const { return file_.c_str(); }
    // The file's full path, or null when no such file exists.
    const char* get_path() const { return path_.empty() ? nullptr : path_.c_str(); }
    PM_PIC* get_pic() const { return pic_; }

private:
    std::string file_;
    std::string path_;
    PM_PIC* pic_;
    signed char flags_[3];
};

// Loads the device module of a part record's family. A module stays
// resident once loaded, since objects made by its code outlive the loader.
class PM_DLM {
public:
    explicit PM_DLM(PM_SPEC* spec);
    ~PM_DLM();
    PM_DLM(const PM_DLM&) = delete;
    PM_DLM& operator=(const PM_DLM&) = delete;

    bool is_loaded() const { return handle_ != nullptr; }
    // The address of an entry point of the module, or null.
    void* get_ventrypoint(const char* name, PM_DEVKEY* key);

private:
    void* handle_ = nullptr;
};
