#include "qdm/qdm_pool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace {

// Sizes up to this many bytes, in steps of the grain, come from the pool.
constexpr std::size_t grain = 16;
constexpr std::size_t largest = 512;
constexpr std::size_t chunk_size = std::size_t{2} << 20;

struct FreeSlot {
    FreeSlot* next;
};

struct Pool {
    FreeSlot* free[largest / grain + 1] = {};
    char* next = nullptr;
    char* end = nullptr;

    void* take(std::size_t rounded) {
        FreeSlot*& head = free[rounded / grain];
        if (head) {
            FreeSlot* slot = head;
            head = slot->next;
            return slot;
        }
        if (static_cast<std::size_t>(end - next) < rounded)
            new_chunk();
        void* p = next;
        next += rounded;
        return p;
    }

    // The rest of the old chunk is left unused: less than the largest size.
    void new_chunk() {
        void* chunk = std::aligned_alloc(chunk_size, chunk_size);
        if (!chunk)
            std::abort(); // as operator new ends a process without memory
        ::madvise(chunk, chunk_size, MADV_HUGEPAGE);
        next = static_cast<char*>(chunk);
        end = next + chunk_size;
    }
};

Pool& pool() {
    static Pool* the_pool = new Pool; // chunks stay until the process ends
    return *the_pool;
}

std::size_t round_up(std::size_t size) {
    return (size + grain - 1) / grain * grain;
}

} // namespace

void* qdm_pool_alloc(std::size_t size) {
    if (!qdm_pooled || size > largest)
        return ::operator new(size);
    return pool().take(round_up(size));
}

void qdm_pool_free(void* p, std::size_t size) {
    if (!p)
        return;
    if (!qdm_pooled || size > largest) {
        ::operator delete(p);
        return;
    }
    FreeSlot*& head = pool().free[round_up(size) / grain];
    head = new (p) FreeSlot{head};
}
