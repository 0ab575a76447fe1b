// The guided-mapping command: whether to guide, from which guide LNM files and
// in which mode, and the pipeline that follows one guide LNM file.
//
// Model operations used: MM_CCT::find_cct_by_tag and get_lnd,
// MM_FACTORY::find_factory_by_tag; the guided steps of the cross-reference
// maps, the replays, the guided LUTs and the guide report (ma_guide_steps).
#include "basmaguide.h"

#include <memory>
#include <string>
#include <vector>

#include "basmaglnm.h"
#include "basmagpipe.h"
#include "basmagsrc.h"
#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmlnwrap.h"
#include "pm/pm.h"
#include "port/port_env.h"
#include "port/port_file.h"
#include "port/port_msg.h"
#include "qdh/qdh_modular.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_cmdargs.h"
#include "ut/ut_path.h"
#include "ut/ut_str.h"
#include "ut/ut_stream.h"

static const char KOR_UNIT[] = "basmaguide";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmaguide_msg_init;

const char* MA_GUIDE_MODE_EXACT = "EXACT";
const char* MA_GUIDE_MODE_LEVERAGE = "LEVERAGE";
const char* MA_GUIDE_PROP_WAS_GUIDED = "WAS_GUIDED";

MA_GUIDE_STEPS ma_guide_steps = {
    [](Qdh_PrimDesign* guide) { MA_GUIDE_LNM_LISTOBJ::Instance()->add_guide_lnminfo(guide); },
    MA_GUIDE_TASK::compare_logical,
    MA_GUIDE_TASK::guide_fmap_luts,
    MA_GUIDE_TASK::guide_trimming,
    MA_GUIDE_TASK::guide_constant_pushes,
    MA_GUIDE_TASK::guide_bufinv_pushes,
    MA_GUIDE_TASK::guide_luts,
};

std::string ma_guide_lnm_name(std::string_view word) {
    return UT_PATH::GetRoot(word) + ".lnm";
}

void ma_for_each_guide_lnm(UT_STREAM* list, const std::function<void(const std::string&)>& action) {
    std::string word;
    while (list->readtoken(word) > 0)
        action(ma_guide_lnm_name(word));
}

namespace {

const char floorplan_overrides[] =
    "Floorplan constraints from '-fp' option overrides module guide constraints.\n";

// What one run of the command reads of the run's context. Without an argument
// object no switch counts as given; without a registered view the phase is 0
// and there are no modules.
struct GUIDE_RUN {
    const UT_CMDARGS* args = MA_MAPMGR::get_utargs();
    const char* list_file = Port_Env::GetEnv("VOR_MAP_GUIDE_LIST_FILE");
    std::unique_ptr<Qdh_ModularDesign> modular;

