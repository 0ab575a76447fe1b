// The command table of the map manager: each row names the unit that holds its command.
#include "basmacmdtab.h"

#include <array>

#include "basmabufinv.h"
#include "basmacct.h"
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

namespace {

// Binds 81 numbered command words to functions that construct the matching task, and hands the set
// out as a read-only view. Each row holds a number, the word and the address of one make_task
// instance, so a caller can pick a row and call its maker without naming the task's class. Control
// leaves this unit once the task exists: reading the words and running the command are left to the
// task object. All but ma_command_table sits in the unnamed namespace, so that function is the way
// in from other units. Nothing here changes at run time.
template <class T> TC_TASK* make_task() {
    // The return converts T* to TC_TASK*, so T must be a complete class derived from TC_TASK,
    // which is why the units' headers are included above. All makers then share one signature and
    // fit one column of the table: the maker in row 55, "test_error", runs new
    // MA_TEST_LOC_ERR_TASK and yields it as a TC_TASK*. Each call makes a fresh object and no
    // pointer to it is kept here, so disposing of it falls to the caller. A lack of memory shows
    // as an exception from new, not as a null result.
    return new T;
}

// Closed: rows are never added, moved or removed. A device module adds commands of
// its own through MA_MAPMGR::add_task.
const std::array<MA_COMMAND_ROW, 81> command_table = {{
    {1, "create_factory", make_task<MA_CREATE_FACTORY_TASK>},              // basmacct
    {2, "delete_factory", make_task<MA_DELETE_FACTORY_TASK>},              // basmacct
    {3, "create_cct", make_task<MA_CREATE_CCT_TASK>},                      // basmacct
    {4, "delete_cct", make_task<MA_DELETE_CCT_TASK>},                      // basmacct
    {5, "build_cct", make_task<MA_BUILD_CCT_TASK>},                        // basmacct
    {6, "read_cct", make_task<MA_READ_CCT_TASK>},                          // basmacct
    {7, "write_cct", make_task<MA_WRITE_CCT_TASK>},                        // basmacct
    {8, "write_lnm", make_task<MA_WRITE_LNM_TASK>},                        // basmacct
    {9, "find_frag", make_task<MA_FIND_FRAG_TASK>},                        // basmafind
    {10, "dump_frag", make_task<MA_DUMP_FRAG_TASK>},                       // basmafind
    {11, "sort_frags_by_name", make_task<MA_SORT_FRAGS_BY_NAME_TASK>},     // basmafind
    {12, "find_sig", make_task<MA_FIND_SIG_TASK>},                         // basmafind
    {13, "dump_sig", make_task<MA_DUMP_SIG_TASK>},                         // basmafind
    {14, "sort_sigs_by_name", make_task<MA_SORT_SIGS_BY_NAME_TASK>},       // basmafind
    {15, "sort_loads_by_name", make_task<MA_SORT_LOADS_BY_NAME_TASK>},     // basmafind
    {16, "sort_drivers_by_name", make_task<MA_SORT_DRIVERS_BY_NAME_TASK>}, // basmafind
    {17, "dump_cct", make_task<MA_DUMP_CCT_TASK>},                         // basmacct
    {18, "simulate_cct", make_task<MA_SIMULATE_CCT_TASK>},                 // basmacct
    {19, "collapse_lut", make_task<MA_COLLAPSE_LUT_TASK>},                 // basmalutcmd
    {20, "decompose_lut", make_task<MA_DECOMPOSE_LUT_TASK>},               // basmalutcmd
    {21, "add_complex", make_task<MA_ADD_COMPLEX_TASK>},                   // basmacplx
    {22, "push_frag", make_task<MA_PUSH_FRAG_TASK>},                       // basmacplx
    {23, "pop_complex", make_task<MA_POP_COMPLEX_TASK>},                   // basmacplx
    {24, "replace_complex", make_task<MA_REPLACE_COMPLEX_TASK>},           // basmacplx
    {25, "create_doodle", make_task<MA_CREATE_DOODLE_TASK>},               // basmacplx
    {26, "add_doodle_frag", make_task<MA_ADD_DOODLE_FRAG_TASK>},           // basmacplx
    {27, "add_doodle_sig", make_task<MA_ADD_DOODLE_SIG_TASK>},             // basmacplx
    {28, "connect_doodle_pin", make_task<MA_CONNECT_DOODLE_PIN_TASK>},     // basmacplx
    {29, "sort_loads", make_task<MA_SORT_LOADS_TASK>},                     // basmabufinv
    {30, "push_forward", make_task<MA_PUSH_FORWARD_TASK>},                 // basmabufinv
    {31, "push_backward", make_task<MA_PUSH_BACKWARD_TASK>},               // basmabufinv
    {32, "push_bufinv", make_task<MA_PUSH_BUFINV_TASK>},                   // basmabufinv
    {33, "add_buffer", make_task<MA_ADD_BUFFER_TASK>},                     // basmabufinv
    {34, "replicate_lut", make_task<MA_REPLICATE_LUT_TASK>},               // basmabufinv
    {35, "cover", make_task<MA_COVER_TASK>},                               // basmacov
    {36, "trim", make_task<MA_TRIM_TASK>},                                 // basmatrim
    {37, "set_no_clip", make_task<MA_SET_NO_CLIP_TASK>},                   // basmatrim
    {38, "trim_frag", make_task<MA_TRIM_FRAG_TASK>},                       // basmatrim
    {39, "trim_sig", make_task<MA_TRIM_SIG_TASK>},                         // basmatrim
    {40, "trim_anno", make_task<MA_TRIM_ANNO_TASK>},                       // basmatrim
    {41, "add_constant", make_task<MA_ADD_CONSTANT_TASK>},                 // basmatrim
    {42, "merge_constants", make_task<MA_MERGE_CONSTANTS_TASK>},           // basmatrim
    {43, "gather_constants", make_task<MA_GATHER_CONSTANTS_TASK>},         // basmatrim
    {44, "compact_lut", make_task<MA_COMPACT_LUT_TASK>},                   // basmalutcmd
    {45, "sort_lut", make_task<MA_SORT_LUT_TASK>},                         // basmalutcmd
    {46, "process_lutmaps", make_task<MA_PROCESS_LUTMAPS_TASK>},           // basmalutmap
    {47, "read_qdm", make_task<MA_READ_QDM_TASK>},                         // basmacct
    {48, "write_qdm", make_task<MA_WRITE_QDM_FILE_TASK>},                  // basmacct
    {49, "decompose_cct", make_task<MA_DECOMPOSE_CCT_TASK>},               // basmadecmp
    {50, "compact_cct", make_task<MA_COMPACT_CCT_TASK>},                   // basmalutcmd
    {51, "convert_to_model", make_task<MA_CONV_TO_MODEL_TASK>},            // basmalutcmd
    {52, "convert_to_lut", make_task<MA_CONV_TO_LUT_TASK>},                // basmalutcmd
    {53, "insert_inverter", make_task<MA_INSERT_INV_TASK>},                // basmabufinv
    {54, "abort_on_error", make_task<MA_ABORT_ON_ERROR_TASK>},             // basmamsg
    {55, "test_error", make_task<MA_TEST_LOC_ERR_TASK>},                   // basmamsg
    {56, "print_status", make_task<MA_PRINT_STATUS_TASK>},                 // basmamsg
    {57, "logical_drc", make_task<MA_LOGICAL_DRC_TASK>},                   // basmadrc
    {58, "cct_summary", make_task<MA_SUMMARY_TASK>},                       // basmacct
    {59, "timer", make_task<MA_TIMER_TASK>},                               // basmamsg
    {60, "read_physical", make_task<MA_READ_PHYS_TASK>},                   // basmacct
    {61, "clone_complex", make_task<MA_CLONE_COMPLEX_TASK>},               // basmacplx
    {62, "do_base_guide", make_task<MA_GUIDE_TASK>},                       // basmaguide
    {63, "guide_report", make_task<MA_GUIDE_REPORT_TASK>},                 // basmagrpt
    {64, "tie_off", make_task<MA_TIE_OFF_TASK>},                           // basmatie
    {65, "dump_fanin_by_frag", make_task<MA_DUMP_FANIN_BY_FRAG_TASK>},     // basmadbgfan
    {66, "dump_fanin_by_sig", make_task<MA_DUMP_FANIN_BY_SIG_TASK>},       // basmadbgfan
    {67, "dump_fanout_by_frag", make_task<MA_DUMP_FANOUT_BY_FRAG_TASK>},   // basmadbgfan
    {68, "dump_fanout_by_sig", make_task<MA_DUMP_FANOUT_BY_SIG_TASK>},     // basmadbgfan
    {69, "list_sigs_by_type", make_task<MA_LIST_SIGS_BY_TYPE_TASK>},       // basmadbglist
    {70, "list_frags_by_type", make_task<MA_LIST_FRAGS_BY_TYPE_TASK>},     // basmadbglist
    {71, "list_module_ports", make_task<MA_LIST_MODULE_PORTS_TASK>},       // basmadbglist
    {72, "mark_frag", make_task<MA_MARK_FRAG_TASK>},                       // basmadebug
    {73, "clear_marked_frags", make_task<MA_CLEAR_MARKED_FRAGS_TASK>},     // basmadebug
    {74, "current_cct", make_task<MA_CURRENT_CCT_TASK>},                   // basmadebug
    {75, "dumpf", make_task<MA_DUMPF_TASK>},                               // basmadbgobj
    {76, "dumps", make_task<MA_DUMPS_TASK>},                               // basmadbgobj
    {77, "write_marked_frags", make_task<MA_WRITE_MARKED_FRAGS_TASK>},     // basmadebug
    {78, "set_frag", make_task<MA_SET_FRAG_TASK>},                         // basmadbgobj
    {79, "set_sig", make_task<MA_SET_SIG_TASK>},                           // basmadbgobj
    {80, "source", make_task<MA_SOURCE_TASK>},                             // basmadbgobj
    {81, "dump_file", make_task<MA_DUMP_FILE_TASK>},                       // basmadebug
}};

} // namespace

// The view runs in number order: the numbers start at 1 and rise by one, so the row at index i
// bears number i + 1. Index 0 is create_factory (1), index 34 is cover (35) and index 80 is
// dump_file (81). The words are not in alphabetical order, so a binary search by name would miss
// rows. No word occurs twice, so a first match is the only match. Word and class name can differ,
// as write_qdm and MA_WRITE_QDM_FILE_TASK do, so neither can be derived from the other.
std::span<const MA_COMMAND_ROW> ma_command_table() {
    // The span takes the array's address and its length, 81, and copies no row, so repeated calls
    // give the same view. The array has static storage duration, so the span and pointers to its
    // rows outlive this call and hold until static objects are torn down. The const element type
    // is required by the const array and keeps callers from writing to a row. A command added
    // through MA_MAPMGR::add_task does not appear here, because the length is fixed at compile
    // time; code that must know those commands too cannot rely on this view alone.
    return command_table;
}
