/*
 * Numbers the blocks and networks of a view, with 0 meaning untagged. A new tag is one more than
 * the largest the view reports for that kind of object, so blocks and networks are numbered
 * separately. The tags are stored on the objects themselves, and the manager holds only the view.
 */
#include "qdh/qdh_tagmgr.h"

#include <limits>

#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit qdh_tagmgr_msg_init;

Qdh_TagManager::Qdh_TagManager(Qdm_View* view) : view_(view) {
    if (!view)
        QDM_MISUSE("qdh", "Qdh_TagManager: a null view.\n");
}

std::int32_t Qdh_TagManager::next_tag(std::int32_t largest) const {
    // Adding one to 2147483647 would overflow a signed integer, so that case is reported first.
    if (largest == std::numeric_limits<std::int32_t>::max())
        QDM_MISUSE("qdh", "Qdh_TagManager: the tags of view \"%s\" are exhausted.\n",
                   view_->GetName());
    return largest + 1;
}

void Qdh_TagManager::SynchronizeView(ObjectType type) {
    if (type == BLOCK) {
        qdm_walk_blocks(view_->GetBlock(), [this](Qdm_Block* block) {
            // The largest tag is read again for each block, so tags just given count too. With
            // tags 2 and 7 present, the next untagged blocks get 8 and 9, and the gap is not
            // filled.
            if (!block->get_tag())
                block->set_tag(next_tag(view_->max_block_tag()));
        });
        return;
    }
    Qdm_NetworkItr nets = view_->GetNetworkItr();
    while (Qdm_Network* net = nets.Next())
        if (!net->get_tag())
            net->set_tag(next_tag(view_->max_network_tag()));
}

std::int32_t Qdh_TagManager::GetTag(const Qdm_Block* block) {
    return block ? block->get_tag() : 0;
}

std::int32_t Qdh_TagManager::GetTag(const Qdm_Network* net) {
    return net ? net->get_tag() : 0;
}

Qdm_Block* Qdh_TagManager::FindBlock(unsigned tag) const {
    // 0 would mean untagged, and a value above the signed maximum would not survive the cast
    // below.
    if (tag == 0 || tag > static_cast<unsigned>(std::numeric_limits<std::int32_t>::max()))
        return nullptr;
    return view_->find_block_tag(static_cast<std::int32_t>(tag));
}

void Qdh_TagManager::UpdateBlock(Qdm_Block* block, int) {
    // Tags are counted per view, so a block of another view would get a number from the wrong
    // sequence.
    if (!block || block->GetView() != view_)
        QDM_MISUSE("qdh", "UpdateBlock: %s is not a block of view \"%s\".\n",
                   block ? block->describe().c_str() : "a null block", view_->GetName());
    if (!block->get_tag())
        block->set_tag(next_tag(view_->max_block_tag()));
}

void Qdh_TagManager::UpdateNetwork(Qdm_Network* net) {
    if (!net || net->GetView() != view_)
        QDM_MISUSE("qdh", "UpdateNetwork: %s is not a network of view \"%s\".\n",
                   net ? net->GetName() : "a null network", view_->GetName());
    if (!net->get_tag())
        net->set_tag(next_tag(view_->max_network_tag()));
}
