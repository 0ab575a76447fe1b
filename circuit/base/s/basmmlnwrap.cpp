// The logical-netlist wrapper's own operations: the helpers over the design
// database's primitive view, property copies and the design-file operations.
#include "basmmlnwrap.h"

#include "port/port_env.h"
#include "port/port_file.h"
#include "port/port_msg.h"
#include "qdh/qdh_fileconv.h"
#include "ut/ut_str.h"
#include "ut/ut_stream.h"

// Lookups, property copies and file access are bridged here between the logical netlist and the
// Qdm database. The lookups turn a name or a typed position of the primitive view into a pin index
// on the native block. The property functions clear the target's property of the same name before
// creating the new one. Designs and libraries go either through Qdh_FileConv or through streams of
// the shared ln_env, by two settings fixed at load, so a design is closed by the same route that
// read it. The stream route needs create_ln_env first.
static const char KOR_UNIT[] = "basmmlnwrap";
static const char KOR_UNIT_REVISION[] = "1.1";
static UT_StreamInit basmmlnwrap_stream_init;
static Port_FileInit basmmlnwrap_file_init;
static Port_MsgDispatcherInit basmmlnwrap_msg_init;

// Read once, at load; only their presence counts.
static const bool use_fileconv = Port_Env::GetEnv("VOR_MAP_DONT_USE_FILECONV") == nullptr;
// The two settings have opposite senses: the converter is used unless its variable is set, while
// writing as Qdm happens only when this one is set. It has an effect only together with
// use_fileconv.
static const bool write_qdm = Port_Env::GetEnv("VOR_MAP_WRITE_QDM") != nullptr;

// ---- helpers over the primitive view

unsigned short LNW::find_pin(Qdh_PrimBlock* blk, const char* name) {
    // The answer is the position of the first pin with that name, ignoring case, in the native
    // block's own order. no_pin means that no pin matched.
    Qdm_PinItr itr = blk->GetNativeQdmBlock()->GetPinItr();
    unsigned short n = 0;
    for (Qdm_Pin* pin = itr.Next(); pin; pin = itr.Next(), ++n)
        if (UT_STR::ICompare(pin->GetName(), name) == 0)
            return n;
    return no_pin;
}

Qdh_PrimPin* LNW::get_prim_pin(Qdh_PrimBlock* blk, unsigned short i) {
    Qdm_Pin* pin = get_pin(blk->GetNativeQdmBlock(), i);
    // The native pin is looked up by index and then resolved in the block's context to its
    // primitive view; an index without a pin gives null.
    return pin ? QdmResolve(blk->GetContext(), pin) : nullptr;
}

unsigned short LNW::get_prim_index(Qdh_PrimBlock* blk, Qdh_PrimPin::PRIMITIVE_TYPE type,
                                   unsigned short n) {
    // The operator is called by name so that n reaches it as an argument; a written postfix
    // increment would pass 0.
    const Qdh_PrimPin* wanted = blk->GetPinItrByType(type).operator++(n);
    if (!wanted)
        return no_pin;
    const std::vector<Qdm_Pin*>& pins = blk->GetNativeQdmBlock()->pins();
    // The wanted pin was counted among pins of one type, but callers need its index among all pins
    // of the native block, so it is searched for by identity.
    std::size_t i = 0;
    while (i < pins.size() && pins[i] != wanted->GetNativeQdmPin())
        ++i;
    // Having no such pin is an ordinary no_pin above, but a pin of the view that its own native
    // block does not list is an inconsistency and fatal.
    if (i == pins.size())
        KOR_MSG->issueFatal(2, "Already found logpin.\n");
    return static_cast<unsigned short>(i);
}

// ---- logical-netlist operations with logic of their own

unsigned short LNW::get_owner_idx(LN_MAPSIGNAL* s) {
    // The index is worked out on first demand, with no_pin marking that this has not been done. If
    // it still is no_pin afterwards, the next call tries again.
    if (s->get_owner_idx() == no_pin)
        s->set_owner_idx();
    return s->get_owner_idx();
}

LN_PROPERTY* LNW::create_prop(LN_OBJECT* o, const char* name, const char* value, signed char flag) {
    // The old property goes first, so the object ends with one property of that name, holding the
    // new value and flag.
    if (LN_PROPERTY* old = o->find_prop(name))
        o->delete_prop(old);
    return o->create_prop(name, value, flag);
}

// prop should belong to another object: a property of that name on o is deleted before the copy is
// made from prop.
LN_PROPERTY* LNW::create_prop(LN_BASEPHYSBLOCK* o, LN_PROPERTY* prop) {
    if (LN_PROPERTY* old = o->find_prop(prop->get_name()))
        o->delete_prop(old);
    return o->create_prop(prop, nullptr);
}

void LNW::create_ln_env() {
    // Later calls keep the existing environment, so this can be called before each use.
    if (!ln_env)
        ln_env = new LN_ENVIRONMENT(nullptr, nullptr);
}

