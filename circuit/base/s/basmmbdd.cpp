// Decision-diagram nodes and functions: construction, copy, destruction,
// reference counting, the unique table, the simplification with its in-place
// exchange, and the always-on structural checks.
//
// Every walk runs on an explicit stack: a diagram is as deep as its variable
// count, which may reach tens of thousands.
#include <unordered_map>
#include <vector>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "port/port_env.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmmbdd";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmbdd_msg_init;

namespace bdd_pkg {

bool vor_map_bdd_assert_ = false;
bool verbose = false;
bool vor_map_dj_disable_ = false;
bool vor_map_check_eqn_string_ = false;
bool vor_map_dj_verbose_ = false;
MM_BDD_NODE* curtop = nullptr;

namespace {

// The switches are read once, when the library is loaded; only presence counts.
struct SWITCHES {
    SWITCHES() {
        vor_map_bdd_assert_ = Port_Env::GetEnv("VOR_MAP_BDD_ASSERT") != nullptr;
        verbose = Port_Env::GetEnv("BDD_VERBOSE") != nullptr;
        vor_map_dj_disable_ = Port_Env::GetEnv("VOR_MAP_DJ_DISABLE") != nullptr;
        vor_map_check_eqn_string_ = Port_Env::GetEnv("VOR_MAP_CHECK_EQN_STRING") != nullptr;
        vor_map_dj_verbose_ = Port_Env::GetEnv("VOR_MAP_DJ_VERBOSE") != nullptr;
    }
};
SWITCHES switches;

// ---------------------------------------------------------------- unique table

struct UNIQUE_TABLE {
    std::vector<MM_BDD_NODE*> buckets; // empty until the first simplification
    std::vector<std::size_t> used;     // buckets given a node since the last flush
    std::size_t count = 0;             // chained nodes
};

UNIQUE_TABLE table;
constexpr std::size_t INITIAL_BUCKETS = 64;

std::size_t bucket_of(unsigned short idx, const MM_BDD_NODE* if_child,
                      const MM_BDD_NODE* else_child) {
    return hash_func(idx, if_child, else_child) & (table.buckets.size() - 1);
}

std::size_t bucket_of(const MM_BDD_NODE* n) {
    return bucket_of(n->get_idx(), n->get_if_child(), n->get_else_child());
}

void chain(MM_BDD_NODE* n) {
    MM_BDD_NODE*& head = table.buckets[bucket_of(n)];
    if (!head)
        table.used.push_back(static_cast<std::size_t>(&head - table.buckets.data()));
    n->set_next(head);
    head = n;
}

// Doubles the bucket count once the load passes one node per bucket.
void grow_table() {
    std::vector<MM_BDD_NODE*> old(table.buckets.size() * 2, nullptr);
    old.swap(table.buckets);
    table.used.clear();
    for (MM_BDD_NODE* head : old) {
        while (head) {
            MM_BDD_NODE* n = head;
            head = n->get_next();
            chain(n);
        }
    }
}

bool same_key(const MM_BDD_NODE* n, unsigned short idx, const MM_BDD_NODE* if_child,
              const MM_BDD_NODE* else_child) {
    return n->get_idx() == idx && n->get_if_child() == if_child &&
           n->get_else_child() == else_child;
}

// ---------------------------------------------------------------- walk stacks

// Reused between calls, so that walks allocate only when a graph is deeper than any before.
std::vector<MM_BDD_NODE*> node_stack;
std::vector<MM_BDD_NODE*> op_stack;
std::vector<MM_BDD_NODE*> check_stack;

struct RELEASE_FRAME {
    MM_BDD_NODE* node;
    int stage; // 0: release the if child next, 1: the else child, 2: free the node
};
std::vector<RELEASE_FRAME> release_stack;

// One pending step of the simplification: either simplify_node of a node or
// an exchange at a node, which itself simplifies the nodes it makes.
struct WALK_FRAME {
    MM_BDD_NODE* node;
    bool is_exchange;
    int stage;
    // simplify_node: the else child, read before the children are simplified.
    MM_BDD_NODE* else_child;
    // exchange: N's variable i, the rising variable m, the cofactors for
    // m = 0 and m = 1 (E: N's else side, I: N's if side), the halves t0 and t1,
    // the node made for the half in progress and the dummies to release.
    unsigned short i;
    unsigned short m;
    MM_BDD_NODE* E[2];
    MM_BDD_NODE* I[2];
    MM_BDD_NODE* t[2];
    MM_BDD_NODE* made;
    MM_BDD_NODE* dummy[2];
};
std::vector<WALK_FRAME> walk;

// The halves an exchange has made, by the key they were asked for. A made node
// is simplified (and so usually exchanged) before it enters the table, so its
// key changes and a later request for the same half would make and simplify it
// again, only to find it as a dummy: sinking a variable through a graph with two
// nodes per level would take exponential time. The key's nodes and the result
// are held until the simplification ends, so that no address is reused.
struct HALF_KEY {
    unsigned short idx;
    MM_BDD_NODE* if_child;
    MM_BDD_NODE* else_child;
    bool operator==(const HALF_KEY&) const = default;
};
struct HALF_KEY_HASH {
    std::size_t operator()(const HALF_KEY& k) const {
        return hash_func(k.idx, k.if_child, k.else_child);
    }
};
std::unordered_map<HALF_KEY, MM_BDD_NODE*, HALF_KEY_HASH> made_halves;
std::vector<MM_BDD_NODE*> half_holds;

void remember_half(const HALF_KEY& key, MM_BDD_NODE* t) {
    made_halves.emplace(key, t);
    for (MM_BDD_NODE* n : {key.if_child, key.else_child, t}) {
        add_ref(n);
        half_holds.push_back(n);
    }
}

void forget_halves() {
    // clear() would sweep every bucket, and the table keeps the buckets of the
    // widest function ever simplified: dropping it costs only what it holds.
    if (!made_halves.empty())
        std::unordered_map<HALF_KEY, MM_BDD_NODE*, HALF_KEY_HASH>().swap(made_halves);
    for (MM_BDD_NODE* n : half_holds)
        remove_ref_to_node(n);
    half_holds.clear();
}

void push_simplify(MM_BDD_NODE* n) {
    WALK_FRAME f{};
    f.node = n;
    walk.push_back(f);
}

void push_exchange(MM_BDD_NODE* n) {
    WALK_FRAME f{};
    f.node = n;
    f.is_exchange = true;
    walk.push_back(f);
}

// ---------------------------------------------------------------- release

// Decrements a count; true when it reached 0 (the node must go).
bool drop_ref(MM_BDD_NODE* n) {
    std::uint32_t c = n->get_ref_count();
    if (c == MM_BDD_REF_MAX)
        return false;
    n->set_ref_count(c - 1);
    return c == 1;
}

// Frees a node whose count reached 0, its children first, as a recursive release would.
void release_dead(MM_BDD_NODE* n) {
    release_stack.push_back({n, 0});
    while (!release_stack.empty()) {
        RELEASE_FRAME& f = release_stack.back();
        MM_BDD_NODE* node = f.node;
        if (node->is_terminal() || f.stage == 2) {
            release_stack.pop_back();
            un_hash(node);
            if (verbose)
                KOR_MSG->issueDebug("remove_ref_to_node, delete node %10x.\n", node_id(node));
            delete node;
            continue;
        }
        MM_BDD_NODE* child = f.stage == 0 ? node->get_if_child() : node->get_else_child();
        ++f.stage;
        if (child && drop_ref(child))
            release_stack.push_back({child, 0});
    }
}

// ---------------------------------------------------------------- simplification

void settle_child(MM_BDD_NODE* n, bool if_side) {
    MM_BDD_NODE* c = if_side ? n->get_if_child() : n->get_else_child();
    MM_BDD_NODE* found = find_node(c->get_idx(), c->get_if_child(), c->get_else_child());
    if (!found)
        insert_node(c);
    else if (found != c) {
        if (if_side)
            change_if_child(n, found);
        else
            change_else_child(n, found);
    }
}

void run_optional_checks(MM_BDD_NODE* n) {
    test_visited(n);
    test_hashed(n->get_if_child());
    test_hashed(n->get_else_child());
    test_in_order(n);
}

// Each of n's children is replaced by the table's node of its key, or enters the table.
void settle_children(MM_BDD_NODE* n) {
    if (verbose)
        KOR_MSG->issueDebug("        simplify_node %10x, hash it\n", node_id(n));
    settle_child(n, true);
    settle_child(n, false);
    if (vor_map_bdd_assert_)
        run_optional_checks(n);
    if (verbose)
        KOR_MSG->issueDebug("        simplify_node %10x done\n", node_id(n));
}

void step_simplify(std::size_t k) {
    WALK_FRAME& f = walk[k];
    MM_BDD_NODE* n = f.node;
    switch (f.stage) {
    case 0:
        if (n->is_visited()) {
            if (verbose)
                KOR_MSG->issueDebug("        simplify_node %10x, repeat visit\n", node_id(n));
            walk.pop_back();
            return;
        }
        n->set_visited(true);
        if (verbose)
            KOR_MSG->issueDebug("        simplify_node %10x, first visit\n", node_id(n));
        if (n->is_terminal()) {
            if (verbose)
                KOR_MSG->issueDebug("        simplify_node %10x, is 0 or 1\n", node_id(n));
            if (!find_node(n->get_idx(), nullptr, nullptr))
                insert_node(n);
            walk.pop_back();
            return;
        }
        f.stage = 1;
        f.else_child = n->get_else_child();
        push_simplify(n->get_if_child());
        return;
    case 1:
        f.stage = 2;
        push_simplify(f.else_child);
        return;
    case 2:
        f.stage = 3;
        if (!in_order(n)) {
            push_exchange(n);
            return;
        }
        [[fallthrough]];
    default:
        walk.pop_back();
        settle_children(n);
        return;
    }
}

void trace_cofactors(const WALK_FRAME& f) {
    KOR_MSG->issueDebug("\nf00-11 %10x %10x %10x %10x\n", node_id(f.E[0]), node_id(f.E[1]),
                        node_id(f.I[0]), node_id(f.I[1]));
}

// A node whose two children are equal stands for that child. Such a node may
// still be a child here (its parent replaces it only after the exchange), and
// one made by an exchange at a child that tested N's own variable is not in
// order with its child: its cofactors must be taken from the child.
MM_BDD_NODE* stand_in(MM_BDD_NODE* n) {
    while (!n->is_terminal() && n->get_if_child() == n->get_else_child())
        n = n->get_if_child();
    return n;
}

// Steps 1 to 4 of the exchange: false when N stays as it is.
bool exchange_start(WALK_FRAME& f) {
    MM_BDD_NODE* n = f.node;
    if (n->is_terminal())
        return false;
    MM_BDD_NODE* ic = stand_in(n->get_if_child());
    MM_BDD_NODE* ec = stand_in(n->get_else_child());
    if (ic->is_terminal() && ec->is_terminal())
        return false;
    unsigned short i = n->get_idx();
    unsigned short m = MM_BDD_ONE_IDX;
    if (!ic->is_terminal())
        m = ic->get_idx();
    if (!ec->is_terminal() && ec->get_idx() < m)
        m = ec->get_idx();
    if (i < m)
        return false;
    if (verbose) {
        KOR_MSG->issueDebug("\npre exchange\n");
        snapshot(curtop);
        KOR_MSG->issueDebug("\nexchange %d %d %d %d\n", i, ic->get_idx(), ec->get_idx(), m);
    }
    // A child that tests N's own variable is reached with that variable fixed
    // by N's branch, so only one of its sides counts.
    if (!ec->is_terminal() && ec->get_idx() == m) {
        f.E[0] = ec->get_else_child();
        f.E[1] = m == i ? ec->get_else_child() : ec->get_if_child();
    } else {
        f.E[0] = f.E[1] = ec;
    }
    if (!ic->is_terminal() && ic->get_idx() == m) {
        f.I[1] = ic->get_if_child();
        f.I[0] = m == i ? ic->get_if_child() : ic->get_else_child();
    } else {
        f.I[0] = f.I[1] = ic;
    }
    if (verbose)
        trace_cofactors(f);
    for (MM_BDD_NODE** c : {&f.E[0], &f.E[1], &f.I[0], &f.I[1]}) {
        if ((*c)->is_terminal())
            if (MM_BDD_NODE* known = find_node((*c)->get_idx(), nullptr, nullptr))
                *c = known;
    }
    if (verbose)
        trace_cofactors(f);
    f.i = i;
    f.m = m;
    return true;
}

// Looks half h up; when absent, makes its node and returns it for simplification.
MM_BDD_NODE* exchange_make_half(WALK_FRAME& f, int h) {
    f.made = nullptr;
    MM_BDD_NODE* found = find_node(f.i, f.I[h], f.E[h]);
    if (!found) {
        auto known = made_halves.find({f.i, f.I[h], f.E[h]});
        if (known != made_halves.end())
            found = known->second;
    }
    if (found) {
        if (verbose)
            KOR_MSG->issueDebug("\nexchange t%d found\n", h);
        f.t[h] = found;
        // Held until N takes it: making the other half may release its last parent.
        add_ref(found);
        return nullptr;
    }
    MM_BDD_NODE* n = new MM_BDD_NODE(f.i, f.E[h], f.I[h]);
    add_ref(f.E[h]);
    add_ref(f.I[h]);
    if (verbose) {
        KOR_MSG->issueDebug("\nexchange t%d create\n", h);
        KOR_MSG->issueDebug("t%d pre \n", h);
        n->dump();
    }
    f.made = n;
    return n;
}

// After the made node of half h is simplified: it joins the table, or an equal
// node found there replaces it and it becomes a dummy, released at the end.
void exchange_settle_half(WALK_FRAME& f, int h) {
    MM_BDD_NODE* n = f.made;
    if (verbose) {
        KOR_MSG->issueDebug("t%d post \n", h);
        n->dump();
    }
    MM_BDD_NODE* found = find_node(n->get_idx(), n->get_if_child(), n->get_else_child());
    if (found) {
        if (verbose)
            KOR_MSG->issueDebug("found t%d dummy %10x %10x\n", h, node_id(found), node_id(n));
        f.t[h] = found;
        add_ref(n);
        f.dummy[h] = n;
    } else {
        insert_node(n);
        f.t[h] = n;
    }
    add_ref(f.t[h]);
    remember_half({f.i, f.I[h], f.E[h]}, f.t[h]);
}

// Step 7: N becomes (m ? t1 : t0).
void exchange_finish(WALK_FRAME& f) {
    MM_BDD_NODE* n = f.node;
    change_else_child(n, f.t[0]);
    change_if_child(n, f.t[1]);
    remove_ref_to_node(f.t[0]);
    remove_ref_to_node(f.t[1]);
    for (MM_BDD_NODE* d : f.dummy)
        if (d)
            remove_ref_to_node(d);
    un_hash(n);
    n->set_idx(f.m);
    if (verbose) {
        KOR_MSG->issueDebug("\npost exchange\n");
        snapshot(curtop);
        dump_hash();
    }
    if (vor_map_bdd_assert_)
        run_optional_checks(n);
}

void step_exchange(std::size_t k) {
    WALK_FRAME& f = walk[k];
    switch (f.stage) {
    case 0:
        if (!exchange_start(f)) {
            walk.pop_back();
            return;
        }
        f.stage = 1;
        if (MM_BDD_NODE* made = exchange_make_half(f, 0)) {
            push_simplify(made);
            return;
        }
        [[fallthrough]];
    case 1:
        if (f.made)
            exchange_settle_half(f, 0);
        f.stage = 2;
        if (MM_BDD_NODE* made = exchange_make_half(f, 1)) {
            push_simplify(made);
            return;
        }
        [[fallthrough]];
    default:
        if (f.made)
            exchange_settle_half(f, 1);
        exchange_finish(f);
        walk.pop_back();
        return;
    }
}

void run_walk() {
    while (!walk.empty()) {
        std::size_t k = walk.size() - 1;
        if (walk[k].is_exchange)
            step_exchange(k);
        else
            step_simplify(k);
    }
}

// ---------------------------------------------------------------- checks

std::uint32_t check_epoch = 0;

// A fresh stamp for one check walk; nodes carry the stamp of the last walk that saw them.
std::uint32_t new_check_stamp() {
    if (++check_epoch == 0)
        check_epoch = 1;
    return check_epoch;
}

// Visits each node reachable from n once, depth first, if child first.
template <class VISIT> void check_walk(MM_BDD_NODE* n, VISIT visit) {
    std::uint32_t stamp = new_check_stamp();
    check_stack.clear();
    check_stack.push_back(n);
    while (!check_stack.empty()) {
        MM_BDD_NODE* x = check_stack.back();
        check_stack.pop_back();
        if (!x || x->get_check_stamp() == stamp)
            continue;
        x->set_check_stamp(stamp);
        visit(x);
        check_stack.push_back(x->get_else_child());
        check_stack.push_back(x->get_if_child());
    }
}

} // namespace

// ---------------------------------------------------------------- unique table

std::size_t hash_func(unsigned short idx, const MM_BDD_NODE* if_child,
                      const MM_BDD_NODE* else_child) {
    std::uint64_t a = reinterpret_cast<std::uintptr_t>(if_child);
    std::uint64_t b = reinterpret_cast<std::uintptr_t>(else_child);
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + idx) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

void init_hash() {
    if (table.buckets.empty())
        table.buckets.assign(INITIAL_BUCKETS, nullptr);
}

MM_BDD_NODE* find_node(unsigned short idx, MM_BDD_NODE* if_child, MM_BDD_NODE* else_child) {
    if (verbose)
        KOR_MSG->issueDebug("\n        find %d %10x %10x.\n", idx, node_id(if_child),
                            node_id(else_child));
    if (if_child && if_child == else_child) {
        if (verbose)
            KOR_MSG->issueDebug("        found if == else %10x.\n", node_id(if_child));
        return if_child;
    }
    if (table.buckets.empty())
        return nullptr;
    for (MM_BDD_NODE* n = table.buckets[bucket_of(idx, if_child, else_child)]; n;
         n = n->get_next()) {
        if (same_key(n, idx, if_child, else_child)) {
            if (verbose)
                KOR_MSG->issueDebug("        found %10x\n", node_id(n));
            return n;
        }
    }
    return nullptr;
}

void insert_node(MM_BDD_NODE* n) {
    init_hash();
    if (verbose) {
        KOR_MSG->issueDebug("\ninsert\n");
        n->dump();
        for (MM_BDD_NODE* x = table.buckets[bucket_of(n)]; x; x = x->get_next()) {
            if (same_key(x, n->get_idx(), n->get_if_child(), n->get_else_child())) {
                KOR_MSG->issueDebug("\n insert_found node !\n");
                dump_hash();
                break;
            }
        }
    }
    if (table.count >= table.buckets.size())
        grow_table();
    chain(n);
    ++table.count;
    if (verbose)
        dump_hash();
}

void un_hash(MM_BDD_NODE* n) {
    if (verbose) {
        KOR_MSG->issueDebug("un_hash %10x.\n", node_id(n));
        for (MM_BDD_NODE* head : table.buckets) {
            for (MM_BDD_NODE* x = head; x; x = x->get_next()) {
                if (x->get_if_child() == n)
                    KOR_MSG->issueDebug("un_hash, still if_child %10x %10x\n", node_id(x),
                                        node_id(n));
                if (x->get_else_child() == n)
                    KOR_MSG->issueDebug("un_hash, still else_child %10x %10x\n", node_id(x),
                                        node_id(n));
            }
        }
    }
    if (table.count == 0)
        return;
    MM_BDD_NODE*& head = table.buckets[bucket_of(n)];
    MM_BDD_NODE* prev = nullptr;
    MM_BDD_NODE* x = head;
    while (x && x != n) {
        prev = x;
        x = x->get_next();
    }
    if (!x) {
        if (verbose)
            dump_hash();
        return;
    }
    if (prev)
        prev->set_next(n->get_next());
    else
        head = n->get_next();
    n->set_next(nullptr);
    --table.count;
}

void flush_hash() {
    for (std::size_t b : table.used) {
        MM_BDD_NODE* n = table.buckets[b];
        table.buckets[b] = nullptr;
        while (n) {
            MM_BDD_NODE* next = n->get_next();
            n->set_next(nullptr);
            n = next;
        }
    }
    table.used.clear();
    table.count = 0;
}

void dump_hash() {
    for (std::size_t b = 0; b < table.buckets.size(); ++b) {
        for (MM_BDD_NODE* n = table.buckets[b]; n; n = n->get_next()) {
            KOR_MSG->issueDebug("hash %d %10x\n", static_cast<int>(b), node_id(n));
            MM_BDD_NODE* found = table.buckets[b];
            while (!same_key(found, n->get_idx(), n->get_if_child(), n->get_else_child()))
                found = found->get_next();
            if (found != n)
                KOR_MSG->issueDebug("dup entry %10x %10x\n", node_id(found), node_id(n));
        }
    }
}

// ---------------------------------------------------------------- reference counts

void add_ref(MM_BDD_NODE* n) {
    if (n->get_ref_count() != MM_BDD_REF_MAX)
        n->set_ref_count(n->get_ref_count() + 1);
}

bool remove_ref_to_node(MM_BDD_NODE* n) {
    if (n->get_ref_count() == MM_BDD_REF_MAX)
        return false;
    if (drop_ref(n))
        release_dead(n);
    return true;
}

void change_if_child(MM_BDD_NODE* n, MM_BDD_NODE* c) {
    MM_BDD_NODE* old = n->get_if_child();
    if (verbose)
        KOR_MSG->issueDebug("\nchange_if %10x %10x %10x\n", node_id(n), node_id(old), node_id(c));
    add_ref(c);
    remove_ref_to_node(old);
    un_hash(n);
    n->set_if_child(c);
    if (verbose)
        n->dump();
}

void change_else_child(MM_BDD_NODE* n, MM_BDD_NODE* c) {
    MM_BDD_NODE* old = n->get_else_child();
    if (verbose)
        KOR_MSG->issueDebug("\nchange_else %10x %10x %10x\n", node_id(n), node_id(old), node_id(c));
    add_ref(c);
    remove_ref_to_node(old);
    un_hash(n);
    n->set_else_child(c);
    if (verbose)
        n->dump();
}

// ---------------------------------------------------------------- simplification

bool in_order(const MM_BDD_NODE* n) {
    if (n->is_terminal())
        return true;
    const MM_BDD_NODE* ic = n->get_if_child();
    const MM_BDD_NODE* ec = n->get_else_child();
    if (!ic->is_terminal() && ic->get_idx() <= n->get_idx())
        return false;
    if (!ec->is_terminal() && ec->get_idx() <= n->get_idx())
        return false;
    return true;
}

void simplify_node(MM_BDD_NODE* n) {
    push_simplify(n);
    run_walk();
}

void exchange(MM_BDD_NODE* n) {
    push_exchange(n);
    run_walk();
}

std::vector<MM_BDD_NODE*>& walk_once_stack() {
    return op_stack;
}

// ---------------------------------------------------------------- copy and destruction

MM_BDD_NODE* get_clone(MM_BDD_NODE* n) {
    // A node's copy is kept in its `next`; a node is copied after both children.
    node_stack.clear();
    node_stack.push_back(n);
    while (!node_stack.empty()) {
        MM_BDD_NODE* x = node_stack.back();
        if (x->get_next()) {
            node_stack.pop_back();
            continue;
        }
        MM_BDD_NODE* ic = x->get_if_child();
        MM_BDD_NODE* ec = x->get_else_child();
        if (!x->is_terminal()) {
            if (!ic->get_next()) {
                node_stack.push_back(ic);
                continue;
            }
            if (!ec->get_next()) {
                node_stack.push_back(ec);
                continue;
            }
        }
        MM_BDD_NODE* copy = x->is_terminal()
                                ? new MM_BDD_NODE(x->get_idx(), nullptr, nullptr)
                                : new MM_BDD_NODE(x->get_idx(), ec->get_next(), ic->get_next());
        copy->set_ref_count(x->get_ref_count());
        x->set_next(copy);
        node_stack.pop_back();
    }
    return n->get_next();
}

void unlink_clone(MM_BDD_NODE* n) {
    node_stack.clear();
    node_stack.push_back(n);
    while (!node_stack.empty()) {
        MM_BDD_NODE* x = node_stack.back();
        node_stack.pop_back();
        if (!x || !x->get_next())
            continue;
        x->set_next(nullptr);
        node_stack.push_back(x->get_else_child());
        node_stack.push_back(x->get_if_child());
    }
}

void zero_refs(MM_BDD_NODE* n) {
    node_stack.clear();
    node_stack.push_back(n);
    while (!node_stack.empty()) {
        MM_BDD_NODE* x = node_stack.back();
        node_stack.pop_back();
        if (!x || x->is_visited())
            continue;
        x->set_visited(true);
        x->set_ref_count(0);
        push_node(x);
        node_stack.push_back(x->get_else_child());
        node_stack.push_back(x->get_if_child());
    }
}

void unvisit(MM_BDD_NODE* n) {
    node_stack.clear();
    node_stack.push_back(n);
    while (!node_stack.empty()) {
        MM_BDD_NODE* x = node_stack.back();
        node_stack.pop_back();
        if (!x || !x->is_visited())
            continue;
        x->set_visited(false);
        node_stack.push_back(x->get_else_child());
        node_stack.push_back(x->get_if_child());
    }
}

// ---------------------------------------------------------------- stack of nodes to free

namespace {
MM_BDD_NODE* Stack_ = nullptr;
}

void push_node(MM_BDD_NODE* n) {
    n->set_next(Stack_);
    Stack_ = n;
}

MM_BDD_NODE* pop_node() {
    MM_BDD_NODE* n = Stack_;
    if (n) {
        Stack_ = n->get_next();
        n->set_next(nullptr);
    }
    return n;
}

bool is_stack_empty() {
    return Stack_ == nullptr;
}

void free_stacked_nodes() {
    while (MM_BDD_NODE* n = pop_node()) {
        if (verbose)
            KOR_MSG->issueDebug("remove_ref_to_node, delete node %10x.\n", node_id(n));
        delete n;
    }
}

// ---------------------------------------------------------------- always-on checks

void assert_all_paths(MM_BDD_NODE* n) {
    check_walk(n, [](MM_BDD_NODE* x) {
        if (x->is_visited())
            KOR_MSG->issueFatal(2, "assert_all_paths visited == TRUE.\n");
        if (x->get_next())
            KOR_MSG->issueFatal(2, "assert_all_paths next != NULL.\n");
        if (x->get_ref_count() == 0)
            KOR_MSG->issueFatal(2, "assert_all_paths ref_count == 0.\n");
        if (!x->get_if_child() && x->get_else_child())
            KOR_MSG->issueFatal(2, "assert_all_paths if_node == NULL.\n");
        if (x->get_if_child() && !x->get_else_child())
            KOR_MSG->issueFatal(2, "assert_all_paths else_node == NULL.\n");
    });
}

void assert_in_order(MM_BDD_NODE* n) {
    check_walk(n, [](MM_BDD_NODE* x) {
        MM_BDD_NODE* ic = x->get_if_child();
        MM_BDD_NODE* ec = x->get_else_child();
        if (!ic && ec)
            KOR_MSG->issueFatal(2, "assert_in_order if_node == NULL.\n");
        if (ic && !ec)
            KOR_MSG->issueFatal(2, "assert_in_order else_node == NULL.\n");
        if (ic && ic->get_idx() < x->get_idx())
            KOR_MSG->issueFatal(2, "assert_in_node if_node out of order.\n");
        if (ec && ec->get_idx() < x->get_idx())
            KOR_MSG->issueFatal(2, "assert_in_node else_node out of order.\n");
    });
}

void assert_empty_hash() {
    if (table.count == 0)
        return;
    for (std::size_t b = 0; b < table.buckets.size(); ++b)
        if (table.buckets[b])
            KOR_MSG->issueFatal(2, "assert_empy_hash table[%d] != NULL.\n", static_cast<int>(b));
}

} // namespace bdd_pkg

