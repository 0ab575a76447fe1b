// Pack constraints from the properties of logical blocks: block names, relative
// and absolute locations, macro names and area groups, own or inherited; simple
// gates take none of them but an area group. docs/constraints.md gives the syntax.
#include <cstring>

#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmlnwrap.h"
#include "basmmnug.h"
#include "pc/pc_areagroup.h"
#include "pc/pc_constmgr.h"
#include "pc/pc_constraint.h"
#include "pc/pc_loc.h"
#include "port/port_env.h"
#include "port/port_msg.h"
#include "qdh/qdh_prim.h"

// Turns the constraint properties of a logical block into one PC_CONSTRAINT, or checks them
// without keeping anything. Both paths build a FOUND, which reads the block and then its ancestors
// into one slot for each kind of constraint; make_const_from_props and is_valid_constraint then
// apply the gate rules, parse the location texts and report problems through KOR_MSG. A null
// constraint can come with or without a message. The smaller lookup methods climb the same parent
// chain for a single named property.
static const char KOR_UNIT[] = "basmmconst";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmconst_msg_init;

namespace {

const char BAD_FORMAT[] = "Bad format for %s constraint %s on %s.\n";
const char BAD_FORMAT_IGNORED[] = "Bad format for %s constraint %s on %s. Ignoring...\n";
const char BAD_LOC_EDGE[] =
    "Bad format for %s constraint %s on %s.  Edge and half edge constraints "
    "are no longer supported.  To bypass this error set the environment "
    "variable 'VOR_MAP_LOCWARN'.\n";
const char BAD_LOC[] = "Bad format for %s constraint %s on %s. To bypass this error set the "
                       "environment variable 'VOR_MAP_LOCWARN'.\n";
const char GATE_PROPERTY[] = "Property %s on %s not supported for simple gates - ignoring.\n";
const char RLOC_AND_LOC[] = "Can't use both %s and %s constraints on %s.  Ignoring the %s.\n";
const char RLOC_NO_MACRO[] = "Comp %s has RLOC but no macroname\n";
const char RLOC_NO_EXTENSION[] = "An extension is required on the %s parameter for %s.\n";

// An unparsable location is a warning rather than an error when the switch is set.
bool loc_warn() {
    // Read once, at the first call, so a later change of the environment has no effect in the same
    // run; the variable only has to exist, its value is not looked at.
    static const bool set = Port_Env::GetEnv("VOR_MAP_LOCWARN") != nullptr;
    return set;
}

const char* name_of(Qdh_PrimBlock* blk) {
    return blk->GetNativeQdmBlock()->GetName();
}

bool has_iocomp(Qdh_PrimBlock* blk) {
    for (; blk; blk = blk->GetParentBlock())
        if (blk->GetPropertyByName("IOCOMP"))
            return true;
    return false;
}

// loc must not be null, since strstr searches for it in the list; ioedgeloc tests it first and
// report_bad_loc is called only with a text that was found.
bool is_corner_text(const char* loc) {
    return std::strstr("TL,LT,TR,RT,BL,LB,BR,RB", loc) != nullptr;
}

// One constraint property as found: the name it was found under, its text and the
// block that carries it.
struct FOUND_PROP {
    const char* name = nullptr;
    const char* text = nullptr;
    Qdh_PrimBlock* holder = nullptr;

    void take(const char* prop_name, const char* value, Qdh_PrimBlock* blk) {
        name = prop_name;
        text = value;
        holder = blk;
    }
};

// The constraint properties of a block and its ancestors, gathered in one walk
// up by the precedence rules: the nearest holder wins, a BLKNM anywhere beats every
// COMP, RLOC beats RELLOC and relative locations come from the block itself only.
struct FOUND {
    FOUND_PROP blkname, xblkname, macroname, loc, area_group, rloc;
    bool iocomp = false;
    bool inherited = false; // the location or area group came from an ancestor
    // What the block itself gave, in property order, for the simple-gate warnings.
    const char* own[8] = {};
    // take() knows eight names, so own has room as long as a block carries each name once. COMP
    // before BLKNM fills one slot but adds two entries here, as does RELLOC before RLOC.
    int num_own = 0;

