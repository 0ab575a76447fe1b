// Cell models and their registry; delay rules of a model.
#include "basmmmodel.h"

#include <algorithm>

#include "basmmbdd.h"
#include "basmmrule.h"
#include "basmmruler.h"
#include "basmmtoken.h"
#include "basmmtype.h"
#include "port/port_msg.h"
#include "ut/ut_hash.h"
#include "ut/ut_str.h"

// Keeps one model per cell type in a process-wide registry, with its pins, rules, delays, dangle
// values and equivalent function. A model is built in order: pins first, with each input's dangle
// settings directly after it, then the function and rules once the names are locked. Type, pin and
// key names are interned, so lookups compare pointers. Capture records a pattern in the model
// itself, which the dangle test then reads. Nuggets are counted, and the count decides both
// whether a model may be destroyed and whether it appears in the sorted listing that the readers
// turn back into models.
static const char KOR_UNIT[] = "basmmmodel";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmmodel_msg_init;

namespace {

// Models keyed by interned type name: the name's address is its hash.
class MM_MODEL_HASH : public UT_HASH {
public:
    MM_MODEL_HASH() : UT_HASH(577, 0) {}

protected:
    std::uintptr_t hash_func(void* key) override { return reinterpret_cast<std::uintptr_t>(key); }
    // Zero means equal. The key is a type name and the item a model, and comparing pointers is
    // enough because both names were interned.
    int comp_func(void* key, void* item) override {
        return static_cast<MM_MODEL*>(item)->get_type() == key ? 0 : 1;
    }
};

// The registry is built at first use and never deleted, so models created or destroyed during
// static initialization or process exit can still reach it.
MM_MODEL_HASH& model_type_hash() {
    static MM_MODEL_HASH* hash = new MM_MODEL_HASH;
    return *hash;
}

// The property every model copies first onto its mapped block.
constexpr char secure_config_propname[] = "SECURE_CONFIG";

} // namespace

MM_MODEL::MM_MODEL(const char* type, unsigned short num_pins, signed char weak_0,
                   signed char weak_1)
    : type_(MM_TYPE_CACHE::find_create_type(type)), weak_0_(weak_0), weak_1_(weak_1),
      num_pins_(num_pins), copy_propnames_(4) {
    // This has to run before add(), or the lookup would find the model itself.
    if (find_model(type_))
        KOR_MSG->issueFatal(2, "model name collision.\n");
    model_type_hash().add(const_cast<char*>(type_), this);
    // Each array gets room for the declared pin count. A two-sided pin counts once there but takes
    // a slot on both sides: two inputs, one output and one bidirectional pin are four library
    // pins, three inputs and two outputs, so neither side can need more than four slots.
    lnm_pinnames_.assign(num_pins_, nullptr);
    lnm_pintypes_.assign(num_pins_, Qdm_Pin::PIN_DIRECTION(0));
    in_names_.assign(num_pins_, nullptr);
    in_lnm_pinidx_.assign(num_pins_, 0);
    in_no_toggle_.assign(num_pins_, 0);
    out_names_.assign(num_pins_, nullptr);
    out_lnm_pinidx_.assign(num_pins_, 0);
    out_no_toggle_.assign(num_pins_, 0);
    in_pattern_.assign(num_pins_, MM_VAL_ANY);
    // Z stands for no dangle constant; set_dangle_constant() relies on it to notice a second call.
    dangle_.assign(num_pins_, MM_VAL_Z);
    out_pattern_redundant_.assign(num_pins_, 0);
    global_keys_.assign(num_pins_, nullptr);
    dangle_keys_.assign(num_pins_, nullptr);
    dangle_tie_keys_.assign(num_pins_, nullptr);
    dangle_err_keys_.assign(num_pins_, nullptr);
    copy_propnames_.append(
        const_cast<char*>(MM_TYPE_CACHE::find_create_type(secure_config_propname)), 4);
}

