// Cuts: construction by extension and merging, membership, and the tests that
// decide whether a cut is fanout-free.
//
// Model operations used: MM_SIG::get_tag, get_single_drive_pin, get_num_load_pins
// and its load walk, MM_FRAG's output walk.
#include "basmacut.h"

#include <algorithm>

#include "basmawalk.h"
#include "basmmsig.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmacut";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmacut_msg_init;

namespace {

bool has_tag(const std::vector<std::int32_t>& tags, std::int32_t tag) {
    return std::binary_search(tags.begin(), tags.end(), tag);
}

// Appends to order the signals of more (distinct, in their order) that tags lacks,
// but skip; their tags join tags (ascending, more_tags being more's tags ascending,
// merged in place from the back) and the signature. Time of the two sizes.
void append_new(DARRAY_MMSIGPTR& order, std::vector<std::int32_t>& tags, std::uint64_t& signature,
                const DARRAY_MMSIGPTR& more, const std::vector<std::int32_t>& more_tags,
                const MM_SIG* skip) {
    const std::uint64_t old_signature = signature;
    auto known = [&](std::int32_t tag) {
        return (old_signature >> (static_cast<std::uint32_t>(tag) & 63) & 1) && has_tag(tags, tag);
    };
    std::size_t added = 0;
    for (std::int32_t i = 0; i < more.get_count(); ++i) {
        MM_SIG* sig = more.get(i);
        if (sig == skip || known(sig->get_tag()))
            continue;
        order.append(sig);
        signature |= std::uint64_t{1} << (static_cast<std::uint32_t>(sig->get_tag()) & 63);
        ++added;
    }
    const std::int32_t skip_tag = skip ? skip->get_tag() : -1;
    auto i = static_cast<std::ptrdiff_t>(tags.size()) - 1;
    auto j = static_cast<std::ptrdiff_t>(more_tags.size()) - 1;
    tags.resize(tags.size() + added);
    auto k = static_cast<std::ptrdiff_t>(tags.size()) - 1;
    while (j >= 0 && k > i) {
        const std::int32_t tag = more_tags[static_cast<std::size_t>(j)];
        const std::int32_t mine = i >= 0 ? tags[static_cast<std::size_t>(i)] : -1;
        if (tag == skip_tag || tag == mine)
            --j;
        else if (mine > tag)
            tags[static_cast<std::size_t>(k--)] = tags[static_cast<std::size_t>(i--)];
        else
            tags[static_cast<std::size_t>(k--)] = more_tags[static_cast<std::size_t>(j--)];
    }
}

// Whether x feeds a frag outside the cone with that root, leaves and interiors.
template <class LEAF, class INTERIOR>
bool exterior_fanout(MM_SIG* x, const MM_SIG* root, LEAF is_leaf, INTERIOR is_interior) {
    if (x->get_num_load_pins() == 1 || x == root)
        return false;
    if (is_leaf(x))
        return is_interior(x);
    return ma_any_load_output(x, [&](MM_SIG* out) { return !is_interior(out); });
}

} // namespace

MA_CUT::MA_CUT(MM_SIG* root) : MA_CUT(root, 5, 5) {}

MA_CUT::MA_CUT(MM_SIG* root, std::int32_t leaves, std::int32_t interiors)
    : root_(root), leafsigs_(leaves), interiorsigs_(interiors) {
    leaf_tags_.reserve(static_cast<std::size_t>(leaves));
    interior_tags_.reserve(static_cast<std::size_t>(interiors));
}

MA_CUT::MA_CUT(MM_SIG* root, MA_CUT* c)
    : MA_CUT(root, c->get_size(), c->get_num_interiorsigs() + 1) {
    require_driver(root);
    include_cut(c);
    add_interiorsig(root);
    fanout_free_ = c->is_fanout_free() && !any_exterior_fanout_sigs(c->get_root());
}

MA_CUT::MA_CUT(MM_SIG* root, MA_CUT* a, MA_CUT* b) : MA_CUT(root, a, b, 1) {
    fanout_free_ = merged_fanout_free(root, a, b);
}

MA_CUT::MA_CUT(MM_SIG* root, MA_CUT* a, MA_CUT* b, signed char fanout_free)
    : MA_CUT(root, a->get_size() + b->get_size(),
             a->get_num_interiorsigs() + b->get_num_interiorsigs() + 1) {
    require_driver(root);
    include_cut(a);
    include_cut(b);
    add_interiorsig(root);
    fanout_free_ = fanout_free;
}

void MA_CUT::copy_contents(const MA_CUT* c) {
    for (std::int32_t i = 0; i < c->get_num_leafsigs(); ++i)
        leafsigs_.append(c->get_leafsig(i));
    for (std::int32_t i = 0; i < c->get_num_interiorsigs(); ++i)
        interiorsigs_.append(c->get_interiorsig(i));
    leaf_tags_ = c->leaf_tags_;
    interior_tags_ = c->interior_tags_;
    leaf_signature_ = c->leaf_signature_;
    interior_signature_ = c->interior_signature_;
    fanout_free_ = c->fanout_free_;
}

