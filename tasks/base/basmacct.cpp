/*
 * Runs the commands that create, delete, read, write, dump and simulate whole circuits. parseargs
 * checks the word count and stores any arguments; execute then works from the stored values, and
 * both return 0 for success and 1 for failure. Objects pass between commands as numeric tags, so a
 * caller has to create a factory first, then a circuit with it, and hand the returned tags on. The
 * designs that read_qdm and read_physical import are not arguments: they come from MA_MAPMGR and
 * must be registered there beforehand.
 */
#include "basmacct.h"

#include "basmamgr.h"
#include "basmmcct.h"
#include "basmmfactory.h"
#include "port/port_msg.h"

static const char KOR_UNIT[] = "basmacct";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmacct_msg_init;

static const char create_factory_usage[] = "usage: create_factory\n";

int MA_CREATE_FACTORY_TASK::parseargs(int argc, char**) {
    return check_word_count(argc, 1, 1, create_factory_usage) ? 0 : 1;
}

int MA_CREATE_FACTORY_TASK::execute() {
    // The pointer is not kept here; the tag is what create_cct and delete_factory later find the
    // factory by.
    set_long_result((new MM_FACTORY)->get_tag());
    return 0;
}

static const char delete_factory_usage[] = "usage: delete_factory <factory_tag>\n";

int MA_DELETE_FACTORY_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, delete_factory_usage))
        return 1;
    return parse_number(argv[1], factory_tag_) ? 0 : 1;
}

int MA_DELETE_FACTORY_TASK::execute() {
    // The tag is looked up now, not in parseargs, so a tag that no longer names a factory fails
    // here and nothing is deleted.
    MM_FACTORY* factory = find_factory(factory_tag_);
    if (!factory)
        return 1;
    delete factory;
    return 0;
}

static const char create_cct_usage[] = "usage: create_cct <factory_tag>\n";

int MA_CREATE_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, create_cct_usage))
        return 1;
    return parse_number(argv[1], factory_tag_) ? 0 : 1;
}

int MA_CREATE_CCT_TASK::execute() {
    MM_FACTORY* factory = find_factory(factory_tag_);
    if (!factory)
        return 1;
    // The circuit is made with new and outlives the task; delete_cct deletes it by this tag.
    set_long_result((new MM_CCT(factory))->get_tag());
    return 0;
}

static const char delete_cct_usage[] = "usage: delete_cct <cct_tag>\n";

int MA_DELETE_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, delete_cct_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_DELETE_CCT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    // A circuit inside another one is refused and stays as it is: only an outermost circuit can be
    // deleted by this command.
    if (!cct || cct->get_enclosing_cct())
        return 1;
    delete cct;
    return 0;
}

static const char cct_summary_usage[] = "usage: cct_summary <cct_tag>\n";

int MA_SUMMARY_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, cct_summary_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_SUMMARY_TASK::execute() {
    return 0;
}

// ---- circuit text dump and whole-circuit simulation

static const char dump_cct_usage[] = "usage: dump_cct <cct_tag>\n";

int MA_DUMP_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, dump_cct_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_DUMP_CCT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    // The return value tells only whether the circuit was found, not how the dump went.
    if (!cct)
        return 1;
    cct->dump();
    return 0;
}

static const char simulate_cct_usage[] = "usage: simulate_cct <cct_tag>\n";

int MA_SIMULATE_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, simulate_cct_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_SIMULATE_CCT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    cct->simulate();
    return 0;
}

static const char read_cct_usage[] = "usage: read_cct <cct_tag> <mmm_file> [lnd_file]\n";

int MA_READ_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 4, read_cct_usage))
        return 1;
    if (!parse_number(argv[1], cct_tag_))
        return 1;
    mmm_file_.set(argv[2]);
    // With 3 words there is no LND file: null is stored, and execute chooses its call by is_set.
    // With 4, argv[3] is the name.
    lnd_file_.set(argc == 4 ? argv[3] : nullptr);
    return 0;
}

