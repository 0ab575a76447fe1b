// With VOR_MAP_WRITE_QDM set at load the file converter writes design and
// library files, after a writability check; reads still go through it.
#include <gtest/gtest.h>

#include <string>

#include "basmmlnwrap.h"

using ::testing::ExitedWithCode;

TEST(LnwWriteQdm, TheConverterWrites) {
    LN_DESIGN design("d", nullptr);
    LN_LIBRARY library("lib");
    EXPECT_EXIT(LNW::write_design("/no/such/dir/d.lnm", &design), ExitedWithCode(3),
                "Cannot write to lnm file /no/such/dir/d.lnm.\n");
    EXPECT_EXIT(LNW::write_library("/no/such/dir/l.lnl", &library), ExitedWithCode(3),
                "Cannot write to library file /no/such/dir/l.lnl.\n");
    std::string file = std::string(KOR_BINARY_DIR) + "/lnw_writeqdm.qdb";
    EXPECT_EXIT(LNW::write_design(file.c_str(), &design), ExitedWithCode(3),
                "Cannot write Lnm file as Qdm.\n");
    EXPECT_EXIT(LNW::write_library(file.c_str(), &library), ExitedWithCode(3),
                "Cannot write Library file as Qdm.\n");
    EXPECT_EXIT(LNW::create_design("/no/such/d.lnd", 1), ExitedWithCode(3),
                "Cannot open lnd file /no/such/d.lnd.\n");
}
