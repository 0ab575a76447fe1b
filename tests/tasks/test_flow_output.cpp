// The whole flow on generated designs: the saved design file and kormap's mapped
// output (read_qdm, cover 6, write_qdm) must stay byte for byte what they were.
// Each file is checked by its size and a 64-bit FNV-1a checksum of its bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "logical_netlist.h"
#include "test_files.h"

namespace {

struct FileSum {
    std::size_t size;
    std::uint64_t fnv;
};

FileSum sum_of(const std::string& path) {
    const std::string text = kor_test::read_all(path);
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return {text.size(), hash};
}

void expect_sum(const std::string& path, FileSum expected) {
    FileSum got = sum_of(path);
    EXPECT_EQ(got.size, expected.size) << path;
    EXPECT_EQ(got.fnv, expected.fnv) << path << " 0x" << std::hex << got.fnv;
}

// Maps the design file into out.qdb beside it with kormap (covering with 6-input
// tables or not); true when kormap succeeded.
bool map_design(const std::string& dir, bool cover) {
    kor_test::write_all(dir + "/map.tcl", std::string("set f [create_factory]\n"
                                                      "set c [create_cct $f]\n"
                                                      "read_qdm $c\n") +
                                              (cover ? "cover $c 6\n" : "") + "write_qdm $c\n");
    const std::string cmd = "cd " + dir + " && " + KOR_BINARY_DIR +
                            "/bin/kormap --design in.qdb --output out.qdb -s map.tcl "
                            ">messages.txt 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string fresh_dir(const std::string& name) {
    std::string dir = ::testing::TempDir() + name + "." + std::to_string(::getpid());
    std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
    return dir;
}

struct FlowRow {
    bool gates; // the gate chain, else a generated logical design
    std::int32_t size;
    bool cover;
    FileSum design;
    FileSum mapped; // of size 0: the design file only
};

void check_flow(const FlowRow& row) {
    SCOPED_TRACE(std::string(row.gates ? "gates " : "logical ") + std::to_string(row.size) +
                 (row.cover ? " covered" : ""));
    const std::string dir = fresh_dir("flow");
    Qdm* qdm = row.gates ? gate_chain_design(row.size) : LogicalNetlistGen(1).build(row.size);
    ASSERT_TRUE(qdm->Save((dir + "/in.qdb").c_str()));
    delete qdm;
    expect_sum(dir + "/in.qdb", row.design);
    if (row.mapped.size != 0) {
        ASSERT_TRUE(map_design(dir, row.cover)) << kor_test::read_all(dir + "/messages.txt");
        expect_sum(dir + "/out.qdb", row.mapped);
    }
    std::system(("rm -rf " + dir).c_str());
}

} // namespace

TEST(FlowOutput, GeneratedDesignsSaveAndMapToTheSameBytes) {
    const FlowRow rows[] = {
        {false, 1000, true, {861548, 0x9b871df88297fb89}, {1845636, 0xd41716ac9a7d20c6}},
        {false, 6000, true, {5248458, 0x3919410fbcd76519}, {11276540, 0xbc6ff2912dc809ae}},
        {false, 6000, false, {5248458, 0x3919410fbcd76519}, {12278842, 0x3804ba5b1c4836e3}},
        {true, 2000, true, {2008847, 0xb212c2809e51474f}, {4942805, 0x71eddab110324e1a}},
    };
    for (const FlowRow& row : rows)
        check_flow(row);
}

// The benchmarks' sizes, for a change to the file reader or writer or to the object
// model: run with KOR_FLOW_LARGE set.
TEST(FlowOutput, LargeDesignsSaveAndMapToTheSameBytes) {
    if (!std::getenv("KOR_FLOW_LARGE"))
        GTEST_SKIP() << "KOR_FLOW_LARGE not set";
    const FlowRow rows[] = {
        {false, 25000, true, {22083285, 0x25cc8b2a24423fb4}, {47662227, 0x42fb6d549594c5c5}},
        {false, 100000, true, {89024024, 0x7dc92a544ebed243}, {192253631, 0x4f559c5d817bf1db}},
        {false, 100000, false, {89024024, 0x7dc92a544ebed243}, {209403382, 0x5d724bb3e4d2134d}},
        {true, 100000, false, {103133835, 0xe046287bc863c0d1}, {0, 0}},
    };
    for (const FlowRow& row : rows)
        check_flow(row);
}