MM_MODEL::~MM_MODEL() {
    if (num_nuggets_ > 0)
        KOR_MSG->issueFatal(2, "number of nuggets > 0.\n");
    // Rules, delay specs and the function belong to the model once they are added, so callers must
    // not delete them.
    for (MM_IN_RULE* rule : in_rules_)
        delete rule;
    for (MM_OUT_RULE* rule : out_rules_)
        delete rule;
    for (MM_DLY_SPEC* spec : delay_specs_)
        delete spec;
    delete equiv_func_;
    // The last argument 1 takes the entry out, where find_model() passes 0 to look only. Without
    // the removal the registry would keep a pointer to a dead model.
    model_type_hash().find_and_remove(const_cast<char*>(type_), 1);
}

MM_MODEL* MM_MODEL::find_model(const char* type) {
    // The name must be interned before the search, since the hash sees only its address; text from
    // another buffer would miss the entry.
    const char* key = MM_TYPE_CACHE::find_create_type(type);
    return static_cast<MM_MODEL*>(model_type_hash().find_and_remove(const_cast<char*>(key), 0));
}

std::int32_t MM_MODEL::get_num_models() {
    return model_type_hash().get_num_entries();
}

void MM_MODEL::visit_models(UT_HASH::VisitFunc visit, void* data) {
    model_type_hash().visit(visit, data);
}

// The arguments are the models themselves, not pointers to array slots as qsort would pass. Case
// is ignored, so a result of zero does not prove that two types are the same.
int MM_MODEL::model_name_cmpfunc(const void* a, const void* b) {
    return UT_STR::ICompare(static_cast<const MM_MODEL*>(a)->type_,
                            static_cast<const MM_MODEL*>(b)->type_);
}

// ---- Pins ---------------------------------------------------------------

void MM_MODEL::add_lnm_pin(const char* name, Qdm_Pin::PIN_DIRECTION type) {
    // The pin count is not advanced here, because add_input() and add_output() still need it as
    // the index of this pin; the caller steps it once both are done.
    lnm_pinnames_[num_lnm_pins_] = MM_TYPE_CACHE::find_create_type(name);
    lnm_pintypes_[num_lnm_pins_] = type;
}

void MM_MODEL::add_input(const char* name, signed char no_toggle) {
    in_names_[num_in_] = MM_TYPE_CACHE::find_create_type(name);
    in_lnm_pinidx_[num_in_] = num_lnm_pins_;
    in_no_toggle_[num_in_] = no_toggle;
    ++num_in_;
}

void MM_MODEL::add_output(const char* name, signed char no_toggle) {
    out_names_[num_out_] = MM_TYPE_CACHE::find_create_type(name);
    out_lnm_pinidx_[num_out_] = num_lnm_pins_;
    out_no_toggle_[num_out_] = no_toggle;
    ++num_out_;
}

void MM_MODEL::add_in_name(const char* name, signed char no_toggle) {
    if (names_locked())
        KOR_MSG->issueFatal(2, " can't add in_names, after we've created a rule.\n");
    // The direction codes in these adders are 1 for input, 2 for output, 3 for bidirectional and 0
    // for a pin without a type.
    add_lnm_pin(name, Qdm_Pin::PIN_DIRECTION(1));
    add_input(name, no_toggle);
    ++num_lnm_pins_;
}

void MM_MODEL::add_out_name(const char* name, signed char no_toggle) {
    if (names_locked())
        KOR_MSG->issueFatal(2, " can't add out_names, after we've created a rule.\n");
    add_lnm_pin(name, Qdm_Pin::PIN_DIRECTION(2));
    add_output(name, no_toggle);
    ++num_lnm_pins_;
}

void MM_MODEL::add_two_sided_pin(const char* in_name, const char* out_name, const char* pin_name,
                                 Qdm_Pin::PIN_DIRECTION type, signed char no_toggle) {
    if (names_locked())
        KOR_MSG->issueFatal(2, " can't add out_names, after we've created a rule.\n");
    add_lnm_pin(pin_name, type);
    // Both sides record the same library pin. After two inputs and one output, a bidirectional pin
    // becomes library pin 3, with input slot 2 and output slot 1 both pointing to 3.
    add_input(in_name, no_toggle);
    add_output(out_name, no_toggle);
    ++num_lnm_pins_;
}

void MM_MODEL::add_bi_pin(const char* in_name, const char* out_name, const char* pin_name,
                          signed char no_toggle) {
    add_two_sided_pin(in_name, out_name, pin_name, Qdm_Pin::PIN_DIRECTION(3), no_toggle);
}

