// The map manager: the entry of the engine. The host registers the run's
// context in the static members, obtains a manager with create_mapmgr and has
// it evaluate scripts or the interactive command loop.
#pragma once

class LN_DESIGN;
class MA_TSKMGR;
class PC_CONSTMGR;
class PM_DEVKEY;
class PM_PIC;
class Port_MsgStream;
class Qdh_PrimDesign;
class Qdh_PrimView;
class Qdm;
class TC_TASK;
class UT_CMDARGS;
class UT_STREAM;

// The generic default script; writable, so a host may replace it.
extern const char* mapmgr_default_script;

class MA_MAPMGR {
public:
    MA_MAPMGR();
    // The script eval_default_script runs; a device manager gives its own.
    virtual const char* get_default_script();
    // Virtual: device managers derive from this class and the caller deletes them.
    virtual ~MA_MAPMGR();
    MA_MAPMGR(const MA_MAPMGR&) = delete;
    MA_MAPMGR& operator=(const MA_MAPMGR&) = delete;

    // The generic manager for a null personality, else the device module's
    // manager. The caller owns the result.
    static MA_MAPMGR* create_mapmgr(PM_PIC* pic);

    void add_task(TC_TASK* task);
    int eval_script(const char* text);
    int eval_script_file(const char* file);
    int eval_default_script();
    int eval_commands(const char* prompt, const char* ok_prefix, const char* error_prefix);
    // The result text of the last evaluation (why a script failed).
    const char* get_result() const;
    // Where and why the last failed evaluation failed: the result text, then the
    // commands and script lines the error came through.
    const char* get_error_info() const;
    MA_TSKMGR* get_tskmgr() const { return tskmgr_; }

    // Run context: each once only (a second value is fatal); null leaves it unset.
    static void init_utargs(UT_CMDARGS* args);
    static void init_qdm(Qdm* qdm);
    static void init_prim_design(Qdh_PrimDesign* design);
    static void init_prim_view(Qdh_PrimView* view);
    static void init_lnd(LN_DESIGN* lnd);
    static void init_guide_lnm(LN_DESIGN* lnm);
    static void init_constraints_manager(PC_CONSTMGR* cman);
    static void init_partname(const char* part);
    static void init_mrq_stream(UT_STREAM* stream);
    static void init_mrq_msgstream(Port_MsgStream* stream);
    // Replaces the root name; any number of times.
    static void init_rootname(const char* name);

    static UT_CMDARGS* get_utargs() { return utargs_; }
    static Qdm* get_qdm() { return qdm_; }
    static Qdh_PrimDesign* get_prim_design() { return prim_design_; }
    static Qdh_PrimView* get_prim_view() { return prim_view_; }
    static LN_DESIGN* get_lnd() { return lnd_; }
    static LN_DESIGN* get_guide_lnm() { return guide_lnm_; }
    static PC_CONSTMGR* get_constraints_manager() { return cman_; }
    static const char* get_rootname() { return rootfilename_; }
    static const char* get_partname() { return partname_; }
    static UT_STREAM* get_mrq_stream() { return mrqstr_; }
    static Port_MsgStream* get_mrq_msgstream() { return mrq_msgstr_; }
    static PM_PIC* get_pmpic() { return pmpic_; }
    static PM_DEVKEY* get_dvkData() { return dvkData_; }

private:
    MA_TSKMGR* tskmgr_;

    static UT_CMDARGS* utargs_;
    static Qdm* qdm_;
    static Qdh_PrimDesign* prim_design_;
    static Qdh_PrimView* prim_view_;
    static LN_DESIGN* lnd_;
    static LN_DESIGN* guide_lnm_;
    static PC_CONSTMGR* cman_;
    static const char* rootfilename_;
    static const char* partname_;
    static UT_STREAM* mrqstr_;
    static Port_MsgStream* mrq_msgstr_;
    static PM_PIC* pmpic_;
    static PM_DEVKEY* dvkData_;
};

// The entry point a device module exports under the name "QDM_MM_CREATE_MAPMGR".
using MA_CREATE_MAPMGR_FUNC = MA_MAPMGR* (*)(PM_PIC*);
