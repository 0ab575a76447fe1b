// Decision-diagram self-checks and debug dumps.
#include <vector>

#include "basmmbdd.h"
#include "basmmbddpkg.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmbdd";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmbddchk_msg_init;

using namespace bdd_pkg;

namespace {

const char* kind_text(const MM_BDD_NODE* n) {
    if (n->get_idx() == MM_BDD_ZERO_IDX)
        return "ZERO";
    if (n->get_idx() == MM_BDD_ONE_IDX)
        return "ONE";
    return "";
}

} // namespace

void MM_BDD_NODE::dump() const {
    KOR_MSG->issueDebug("(%10x %d %s %u %10x %10x %10x)%s", node_id(this), idx, kind_text(this),
                        ref_count, node_id(if_child), node_id(else_child), node_id(next),
                        visited ? " V\n" : " no V\n");
}

void MM_BDD_FUNC::dump() const {
    snapshot(top_);
    KOR_MSG->issueDebug("num_vars = %d\n", num_vars);
    if (top_)
        KOR_MSG->issueDebug("top_ = %10x\n", node_id(top_));
    else
        KOR_MSG->issueDebug("top_ = NULL\n");
    if (top_)
        bdd_pkg::dump(top_);
}

namespace bdd_pkg {

void test_visited(MM_BDD_NODE*) {}
void test_hashed(MM_BDD_NODE*) {}
void test_in_order(MM_BDD_NODE*) {}

void dump(MM_BDD_NODE* n) {
    std::vector<MM_BDD_NODE*> stack{n};
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        if (!x || x->is_visited())
            continue;
        x->set_visited(true);
        x->dump();
        stack.push_back(x->get_else_child());
        stack.push_back(x->get_if_child());
    }
    unvisit(n);
}

// Every node along every path: for small graphs only.
void snapshot(MM_BDD_NODE* n) {
    std::vector<MM_BDD_NODE*> stack{n};
    while (!stack.empty()) {
        MM_BDD_NODE* x = stack.back();
        stack.pop_back();
        if (!x)
            continue;
        x->dump();
        stack.push_back(x->get_else_child());
        stack.push_back(x->get_if_child());
    }
}

} // namespace bdd_pkg