    GUIDE_RUN() {
        if (Qdh_PrimView* view = MA_MAPMGR::get_prim_view())
            modular = std::make_unique<Qdh_ModularDesign>(view->GetNativeQdmView(), 0);
    }
    bool has(const char* sw) const { return args && args->findsw(sw); }
    int phase() const { return modular ? modular->GetDesignState() : 0; }
    // The first argument of the switch's first occurrence, or null.
    const char* first_arg(const char* sw) const { return args->getsw(sw, 0)->getargtxt(0); }
};

const char* shown(const char* text) {
    return text ? text : "<none>";
}

// The module's LNM file name, which the caller frees; a PIM without one is fatal.
std::unique_ptr<char[]> pim_lnm_name(const Qdh_Module* module) {
    char* lnm = module->BuildLnmName();
    if (!lnm)
        KOR_MSG->issueFatal(2, "PIM module %s has NULL LNM name.\n", module->GetName());
    return std::unique_ptr<char[]>(lnm);
}

// Whether the physically implemented modules give guides: always in phase 3; in
// phase 2 when a PIM names its LNM file.
bool has_pim_guides(const Qdh_ModularDesign* modular) {
    const int phase = modular ? modular->GetDesignState() : 0;
    if (phase == 3)
        return true;
    if (phase != 2)
        return false;
    for (int i = 0; i < modular->GetNumModules(); ++i) {
        const Qdh_Module* module = modular->GetModule(i);
        if (module && module->IsPIM() && pim_lnm_name(module))
            return true;
    }
    return false;
}

// The checks of the switches against the phase and the list variable: the
// command's result, or -1 to go on.
int check_switches(const GUIDE_RUN& run) {
    const bool fp = run.has("-fp");
    const bool gf = run.has("-gf");
    const int phase = run.phase();
    if (fp && gf) {
        KOR_MSG->issueError("Cannot use '-fp' and '-gf' options simultaneously.\n");
        return 1;
    }
    if (fp && phase == 1) {
        KOR_MSG->issueError("Cannot use '-fp' option in InitialBudget phase ofmodular design.\n");
        return 1;
    }
    if (gf && phase == 1) {
        KOR_MSG->issueError("Cannot use '-gf' option in InitialBudget phase ofmodular design.\n");
        return 1;
    }
    if (fp && phase == 3) {
        KOR_MSG->issueWarning(floorplan_overrides);
        return 0;
    }
    if (fp && (phase == 0 || phase == 2))
        return 0;
    if (fp && run.list_file) {
        KOR_MSG->issueWarning(floorplan_overrides);
        return 0;
    }
    if (gf && phase == 3)
        KOR_MSG->issueWarning(
            "Guide constraints from '-gf' option overrides module guide constraints.\n");
    return -1;
}

// "-gm" names the mode, without regard to case; without it VOR_MAP_LEVERAGE_MODE
// chooses LEVERAGE.
const char* choose_mode(const GUIDE_RUN& run) {
    if (!run.has("-gm"))
        return Port_Env::GetEnv("VOR_MAP_LEVERAGE_MODE") ? MA_GUIDE_MODE_LEVERAGE
                                                         : MA_GUIDE_MODE_EXACT;
    const char* word = run.first_arg("-gm");
    if (UT_STR::ICompare(word, MA_GUIDE_MODE_LEVERAGE) == 0)
        return MA_GUIDE_MODE_LEVERAGE;
    if (UT_STR::ICompare(word, MA_GUIDE_MODE_EXACT) == 0)
        return MA_GUIDE_MODE_EXACT;
    KOR_MSG->issueUserFatal(
        2, "Argument for switch '-gm' must be either \"exact\" or \"leverage\".\n");
}

// The registered logical design, else the one the circuit was read from.
Qdh_PrimDesign* target_design(MM_CCT* cct) {
    Qdh_PrimDesign* design = MA_MAPMGR::get_prim_design();
    return design ? design : cct->get_lnd();
}

bool skip_unreadable(const char* path) {
    KOR_MSG->issueWarning("Cannot read guide LNM file \"%s\".  Guiding can be done with only the "
                          "guide WCD file but is less effective without the guide LNM file.\n",
                          path);
    return true;
}

bool has_top_view(const Qdm_Design* design, const char* name) {
    const Qdm_View* view = design->GetViewByName(name);
    return view && view->GetBlock();
}

// The transaction and context of every guide opened, kept until the process ends
// (the guide maps keep the guides' blocks); the host closes the databases, which
// detaches both.
struct OPEN_GUIDE {
    std::unique_ptr<Qdm_Txn> txn;
    std::unique_ptr<Qdh_PrimContext> context;
};
std::vector<OPEN_GUIDE>& open_guides() {
    static std::vector<OPEN_GUIDE> guides;
    return guides;
}

// Opens a guide LNM file read-only. It stays open until the process ends: the
// guide maps keep its blocks. A file that holds no mapped design is user-fatal.
Qdh_PrimDesign* open_guide(const char* path) {
    Qdm* qdm = nullptr;
    Qdm_Txn* txn = nullptr;
    LNW::open_qdm_file(path, qdm, txn);
    if (!qdm)
        KOR_MSG->issueFatal(2, "Cannot open guide LNM file %s\n", path);
    Qdm_Design* design = qdm->GetNativeQdm()->GetDesignItr().Next();
    if (!design || !has_top_view(design, "MAPEXPANDED") || !has_top_view(design, "FRAGCOVERED"))
        KOR_MSG->issueUserFatal(2, "Guide LNM file %s holds no mapped design.\n", path);
    auto* context = new Qdh_PrimContext("guide", qdm);
    open_guides().push_back(
        {std::unique_ptr<Qdm_Txn>(txn), std::unique_ptr<Qdh_PrimContext>(context)});
    auto* guide = new Qdh_PrimDesign(context, design); // owned by the context
    guide->SpecializeView(design->GetViewByName("MAPEXPANDED"));
    return guide;
}

// The guide's part: its design's PART, else that of its logical view.
const char* guide_part_text(const Qdh_PrimDesign* guide) {
    const Qdm_Design* design = guide->GetNativeQdmDesign();
    const char* part = LNW::get_string_value(design->GetPropertyByName("PART"));
    if (part)
        return part;
    return LNW::get_string_value(design->GetViewByName("MAPEXPANDED")->GetPropertyByName("PART"));
}

// The guide's part and family must be known and its family must be the run's;
// another part of that family only warns. The generic manager has no part
// information, so nothing is compared then.
void check_guide_part(const Qdh_PrimDesign* guide) {
    const char* text = guide_part_text(guide);
    PM_PIC pic(text, 1, 0);
    if (!pic.get_family())
        KOR_MSG->issueUserFatal(2, "Guide design family (part string = %s) is unknown.\n",
                                shown(text));
    if (!pic.get_part())
        KOR_MSG->issueUserFatal(2, "Guide design part (part string = %s) is unknown.\n",
                                shown(text));
    const PM_PIC* run = MA_MAPMGR::get_pmpic();
    if (!run)
        return;
    if (UT_STR::ICompare(pic.get_family(), run->get_family()) != 0)
        KOR_MSG->issueUserFatal(2, "Guide design family '%s' differs from target family '%s'.\n",
                                pic.get_family(), shown(run->get_family()));
    if (UT_STR::ICompare(pic.get_part(), run->get_part()) != 0)
        KOR_MSG->issueWarning("Guide design part '%s' differs from target part '%s' - site "
                              "locations differ so guided place and route may not be able to "
                              "reproduce placements.\n",
                              pic.get_part(), shown(run->get_part()));
}

} // namespace

