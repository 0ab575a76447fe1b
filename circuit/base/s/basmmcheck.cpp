// The circuit check. Members are first gathered by address from the circuit's own
// lists; a pointer met elsewhere (a signal's pin, a pin's signal, an annotation's
// frag) is followed only once it is found there, so that a dangling one is
// reported instead of read.
#include "basmmcheck.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmsig.h"
#include "basmmwalk.h"

namespace {

// One object serves one circuit and one run. The gather pass fills the address sets, and the check
// passes look members up in them and append text to problems_, so a failed check never stops the
// later ones.
class CCT_CHECK {
public:
    explicit CCT_CHECK(MM_CCT* cct) : cct_(cct) {}

    std::vector<std::string> run() {
        gather();
        check_sigs();
        check_frags();
        check_phantoms();
        check_annos();
        check_bufinvs();
        // A member is not moved implicitly on return, hence the explicit move. It empties the
        // list, and phantom_counts_ is not reset, so run is meant to be called once per object.
        return std::move(problems_);
    }

private:
    // A null name is replaced by text because appending a null char pointer to a std::string is
    // undefined.
    void report(const std::string& what, const char* name) {
        problems_.push_back(what + " " + (name ? name : "(null)"));
    }

    void gather_pins(MM_FRAG* frag) {
        for (bool out : {false, true})
            for (std::int32_t i = 0; i < mm_num_pins(frag, out); ++i)
                pins_.insert(mm_pin(frag, out, i));
    }

    // Must finish before any check: a set still being filled would make valid members look
    // foreign.
    void gather() {
        for (MM_SIG* sig : mm_sigs(cct_))
            sigs_.insert(sig);
        for (MM_FRAG* frag : mm_frags(cct_)) {
            frags_.insert(frag);
            gather_pins(frag);
        }
        // Phantoms share frags_ and pins_ with the ordinary frags, so membership in these sets
        // doesn't tell the two kinds apart.
        for (MM_FRAG* ph : mm_phantoms(cct_)) {
            frags_.insert(ph);
            gather_pins(ph);
        }
        gather_annos();
    }

    // The signal's pins of one side: each a pin of the circuit's, on the signal, of the side.
    void check_sig_pins(MM_SIG* sig, bool drive) {
        // Both tallies stay zero for the drive side, which has no stored count to compare.
        std::int32_t live = 0;
        std::int32_t two_sided = 0;
        for (MM_PIN* pin : mm_pins(sig, drive)) {
            // Only the address is compared here, and the continue keeps an unknown pin from being
            // read. Such a pin is not tallied either: if a signal stores 2 live loads and one of
            // its two pins is unknown, live ends at 1 and the miscount is reported too.
            if (!pins_.count(pin)) {
                report(drive ? "drive pin of no frag of the circuit on"
                             : "load pin of no frag of the circuit on",
                       sig->get_name());
                continue;
            }
            if (pin->get_sig() != sig || (pin->is_output() != 0) != drive)
                report(drive ? "drive pin not on sig" : "load pin not on sig", sig->get_name());
            // A pin that failed the test above is still tallied. With three known loads, one
            // redundant and one of the others on a frag that may have two-sided pins, live is 2
            // and two_sided is 1.
            if (!drive && !pin->is_redundant()) {
                ++live;
                two_sided += pin->get_frag()->may_have_two_sided_pins() ? 1 : 0;
            }
        }
        if (!drive &&
            (live != sig->get_num_live_loads() || two_sided != sig->get_num_live_two_sided_loads()))
            report("live loads miscounted on", sig->get_name());
    }

    void check_sigs() {
        for (MM_SIG* sig : mm_sigs(cct_)) {
            // The look-up must return this very object, so if two signals share a tag, at least
            // one of them is reported.
            if (cct_->find_sig_by_tag(sig->get_tag()) != sig)
                report("sig not found by tag", sig->get_name());
            if (cct_->find_sig_by_name(sig->get_name()) != sig)
                report("sig not found by name", sig->get_name());
            check_sig_pins(sig, true);
            check_sig_pins(sig, false);
        }
    }

    // The frag's pins: its own, each on a signal of the circuit that lists it (a phantom's
    // pins are only counted by their signals).
    void check_pins(MM_FRAG* frag, bool phantom) {
        for (bool out : {false, true}) {
            const std::int32_t n = mm_num_pins(frag, out);
            for (std::int32_t i = 0; i < n; ++i) {
                MM_PIN* pin = mm_pin(frag, out, i);
                if (pin->get_frag() != frag)
                    report("pin of another frag on", frag->get_name());
                MM_SIG* sig = pin->get_sig();
                // An unconnected pin is accepted.
                if (!sig)
                    continue;
                if (!sigs_.count(sig)) {
                    report(phantom ? "phantom pin on a signal of no circuit's own on"
                                   : "pin on a signal of no circuit's own on",
                           frag->get_name());
                    continue;
                }
                // Phantom pins are tallied for check_phantoms to compare later. For an ordinary
                // frag the search result is only tested for null, so another pin of the same side
                // on this signal would satisfy it.
                if (phantom)
                    ++phantom_counts_[sig];
                else if (!(out ? frag->find_out_pin_connected_to_sig(sig)
                               : frag->find_in_pin_connected_to_sig(sig)))
                    report("connected pin not listed by its sig on", frag->get_name());
            }
        }
    }

