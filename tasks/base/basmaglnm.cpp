// The records of the guide designs: for each guide file, its physical blocks
// with their types and the names of the nets on their pins.
//
// Model operations used: none (the guide database and LNW::get_string_prop).
#include "basmaglnm.h"

#include <cstring>

#include "basmmlnwrap.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_prim.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmaglnm";
static const char KOR_UNIT_REVISION[] = "1.1";

namespace {

const char group_type[] = "GROUP";
const char fmdecomp[] = "FMDECOMP";
const char group_net_prefix[] = "physical_group_";

bool is_group(Qdm_Block* block) {
    const char* type = LNW::get_string_prop(block, "TYPE");
    return type && UT_STR::Compare(type, group_type) == 0;
}

bool is_fmdecomp(Qdm_Block* block) {
    const char* kind = LNW::get_string_prop(block, "GROUPTYPE");
    return kind && UT_STR::Compare(kind, fmdecomp) == 0;
}

// The net name as the block's pin sees it: inside a group, a name the export
// made from the group's name loses that prefix and its separator.
std::string net_name(Qdm_Block* block, const char* name) {
    Qdm_Block* owner = block->GetParentBlock();
    if (!owner || !is_group(owner) ||
        UT_STR::NCompare(name, group_net_prefix, std::strlen(group_net_prefix)) != 0 ||
        UT_STR::FindString(name, owner->GetName()) != name)
        return name;
    std::size_t skip = std::strlen(owner->GetName()) + 1;
    // A name that is the group's name and at most a separator keeps all of it.
    return skip < std::strlen(name) ? std::string(name + skip) : std::string(name);
}

} // namespace

// ---- one block

MA_GUIDE_LNMBLK::MA_GUIDE_LNMBLK(Qdm_Block* block, Qdh_MapCorr* corr) : name_(block->GetName()) {
    const char* type = LNW::get_string_prop(block, "TYPE");
    if (!type)
        KOR_MSG->issueFatal(2, "Frag physblk %s in LNM should have a TYPE.\n", block->GetName());
    type_ = type;
    orig_type_ = make_orig_type(block, corr);
    for (Qdm_Pin* pin : block->pins()) {
        Qdm_Signal* sig = pin->GetSignal();
        Qdm_Network* net = sig ? sig->GetNetwork() : nullptr;
        if (!net)
            continue;
        std::string name = net_name(block, net->survivor()->GetName());
        (pin->GetDirection() == Qdm_Pin::PIN_INPUT ? inputs_ : outputs_).push_back(std::move(name));
    }
}

std::optional<std::string> MA_GUIDE_LNMBLK::make_orig_type(Qdm_Block* block, Qdh_MapCorr* corr) {
    if (!corr || !is_group(block) || !is_fmdecomp(block))
        return std::nullopt;
    Qdh_MapCorrBlock* corr_block = corr->GetCorrBlock(block);
    if (!corr_block || corr_block->members().empty())
        return std::nullopt;
    const char* type = LNW::get_string_prop(corr_block->members().front(), "TYPE");
    return type ? std::optional<std::string>(type) : std::nullopt;
}

// ---- one guide design

MA_GUIDE_LNMINFO::~MA_GUIDE_LNMINFO() {
    for (std::int32_t i = 0; i < blocks_.get_count(); ++i)
        delete blocks_.get(i);
}

MA_GUIDE_LNMINFO* MA_GUIDE_LNM_LISTOBJ::create_lnminfo(Qdh_PrimDesign* guide) {
    Qdm_Design* design = guide->GetNativeQdmDesign();
    Qdm_View* physical = design->GetViewByName("FRAGCOVERED");
    Qdm_View* logical = design->GetViewByName("MAPEXPANDED");
    Qdm_Block* root = physical ? physical->GetBlock() : nullptr;
    // Guiding refuses a guide without both views; a record of nothing is all
    // such a design could give.
    if (!root || !logical)
        return new MA_GUIDE_LNMINFO(root ? root->GetName() : "");
    Qdh_MapCorr corr(logical, physical);
    auto* info = new MA_GUIDE_LNMINFO(root->GetName());
    for (Qdm_Block* child : root->blocks()) {
        if (child->GetPropertyByName("NOT_PHYS"))
            continue;
        const char* type = LNW::get_string_prop(child, "TYPE");
        if (!type)
            KOR_MSG->issueFatal(2, "Physblk %s has NULL TYPE.\n", child->GetName());
        if (UT_STR::INCompare(type, "TS_TIME", 7) == 0)
            continue;
        if (UT_STR::Compare(type, group_type) == 0 && !is_fmdecomp(child)) {
            for (Qdm_Block* member : child->blocks())
                info->add_block(new MA_GUIDE_LNMBLK(member, &corr));
        } else {
            info->add_block(new MA_GUIDE_LNMBLK(child, &corr));
        }
    }
    return info;
}

// ---- the list of the process

MA_GUIDE_LNM_LISTOBJ* MA_GUIDE_LNM_LISTOBJ::instance_ = nullptr;

MA_GUIDE_LNM_LISTOBJ* MA_GUIDE_LNM_LISTOBJ::Instance() {
    if (!instance_)
        instance_ = new MA_GUIDE_LNM_LISTOBJ();
    return instance_;
}

void MA_GUIDE_LNM_LISTOBJ::add_guide_lnminfo(Qdh_PrimDesign* guide) {
    infos_->append(create_lnminfo(guide));
}
