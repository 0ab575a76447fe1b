// The guide report: every physical block of the guide designs recorded in the
// run is matched to a frag of the circuit by type, pin counts and the names of
// its signals; matched frags are marked guided, and the guided share is
// summed up per guide file and in all.
//
// Model operations used: MM_CCT::find_sig_by_name and get_num_frags, the pin
// walks of MM_SIG and MM_FRAG, MM_FRAG::was_guided/set_was_guided,
// get_pm_type, get_model_type and get_orig_blk.
#include "basmagrpt.h"

#include <algorithm>
#include <cstdarg>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basmaglnm.h"
#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmlnwrap.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_modular.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_cmdargs.h"
#include "ut/ut_str.h"
#include "ut/vorform.h"

// Tries to pair each block of the recorded guides with a frag of one circuit, marks the frags it
// finds and turns the tallies into two texts. Signal names are the way in: the matcher looks up a
// block's names in the circuit, gathers candidates from the pins on those signals, then tests
// type, pin counts and signature, the sorted names run together. One matcher serves the whole
// report and caches signatures and load lists, so names and connections must not change while it
// lives. The single-step entry points build a fresh matcher per call and share no cache.
static const char KOR_UNIT[] = "basmagrpt";
static const char KOR_UNIT_REVISION[] = "1.1";

namespace {

// A null on either side is a mismatch, so two missing types never count as equal.
bool same_text(const char* a, const char* b) {
    return a && b && UT_STR::Compare(a, b) == 0;
}

// Pads whose outputs neither count nor sign.
bool is_pad(MM_FRAG* frag) {
    const char* model = frag->get_model_type();
    return same_text(model, "BIPAD") || same_text(model, "UPAD");
}

MM_SIG* pin_sig(MM_FRAG* frag, bool out, std::int32_t i) {
    MM_PIN* pin = mm_pin(frag, out, i);
    return pin ? pin->get_sig() : nullptr;
}

// Counts pins that carry a signal, not pins that exist: four inputs with two wired give 2.
std::int32_t count_connected(MM_FRAG* frag, bool out) {
    std::int32_t n = mm_num_pins(frag, out);
    std::int32_t connected = 0;
    for (std::int32_t i = 0; i < n; ++i)
        connected += pin_sig(frag, out, i) ? 1 : 0;
    return connected;
}

// Adds one entry per connected pin, so a signal on two pins is listed twice. The pointers are
// borrowed from the signals and must be used while those live.
void add_connected_names(MM_FRAG* frag, bool out, std::vector<const char*>& names) {
    std::int32_t n = mm_num_pins(frag, out);
    for (std::int32_t i = 0; i < n; ++i)
        if (MM_SIG* sig = pin_sig(frag, out, i))
            names.push_back(sig->get_name());
}

// Sorting makes the text independent of pin order: "b", "a" and "a", "b" both give "ab". It
// reorders the caller's vector in place, and an empty vector gives the empty text that callers
// treat as a missing signature.
std::string join_sorted(std::vector<const char*>& names) {
    std::sort(names.begin(), names.end(),
              [](const char* a, const char* b) { return UT_STR::Compare(a, b) < 0; });
    std::string text;
    for (const char* name : names)
        text += name;
    return text;
}

bool type_matches(MM_FRAG* frag, MA_GUIDE_LNMBLK* block) {
    if (same_text(frag->get_pm_type(), block->get_type()) ||
        same_text(frag->get_model_type(), block->get_type()))
        return true;
    // The last resort is the TYPE property of the block the frag came from; a frag without such a
    // block can match only through its own two types.
    Qdh_PrimBlock* orig = frag->get_orig_blk();
    if (!orig)
        return false;
    // The guide block's original type is preferred here, with its present type standing in when
    // none is recorded.
    const char* wanted = block->get_orig_type() ? block->get_orig_type() : block->get_type();
    return same_text(LNW::get_string_prop(orig->GetNativeQdmBlock(), "TYPE"), wanted);
}

bool pins_match(MM_FRAG* frag, MA_GUIDE_LNMBLK* block) {
    return count_connected(frag, true) == block->get_num_output_names() &&
           (is_pad(frag) || count_connected(frag, false) == block->get_num_input_names());
}

// Matching with every signature computed once. The loads of a signal are
// indexed by signature on their first scan; a frag whose signature is empty
// stays a candidate of every block, so that its fatal fires where a plain
// walk of the loads would fire it.
class GUIDE_MATCHER {
public:
    // The switches are tested for presence alone, so setting either variable to any value turns it
    // on. The circuit may be null when only match, find_driver or find_load is used, as only find
    // reads it.
    explicit GUIDE_MATCHER(MM_CCT* cct)
        : cct_(cct), skip_pins_(Port_Env::GetEnv("VOR_MAP_GUIDE_SKIP_PIN_CHECK") != nullptr),
          skip_loads_(Port_Env::GetEnv("VOR_MAP_GUIDE_SKIP_LOAD_CHECK") != nullptr) {}

