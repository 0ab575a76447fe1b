/*
 * Checks the way from a part name to its family and on to the device module loaded for it, and the
 * search for data files along KOR_DEVICE_PATH. A PM_PIC looks the part up, and a PM_DLM or
 * PM_DEVKEY built on it loads the module or finds a file. A failed module load shows up as a
 * warning, so those tests start capturing messages before they build the module.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "pm/pm.h"
#include "port/port_msg.h"
#include "test_files.h"

namespace {

const std::string devmod_dir = KOR_BINARY_DIR "/tests/devmod";

class Personality : public ::testing::Test {
protected:
    // The first folder does not exist, so a search must go on to the second. The variable is set
    // anew for each test because some tests change or remove it.
    void SetUp() override { setenv("KOR_DEVICE_PATH", ("/nonexistent:" + devmod_dir).c_str(), 1); }
};

} // namespace

TEST_F(Personality, PartTableIgnoresCaseAndGivesFamily) {
    PM_PIC pic("tGood", 1, 0);
    EXPECT_STREQ(pic.get_part(), "TGOOD");
    EXPECT_STREQ(pic.get_family(), "tgood");
    PM_PIC unknown("XC9999", 1, 0);
    EXPECT_EQ(unknown.get_part(), nullptr);
    EXPECT_EQ(unknown.get_family(), nullptr);
    PM_PIC none(nullptr, 1, 0);
    EXPECT_EQ(none.get_part(), nullptr);
}

TEST_F(Personality, FindFileSearchesThePathThenTheCurrentFolder) {
    PM_SPEC spec(nullptr, 2);
    const char* parts = spec.find_file(1, "parts.lst", 0, -1);
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(std::string(parts), devmod_dir + "/parts.lst");
    EXPECT_EQ(spec.find_file(1, "no_such_file.dat", 0, -1), nullptr);
    EXPECT_EQ(spec.find_file(1, nullptr, 0, -1), nullptr);
    // Without the variable the current folder is searched, hence the change of folder, which lasts
    // for the rest of the process.
    unsetenv("KOR_DEVICE_PATH");
    ASSERT_EQ(chdir(devmod_dir.c_str()), 0);
    EXPECT_STREQ(spec.find_file(1, "parts.lst", 0, -1), "./parts.lst");
    // Later searches must not overwrite an earlier result.
    EXPECT_EQ(std::string(parts), devmod_dir + "/parts.lst");
}

TEST_F(Personality, ModuleEntryPointsResolveOnlyWhereDefined) {
    PM_PIC good("TGOOD", 1, 0);
    PM_DLM good_module(&good);
    EXPECT_TRUE(good_module.is_loaded());
    EXPECT_NE(good_module.get_ventrypoint("QDM_MM_CREATE_MAPMGR", nullptr), nullptr);
    EXPECT_EQ(good_module.get_ventrypoint("no_such_symbol", nullptr), nullptr);
    // This module loads but lacks the entry point, so loading and lookup can fail separately.
    PM_PIC nosym("TNOSYM", 1, 0);
    PM_DLM nosym_module(&nosym);
    EXPECT_TRUE(nosym_module.is_loaded());
    EXPECT_EQ(nosym_module.get_ventrypoint("QDM_MM_CREATE_MAPMGR", nullptr), nullptr);
}

TEST_F(Personality, MissingModuleOrFamilyWarnsAndHoldsNothing) {
    Port_MsgCapture capture;
    PM_PIC nomod("TNOMOD", 1, 0);
    PM_DLM missing(&nomod);
    EXPECT_FALSE(missing.is_loaded());
    EXPECT_EQ(missing.get_ventrypoint("QDM_MM_CREATE_MAPMGR", nullptr), nullptr);
    PM_PIC unknown("XC9999", 1, 0);
    PM_DLM no_family(&unknown);
    EXPECT_FALSE(no_family.is_loaded());
    auto warnings = capture.get_texts(Port_MsgLevel::Warning);
    // One warning per failed load; the lookup on the missing module adds none.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "no device module: kordev_tnomod.so not found.\n");
    EXPECT_EQ(warnings[1], "no device module: the part's family is unknown.\n");
}

TEST_F(Personality, DeviceKeyRecordsTheFilePathWhenThereIsOne) {
    PM_PIC pic("TGOOD", 1, 0);
    PM_DEVKEY key("parts.lst", &pic, 0, 1, 1);
    EXPECT_EQ(key.get_pic(), &pic);
    EXPECT_EQ(std::string(key.get_path()), devmod_dir + "/parts.lst");
    PM_DEVKEY none("mapper.dvk", &pic, 0, 1, 1);
    EXPECT_STREQ(none.get_file(), "mapper.dvk");
    EXPECT_EQ(none.get_path(), nullptr);
}

TEST_F(Personality, AModuleThatFailsToLoadWarnsWithTheLoaderText) {
    std::string dir = kor_test::shared_temp_path("pm_badmod");
    mkdir(dir.c_str(), 0755);
    std::ofstream(dir + "/parts.lst") << "TBAD tbad\n";
    // The file is found under the name built from the family, so the failure comes from the loader
    // and not from the search.
    std::ofstream(dir + "/kordev_tbad.so") << "not a shared object\n";
    setenv("KOR_DEVICE_PATH", dir.c_str(), 1);
    Port_MsgCapture capture;
    PM_PIC pic("TBAD", 1, 0);
    PM_DLM module(&pic);
    EXPECT_FALSE(module.is_loaded());
    auto warnings = capture.get_texts(Port_MsgLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // The loader's own text differs between systems, so only the part before it is compared.
    EXPECT_NE(warnings[0].find("no device module: " + dir + "/kordev_tbad.so"), std::string::npos)
        << warnings[0];
}
