// Cuts: their memory, construction by extension and merging, membership, and the
// tests that decide whether a cut is fanout-free.
//
// Model operations used: MM_SIG::get_tag, get_single_drive_pin, get_num_load_pins
// and its load walk, MM_FRAG's output walk.
#include "basmacut.h"

#include <new>

#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_msg.h"

// Builds cuts, each a root signal with a set of leaves and a set of interiors, and answers
// questions about them. The pool puts a cut and the arrays of both sets in one block, while a cut
// made on its own allocates its arrays through reserve. Extension and merging both go through
// unite, which fills a set from one or two source runs. Each set holds its signals in order of
// arrival, their tags in that order, the tags again sorted, and a bit signature that settles many
// tests early. The two-step constructors also run the fanout test; the pool's makers do not.
static const char KOR_UNIT[] = "basmacut";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmacut_msg_init;

namespace {

// The loads of a signal walked on each question: for cuts made on their own.
struct WALKED_LOADS {
    // Scratch space kept between questions, so its capacity is reused instead of allocated for
    // each signal.
    std::vector<std::int32_t> outputs;

    bool has_one_load_pin(const MM_SIG* sig, std::int32_t) const {
        return sig->get_num_load_pins() == 1;
    }
    template <class TEST> bool any_output_tag(const MM_SIG* sig, std::int32_t, TEST test) {
        // list_load_outputs appends, so without this the tags of the previous signal would be
        // tested too.
        outputs.clear();
        MA_CUT::list_load_outputs(sig, outputs);
        return std::any_of(outputs.begin(), outputs.end(), test);
    }
};

} // namespace

// ---- the pool

MA_CUT_POOL::~MA_CUT_POOL() {
    // Frees the large blocks; the chunks survive a reset and must be deleted separately.
    reset();
    for (char* chunk : chunks_)
        delete[] chunk;
}

std::size_t MA_CUT_POOL::class_of(std::size_t bytes) {
    // Small classes are one granule wide, so a request of exactly one granule is class 0 and one
    // byte more is class 1. Zero is handled apart because bytes - 1 would wrap round.
    if (bytes <= num_small * granule)
        return bytes == 0 ? 0 : (bytes - 1) / granule;
    std::size_t c = num_small;
    while (class_bytes(c) < bytes)
        ++c;
    return c;
}

std::size_t MA_CUT_POOL::class_bytes(std::size_t c) {
    // Past the small classes sizes double: class num_small holds twice num_small * granule bytes,
    // the next four times. class_of depends on these sizes rising with c.
    return c < num_small ? (c + 1) * granule : (num_small * granule) << (c + 1 - num_small);
}

void* MA_CUT_POOL::allocate(std::size_t bytes) {
    // Blocks too big for a chunk come from the heap and are listed in large_, so that reset can
    // free those not released.
    if (bytes > chunk_bytes) {
        large_.push_back(::operator new(bytes));
        return large_.back();
    }
    const std::size_t c = class_of(bytes);
    if (FREE* block = free_[c]) {
        free_[c] = block->next;
        return block;
    }
    const std::size_t size = class_bytes(c);
    // The unused tail of a full chunk is given up until the next reset. Stepping chunk_ first lets
    // chunks kept by a reset serve again, and a new one is made only past the last. The fresh
    // chunk is not tested against size, so a class size reached here must fit in chunk_bytes.
    if (chunks_.empty() || used_ + size > chunk_bytes) {
        if (!chunks_.empty())
            ++chunk_;
        if (chunk_ == chunks_.size())
            chunks_.push_back(new char[chunk_bytes]);
        used_ = 0;
    }
    void* block = chunks_[chunk_] + used_;
    used_ += size;
    return block;
}

void MA_CUT_POOL::release(void* block, std::size_t bytes) {
    if (bytes > chunk_bytes) {
        std::erase(large_, block);
        ::operator delete(block);
        return;
    }
    // The bytes must be those given to allocate, or at least fall in the same class; otherwise the
    // block would join a list whose users expect another size.
    const std::size_t c = class_of(bytes);
    // The link to the old head is written into the freed block itself, so even the smallest class
    // must have room for a FREE. The last block released is the first reused.
    free_[c] = new (block) FREE{free_[c]};
}

void MA_CUT_POOL::reset() {
    // No cut destructor runs here, and pointers to blocks handed out earlier become invalid, since
    // the chunks are filled again from the start.
    for (void* block : large_)
        ::operator delete(block);
    large_.clear();
    std::fill(std::begin(free_), std::end(free_), nullptr);
    chunk_ = 0;
    used_ = 0;
}

