// Modular design: a view's record of its modules (active, inactive or
// physically implemented), its design state and its PIM path.
#pragma once

#include <cstdint>

#include "qdm/qdm_record.h"

class Qdh_ModularDesign {
public:
    // Over the view's record; a view without one has state 0 and no modules.
    Qdh_ModularDesign(Qdm_View* view, signed char);

    bool HasActiveModule() const { return record_ && record_->has_active(); }
    int GetDesignState() const { return record_ ? record_->state : 0; }
    std::int32_t GetNumModules() const;
    Qdh_Module* GetModule(int i) const; // null out of range
    const char* GetPIMPath() const;     // null when none

    // True for the top block of such a module, in the block's own view.
    static bool IsActiveModule(Qdm_Block* block);
    static bool IsInactiveModule(Qdm_Block* block);
    static bool IsPIM(Qdm_Block* block);

private:
    const Qdm_ModularRecord* record_;
};
