// The cell-model library: a design-database file with one design per model,
// whose "PHYSICAL" top block describes the model by its properties and pins.
#include "basmmlnwrap.h"
#include "basmmmodel.h"
#include "basmmrule.h"
#include "basmmtype.h"
#include "pm/pm.h"
#include "port/port_file.h"
#include "port/port_msg.h"
#include "ut/ut_assert.h"

#include <string>

// Fills the mapper's models from a Qdm design database. read_model_library opens the file and
// hands the top block of each design's PHYSICAL view to read_model, which creates one MM_MODEL and
// fills it from the block's properties and pins. Pins go in before rules, because the fallback
// input rule is sized by the model's input and output counts. A missing file or view is fatal,
// while a block without a TYPE is passed over silently.
static const char KOR_UNIT[] = "basmmmodlib";
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmmodlib_msg_init;

namespace {

// Tests presence only and never reads the value, so a flag property stored as false still counts
// as set.
bool has_prop(const Qdm_PropertyHolder* holder, const char* name) {
    return holder->GetPropertyByName(name) != nullptr;
}

// The text of a string property, or null when it is absent.
const char* string_prop(const Qdm_PropertyHolder* holder, const char* name) {
    const Qdm_Property* prop = holder->GetPropertyByName(name);
    return prop ? prop->GetStringValue() : nullptr;
}

// Each string of a string-list property, in order; nothing when it is absent.
template <class F> void for_each_string(const Qdm_Block* block, const char* name, F use) {
    const Qdm_Property* prop = block->GetPropertyByName(name);
    if (!prop)
        return;
    UT_ASSERT(prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING_LIST);
    for (std::int32_t i = 0; i < prop->GetNumStrings(); ++i)
        use(prop->GetStringAt(i));
}

// What tells how the pin just added is treated when it is left unconnected.
void set_pin_keys(MM_MODEL* model, const Qdm_Pin* pin) {
    // DANGLE is read as an integer and any nonzero value means true. When it is absent the setter
    // is not called, whereas the four keys below are always set, with null for a missing property.
    if (const Qdm_Property* dangle = pin->GetPropertyByName("DANGLE"))
        model->set_dangle_constant(dangle->GetInt32Value() != 0);
    model->set_global_key(string_prop(pin, "GLOBAL"));
    model->set_dangle_key(string_prop(pin, "DANGLE_GLOBAL"));
    model->set_dangle_tie_key(string_prop(pin, "DANGLE_TIE"));
    model->set_dangle_err_key(string_prop(pin, "DANGLE_ERR"));
}

void add_pin(MM_MODEL* model, const Qdm_Pin* pin) {
    const char* name = pin->GetName();
    const signed char no_toggle = has_prop(pin, "NO_TOGGLE");
    const char* sink = string_prop(pin, "SNK_NAME");
    const char* source = string_prop(pin, "SRC_NAME");
    // Only untyped and two-way pins use these two names, since they have both a sink and a source
    // half; inputs and outputs go by the pin name alone.
    sink = sink ? sink : "SNK";
    source = source ? source : "SRC";
    switch (pin->GetDirection()) {
    case Qdm_Pin::PIN_NONE:
        model->add_notype_pin(sink, source, name, no_toggle);
        break;
    case Qdm_Pin::PIN_INPUT:
        model->add_in_name(name, no_toggle);
        break;
    case Qdm_Pin::PIN_OUTPUT:
        model->add_out_name(name, no_toggle);
        // Outputs return here rather than break, so they never reach set_pin_keys.
        return;
    case Qdm_Pin::PIN_BIDIR:
        model->add_bi_pin(sink, source, name, no_toggle);
        break;
    default:
        return;
    }
    // The key setters take no pin name and apply to the pin just added, so this must run before
    // the next pin is added.
    set_pin_keys(model, pin);
}

// Every input any and observed, every output 0 or 1.
void add_default_in_rule(MM_MODEL* model) {
    // With two inputs and one output the text becomes "* *   * *   01 ": one star per input, one
    // star per input again, then one "01" per output, with extra spaces between the three groups.
    std::string text;
    for (unsigned short i = 0; i < model->get_num_in(); ++i)
        text += "* ";
    text += "  ";
    for (unsigned short i = 0; i < model->get_num_in(); ++i)
        text += "* ";
    text += "  ";
    for (unsigned short i = 0; i < model->get_num_out(); ++i)
        text += "01 ";
    auto* rule = new MM_IN_RULE(model);
    rule->read(text.c_str());
    model->add_in_rule(rule);
}

void add_rules(MM_MODEL* model, const Qdm_Block* block) {
    for_each_string(block, "IN_RULE", [model](const char* text) {
        auto* rule = new MM_IN_RULE(model);
        rule->read(text);
        model->add_in_rule(rule);
    });
    // Tested after the loop, so a missing IN_RULE property and an empty list both get the default.
    // OUT_RULE has no such fallback.
    if (model->get_num_in_rules() == 0)
        add_default_in_rule(model);
    for_each_string(block, "OUT_RULE", [model](const char* text) {
        auto* rule = new MM_OUT_RULE(model);
        rule->read(text);
        model->add_out_rule(rule);
    });
}

} // namespace

