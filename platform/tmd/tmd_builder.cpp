/*
 * Turns reference properties and group and timespec definitions into linked objects of a timing
 * database. A reference joins the object its value names at once, while a definition is checked
 * for form and stored as names and words, because the groups it mentions may be defined later. The
 * resolve steps then parse the stored words again and turn names into pointers.
 * collectUndefinedGroups has to run before resolvePendingLinks, so that the placeholders it makes
 * can be linked like other groups. Mistakes in definitions and links are reported and counted, and
 * the work goes on with the next object.
 */
#include "tmd/tmd_builder.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "ut/ut_stream.h"

namespace {

// A timespec's words, split by kind; group and net names still unresolved.
struct Parsed {
    Tmd_BaseObj::Kind kind = Tmd_BaseObj::NET_TIMING_SPEC;
    // An empty string means the part was not given: is_name refuses empty text, so a name that was
    // read is never empty. Numbers and directions are checked but not kept.
    std::string from, to, group, clock, reg, pad;
    std::vector<std::string> thru;
};

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_$./-", c);
}

bool is_name(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!is_name_char(c))
            return false;
    return true;
}

// Digits with at most one point, and no sign or unit. "12", "12." and ".5" pass; "." fails because
// digits stays 0, and "1.2.3" fails because i stops at the second point, short of the end.
bool is_number(const std::string& text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digits;
    }
    return digits > 0 && i == text.size();
}

// Reads the words from pos on; each step checks and takes one or two words.
class WordReader {
public:
    explicit WordReader(const std::vector<std::string>& words) : words_(words) {}
    bool at_end() const { return pos_ == words_.size(); }
    bool next_is(const char* keyword) const {
        return pos_ < words_.size() && words_[pos_] == keyword;
    }
    bool take(const char* keyword) {
        if (!next_is(keyword))
            return false;
        ++pos_;
        return true;
    }
    bool take_name(std::string& out) { return take_if(is_name, out); }
    bool take_number() {
        std::string ignored;
        return take_if(is_number, ignored);
    }
    bool take_direction() { return take("IN") || take("OUT"); }
    // keyword name, when the keyword comes next; false for a keyword without a name.
    bool take_option(const char* keyword, std::string& out) {
        // Absence counts as success and leaves out untouched, which lets parse_offset chain its
        // optional parts with &&.
        return !take(keyword) || take_name(out);
    }

private:
    // On failure neither pos_ nor out changes, so the same word can still be tried as something
    // else.
    bool take_if(bool (*ok)(const std::string&), std::string& out) {
        if (pos_ >= words_.size() || !ok(words_[pos_]))
            return false;
        out = words_[pos_++];
        return true;
    }
    // Held by reference: the word list has to outlive the reader.
    const std::vector<std::string>& words_;
    std::size_t pos_ = 0;
};

// FROM a THRU b THRU c TO d 10 gives from a, thru b and c in that order, and to d. THRU may be
// missing altogether; the closing number may not.
bool parse_path(WordReader& r, Parsed& p) {
    if (!r.take("FROM") || !r.take_name(p.from))
        return false;
    while (r.take("THRU")) {
        p.thru.emplace_back();
        if (!r.take_name(p.thru.back()))
            return false;
    }
    return r.take("TO") && r.take_name(p.to) && r.take_number();
}

// CLOCK, REG and PAD may each be left out, but their order is fixed. With IN 5 PAD p REG r, REG is
// passed over as absent, PAD takes p, and REG r stays unread, so parse_spec fails at at_end.
bool parse_offset(WordReader& r, Parsed& p) {
    return r.take_direction() && r.take_number() && r.take_option("CLOCK", p.clock) &&
           r.take_option("REG", p.reg) && r.take_option("PAD", p.pad);
}

