/*
 * Moves timing groups and specifications between block properties and the timing model. The
 * builder walks the view for definition blocks and hands each property over as a named group or
 * spec. The annotator goes the other way, writing two definition blocks under the top block, and
 * it also records references on single objects. Both sides rely on the same marking, a TERMINAL
 * property plus a TYPE string, so a change to one must be matched in the other.
 */
#include "qdh/qdh_tmd.h"

#include <strings.h>

#include <cstring>

#include "qdm/qdm_msg.h"

namespace {

// The words of a definition property: a string list, or a plain string as one word.
std::vector<std::string> words_of(const Qdm_Property* prop) {
    // Other property types give an empty list and no error.
    std::vector<std::string> words;
    if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING) {
        words.emplace_back(prop->GetStringValue());
    } else if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING_LIST) {
        for (std::int32_t i = 0; i < prop->GetNumStrings(); ++i)
            words.emplace_back(prop->GetStringAt(i));
    }
    return words;
}

// "TIMEGRP" / "TIMESPEC" (or the annotator's TS_ forms) on a block with TERMINAL, else null.
const char* definition_kind(const Qdm_Block* block) {
    // The mere presence of TERMINAL counts, whatever its value. The result is one of two fixed
    // upper-case literals, so callers can compare it exactly although TYPE is matched without
    // regard to case.
    const Qdm_Property* type = block->GetPropertyByName("TYPE");
    if (!block->GetPropertyByName("TERMINAL") || !type ||
        type->GetPropertyType() != Qdm_Property::QDM_PROPERTY_STRING)
        return nullptr;
    const char* text = type->GetStringValue();
    // Skipping three characters turns TS_TIMEGRP into TIMEGRP, so annotated blocks and plain ones
    // meet the same comparisons.
    if (::strncasecmp(text, "TS_", 3) == 0)
        text += 3;
    if (::strcasecmp(text, "TIMEGRP") == 0)
        return "TIMEGRP";
    if (::strcasecmp(text, "TIMESPEC") == 0)
        return "TIMESPEC";
    return nullptr;
}

// TERMINAL and TYPE only mark the block; any other property is a definition whose name is that of
// the group or spec.
bool is_definition(const Qdm_Property* prop) {
    return std::strcmp(prop->GetName(), "TERMINAL") != 0 &&
           std::strcmp(prop->GetName(), "TYPE") != 0;
}

// The property that holds references of the object's kind; null for objects that hold none.
const char* ref_prop_name(const Tmd_BaseObj* owner) {
    switch (owner->getKind()) {
    case Tmd_BaseObj::TNM_GROUP:
        return "TNM";
    case Tmd_BaseObj::TPTHRU_GROUP:
        return "TPTHRU";
    case Tmd_BaseObj::TPSYNC_GROUP:
        return "TPSYNC";
    case Tmd_BaseObj::CLOCK_NET:
        return "TSCLOCK";
    case Tmd_BaseObj::NET_TIMING_SPEC:
        return "TSNET";
    case Tmd_BaseObj::NET_OFFSET_SPEC:
        return "TSOFFSET";
    case Tmd_BaseObj::TIG_SET:
        return "TIG";
    default:
        return nullptr;
    }
}

// Sets both marks that definition_kind looks for, so the builder can recognise the block when it
// reads the view.
Qdm_Block* definition_block(Qdm_Block* top, const char* type) {
    Qdm_Block* block = Qdm_Block::NewBlock(type, top, 0, true, true);
    Qdm_Property::NewPropertyBool("TERMINAL", block, true, true);
    Qdm_Property::NewPropertyString("TYPE", type, block, true, true);
    return block;
}

void write_words(Qdm_Block* block, const char* name, const std::vector<std::string>& words) {
    Qdm_Property* prop = Qdm_Property::NewPropertyStringList(name, block, true, true);
    for (const std::string& word : words)
        prop->AppendString(word.c_str());
}

} // namespace

