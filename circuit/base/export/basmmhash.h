// Typed tag registries: the same three members as MM_TAG_HASH over one kind of
// tagged object. The kinds are only declared here; each caller that adds or
// finds objects sees their full class.
#pragma once

#include "basmmtag.h"

class MM_FACTORY;
class MM_CCT;
class MM_FRAG;
class MM_SIG;

template <class T> class MM_TYPED_TAG_HASH : public MM_TAG_HASH {
public:
    explicit MM_TYPED_TAG_HASH(unsigned int buckets) : MM_TAG_HASH(buckets) {}

    T* find(std::int32_t tag) { return static_cast<T*>(MM_TAG_HASH::find(tag)); }
    void add(T* obj) { MM_TAG_HASH::add(obj); }
    void remove(T* obj) { MM_TAG_HASH::remove(obj); }
};

class MM_FACTORY_TAG_HASH : public MM_TYPED_TAG_HASH<MM_FACTORY> {
public:
    using MM_TYPED_TAG_HASH::MM_TYPED_TAG_HASH;
};

class MM_CCT_TAG_HASH : public MM_TYPED_TAG_HASH<MM_CCT> {
public:
    using MM_TYPED_TAG_HASH::MM_TYPED_TAG_HASH;
};

class MM_FRAG_TAG_HASH : public MM_TYPED_TAG_HASH<MM_FRAG> {
public:
    using MM_TYPED_TAG_HASH::MM_TYPED_TAG_HASH;
};

class MM_SIG_TAG_HASH : public MM_TYPED_TAG_HASH<MM_SIG> {
public:
    using MM_TYPED_TAG_HASH::MM_TYPED_TAG_HASH;
};