using namespace bdd_pkg;

// ---------------------------------------------------------------- MM_BDD_FUNC

MM_BDD_FUNC::MM_BDD_FUNC() {
    top_ = new MM_BDD_NODE(MM_BDD_ZERO_IDX, nullptr, nullptr);
    top_->set_ref_count(1);
}

MM_BDD_FUNC::MM_BDD_FUNC(unsigned short i) {
    make_literal(i);
}

MM_BDD_FUNC::MM_BDD_FUNC(int i) {
    make_literal(i);
}

void MM_BDD_FUNC::make_literal(long i) {
    if (i < 0 || i > MM_BDD_MAX_VAR_IDX)
        KOR_MSG->issueFatal(2, "MM_BDD_FUNC, variable index %ld out of range.\n", i);
    MM_BDD_NODE* zero = new MM_BDD_NODE(MM_BDD_ZERO_IDX, nullptr, nullptr);
    MM_BDD_NODE* one = new MM_BDD_NODE(MM_BDD_ONE_IDX, nullptr, nullptr);
    top_ = new MM_BDD_NODE(static_cast<unsigned short>(i), zero, one);
    zero->set_ref_count(1);
    one->set_ref_count(1);
    top_->set_ref_count(1);
    num_vars = static_cast<unsigned short>(i + 1);
    simplify_top();
}

