// Shared helpers of the design-database tests: files in a scratch directory.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "port/port_msg.h"
#include "qdm/qdm.h"
#include "qdm/qdm_io.h"
#include "test_files.h"

inline std::string qdm_good(const char* name) {
    return std::string(KOR_SOURCE_DIR) + "/tests/platform/data/good/" + name;
}

// The canonical text of a database.
inline std::string qdm_text(const Qdm* qdm) {
    std::string out, error;
    EXPECT_TRUE(qdm_write_text(qdm->GetNativeQdm(), &out, &error)) << error;
    return out;
}

// A fixture with a fresh scratch directory, removed afterwards.
class QdmFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qdmtest.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // Copies a good fixture into the scratch directory.
    std::string copy_good(const char* name) {
        std::string to = path(name);
        kor_test::write_all(to, kor_test::read_all(qdm_good(name)));
        return to;
    }

    std::string dir_;
};