Qdh_TmdBuilder::Qdh_TmdBuilder(Qdm_View* view, signed char) : view_(view) {}

void Qdh_TmdBuilder::processGroupsAndSpecs() {
    // A null view passes a null block to the walk, and the step after it still runs.
    qdm_walk_blocks(view_ ? view_->GetBlock() : nullptr, [this](Qdm_Block* block) {
        const char* kind = definition_kind(block);
        if (!kind)
            return;
        Qdm_PropertyItr props = block->GetPropertyItr();
        while (Qdm_Property* prop = props.Next()) {
            if (!is_definition(prop))
                continue;
            if (std::strcmp(kind, "TIMEGRP") == 0)
                defineUserGroup(prop->GetName(), words_of(prop));
            else
                defineSpec(prop->GetName(), words_of(prop));
        }
    });
    // Comes after the walk, when the definitions of all blocks have been handed over, so the order
    // of blocks in the tree does not matter.
    collectUndefinedGroups();
}

Qdh_TmdAnnotator::Qdh_TmdAnnotator(Tmd_Design* design, Qdm_View* view)
    : design_(design), view_(view) {}

void Qdh_TmdAnnotator::annotateGroupsAndSpecs() {
    Qdm_Block* top = view_->GetBlock();
    if (!top)
        QDM_MISUSE("qdh", "timing annotation of view %s, which has no top block", view_->GetName());
    // Made before any spec is looked at, so the block exists even when nothing is written to it.
    Qdm_Block* specs = definition_block(top, "TS_TIMESPEC");
    for (const Tmd_BaseObjList* list : {design_->getSpecList(), design_->getOffsetList()}) {
        for (Tmd_BaseObj* obj : *list) {
            const std::vector<std::string>& words = obj->asSpec()->getWords();
            // Trashed specs and those without words leave no property behind.
            if (!obj->isTrashed() && !words.empty())
                write_words(specs, obj->getName(), words);
        }
    }
    Qdm_Block* groups = definition_block(top, "TS_TIMEGRP");
    for (Tmd_BaseObj* obj : *design_->getUserGroupList()) {
        if (obj->isTrashed())
            continue;
        // Trashed members are dropped from the list, but the group is written even if none remain,
        // so its name is still defined.
        std::vector<std::string> kept;
        for (Tmd_Group* inc : obj->asGroup()->getIncludes())
            if (!inc->isTrashed())
                kept.emplace_back(inc->getName());
        write_words(groups, obj->getName(), kept);
    }
}

// Adds the owner's name to the property that its kind maps to. With TNM holding a, a reference
// owned by group b makes it a, b, and a second call changes nothing. A missing owner or holder, or
// a kind with no such property, is ignored.
void Qdh_TmdAnnotator::annotateRefProp(Tmd_Ref* ref, Qdm_PropertyHolder* holder) {
    Tmd_BaseObj* owner = ref ? ref->getOwner() : nullptr;
    const char* name = owner ? ref_prop_name(owner) : nullptr;
    if (!name || !holder)
        return;
    const char* value = owner->getName() ? owner->getName() : "*";
    Qdm_Property* prop = holder->GetPropertyByName(name);
    // Copied out before the property may be made anew below, because the old words have to be
    // carried over.
    std::vector<std::string> words = prop ? words_of(prop) : std::vector<std::string>();
    // This test precedes the conversion to a list, so a plain string that already equals the value
    // stays a plain string.
    for (const std::string& word : words)
        if (word == value)
            return;
    if (!prop || prop->GetPropertyType() != Qdm_Property::QDM_PROPERTY_STRING_LIST) {
        // A plain string (or another kind) becomes a list that keeps the words it held.
        prop = Qdm_Property::NewPropertyStringList(name, holder, true, true);
        for (const std::string& word : words)
            prop->AppendString(word.c_str());
    }
    prop->AppendString(value);
}
