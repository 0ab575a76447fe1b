// User LUT-map containers: discovery of the enclosed cone, its checks, repair
// and packing.
//
// Circuit operations used: MM_CCT::can_trim_frag, trim_frag, compact_lut,
// collapse_lut, remove_phantom, copy_orig_blk_from_phantom, find_frag_by_tag;
// MM_FRAG pins, marks, pack constraint and annotation; MM_ANNO::add_logblk; MM_SIG
// drivers and loads.
#include "basmalutcont.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <string>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "pc/pc_constraint.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"
#include "ut/ut_strobj.h"
#include "ut/vorform.h"

// Finds the logic that a map symbol, the phantom frag, encloses, then checks it, repairs it and
// packs it into one LUT. Construction walks back from the single driver of the map's output
// towards its input signals and stores the covered frags in post-order with the root last; the
// feedback test and the packing depend on that order. Stored tags let repair and packing notice
// frags that have left the circuit since, and search again. Packing collapses the frags into the
// root and then removes the phantom, so a container can be packed only once.
static const char KOR_UNIT[] = "basmalutcont";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmalutcont_msg_init;

// These texts are used directly as formats, so the number, order and types of their fields must
// match the arguments at each call. LUTMAP_STR02, for instance, takes a text and then an int.
const char* LUTMAP_STR01 = "The output signal for the %s does not exist in the design.\n";
const char* LUTMAP_STR02 =
    "Logic enclosed by %s has too many inputs.  Up to %d inputs are allowed.\n";
const char* LUTMAP_STR03 =
    "Signal '%s' in %s is not the MAP output but drives logic outside the MAP.\n";
const char* LUTMAP_STR04 = "Internal signals in %s drive logic outside the MAP:\n%s";
const char* LUTMAP_STR05 = "%s is not a valid type to be enclosed by %s.\n";
const char* LUTMAP_STR06 = "Signal '%s' needs to be specified on CLOSED %s.\n";
const char* LUTMAP_STR07 = "Signal '%s' is specified on CLOSED %s but is not a boundary signal "
                           "on the logic contained within the MAP.\n";
const char* LUTMAP_STR08 =
    "The macro name '%s' found on %s doesn't match the macro name '%s' found on enclosing %s. "
    "The source is probably another enclosing MAP component.\n";
const char* LUTMAP_STR09 =
    "The RLOC property '%s' found on %s doesn't match the RLOC property '%s' found on "
    "enclosing %s.  The source is probably another enclosing MAP component.\n";
const char* LUTMAP_STR10 = "Net '%s' has a NOMERGE property and is internal to %s.\n";
const char* LUTMAP_STR11 = "Guide constraint conflict: Net '%s' is external to a guide lut but "
                           "is internal to usermap %s.\n";
const char* LUTMAP_STR12 =
    "Guide constraint conflict: The macro name '%s' found on %s doesn't match the macro name "
    "'%s' found on enclosing guide lut %s. The source is probably a conflicting user MAP "
    "component.\n";
const char* LUTMAP_STR13 =
    "Guide constraint conflict: The RLOC property '%s' found on %s doesn't match the RLOC "
    "property '%s' found on enclosing guide lut %s.  The source is probably a conflicting user "
    "MAP component.\n";
const char* LUTMAP_STR14 = "Guide constraint conflict: Net '%s' has a user NOMERGE property and "
                           "is internal to guide lut %s.\n";
const char* LUTMAP_STR15 = "The logic contained within %s has a combinational feedback loop.\n";
const char* LUTMAP_STR16 = "The %s has no enclosed logic and will be ignored.\n";
const char* LUTMAP_STR17 =
    "All the logic for %s (output signal=%s) has been removed! This may be caused by key logic "
    "being trimmed.  Please consult the Removed Logic section of this report to see if this is "
    "the case.\n";

