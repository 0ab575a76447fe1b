#include "basmamgr.h"

#include <array>

#include "basmabufinv.h"
#include "basmacct.h"
#include "basmacmdtab.h"
#include "basmacov.h"
#include "basmacplx.h"
#include "basmadbgfan.h"
#include "basmadbglist.h"
#include "basmadbgobj.h"
#include "basmadebug.h"
#include "basmadecmp.h"
#include "basmadrc.h"
#include "basmafind.h"
#include "basmagrpt.h"
#include "basmaguide.h"
#include "basmalutcmd.h"
#include "basmalutmap.h"
#include "basmamsg.h"
#include "basmatie.h"
#include "basmatrim.h"
#include "basmatskmgr.h"
#include "pm/pm.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmamgr";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmamgr_msg_init;

static const char mapmgr_default_script_text[] = "set factory_tag [create_factory] \n"
                                                 "set cct_tag [create_cct $factory_tag] \n"
                                                 "read_qdm $cct_tag \n"
                                                 "write_qdm $cct_tag \n"
                                                 "delete_cct $cct_tag \n"
                                                 "delete_factory $factory_tag \n";
const char* mapmgr_default_script = mapmgr_default_script_text;

UT_CMDARGS* MA_MAPMGR::utargs_ = nullptr;
Qdm* MA_MAPMGR::qdm_ = nullptr;
Qdh_PrimDesign* MA_MAPMGR::prim_design_ = nullptr;
Qdh_PrimView* MA_MAPMGR::prim_view_ = nullptr;
LN_DESIGN* MA_MAPMGR::lnd_ = nullptr;
LN_DESIGN* MA_MAPMGR::guide_lnm_ = nullptr;
PC_CONSTMGR* MA_MAPMGR::cman_ = nullptr;
const char* MA_MAPMGR::rootfilename_ = nullptr;
const char* MA_MAPMGR::partname_ = nullptr;
UT_STREAM* MA_MAPMGR::mrqstr_ = nullptr;
Port_MsgStream* MA_MAPMGR::mrq_msgstr_ = nullptr;
PM_PIC* MA_MAPMGR::pmpic_ = nullptr;
PM_DEVKEY* MA_MAPMGR::dvkData_ = nullptr;