MA_CUT* MA_CUT_POOL::make(MM_SIG* root, std::int32_t leaves, std::int32_t interiors) {
    // The arrays follow the header directly. The size of MA_CUT is a multiple of its alignment, so
    // the signal pointers that come first are aligned.
    void* block = allocate(sizeof(MA_CUT) + MA_CUT::storage_bytes(leaves, interiors));
    return new (block) MA_CUT(root, static_cast<char*>(block) + sizeof(MA_CUT), leaves, interiors);
}

MA_CUT* MA_CUT_POOL::make_trivial(MM_SIG* root) {
    return make(root, 0, 0);
}

MA_CUT* MA_CUT_POOL::make_extended(MM_SIG* root, const MA_CUT* c) {
    // The leaf room must cover c's inputs, which is one signal, its root, when c is trivial. The
    // extra interior is the new root.
    MA_CUT* cut = make(root, c->get_size(), c->interiors_.num + 1);
    cut->extend(c);
    return cut;
}

MA_CUT* MA_CUT_POOL::make_merged(MM_SIG* root, const MA_CUT* a, const MA_CUT* b) {
    // Sized for the worst case, where a and b share no signal; shared ones leave room unused.
    MA_CUT* cut =
        make(root, a->get_size() + b->get_size(), a->interiors_.num + b->interiors_.num + 1);
    cut->merge(a, b);
    return cut;
}

void MA_CUT_POOL::destroy(MA_CUT* cut) {
    // Computed before the destructor call, since it reads the capacities stored in the cut.
    const std::size_t bytes =
        sizeof(MA_CUT) + MA_CUT::storage_bytes(cut->leaves_.capacity, cut->interiors_.capacity);
    cut->~MA_CUT();
    release(cut, bytes);
}

// ---- sets of signals

std::size_t MA_CUT::storage_bytes(std::int32_t leaves, std::int32_t interiors) {
    return static_cast<std::size_t>(leaves + interiors) *
           (sizeof(MM_SIG*) + 2 * sizeof(std::int32_t));
}

void* MA_CUT::SET::place(void* storage, std::int32_t room) {
    // Pointers come first because they need the strictest alignment. With 8-byte pointers and room
    // 3, sigs starts at byte 0, tags at 24, sorted at 36, and the next set at 48, aligned again.
    sigs = static_cast<MM_SIG**>(storage);
    tags = reinterpret_cast<std::int32_t*>(sigs + room);
    sorted = tags + room;
    capacity = room;
    return sorted + room;
}

void MA_CUT::SET::add(MM_SIG* sig, std::int32_t tag) {
    if (holds(tag))
        return;
    sigs[num] = sig;
    tags[num] = tag;
    std::int32_t i = num++;
    // Insertion into the sorted run: adding 5 to {3, 7, 9} moves 9 and 7 up and gives {3, 5, 7,
    // 9}. The caller must have made room, as capacity is not tested here.
    for (; i > 0 && sorted[i - 1] > tag; --i)
        sorted[i] = sorted[i - 1];
    sorted[i] = tag;
    signature |= tag_bit(tag);
}

void MA_CUT::SET::copy(const SET& other) {
    // The capacity stays the target's own, so the target must already have room for other.num
    // entries.
    std::copy_n(other.sigs, other.num, sigs);
    std::copy_n(other.tags, other.num, tags);
    std::copy_n(other.sorted, other.num, sorted);
    num = other.num;
    signature = other.signature;
}

// The order: x's (as a rule copied whole), y's that x lacks, last. The sorted
// tags: one pass over both sorted runs, then last's tag put in its place unless
// either run holds it. The signature may keep the bit of a tag left out.
void MA_CUT::unite(const RUN& x, const RUN& y, const RUN* last, SET& out) {
    // Example: x {2, 5, 8}, y {5, 7} and last 2 give the order 5, 8, 7, 2 and the sorted tags 2,
    // 5, 7, 8. Tag 2 is left out of x's part so that it comes last, but the sorted merge already
    // holds it.
    const std::int32_t skip_tag = last ? last->tags[0] : 0;
    const bool x_skip = last && x.holds(skip_tag);
    std::int32_t n = 0;
    if (x_skip) {
        for (std::int32_t i = 0; i < x.num; ++i)
            if (x.tags[i] != skip_tag) {
                out.sigs[n] = x.sigs[i];
                out.tags[n++] = x.tags[i];
            }
    } else {
        std::copy_n(x.sigs, x.num, out.sigs);
        std::copy_n(x.tags, x.num, out.tags);
        n = x.num;
    }
    for (std::int32_t j = 0; j < y.num; ++j)
        if (!x.holds(y.tags[j]) && !(last && y.tags[j] == skip_tag)) {
            out.sigs[n] = y.sigs[j];
            out.tags[n++] = y.tags[j];
        }
    std::int32_t m = merge_sorted(x, y, out.sorted);
    if (last) {
        out.sigs[n] = last->sigs[0];
        out.tags[n++] = skip_tag;
        if (!x_skip && !y.holds(skip_tag)) {
            for (; m > 0 && out.sorted[m - 1] > skip_tag; --m)
                out.sorted[m] = out.sorted[m - 1];
            out.sorted[m] = skip_tag;
        }
    }
    out.num = n;
    out.signature = x.signature | y.signature | (last ? tag_bit(skip_tag) : 0);
}