namespace {

// The checks' messages: an error when as_error is set, else a warning.
void issue_error_or_warning(signed char as_error, const char* fmt, ...) PORT_PRINTF(2, 3);
void issue_error_or_warning(signed char as_error, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // The message is formatted once here and then passed on through "%s", so a percent sign in a
    // signal or frag name is not read as a format field.
    const std::string text = vformat(fmt, args);
    va_end(args);
    if (as_error)
        KOR_MSG->issueError("%s", text.c_str());
    else
        KOR_MSG->issueWarning("%s", text.c_str());
}

// The frag driving the signal when it has exactly one driver, else null.
MM_FRAG* single_driver(MM_SIG* sig) {
    MM_PIN* pin = sig ? sig->get_single_drive_pin() : nullptr;
    return pin ? pin->get_frag() : nullptr;
}

MM_SIG* single_out_sig(MM_FRAG* frag) {
    // The frag must have a single output pin, which is used without a test. The signal may be
    // null, and callers test for that.
    return frag->get_single_out_pin()->get_sig();
}

int sigcompare(const void* a, const void* b) {
    return UT_STR::ICompare(static_cast<const MM_SIG*>(a)->get_name(),
                            static_cast<const MM_SIG*>(b)->get_name());
}

// A set of signals by name without regard to case: the first signal of a name
// stays; the list comes out sorted by sigcompare.
class SIG_SET {
public:
    void add(MM_SIG* sig) {
        std::string key = sig->get_name();
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values, which bytes above 127 can be.
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The insert reports true only for a new name: after "Net1", a signal "NET1" is dropped
        // and does not count as a second input.
        if (names_.insert(std::move(key)).second)
            sigs_.push_back(sig);
    }
    void fill(DARRAY_SIGS* list) {
        // Sorting by name makes the order of messages independent of the order in which the frags
        // were walked.
        std::sort(sigs_.begin(), sigs_.end(),
                  [](const MM_SIG* a, const MM_SIG* b) { return sigcompare(a, b) < 0; });
        list->remove_all();
        for (MM_SIG* sig : sigs_)
            list->append(sig);
    }

private:
    std::unordered_set<std::string> names_;
    std::vector<MM_SIG*> sigs_;
};

bool list_holds(DARRAY_SIGS* list, MM_SIG* sig) {
    // Compares addresses, whereas SIG_SET compares names.
    for (std::int32_t i = 0; i < list->get_count(); ++i)
        if (list->get(i) == sig)
            return true;
    return false;
}

const char* map_type_name(unsigned short num_inputs) {
    switch (num_inputs) {
    case 3:
        return "HMAP";
    case 4:
        return "FMAP";
    case 5:
        return "F5MAP";
    case 6:
        return "F6MAP";
    default:
        return "UNDEFINED_LUTMAP";
    }
}

} // namespace

// One frag of the depth-first search: the next input pin to look at and
// whether the frag is covered so far.
struct MM_LUTMAP_CONTAINER::FRAME {
    MM_FRAG* frag;
    // Kept in the frame so that the scan resumes at the following pin once a driver's own search
    // has finished.
    std::int32_t next_pin;
    // Becomes true when a pin reads a map input or an enclosed frag, or when a driver searched
    // from here turns out covered. One such pin is enough.
    bool covered;
};