    void check_frag_anno(MM_FRAG* frag) {
        MM_ANNO* anno = frag->get_anno();
        // Membership is tested first, so is_interior is called only on an annotation the circuit
        // lists.
        if (anno && !annos_.count(anno))
            report("annotation not in the circuit's list on", frag->get_name());
        else if (anno && !anno->is_interior(frag))
            report("frag not listed by its annotation", frag->get_name());
    }

    void check_frags() {
        for (MM_FRAG* frag : mm_frags(cct_)) {
            if (cct_->find_frag_by_tag(frag->get_tag()) != frag)
                report("frag not found by tag", frag->get_name());
            if (cct_->find_frag_by_name(frag->get_name()) != frag)
                report("frag not found by name", frag->get_name());
            // A phantom found here is still checked as an ordinary frag, so its pins don't enter
            // phantom_counts_.
            if (frag->is_phantom())
                report("phantom on the frag list", frag->get_name());
            check_pins(frag, false);
            check_frag_anno(frag);
        }
    }

    void check_phantoms() {
        for (MM_FRAG* ph : mm_phantoms(cct_)) {
            if (!ph->is_phantom())
                report("frag on the phantom list", ph->get_name());
            check_pins(ph, true);
            check_frag_anno(ph);
        }
        // Each signal counts the phantom pins on it.
        for (MM_SIG* sig : mm_sigs(cct_)) {
            // The tallies are complete only after the loop above. A signal with no entry counts as
            // 0; two phantoms with one and two pins on it give 3.
            auto found = phantom_counts_.find(sig);
            if (sig->get_num_phantom_connections() !=
                (found == phantom_counts_.end() ? 0 : found->second))
                report("phantom connections miscounted on", sig->get_name());
        }
    }

    void gather_annos() {
        for (MM_ANNO* anno : mm_annos(cct_))
            annos_.insert(anno);
    }

    // Each annotation's frags are the circuit's and point back at it; its signal is the circuit's.
    void check_annos() {
        // The reverse of check_frag_anno: together they require the link between frag and
        // annotation to hold in both directions.
        for (MM_ANNO* anno : mm_annos(cct_)) {
            const std::string where = std::string("annotation ") + std::to_string(anno->get_idx());
            for (MM_FRAG* frag : mm_frags(anno)) {
                // The message carries the annotation's index alone, since the unknown frag can't
                // be asked for its name.
                if (!frags_.count(frag))
                    problems_.push_back(where + " lists a frag not in the circuit");
                else if (frag->get_anno() != anno)
                    report(where + " lists a frag of another annotation:", frag->get_name());
            }
            if (anno->get_bufinv_sig() && !sigs_.count(anno->get_bufinv_sig()))
                problems_.push_back(where + " is bound to a signal not in the circuit");
        }
    }

    void check_bufinvs() {
        // Entries are compared by address and never read; a phantom passes too.
        for (MM_FRAG* frag : mm_bufinvs(cct_))
            if (!frags_.count(frag))
                problems_.push_back("the buffer/inverter list holds a frag not in the circuit");
    }

    MM_CCT* cct_;
    std::vector<std::string> problems_;
    std::unordered_set<const MM_SIG*> sigs_;
    std::unordered_set<const MM_FRAG*> frags_;
    std::unordered_set<const MM_PIN*> pins_;
    std::unordered_set<const MM_ANNO*> annos_;
    // Filled by check_pins for phantoms only, and keyed by signals already found in sigs_.
    std::unordered_map<const MM_SIG*, std::int32_t> phantom_counts_;
};

} // namespace

// An empty result means that no check failed.
std::vector<std::string> mm_check_cct(MM_CCT* cct) {
    return CCT_CHECK(cct).run();
}

std::vector<std::string> mm_check_all_ccts() {
    std::vector<std::string> problems;
    // Tags run from 1 up to and including the maximum, and a tag without a circuit is skipped.
    // Each problem gets its circuit's tag in front, as in "circuit 3: sig not found by name x".
    for (std::int32_t tag = 1; tag <= MM_CCT::get_max_cct_tag(); ++tag) {
        MM_CCT* cct = MM_CCT::find_cct_by_tag(tag);
        if (!cct)
            continue;
        for (const std::string& problem : mm_check_cct(cct))
            problems.push_back("circuit " + std::to_string(tag) + ": " + problem);
    }
    return problems;
}
