/*
 * Keeps the mapper's shared context and runs its command scripts. create_mapmgr yields either the
 * plain manager or, when given a pic, one built by an entry point that a loader looks up. The
 * constructor fills a task manager from the command table, and the eval and result methods forward
 * to it. The init methods put pointers into static members, so the context belongs to the class
 * and not to one object. Except for the root name, a second non-null registration is fatal.
 */
#include "basmamgr.h"

#include <string>
#include <vector>

#include "basmacmdtab.h"
#include "basmatskmgr.h"
#include "basmmcheck.h"
#include "pm/pm.h"
#include "port/port_env.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmamgr";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmamgr_msg_init;

// The bracketed commands pass their result tags to the later lines through variables. The circuit
// is deleted before the factory it was created from.
static const char mapmgr_default_script_text[] = "set factory_tag [create_factory] \n"
                                                 "set cct_tag [create_cct $factory_tag] \n"
                                                 "read_qdm $cct_tag \n"
                                                 "write_qdm $cct_tag \n"
                                                 "delete_cct $cct_tag \n"
                                                 "delete_factory $factory_tag \n";
// The pointer itself is not const: pointing it at another text changes what get_default_script
// returns and so what eval_default_script runs.
const char* mapmgr_default_script = mapmgr_default_script_text;

// Null means not registered yet; init_once and create_mapmgr depend on these starting values.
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

// Stores a context value that may be registered once.
template <class T> void init_once(T*& member, T* value) {
    // A null value is ignored on both lines, so it neither fails nor clears the member. For
    // example, init_lnd(nullptr) and then init_lnd(p) stores p, while a further init_lnd(p) is
    // fatal although the pointer is the same.
    if (member && value)
        KOR_MSG->issueFatal(2, "mapmgr was already initialized.\n");
    if (value)
        member = value;
}

// The problems a failed check names; the count tells how many more there were.
const std::size_t CHECK_PROBLEMS_SHOWN = 5;

// Checks every circuit after a command; the first problems end the run.
void check_after_command(TC_TASK& task) {
    const std::vector<std::string> problems = mm_check_all_ccts();
    if (problems.empty())
        return;
    std::string text;
    // With 8 problems the text lists the first 5, while the message still reports 8 found.
    for (std::size_t i = 0; i < problems.size() && i < CHECK_PROBLEMS_SHOWN; ++i)
        text += "\n    " + problems[i];
    KOR_MSG->issueFatal(2, "circuit check failed after command %s (%zu found):%s\n",
                        task.get_name(), problems.size(), text.c_str());
}

} // namespace

// Each manager gets its own task objects, since row.create() is called anew for each table row.
MA_MAPMGR::MA_MAPMGR() : tskmgr_(new MA_TSKMGR) {
    for (const MA_COMMAND_ROW& row : ma_command_table())
        tskmgr_->add_task(row.create());
    // A debugging aid for developers and the tests: KOR_CHECK set checks every circuit.
    if (Port_Env::GetEnv("KOR_CHECK"))
        tskmgr_->set_after_command_hook(check_after_command);
}

MA_MAPMGR::~MA_MAPMGR() {
    delete tskmgr_;
}

const char* MA_MAPMGR::get_default_script() {
    return mapmgr_default_script;
}

MA_MAPMGR* MA_MAPMGR::create_mapmgr(PM_PIC* pic) {
    // pmpic_ stays null after a call with a null pic, so this check only stops calls that follow
    // one with a real pic.
    if (pmpic_)
        KOR_MSG->issueFatal(2, "mapmgr was already initialized.\n");
    pmpic_ = pic;
    if (!pic)
        return new MA_MAPMGR;
    PM_DLM loader(pic);
    dvkData_ = new PM_DEVKEY("mapper.dvk", pic, 0, 1, 1);
    void* entry = loader.get_ventrypoint("QDM_MM_CREATE_MAPMGR", dvkData_);
    // The address is called right below, so this relies on the fatal message ending the run.
    if (!entry)
        KOR_MSG->issueFatal(2, "Missing mapmgr virtual entry point for PM.\n");
    // The lookup returns an untyped address, so the compiler cannot check this cast. The function
    // behind that name must match MA_CREATE_MAPMGR_FUNC exactly, or the call is undefined.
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
    // Only the pointer is kept, not a copy of the text, so the caller must keep the string alive
    // as long as the part name is in use.
    init_once(partname_, part);
}

void MA_MAPMGR::init_mrq_stream(UT_STREAM* stream) {
    init_once(mrqstr_, stream);
}

void MA_MAPMGR::init_mrq_msgstream(Port_MsgStream* stream) {
    init_once(mrq_msgstr_, stream);
}

void MA_MAPMGR::init_rootname(const char* name) {
    // Unlike the other init methods this one overwrites freely, and a null clears the name. The
    // text is not copied here either.
    rootfilename_ = name;
}
