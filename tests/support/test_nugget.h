// The frag kind of the tests: its type name, known pins, toggle answers and model
// type are the caller's.
#pragma once

#include <string>
#include <vector>

#include "basmmfragnug.h"
#include "basmmtype.h"

// A frag kind whose type name, known pins, toggle answers and model type the test chooses.
class TEST_NUGGET : public MM_FRAG_NUGGET {
public:
    TEST_NUGGET(const char* type, std::vector<std::string> ins, std::vector<std::string> outs,
                signed char absorbs_toggle = 0, const char* model = "TEST")
        : MM_FRAG_NUGGET(0, 0), type_(MM_TYPE_CACHE::find_create_type(type)),
          model_(MM_TYPE_CACHE::find_create_type(model)), ins_(std::move(ins)),
          outs_(std::move(outs)), absorbs_(absorbs_toggle) {}

    const char* get_nugget_type() const override { return type_; }
    const char* get_model_type() const override { return model_; }
    unsigned short get_num_known_in_pins() const override { return count(ins_); }
    unsigned short get_num_known_out_pins() const override { return count(outs_); }
    const char* get_known_in_pin_name(unsigned short i) const override { return ins_[i].c_str(); }
    const char* get_known_out_pin_name(unsigned short i) const override { return outs_[i].c_str(); }
    signed char toggle_in_pin(unsigned short) override { return absorbs_; }
    signed char toggle_out_pin(unsigned short) override { return absorbs_; }
    void write(MM_TOKEN_STREAM*) override {}

private:
    static unsigned short count(const std::vector<std::string>& v) {
        return static_cast<unsigned short>(v.size());
    }
    const char* type_;
    const char* model_;
    std::vector<std::string> ins_;
    std::vector<std::string> outs_;
    signed char absorbs_;
};