void MM_MODEL::add_notype_pin(const char* in_name, const char* out_name, const char* pin_name,
                              signed char no_toggle) {
    add_two_sided_pin(in_name, out_name, pin_name, Qdm_Pin::PIN_DIRECTION(0), no_toggle);
}

void MM_MODEL::set_boot_cycle() {
    if (names_locked())
        KOR_MSG->issueFatal(2, "must set boot cycle before names are locked.\n");
    boot_cycle_ = 1;
}

// ---- Dangle values and keys of the input added last ----------------------

unsigned short MM_MODEL::last_input() const {
    // Only inputs carry dangle values and keys; with outputs alone there is
    // no input to act on, which is the same misuse as no pin at all.
    if (num_in_ == 0)
        KOR_MSG->issueFatal(2, "Model doesn't have any pins yet.\n");
    // The dangle and key setters must follow the input they are meant for, before another input is
    // added. Outputs added in between do not matter, while a two-sided pin counts as an input.
    return num_in_ - 1;
}

void MM_MODEL::set_dangle_constant(signed char one) {
    unsigned short i = last_input();
    if (dangle_[i] != MM_VAL_Z)
        KOR_MSG->issueFatal(2, "Can't set_dangle_constant() twice.\n");
    dangle_[i] = one ? MM_VAL_1 : MM_VAL_0;
}

// A null entry means not set yet, so each key can be given once per input; the setter's name
// serves only the message.
void MM_MODEL::set_key(std::vector<const char*>& keys, const char* key, const char* setter) {
    unsigned short i = last_input();
    if (keys[i])
        KOR_MSG->issueFatal(2, "Can't %s() twice.\n", setter);
    keys[i] = MM_TYPE_CACHE::find_create_type(key);
}

void MM_MODEL::set_global_key(const char* key) {
    set_key(global_keys_, key, "set_global_key");
}
void MM_MODEL::set_dangle_key(const char* key) {
    set_key(dangle_keys_, key, "set_dangle_key");
}
void MM_MODEL::set_dangle_tie_key(const char* key) {
    set_key(dangle_tie_keys_, key, "set_dangle_tie_key");
}
void MM_MODEL::set_dangle_err_key(const char* key) {
    set_key(dangle_err_keys_, key, "set_dangle_err_key");
}

// ---- Rules, delays, properties, function --------------------------------

void MM_MODEL::add_in_rule(MM_IN_RULE* rule) {
    // The model takes over the rule, and its destructor deletes it, so a rule made for another
    // model must not get in.
    if (!rule || rule->get_model() != this)
        KOR_MSG->issueFatal(2, "rule and model disagree.\n");
    in_rules_.push_back(rule);
    rule->lock();
}

void MM_MODEL::add_out_rule(MM_OUT_RULE* rule) {
    if (!rule || rule->get_model() != this)
        KOR_MSG->issueFatal(2, "rule and model disagree.\n");
    out_rules_.push_back(rule);
    rule->lock();
}

void MM_MODEL::add_delay_spec(MM_DLY_SPEC* spec) {
    if (!spec || spec->get_model() != this)
        KOR_MSG->issueFatal(2, "delay and model disagree.\n");
    delay_specs_.push_back(spec);
}

void MM_MODEL::add_copy_propname(const char* name) {
    // Unlike type, pin and key names, this one is not interned here: the caller's pointer goes
    // into the list as given.
    copy_propnames_.append(const_cast<char*>(name), 4);
}

void MM_MODEL::set_equiv_func(const char* eqn) {
    if (equiv_func_)
        KOR_MSG->issueFatal(2, "can only set_equiv_func() once.\n");
    // The input count must be final before the function is fitted to it below.
    if (!names_locked())
        KOR_MSG->issueFatal(2, "set_equiv_func() before all pins have been added.\n");
    MM_BDD_FUNC* func = MM_BDD_FUNC::read_from_name(eqn);
    if (func->get_num_vars() > num_in_)
        KOR_MSG->issueFatal(2, "too many vars.\n");
    // A function may use fewer variables than there are inputs. One of two variables on a model
    // with three inputs is widened to three, so that can_swap_in_pins() can use input indexes as
    // variable indexes.
    if (func->get_num_vars() < num_in_)
        func->expand_vars(num_in_);
    equiv_func_ = func;
}