MM_BDD_FUNC::MM_BDD_FUNC(MM_BDD_FUNC* f) {
    assert_all_paths(f->top_);
    assert_in_order(f->top_);
    assert_empty_hash();
    if (verbose) {
        KOR_MSG->issueDebug("clone\n");
        f->dump();
    }
    clone_from(f);
    num_vars = f->num_vars;
    for (MM_BDD_NODE* n : {f->top_, top_}) {
        assert_all_paths(n);
        assert_in_order(n);
    }
    assert_empty_hash();
    if (verbose)
        dump();
}

MM_BDD_FUNC::~MM_BDD_FUNC() {
    free_graph(false);
}

void MM_BDD_FUNC::free_graph(bool from_assign) {
    zero_refs(top_);
    while (MM_BDD_NODE* n = pop_node()) {
        if (verbose && from_assign)
            KOR_MSG->issueDebug("MM_BDD_FUNC destructor, delete node %10x\n", node_id(n));
        else if (verbose)
            KOR_MSG->issueDebug("MM_BDD_FUNC destructor, delete node %10x.\n", node_id(n));
        delete n;
    }
    top_ = nullptr;
}

void MM_BDD_FUNC::clone_from(MM_BDD_FUNC* f) {
    top_ = get_clone(f->top_);
    unlink_clone(f->top_);
}

