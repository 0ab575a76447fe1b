// The frag factory: tags, the one read of the cell-model library, the circuits
// it carries, its constraints manager and the names it keeps.
#include <gtest/gtest.h>

#include <algorithm>

#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmmodel.h"
#include "pc/pc_constmgr.h"
#include "port/port_msg.h"

namespace {

// Counts the managers destroyed.
class CountingManager : public PC_CONSTMGR {
public:
    ~CountingManager() override { ++destroyed; }
    static inline int destroyed = 0;
};

TEST(Factory, TagsAreNeverReusedAndTheLibraryIsReadOnce) {
    Port_MsgCapture cap;
    auto* a = new MM_FACTORY;
    const std::int32_t first = a->get_tag();
    EXPECT_NE(MM_MODEL::find_model("FDCE_I0"), nullptr) << "the first factory reads the library";
    delete a;
    auto* b = new MM_FACTORY;
    EXPECT_EQ(b->get_tag(), first + 1);
    EXPECT_EQ(MM_FACTORY::find_factory_by_tag(first), nullptr);
    EXPECT_EQ(MM_FACTORY::find_factory_by_tag(0), nullptr);
    EXPECT_EQ(MM_FACTORY::find_factory_by_tag(b->get_tag()), b);
    delete b;
    delete new MM_FACTORY; // after every factory was deleted
    std::vector<std::string> debug = cap.get_texts(Port_MsgLevel::Debug);
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Reading base models...\n"), 1);
}

TEST(Factory, OutstandingCircuitsAreFatal) {
    auto* factory = new MM_FACTORY;
    auto* cct = new MM_CCT(factory);
    EXPECT_EXIT(delete factory, ::testing::ExitedWithCode(3), "1 outstanding ccts.\n");
    delete cct;
    delete factory;
}

TEST(Factory, StuckAtIsWrittenUnlessSwitchedOffAtLoad) {
    EXPECT_TRUE(MM_FACTORY::get_write_stuck_at());
}

TEST(Factory, KeepsTheLastPartNameAndFamily) {
    // The factory stays registered: its name copies are not released by the destructor.
    auto* factory = new MM_FACTORY;
    EXPECT_EQ(factory->get_partname(), nullptr);
    EXPECT_EQ(factory->get_family(), nullptr);
    std::string part = "xp1";
    factory->set_partname(part.c_str());
    factory->set_partname("xp2");
    factory->set_family("fam");
    part = "changed";
    EXPECT_STREQ(factory->get_partname(), "xp2");
    EXPECT_STREQ(factory->get_family(), "fam");
}

TEST(Factory, ConstraintsManagers) {
    auto* factory = new MM_FACTORY;
    auto* first = new CountingManager;
    factory->set_constraints_manager(first); // the constructor's own manager goes
    EXPECT_EQ(factory->get_constraints_manager(), first);
    factory->set_constraints_manager(first);
    EXPECT_EQ(CountingManager::destroyed, 0) << "installing the held manager again";
    auto* next = new CountingManager;
    factory->set_constraints_manager(next);
    EXPECT_EQ(factory->get_constraints_manager(), next);
    EXPECT_EQ(CountingManager::destroyed, 0) << "a replaced manager stays its caller's";
    delete factory;
    EXPECT_EQ(CountingManager::destroyed, 0) << "an installed manager stays its caller's";
    delete first;
    delete next;
    // A factory's own manager goes with it (LeakSanitizer watches this one).
    delete new MM_FACTORY;
}

} // namespace