MM_LUTMAP_CONTAINER::MM_LUTMAP_CONTAINER(MM_FRAG* phantom) {
    if (!phantom) {
        // Returns before the lists are made and the search is run, which is why several methods
        // test phantom_ or input_sigs_ first.
        KOR_MSG->issueInternal("Can't construct MM_LUTMAP_CONTAINER with a NULL lutmap frag.\n");
        return;
    }
    phantom_ = phantom;
    num_inputs_ = static_cast<unsigned short>(phantom->get_num_in_pins());
    input_sigs_ = new DARRAY_SIGS(num_inputs_);
    for (std::int32_t i = 0; i < phantom->get_num_in_pins(); ++i) {
        MM_PIN* pin = phantom->get_in_pin_by_count(i);
        // An unconnected pin is stored as null, so position i in the list is always pin i of the
        // phantom; release_input relies on this. The set holds real signals only, and a signal on
        // two pins is in it once.
        input_sigs_->append(pin->get_sig());
        if (pin->get_sig())
            input_set_.insert(pin->get_sig());
        // One input pin lacking either mark is enough to make the map not closed.
        if (!pin->no_push_bufinv() || !pin->no_collapse_lut())
            closed_ = false;
    }
    output_ = phantom->get_single_out_pin()->get_sig();
    frags_ = new DARRAY_FRAGS(10);
    // The output and the input set must be complete by now: the search starts from the one and
    // stops at the other.
    find_lutmap_frags();
    // Keeps the size of the first search. When the list is empty at packing time, this tells a map
    // whose logic was removed from one that never had any.
    num_found_ = frags_->get_count();
    // Says that the container was built, not that its checks passed; refresh later replaces it
    // with the result of the checks.
    valid_ = true;
}

MM_LUTMAP_CONTAINER::~MM_LUTMAP_CONTAINER() {
    visited_.remove_all();
    delete frags_;
    delete input_sigs_;
}

const char* MM_LUTMAP_CONTAINER::get_map_text() const {
    return phantom_ ? phantom_->formatblk(0) : "NO_LUTMAP";
}

const char* MM_LUTMAP_CONTAINER::get_kind_text() const {
    return vorform("%s '%s'", map_type_name(num_inputs_),
                   phantom_ ? phantom_->get_name() : "NO_LUTMAP");
}

// ---- discovery

void MM_LUTMAP_CONTAINER::clear_frags() {
    // The list, the tags and the positions describe the same frags by index, so they are emptied
    // together, just as enclose fills them together.
    frags_->remove_all();
    frag_tags_.clear();
    frag_pos_.clear();
}

void MM_LUTMAP_CONTAINER::enclose(MM_FRAG* frag) {
    // The position is taken before the append and so equals the index the frag is about to get: 0
    // for the first one.
    frag_pos_.emplace(frag, frags_->get_count());
    frags_->append(frag);
    frag_tags_.push_back(frag->get_tag());
}

void MM_LUTMAP_CONTAINER::find_lutmap_frags() {
    // An output that is missing, undriven or driven more than once gives no starting point, and
    // the map stays empty.
    MM_FRAG* root = single_driver(output_);
    if (!root)
        return;
    // Coverage can begin only at a map input, so without inputs the search would enclose nothing
    // and is skipped.
    if (!input_set_.empty())
        lutmap_covers_frag(root, 0);
    // The root goes in last and whether or not it was covered. Feedback testing and packing both
    // take the last frag to be the root.
    enclose(root);
    visited_.remove_all();
    visited_set_.clear();
}

void MM_LUTMAP_CONTAINER::rediscover() {
    // Must come first: positions left from the previous search would make the new one treat those
    // frags as already enclosed.
    clear_frags();
    find_lutmap_frags();
}