void MM_BDD_FUNC::assign(MM_BDD_FUNC* g) {
    if (g == this)
        return;
    free_graph(true);
    clone_from(g);
}

unsigned short MM_BDD_FUNC::append_var() {
    if (num_vars > MM_BDD_MAX_VAR_IDX)
        KOR_MSG->issueFatal(2, "append_var, too many variables.\n");
    return num_vars++;
}

void MM_BDD_FUNC::change_top(MM_BDD_NODE* n) {
    if (verbose)
        KOR_MSG->issueDebug("\nchange_top %10x %10x\n", node_id(top_), node_id(n));
    add_ref(n);
    remove_ref_to_node(top_);
    top_ = n;
    n->set_ref_count(1);
}

void MM_BDD_FUNC::simplify_top() {
    assert_all_paths(top_);
    if (top_->is_terminal())
        return;
    if (verbose) {
        KOR_MSG->issueDebug("\n    simplify_top before\n");
        dump();
        KOR_MSG->issueDebug("\n\n");
    }
    init_hash();
    assert_empty_hash();
    curtop = top_;
    simplify_node(top_);
    // Before the root may change: change_top sets the new root's count to 1.
    forget_halves();
    MM_BDD_NODE* found = find_node(top_->get_idx(), top_->get_if_child(), top_->get_else_child());
    if (found && found != top_)
        change_top(found);
    flush_hash();
    unvisit(top_);
    free_stacked_nodes();
    curtop = nullptr;
    if (verbose) {
        KOR_MSG->issueDebug("\n    simplify_top after\n");
        dump();
        KOR_MSG->issueDebug("\n\n");
    }
}