namespace {

template <class T> TC_TASK* make_task() {
    return new T;
}

// Rows are never added, moved or removed; a command fills in its creator when built.
const std::array<MA_COMMAND_ROW, 81> command_table = {{
    {1, "create_factory", make_task<MA_CREATE_FACTORY_TASK>},
    {2, "delete_factory", make_task<MA_DELETE_FACTORY_TASK>},
    {3, "create_cct", make_task<MA_CREATE_CCT_TASK>},
    {4, "delete_cct", make_task<MA_DELETE_CCT_TASK>},
    {5, "build_cct", make_task<MA_BUILD_CCT_TASK>},
    {6, "read_cct", make_task<MA_READ_CCT_TASK>},
    {7, "write_cct", make_task<MA_WRITE_CCT_TASK>},
    {8, "write_lnm", make_task<MA_WRITE_LNM_TASK>},
    {9, "find_frag", make_task<MA_FIND_FRAG_TASK>},
    {10, "dump_frag", make_task<MA_DUMP_FRAG_TASK>},
    {11, "sort_frags_by_name", make_task<MA_SORT_FRAGS_BY_NAME_TASK>},
    {12, "find_sig", make_task<MA_FIND_SIG_TASK>},
    {13, "dump_sig", make_task<MA_DUMP_SIG_TASK>},
    {14, "sort_sigs_by_name", make_task<MA_SORT_SIGS_BY_NAME_TASK>},
    {15, "sort_loads_by_name", make_task<MA_SORT_LOADS_BY_NAME_TASK>},
    {16, "sort_drivers_by_name", make_task<MA_SORT_DRIVERS_BY_NAME_TASK>},
    {17, "dump_cct", make_task<MA_DUMP_CCT_TASK>},
    {18, "simulate_cct", make_task<MA_SIMULATE_CCT_TASK>},
    {19, "collapse_lut", make_task<MA_COLLAPSE_LUT_TASK>},
    {20, "decompose_lut", make_task<MA_DECOMPOSE_LUT_TASK>},
    {21, "add_complex", make_task<MA_ADD_COMPLEX_TASK>},
    {22, "push_frag", make_task<MA_PUSH_FRAG_TASK>},
    {23, "pop_complex", make_task<MA_POP_COMPLEX_TASK>},
    {24, "replace_complex", make_task<MA_REPLACE_COMPLEX_TASK>},
    {25, "create_doodle", make_task<MA_CREATE_DOODLE_TASK>},
    {26, "add_doodle_frag", make_task<MA_ADD_DOODLE_FRAG_TASK>},
    {27, "add_doodle_sig", make_task<MA_ADD_DOODLE_SIG_TASK>},
    {28, "connect_doodle_pin", make_task<MA_CONNECT_DOODLE_PIN_TASK>},
    {29, "sort_loads", make_task<MA_SORT_LOADS_TASK>},
    {30, "push_forward", make_task<MA_PUSH_FORWARD_TASK>},
    {31, "push_backward", make_task<MA_PUSH_BACKWARD_TASK>},
    {32, "push_bufinv", make_task<MA_PUSH_BUFINV_TASK>},
    {33, "add_buffer", make_task<MA_ADD_BUFFER_TASK>},
    {34, "replicate_lut", make_task<MA_REPLICATE_LUT_TASK>},
    {35, "cover", make_task<MA_COVER_TASK>},
    {36, "trim", make_task<MA_TRIM_TASK>},
    {37, "set_no_clip", make_task<MA_SET_NO_CLIP_TASK>},
    {38, "trim_frag", make_task<MA_TRIM_FRAG_TASK>},
    {39, "trim_sig", make_task<MA_TRIM_SIG_TASK>},
    {40, "trim_anno", make_task<MA_TRIM_ANNO_TASK>},
    {41, "add_constant", make_task<MA_ADD_CONSTANT_TASK>},
    {42, "merge_constants", make_task<MA_MERGE_CONSTANTS_TASK>},
    {43, "gather_constants", make_task<MA_GATHER_CONSTANTS_TASK>},
    {44, "compact_lut", make_task<MA_COMPACT_LUT_TASK>},
    {45, "sort_lut", make_task<MA_SORT_LUT_TASK>},
    {46, "process_lutmaps", make_task<MA_PROCESS_LUTMAPS_TASK>},
    {47, "read_qdm", make_task<MA_READ_QDM_TASK>},
    {48, "write_qdm", make_task<MA_WRITE_QDM_FILE_TASK>},
    {49, "decompose_cct", make_task<MA_DECOMPOSE_CCT_TASK>},
    {50, "compact_cct", make_task<MA_COMPACT_CCT_TASK>},
    {51, "convert_to_model", make_task<MA_CONV_TO_MODEL_TASK>},
    {52, "convert_to_lut", make_task<MA_CONV_TO_LUT_TASK>},
    {53, "insert_inverter", make_task<MA_INSERT_INV_TASK>},
    {54, "abort_on_error", make_task<MA_ABORT_ON_ERROR_TASK>},
    {55, "test_error", make_task<MA_TEST_LOC_ERR_TASK>},
    {56, "print_status", make_task<MA_PRINT_STATUS_TASK>},
    {57, "logical_drc", make_task<MA_LOGICAL_DRC_TASK>},
    {58, "cct_summary", make_task<MA_SUMMARY_TASK>},
    {59, "timer", make_task<MA_TIMER_TASK>},
    {60, "read_physical", make_task<MA_READ_PHYS_TASK>},
    {61, "clone_complex", make_task<MA_CLONE_COMPLEX_TASK>},
    {62, "do_base_guide", make_task<MA_GUIDE_TASK>},
    {63, "guide_report", make_task<MA_GUIDE_REPORT_TASK>},
    {64, "tie_off", make_task<MA_TIE_OFF_TASK>},
    {65, "dump_fanin_by_frag", make_task<MA_DUMP_FANIN_BY_FRAG_TASK>},
    {66, "dump_fanin_by_sig", make_task<MA_DUMP_FANIN_BY_SIG_TASK>},
    {67, "dump_fanout_by_frag", make_task<MA_DUMP_FANOUT_BY_FRAG_TASK>},
    {68, "dump_fanout_by_sig", make_task<MA_DUMP_FANOUT_BY_SIG_TASK>},
    {69, "list_sigs_by_type", make_task<MA_LIST_SIGS_BY_TYPE_TASK>},
    {70, "list_frags_by_type", make_task<MA_LIST_FRAGS_BY_TYPE_TASK>},
    {71, "list_module_ports", make_task<MA_LIST_MODULE_PORTS_TASK>},
    {72, "mark_frag", make_task<MA_MARK_FRAG_TASK>},
    {73, "clear_marked_frags", make_task<MA_CLEAR_MARKED_FRAGS_TASK>},
    {74, "current_cct", make_task<MA_CURRENT_CCT_TASK>},
    {75, "dumpf", make_task<MA_DUMPF_TASK>},
    {76, "dumps", make_task<MA_DUMPS_TASK>},
    {77, "write_marked_frags", make_task<MA_WRITE_MARKED_FRAGS_TASK>},
    {78, "set_frag", make_task<MA_SET_FRAG_TASK>},
    {79, "set_sig", make_task<MA_SET_SIG_TASK>},
    {80, "source", make_task<MA_SOURCE_TASK>},
    {81, "dump_file", make_task<MA_DUMP_FILE_TASK>},
}};

// Stores a context value that may be registered once.
template <class T> void init_once(T*& member, T* value) {
    if (member && value)
        KOR_MSG->issueFatal(2, "mapmgr was already initialized.\n");
    if (value)
        member = value;
}

} // namespace

