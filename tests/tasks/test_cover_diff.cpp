// The cover on reconvergent and-inverter logic, byte for byte: the circuit dump
// after the cover and its limit warnings, for K = 3, 4, 6 and 8 and the limits 0,
// 1, 2, 10 and 200 on cuts that are not fanout-free (not 0 at K = 8, where the
// voter's cuts take seconds), against golden files recorded with the cut
// enumeration as it was before it was made fast (K = 8, the limit 2 and the
// and-inverter random logic before the cut pairs were indexed). A golden file
// keeps, per cover, the number of warnings and a 64-bit FNV-1a digest of the
// signals they name, the LUT count and the length and digest of the dump, which
// keeps it small; the dumps are left in the test temp folder, to be compared with
// those of the recording commit. KOR_UPDATE_GOLDENS=1 rewrites the golden files
// (only on purpose: they are the reference).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "basmadynam.h"
#include "basmalutmp.h"
#include "cover_netlist.h"
#include "test_files.h"

namespace {

const std::string golden_dir = KOR_SOURCE_DIR "/tests/tasks/golden/";

struct DiffCase {
    const char* name;
    GenNetlist (*make)();
};

void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.name;
}

// Restores the limit the process had: the variable unset and the default value.
struct LimitGuard {
    ~LimitGuard() {
        unsetenv("VOR_MAP_MULTI_OUT_CUT_LIMIT");
        MA_DYNAM::multi_limit = 200;
    }
};

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t digest = 14695981039346656037u;
    for (unsigned char c : text)
        digest = (digest ^ c) * 1099511628211u;
    return digest;
}

// The count and digest of the limit warnings (the signals they name, in order), and
// the LUT count, length and digest of the dump after covering the netlist with LUTs
// of k inputs under the limit.
std::string covered(const GenNetlist& n, int k, int limit) {
    const std::string stem = ::testing::TempDir() + "cover_diff_" + std::to_string(getpid()) + "_";
    const std::string in = stem + "in.mmm";
    const std::string out = stem + std::to_string(k) + "_" + std::to_string(limit) + ".mmm";
    kor_test::write_all(in, gen_dump(n));
    setenv("VOR_MAP_MULTI_OUT_CUT_LIMIT", std::to_string(limit).c_str(), 1);
    MM_CCT cct(static_cast<MM_FACTORY*>(nullptr));
    cct.read_mmm(in.c_str(), static_cast<Qdh_PrimDesign*>(nullptr));
    cct.simulate();
    std::string warned;
    std::size_t warnings = 0;
    {
        Port_MsgCapture capture;
        MA_LUT_DYNAM(&cct, "area", 0).cover(0, static_cast<unsigned short>(k));
        for (const std::string& w : capture.get_texts(Port_MsgLevel::Warning)) {
            const auto at = w.find("root at the signal ") + 19;
            warned += w.substr(at, w.find('.', at) - at) + " ";
            ++warnings;
        }
    }
    cct.write_mmm(out.c_str());
    const std::string dump = kor_test::read_all(out);
    std::remove(in.c_str());
    char text[256];
    std::snprintf(text, sizeof text,
                  "// K %d, limit %d: %zu warnings, digest %016llx\n"
                  "// %d LUTs, dump of %zu bytes, digest %016llx\n",
                  k, limit, warnings, static_cast<unsigned long long>(fnv1a(warned)),
                  cct.get_num_frags(), dump.size(), static_cast<unsigned long long>(fnv1a(dump)));
    return text;
}

class CoverDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(CoverDiff, DumpsEqualTheGoldenOnes) {
    LimitGuard guard;
    const GenNetlist n = GetParam().make();
    std::string text;
    for (int k : {3, 4, 6, 8})
        for (int limit : {0, 1, 2, 10, 200})
            if (k < 8 || limit != 0)
                text += covered(n, k, limit);
    const std::string path = golden_dir + "cover_" + GetParam().name + ".txt";
    kor_test::expect_golden(path, text);
}

INSTANTIATE_TEST_SUITE_P(
    Netlists, CoverDiff,
    ::testing::Values(DiffCase{"voter31", [] { return gen_aig_voter(31); }},
                      DiffCase{"voter101", [] { return gen_aig_voter(101); }},
                      DiffCase{"multiplier8", [] { return gen_aig_form(gen_multiplier(8)); }},
                      DiffCase{"random", [] { return gen_aig_form(gen_random(200, 5, 4)); }},
                      DiffCase{"aig_random", [] { return gen_aig_random(400, 3); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