// The first word picks the form, and left-over words fail it. p may be partly filled when this
// returns false, so callers use it only after true.
bool parse_spec(const std::vector<std::string>& words, Parsed& p) {
    WordReader r(words);
    bool ok = false;
    if (r.take("NET")) {
        p.kind = Tmd_BaseObj::NET_TIMING_SPEC;
        ok = r.take_number();
    } else if (r.take("NETOFFSET")) {
        p.kind = Tmd_BaseObj::NET_OFFSET_SPEC;
        ok = r.take_direction() && r.take_number();
    } else if (r.take("PERIOD")) {
        p.kind = Tmd_BaseObj::PERIOD_SPEC;
        ok = r.take_name(p.group) && r.take_number();
    } else if (r.take("PATH")) {
        p.kind = Tmd_BaseObj::PATH_SPEC;
        ok = parse_path(r, p);
    } else if (r.take("OFFSET")) {
        p.kind = Tmd_BaseObj::OFFSET_SPEC;
        ok = parse_offset(r, p);
    }
    return ok && r.at_end();
}

const char* text_of(const std::vector<std::string>& words) {
    return words.empty() ? "" : words.front().c_str();
}

} // namespace

// Text beyond 1023 characters is cut. The finished message is passed through "%s" so that a
// percent sign inside a user's name is not read as a format again.
void Tmd_Builder::error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Port_MsgManData::createObject("Platform", "tmd", __LINE__, "1.0")->issueError("%s", text);
    ++errors_;
}

bool Tmd_Builder::isRefProp(const char* name) {
    static const char* const names[] = {"TNM",   "TPTHRU",   "TPSYNC", "TIG",
                                        "TSNET", "TSOFFSET", "TSCLOCK"};
    for (const char* n : names)
        if (name && std::strcmp(name, n) == 0)
            return true;
    return false;
}

// ANY is a wildcard on both sides: a holder of kind ANY passes for PIN as well as for NETWORK.
static bool allowed_on(Tmd_HolderKind wanted, Tmd_HolderKind holder) {
    return wanted == Tmd_HolderKind::ANY || holder == Tmd_HolderKind::ANY || holder == wanted;
}

// The timing object a reference property names, made when it is new; null when the
// value or the holder does not fit.
Tmd_BaseObj* Tmd_Builder::target_of(const char* name, const char* value, Tmd_HolderKind holder) {
    std::string text = value ? value : "";
    // TIG stays out of the table below because its value may be "*", which is_name refuses. "*"
    // turns into a null name, which selects the one set that belongs to no timespec.
    if (std::strcmp(name, "TIG") == 0) {
        if (!allowed_on(Tmd_HolderKind::PIN, holder) || (text != "*" && !is_name(text)))
            return nullptr;
        return design_->find_create_tig(text == "*" ? nullptr : value);
    }
    if (!is_name(text))
        return nullptr;
    struct Kinds {
        const char* name;
        Tmd_BaseObj::Kind kind;
        Tmd_HolderKind holder;
    };
    static const Kinds kinds[] = {
        {"TNM", Tmd_BaseObj::TNM_GROUP, Tmd_HolderKind::ANY},
        {"TPTHRU", Tmd_BaseObj::TPTHRU_GROUP, Tmd_HolderKind::ANY},
        {"TPSYNC", Tmd_BaseObj::TPSYNC_GROUP, Tmd_HolderKind::ANY},
        {"TSCLOCK", Tmd_BaseObj::CLOCK_NET, Tmd_HolderKind::NETWORK},
        {"TSNET", Tmd_BaseObj::NET_TIMING_SPEC, Tmd_HolderKind::NETWORK},
        {"TSOFFSET", Tmd_BaseObj::NET_OFFSET_SPEC, Tmd_HolderKind::PIN},
    };
    for (const Kinds& k : kinds) {
        if (std::strcmp(name, k.name) != 0)
            continue;
        if (!allowed_on(k.holder, holder))
            return nullptr;
        Tmd_BaseObj* obj = nullptr;
        if (k.kind == Tmd_BaseObj::CLOCK_NET) {
            // Clock nets have a name table of their own, so a clock net and a group can share a
            // name without clashing.
            auto it = design_->clock_names_.find(text);
            obj = it == design_->clock_names_.end() ? nullptr : it->second;
        } else {
            // The comparison relies on the enum's order: timespec kinds start at NET_TIMING_SPEC,
            // and the group kinds and CLOCK_NET come before it.
            obj = k.kind >= Tmd_BaseObj::NET_TIMING_SPEC
                      ? static_cast<Tmd_BaseObj*>(design_->findSpec(value))
                      : design_->findGroup(value);
        }
        // A reference defines a group but merely mentions a timespec, so defined_ is set for the
        // new group below and not here; defineSpec has to supply the definition.
        if (!obj && k.kind >= Tmd_BaseObj::NET_TIMING_SPEC)
            obj = design_->make_spec(k.kind, value);
        if (!obj) {
            Tmd_Group* group = design_->make_group(k.kind, value);
            group->defined_ = true;
            obj = group;
        }
        // An object found by name may be of another kind. After TNM "A", TPSYNC "A" finds the TNM
        // group and is refused. A newly made object always matches, so a refusal leaves nothing
        // behind.
        return obj->getKind() == k.kind ? obj : nullptr;
    }
    return nullptr;
}

