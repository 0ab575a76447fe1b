// Growth of the pointer list, removal beside many locked lists, and the tag
// registry, at rising sizes: each time per entry should stay about flat.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "basmmhash.h"
#include "basmmplist.h"
#include "bench_timer.h"

namespace {

class Thing : public MM_TAGGED {
public:
    explicit Thing(std::int32_t tag) { tag_ = tag; }
};

// Appends n entries one slot at a time.
double append_by_one(std::int32_t n) {
    static int item;
    auto start = std::chrono::steady_clock::now();
    PLIST list(0);
    for (std::int32_t i = 0; i < n; ++i)
        list.append(&item, 1);
    return seconds_since(start);
}

// Removes and appends again an entry of a small list n times, while n other lists carry a
// locked iterator (as every live circuit does).
double remove_beside_locked(std::int32_t n) {
    std::vector<std::unique_ptr<PLIST>> others;
    std::vector<std::unique_ptr<PLIST_ITER>> locks;
    for (std::int32_t i = 0; i < n; ++i) {
        others.push_back(std::make_unique<PLIST>(1));
        locks.push_back(std::make_unique<PLIST_ITER>());
        others.back()->lock_iter(*locks.back());
    }
    int items[4];
    PLIST list(4);
    for (int& item : items)
        list.append(&item, 1);
    auto start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < n; ++i) {
        list.remove_first(&items[i % 4]);
        list.append(&items[i % 4], 1);
    }
    double t = seconds_since(start);
    for (std::int32_t i = 0; i < n; ++i)
        others[i]->unlock_iter(*locks[i]);
    return t;
}

// Fills an indexed list with n entries, then removes them one by one in a seeded random
// order, with no iterator bound (as when a high-fanout signal loses its loads).
double remove_at_random(std::int32_t n) {
    std::vector<int> items(static_cast<std::size_t>(n));
    std::vector<int*> order;
    PLIST list(16);
    list.enable_index();
    for (int& item : items) {
        list.append(&item, 16);
        order.push_back(&item);
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    auto start = std::chrono::steady_clock::now();
    for (int* p : order)
        list.remove_first(p);
    return seconds_since(start);
}

// Registers n objects under new tags, then finds each one.
double tag_registry(std::int32_t n) {
    std::vector<std::unique_ptr<Thing>> things;
    auto start = std::chrono::steady_clock::now();
    MM_TYPED_TAG_HASH<Thing> reg(577);
    for (std::int32_t i = 0; i < n; ++i) {
        things.push_back(std::make_unique<Thing>(reg.get_next_tag()));
        reg.add(things.back().get());
    }
    for (std::int32_t i = 1; i <= n; ++i)
        if (!reg.find(i))
            std::printf("tag %d lost\n", i);
    return seconds_since(start);
}

} // namespace

int main() {
    std::printf("containers: nanoseconds per entry\n");
    std::printf("%10s %16s %22s %18s %14s\n", "entries", "append by one", "remove beside locked",
                "remove at random", "tag registry");
    for (std::int32_t n = 1000; n <= 1000000; n *= 10)
        std::printf("%10d %16.1f %22.1f %18.1f %14.1f\n", n, append_by_one(n) * 1e9 / n,
                    remove_beside_locked(n) * 1e9 / n, remove_at_random(n) * 1e9 / n,
                    tag_registry(n) * 1e9 / n);
    return 0;
}