// Depth-first over the fan-in, on an explicit stack: a broken map may reach a
// chain as long as the design. A frag is enclosed after its covered inputs
// (post-order); the answer is whether the first frag is covered.
bool MM_LUTMAP_CONTAINER::lutmap_covers_frag(MM_FRAG* frag, unsigned int) {
    // Example: root R reads A and B, A reads a map input, and B reads only a signal without a
    // driver. A is finished covered and enclosed at 0, B is finished uncovered and left out, and
    // the caller adds R at 1.
    std::vector<FRAME> stack;
    // Marks a frag when it is pushed, not when it is finished, so a loop in the logic cannot push
    // it again and the search ends.
    auto visit = [&](MM_FRAG* f) {
        visited_.append(f);
        visited_set_.insert(f);
        stack.push_back({f, 0, false});
    };
    visit(frag);
    bool answer = false;
    while (!stack.empty()) {
        FRAME& top = stack.back();
        if (top.next_pin >= top.frag->get_num_in_pins()) {
            // Copied because pop_back destroys the frame that top refers to.
            const FRAME done = top;
            stack.pop_back();
            // The first frag is not enclosed here; find_lutmap_frags does that, which keeps it
            // last.
            if (stack.empty()) {
                answer = done.covered;
            } else if (done.covered) {
                enclose(done.frag);
                stack.back().covered = true;
            }
            continue;
        }
        // The pin index moves on before a driver is pushed, so the same pin is not looked at
        // twice.
        MM_SIG* x = top.frag->get_in_pin_by_count(top.next_pin++)->get_sig();
        if (!x)
            continue;
        // A map input is the boundary: it covers this frag, and its driver is not searched through
        // this pin.
        if (input_set_.count(x)) {
            top.covered = true;
            continue;
        }
        MM_FRAG* d = single_driver(x);
        if (!d)
            continue;
        // Where paths rejoin, the driver may have been enclosed by an earlier branch. It covers
        // this frag too and is not entered twice.
        if (frag_pos_.count(d)) {
            top.covered = true;
            continue;
        }
        // A driver visited but not enclosed was either found uncovered or is still on the stack as
        // part of a loop, and gives no cover. The search also does not go back through a frag that
        // is no LUT, though such a frag can be enclosed when it reads a map input itself;
        // check_frag_kinds then reports it.
        if (visited_set_.count(d) || !top.frag->is_lut())
            continue;
        visit(d); // top is no longer valid
    }
    return answer;
}

bool MM_LUTMAP_CONTAINER::is_sig_external(MM_SIG* sig) {
    // Looks at drivers and loads alike: one pin on a frag outside the map is enough. A null signal
    // is not external.
    return sig &&
           mm_any(mm_all_pins(sig), [this](MM_PIN* p) { return !is_lutmap_frag(p->get_frag()); });
}

DARRAY_SIGS* MM_LUTMAP_CONTAINER::get_fanin_sigs() {
    // The list is shared by all containers and refilled by each call, so a caller must finish with
    // the result before the next call.
    static DARRAY_SIGS list(10);
    SIG_SET set;
    for (std::int32_t k = 0; k < frags_->get_count(); ++k) {
        MM_FRAG* f = frags_->get(k);
        for (std::int32_t i = 0; i < f->get_num_in_pins(); ++i) {
            MM_SIG* x = f->get_in_pin_by_count(i)->get_sig();
            // A named map input counts even if all its pins lie on enclosed frags.
            if (x && (is_sig_external(x) || input_set_.count(x)))
                set.add(x);
        }
    }
    // An output that enclosed logic reads back is an input of the map as well, even if nothing
    // outside uses it.
    if (output_ &&
        mm_any(mm_load_pins(output_), [this](MM_PIN* p) { return is_lutmap_frag(p->get_frag()); }))
        set.add(output_);
    set.fill(&list);
    return &list;
}

DARRAY_SIGS* MM_LUTMAP_CONTAINER::get_fanout_sigs() {
    static DARRAY_SIGS list(10);
    SIG_SET set;
    for (std::int32_t k = 0; k < frags_->get_count(); ++k) {
        MM_FRAG* f = frags_->get(k);
        for (std::int32_t i = 0; i < f->get_num_out_pins(); ++i) {
            MM_SIG* x = f->get_out_pin_by_count(i)->get_sig();
            // is_sig_external rejects null, so unconnected output pins do not reach the set.
            if (is_sig_external(x))
                set.add(x);
        }
    }
    set.fill(&list);
    return &list;
}

DARRAY_FRAGS* MM_LUTMAP_CONTAINER::get_overlap(MM_LUTMAP_CONTAINER* other) {
    // Shared between calls like the signal lists. The result keeps the order of the other map's
    // frags.
    static DARRAY_FRAGS list(10);
    list.remove_all();
    for (std::int32_t k = 0; k < other->get_num_frags(); ++k)
        if (is_lutmap_frag(other->get_frag(k)))
            list.append(other->get_frag(k));
    return &list;
}

// ---- accessors

