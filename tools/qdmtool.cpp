// qdmtool: "check FILE..." reports the first problem of each file that does not
// read; "canon FILE" rewrites a file in canonical form; "summary FILE" counts what
// each view holds, its logic blocks by kind and the LUT depth of a physical view, and
// checks each correlation record; "trashcans FILE" names the logical blocks of each
// trashcan.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "qdm/qdm_kinds.h"
#include "qdm/qdm_record.h"
#include "ut/ut_graph.h"

namespace {

const char usage_text[] =
    "usage: qdmtool check FILE...     report the first problem of each file that does not read\n"
    "       qdmtool canon FILE        rewrite the file in canonical form\n"
    "       qdmtool summary FILE      count each view's blocks by kind, check each correlation\n"
    "       qdmtool trashcans FILE    name the logical blocks that each trashcan holds\n"
    "       qdmtool --version         print the version\n";

const char version_text[] = "qdmtool 1.0\n";

int usage() {
    std::fputs(usage_text, stderr);
    return 2;
}

// The file's database, or null after printing its first problem.
std::unique_ptr<Qdm_Qdm> load(Qdm* db, const char* file) {
    std::string error;
    std::unique_ptr<Qdm_Qdm> root = qdm_read_file(db, file, &error);
    if (!root)
        std::fprintf(stderr, "%s\n", error.c_str());
    return root;
}

std::string view_name(const Qdm_View* view) {
    return std::string(view->GetDesign()->GetName()) + "/" + view->GetName();
}

// An int32 property of the holder as text; "none" when it is missing or of another kind.
std::string int32_text(const Qdm_PropertyHolder* holder, const char* name) {
    const Qdm_Property* prop = holder ? holder->GetPropertyByName(name) : nullptr;
    if (!prop || prop->GetPropertyType() != Qdm_Property::QDM_PROPERTY_INT32)
        return "none";
    return std::to_string(prop->GetInt32Value());
}

// The network on the outside of a pin; null for an unconnected pin.
Qdm_Network* outer_net(const Qdm_Pin* pin) {
    Qdm_Signal* sig = pin->GetSignal();
    return sig ? sig->GetNetwork()->survivor() : nullptr;
}

// The longest chain of LUT blocks, each driving an input of the next (a combinational
// loop is cut at its first LUT in view order).
std::size_t lut_depth(const std::vector<const Qdm_Block*>& luts) {
    std::unordered_map<const Qdm_Network*, std::vector<std::size_t>> readers;
    for (std::size_t i = 0; i < luts.size(); ++i)
        for (const Qdm_Pin* pin : luts[i]->pins())
            if (const Qdm_Network* net = outer_net(pin))
                if (pin->GetDirection() == Qdm_Pin::PIN_INPUT)
                    readers[net].push_back(i);
    std::vector<std::vector<std::size_t>> next(luts.size());
    for (std::size_t i = 0; i < luts.size(); ++i)
        for (const Qdm_Pin* pin : luts[i]->pins()) {
            const Qdm_Network* net = outer_net(pin);
            auto found = net && pin->GetDirection() == Qdm_Pin::PIN_OUTPUT ? readers.find(net)
                                                                           : readers.end();
            if (found != readers.end())
                next[i].insert(next[i].end(), found->second.begin(), found->second.end());
        }
    return UT_GRAPH::longest_chain(next);
}

void print_view(const Qdm_Qdm& root, const Qdm_View* view) {
    long blocks = 0, prims = 0, signals = 0;
    qdm_walk_blocks(view->GetBlock(), [&](Qdm_Block* block) {
        ++blocks;
        prims += block->GetPrimType() >= 0 ? 1 : 0;
        signals += block->GetNumSignals();
    });
    const bool physical = qdm_is_physical(view);
    std::printf("view %s: %ld blocks, %ld primitive blocks, %ld signals, %d networks",
                view_name(view).c_str(), blocks, prims, signals, view->GetNumNetworks());
    if (physical)
        std::printf(", FRAG_COUNT %s, SIG_COUNT %s",
                    int32_text(view->GetBlock(), "FRAG_COUNT").c_str(),
                    int32_text(view->GetBlock(), "SIG_COUNT").c_str());
    std::printf("\n");
    const Qdm_BlocksByKind by_kind = qdm_blocks_by_kind(root, view);
    std::printf("  by type:");
    for (int kind = 0; kind < QDM_NUM_KINDS; ++kind)
        std::printf("%s %zu %s", kind == 0 ? "" : ",", by_kind[kind].size(),
                    qdm_kind_name(static_cast<Qdm_Kind>(kind)));
    if (physical)
        std::printf(", LUT depth %zu", lut_depth(by_kind[QDM_KIND_LUT]));
    std::printf("\n");
}

const char* trash_name(int type) {
    static const char* const names[] = {"REMOVED", "CONSTANT", "CLIPPED"};
    return type >= 0 && type < 3 ? names[type] : "?";
}

using Owners = std::unordered_map<const Qdm_Block*, const Qdh_MapCorrBlock*>;

// Whether the correlation block holds the block or one of its ancestors.
bool held_by(const Qdm_Block* block, const Qdh_MapCorrBlock* corr, const Owners& owners) {
    for (; block; block = block->GetParentBlock()) {
        auto it = owners.find(block);
        if (it != owners.end() && it->second == corr)
            return true;
    }
    return false;
}

// The logical leaf blocks that no correlation block or trashcan holds, itself or
// through an ancestor. The view's top block is no leaf, even without children.
long unclaimed_leaves(const Qdm_CorrRecord& rec, const Owners& owners) {
    long n = 0;
    std::unordered_set<const Qdm_Block*> claimed;
    qdm_walk_blocks(rec.logical()->GetBlock(), [&](Qdm_Block* block) {
        // Parents come first, so a claimed parent is already known.
        if (owners.count(block) || claimed.count(block->GetParentBlock()))
            claimed.insert(block);
        else if (block->GetNumBlocks() == 0 && block->GetParentBlock())
            ++n;
    });
    return n;
}

// Logical pins of correlation pins whose block is not the member, or below a member,
// of the correlation block of the physical pin's block.
long stray_pin_members(const Qdm_CorrRecord& rec, const Owners& owners) {
    long n = 0;
    for (const Qdh_MapCorrPin& corr_pin : rec.pins()) {
        const Qdh_MapCorrBlock* corr = rec.find_block(corr_pin.GetParent()->GetBlock());
        for (const Qdh_MapCorrPin::Member& member : corr_pin.members())
            if (!corr || !held_by(member.pin->GetBlock(), corr, owners))
                ++n;
    }
    return n;
}

void print_corr(const Qdm_CorrRecord& rec) {
    Owners owners;
    long blocks = 0;
    std::string trashcans;
    for (const Qdh_MapCorrBlock& corr : rec.blocks()) {
        for (const Qdm_Block* member : corr.members())
            owners.emplace(member, &corr);
        if (corr.get_trash_type() < 0) {
            ++blocks;
            continue;
        }
        trashcans += std::string(", trashcan ") + trash_name(corr.get_trash_type()) + " " +
                     std::to_string(corr.GetNumChildren());
    }
    std::printf("correlation %s -> %s: %ld correlation blocks, %zu correlation pins%s, "
                "%ld unclaimed leaf blocks, %ld stray pin members\n",
                view_name(rec.logical()).c_str(), view_name(rec.physical()).c_str(), blocks,
                rec.pins().size(), trashcans.c_str(), unclaimed_leaves(rec, owners),
                stray_pin_members(rec, owners));
}

void summary(const Qdm_Qdm& root) {
    for (const Qdm_Design* design : root.designs())
        for (const Qdm_View* view : design->views())
            print_view(root, view);
    for (const auto& rec : root.corr_records())
        print_corr(*rec);
}

// Each correlation record, then each of its trashcans in the record's order with its
// logical blocks, one hierarchical name a line.
void trashcans(const Qdm_Qdm& root) {
    if (root.corr_records().empty())
        std::printf("no correlation records\n");
    for (const auto& rec : root.corr_records()) {
        std::printf("correlation %s -> %s\n", view_name(rec->logical()).c_str(),
                    view_name(rec->physical()).c_str());
        for (const Qdh_MapCorrBlock& corr : rec->blocks()) {
            if (corr.get_trash_type() < 0)
                continue;
            std::printf("  trashcan %s, %d blocks\n", trash_name(corr.get_trash_type()),
                        corr.GetNumChildren());
            for (const Qdm_Block* member : corr.members())
                std::printf("    %s\n", member->GetHierName().c_str());
        }
    }
}

// Reads the file and runs the verb on it; 1 when the file does not read.
int run_on_file(const char* file, void (*verb)(const Qdm_Qdm&)) {
    Qdm db(file, "qdmtool", "1", false);
    std::unique_ptr<Qdm_Qdm> root = load(&db, file);
    if (!root)
        return 1;
    verb(*root);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs(version_text, stdout);
        return 0;
    }
    if (argc < 3)
        return usage();
    if (std::strcmp(argv[1], "check") == 0) {
        int status = 0;
        for (int i = 2; i < argc; ++i) {
            Qdm db(argv[i], "qdmtool", "1", false);
            if (!load(&db, argv[i]))
                status = 1;
        }
        return status;
    }
    if (std::strcmp(argv[1], "canon") == 0 && argc == 3) {
        Qdm db(argv[2], "qdmtool", "1", false);
        std::unique_ptr<Qdm_Qdm> root = load(&db, argv[2]);
        std::string error;
        if (!root)
            return 1;
        if (!qdm_write_file(root.get(), argv[2], &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    if (std::strcmp(argv[1], "summary") == 0 && argc == 3)
        return run_on_file(argv[2], summary);
    if (std::strcmp(argv[1], "trashcans") == 0 && argc == 3)
        return run_on_file(argv[2], trashcans);
    return usage();
}