std::int32_t MA_CUT::merge_sorted(const RUN& x, const RUN& y, std::int32_t* out) {
    const std::int32_t* xs = x.sorted;
    const std::int32_t* ys = y.sorted;
    const std::int32_t nx = x.num;
    const std::int32_t ny = y.num;
    std::int32_t m = 0;
    std::int32_t i = 0;
    std::int32_t j = 0;
    while (i < nx && j < ny) {
        const std::int32_t tx = xs[i];
        const std::int32_t ty = ys[j];
        // On equal tags both indexes advance, so {2, 5} and {5, 7} give {2, 5, 7}. Each run must
        // be sorted and free of duplicates.
        out[m++] = tx < ty ? tx : ty;
        i += tx <= ty ? 1 : 0;
        j += ty <= tx ? 1 : 0;
    }
    for (; i < nx; ++i)
        out[m++] = xs[i];
    for (; j < ny; ++j)
        out[m++] = ys[j];
    return m;
}

// ---- construction

MA_CUT::MA_CUT(MM_SIG* root) : root_(root), root_tag_(root->get_tag()) {}

MA_CUT::MA_CUT(MM_SIG* root, void* storage, std::int32_t leaves, std::int32_t interiors)
    : MA_CUT(root) {
    // The interiors begin where the leaves' arrays end. The storage belongs to the caller, so
    // owned_ is not set to it.
    interiors_.place(leaves_.place(storage, leaves), interiors);
}

MA_CUT::MA_CUT(MM_SIG* root, MA_CUT* c) : MA_CUT(root) {
    require_driver(root);
    // Room must exist before extend, because unite writes without testing capacity.
    reserve(c->get_size(), c->interiors_.num + 1);
    extend(c);
    WALKED_LOADS loads;
    fanout_free_ = extended_fanout_free(c, loads);
}

MA_CUT::MA_CUT(MM_SIG* root, MA_CUT* a, MA_CUT* b) : MA_CUT(root) {
    require_driver(root);
    reserve(a->get_size() + b->get_size(), a->interiors_.num + b->interiors_.num + 1);
    merge(a, b);
    WALKED_LOADS loads;
    fanout_free_ = merged_fanout_free(a, b, loads);
}

MA_CUT::~MA_CUT() {
    ::operator delete(owned_);
}

void MA_CUT::reserve(std::int32_t leaves, std::int32_t interiors) {
    if (leaves <= leaves_.capacity && interiors <= interiors_.capacity)
        return;
    // These copies keep the old array pointers while place redirects the sets. Both sets move
    // together as they share one block, and the old block is freed only after its contents are
    // copied.
    const SET old_leaves = leaves_;
    const SET old_interiors = interiors_;
    leaves = std::max(leaves, leaves_.capacity);
    interiors = std::max(interiors, interiors_.capacity);
    void* storage = ::operator new(storage_bytes(leaves, interiors));
    interiors_.place(leaves_.place(storage, leaves), interiors);
    leaves_.copy(old_leaves);
    interiors_.copy(old_interiors);
    ::operator delete(owned_);
    owned_ = storage;
}

void MA_CUT::require_driver(MM_SIG* root) {
    if (!root->get_single_drive_pin())
        KOR_MSG->issueFatal(2, "Cannot find drive pin from sig %s\n", root->get_name());
}

MA_CUT::RUN MA_CUT::inputs() const {
    // A trivial cut counts its root as its one input. That run points into the cut itself, so it
    // holds only while the cut lives.
    if (is_trivial())
        return {&root_, &root_tag_, &root_tag_, 1, tag_bit(root_tag_)};
    return leaves_.run();
}