bool MM_LUTMAP_CONTAINER::is_lutmap_frag(MM_FRAG* frag) const {
    return frag_pos_.count(frag) != 0;
}
bool MM_LUTMAP_CONTAINER::is_visited(MM_FRAG* frag) const {
    return visited_set_.count(frag) != 0;
}
bool MM_LUTMAP_CONTAINER::is_lutmap_input(MM_SIG* sig) const {
    return sig && input_set_.count(sig) != 0;
}
bool MM_LUTMAP_CONTAINER::is_lutmap_sig(MM_SIG* sig) const {
    return sig && (sig == output_ || is_lutmap_input(sig));
}
unsigned short MM_LUTMAP_CONTAINER::num_lutmap_inputs() const {
    // Counts connected pins, so a signal on two pins counts twice. This can be lower than
    // num_inputs_, which counts the phantom's pins, connected or not.
    unsigned short n = 0;
    for (std::int32_t i = 0; input_sigs_ && i < input_sigs_->get_count(); ++i)
        if (input_sigs_->get(i))
            ++n;
    return n;
}
void MM_LUTMAP_CONTAINER::set_pack_constraint(PC_CONSTRAINT* constraint) {
    // Needs the phantom, so it has to be called before pack_lutmap_frags lets go of it.
    phantom_->set_pack_constraint(constraint);
}

void MM_LUTMAP_CONTAINER::release_input(MM_CCT* cct, MM_SIG* sig) {
    // The enclosed frags stay as they were found. Only a later search, no longer stopped by this
    // signal, may reach the logic behind it.
    if (!input_set_.erase(sig))
        return;
    for (std::int32_t i = 0; i < input_sigs_->get_count(); ++i) {
        if (input_sigs_->get(i) != sig)
            continue;
        // The entry is set to null, not taken out, so the later entries still match their pins.
        // The loop goes on because the signal may be on further pins.
        input_sigs_->set(i, nullptr);
        if (phantom_)
            cct->disconnect_phantom_pin(phantom_->get_in_pin_by_count(i));
    }
}

// ---- checks

void MM_LUTMAP_CONTAINER::check_fanin_count(signed char as_error, signed char quiet, bool& ok) {
    // Compares distinct signal names with the phantom's pins: with 4 pins, 4 signals pass and 5
    // fail, however many LUT pins read them.
    if (get_fanin_sigs()->get_count() <= num_inputs_)
        return;
    ok = false;
    if (!quiet)
        issue_error_or_warning(as_error, LUTMAP_STR02, get_map_text(),
                               static_cast<int>(num_inputs_));
}

void MM_LUTMAP_CONTAINER::check_fanout(signed char as_error, signed char quiet, bool& ok) {
    DARRAY_SIGS* fanout = get_fanout_sigs();
    // No outgoing signal at all, or the map's output alone, passes.
    if (fanout->get_count() == 1 && fanout->get(0) != output_) {
        ok = false;
        if (!quiet)
            issue_error_or_warning(as_error, LUTMAP_STR03, fanout->get(0)->get_name(),
                                   get_map_text());
    } else if (fanout->get_count() > 1) {
        // At most one of several signals can be the output, so at least one internal signal leaves
        // the map. The output itself is kept off the printed list.
        ok = false;
        UT_STROBJ lines;
        for (std::int32_t i = 0; i < fanout->get_count(); ++i)
            if (fanout->get(i) != output_) {
                lines.append("\t");
                lines.append(fanout->get(i)->get_name());
                lines.append("\n");
            }
        if (!quiet)
            issue_error_or_warning(as_error, LUTMAP_STR04, get_map_text(), lines.get_text());
    }
}

void MM_LUTMAP_CONTAINER::check_frag_kinds(signed char as_error, signed char quiet, bool& ok) {
    for (std::int32_t k = 0; k < frags_->get_count(); ++k) {
        MM_FRAG* f = frags_->get(k);
        if (f->is_lut() && !f->is_iob_in() && !f->is_iob_out())
            continue;
        ok = false;
        if (!quiet) {
            // Copied first, so that the text stays intact when get_map_text calls formatblk for
            // the same message.
            const std::string frag_text = f->formatblk(0);
            issue_error_or_warning(as_error, LUTMAP_STR05, frag_text.c_str(), get_map_text());
        }
    }
}

