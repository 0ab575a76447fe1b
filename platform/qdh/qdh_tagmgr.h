// Tags of a view's blocks and networks: numbers that the circuit's pin
// references, annotations and dumps store.
#pragma once

#include <cstdint>

#include "qdm/qdm.h"

class Qdh_TagManager {
public:
    enum ObjectType { BLOCK = 0, NETWORK = 1 };

    // A manager over the tags the view already has.
    explicit Qdh_TagManager(Qdm_View* view);

    // Gives every untagged block (depth first) or network (in view order) the
    // next tag, the largest in the view plus one; existing tags are kept.
    void SynchronizeView(ObjectType type);
    // The stored tag, or 0.
    static std::int32_t GetTag(const Qdm_Block* block);
    static std::int32_t GetTag(const Qdm_Network* net);
    // The view's block with that tag, or null.
    Qdm_Block* FindBlock(unsigned tag) const;
    // Tags a block made later, when it is untagged.
    void UpdateBlock(Qdm_Block* block, int kind = BLOCK);
    // Tags a network made later, when it is untagged.
    void UpdateNetwork(Qdm_Network* net);
    Qdm_View* GetView() const { return view_; }

private:
    std::int32_t next_tag(std::int32_t largest) const;

    Qdm_View* view_;
};