    explicit FOUND(Qdh_PrimBlock* blk) {
        for (Qdh_PrimBlock* at = blk; at; at = at->GetParentBlock())
            scan(at, at == blk);
    }

private:
    void scan(Qdh_PrimBlock* blk, bool own_block) {
        iocomp = iocomp || blk->GetPropertyByName("IOCOMP");
        Qdm_PropertyItr it = blk->GetNativeQdmBlock()->GetPropertyItr();
        while (Qdm_Property* prop = it.Next()) {
            const char* value = LNW::get_string_value(prop);
            // A property without a string value leaves its slot open for an ancestor. take() has
            // to run before own_block is tested, or nothing inherited would be recorded.
            if (value && take(blk, own_block, prop->GetName(), value) && own_block)
                own[num_own++] = prop->GetName();
        }
    }

    // Whether the property was taken.
    bool take(Qdh_PrimBlock* blk, bool own_block, const char* name, const char* value) {
        FOUND_PROP* slot = nullptr;
        // A BLKNM gives way only to a nearer BLKNM, so it replaces a COMP already in the slot:
        // with COMP=a on the block and BLKNM=b on its parent, the slot ends as b with the parent
        // as holder.
        if (std::strcmp(name, "BLKNM") == 0)
            slot = is(blkname, "BLKNM") ? nullptr : &blkname;
        else if (std::strcmp(name, "COMP") == 0)
            slot = blkname.text ? nullptr : &blkname;
        else if (std::strcmp(name, "QBLKNM") == 0)
            slot = xblkname.text ? nullptr : &xblkname;
        else if (std::strcmp(name, "MACRONAME") == 0)
            slot = macroname.text ? nullptr : &macroname;
        else if (std::strcmp(name, "LOC") == 0)
            slot = loc.text ? nullptr : &loc;
        else if (std::strcmp(name, "AREA_GROUP") == 0)
            slot = area_group.text ? nullptr : &area_group;
        else if (std::strcmp(name, "RLOC") == 0)
            slot = own_block ? &rloc : nullptr;
        else if (std::strcmp(name, "RELLOC") == 0)
            slot = own_block && !rloc.text ? &rloc : nullptr;
        if (!slot)
            return false;
        slot->take(name, value, blk);
        // Block and macro names taken from an ancestor do not set the flag; a relative location
        // cannot, as it is refused above unless the block itself carries it.
        inherited = inherited || (!own_block && (slot == &loc || slot == &area_group));
        return true;
    }

    static bool is(const FOUND_PROP& prop, const char* name) {
        return prop.name && std::strcmp(prop.name, name) == 0;
    }
};

// A simple gate outside any I/O component takes no constraint but an area group.
bool is_restricted_gate(Qdh_PrimBlock* blk, bool iocomp) {
    return LNW::is_prim_gate(blk) && !iocomp;
}

// Whether a property found by the walk may constrain blk; a restricted gate that
// carries it itself is warned about.
bool gate_allows(Qdh_PrimBlock* blk, bool restricted, const FOUND_PROP& prop) {
    if (!restricted)
        return true;
    // An inherited property is refused without a warning, so one property high in the tree does
    // not produce a message for each gate below it.
    if (prop.holder == blk)
        KOR_MSG->issueWarning(GATE_PROPERTY, prop.name, name_of(blk));
    return false;
}

// The relative location parsed, or null after its error.
PC_RLOC* parse_rloc(Qdh_PrimBlock* blk, const char* text) {
    PC_RLOC* rloc = PC_RLOC::createRloc(text);
    if (!rloc) {
        KOR_MSG->issueError(BAD_FORMAT, "RLOC", text, name_of(blk));
        return nullptr;
    }
    if (PC_RLOC::getExtType() == 3 && !rloc->has_extension()) {
        KOR_MSG->issueError(RLOC_NO_EXTENSION, "RLOC", name_of(blk));
        delete rloc;
        return nullptr;
    }
    return rloc;
}

// Reports a location that does not parse; true when that is only a warning.
bool report_bad_loc(Qdh_PrimBlock* blk, const char* text, bool iocomp) {
    if (loc_warn()) {
        KOR_MSG->issueWarning(BAD_FORMAT_IGNORED, "LOC", text, name_of(blk));
        return true;
    }
    KOR_MSG->issueError(iocomp && is_corner_text(text) ? BAD_LOC_EDGE : BAD_LOC, "LOC", text,
                        name_of(blk));
    return false;
}

} // namespace

