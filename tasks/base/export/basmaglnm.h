// The record of the guide designs used in a run: one record per guide file,
// holding the guide's physical blocks, for the guide report.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ut/ut_darray.h"

class Qdh_MapCorr;
class Qdh_PrimDesign;
class Qdm_Block;

// One physical block of a guide: its name, its "TYPE", the type of the first
// logical block of an FMDECOMP group, and the names of the nets on its pins.
class MA_GUIDE_LNMBLK {
public:
    // A block without "TYPE" is fatal. The correlation may be null.
    MA_GUIDE_LNMBLK(Qdm_Block* block, Qdh_MapCorr* corr);

    const char* get_name() const { return name_.c_str(); }
    const char* get_type() const { return type_.c_str(); }
    // Null unless the block is an FMDECOMP group with a correlated member.
    const char* get_orig_type() const { return orig_type_ ? orig_type_->c_str() : nullptr; }
    // Nets on input pins, then on every other pin, each in pin order.
    std::int32_t get_num_input_names() const { return static_cast<std::int32_t>(inputs_.size()); }
    std::int32_t get_num_output_names() const { return static_cast<std::int32_t>(outputs_.size()); }
    const char* get_input_name(std::int32_t i) const { return name_at(inputs_, i); }
    const char* get_output_name(std::int32_t i) const { return name_at(outputs_, i); }

    // The "TYPE" of the first logical member of an FMDECOMP group's
    // correlation block; nothing for any other block or without a member.
    static std::optional<std::string> make_orig_type(Qdm_Block* block, Qdh_MapCorr* corr);

private:
    static const char* name_at(const std::vector<std::string>& names, std::int32_t i) {
        UT_ASSERT(i >= 0 && i < static_cast<std::int32_t>(names.size()));
        return names[static_cast<std::size_t>(i)].c_str();
    }

    std::string name_;
    std::string type_;
    std::optional<std::string> orig_type_;
    std::vector<std::string> inputs_;
    std::vector<std::string> outputs_;
};

using DARRAY_MA_GUIDE_LNMBLKPTR = UT_DARRAY<MA_GUIDE_LNMBLK*>;

// One guide design: the name of its physical root and its block records.
class MA_GUIDE_LNMINFO {
public:
    explicit MA_GUIDE_LNMINFO(const char* name) : name_(name), blocks_(256) {}
    ~MA_GUIDE_LNMINFO();
    MA_GUIDE_LNMINFO(const MA_GUIDE_LNMINFO&) = delete;
    MA_GUIDE_LNMINFO& operator=(const MA_GUIDE_LNMINFO&) = delete;

    const char* get_name() const { return name_.c_str(); }
    std::int32_t get_num_blocks() const { return blocks_.get_count(); }
    MA_GUIDE_LNMBLK* get_block(std::int32_t i) const { return blocks_.get(i); }
    // Takes ownership.
    void add_block(MA_GUIDE_LNMBLK* block) { blocks_.append(block); }

private:
    std::string name_;
    DARRAY_MA_GUIDE_LNMBLKPTR blocks_;
};

using DARRAY_MA_GUIDE_LNMINFOPTR = UT_DARRAY<MA_GUIDE_LNMINFO*>;

// The records of every guide file of the process, in the order the files were
// processed; never emptied.
class MA_GUIDE_LNM_LISTOBJ {
public:
    static MA_GUIDE_LNM_LISTOBJ* Instance();

    // Records the guide's physical view, as it is before guiding changes anything.
    void add_guide_lnminfo(Qdh_PrimDesign* guide);
    int get_num_guide_lnminfo() const { return infos_->get_count(); }
    // The caller keeps i in range.
    MA_GUIDE_LNMINFO* get_guide_lnminfo(int i) const { return infos_->get(i); }

    // The record of a guide: the children of the root of its "FRAGCOVERED"
    // view, trashcans and timing blocks left out, ordinary groups opened.
    static MA_GUIDE_LNMINFO* create_lnminfo(Qdh_PrimDesign* guide);

private:
    MA_GUIDE_LNM_LISTOBJ() : infos_(new DARRAY_MA_GUIDE_LNMINFOPTR(10)) {}

    static MA_GUIDE_LNM_LISTOBJ* instance_;
    DARRAY_MA_GUIDE_LNMINFOPTR* infos_;
};
