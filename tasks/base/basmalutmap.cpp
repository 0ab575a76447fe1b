// The process_lutmaps command: builds a container for every user LUT map of a
// circuit, verifies them, repairs the invalid ones, refuses maps that share
// logic, and packs each map into one LUT.
//
// Circuit operations used: MM_CCT phantom walk; MM_FRAG and MM_PIN reads; the rest
// through MM_LUTMAP_CONTAINER.
#include "basmalutmap.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "basmalutcont.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmpin.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"
#include "ut/ut_strobj.h"

static const char KOR_UNIT[] = "basmalutmap";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmalutmap_msg_init;

bool frag_is_lutmap(MM_FRAG* frag) {
    const char* type = frag ? frag->get_pm_type() : nullptr;
    if (!type)
        return false;
    for (const char* map_type : {"HMAP", "FMAP", "F5MAP", "F6MAP"})
        if (UT_STR::ICompare(type, map_type) == 0)
            return true;
    return false;
}

MA_PROCESS_LUTMAPS_TASK::~MA_PROCESS_LUTMAPS_TASK() {
    delete_lutmaps();
}

void MA_PROCESS_LUTMAPS_TASK::delete_lutmaps() {
    for (std::int32_t i = 0; i < lutmaps_.get_count(); ++i)
        delete lutmaps_.get(i);
    lutmaps_.remove_all();
}

static const char process_lutmaps_usage[] = "usage: process_lutmaps cct_tag\n";

int MA_PROCESS_LUTMAPS_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, process_lutmaps_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

void MA_PROCESS_LUTMAPS_TASK::build_lutmaps(MM_CCT* cct) {
    for (MM_FRAG* f : mm_phantoms(cct))
        if (frag_is_lutmap(f))
            lutmaps_.append(new MM_LUTMAP_CONTAINER(f));
}

// Last to first; true when every map passed.
bool MA_PROCESS_LUTMAPS_TASK::verify_lutmaps() {
    bool all_valid = true;
    for (std::int32_t i = lutmaps_.get_count() - 1; i >= 0; --i)
        if (!lutmaps_.get(i)->verify_lutmap(0, 0)) {
            lutmaps_.get(i)->set_valid(false);
            all_valid = false;
        }
    return all_valid;
}

bool MA_PROCESS_LUTMAPS_TASK::trim_invalid_lutmaps(MM_CCT* cct) {
    KOR_MSG->issueStatus("Attempting to correct invalid FMAPs by trimming logic.\n");
    bool all_fixed = true;
    for (std::int32_t i = 0; i < lutmaps_.get_count(); ++i)
        if (!lutmaps_.get(i)->is_valid() && !lutmaps_.get(i)->try_to_fix(cct))
            all_fixed = false;
    return all_fixed;
}

// A repair may have trimmed frags that other maps enclose: each map whose
// frags changed is searched and verified again.
bool MA_PROCESS_LUTMAPS_TASK::refresh_lutmaps(MM_CCT* cct) {
    bool all_valid = true;
    for (std::int32_t i = 0; i < lutmaps_.get_count(); ++i)
        if (!lutmaps_.get(i)->refresh(cct))
            all_valid = false;
    return all_valid;
}

bool MA_PROCESS_LUTMAPS_TASK::lutmaps_overlap() {
    // Each frag's enclosing maps in list order; from them, for every pair i < j
    // that shares frags, those frags in j's list order.
    std::unordered_map<const MM_FRAG*, std::vector<std::int32_t>> owners;
    for (std::int32_t i = 0; i < lutmaps_.get_count(); ++i)
        for (std::int32_t k = 0; k < lutmaps_.get(i)->get_num_frags(); ++k)
            owners[lutmaps_.get(i)->get_frag(k)].push_back(i);
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<MM_FRAG*>> shared;
    for (std::int32_t j = 0; j < lutmaps_.get_count(); ++j)
        for (std::int32_t k = 0; k < lutmaps_.get(j)->get_num_frags(); ++k) {
            MM_FRAG* f = lutmaps_.get(j)->get_frag(k);
            for (std::int32_t i : owners[f])
                if (i < j)
                    shared[{i, j}].push_back(f);
        }
    for (const auto& [pair, frags] : shared) {
        MM_LUTMAP_CONTAINER* a = lutmaps_.get(pair.first);
        MM_LUTMAP_CONTAINER* b = lutmaps_.get(pair.second);
        a->set_valid(false);
        b->set_valid(false);
        UT_STROBJ lines;
        for (MM_FRAG* f : frags) {
            lines.append("\t");
            lines.append(f->formatblk(0));
            lines.append("\n");
        }
        const std::string a_text = a->get_map_text();
        KOR_MSG->issueError("%s and %s have overlapping logic:\n%s", a_text.c_str(),
                            b->get_map_text(), lines.get_text());
    }
    return !shared.empty();
}

// Last to first; true when every map became one LUT. A map's inner signals go
// with its packing: a phantom of another map on one of them (an input its logic
// does not read, or that map would enclose or fail the checks) lets go of it
// first, so that the outcome does not depend on the order of the maps.
bool MA_PROCESS_LUTMAPS_TASK::pack_lutmaps(MM_CCT* cct) {
    std::unordered_map<const MM_SIG*, std::vector<MM_LUTMAP_CONTAINER*>> readers;
    for (std::int32_t i = 0; i < lutmaps_.get_count(); ++i) {
        MM_LUTMAP_CONTAINER* map = lutmaps_.get(i);
        MM_FRAG* phantom = map->get_phantom();
        for (std::int32_t k = 0; phantom && k < phantom->get_num_in_pins(); ++k)
            if (MM_SIG* x = phantom->get_in_pin_by_count(k)->get_sig())
                readers[x].push_back(map);
    }
    bool all_packed = true;
    for (std::int32_t i = lutmaps_.get_count() - 1; i >= 0; --i) {
        MM_LUTMAP_CONTAINER* map = lutmaps_.get(i);
        for (std::int32_t k = 0; k + 1 < map->get_num_frags(); ++k) {
            MM_SIG* x = map->get_frag(k)->get_single_out_pin()->get_sig();
            auto found = x ? readers.find(x) : readers.end();
            if (found == readers.end())
                continue;
            for (MM_LUTMAP_CONTAINER* reader : found->second)
                if (reader != map)
                    reader->release_input(cct, x);
            readers.erase(found);
        }
        if (!map->pack_lutmap_frags(cct))
            all_packed = false;
    }
    return all_packed;
}

int MA_PROCESS_LUTMAPS_TASK::execute() {
    delete_lutmaps(); // a second run starts afresh
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    Port_MsgManData::traceStub("Processing FMAPs...\n");
    build_lutmaps(cct);
    // Every map must be valid, or repaired, and still valid after the repairs of the others.
    const bool valid = verify_lutmaps() || trim_invalid_lutmaps(cct);
    if (!valid || !refresh_lutmaps(cct)) {
        KOR_MSG->issueError("There are invalid FMAPs in the design.  See warnings section in map "
                            "report for details of FMAP problems.\n");
        return 1;
    }
    if (lutmaps_overlap())
        return 1;
    return pack_lutmaps(cct) ? 0 : 1;
}
