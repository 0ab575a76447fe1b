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

void* counted_new(std::size_t size) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (p && counting) {
        in_use += malloc_usable_size(p);
        peak = std::max(peak, in_use);
    }
    return p;
}

void counted_delete(void* p) noexcept {
    if (counting && p)
        in_use -= std::min(in_use, malloc_usable_size(p));
    std::free(p);
}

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

// Every form but the aligned ones, so that each allocation is freed by its own kind.
void* operator new(std::size_t size) {
    if (void* p = counted_new(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted_new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted_new(size);
}
void operator delete(void* p) noexcept {
    counted_delete(p);
}
void operator delete[](void* p) noexcept {
    counted_delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    counted_delete(p);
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