UT_NCH_CACHE* LNW::ln_env_get_namecache() {
    // Asking for the cache does not create an environment; before there is one, the answer is
    // null. ln_env_create_library behaves alike.
    return ln_env ? ln_env->get_namecache() : nullptr;
}

LN_LIBRARY* LNW::ln_env_create_library(const char* name, signed char flag) {
    return ln_env ? ln_env->create_library(name, flag) : nullptr;
}

// ---- property copies

// The target keeps no property of that name.
static void remove_prop(Qdm_PropertyHolder* target, const char* name) {
    if (Qdm_Property* old = target->GetPropertyByName(name))
        target->RemoveProperty(old);
}

static void copy_qdm_prop(Qdm_PropertyHolder* target, const Qdm_Property* prop) {
    const char* name = prop->GetName();
    // The old property goes even when the new one has another type, so a change of type leaves no
    // second property behind.
    remove_prop(target, name);
    switch (prop->GetPropertyType()) {
    case Qdm_Property::QDM_PROPERTY_BOOL:
        // No value is passed for this type: the presence of the property is all that is copied.
        Qdm_Property::NewPropertyBool(name, target, true, true);
        break;
    case Qdm_Property::QDM_PROPERTY_FLOAT64:
        Qdm_Property::NewPropertyFloat64(name, prop->GetFloat64Value(), target, true, true);
        break;
    case Qdm_Property::QDM_PROPERTY_INT32:
        Qdm_Property::NewPropertyInt32(name, prop->GetInt32Value(), target, true, true);
        break;
    case Qdm_Property::QDM_PROPERTY_STRING:
        Qdm_Property::NewPropertyString(name, prop->GetStringValue(), target, true, true);
        break;
    case Qdm_Property::QDM_PROPERTY_STRING_LIST: {
        // The list starts empty and is filled in the source's order. Each string is interned
        // first, so the copy refers to text that lives as long as the process and not to the
        // source's storage.
        Qdm_Property* list = Qdm_Property::NewPropertyStringList(name, target, true, true);
        for (std::int32_t i = 0; i < prop->GetNumStrings(); ++i)
            list->AppendString(MM_TYPE_CACHE::find_create_type(prop->GetStringAt(i)));
        break;
    }
    case Qdm_Property::QDM_PROPERTY_OBJECT:
        KOR_MSG->issueFatal(2, "cannot copy properties with LND object values\n");
    default:
        KOR_MSG->issueFatal(2, "cannot copy this property\n");
    }
}

// Every value starts defined, so that a query that fails copies 0, 0.0 or no text.
static void copy_ln_prop(Qdm_PropertyHolder* target, LN_PROPERTY* prop, bool textless_is_bool) {
    const char* name = prop->get_name();
    remove_prop(target, name);
    switch (prop->get_type()) {
    case LN_PROP_BOOL:
        Qdm_Property::NewPropertyBool(name, target, true, true);
        break;
    case LN_PROP_LONG: {
        long value = 0;
        LNW::get_data(prop, &value);
        // The target stores 32 bits, so the source value has to lie in that range.
        Qdm_Property::NewPropertyInt32(name, static_cast<std::int32_t>(value), target, true, true);
        break;
    }
    case LN_PROP_DOUBLE: {
        double value = 0.0;
        prop->get_data(&value);
        Qdm_Property::NewPropertyFloat64(name, value, target, true, true);
        break;
    }
    case LN_PROP_STRING: {
        const char* text = nullptr;
        LNW::get_data(prop, &text);
        // A string property without text turns into a bool property where the caller asks for it;
        // otherwise it stays a string property with a null text.
        if (!text && textless_is_bool)
            Qdm_Property::NewPropertyBool(name, target, true, true);
        else
            Qdm_Property::NewPropertyString(name, text, target, true, true);
        break;
    }
    case LN_PROP_OBJECT:
        KOR_MSG->issueFatal(2, "cannot copy properties with LND object values\n");
    default:
        KOR_MSG->issueFatal(2, "cannot copy this property\n");
    }
}

void LNW::create_prop(Qdm_Block* blk, Qdm_Property* prop) {
    copy_qdm_prop(blk, prop);
}
void LNW::create_prop(Qdm_Pin* pin, Qdm_Property* prop) {
    copy_qdm_prop(pin, prop);
}
void LNW::create_prop(Qdm_Network* net, Qdm_Property* prop) {
    copy_qdm_prop(net, prop);
}
// Blocks alone ask for textless strings to become bool properties; the pin and network forms below
// keep them as strings.
void LNW::create_prop(Qdm_Block* blk, LN_PROPERTY* prop) {
    copy_ln_prop(blk, prop, true);
}
void LNW::create_prop(Qdm_Pin* pin, LN_PROPERTY* prop) {
    copy_ln_prop(pin, prop, false);
}
void LNW::create_prop(Qdm_Network* net, LN_PROPERTY* prop) {
    copy_ln_prop(net, prop, false);
}