// ---- Indexed readers: an index out of range is a misuse -------------------

void MM_MODEL::check_in(unsigned short i) const {
    // The arrays are sized by the library pin count, so an index past the last input could still
    // land on a default entry. The check therefore uses the inputs added so far.
    if (i >= num_in_)
        KOR_MSG->issueFatal(2, "input index %u out of range for model %s.\n", i, type_);
}

void MM_MODEL::check_out(unsigned short i) const {
    if (i >= num_out_)
        KOR_MSG->issueFatal(2, "output index %u out of range for model %s.\n", i, type_);
}

void MM_MODEL::check_lnm(unsigned short i) const {
    if (i >= num_lnm_pins_)
        KOR_MSG->issueFatal(2, "library pin index %u out of range for model %s.\n", i, type_);
}

const char* MM_MODEL::get_in_name(unsigned short i) const {
    check_in(i);
    return in_names_[i];
}

signed char MM_MODEL::no_toggle_in(unsigned short i) const {
    check_in(i);
    return in_no_toggle_[i];
}

const char* MM_MODEL::get_out_name(unsigned short i) const {
    check_out(i);
    return out_names_[i];
}

signed char MM_MODEL::no_toggle_out(unsigned short i) const {
    check_out(i);
    return out_no_toggle_[i];
}

// The search compares interned pointers and returns the first match. A name that no input has is
// fatal, so callers need no test for a missing index.
unsigned short MM_MODEL::get_in_idx(const char* name) const {
    const char* key = MM_TYPE_CACHE::find_create_type(name);
    for (unsigned short i = 0; i < num_in_; ++i)
        if (in_names_[i] == key)
            return i;
    KOR_MSG->issueFatal(2, "Cannot find correct type.\n");
}

unsigned short MM_MODEL::get_out_idx(const char* name) const {
    const char* key = MM_TYPE_CACHE::find_create_type(name);
    for (unsigned short i = 0; i < num_out_; ++i)
        if (out_names_[i] == key)
            return i;
    KOR_MSG->issueFatal(2, "Cannot find correct type.\n");
}

unsigned short MM_MODEL::get_num_lnm_pins() const {
    if (!names_locked())
        KOR_MSG->issueFatal(2, "names aren't locked.\n");
    return num_pins_;
}

Qdm_Pin::PIN_DIRECTION MM_MODEL::get_lnm_pintype(unsigned short i) const {
    check_lnm(i);
    return lnm_pintypes_[i];
}

const char* MM_MODEL::get_lnm_pinname(unsigned short i) const {
    check_lnm(i);
    return lnm_pinnames_[i];
}

unsigned short MM_MODEL::get_in_pin_lnm_pinidx(unsigned short i) const {
    check_in(i);
    return in_lnm_pinidx_[i];
}

unsigned short MM_MODEL::get_out_pin_lnm_pinidx(unsigned short i) const {
    check_out(i);
    return out_lnm_pinidx_[i];
}

unsigned short MM_MODEL::get_num_in_rules() const {
    return static_cast<unsigned short>(in_rules_.size());
}

MM_IN_RULE* MM_MODEL::get_in_rule(unsigned short i) const {
    if (i >= in_rules_.size())
        KOR_MSG->issueFatal(2, "input rule index %u out of range for model %s.\n", i, type_);
    return in_rules_[i];
}

unsigned short MM_MODEL::get_num_out_rules() const {
    return static_cast<unsigned short>(out_rules_.size());
}

MM_OUT_RULE* MM_MODEL::get_out_rule(unsigned short i) const {
    if (i >= out_rules_.size())
        KOR_MSG->issueFatal(2, "output rule index %u out of range for model %s.\n", i, type_);
    return out_rules_[i];
}

unsigned short MM_MODEL::get_num_delay_specs() const {
    return static_cast<unsigned short>(delay_specs_.size());
}