void MM_LUTMAP_CONTAINER::check_closed(signed char strict, signed char quiet, bool& ok) {
    // Without strict this check can only warn, so it runs just for a closed map with messages on.
    // With strict it runs for any map, and a mismatch fails it.
    if (!strict && !(closed_ && !quiet))
        return;
    DARRAY_SIGS* fanin = get_fanin_sigs();
    for (std::int32_t i = 0; i < fanin->get_count(); ++i) {
        MM_SIG* x = fanin->get(i);
        // The output gets into the fan-in list when enclosed logic reads it back; it is not an
        // input the user left out.
        if (x == output_ || input_set_.count(x))
            continue;
        if (strict)
            ok = false;
        if (!quiet)
            KOR_MSG->issueWarning(LUTMAP_STR06, x->get_name(), get_map_text());
    }
    for (std::int32_t i = 0; i < input_sigs_->get_count(); ++i) {
        MM_SIG* x = input_sigs_->get(i);
        // A null entry is an unconnected pin and names no signal to compare.
        if (!x || list_holds(fanin, x))
            continue;
        if (strict)
            ok = false;
        if (!quiet)
            KOR_MSG->issueWarning(LUTMAP_STR07, x->get_name(), get_map_text());
    }
}

bool MM_LUTMAP_CONTAINER::verify_lutmap_frags(signed char as_error, signed char quiet,
                                              signed char strict) {
    bool ok = true;
    if (!output_ && !quiet)
        KOR_MSG->issueWarning(LUTMAP_STR01, get_map_text());
    // These four run whatever the others found, so the user sees all their messages in one pass.
    // They only ever set ok to false.
    check_fanin_count(as_error, quiet, ok);
    check_fanout(as_error, quiet, ok);
    check_frag_kinds(as_error, quiet, ok);
    check_closed(strict, quiet, ok);
    if (!ok)
        return false;
    // Runs only after the frags are known to be LUTs, since it uses each frag's single output pin
    // untested.
    if (has_comb_feedback()) {
        if (!quiet)
            issue_error_or_warning(as_error, LUTMAP_STR15, get_map_text());
        return false;
    }
    return true;
}

bool MM_LUTMAP_CONTAINER::verify_lutmap_constraints(signed char as_error, signed char) {
    bool ok = true;
    for (std::int32_t k = 0; k < frags_->get_count(); ++k) {
        MM_SIG* x = single_out_sig(frags_->get(k));
        // Packing makes internal signals disappear, which a signal marked against merging must not
        // do. The map's output and inputs stay outside the table and may carry the mark.
        if (!x || !x->no_merge() || x == output_ || input_set_.count(x))
            continue;
        ok = false;
        issue_error_or_warning(as_error, LUTMAP_STR10, x->get_name(), get_map_text());
    }
    return ok;
}

bool MM_LUTMAP_CONTAINER::verify_lutmap(signed char as_error, signed char quiet) {
    return verify_lutmap_frags(as_error, quiet, 0) && verify_lutmap_constraints(as_error, quiet);
}

// A frag's output feeds a frag at its own position or earlier in the
// post-order: the enclosed logic loops. The root is not examined.
bool MM_LUTMAP_CONTAINER::has_comb_feedback() {
    if (!single_driver(output_))
        return false;
    // Starts at count - 2 to leave out the root, so a map with no frag or one frag has nothing to
    // test.
    for (std::int32_t k = frags_->get_count() - 2; k >= 0; --k) {
        MM_SIG* x = single_out_sig(frags_->get(k));
        // A frag was enclosed because a frag stored later reads it. A lone load pin is that one,
        // so it cannot close a loop.
        if (!x || x->get_num_load_pins() <= 1)
            continue;
        if (mm_any(mm_load_pins(x), [this, k](MM_PIN* p) {
                // In post-order a driver comes before its loads. With A at 0, B at 1 and the root
                // at 2, a load of B on A gives position 0, not above 1, and so a loop.
                auto pos = frag_pos_.find(p->get_frag());
                return pos != frag_pos_.end() && pos->second <= k;
            }))
            return true;
    }
    return false;
}