int MA_READ_CCT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct || !mmm_file_.is_set())
        return 1;
    // The two calls are different overloads. The cast is needed because a bare nullptr would fit
    // the text parameter as well as the design pointer.
    if (lnd_file_.is_set())
        cct->read_mmm(mmm_file_.get(), lnd_file_.get());
    else
        cct->read_mmm(mmm_file_.get(), static_cast<Qdh_PrimDesign*>(nullptr));
    return 0;
}

static const char build_cct_usage[] = "usage: build_cct <cct_tag> <lnd_file>\n";

int MA_BUILD_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, build_cct_usage))
        return 1;
    if (!parse_number(argv[1], cct_tag_))
        return 1;
    lnd_file_.set(argv[2]);
    return 0;
}

int MA_BUILD_CCT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct || !lnd_file_.is_set())
        return 1;
    // Issued before the read, so that it comes ahead of any messages the read itself may issue.
    KOR_MSG->issueStatus("Reading LND file \"%s\"...\n", lnd_file_.get());
    cct->read_qdm(lnd_file_.get());
    return 0;
}

static const char write_cct_usage[] = "usage: write_cct <cct_tag> <mmm_name>\n";

int MA_WRITE_CCT_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, write_cct_usage))
        return 1;
    if (!parse_number(argv[1], cct_tag_))
        return 1;
    mmm_name_.set(argv[2]);
    return 0;
}

int MA_WRITE_CCT_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct || !mmm_name_.is_set())
        return 1;
    cct->write_mmm(mmm_name_.get());
    return 0;
}

static const char write_lnm_usage[] = "usage: write_lnm <cct_tag> <lnm_name>\n";

int MA_WRITE_LNM_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 3, 3, write_lnm_usage))
        return 1;
    if (!parse_number(argv[1], cct_tag_))
        return 1;
    lnm_name_.set(argv[2]);
    return 0;
}

int MA_WRITE_LNM_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    // The name is required here; write_qdm further down calls the same circuit method but lets the
    // name be missing.
    if (!cct || !lnm_name_.is_set())
        return 1;
    cct->write_qdm(lnm_name_.get());
    return 0;
}

// ---- the logical design

static const char read_qdm_usage[] = "usage: read_qdm <cct_tag>\n";

int MA_READ_QDM_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, read_qdm_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_READ_QDM_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    Qdm* qdm = MA_MAPMGR::get_qdm();
    Qdh_PrimDesign* design = MA_MAPMGR::get_prim_design();
    Qdh_PrimView* view = MA_MAPMGR::get_prim_view();
    // Without a registered design there is nothing to import, and nothing to rename.
    if (!qdm || !design || !view) {
        // The one failure here that leaves a text: the caller gets the reason as the string result
        // beside the 1. An unknown circuit returns 1 without it.
        set_string_result("no logical design registered");
        return 1;
    }
    cct->read_qdm_specialized(qdm, design, view);
    return 0;
}

static const char write_qdm_usage[] = "usage: write_qdm <cct_tag> [file_name]\n";

int MA_WRITE_QDM_FILE_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 3, write_qdm_usage))
        return 1;
    if (!parse_number(argv[1], cct_tag_))
        return 1;
    // With 2 words the name is null, and execute hands it on without an is_set check, so
    // MM_CCT::write_qdm has to cope with a missing name.
    file_name_.set(argc == 3 ? argv[2] : nullptr);
    return 0;
}

int MA_WRITE_QDM_FILE_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    if (!cct)
        return 1;
    cct->write_qdm(file_name_.get());
    return 0;
}

static const char read_physical_usage[] = "usage: read_physical <cct_tag>\n";

int MA_READ_PHYS_TASK::parseargs(int argc, char** argv) {
    if (!check_word_count(argc, 2, 2, read_physical_usage))
        return 1;
    return parse_number(argv[1], cct_tag_) ? 0 : 1;
}

int MA_READ_PHYS_TASK::execute() {
    MM_CCT* cct = find_cct(cct_tag_);
    LN_DESIGN* design = MA_MAPMGR::get_lnd();
    // A missing design fails just like an unknown circuit, with no text result, so the return
    // value alone does not tell them apart.
    if (!cct || !design)
        return 1;
    cct->read_lnm(design);
    return 0;
}
