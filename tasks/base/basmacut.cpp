// Cuts: construction by extension and merging, membership, and the tests that
// decide whether a cut is fanout-free.
//
// Model operations used: MM_SIG::get_single_drive_pin, get_num_load_pins and its
// load walk, MM_FRAG's output walk.
#include "basmacut.h"

#include <array>
#include <vector>

#include "basmawalk.h"
#include "basmmsig.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmacut";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmacut_msg_init;

namespace {

// Membership marks of the few cuts in use at once, so that every membership test
// is O(1): a slot holds, per signal tag, the serial of the cut whose leaf or
// interior the signal is. A cut that is not in a slot takes the least recently
// used one and marks its signals there; serials are never reused, so a stale
// mark never matches.
class CUT_MARKS {
public:
    static constexpr int num_slots = 3;

    std::uint32_t new_serial() { return ++last_serial_; }

    // The slot holding the cut's marks, filled now when it holds none.
    int slot_of(const MA_CUT* cut, std::uint32_t serial) {
        ++clock_;
        for (int k = 0; k < num_slots; ++k)
            if (slots_[k].serial == serial) {
                slots_[k].used = clock_;
                return k;
            }
        int k = 0;
        for (int j = 1; j < num_slots; ++j)
            if (slots_[j].used < slots_[k].used)
                k = j;
        slots_[k].serial = serial;
        slots_[k].used = clock_;
        for (std::int32_t i = 0; i < cut->get_num_leafsigs(); ++i)
            mark(slots_[k].leaf, cut->get_leafsig(i), serial);
        for (std::int32_t i = 0; i < cut->get_num_interiorsigs(); ++i)
            mark(slots_[k].interior, cut->get_interiorsig(i), serial);
        return k;
    }
    bool is_leaf(int k, const MM_SIG* sig) const { return has(slots_[k].leaf, sig, k); }
    bool is_interior(int k, const MM_SIG* sig) const { return has(slots_[k].interior, sig, k); }
    void add_leaf(int k, MM_SIG* sig) { mark(slots_[k].leaf, sig, slots_[k].serial); }
    void add_interior(int k, MM_SIG* sig) { mark(slots_[k].interior, sig, slots_[k].serial); }
    void forget(std::uint32_t serial) {
        for (SLOT& slot : slots_)
            if (slot.serial == serial)
                slot.serial = 0;
    }

private:
    struct SLOT {
        std::uint32_t serial = 0;
        std::uint64_t used = 0;
        std::vector<std::uint32_t> leaf;
        std::vector<std::uint32_t> interior;
    };

    static void mark(std::vector<std::uint32_t>& marks, const MM_SIG* sig, std::uint32_t serial) {
        const auto tag = static_cast<std::size_t>(sig->get_tag());
        if (tag >= marks.size())
            marks.resize(2 * tag + 64, 0);
        marks[tag] = serial;
    }
    bool has(const std::vector<std::uint32_t>& marks, const MM_SIG* sig, int k) const {
        const auto tag = static_cast<std::size_t>(sig->get_tag());
        return tag < marks.size() && marks[tag] == slots_[k].serial;
    }

    std::array<SLOT, num_slots> slots_;
    std::uint32_t last_serial_ = 0;
    std::uint64_t clock_ = 0;
};

CUT_MARKS& cut_marks() {
    static CUT_MARKS marks;
    return marks;
}

} // namespace

MA_CUT::MA_CUT(MM_SIG* root)
    : root_(root), leafsigs_(5), interiorsigs_(5), serial_(cut_marks().new_serial()) {}

MA_CUT::MA_CUT(MM_SIG* root, MA_CUT* c) : MA_CUT(root) {
    require_driver(root);
    include_cut(c);
    add_interiorsig(root);
    fanout_free_ = c->is_fanout_free() && !any_exterior_fanout_sigs(c->get_root());
}

MA_CUT::MA_CUT(MM_SIG* root, MA_CUT* a, MA_CUT* b) : MA_CUT(root) {
    require_driver(root);
    include_cut(a);
    include_cut(b);
    add_interiorsig(root);
    fanout_free_ = merged_fanout_free(a, b);
}

MA_CUT::~MA_CUT() {
    cut_marks().forget(serial_);
}

void MA_CUT::require_driver(MM_SIG* root) {
    if (!root->get_single_drive_pin())
        KOR_MSG->issueFatal(2, "Cannot find drive pin from sig %s\n", root->get_name());
}

// Two fanout-free parts only need their roots checked; otherwise the grown cone may
// have absorbed the loads that made a part not fanout-free, so every interior is.
signed char MA_CUT::merged_fanout_free(MA_CUT* a, MA_CUT* b) const {
    if (a->is_fanout_free() && b->is_fanout_free())
        return !any_exterior_fanout_sigs(a->get_root()) && !any_exterior_fanout_sigs(b->get_root());
    for (std::int32_t i = 0; i < get_num_interiorsigs(); ++i)
        if (any_exterior_fanout_sigs(get_interiorsig(i)))
            return 0;
    return 1;
}

void MA_CUT::include_cut(MA_CUT* c) {
    if (c->is_trivial())
        add_leafsig(c->get_root());
    for (std::int32_t i = 0; i < c->get_num_leafsigs(); ++i)
        add_leafsig(c->get_leafsig(i));
    for (std::int32_t i = 0; i < c->get_num_interiorsigs(); ++i)
        if (c->get_interiorsig(i) != root_)
            add_interiorsig(c->get_interiorsig(i));
}

void MA_CUT::add_leafsig(MM_SIG* sig) {
    const int k = cut_marks().slot_of(this, serial_);
    if (cut_marks().is_leaf(k, sig))
        return;
    leafsigs_.append(sig);
    cut_marks().add_leaf(k, sig);
}

void MA_CUT::add_interiorsig(MM_SIG* sig) {
    const int k = cut_marks().slot_of(this, serial_);
    if (cut_marks().is_interior(k, sig))
        return;
    interiorsigs_.append(sig);
    cut_marks().add_interior(k, sig);
}

signed char MA_CUT::is_leafsig(MM_SIG* sig) const {
    return cut_marks().is_leaf(cut_marks().slot_of(this, serial_), sig);
}

signed char MA_CUT::is_interiorsig(MM_SIG* sig) const {
    return cut_marks().is_interior(cut_marks().slot_of(this, serial_), sig);
}

unsigned short MA_CUT::num_shared_leafsigs(MA_CUT* c) const {
    auto shared = [this](MM_SIG* leaf) { return is_trivial() ? leaf == root_ : is_leafsig(leaf); };
    if (c->is_trivial())
        return shared(c->get_root()) ? 1 : 0;
    unsigned short n = 0;
    for (std::int32_t i = 0; i < c->get_num_leafsigs(); ++i)
        if (shared(c->get_leafsig(i)))
            ++n;
    return n;
}

signed char MA_CUT::any_leafsig_inside(MA_CUT* c) const {
    for (std::int32_t i = 0; i < c->get_num_interiorsigs(); ++i)
        if (is_leafsig(c->get_interiorsig(i)))
            return 1;
    return 0;
}

signed char MA_CUT::any_exterior_fanout_sigs(MM_SIG* sig) const {
    if (sig->get_num_load_pins() == 1 || sig == root_)
        return 0;
    if (is_leafsig(sig))
        return is_interiorsig(sig);
    return ma_any_load_output(sig, [this](MM_SIG* out) { return !is_interiorsig(out); });
}