MM_DLY_SPEC* MM_MODEL::get_delay_spec(unsigned short i) const {
    if (i >= delay_specs_.size())
        KOR_MSG->issueFatal(2, "delay spec index %u out of range for model %s.\n", i, type_);
    return delay_specs_[i];
}

std::int32_t MM_MODEL::get_num_copy_propnames() const {
    return copy_propnames_.get_num_live();
}

void MM_MODEL::push_copy_propname_iter(PLIST_ITER& iter) const {
    copy_propnames_.push_iter(iter);
}

const char* MM_MODEL::get_first_copy_propname(PLIST_ITER& iter) const {
    return static_cast<const char*>(copy_propnames_.first(iter));
}

const char* MM_MODEL::get_next_copy_propname(PLIST_ITER& iter) const {
    return static_cast<const char*>(copy_propnames_.next(iter));
}

void MM_MODEL::pop_copy_propname_iter(PLIST_ITER& iter) const {
    copy_propnames_.pop_iter(iter);
}

const char* MM_MODEL::get_global_key(unsigned short i) const {
    check_in(i);
    return global_keys_[i];
}

const char* MM_MODEL::get_dangle_key(unsigned short i) const {
    check_in(i);
    return dangle_keys_[i];
}

const char* MM_MODEL::get_dangle_tie_key(unsigned short i) const {
    check_in(i);
    return dangle_tie_keys_[i];
}

const char* MM_MODEL::get_dangle_err_key(unsigned short i) const {
    check_in(i);
    return dangle_err_keys_[i];
}

signed char MM_MODEL::is_dangle_constant(unsigned short i, signed char one) const {
    check_in(i);
    // Without a dangle constant the entry is still Z, so the answer is 0 whichever value is asked
    // for.
    return dangle_[i] == (one ? MM_VAL_1 : MM_VAL_0);
}

signed char MM_MODEL::is_dangling(unsigned short i) const {
    check_in(i);
    // An input dangles when its recorded code equals its dangle constant: constant 1 with a
    // recorded 1 is true, with a recorded 0 false. Z is ruled out first, because it would
    // otherwise match an input that has no constant.
    return in_pattern_[i] != MM_VAL_Z && in_pattern_[i] == dangle_[i];
}

signed char MM_MODEL::can_swap_in_pins(unsigned short i, unsigned short j) const {
    if (!equiv_func_)
        return 0;
    // The swap is tried on a copy, so the model's function stays as it is. For I0 and I1 and not
    // I2, swapping inputs 0 and 1 gives an equivalent function, swapping 0 and 2 does not. A model
    // without a function reports no pins as swappable.
    MM_BDD_FUNC copy(equiv_func_);
    copy.swap_vars(i, j);
    return copy.is_equivalent(equiv_func_);
}

// The nugget is asked as a frag nugget: its model type is all that matters here.
static bool is_nugget_of(const MM_FRAG_NUGGET* nugget, const char* type) {
    // This compares addresses, so the nugget must return its model type as an interned name.
    return nugget->get_model_type() == type;
}

void MM_MODEL::link_nugget(MM_RULE_NUGGET* nugget) {
    if (!is_nugget_of(nugget, type_))
        KOR_MSG->issueFatal(2, "link_nugget failure.\n");
    // Each link needs its matching unlink: the destructor refuses to run while the count is above
    // zero, and write_models() lists only models with a positive count.
    ++num_nuggets_;
}

void MM_MODEL::unlink_nugget(MM_RULE_NUGGET* nugget) {
    if (!is_nugget_of(nugget, type_))
        KOR_MSG->issueFatal(2, "link_nugget failure.\n");
    --num_nuggets_;
}

// ---- Capture and rule choice ----------------------------------------------

void MM_MODEL::record_in_pattern(unsigned short i, char code) {
    if (!names_locked())
        KOR_MSG->issueFatal(2, "names aren't locked.\n ");
    check_in(i);
    // The pattern lives in the model, not in a frag, so the next capture overwrites it; whatever
    // depends on it has to read it before then.
    in_pattern_[i] = code;
}

void MM_MODEL::record_out_pattern_redundant(unsigned short i, signed char redundant) {
    if (!names_locked())
        KOR_MSG->issueFatal(2, "names aren't locked.\n");
    check_out(i);
    out_pattern_redundant_[i] = redundant;
}

