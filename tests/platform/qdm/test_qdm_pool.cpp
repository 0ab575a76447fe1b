// The pool of the design database's small objects: a freed object's storage serves
// the next object of its size class (sizes rounded up to 16 bytes), the last freed
// first, and never an object of another class.
#include <gtest/gtest.h>

#include "qdm/qdm_pool.h"

TEST(QdmPool, AFreedSlotServesTheNextObjectOfItsSizeClassOnly) {
    if (!qdm_pooled)
        GTEST_SKIP() << "the pool stands aside in this build";
    void* a = qdm_pool_alloc(24);
    qdm_pool_free(a, 24);
    void* b = qdm_pool_alloc(40); // another class: fresh storage
    EXPECT_NE(b, a);
    void* c = qdm_pool_alloc(32); // the class of 17 to 32 bytes
    EXPECT_EQ(c, a);
    void* d = qdm_pool_alloc(17);
    EXPECT_NE(d, a);
    qdm_pool_free(c, 32);
    qdm_pool_free(d, 17);
    EXPECT_EQ(qdm_pool_alloc(25), d);
    EXPECT_EQ(qdm_pool_alloc(32), a);
    qdm_pool_free(b, 40);
    EXPECT_EQ(qdm_pool_alloc(48), b);
}