// ---- repair

bool MM_LUTMAP_CONTAINER::is_live(MM_CCT* cct, std::int32_t i) const {
    // Goes by the stored tag and compares addresses only, because the frag may be gone and must
    // not be read through its pointer. If its tag now finds another frag, the addresses differ and
    // the answer is no.
    return cct->find_frag_by_tag(frag_tags_[static_cast<std::size_t>(i)]) == frags_->get(i);
}

bool MM_LUTMAP_CONTAINER::all_live(MM_CCT* cct) const {
    for (std::int32_t i = 0; i < frags_->get_count(); ++i)
        if (!is_live(cct, i))
            return false;
    return true;
}

bool MM_LUTMAP_CONTAINER::refresh(MM_CCT* cct) {
    if (!phantom_ || all_live(cct))
        return true;
    // Some frag has left the circuit, so the list is rebuilt before anything reads its pointers,
    // and the checks run again with errors reported.
    rediscover();
    valid_ = verify_lutmap_frags(1, 0, 0) && verify_lutmap_constraints(1, 0);
    return valid_;
}

bool MM_LUTMAP_CONTAINER::try_to_fix(MM_CCT* cct) {
    bool changed = false;
    for (std::int32_t k = 0; k < frags_->get_count(); ++k) {
        // Must precede any use of the frag in this loop, as its pointer may be stale.
        if (!is_live(cct, k)) {
            changed = true; // another map's repair trimmed it: search again
            continue;
        }
        MM_FRAG* f = frags_->get(k);
        if (cct->can_trim_frag(f)) {
            Port_MsgManData::debugStub("LUTMAP FRAG %s was trimmed.\n", f->get_name());
            cct->trim_frag(f);
            changed = true;
            // A trimmed frag must not be touched again, so compaction is skipped for it.
            continue;
        }
        const int before = f->get_num_in_pins();
        cct->compact_lut(f);
        const int after = f->get_num_in_pins();
        // A LUT going from 4 to 3 inputs may free the map of a signal, which can bring the fan-in
        // count back within the limit.
        if (after < before) {
            Port_MsgManData::debugStub("FRAG %s compacted %d to %d inputs.\n", f->get_name(),
                                       before, after);
            changed = true;
        }
    }
    // Nothing was altered, so checking again would give the same answer.
    if (!changed)
        return false;
    // The loop ran over the old list, which may now hold trimmed frags. Only a new search gives a
    // list fit for checking.
    rediscover();
    if (!verify_lutmap_frags(1, 0, 0) || !verify_lutmap_constraints(1, 0))
        return false;
    valid_ = true;
    Port_MsgManData::debugStub("LUTMAP %s was fixed!.\n", get_kind_text());
    return true;
}

// ---- packing

// A LUT that reads the frag's output on several pins merges them into one when it
// is compacted, so that the frag can collapse into it.
void MM_LUTMAP_CONTAINER::merge_duplicate_loads(MM_CCT* cct, MM_FRAG* frag) {
    MM_SIG* x = single_out_sig(frag);
    if (!x || x->get_num_load_pins() < 2)
        return;
    MM_FRAG* load = mm_first(mm_load_pins(x))->get_frag();
    // Compacts only if this one frag reads the signal on all those pins; with a second reader,
    // merging the pins would still leave two loads.
    if (!x->has_other_load(load))
        cct->compact_lut(load);
}

