#include "basmmfactory.h"

#include "basmmhash.h"
#include "basmmmodel.h"
#include "basmmnug.h"
#include "pc/pc_constmgr.h"
#include "pm/pm.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmfactory";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmfactory_msg_init;

static const unsigned int REGISTRY_BUCKETS = 577;
// The platform's part-name binding of the personality lookup that finds the library.
static const PM_PARTNAME_BINDING LIBRARY_BINDING = 2;

// Every live factory of the process; never destroyed.
static MM_FACTORY_TAG_HASH& factory_tag_hash() {
    static MM_FACTORY_TAG_HASH* registry = new MM_FACTORY_TAG_HASH(REGISTRY_BUCKETS);
    return *registry;
}

static struct FactoryRegistryInit {
    FactoryRegistryInit() { factory_tag_hash(); }
} basmmfactory_registry_init;

// Read once, at load: later changes of the environment do not count.
static const bool write_stuck_at = Port_Env::GetEnv("VOR_MAP_NO_STUCK_AT") == nullptr;

// Set by the first factory: the library is never read twice in a process.
static bool base_models_read = false;

static void read_base_models() {
    base_models_read = true;
    KOR_MSG->issueDebug("Reading base models...\n");
    PM_SPEC spec(nullptr, LIBRARY_BINDING);
    MM_MODEL::read_model_library(&spec, "mapfrags.qda");
}

MM_FACTORY::MM_FACTORY() : constmgr_(new PC_CONSTMGR) {
    tag_ = factory_tag_hash().get_next_tag();
    factory_tag_hash().add(this);
    if (!base_models_read)
        read_base_models();
}

MM_FACTORY::~MM_FACTORY() {
    factory_tag_hash().remove(this);
    if (num_ccts_ != 0)
        KOR_MSG->issueFatal(2, "%d outstanding ccts.\n", num_ccts_);
    if (owns_constmgr_)
        delete constmgr_;
}

MM_FACTORY* MM_FACTORY::find_factory_by_tag(std::int32_t tag) {
    return factory_tag_hash().find(tag);
}

signed char MM_FACTORY::get_write_stuck_at() {
    return write_stuck_at;
}

void MM_FACTORY::link_cct(MM_CCT_NUGGET* nugget) {
    nugget->assert_factory(this);
    ++num_ccts_;
}

void MM_FACTORY::unlink_cct(MM_CCT_NUGGET* nugget) {
    nugget->assert_factory(this);
    --num_ccts_;
}

// Only the factory's own manager is destroyed: one installed before stays its caller's.
void MM_FACTORY::set_constraints_manager(PC_CONSTMGR* constmgr) {
    if (constmgr == constmgr_)
        return;
    if (owns_constmgr_)
        delete constmgr_;
    constmgr_ = constmgr;
    owns_constmgr_ = false;
}

void MM_FACTORY::set_partname(const char* name) {
    delete[] partname_;
    partname_ = UT_STR::Dup(name);
}

void MM_FACTORY::set_family(const char* name) {
    delete[] family_;
    family_ = UT_STR::Dup(name);
}

const char* MM_FACTORY::combine_pinlocks(const char* old_lock, const char* new_lock) {
    if (!old_lock)
        return new_lock;
    if (!new_lock)
        return old_lock;
    return nullptr;
}
