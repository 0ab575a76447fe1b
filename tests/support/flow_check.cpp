/*
 * Compares a design before and after mapping by simulating both on the same vectors.
 * check_mapped_design loads the file, finds the correlated pair of views and the cell library, and
 * hands them to a Checker that must be built, then simulated, then asked for its problems.
 * Building turns pins into simulator nets through View::net and collects comparisons, links from
 * physical to logical nets, and problems visible without simulation. Simulating runs 64 vectors at
 * a time, one per bit of a Word, and tallies differences and shorts, which the report adds to the
 * problems found earlier.
 */
#include "flow_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "flow_checker.h"
#include "qdm/qdm_io.h"

namespace flowcheck {

// A string property's value; empty when missing or of another kind.
std::string text_of(const Qdm_PropertyHolder* holder, const char* name) {
    const Qdm_Property* prop = typed(holder, name, Qdm_Property::QDM_PROPERTY_STRING);
    return prop ? prop->GetStringValue() : "";
}

bool has(const Qdm_PropertyHolder* holder, const char* name) {
    // True for a property of any kind and value, even a zero or an empty text.
    return holder->GetPropertyByName(name) != nullptr;
}

bool is_one_of(const std::string& text, std::initializer_list<const char*> words) {
    // Whole words are compared, without regard to case.
    for (const char* word : words)
        if (strcasecmp(text.c_str(), word) == 0)
            return true;
    return false;
}

bool has_prefix(const std::string& text, const char* prefix) {
    // Case is ignored, and a text shorter than the prefix does not match.
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

std::string block_name(const Qdm_Block* block) {
    return block->GetHierName();
}

std::string pin_name(const Qdm_Pin* pin) {
    return block_name(pin->GetBlock()) + " " + pin->GetName();
}

// Bit a of the table is the word at address a; the text is hexadecimal, most
// significant digit first, of exactly 2^n bits.
bool read_init(const std::string& text, std::uint32_t n, std::vector<Word>* table) {
    // With n below 2 the table has fewer than four bits, which no whole number of digits matches,
    // so the result is false.
    const std::size_t bits = std::size_t(1) << n;
    if (text.size() * 4 != bits)
        return false;
    table->assign((bits + 63) / 64, 0);
    // Starts from the last digit, which holds addresses 0 to 3. For n = 4 and "8000" the 8 comes
    // at d = 3 and is shifted by 12, which sets bit 15. As 4 divides 64, a digit never straddles
    // two words.
    for (std::size_t d = 0; d < text.size(); ++d) {
        const char c = text[text.size() - 1 - d];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return false;
        (*table)[d * 4 / 64] |= static_cast<Word>(digit) << (d * 4 % 64);
    }
    return true;
}

const char* cut_word(CutKind kind) {
    // Indexed by the enumerator's value, so the words must keep the order of CutKind.
    static const char* const words[] = {"flip-flop", "latch", "pad", "black box"};
    return words[static_cast<int>(kind)];
}

// Pins whose networks have the same survivor share one simulator net, made at the first request;
// -1 means the pin has no signal. A call can therefore add a net and a driver to the simulator.
std::int32_t View::net(const Qdm_Pin* pin) {
    const Qdm_Signal* sig = pin->GetSignal() ? pin->GetSignal() : pin->GetChildSignal();
    if (!sig)
        return -1;
    const Qdm_Network* network = sig->GetNetwork()->survivor();
    // The 0 just holds the slot until add_net gives the real number below.
    auto [it, added] = nets_.emplace(network, 0);
    if (!added)
        return it->second;
    it->second = sim.add_net();
    // The table grows to the simulator's full count, so nets made there by other means keep a null
    // network, and name gives an empty text for them.
    networks_.resize(static_cast<std::size_t>(sim.num_nets()), nullptr);
    networks_[static_cast<std::size_t>(it->second)] = network;
    const Qdm_Property* power =
        powered_ ? typed(network, "POWER", Qdm_Property::QDM_PROPERTY_INT32) : nullptr;
    // The constant driver, one for a nonzero POWER and zero otherwise, is added together with the
    // new net and so not repeated for further pins.
    if (power) {
        Expr constant;
        constant.code = {power->GetInt32Value() ? Expr::one : Expr::zero};
        sim.add_expr(std::string("POWER of ") + network->GetName(), {}, constant,
                     {it->second, false, Drive::strong});
    }
    return it->second;
}

std::string View::name(std::int32_t net) const {
    const auto n = static_cast<std::size_t>(net);
    return net >= 0 && n < networks_.size() && networks_[n] ? networks_[n]->GetName() : "";
}

// Batches must come in rising order for first to be the earliest vector. With batch 2 and lanes 3
// and 5 set, first becomes 2 * 64 + 3 = 131 and count grows by 2. True comes back for the first
// find alone.
bool Tally::add(Word lanes, int batch) {
    // __builtin_ctzll is undefined for 0, so an empty word must leave here.
    if (!lanes)
        return false;
    const bool new_find = count == 0;
    if (new_find)
        first = static_cast<std::uint64_t>(batch) * 64 +
                static_cast<std::uint64_t>(__builtin_ctzll(lanes));
    count += static_cast<std::uint64_t>(__builtin_popcountll(lanes));
    return new_find;
}

namespace {

const char* pad_model(PadKind kind) {
    // The names must keep the order of PadKind.
    static const char* const names[] = {"IPAD", "OPAD", "BIPAD", "UPAD"};
    return names[static_cast<int>(kind)];
}

// The correlation of the views "MAPEXPANDED" and "FRAGCOVERED" of the first design
// that has both; null with the reason.
const Qdm_CorrRecord* find_mapped(const Qdm_Qdm& root, std::string* error) {
    *error = "no design with the views MAPEXPANDED and FRAGCOVERED";
    // A design with both views but no correlation changes the reason, and the search goes on. The
    // text stays set on success too, so callers must judge by the pointer.
    for (const Qdm_Design* design : root.designs()) {
        const Qdm_View* logical = design->GetViewByName("MAPEXPANDED");
        const Qdm_View* physical = design->GetViewByName("FRAGCOVERED");
        if (!logical || !physical || !logical->GetBlock() || !physical->GetBlock())
            continue;
        if (const Qdm_CorrRecord* rec = root.find_corr(logical, physical))
            return rec;
        *error = std::string("design ") + design->GetName() +
                 ": no correlation of MAPEXPANDED with FRAGCOVERED";
    }
    return nullptr;
}

} // namespace

// The order matters. correlation_checks can still add nets and constant drivers, so it comes
// before the scheduling in cut_loops, and short_checks searches the links that correlation_checks
// has sorted.
void Checker::build() {
    read_logical();
    read_physical();
    for (Cut& cut : cuts_)
        cut_checks(cut);
    correlation_checks();
    cut_loops();
    short_checks();
}

std::string Checker::loop_text(const char* view, const std::vector<std::string>& loop) const {
    std::string text = std::string("combinational loop in ") + view + " through";
    // A loop of 11 names shows 8 and ends with "and 3 more".
    const std::size_t shown = std::min<std::size_t>(loop.size(), 8);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? ", " : " ") + loop[i];
    if (shown < loop.size())
        text += " and " + std::to_string(loop.size() - shown) + " more";
    return text;
}

// The hardware breaks a loop where a bidirectional pad's net, a bus or a ROM's output
// lies on it: there the view's loops are cut, and the simulation passes round them
// until they settle. A loop left in the design gives no verdict; one only the mapped
// view has is a problem.
void Checker::cut_loops() {
    std::vector<std::string> loops[2];
    View* views[2] = {&logical_, &physical_};
    for (int v = 0; v < 2; ++v) {
        BitSim& sim = views[v]->sim;
        // An empty result means that the view has no loop and needs no cut.
        if (sim.schedule().empty())
            continue;
        // Maps each looped net that can be cut to the net its readers move to. The moves are made
        // together after the walk, and scheduling again shows which loops are left.
        std::unordered_map<std::int32_t, std::int32_t> to;
        for (std::int32_t net : sim.looped_nets())
            if (views[v]->can_cut(net))
                to.emplace(net, sim.hold(net));
        sim.move_readers(to);
        loops[v] = sim.schedule();
    }
    // looped_ keeps simulate from running a batch. When both views still have loops, just the
    // logical one is reported.
    looped_ = !loops[0].empty() || !loops[1].empty();
    logical_loop_ = !loops[0].empty();
    if (logical_loop_)
        problems_.push_back(loop_text("MAPEXPANDED", loops[0]) +
                            ": no bidirectional pad's net, bus or ROM output on it to cut");
    else if (looped_)
        problems_.push_back(loop_text("FRAGCOVERED", loops[1]));
}

// Every physical net of several drivers, with the logical nets it carries: their
// drivers may disagree where the design's do.
void Checker::short_checks() {
    for (std::int32_t net : physical_.sim.shared_nets()) {
        Short s{net, {}, {}};
        // No linked logical net is below 0, so searching with -1 lands on the first link of this
        // physical net. A net without links gets an empty list, and then any disagreement of its
        // drivers counts.
        auto it = std::lower_bound(links_.begin(), links_.end(), NetLink{net, -1});
        for (; it != links_.end() && it->physical == net; ++it)
            s.logical.push_back(it->logical);
        shorts_.push_back(std::move(s));
    }
}

const char* Checker::trashcan_of(const Qdm_Block* block) const {
    static const char* const names[] = {"REMOVED", "CONSTANT", "CLIPPED"};
    // The search climbs, so a block counts as discarded when one around it is. An owner with a
    // trash type outside 0 to 2 does not end the climb.
    for (; block; block = block->GetParentBlock()) {
        const Qdh_MapCorrBlock* owner = rec_.block_owner(block);
        if (owner && owner->get_trash_type() >= 0 && owner->get_trash_type() < 3)
            return names[owner->get_trash_type()];
    }
    return nullptr;
}

void Checker::cut_checks(Cut& cut) {
    const std::string name = block_name(cut.block);
    const std::string what = std::string(cut_word(cut.kind)) + " " + name;
    // A cut point may vanish in the mapping if a trashcan accounts for it. A port other than an
    // input is compared even then, since its value is seen outside the design.
    if (!cut.physical) {
        if (!trashcan_of(cut.block))
            problems_.push_back(what + " has no physical counterpart and is in no trashcan");
        if (cut.kind == CutKind::pad && cut.pad != PadKind::in)
            checks_.push_back({"port " + name, true, cut.pad_logical, cut.pad_physical,
                               cut.logical_source, cut.physical_source});
        return;
    }
    const std::string type = text_of(cut.physical, "TYPE");
    const std::string physical = "physical " + block_name(cut.physical) + " (" + type + ")";
    if (cut.kind == CutKind::flop || cut.kind == CutKind::latch) {
        // Just the other family's prefix is refused: LD for a flip-flop, FD for a latch.
        if (has_prefix(type, cut.kind == CutKind::flop ? "LD" : "FD"))
            problems_.push_back(what + ": " + physical + " is not a " + cut_word(cut.kind));
        // The type's name carries the initial state: the ending "_I1" means 1, anything else 0.
        // The length test keeps size() - 3 from wrapping round.
        const int init = type.size() > 3 && type.compare(type.size() - 3, 3, "_I1") == 0;
        if (init != cut.init)
            problems_.push_back(what + ": initial state " + std::to_string(cut.init) + ", " +
                                physical + " " + std::to_string(init));
    }
    if (cut.kind == CutKind::pad) {
        if (strcasecmp(type.c_str(), pad_model(cut.pad)) != 0)
            problems_.push_back(what + ": a " + pad_model(cut.pad) + ", " + physical);
        if (cut.pad != PadKind::in)
            checks_.push_back({"port " + name, true, cut.pad_logical, cut.pad_physical,
                               cut.logical_source, cut.physical_source});
    }
    // Logic ends at a cut, so its inputs are where the two views are compared. A pin the physical
    // cell lacks leaves nothing to simulate and is a problem at once.
    for (const CutInput& in : cut.inputs) {
        if (!in.found)
            problems_.push_back(what + ": " + physical + " has no pin " + in.physical_name);
        else
            checks_.push_back({"cut point " + pin_name(in.pin), false, in.logical, in.physical});
    }
}

// Each logical pin of a correlation pin carries the value of the physical pin's
// net, inverted where the correlation says so: the physical net carries the logical one.
void Checker::correlation_checks() {
    for (const Qdh_MapCorrPin& corr_pin : rec_.pins()) {
        const Qdm_Pin* physical = corr_pin.GetParent();
        const std::int32_t net = physical_.net(physical);
        for (const Qdh_MapCorrPin::Member& member : corr_pin.members()) {
            const std::int32_t logical = logical_.net(member.pin);
            // A logical pin without a net has no value to compare.
            if (logical < 0)
                continue;
            checks_.push_back({"correlated pin " + pin_name(member.pin) + " (physical " +
                                   pin_name(physical) + ")",
                               false,
                               {logical, false, VX},
                               {net, member.inverted, VZ}});
            // A physical pin without a net is still compared above but gets no link, as
            // short_checks looks up real nets.
            if (net >= 0)
                links_.push_back({net, logical});
        }
    }
    // Several pins can give the same pair. Sorting brings equal pairs together for unique and
    // makes the order that lower_bound needs in short_checks.
    std::sort(links_.begin(), links_.end());
    links_.erase(std::unique(links_.begin(), links_.end()), links_.end());
}

void Checker::simulate(std::uint64_t seed, int batches) {
    // The count is set even when looped_ keeps the batches from running.
    vectors_ = batches * 64;
    for (int b = 0; b < batches && !looped_; ++b) {
        // Both simulators get the same seed and batch number, so that a lane stands for the same
        // vector in both.
        logical_.sim.run(seed, static_cast<std::uint64_t>(b));
        physical_.sim.run(seed, static_cast<std::uint64_t>(b));
        for (Check& check : checks_) {
            Lanes l, p;
            Word care;
            // A port is compared by its pad value, and one without a net reads as Z in each lane.
            // Z thus counts as a value there, and just the lanes where the logical v and z are
            // both set are left out. Other checks cover the lanes whose logical value is known.
            if (check.port) {
                l = check.logical.net >= 0
                        ? logical_.sim.pad_value(check.logical.net, check.logical_source)
                        : all_lanes(VZ);
                p = check.physical.net >= 0
                        ? physical_.sim.pad_value(check.physical.net, check.physical_source)
                        : all_lanes(VZ);
                care = ~(l.v & l.z);
            } else {
                l = logical_.sim.seen(check.logical);
                // A check within the logical view takes both sides from that view, so the physical
                // one plays no part in it.
                p = (check.within_logical ? logical_ : physical_).sim.seen(check.physical);
                care = lanes_known(l);
            }
            const Word differ = lanes_differ(l, p) & care;
            // add returns true for the first difference alone, so the values kept belong to the
            // vector in differ.first. The lowest set lane is taken here just as add takes it.
            if (check.differ.add(differ, b)) {
                const int lane = __builtin_ctzll(differ);
                check.logical_value = lane_value(l, lane);
                check.physical_value = lane_value(p, lane);
            }
        }
        // A disagreement is excused in the lanes where one of the linked logical nets may itself
        // conflict; the rest is counted.
        for (Short& s : shorts_) {
            Word design = 0;
            for (std::int32_t net : s.logical)
                design |= logical_.sim.may_conflict(net);
            s.found.add(physical_.sim.shorted(s.physical) & ~design, b);
        }
    }
}

std::vector<std::string> Checker::problems() const {
    // Problems found while building come first, then differences, then shorts. After 4 batches, a
    // check that differs in 3 vectors, first in 131, ends with "at vector 131; 3 of 256 vectors
    // differ".
    std::vector<std::string> out = problems_;
    const std::string of = " of " + std::to_string(vectors_) + " vectors";
    for (const Check& check : checks_)
        if (check.differ.count)
            out.push_back(check.label + (check.within_logical ? ": whole " : ": logical ") +
                          value_text(check.logical_value) +
                          (check.within_logical ? ", parts " : ", physical ") +
                          value_text(check.physical_value) + " at vector " +
                          std::to_string(check.differ.first) + "; " +
                          std::to_string(check.differ.count) + of + " differ");
    for (const Short& s : shorts_)
        if (s.found.count)
            out.push_back("short on physical net " + physical_.name(s.physical) +
                          ": its drivers disagree at vector " + std::to_string(s.found.first) +
                          (s.logical.empty() ? "" : ", the logical net's do not") + "; " +
                          std::to_string(s.found.count) + of);
    return out;
}

} // namespace flowcheck

