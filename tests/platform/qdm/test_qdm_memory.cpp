// What reading a design file costs in memory: measured by this program's operator new,
// which counts the bytes in use and their peak while a test asks it to.
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "qdm_test_util.h"

namespace {

bool counting = false;
std::size_t in_use = 0;
std::size_t peak = 0;

// The peak of the bytes allocated with new while f runs, beyond those in use before.
template <class F> std::size_t peak_of(F f) {
    in_use = peak = 0;
    counting = true;
    f();
    counting = false;
    return peak;
}

// A design whose networks' ids each double the last, far beyond their number.
std::string far_apart_ids(int networks) {
    std::string nets;
    std::int64_t id = 4096;
    for (int i = 0; i < networks; ++i, id = 2 * id + 4098)
        nets += std::string(i ? "," : "") + "{\"id\":" + std::to_string(id) + ",\"name\":\"n" +
                std::to_string(i) + "\",\"properties\":[]}";
    return "{\"format\":\"kor-design-database\",\"version\":1,\"designs\":[{\"id\":1,\"name\":"
           "\"d\",\"properties\":[],\"views\":[{\"id\":2,\"name\":\"v\",\"properties\":[],"
           "\"networks\":[" +
           nets + "],\"top\":null}]}],\"correlations\":[]}";
}

} // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (counting) {
        in_use += malloc_usable_size(p);
        peak = std::max(peak, in_use);
    }
    return p;
}

void operator delete(void* p) noexcept {
    if (counting && p)
        in_use -= std::min(in_use, malloc_usable_size(p));
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

// Ids may be any positive numbers: a file of few ids far apart costs memory by their
// number, as one of ids in order does, not by their values.
TEST(QdmMemory, FarApartIdsCostAFewTimesTheFileSize) {
    const std::string text = far_apart_ids(40);
    std::size_t bytes = peak_of([&] {
        Qdm qdm("far.qdb", "test", "1", false);
        std::string error;
        std::unique_ptr<Qdm_Qdm> root = qdm_read_text(&qdm, text, "far.qdb", &error);
        EXPECT_NE(root, nullptr) << error;
    });
    EXPECT_LT(bytes, 8 * text.size());
}