PC_CONSTRAINT* MM_FACTORY::create_frag_const_from_props(Qdh_PrimBlock* blk) {
    return make_const_from_props(blk, 0);
}

PC_CONSTRAINT* MM_FACTORY::make_const_from_props(Qdh_PrimBlock* blk, signed char allow_gates) {
    FOUND f(blk);
    const bool gate = !allow_gates && is_restricted_gate(blk, f.iocomp);
    if (gate) {
        bool warned = false;
        for (int i = 0; i < f.num_own; ++i) {
            if (std::strcmp(f.own[i], "AREA_GROUP") != 0) {
                KOR_MSG->issueWarning(GATE_PROPERTY, f.own[i], name_of(blk));
                warned = true;
            }
        }
        // One refused property on the gate itself drops everything, its area group too: a gate
        // with LOC and AREA_GROUP gets a warning for LOC and no constraint.
        if (warned)
            return nullptr;
    }
    // A macro name counts only together with an RLOC. Clearing it here, before the tests below,
    // keeps a block with nothing but MACRONAME from getting an otherwise empty constraint.
    if (!f.rloc.text)
        f.macroname = FOUND_PROP();
    // Whatever a gate still has here was inherited, so it returns without a warning; an area group
    // survives only when no block name or location was found beside it.
    if (gate && (f.blkname.text || f.xblkname.text || f.macroname.text || f.loc.text))
        return nullptr;
    if (f.rloc.text && !f.macroname.text) {
        KOR_MSG->issueError(RLOC_NO_MACRO, name_of(blk));
        return nullptr;
    }
    PC_RLOC* rloc = nullptr;
    if (f.rloc.text) {
        if (f.loc.text)
            KOR_MSG->issueWarning(RLOC_AND_LOC, "RLOC", "LOC", name_of(blk), "LOC");
        if (!(rloc = parse_rloc(blk, f.rloc.text)))
            return nullptr;
    }
    PC_LOC* loc = nullptr;
    // With an RLOC the LOC text is never parsed, so a malformed one goes unreported apart from the
    // warning above.
    if (f.loc.text && !rloc) {
        wchar_t* diag = nullptr;
        loc = constmgr_->createLoc(f.loc.text, f.inherited, diag);
        if (!loc && !report_bad_loc(blk, f.loc.text, f.iocomp))
            return nullptr;
    }
    // A block whose sole constraint was a bad LOC that only drew a warning also ends here, with
    // nothing left to record.
    if (!f.blkname.text && !f.xblkname.text && !f.macroname.text && !rloc && !loc &&
        !f.area_group.text)
        return nullptr;

    auto* c = new PC_CONSTRAINT;
    c->setBlkname(f.blkname.text);
    c->setXBlkname(f.xblkname.text);
    c->setMacroname(f.macroname.text);
    c->setRloc(rloc);
    c->setLoc(loc);
    if (const char* name = f.area_group.text) {
        PC_AREA_GROUP* group = constmgr_->findGroup(name);
        // Groups are shared by name: the first block to name one registers it with constmgr_, and
        // later blocks find that object.
        if (!group) {
            group = new PC_AREA_GROUP(name);
            if (!constmgr_->addGroup(group))
                KOR_MSG->issueFatal(2, "Unable to create area group %s.\n", name);
        }
        c->setAreaGroup(group);
    }
    return c;
}

