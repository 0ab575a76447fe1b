// The import and export of design files: the bytes are read as a design file, imported
// into a circuit on a factory of the shipped cell-model library, taken through the
// mapping stages chosen for the input, each followed by the circuit check, exported,
// saved, read back and saved again; the two savings must agree.
//
// The first byte chooses the stages, one bit each, and is not part of the file; a
// design file as it is (its first byte '{' or a blank) goes through all of them.
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmcheck.h"
#include "basmmfactory.h"
#include "basmmtmgr.h"
#include "fuzz_harness.h"
#include "qdh/qdh_tagmgr.h"
#include "qdm/qdm.h"
#include "qdm/qdm_io.h"

namespace {

// The stages in their order in a mapping script; %d is the circuit's tag.
const char* const stages[] = {"trim %d", "gather_constants %d", "push_bufinv %d",
                              "decompose_cct %d 4 4", "cover %d 4"};
const unsigned all_stages = (1u << std::size(stages)) - 1;

MM_FACTORY* factory = nullptr;
// The manager whose commands run the stages; a fresh one after a fatal message ended
// a stage, which leaves its Tcl interpreter in the middle of an evaluation.
MA_MAPMGR* manager = nullptr;

// The holders keep the managers that the last import and export made: the process
// imports and exports once per input.
void release_tagmgrs() {
    delete Kl_MAPEXP_tagmgr::Instance()->get_tagmgr();
    delete Kl_FRAGCOV_tagmgr::Instance()->get_tagmgr();
    mm_empty_tagmgr_holders();
}

void check(MM_CCT* cct, const char* after) {
    std::vector<std::string> problems = mm_check_cct(cct);
    if (!problems.empty())
        kor_fuzz_finding(("after " + std::string(after) + ": " + problems[0]).c_str());
}

// The database's text; a finding when it cannot be written.
std::string saved(const Qdm_Qdm* root) {
    std::string text, error;
    if (!qdm_write_text(root, &text, &error))
        kor_fuzz_finding(("an exported database cannot be written: " + error).c_str());
    return text;
}

// The file imported into cct; false when it is refused.
bool import(const std::string& text, Qdm* qdm, MM_CCT** cct) {
    std::string error;
    std::unique_ptr<Qdm_Qdm> root = qdm_read_text(qdm, text, "(fuzz)", &error);
    if (!root)
        return false;
    qdm->replace_native(std::move(root));
    return kor_fuzz_protect([&] {
        *cct = new MM_CCT(factory);
        (*cct)->read_qdm(qdm);
    });
}

// The stage on the circuit; false when a fatal message ended it.
bool run_stage(const char* stage, MM_CCT* cct) {
    char command[64];
    std::snprintf(command, sizeof command, stage, cct->get_tag());
    // A stage may fail on what the design holds; the circuit must stay sound.
    if (!kor_fuzz_protect([&] {
            if (!manager)
                manager = MA_MAPMGR::create_mapmgr(nullptr);
            manager->eval_script(command);
        })) {
        manager = nullptr;
        return false;
    }
    check(cct, command);
    return true;
}

// The export, saved, read back and saved again; false when a fatal message ended it.
bool check_export(Qdm* qdm, MM_CCT* cct) {
    if (!kor_fuzz_protect([&] { cct->write_qdm(nullptr); }))
        return false;
    const std::string first = saved(qdm->GetNativeQdm());
    Qdm again(nullptr, "fuzz", "1", false);
    std::string error;
    std::unique_ptr<Qdm_Qdm> root = qdm_read_text(&again, first, "(export)", &error);
    if (!root)
        kor_fuzz_finding(("an exported database is refused when read back: " + error).c_str());
    if (saved(root.get()) != first)
        kor_fuzz_finding("an exported database reads back differently");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Output and messages of the stages are of no interest here.
    std::freopen("/dev/null", "w", stdout);
    kor_fuzz_protect([] { factory = new MM_FACTORY; });
    if (!factory)
        kor_fuzz_finding("the factory cannot be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    unsigned chosen = all_stages;
    if (data[0] != '{' && data[0] != ' ' && data[0] != '\n' && data[0] != '\t' && data[0] != '\r') {
        chosen = data[0] & all_stages;
        ++data;
        --size;
    }
    release_tagmgrs();
    auto* qdm = new Qdm(nullptr, "fuzz", "1", false);
    MM_CCT* cct = nullptr;
    if (!import(kor_fuzz_text(data, size), qdm, &cct)) {
        // A circuit a fatal message left is abandoned, and so is its database.
        if (!cct)
            delete qdm;
        return 0;
    }
    check(cct, "the import");
    for (unsigned i = 0; i < std::size(stages); ++i)
        if (chosen & (1u << i) && !run_stage(stages[i], cct))
            return 0;
    if (!check_export(qdm, cct))
        return 0;
    delete cct;
    delete qdm;
    return 0;
}