bool Tmd_Builder::addRefProp(Tmd_Ref* ref, const char* name, const char* value) {
    // A reference has at most one owner; attach asserts this, so an owned one is turned away
    // first.
    if (!ref || ref->getOwner() || !isRefProp(name))
        return false;
    Tmd_BaseObj* target = target_of(name, value, ref->getHolderKind());
    if (!target)
        return false;
    design_->attach(target, ref);
    return true;
}

void Tmd_Builder::defineUserGroup(const char* name, const std::vector<std::string>& includes) {
    bool ok = is_name(name) && !includes.empty();
    for (const std::string& inc : includes)
        ok = ok && is_name(inc);
    if (!ok) {
        error("Malformed TIMEGRP definition \"%s\".\n", name);
        return;
    }
    // This table also holds the groups made by TNM, TPTHRU and TPSYNC references, so a user group
    // cannot take one of their names either.
    if (design_->findGroup(name)) {
        error("The group \"%s\" is defined more than once.\n", name);
        return;
    }
    Tmd_Group* group = design_->make_group(Tmd_BaseObj::USER_GROUP, name);
    group->defined_ = true;
    group->include_names_ = includes;
}

void Tmd_Builder::defineSpec(const char* name, const std::vector<std::string>& words) {
    Parsed parsed;
    if (!is_name(name) || !parse_spec(words, parsed)) {
        error("Malformed TIMESPEC definition \"%s\" (%s).\n", name, text_of(words));
        return;
    }
    Tmd_Spec* spec = design_->findSpec(name);
    // A reference may have made the timespec already, and its kind then binds the definition:
    // after TSNET "T", NET 5 completes T, while PERIOD clk 5 is an error.
    if (spec && (spec->defined_ || spec->getKind() != parsed.kind)) {
        error("The timespec \"%s\" is defined more than once, or does not "
              "match its references.\n",
              name);
        return;
    }
    if (!spec)
        spec = design_->make_spec(parsed.kind, name);
    spec->defined_ = true;
    spec->words_ = words;
}

void Tmd_Builder::collectUndefinedGroups() {
    // Copy: placeholders join the user-group list while it is walked.
    Tmd_BaseObjList user_groups = design_->user_groups_;
    for (Tmd_BaseObj* obj : user_groups) {
        for (const std::string& inc : obj->asGroup()->include_names_) {
            // A placeholder is found by name from then on, so two user groups that include the
            // same undefined name add one entry to undefined_.
            if (design_->findGroup(inc.c_str()))
                continue;
            // defined_ is not set, so a timespec that names the placeholder still gets an error
            // from find_defined_group.
            undefined_.push_back(design_->make_group(Tmd_BaseObj::USER_GROUP, inc.c_str()));
        }
    }
}