    // Type and pin counts come first, so signatures are demanded only of pairs that pass them.
    // Moving the signature test up would raise the fatal for frags that are now rejected quietly
    // by type.
    bool match(MM_FRAG* frag, MA_GUIDE_LNMBLK* block) {
        if (!type_matches(frag, block) || (!skip_pins_ && !pins_match(frag, block)))
            return false;
        const std::string& frag_sig = frag_text(frag);
        if (frag_sig.empty())
            KOR_MSG->issueFatal(2, "Frag %s has NULL signature.\n", frag->get_name());
        const std::string& block_sig = block_text(block);
        if (block_sig.empty())
            KOR_MSG->issueFatal(2, "LNM blk %s has NULL signature.\n", block->get_name());
        return frag_sig == block_sig;
    }

    // Takes the first match in drive pin order. Drivers are not indexed, though their signature
    // texts are cached like those of loads.
    MM_FRAG* find_driver(MM_SIG* sig, MA_GUIDE_LNMBLK* block) {
        MM_PIN* pin =
            mm_find(mm_drive_pins(sig), [&](MM_PIN* p) { return match(p->get_frag(), block); });
        return pin ? pin->get_frag() : nullptr;
    }

    MM_FRAG* find_load(MM_SIG* sig, MA_GUIDE_LNMBLK* block) {
        const LOADS& loads = loads_of(sig);
        // This reference stays good through the loop because match asks for the text of the same
        // block; asking for another block's text would overwrite it.
        const std::string& key = block_text(block);
        if (key.empty()) {
            // Only the walk can tell where the block's fatal fires.
            for (MM_FRAG* frag : loads.frags)
                if (match(frag, block))
                    return frag;
            return nullptr;
        }
        // A shared empty list lets keyed be a reference whether or not the signature was found.
        static const std::vector<std::size_t> none;
        auto keyed_it = loads.by_signature.find(key);
        const std::vector<std::size_t>& keyed =
            keyed_it == loads.by_signature.end() ? none : keyed_it->second;
        auto k = keyed.begin();
        auto u = loads.unsigned_.begin();
        // Merges two ascending position lists so that candidates are tried in load order. With
        // keyed positions 1 and 4 and unsigned position 2, the visits go 1, 2, 4, and the first
        // match wins.
        while (k != keyed.end() || u != loads.unsigned_.end()) {
            bool from_keyed = u == loads.unsigned_.end() || (k != keyed.end() && *k < *u);
            // Only the iterator that was chosen moves on; the other keeps its place for the next
            // comparison.
            MM_FRAG* frag = loads.frags[from_keyed ? *k++ : *u++];
            // The index vouches for the signature alone, so type and pin counts still have to be
            // tested.
            if (match(frag, block))
                return frag;
        }
        return nullptr;
    }

    // Drivers of the block's outputs are tried before loads of its inputs, and the first match
    // ends the search. Names the circuit does not know are passed over; null means that no
    // candidate fitted.
    MM_FRAG* find(MA_GUIDE_LNMBLK* block) {
        for (std::int32_t i = 0; i < block->get_num_output_names(); ++i)
            if (MM_SIG* sig = cct_->find_sig_by_name(block->get_output_name(i)))
                if (MM_FRAG* frag = find_driver(sig, block))
                    return frag;
        if (skip_loads_)
            return nullptr;
        for (std::int32_t i = 0; i < block->get_num_input_names(); ++i)
            if (MM_SIG* sig = cct_->find_sig_by_name(block->get_input_name(i)))
                if (MM_FRAG* frag = find_load(sig, block))
                    return frag;
        return nullptr;
    }

private:
    // Both index lists hold positions in frags, ascending because they are filled during the one
    // walk. A frag with two load pins on the signal appears twice.
    struct LOADS {
        std::vector<MM_FRAG*> frags; // load order
        // The keys only view characters held in frag_texts_; erasing or changing a text there
        // while this index exists would leave them dangling.
        std::unordered_map<std::string_view, std::vector<std::size_t>> by_signature;
        std::vector<std::size_t> unsigned_; // frags with an empty signature
    };

    // The text is computed on first request and kept, so later changes to the frag's pins go
    // unnoticed. The returned reference survives further insertions.
    const std::string& frag_text(MM_FRAG* frag) {
        auto it = frag_texts_.find(frag);
        if (it == frag_texts_.end())
            it = frag_texts_.emplace(frag, GUIDE_SIGNATURE::frag_text(frag)).first;
        return it->second;
    }