void MM_LUTMAP_CONTAINER::pack_root(MM_CCT* cct, MM_FRAG* root) {
    // Compaction comes first because it can change the input pins that are marked further down.
    cct->compact_lut(root);
    root->set_no_decompose_lut();
    MM_PIN* out = root->get_single_out_pin();
    out->set_no_push_bufinv();
    out->set_no_collapse_lut();
    if (closed_)
        close_lut_pins(root);
    if (PC_CONSTRAINT* constraint = phantom_->get_pack_constraint())
        root->set_pack_constraint(new PC_CONSTRAINT(*constraint));
    if (phantom_->locked_pins())
        root->set_locked_pins();
    if (Qdh_PrimBlock* blk = phantom_->get_orig_blk()) {
        cct->copy_orig_blk_from_phantom(phantom_);
        // The map's block joins the LUT's annotation: the export correlates it there.
        if (MM_ANNO* anno = root->get_anno())
            anno->add_logblk(blk);
    }
}

bool MM_LUTMAP_CONTAINER::pack_lutmap_frags(MM_CCT* cct) {
    // A second call finds no phantom and returns false. If the refreshed logic fails its checks,
    // the phantom stays and nothing is packed.
    if (!phantom_ || !refresh(cct))
        return false;
    const std::int32_t n = frags_->get_count();
    std::string refused;
    // Goes from the root's side towards the inputs. In a chain A, B, root, B collapses into the
    // root first; the root then reads A directly, and A can collapse into it as well.
    for (std::int32_t k = n - 2; k >= 0; --k) {
        MM_FRAG* f = frags_->get(k);
        merge_duplicate_loads(cct, f);
        // Logic the map's output no longer reads (its loads ignored it) is no part of
        // the packed table; it goes, with its signal, unless something keeps it.
        MM_SIG* x = single_out_sig(f);
        if (x && x->get_num_load_pins() == 0) {
            cct->simulate_from_sig(x);
            // The signal is trimmed only if its driver went.
            if (cct->trim_frag(f))
                cct->trim_sig(x);
            continue;
        }
        // A refusal does not stop the loop. Only the first is kept, as a copied text, for the
        // message at the end.
        if (!cct->collapse_lut(f) && refused.empty())
            refused = f->formatblk(0);
    }
    // The last frag is the root, which the loop above left out.
    if (n > 0)
        pack_root(cct, frags_->get(n - 1));
    else if (num_found_ > 0)
        KOR_MSG->issueWarning(LUTMAP_STR17, get_map_text(), output_ ? output_->get_name() : "");
    else
        KOR_MSG->issueWarning(LUTMAP_STR16, get_map_text());
    if (!refused.empty()) {
        const std::string map_text = get_map_text();
        KOR_MSG->issueError("%s could not be packed into one LUT: %s could not be collapsed.\n",
                            map_text.c_str(), refused.c_str());
    }
    // The phantom goes even when a frag was refused; the return value alone tells the caller.
    // Messages that need its text must come before this.
    cct->remove_phantom(phantom_);
    phantom_ = nullptr;
    return refused.empty();
}

void close_lut_pins(MM_FRAG* frag) {
    // Read once per run, at the first call. Only the presence of a variable counts, so an empty or
    // "0" value also switches it on.
    static const bool push_buf = Port_Env::GetEnv("VOR_MAP_PUSH_BUF_CLOSED_MAP") != nullptr;
    static const bool push_bufinv = Port_Env::GetEnv("VOR_MAP_PUSH_BUFINV_CLOSED_MAP") != nullptr;
    auto close = [](MM_PIN* pin) {
        // With neither variable set, the pin gets the no-push mark. With only the BUF variable it
        // gets the no-toggle mark instead, and with the BUFINV variable it gets neither, whatever
        // the other says. The no-collapse mark is set in all cases.
        if (!push_bufinv && !push_buf)
            pin->set_no_push_bufinv();
        if (!push_bufinv && push_buf)
            pin->set_no_toggle();
        pin->set_no_collapse_lut();
    };
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        close(frag->get_in_pin_by_count(i));
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
        close(frag->get_out_pin_by_count(i));
}
