// Guided mapping as device modules see it: the guide modes, the property of
// guided frags, and how a guide word names its guide LNM file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class UT_STREAM;

// The mode travels as the pointer itself: a mode is EXACT or LEVERAGE when it
// is the current value of that variable, whatever its text.
extern const char* MA_GUIDE_MODE_EXACT;
extern const char* MA_GUIDE_MODE_LEVERAGE;
// Offered to device modules; the libraries themselves never read it.
extern const char* MA_GUIDE_PROP_WAS_GUIDED;

// The guide LNM file a guide word names: the word without the extension of its
// last path component, followed by ".lnm".
std::string ma_guide_lnm_name(std::string_view word);

// Hands the LNM file name of every word of a guide list to the action, in list
// order. A word is a maximal run of non-blank bytes, of any length.
void ma_for_each_guide_lnm(UT_STREAM* list, const std::function<void(const std::string&)>& action);