// The leaves are c's inputs, the interiors c's and the root.
void MA_CUT::extend(const MA_CUT* c) {
    const RUN none{nullptr, nullptr, nullptr, 0, 0};
    const RUN root{&root_, &root_tag_, &root_tag_, 1, tag_bit(root_tag_)};
    unite(c->inputs(), none, nullptr, leaves_);
    unite(c->interiors_.run(), none, &root, interiors_);
}

// The leaves are a's inputs, then b's new ones (their signature exact); the
// interiors a's, then b's new ones, then the root.
void MA_CUT::merge(const MA_CUT* a, const MA_CUT* b) {
    const RUN root{&root_, &root_tag_, &root_tag_, 1, tag_bit(root_tag_)};
    unite(a->inputs(), b->inputs(), nullptr, leaves_);
    unite(a->interiors_.run(), b->interiors_.run(), &root, interiors_);
}

void MA_CUT::copy_contents(const MA_CUT* c) {
    reserve(c->leaves_.num, c->interiors_.num);
    leaves_.copy(c->leaves_);
    interiors_.copy(c->interiors_);
    fanout_free_ = c->fanout_free_;
}

void MA_CUT::include_cut(MA_CUT* c) {
    // A view of c's arrays, not a copy: c must be another cut, since add_leafsig may move this
    // cut's arrays.
    const RUN in = c->inputs();
    for (std::int32_t i = 0; i < in.num; ++i)
        add_leafsig(in.sigs[i]);
    for (std::int32_t i = 0; i < c->interiors_.num; ++i)
        if (c->get_interiorsig(i) != root_)
            add_interiorsig(c->get_interiorsig(i));
}

void MA_CUT::add_leafsig(MM_SIG* sig) {
    if (leaves_.num == leaves_.capacity)
        reserve(2 * leaves_.num + 1, interiors_.capacity);
    leaves_.add(sig, sig->get_tag());
}

void MA_CUT::add_interiorsig(MM_SIG* sig) {
    if (interiors_.num == interiors_.capacity)
        reserve(leaves_.capacity, 2 * interiors_.num + 1);
    interiors_.add(sig, sig->get_tag());
}

// ---- membership and the tests

signed char MA_CUT::is_leafsig(MM_SIG* sig) const {
    return has_leaf_tag(sig->get_tag());
}

signed char MA_CUT::is_interiorsig(MM_SIG* sig) const {
    return has_interior_tag(sig->get_tag());
}

unsigned short MA_CUT::num_shared_leafsigs(const MA_CUT* c) const {
    // No common bit proves that no tag is shared; a common bit proves nothing, so the tags are
    // then counted.
    if (!(get_input_signature() & c->get_input_signature()))
        return 0;
    return static_cast<unsigned short>(
        num_shared_tags(get_input_tags(), get_size(), c->get_input_tags(), c->get_size()));
}

std::int32_t MA_CUT::num_shared_tags(const std::int32_t* x, std::int32_t nx, const std::int32_t* y,
                                     std::int32_t ny) {
    std::int32_t n = 0;
    for (std::int32_t i = 0, j = 0; i < nx && j < ny;) {
        n += x[i] == y[j] ? 1 : 0;
        // x[i] is saved because i may move before j's test. For {1, 4, 6} and {4, 6, 9} the count
        // is 2.
        const std::int32_t xi = x[i];
        i += xi <= y[j] ? 1 : 0;
        j += y[j] <= xi ? 1 : 0;
    }
    return n;
}

signed char MA_CUT::any_leafsig_inside(const MA_CUT* c) const {
    // Reads the stored leaves, not inputs(), so a trivial cut's root is not considered.
    if (!(leaves_.signature & c->interiors_.signature))
        return 0;
    for (std::int32_t i = 0; i < leaves_.num; ++i)
        if (c->has_interior_tag(leaves_.sorted[i]))
            return 1;
    return 0;
}

signed char MA_CUT::any_exterior_fanout_sigs(MM_SIG* sig) const {
    WALKED_LOADS loads;
    return has_exterior_fanout(sig, sig->get_tag(), loads);
}

bool MA_CUT::list_load_outputs(const MM_SIG* sig, std::vector<std::int32_t>& outputs) {
    // Outputs without a signal are skipped, and a tag reached through several loads is listed once
    // for each.
    for (MM_PIN* load : mm_load_pins(sig))
        for (MM_PIN* out : mm_out_pins(load->get_frag()))
            if (MM_SIG* s = out->get_sig())
                outputs.push_back(s->get_tag());
    return sig->get_num_load_pins() == 1;
}