    // Blocks are matched one after another: one block's text is kept.
    const std::string& block_text(MA_GUIDE_LNMBLK* block) {
        // The block is recognised by its address, so its names must stay unchanged between calls.
        if (block != last_block_) {
            last_block_ = block;
            last_block_text_ = GUIDE_SIGNATURE::block_text(block);
        }
        return last_block_text_;
    }

    const LOADS& loads_of(MM_SIG* sig) {
        auto found = loads_.find(sig);
        if (found != loads_.end())
            return found->second;
        // Filling the entry in place is sound because the walk below adds to frag_texts_ and not
        // to loads_.
        LOADS& loads = loads_[sig];
        for (MM_PIN* pin : mm_load_pins(sig)) {
            std::size_t index = loads.frags.size();
            loads.frags.push_back(pin->get_frag());
            // The texts live in frag_texts_, whose nodes never move.
            const std::string& text = frag_text(pin->get_frag());
            if (text.empty())
                loads.unsigned_.push_back(index);
            else
                loads.by_signature[text].push_back(index);
        }
        return loads;
    }

    MM_CCT* cct_;
    bool skip_pins_;
    bool skip_loads_;
    std::unordered_map<MM_FRAG*, std::string> frag_texts_;
    std::unordered_map<MM_SIG*, LOADS> loads_;
    MA_GUIDE_LNMBLK* last_block_ = nullptr;
    std::string last_block_text_;
};

void appendf(std::string& text, const char* fmt, ...) PORT_PRINTF(2, 3);
// The format and its values must agree as for printf; the result is added to the text, never
// replacing it.
void appendf(std::string& text, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    text += vformat(fmt, args);
    va_end(args);
}

struct GUIDE_REPORT_TEXTS {
    std::string summary;
    std::string breakdown;
};

// Matches every block of every record, marks the partners guided and writes
// the summary and the per-file breakdown.
GUIDE_REPORT_TEXTS report_guided_frags(MM_CCT* cct, const MA_GUIDE_LNM_LISTOBJ* list) {
    // One matcher spans all records, so a signal shared by several guides has its loads scanned
    // once. Marking a frag guided does not disturb the caches, as matching never reads the mark.
    GUIDE_MATCHER matcher(cct);
    GUIDE_REPORT_TEXTS texts;
    std::string& breakdown = texts.breakdown;
    breakdown = "\nBreakdown for each guide LNM\n----------------------------\n";
    int total = 0;
    int total_guided = 0;
    for (int r = 0; r < list->get_num_guide_lnminfo(); ++r) {
        MA_GUIDE_LNMINFO* info = list->get_guide_lnminfo(r);
        int count = 0;
        int guided = 0;
        // Holds back the heading until the first unguided block, so a fully matched guide gets
        // none.
        bool listed = false;
        for (std::int32_t i = 0; i < info->get_num_blocks(); ++i) {
            MA_GUIDE_LNMBLK* block = info->get_block(i);
            ++count;
            ++total;
            // Such blocks stay in the totals but are neither matched nor listed: of 10 blocks with
            // 2 of these and 8 matched, the share reads 80.0.
            if (UT_STR::Match(block->get_name(), "*PSEUDO*"))
                continue;
            if (MM_FRAG* frag = matcher.find(block)) {
                // The tally is of blocks, not of distinct frags: two blocks that find the same
                // frag add 2.
                ++guided;
                ++total_guided;
                if (!frag->was_guided())
                    frag->set_was_guided();
                continue;
            }
            if (!listed)
                breakdown +=
                    std::string("Unguided Frags in guide LNM '") + info->get_name() + "':\n";
            listed = true;
            breakdown += std::string("  ") + block->get_name() + "\n";
        }
        appendf(breakdown, "Total number of frags in guide LNM '%s' = %d.\n", info->get_name(),
                count);
        appendf(breakdown, "Total number of frags that were guided = %d.\n", guided);
        // An empty guide would divide by zero. Multiplying by 100.0 keeps the fraction, so 3 of 8
        // gives 37.5.
        if (count > 0)
            appendf(breakdown, "%-5.1f%% of guide LNM frags were guided.\n",
                    guided * 100.0 / count);
        breakdown += "\n";
    }
    std::string& summary = texts.summary;
    appendf(summary,
            "\nGuided Mapping Summary Info\n---------------------------\n"
            "Total number of frags in guide LNMs = %d.\n",
            total);
    appendf(summary, "Total number of guided frags = %d.\n", total_guided);
    if (total > 0)
        appendf(summary, "%-7.3f%% of guide LNM frags were guided.\n",
                total_guided * 100.0 / total);
    // This counts the circuit's own frags and need not agree with the number of guide blocks
    // above.
    appendf(summary, "Total number of frags after mapping = %d.\n", cct->get_num_frags());
    return texts;
}

// A guide was used: "-gf", a guide list, or a modular phase that guides.
bool is_guided_run() {
    UT_CMDARGS* args = MA_MAPMGR::get_utargs();
    if (args && args->findsw("-gf"))
        return true;
    if (Port_Env::GetEnv("VOR_MAP_GUIDE_LIST_FILE"))
        return true;
    Qdh_PrimView* view = MA_MAPMGR::get_prim_view();
    // Without a design view the state falls back to 0, which does not count as guided.
    int phase = view ? Qdh_ModularDesign(view->GetNativeQdmView(), 0).GetDesignState() : 0;
    return phase == 2 || phase == 3;
}

} // namespace