// A null result has already been reported. Callers may store it as the link, since trimming does
// not take a null link for a trashed group.
Tmd_Group* Tmd_Builder::find_defined_group(const Tmd_Spec* spec, const std::string& name) {
    Tmd_Group* group = design_->findGroup(name.c_str());
    if (!group || !group->defined_) {
        error("The timespec \"%s\" names the group \"%s\", which is never "
              "defined.\n",
              spec->getName(), name.c_str());
        return nullptr;
    }
    return group;
}

void Tmd_Builder::resolvePendingOffsets() {
    for (Tmd_BaseObj* obj : design_->offsets_) {
        Tmd_Spec* spec = obj->asSpec();
        Parsed p;
        // Undefined offsets are passed over silently because resolvePendingLinks reports them; an
        // error here would count them twice.
        if (!spec->isOffsetSpec() || !spec->defined_ || !parse_spec(spec->words_, p))
            continue;
        if (!p.clock.empty()) {
            auto it = design_->clock_names_.find(p.clock);
            if (it == design_->clock_names_.end())
                error("The offset timespec \"%s\" names the clock pad net \"%s\", which "
                      "no network references.\n",
                      spec->getName(), p.clock.c_str());
            else
                spec->clock_ = it->second;
        }
        if (!p.reg.empty())
            spec->reg_ = find_defined_group(spec, p.reg);
        if (!p.pad.empty())
            spec->pad_ = find_defined_group(spec, p.pad);
    }
}

void Tmd_Builder::resolvePendingLinks() {
    for (Tmd_BaseObj* obj : design_->user_groups_) {
        Tmd_Group* group = obj->asGroup();
        // Placeholders are linked too, without an error. The links are appended, so a second run
        // would add them again.
        for (const std::string& inc : group->include_names_)
            if (Tmd_Group* found = design_->findGroup(inc.c_str()))
                group->includes_.push_back(found);
    }
    for (Tmd_BaseObj* obj : design_->specs_) {
        Tmd_Spec* spec = obj->asSpec();
        Parsed p;
        if (!spec->defined_) {
            error("The timespec \"%s\" is referenced but never defined.\n", spec->getName());
            continue;
        }
        if (!parse_spec(spec->words_, p))
            continue; // a test-made timespec has no words
        if (spec->isPeriodSpec())
            spec->period_group_ = find_defined_group(spec, p.group);
        if (!spec->isPathSpec())
            continue;
        spec->path_.from = find_defined_group(spec, p.from);
        // An unresolved THRU group is left out of the list, whereas an unresolved FROM or TO
        // leaves a null pointer.
        for (const std::string& thru : p.thru)
            if (Tmd_Group* group = find_defined_group(spec, thru))
                spec->path_.thru.push_back(group);
        spec->path_.to = find_defined_group(spec, p.to);
    }
    // The links of offsets belong to resolvePendingOffsets; this loop just reports the undefined
    // ones.
    for (Tmd_BaseObj* obj : design_->offsets_)
        if (!obj->asSpec()->defined_)
            error("The timespec \"%s\" is referenced but never defined.\n", obj->getName());
}

// Checks names and stores no link. The set made for "*" has a null name and is passed over. There
// is one set for a name, so many pins with the same TIG value give one error.
void Tmd_Builder::installTIGs() {
    for (Tmd_BaseObj* tig : design_->tigs_) {
        Tmd_Spec* spec = tig->getName() ? design_->findSpec(tig->getName()) : nullptr;
        if (tig->getName() && (!spec || !spec->defined_))
            error("A TIG names the timespec \"%s\", which is never defined.\n", tig->getName());
    }
}

void Tmd_Builder::dump(UT_STREAM* stream, short level) {
    *stream << "errors " << static_cast<long>(errors_) << "\n";
    // Without a bound database the error count is still written.
    if (design_)
        design_->dump(stream, level);
}