char MM_MODEL::get_in_pattern(unsigned short i) const {
    check_in(i);
    return in_pattern_[i];
}

signed char MM_MODEL::is_out_pattern_redundant(unsigned short i) const {
    check_out(i);
    return out_pattern_redundant_[i];
}

// ---- Models listing of the circuit text dump --------------------------------

namespace {

// The listing's scratch list; one listing at a time.
std::vector<MM_MODEL*>* model_list = nullptr;

void collect_model(void*, void* item, void* data) {
    static_cast<std::vector<MM_MODEL*>*>(data)->push_back(static_cast<MM_MODEL*>(item));
}

// Case-insensitive order of types; types equal but for case in byte order, so that
// every run lists them alike.
bool model_before(const MM_MODEL* a, const MM_MODEL* b) {
    int order = MM_MODEL::model_name_cmpfunc(a, b);
    // AND2 and And2 tie when case is ignored, and the byte comparison then puts AND2 first, since
    // a capital N sorts before a small n.
    return order != 0 ? order < 0 : UT_STR::Compare(a->get_type(), b->get_type()) < 0;
}

void write_comment_token_line(MM_TOKEN_STREAM* ts, const char* token) {
    ts->write_comment_open();
    ts->write_token(token);
    ts->write_newline();
}

} // namespace

void MM_MODEL::write_models(MM_TOKEN_STREAM* ts) {
    if (get_num_models() == 0)
        return;
    if (model_list)
        KOR_MSG->issueFatal(2, "model_list not NULL.\n");
    model_list = new std::vector<MM_MODEL*>;
    model_list->reserve(static_cast<std::size_t>(get_num_models()));
    visit_models(collect_model, model_list);
    // The registry hashes by address, and addresses can change from run to run, so the order of
    // the visit cannot be used for the listing.
    std::sort(model_list->begin(), model_list->end(), model_before);
    write_comment_token_line(ts, "MM_MODELS(");
    // Models without nuggets are skipped, yet the opening and closing lines are still written, so
    // the listing can be empty inside.
    for (const MM_MODEL* model : *model_list)
        if (model->get_num_nuggets() > 0)
            model->write(ts);
    write_comment_token_line(ts, ")");
    delete model_list;
    model_list = nullptr;
}

void MM_MODEL::write(MM_TOKEN_STREAM* ts) const {
    ts->write_comment_open();
    ts->write_token("MM_MODEL(");
    ts->write_token(type_);
    // The pin count must precede the optional weak tokens, and weak_0 must precede weak_1, because
    // read() takes them in that order.
    ts->write_long(num_pins_);
    if (weak_0_)
        ts->write_token("weak_0");
    if (weak_1_)
        ts->write_token("weak_1");
    ts->write_newline();
    write_in_names(ts);
    write_out_names(ts);
    write_in_rules(ts);
    write_out_rules(ts);
    write_comment_token_line(ts, ")");
}

void MM_MODEL::write_in_names(MM_TOKEN_STREAM* ts) const {
    ts->write_comment_open();
    ts->write_token("MM_IN_NAMES(");
    for (unsigned short i = 0; i < num_in_; ++i)
        ts->write_token(in_names_[i]);
    ts->write_token(")");
    ts->write_newline();
}

void MM_MODEL::write_out_names(MM_TOKEN_STREAM* ts) const {
    ts->write_comment_open();
    ts->write_token("MM_OUT_NAMES(");
    for (unsigned short i = 0; i < num_out_; ++i)
        ts->write_token(out_names_[i]);
    ts->write_token(")");
    ts->write_newline();
}

void MM_MODEL::write_in_rules(MM_TOKEN_STREAM* ts) const {
    for (const MM_IN_RULE* rule : in_rules_) {
        // Each rule starts its own comment line, since the newline after the previous one ended
        // that comment.
        ts->write_comment_open();
        rule->write(const_cast<MM_MODEL*>(this), ts);
        ts->write_newline();
    }
}