void MM_MODEL::read_model(Qdm_Block* block) {
    const char* type = block ? LNW::get_string_prop(block, "TYPE") : nullptr;
    if (!type)
        return;
    // The count covers pins of every direction and has to fit an unsigned short.
    auto* model = new MM_MODEL(type, static_cast<unsigned short>(block->GetNumPins()),
                               has_prop(block, "WEAK_0"), has_prop(block, "WEAK_1"));
    if (has_prop(block, "BOOT_CYCLE"))
        model->set_boot_cycle();
    if (has_prop(block, "CONSTANT_STOPPER"))
        model->set_constant_stopper();
    if (has_prop(block, "FUNKY_NO_TRIM"))
        model->set_funky_no_trim();
    // Must precede add_rules, whose default rule reads get_num_in and get_num_out.
    for (const Qdm_Pin* pin : block->pins())
        add_pin(model, pin);
    add_rules(model, block);
    for_each_string(block, "COPY_PROP", [model](const char* name) {
        model->add_copy_propname(MM_TYPE_CACHE::find_create_type(name));
    });
    if (const char* eqn = LNW::get_string_prop(block, "EQUIV_FUNC"))
        model->set_equiv_func(MM_TYPE_CACHE::find_create_type(eqn));
    for_each_string(block, "DELAY_SPEC", [model](const char* text) {
        auto* spec = new MM_DLY_SPEC(model);
        spec->read(text);
        model->add_delay_spec(spec);
    });
}

void MM_MODEL::read_model_library(PM_SPEC* spec, const char* file) {
    const char* path = spec->find_file(1, file, 0, -1);
    Qdm* qdm = nullptr;
    Qdm_Txn* txn = nullptr;
    // An unresolved name and a path that does not exist both leave qdm null, so the single check
    // below handles them together with a failed open.
    if (path && Port_File::exist(path))
        LNW::create_qdm_library(path, qdm, txn);
    if (!qdm)
        KOR_MSG->issueFatal(2, "Cannot find mapper frag library file %s.\n", path ? path : file);
    auto* context = new Qdm_Context("QDA_CONTEXT", qdm);
    Qdm_DesignItr designs = qdm->GetNativeQdm()->GetDesignItr();
    for (const Qdm_Design* design = designs.Next(); design; design = designs.Next()) {
        const Qdm_View* view = design->GetViewByName("PHYSICAL");
        // The fatal message must not return, since view is dereferenced next.
        if (!view)
            KOR_MSG->issueFatal(2, "Unable to find library physical view.\n");
        read_model(view->GetBlock());
    }
    // Torn down in reverse: the context was built on the database, so it goes first and the
    // database last.
    delete context;
    // The database is read-only: ending its transaction writes nothing.
    delete txn;
    delete qdm;
}