void MM_FACTORY::add_loc_constraint(MM_CCT_NUGGET* nugget, MM_FRAG* frag, const char* loc) {
    if (frag->get_pack_constraint())
        KOR_MSG->issueFatal(
            2, "Can't add LOC constraint from string, frag already has packing constraint\n.");
    wchar_t* diag = nullptr;
    if (PC_LOC* parsed = constmgr_->createLoc(loc, 0, diag)) {
        auto* c = new PC_CONSTRAINT;
        c->setLoc(parsed);
        nugget->get_nugget(frag)->set_pack_constraint(c);
        return;
    }
    const char* text = loc ? loc : "";
    const char* name = frag->get_name() ? frag->get_name() : "<unnamed>";
    if (loc_warn())
        KOR_MSG->issueWarning(BAD_FORMAT_IGNORED, "LOC", text, name);
    else
        KOR_MSG->issueError(BAD_FORMAT, "LOC", text, name);
}

// Runs the same walk as make_const_from_props but keeps nothing: whatever it parses is deleted
// again. It goes on after a failure, so several problems can be reported in one call. An area
// group is not checked, and an inherited block name or location on a restricted gate makes the
// result 0 without a message.
signed char MM_FACTORY::is_valid_constraint(Qdh_PrimBlock* blk) {
    FOUND f(blk);
    const bool restricted = is_restricted_gate(blk, f.iocomp);
    bool ok = true;
    for (const FOUND_PROP* prop : {&f.blkname, &f.xblkname, &f.rloc})
        if (prop->text && !gate_allows(blk, restricted, *prop))
            ok = false;
    if (f.rloc.text && !f.macroname.text) {
        KOR_MSG->issueError(RLOC_NO_MACRO, name_of(blk));
        ok = false;
    } else if (f.rloc.text) {
        if (!gate_allows(blk, restricted, f.macroname))
            ok = false;
        PC_RLOC* rloc = parse_rloc(blk, f.rloc.text);
        ok = ok && rloc;
        delete rloc;
    }
    if (f.loc.text) {
        wchar_t* diag = nullptr;
        if (!gate_allows(blk, restricted, f.loc))
            ok = false;
        else if (f.rloc.text)
            KOR_MSG->issueWarning(RLOC_AND_LOC, "RLOC", "LOC", name_of(blk), "LOC");
        else if (PC_LOC* loc = constmgr_->createLoc(f.loc.text, 0, diag))
            delete loc;
        else if (!report_bad_loc(blk, f.loc.text, f.iocomp))
            ok = false;
    }
    return ok;
}

Qdm_Property* MM_FACTORY::get_lowest_prop(Qdh_PrimBlock* blk, const char* name) {
    for (; blk; blk = blk->GetParentBlock())
        if (Qdm_Property* prop = blk->GetPropertyByName(name))
            return prop;
    return nullptr;
}

// The nearest property decides even when it has no string value; the walk in FOUND would pass over
// it and go on to an ancestor.
const char* MM_FACTORY::get_lowest_string_prop(Qdh_PrimBlock* blk, const char* name) {
    return LNW::get_string_value(get_lowest_prop(blk, name));
}

Qdm_Property* MM_FACTORY::get_highest_prop(Qdh_PrimBlock* blk, const char* name) {
    // Overwritten at each find on the way up, so the holder nearest the root wins: with the
    // property on the block and on its grandparent, the grandparent's is returned.
    Qdm_Property* highest = nullptr;
    for (; blk; blk = blk->GetParentBlock())
        if (Qdm_Property* prop = blk->GetPropertyByName(name))
            highest = prop;
    return highest;
}

const char* MM_FACTORY::get_highest_string_prop(Qdh_PrimBlock* blk, const char* name) {
    return LNW::get_string_value(get_highest_prop(blk, name));
}

// Returns 1 when the property may be used and 0 for a simple gate with no IOCOMP on it or above
// it. The 0 does not depend on the property being there; only the warning does, and it needs the
// block itself as holder.
signed char MM_FACTORY::checkforgate(Qdh_PrimBlock* blk, const char* property) {
    if (!LNW::is_prim_gate(blk) || has_iocomp(blk))
        return 1;
    Qdm_Property* prop = get_lowest_prop(blk, property);
    if (prop && prop->GetHolder() == blk->GetNativeQdmBlock())
        KOR_MSG->issueWarning(GATE_PROPERTY, property, name_of(blk));
    return 0;
}

signed char MM_FACTORY::ioedgeloc(Qdh_PrimBlock* blk, const char* loc) {
    return loc && has_iocomp(blk) && is_corner_text(loc);
}