void MM_MODEL::write_out_rules(MM_TOKEN_STREAM* ts) const {
    for (const MM_OUT_RULE* rule : out_rules_) {
        ts->write_comment_open();
        rule->write(const_cast<MM_MODEL*>(this), ts);
        ts->write_newline();
    }
}

void MM_MODEL::read_models(MM_TOKEN_STREAM* ts) {
    if (!ts->may_match_token("MM_MODELS("))
        return;
    // The returned pointers can be dropped, because each model registers itself when constructed.
    // The loop ends at the first token that does not open a model.
    while (read(ts))
        ;
    ts->match_token(")");
}

MM_MODEL* MM_MODEL::read(MM_TOKEN_STREAM* ts) {
    if (!ts->may_match_token("MM_MODEL("))
        return nullptr;
    const char* type = MM_TYPE_CACHE::find_create_type(ts->peek_token());
    ts->shift_token();
    unsigned short num_pins = ts->get_ushort("model pin count");
    signed char weak_0 = ts->may_match_token("weak_0");
    signed char weak_1 = ts->may_match_token("weak_1");
    // Constructing the model registers it, so a listing that names a type already in the registry
    // ends in the fatal name collision.
    auto* model = new MM_MODEL(type, num_pins, weak_0, weak_1);
    ts->match_token("MM_IN_NAMES(");
    while (!ts->may_match_token(")")) {
        // The listing holds no toggle flags, so pins read back get 0 for theirs.
        model->add_in_name(ts->peek_token(), 0);
        ts->shift_token();
    }
    ts->match_token("MM_OUT_NAMES(");
    while (!ts->may_match_token(")")) {
        model->add_out_name(ts->peek_token(), 0);
        ts->shift_token();
    }
    // Input rules are read until the next record is not one, then output rules, so the two kinds
    // cannot be mixed in the text.
    while (MM_IN_RULE* rule = MM_IN_RULE::read(model, ts))
        model->add_in_rule(rule);
    while (MM_OUT_RULE* rule = MM_OUT_RULE::read(model, ts))
        model->add_out_rule(rule);
    ts->match_token(")");
    return model;
}

// ---- Delay rules ------------------------------------------------------------

void MM_DLY_SPEC::read_pattern(unsigned short pos, MM_TOKEN_STREAM* ts) {
    if (ts->peek_is_match("I") || ts->peek_is_match("O")) {
        pattern_[pos] = 1;
        ts->shift_token();
    } else if (ts->peek_is_match("X")) {
        ts->shift_token();
    }
}

void MM_DLY_SPEC::read_delay_value(MM_TOKEN_STREAM* ts) {
    const char* token = ts->peek_token();
    char* end = nullptr;
    double delay = UT_STR::StrToD(token, &end);
    // The whole token has to be a number: text without a leading number stops at its start, and
    // 1.5x stops at the x, and both are fatal.
    if (end == token || *end != '\0')
        KOR_MSG->issueFatal(2, "Bad delay value %s for model type %s.\n", token,
                            model_->get_type());
    delay_ = delay;
    ts->shift_token();
}

void MM_DLY_SPEC::read(const char* text) {
    // Inputs come first, then outputs, so the model's pins must be added before this runs. With
    // two inputs and one output, the text I X O 1.5 gives the pattern 1, 0, 1 and the delay 1.5;
    // it then matches input 0 to output 0, but not input 1 to output 0.
    pattern_.assign(model_->get_num_in() + model_->get_num_out(), 0);
    MM_TOKEN_STREAM ts(text);
    for (unsigned short pos = 0; pos < pattern_.size(); ++pos)
        read_pattern(pos, &ts);
    read_delay_value(&ts);
    KOR_MSG->issueDebug("Read DELAY SPEC for model type %s: %s\n", model_->get_type(), text);
}

signed char MM_DLY_SPEC::match_delay_spec(unsigned short in_idx, unsigned short out_idx) const {
    std::size_t out_pos = std::size_t(model_->get_num_in()) + out_idx;
    // An index out of range, or a spec whose text was never read, simply does not match, whereas
    // the model's own indexed readers treat a bad index as fatal.
    if (pattern_.empty() || in_idx >= model_->get_num_in() || out_pos >= pattern_.size())
        return 0;
    return pattern_[in_idx] && pattern_[out_pos];
}
