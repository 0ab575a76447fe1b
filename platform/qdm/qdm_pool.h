// Storage of the design database's many small objects: size classes carved from
// chunks in huge pages where the system gives them, so that a large design costs
// few page faults and no allocator header per object. Sizes up to 512 bytes are
// rounded up to a multiple of 16, their size class; freed objects are kept for the
// next of their size class, the last freed first. Single-threaded, as the database is.
#pragma once

#include <cstddef>

// The address sanitizer sees each object as its own allocation only when the pool
// stands aside: every size then goes to the global allocator.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool qdm_pooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool qdm_pooled = false;
#else
inline constexpr bool qdm_pooled = true;
#endif
#else
inline constexpr bool qdm_pooled = true;
#endif

void* qdm_pool_alloc(std::size_t size);
void qdm_pool_free(void* p, std::size_t size);
