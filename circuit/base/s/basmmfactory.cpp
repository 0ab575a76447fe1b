#include "basmmfactory.h"

#include "basmmhash.h"
#include "basmmnug.h"
#include "port_msg.h"

static const char KOR_UNIT[] = "basmmfactory";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmfactory_msg_init;

static const unsigned int REGISTRY_BUCKETS = 577;

// Every live factory of the process; never destroyed.
static MM_FACTORY_TAG_HASH& factory_tag_hash() {
    static MM_FACTORY_TAG_HASH* registry = new MM_FACTORY_TAG_HASH(REGISTRY_BUCKETS);
    return *registry;
}

static struct FactoryRegistryInit {
    FactoryRegistryInit() { factory_tag_hash(); }
} basmmfactory_registry_init;

MM_FACTORY::MM_FACTORY() {
    tag_ = factory_tag_hash().get_next_tag();
    factory_tag_hash().add(this);
}

MM_FACTORY::~MM_FACTORY() {
    factory_tag_hash().remove(this);
    if (num_ccts_ != 0)
        KOR_MSG->issueFatal(2, "%d outstanding ccts.\n", num_ccts_);
}

MM_FACTORY* MM_FACTORY::find_factory_by_tag(std::int32_t tag) {
    return factory_tag_hash().find(tag);
}

void MM_FACTORY::link_cct(MM_CCT_NUGGET* nugget) {
    nugget->assert_factory(this);
    ++num_ccts_;
}

void MM_FACTORY::unlink_cct(MM_CCT_NUGGET* nugget) {
    nugget->assert_factory(this);
    --num_ccts_;
}

const char* MM_FACTORY::combine_pinlocks(const char* old_lock, const char* new_lock) {
    if (!old_lock)
        return new_lock;
    if (!new_lock)
        return old_lock;
    return nullptr;
}