std::uint64_t MA_CUT::tag_bit(const MM_SIG* sig) {
    return std::uint64_t{1} << (static_cast<std::uint32_t>(sig->get_tag()) & 63);
}

std::uint64_t MA_CUT::get_input_signature() const {
    return is_trivial() ? tag_bit(root_) : leaf_signature_;
}

void MA_CUT::require_driver(MM_SIG* root) {
    if (!root->get_single_drive_pin())
        KOR_MSG->issueFatal(2, "Cannot find drive pin from sig %s\n", root->get_name());
}

// The merged cut's leaves are the inputs of a and b, its interiors theirs and the
// root. Two fanout-free parts only need their roots checked; otherwise the grown
// cone may have absorbed the loads that made a part not fanout-free, so every
// interior is.
signed char MA_CUT::merged_fanout_free(MM_SIG* root, MA_CUT* a, MA_CUT* b) {
    auto is_leaf = [a, b](const MM_SIG* s) { return a->is_input(s) || b->is_input(s); };
    auto is_interior = [root, a, b](MM_SIG* s) {
        return s == root || a->is_interiorsig(s) || b->is_interiorsig(s);
    };
    auto exterior = [&](MM_SIG* x) { return exterior_fanout(x, root, is_leaf, is_interior); };
    if (a->is_fanout_free() && b->is_fanout_free())
        return !exterior(a->get_root()) && !exterior(b->get_root());
    for (const MA_CUT* part : {a, b})
        for (std::int32_t i = 0; i < part->get_num_interiorsigs(); ++i)
            if (exterior(part->get_interiorsig(i)))
                return 0;
    return 1;
}

void MA_CUT::include_cut(MA_CUT* c) {
    if (c->is_trivial())
        add_leafsig(c->get_root());
    append_new(leafsigs_, leaf_tags_, leaf_signature_, c->leafsigs_, c->leaf_tags_, nullptr);
    append_new(interiorsigs_, interior_tags_, interior_signature_, c->interiorsigs_,
               c->interior_tags_, root_);
}

void MA_CUT::add_leafsig(MM_SIG* sig) {
    if (is_leafsig(sig))
        return;
    leafsigs_.append(sig);
    leaf_tags_.insert(std::upper_bound(leaf_tags_.begin(), leaf_tags_.end(), sig->get_tag()),
                      sig->get_tag());
    leaf_signature_ |= tag_bit(sig);
}

void MA_CUT::add_interiorsig(MM_SIG* sig) {
    if (is_interiorsig(sig))
        return;
    interiorsigs_.append(sig);
    interior_tags_.insert(
        std::upper_bound(interior_tags_.begin(), interior_tags_.end(), sig->get_tag()),
        sig->get_tag());
    interior_signature_ |= tag_bit(sig);
}

bool MA_CUT::has_leaf_tag(std::int32_t tag) const {
    return (leaf_signature_ >> (static_cast<std::uint32_t>(tag) & 63) & 1) &&
           has_tag(leaf_tags_, tag);
}

bool MA_CUT::has_interior_tag(std::int32_t tag) const {
    return (interior_signature_ >> (static_cast<std::uint32_t>(tag) & 63) & 1) &&
           has_tag(interior_tags_, tag);
}

signed char MA_CUT::is_leafsig(MM_SIG* sig) const {
    return has_leaf_tag(sig->get_tag());
}

signed char MA_CUT::is_interiorsig(MM_SIG* sig) const {
    return has_interior_tag(sig->get_tag());
}

bool MA_CUT::is_input(const MM_SIG* sig) const {
    return is_trivial() ? sig == root_ : has_leaf_tag(sig->get_tag());
}

unsigned short MA_CUT::num_shared_leafsigs(MA_CUT* c) const {
    if (is_trivial() || c->is_trivial())
        return is_trivial() ? c->is_input(root_) : is_input(c->get_root());
    if (!(leaf_signature_ & c->leaf_signature_))
        return 0;
    unsigned short n = 0;
    auto x = leaf_tags_.cbegin();
    auto y = c->leaf_tags_.cbegin();
    while (x != leaf_tags_.end() && y != c->leaf_tags_.end()) {
        if (*x == *y) {
            ++n;
            ++x;
            ++y;
        } else if (*x < *y) {
            ++x;
        } else {
            ++y;
        }
    }
    return n;
}

signed char MA_CUT::any_leafsig_inside(MA_CUT* c) const {
    if (!(leaf_signature_ & c->interior_signature_))
        return 0;
    for (std::int32_t tag : leaf_tags_)
        if (c->has_interior_tag(tag))
            return 1;
    return 0;
}

signed char MA_CUT::any_exterior_fanout_sigs(MM_SIG* sig) const {
    return exterior_fanout(
        sig, root_, [this](MM_SIG* s) { return is_leafsig(s) != 0; },
        [this](MM_SIG* s) { return is_interiorsig(s) != 0; });
}