FlowCheckResult check_mapped_design(const std::string& path, unsigned long long seed, int vectors) {
    // A multiple of 64, so rounding up to whole batches cannot pass the limit.
    constexpr int max_vectors = 1 << 24;
    FlowCheckResult result{false, {}, seed, 0, ""};
    if (vectors < 1 || vectors > max_vectors) {
        result.input_error = "the vector count must be 1 to " + std::to_string(max_vectors);
        return result;
    }
    // Batches are whole words of 64 lanes: a request for 100 vectors becomes 2 batches, and 128 is
    // reported as the count.
    const int batches = (vectors + 63) / 64;
    result.vectors = batches * 64;
    Qdm db(path.c_str(), "flowcheck", "1", false);
    std::string error;
    std::unique_ptr<Qdm_Qdm> root = qdm_read_file(&db, path.c_str(), &error);
    const Qdm_CorrRecord* rec = root ? flowcheck::find_mapped(*root, &error) : nullptr;
    if (!rec) {
        // After a failed read the text is the reader's own. The reason from find_mapped does not
        // name the file, so the path is put before it.
        result.input_error = root ? path + ": " + error : error;
        return result;
    }
    const std::string library = flowcheck::find_cell_library();
    flowcheck::CellLibrary lib;
    if (library.empty())
        error = "cannot find the cell-model library mapfrags.qda";
    // The test for an empty path comes first, so that read is not called without one and the text
    // set above is kept.
    if (library.empty() || !lib.read(library, &error)) {
        result.input_error = error;
        return result;
    }
    flowcheck::Checker checker(*rec, lib);
    checker.build();
    checker.simulate(seed, batches);
    result.problems = checker.problems();
    // Remaining loops are among the problems, so ok is false for a design that was not simulated.
    result.ok = result.problems.empty();
    result.no_verdict = checker.no_verdict();
    return result;
}