static const char do_base_guide_usage[] = "usage: do_base_guide <cct_tag> <factory_tag>\n";
int MA_GUIDE_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, do_base_guide_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) && parse_number(argv[2], factory_tag_) ? 0 : 1;
}

int MA_GUIDE_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    const GUIDE_RUN run;
    const int checked = check_switches(run);
    if (checked >= 0)
        return checked;
    if (!run.has("-gf") && !run.list_file && !has_pim_guides(run.modular.get()))
        return 0;
    const char* mode = choose_mode(run);
    MM_FACTORY* factory = find_factory(factory_tag_);
    if (!factory)
        return 1;
    Qdh_PrimDesign* target = target_design(cct);
    if (!target) {
        KOR_MSG->issueError("do_base_guide: circuit %d holds no logical design.\n", cct_tag_);
        return 1;
    }
    find_new_xrefs(cct);
    bool ok = true;
    if (run.has("-gf")) {
        const char* word = run.first_arg("-gf");
        ok = process_guide_file(ma_guide_lnm_name(word ? word : "").c_str(), target, factory, cct,
                                mode);
    } else if (has_pim_guides(run.modular.get())) {
        ok = process_pim_guide(run.modular.get(), target, factory, cct, mode);
    } else if (run.list_file) {
        ok = process_guide_list(run.list_file, target, factory, cct, mode);
    }
    return ok ? 0 : 1;
}

bool MA_GUIDE_TASK::process_guide_list(const char* list_path, Qdh_PrimDesign* target,
                                       MM_FACTORY* factory, MM_CCT* cct, const char* mode) {
    UT_PTRFILE list(UT_STREAM::READ);
    if (!Port_File::open(list_path, &list, 1))
        KOR_MSG->issueUserFatal(2,
                                "Cannot read module guide list from file \"%s\".  Either env var "
                                "VOR_MAP_GUIDE_LIST_FILE is set to wrong value or should be "
                                "unset.\n",
                                list_path ? list_path : "");
    bool ok = true;
    ma_for_each_guide_lnm(&list, [&](const std::string& lnm) {
        // A word holding a NUL names no file.
        const bool done = lnm.find('\0') != std::string::npos
                              ? skip_unreadable(lnm.c_str())
                              : process_guide_file(lnm.c_str(), target, factory, cct, mode);
        ok = done && ok;
    });
    return ok;
}

bool MA_GUIDE_TASK::process_pim_guide(Qdh_ModularDesign* modular, Qdh_PrimDesign* target,
                                      MM_FACTORY* factory, MM_CCT* cct, const char* mode) {
    if (!has_pim_guides(modular)) {
        KOR_MSG->issueWarning("Cannot process Pims - no guiding done.\n ");
        return false;
    }
    if (!modular->GetPIMPath())
        KOR_MSG->issueFatal(2, "Modular design has no PIM path.\n");
    bool ok = true;
    for (int i = 0; i < modular->GetNumModules(); ++i) {
        const Qdh_Module* module = modular->GetModule(i);
        if (!module || !module->IsPIM())
            continue;
        ok = process_guide_file(pim_lnm_name(module).get(), target, factory, cct, mode) && ok;
    }
    return ok;
}

bool MA_GUIDE_TASK::process_guide_file(const char* lnm_path, Qdh_PrimDesign* target,
                                       MM_FACTORY* factory, MM_CCT* cct, const char* mode) {
    if (!Port_File::canread(lnm_path))
        return skip_unreadable(lnm_path ? lnm_path : "");
    Qdh_PrimDesign* guide = open_guide(lnm_path);
    check_guide_part(guide);
    const MA_GUIDE_STEPS& step = ma_guide_steps;
    step.record(guide);
    step.compare_logical(target, guide, factory);
    bool ok = step.fmap_luts(cct, guide, mode);
    if (ok) {
        step.trimming(cct, guide);
        step.constant_pushes(cct, guide);
        step.bufinv_pushes(cct, guide);
        step.trimming(cct, guide);
        step.constant_pushes(cct, guide);
        ok = step.luts(cct, guide, mode);
    }
    if (ok) {
        step.trimming(cct, guide);
        step.constant_pushes(cct, guide);
        step.bufinv_pushes(cct, guide);
    }
    return ok;
}