std::span<const MA_COMMAND_ROW> ma_command_table() {
    return command_table;
}

MA_MAPMGR::MA_MAPMGR() : tskmgr_(new MA_TSKMGR) {
    for (const MA_COMMAND_ROW& row : command_table)
        if (row.create)
            tskmgr_->add_task(row.create());
}

MA_MAPMGR::~MA_MAPMGR() {
    delete tskmgr_;
}

const char* MA_MAPMGR::get_default_script() {
    return mapmgr_default_script;
}

MA_MAPMGR* MA_MAPMGR::create_mapmgr(PM_PIC* pic) {
    if (pmpic_)
        KOR_MSG->issueFatal(2, "mapmgr was already initialized.\n");
    pmpic_ = pic;
    if (!pic)
        return new MA_MAPMGR;
    PM_DLM loader(pic);
    dvkData_ = new PM_DEVKEY("mapper.dvk", pic, 0, 1, 1);
    void* entry = loader.get_ventrypoint("QDM_MM_CREATE_MAPMGR", dvkData_);
    if (!entry)
        KOR_MSG->issueFatal(2, "Missing mapmgr virtual entry point for PM.\n");
    MA_MAPMGR* mapmgr = reinterpret_cast<MA_CREATE_MAPMGR_FUNC>(entry)(pic);
    if (!mapmgr)
        KOR_MSG->issueFatal(2, "virtual entry point returned NULL mapmgr.\n");
    return mapmgr;
}

void MA_MAPMGR::add_task(TC_TASK* task) {
    tskmgr_->add_task(task);
}

int MA_MAPMGR::eval_script(const char* text) {
    return tskmgr_->eval_script(text);
}

int MA_MAPMGR::eval_script_file(const char* file) {
    return tskmgr_->eval_script_file(file);
}

int MA_MAPMGR::eval_default_script() {
    return tskmgr_->eval_script(get_default_script());
}

int MA_MAPMGR::eval_commands(const char* prompt, const char* ok_prefix, const char* error_prefix) {
    return tskmgr_->eval_commands(prompt, ok_prefix, error_prefix);
}

const char* MA_MAPMGR::get_result() const {
    return tskmgr_->get_result();
}

const char* MA_MAPMGR::get_error_info() const {
    return tskmgr_->get_error_info();
}

void MA_MAPMGR::init_utargs(UT_CMDARGS* args) {
    init_once(utargs_, args);
}

void MA_MAPMGR::init_qdm(Qdm* qdm) {
    init_once(qdm_, qdm);
}

void MA_MAPMGR::init_prim_design(Qdh_PrimDesign* design) {
    init_once(prim_design_, design);
}

void MA_MAPMGR::init_prim_view(Qdh_PrimView* view) {
    init_once(prim_view_, view);
}

void MA_MAPMGR::init_lnd(LN_DESIGN* lnd) {
    init_once(lnd_, lnd);
}

void MA_MAPMGR::init_guide_lnm(LN_DESIGN* lnm) {
    init_once(guide_lnm_, lnm);
}

void MA_MAPMGR::init_constraints_manager(PC_CONSTMGR* cman) {
    init_once(cman_, cman);
}

void MA_MAPMGR::init_partname(const char* part) {
    init_once(partname_, part);
}

void MA_MAPMGR::init_mrq_stream(UT_STREAM* stream) {
    init_once(mrqstr_, stream);
}

void MA_MAPMGR::init_mrq_msgstream(Port_MsgStream* stream) {
    init_once(mrq_msgstr_, stream);
}

void MA_MAPMGR::init_rootname(const char* name) {
    rootfilename_ = name;
}
