/*
 * Answers questions about the modules of a view from the record the view carries, without changing
 * it. The handle caches that record when it is constructed, while the static tests look it up
 * again from the block's own view.
 */
#include "qdh/qdh_modular.h"

#include "qdm/qdm_msg.h"

static Port_MsgDispatcherInit qdh_modular_msg_init;

namespace {

bool is_module(const Qdm_Block* block, Qdh_Module::KIND kind) {
    const Qdm_ModularRecord* rec = block ? block->GetView()->modular() : nullptr;
    return rec && rec->is_module(block, kind);
}

} // namespace

Qdh_ModularDesign::Qdh_ModularDesign(Qdm_View* view, signed char)
    : record_(view ? view->modular() : nullptr) {
    if (!view)
        QDM_MISUSE("qdh", "Qdh_ModularDesign: a null view.\n");
}

std::int32_t Qdh_ModularDesign::GetNumModules() const {
    return record_ ? static_cast<std::int32_t>(record_->modules.size()) : 0;
}

Qdh_Module* Qdh_ModularDesign::GetModule(int i) const {
    // Without a record the count is 0, so no index passes this test and record_ is not
    // dereferenced below.
    if (i < 0 || i >= GetNumModules())
        return nullptr;
    return record_->modules[static_cast<std::size_t>(i)].get();
}

const char* Qdh_ModularDesign::GetPIMPath() const {
    // The flag decides, not the text, so a path that is set but empty gives an empty string and
    // not null.
    return record_ && record_->has_pim_path ? record_->pim_path.c_str() : nullptr;
}

bool Qdh_ModularDesign::IsActiveModule(Qdm_Block* block) {
    return is_module(block, Qdh_Module::ACTIVE);
}

bool Qdh_ModularDesign::IsInactiveModule(Qdm_Block* block) {
    return is_module(block, Qdh_Module::INACTIVE);
}

bool Qdh_ModularDesign::IsPIM(Qdm_Block* block) {
    return is_module(block, Qdh_Module::PIM);
}