// ---- signatures

std::string GUIDE_SIGNATURE::frag_text(MM_FRAG* frag) {
    // Unconnected pins add nothing, so a frag with no signals at all ends up with an empty
    // signature.
    std::vector<const char*> names;
    add_connected_names(frag, false, names);
    if (!is_pad(frag))
        add_connected_names(frag, true, names);
    return join_sorted(names);
}

// Must build its text just as frag_text does, with repeats kept and the same sort, since the two
// are compared for plain equality.
std::string GUIDE_SIGNATURE::block_text(MA_GUIDE_LNMBLK* block) {
    std::vector<const char*> names;
    for (std::int32_t i = 0; i < block->get_num_input_names(); ++i)
        names.push_back(block->get_input_name(i));
    for (std::int32_t i = 0; i < block->get_num_output_names(); ++i)
        names.push_back(block->get_output_name(i));
    return join_sorted(names);
}

// Raises the fatal as soon as the object is built, whereas the matcher uses the static builders
// and raises it only once type and pin counts agree.
GUIDE_SIGNATURE::GUIDE_SIGNATURE(MM_FRAG* frag) : text_(frag_text(frag)) {
    if (text_.empty())
        KOR_MSG->issueFatal(2, "Frag %s has NULL signature.\n", frag->get_name());
}

GUIDE_SIGNATURE::GUIDE_SIGNATURE(MA_GUIDE_LNMBLK* block) : text_(block_text(block)) {
    if (text_.empty())
        KOR_MSG->issueFatal(2, "LNM blk %s has NULL signature.\n", block->get_name());
}

// ---- matching

bool MA_GUIDE_REPORT_TASK::match_frag(MM_FRAG* frag, MA_GUIDE_LNMBLK* block) {
    // The null circuit is fine here, since match looks up no signals.
    return GUIDE_MATCHER(nullptr).match(frag, block);
}

MM_FRAG* MA_GUIDE_REPORT_TASK::find_matching_driver(MM_CCT* cct, MM_SIG* sig,
                                                    MA_GUIDE_LNMBLK* block) {
    return GUIDE_MATCHER(cct).find_driver(sig, block);
}

MM_FRAG* MA_GUIDE_REPORT_TASK::find_matching_load(MM_CCT* cct, MM_SIG* sig,
                                                  MA_GUIDE_LNMBLK* block) {
    return GUIDE_MATCHER(cct).find_load(sig, block);
}

MM_FRAG* MA_GUIDE_REPORT_TASK::match_frag_to_lnmblk(MM_CCT* cct, MA_GUIDE_LNMBLK* block) {
    return GUIDE_MATCHER(cct).find(block);
}

// ---- the command

static const char guide_report_usage[] = "usage: guide_report <cct_tag>\n";
// Returns 0 on success. The count of 2 includes the command word, and it is checked first so that
// argv[1] is read only when present.
int MA_GUIDE_REPORT_TASK::parseargs(int argc, char** argv) {
    return check_word_count(argc, 2, 2, guide_report_usage) && parse_number(argv[1], cct_tag_) ? 0
                                                                                               : 1;
}

// Only an unknown circuit tag gives 1; a run without a guide, or with no guide recorded, ends
// quietly with 0.
int MA_GUIDE_REPORT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    if (!is_guided_run())
        return 0;
    const MA_GUIDE_LNM_LISTOBJ* list = MA_GUIDE_LNM_LISTOBJ::Instance();
    if (list->get_num_guide_lnminfo() == 0)
        return 0;
    // Runs before the verbosity test because it also marks the matched frags, which must happen
    // even when nothing is printed.
    GUIDE_REPORT_TEXTS texts = report_guided_frags(cct, list);
    if (!Port_Env::GetEnv("VOR_MAP_VERBOSE_GUIDE_REPORT"))
        return 0;
    KOR_MSG->issueStatus("%s\n", texts.summary.c_str());
    // With a single guide the breakdown's totals would equal those of the summary, so it is
    // printed from two guides up.
    if (list->get_num_guide_lnminfo() > 1)
        KOR_MSG->issueStatus("%s\n", texts.breakdown.c_str());
    return 0;
}