// ---- design files

// A new file written as a stream of the environment; the failures of the open,
// the write and the close are fatal, each with its own text.
template <class Write>
static void write_native(const char* file, const char* open_failed, const char* write_failed,
                         const char* close_failed, Write write) {
    UT_PTRFILE stream(UT_STREAM::NEW_FILE);
    if (!Port_File::open_whole(file, &stream))
        KOR_MSG->issueFatal(2, open_failed, file);
    // The write callbacks use ln_env without testing it, and a design read through the converter
    // may have left it uncreated, so it is made sure of here.
    LNW::create_ln_env();
    if (!write(&stream))
        KOR_MSG->issueFatal(2, write_failed, file);
    if (!Port_File::close(&stream))
        KOR_MSG->issueFatal(2, close_failed, file);
}

LN_DESIGN* LNW::create_design(const char* file, signed char fast) {
    if (use_fileconv) {
        // The converter is given only the file name, so readability is checked beforehand to
        // report a bad file under its own message.
        if (!Port_File::canread(file))
            KOR_MSG->issueFatal(2, "Cannot open lnd file %s.\n", file);
        return fast ? Qdh_FileConv::FastReadDesignAsLnd(file)
                    : Qdh_FileConv::ReadDesignAsLnd(file, false);
    }
    UT_PTRFILE stream(UT_STREAM::READ);
    if (!Port_File::open(file, &stream, 1))
        KOR_MSG->issueFatal(2, "Cannot open lnd file %s.\n", file);
    create_ln_env();
    // The stream is local, so it lasts only for this call, and the design is read from it before
    // the function returns.
    return ln_env->create_design(&stream, fast);
}

void LNW::delete_design(LN_DESIGN* design) {
    // use_fileconv does not change after load, so this choice matches the one create_design made.
    // On the other route, without an environment, nothing is done.
    if (use_fileconv)
        Qdh_FileConv::CloseLnd(design);
    else if (ln_env)
        ln_env->delete_design(design);
}

void LNW::write_design(const char* file, LN_DESIGN* design) {
    // Both settings are needed for Qdm output. By default the converter reads designs but the
    // native format is still written, through ln_env.
    if (use_fileconv && write_qdm) {
        if (!Port_File::canwrite(file))
            KOR_MSG->issueFatal(2, "Cannot write to lnm file %s.\n", file);
        if (!Qdh_FileConv::WriteAsQdm(file, design))
            KOR_MSG->issueFatal(2, "Cannot write Lnm file as Qdm.\n");
        return;
    }
    // The three texts each contain one %s, which write_native fills with the file name.
    write_native(file, "Cannot open lnm file %s.\n", "Cannot write lnm file %s.\n",
                 "Cannot close lnm file %s.\n",
                 [design](UT_STREAM* stream) { return ln_env->write_design(stream, design); });
}

// Reading follows the same two routes as create_design, without a fast form. The environment's
// function used on the stream route is the overload taking a stream, not the one taking a name and
// a flag.
LN_LIBRARY* LNW::create_library(const char* file) {
    if (use_fileconv) {
        if (!Port_File::canread(file))
            KOR_MSG->issueFatal(2, "Cannot open lnl file %s.\n", file);
        return Qdh_FileConv::ReadLibraryAsLnd(file);
    }
    UT_PTRFILE stream(UT_STREAM::READ);
    if (!Port_File::open(file, &stream, 1))
        KOR_MSG->issueFatal(2, "Cannot open lnl file %s.\n", file);
    create_ln_env();
    return ln_env->create_library(&stream);
}

// The route is chosen as in write_design, so designs and libraries of one run are written in the
// same kind of format.
void LNW::write_library(const char* file, LN_LIBRARY* library) {
    if (use_fileconv && write_qdm) {
        if (!Port_File::canwrite(file))
            KOR_MSG->issueFatal(2, "Cannot write to library file %s.\n", file);
        if (!Qdh_FileConv::WriteAsQdm(file, library))
            KOR_MSG->issueFatal(2, "Cannot write Library file as Qdm.\n");
        return;
    }
    write_native(file, "Problem opening model library file %s.\n",
                 "Problem writing model library file %s.\n",
                 "Problem closing model library file %s.\n",
                 [library](UT_STREAM* stream) { return ln_env->write_library(stream, library); });
}

// The converter is used whatever the environment settings say. qdm and txn are passed by
// reference, so the reader works on the caller's own pointers.
void LNW::create_qdm_library(const char* file, Qdm*& qdm, Qdm_Txn*& txn) {
    Qdh_FileConv::ReadAsQdm(file, qdm, txn, false);
}

// The call is the same as for a library; the two names only tell callers' uses apart.
void LNW::open_qdm_file(const char* file, Qdm*& qdm, Qdm_Txn*& txn) {
    Qdh_FileConv::ReadAsQdm(file, qdm, txn, false);
}
