// Storage of the design database's many small objects: size classes carved from
// chunks in huge pages where the system gives them, so that a large design costs
// few page faults and no allocator header per object. Freed objects are kept for
// the next of their size class. Single-threaded, as the database is.
#pragma once

#include <cstddef>

void* qdm_pool_alloc(std::size_t size);
void qdm_pool_free(void* p, std::size_t size);
