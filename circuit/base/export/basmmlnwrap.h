// LNW: static operations over the logical-netlist interface (LN_*), helpers
// over the design database's primitive view that the factory, the import, the
// export and the report texts share, property copies into the design database,
// and the design-file operations.
#pragma once

#include "basmmtype.h"
#include "ln/ln.h"
#include "ln/lnd_util.h"
#include "qdh/qdh_prim.h"
#include "qdm/qdm.h"
#include "qdm/qdm_property.h"

// One forwarder per object class: the same call on each.
// clang-format off
#define LNW_EACH_1(R, op, call, A) static R op(A* o) { return o->call; }
#define LNW_EACH_2(R, op, call, A, B) LNW_EACH_1(R, op, call, A) LNW_EACH_1(R, op, call, B)
#define LNW_EACH_3(R, op, call, A, B, C) LNW_EACH_2(R, op, call, A, B) LNW_EACH_1(R, op, call, C)
#define LNW_EACH_4(R, op, call, A, B, C, D) LNW_EACH_2(R, op, call, A, B) LNW_EACH_2(R, op, call, C, D)
#define LNW_EACH_5(R, op, call, A, B, C, D, E) LNW_EACH_4(R, op, call, A, B, C, D) LNW_EACH_1(R, op, call, E)
// Iterators made by the forwarders are the caller's, given back through the
// matching deleter, which ignores the owner and accepts a null iterator.
#define LNW_ITER(make, drop, Owner, Iter, call)                                                   \
    static void make(Owner* o, Iter*& it) { o->call(it); }                                        \
    static void drop(Owner*, Iter* it) { delete it; }
#define LNW_PROP_ITER(Owner)                                                                      \
    static void create_prop_iter(Owner* o, UT_BLISTS_ITER*& it) { it = o->create_prop_iter(); }   \
    static void delete_prop_iter(Owner*, UT_BLISTS_ITER* it) { delete it; }
// clang-format on

class LNW {
public:
    LNW() = delete;

    // Pin position meaning "no such pin".
    static constexpr unsigned short no_pin = 0xFFFF;

    // ---- forwarders over the logical-netlist interface
    // The members marked "legacy" serve only the old mapped-netlist reader.
    // clang-format off

    // names
    LNW_EACH_5(const char*, get_name, get_name(), LN_OBJECT, LN_NETWORK, LN_BLOCK, LN_LOGPRIM, LN_PIN)
    LNW_EACH_5(const char*, get_name, get_name(), LN_PIN_PRIMITIVE, LN_MAPSIGNAL, LN_SIGNAL, LN_BASEPHYSBLOCK, LN_BASELOGBLOCK)
    LNW_EACH_1(const char*, get_name, get_name(), LN_PROPERTY)
    static void set_name(LN_OBJECT* o, const char* name) { o->set_name(name); }
    static void set_name(LN_BASEPHYSBLOCK* o, const char* name) { o->set_name(name); }
    static void set_name(LN_PIN* o, const char* name) { o->set_name(name); }
    static void set_name(LN_NETWORK* o, const char* name) { o->set_name(name); }

    // tags (LN_BLOCK legacy)
    LNW_EACH_3(long, get_tag, get_tag(), LN_INSTANCE, LN_BLOCK, LN_BASELOGBLOCK)
    LNW_EACH_3(long, get_tag, get_tag(), LN_BASEPHYSBLOCK, LN_LOGPRIM, LN_NETWORK)
    static LN_BASELOGBLOCK* lnw_ln_find_lblk_tag(LN_DESIGN* d, long tag) { return ln_find_lblk_tag(d, tag); }
    static LN_NETWORK* lnw_ln_find_net_tag(LN_DESIGN* d, long tag) { return ln_find_net_tag(d, tag); } // legacy

    // hierarchical names, interned
    static const char* get_hiername(LN_BLOCK* b) { return MM_TYPE_CACHE::find_create_type(b->get_hiername()); }
    static const char* get_hiername(LN_BASELOGBLOCK* b) { return get_hiername(static_cast<LN_BLOCK*>(b)); }
    static const char* get_hiername(LN_LOGPRIM* b) { return get_hiername(static_cast<LN_BLOCK*>(b)); }

    // hierarchy
    LNW_EACH_3(LN_BLOCK*, get_parent, get_parent(), LN_BLOCK, LN_BASELOGBLOCK, LN_BASEPHYSBLOCK)
    LNW_EACH_1(long, get_child_count, get_child_count(), LN_BLOCK)
    LNW_EACH_1(LN_BASEPHYSBLOCK*, get_phys_root, get_phys_root(), LN_DESIGN)
    LNW_EACH_1(LN_BASELOGBLOCK*, get_log_root, get_log_root(), LN_DESIGN)
    LNW_EACH_1(LN_BASEPHYSBLOCK*, create_phys_root, create_phys_root(), LN_DESIGN)
    static LN_BLOCK* find_blk(LN_BLOCK* parent, const char* name) { return Lnd_Util::find_blk(parent, name); }

    // block kind (ln_block_islog legacy)
    static signed char ln_block_isprim(LN_BLOCK* b) { return (b->get_kind() & 2) != 0; }
    static signed char ln_block_isprim(LN_BASELOGBLOCK* b) { return ln_block_isprim(static_cast<LN_BLOCK*>(b)); }
    static signed char ln_block_islog(LN_BLOCK* b) { return (b->get_kind() & 1) == 0; }
    LNW_EACH_1(LN_PRIMITIVE*, get_primptr, get_primptr(), LN_BLOCK)
    LNW_EACH_1(signed char, get_user, get_user(), LN_BASELOGBLOCK)
    static const char* get_type_prop(LN_BLOCK* b) { return Lnd_Util::get_string_prop(b, "TYPE"); }

    // child and signal iterators
    LNW_ITER(create_child_iter, delete_child_iter, LN_BLOCK, UT_BLIST_ITER, create_child_iter)
    LNW_ITER(create_child_iter, delete_child_iter, LN_BASELOGBLOCK, UT_BLIST_ITER, create_child_iter)
    LNW_ITER(create_child_iter, delete_child_iter, LN_BASEPHYSBLOCK, UT_BLIST_ITER, create_child_iter)
    LNW_ITER(create_log_child_iter, delete_log_child_iter, LN_BASEPHYSBLOCK, UT_BLIST_ITER, create_log_child_iter)
    LNW_ITER(create_signal_iter, delete_signal_iter, LN_BASEPHYSBLOCK, UT_BLIST_ITER, create_signal_iter)
    static LN_BLOCK* child_iter_next(UT_BLIST_ITER* it) { return static_cast<LN_BLOCK*>(it->l_next()); }
    static LN_SIGNAL* signal_iter_next(UT_BLIST_ITER* it) { return static_cast<LN_SIGNAL*>(it->l_next()); }

    // pins (LN_BLOCK and LN_BASEPHYSBLOCK legacy)
    LNW_EACH_4(unsigned short, get_pin_count, get_pin_count(), LN_BLOCK, LN_BASELOGBLOCK, LN_BASEPHYSBLOCK, LN_LOGPRIM)
    static LN_PIN* get_pin(LN_BLOCK* b, unsigned short i) { return b->get_pin(i); }
    static LN_PIN* get_pin(LN_LOGPRIM* b, unsigned short i) { return b->get_pin(i); }
    static LN_PIN* get_pin(LN_BASELOGBLOCK* b, unsigned short i) { return b->get_pin(i); }
    static LN_PIN* get_pin(LN_BASEPHYSBLOCK* b, unsigned short i) { return b->get_pin(i); }
    static LN_PIN* get_pin(LN_PHYSBLOCK* b, unsigned short i) { return b->get_pin(i); }
    static LN_PIN* find_pin(LN_BLOCK* b, const char* name) { return Lnd_Util::find_pin(b, name, 0); }

    // pin attributes (the LN_PIN readers legacy)
    LNW_EACH_2(LN_PIN_TYPE, get_type, get_type(), LN_PIN, LN_PIN_PRIMITIVE)
    static void set_type(LN_PIN* p, LN_PIN_TYPE type) { p->set_type(type); }
    LNW_EACH_2(LN_SIGNAL*, get_parent_signal, get_parent_signal(), LN_PIN, LN_PIN_PRIMITIVE)
    LNW_EACH_2(LN_SIGNAL*, get_child_signal, get_child_signal(), LN_PIN, LN_PIN_PRIMITIVE)
    LNW_EACH_1(signed char, get_mapinverted, get_mapinverted(), LN_PIN)
    static void set_mapinverted(LN_PIN* p, signed char inverted) { p->set_mapinverted(inverted); }
    LNW_EACH_1(signed char, get_inverted, get_inverted(), LN_PIN_PRIMITIVE)
    static void set_inverted(LN_PIN_PRIMITIVE* p, signed char inverted) { p->set_inverted(inverted); }
    LNW_EACH_1(LN_MAPSIGNAL*, get_map_signal, get_map_signal(), LN_PIN)

    // signals and connections (get_network, the LN_MAPSIGNAL iterator and the connection readers legacy)
    LNW_EACH_1(LN_NETWORK*, get_network, get_network(), LN_SIGNAL)
    LNW_EACH_1(LN_SIGNAL*, get_highest_signal, get_highest_signal(), LN_NETWORK)
    LNW_EACH_1(LN_BLOCK*, get_owner, get_owner(), LN_SIGNAL)
    static LN_SIGNAL* create_signal(LN_DESIGN* d, LN_BLOCK* owner, const char* name) { return d->create_signal(owner, name); }
    static LN_CONN* create_conn(LN_DESIGN* d, LN_SIGNAL* s, LN_BLOCK* b, unsigned short i) { return d->create_conn(s, b, i); }
    static LN_CONN* create_conn(LN_DESIGN* d, LN_SIGNAL* s, LN_LOGPRIM* b, unsigned short i) { return d->create_conn(s, b, i); }
    static LN_CONN* create_conn(LN_DESIGN* d, LN_SIGNAL* s, LN_BASEPHYSBLOCK* b, unsigned short i) { return d->create_conn(s, b, i); }
    LNW_ITER(create_conn_iter, delete_conn_iter, LN_BASESIGNAL, UT_BLIST_ITER, create_conn_iter)
    LNW_ITER(create_conn_iter, delete_conn_iter, LN_MAPSIGNAL, UT_BLIST_ITER, create_conn_iter)
    LNW_ITER(create_conn_iter, delete_conn_iter, LN_SIGNAL, UT_BLIST_ITER, create_conn_iter)
    static LN_CONN* conn_iter_next(UT_BLIST_ITER* it) { return static_cast<LN_CONN*>(it->l_next()); }
    LNW_EACH_1(LN_BLOCK*, get_block, get_block(), LN_CONN)
    LNW_EACH_1(unsigned short, get_index, get_index(), LN_CONN)

    // map signals (create_map_signal legacy)
    static LN_MAPSIGNAL* create_map_signal(LN_BASEPHYSBLOCK* b, unsigned short i, char* name) { return b->create_map_signal(i, name); }
    static LN_CONN* create_mapconn(LN_MAPSIGNAL* s, LN_BASELOGBLOCK* b, unsigned short i) { return s->create_mapconn(b, i); }
    // The index of the physical-block pin that owns the map signal, computed when not cached yet.
    static unsigned short get_owner_idx(LN_MAPSIGNAL* s);

    // primitives
    LNW_EACH_1(LN_PIN_PRIMITIVE_TYPE, get_prim_type, get_prim_type(), LN_PIN_PRIMITIVE)
    LNW_EACH_1(LN_PRIMITIVE_TYPE, get_prim_type, get_prim_type(), LN_PRIMITIVE)
    LNW_EACH_1(LN_PRIMITIVE_TYPE, get_prim_type, get_primptr()->get_prim_type(), LN_LOGPRIM)
    static LN_PIN_PRIMITIVE* get_prim_pin(LN_PRIMITIVE* p, unsigned short i) { return p->get_prim_pin(i); }
    static LN_PIN_PRIMITIVE* get_prim_pin(LN_LOGPRIM* b, unsigned short i) { return b->get_primptr()->get_prim_pin(i); }
    static LN_PIN_PRIMITIVE* get_prim_pin(LN_LOGPRIM* b, LN_PIN_PRIMITIVE_TYPE t, unsigned short n) { return b->get_primptr()->get_prim_pin(t, n); }
    static LN_PIN_PRIMITIVE* get_prim_pin(LN_PRIMITIVE* p, LN_PIN_PRIMITIVE_TYPE t) { return p->get_prim_pin(t, no_pin); }
    static LN_PIN_PRIMITIVE* get_prim_pin(LN_LOGPRIM* b, LN_PIN_PRIMITIVE_TYPE t) { return b->get_primptr()->get_prim_pin(t, no_pin); }
    static unsigned short get_prim_index(LN_LOGPRIM* b, LN_PIN_PRIMITIVE_TYPE t, unsigned short n) { return b->get_primptr()->get_prim_index(t, n); }

    // block creation
    static LN_LOGPRIM* create_logprim(LN_DESIGN* d, LN_BASELOGBLOCK* parent, LN_PRIMITIVE_TYPE t, unsigned short n, const char* name) { return d->create_logprim(parent, t, n, name); }
    static LN_LOGPRIM* create_logprim(LN_DESIGN* d, LN_LOGPRIM* parent, LN_PRIMITIVE_TYPE t, unsigned short n, const char* name) { return d->create_logprim(parent, t, n, name); }
    static LN_BASEPHYSBLOCK* create_physblock(LN_DESIGN* d, LN_BASEPHYSBLOCK* parent, unsigned short n) { return d->create_physblock(parent, n, nullptr); }
    static void delete_block(LN_DESIGN* d, LN_BLOCK* b) { d->delete_block(b, nullptr); }
    static void set_block_phys_parent(LN_DESIGN* d, LN_BASELOGBLOCK* b, LN_BASEPHYSBLOCK* p) { d->set_block_phys_parent(b, p); }

    // property look-up (LN_NETWORK, LN_BASEPHYSBLOCK and LN_MAPSIGNAL strings and the long data legacy)
    static LN_PROPERTY* find_prop(LN_OBJECT* o, const char* name) { return o->find_prop(name); }
    static LN_PROPERTY* find_prop(LN_BLOCK* o, const char* name) { return o->find_prop(name); }
    static LN_PROPERTY* find_prop(LN_BASEPHYSBLOCK* o, const char* name) { return o->find_prop(name); }
    static LN_PROPERTY* find_prop(LN_BASELOGBLOCK* o, const char* name) { return o->find_prop(name); }
    static LN_PROPERTY* find_prop(LN_LOGPRIM* o, const char* name) { return o->find_prop(name); }
    static LN_PROPERTY* find_prop(LN_PIN* o, const char* name) { return o->find_prop(name); }
    static LN_PROPERTY* find_prop(LN_NETWORK* o, const char* name) { return o->find_prop(name); }
    static const char* get_string_prop(LN_OBJECT* o, const char* name) { return Lnd_Util::get_string_prop(o, name); }
    static const char* get_string_prop(LN_PIN* o, const char* name) { return Lnd_Util::get_string_prop(o, name); }
    static const char* get_string_prop(LN_BLOCK* o, const char* name) { return Lnd_Util::get_string_prop(o, name); }
    static const char* get_string_prop(LN_DESIGN* o, const char* name) { return Lnd_Util::get_string_prop(o, name); }
    static const char* get_string_prop(LN_LOGPRIM* o, const char* name) { return Lnd_Util::get_string_prop(o, name); }
    static const char* get_string_prop(LN_BASEPHYSBLOCK* o, const char* name) { return Lnd_Util::get_string_prop(o, name); }
    static const char* get_string_prop(LN_MAPSIGNAL* o, const char* name) { return Lnd_Util::get_string_prop(o, name); }
    static signed char get_data(LN_PROPERTY* p, const char** value) { return p->get_data(value); }
    static signed char get_data(LN_PROPERTY* p, long* value) { return p->get_data(value); }
    LNW_EACH_4(BLISTS_LN_PROPERTY*, get_properties, get_properties(), LN_OBJECT, LN_BLOCK, LN_BASEPHYSBLOCK, LN_PIN_PRIMITIVE)
    static signed char check_physical_prop(LN_BLOCK* b, const char* name) { return Lnd_Util::check_physical_prop(b, name); }

    // property writing (the LN_NETWORK long replace legacy)
    static LN_PROPERTY* set_prop(LN_OBJECT* o, const char* name) { return Lnd_Util::set_prop(o, name); }
    static LN_PROPERTY* set_prop(LN_BLOCK* o, const char* name) { return Lnd_Util::set_prop(o, name); }
    static LN_PROPERTY* set_prop(LN_BASELOGBLOCK* o, const char* name) { return Lnd_Util::set_prop(o, name); }
    static LN_PROPERTY* replace_prop(LN_OBJECT* o, const char* name, const char* value) { return Lnd_Util::replace_prop(o, name, value); }
    static LN_PROPERTY* replace_prop(LN_OBJECT* o, LN_PROPERTY* prop) { return Lnd_Util::replace_prop(o, prop); }
    static LN_PROPERTY* replace_prop(LN_OBJECT* o, const char* name, long value) { return Lnd_Util::replace_prop(o, name, value); }
    static LN_PROPERTY* replace_prop(LN_BLOCK* o, const char* name, const char* value) { return Lnd_Util::replace_prop(o, name, value); }
    static LN_PROPERTY* replace_prop(LN_BASEPHYSBLOCK* o, const char* name, const char* value) { return Lnd_Util::replace_prop(o, name, value); }
    static LN_PROPERTY* replace_prop(LN_BASEPHYSBLOCK* o, LN_PROPERTY* prop) { return Lnd_Util::replace_prop(o, prop); }
    static LN_PROPERTY* replace_prop(LN_BASEPHYSBLOCK* o, const char* name, long value) { return Lnd_Util::replace_prop(o, name, value); }
    static LN_PROPERTY* replace_prop(LN_NETWORK* o, const char* name, long value) { return Lnd_Util::replace_prop(o, name, value); }
    static LN_PROPERTY* replace_prop(LN_MAPSIGNAL* o, const char* name, const char* value) { return Lnd_Util::replace_prop(o, name, value); }
    // The LN_OBJECT form of a string property, and the LN_BASEPHYSBLOCK copy,
    // replace a property of that name; the others leave duplicates to the object.
    static LN_PROPERTY* create_prop(LN_OBJECT* o, const char* name, const char* value, signed char flag);
    static LN_PROPERTY* create_prop(LN_PIN* o, const char* name, const char* value, signed char flag) { return o->create_prop(name, value, flag); }
    static LN_PROPERTY* create_prop(LN_NETWORK* o, const char* name, const char* value, signed char flag) { return o->create_prop(name, value, flag); }
    static LN_PROPERTY* create_prop(LN_BASEPHYSBLOCK* o, const char* name, const char* value, signed char flag) { return o->create_prop(name, value, flag); }
    static LN_PROPERTY* create_prop(LN_PHYSBLOCK* o, const char* name, const char* value, signed char flag) { return o->create_prop(name, value, flag); }
    static LN_PROPERTY* create_prop(LN_BLOCK* o, const char* name, const char* value, signed char flag) { return o->create_prop(name, value, flag); }
    static LN_PROPERTY* create_prop(LN_BLOCK* o, const char* name, const char* value) { return o->create_prop(name, value, 1); }
    static LN_PROPERTY* create_prop(LN_OBJECT* o, const char* name) { return o->create_prop(name, LN_PROP_BOOL); }
    static LN_PROPERTY* create_prop(LN_OBJECT* o, const char* name, LN_PROP_TYPE t) { return o->create_prop(name, t); }
    static LN_PROPERTY* create_prop(LN_PIN* o, const char* name, LN_PROP_TYPE t) { return o->create_prop(name, t); }
    static LN_PROPERTY* create_prop(LN_NETWORK* o, const char* name, LN_PROP_TYPE t) { return o->create_prop(name, t); }
    static LN_PROPERTY* create_prop(LN_PHYSBLOCK* o, const char* name, LN_PROP_TYPE t) { return o->create_prop(name, t); }
    static LN_PROPERTY* create_prop(LN_BASEPHYSBLOCK* o, const char* name, LN_PROP_TYPE t) { return o->create_prop(name, t); }
    static LN_PROPERTY* create_prop(LN_BLOCK* o, const char* name, LN_PROP_TYPE t) { return o->create_prop(name, t); }
    static LN_PROPERTY* create_prop(LN_OBJECT* o, const char* name, long value) { return o->create_prop(name, value); }
    static LN_PROPERTY* create_prop(LN_NETWORK* o, const char* name, long value) { return o->create_prop(name, value); }
    static LN_PROPERTY* create_prop(LN_BASEPHYSBLOCK* o, const char* name, long value) { return o->create_prop(name, value); }
    static LN_PROPERTY* create_prop(LN_OBJECT* o, LN_PROPERTY* prop) { return o->create_prop(prop, nullptr); }
    static LN_PROPERTY* create_prop(LN_BASEPHYSBLOCK* o, LN_PROPERTY* prop);
    static void copy_properties(LN_OBJECT* o, BLISTS_LN_PROPERTY* list) { o->copy_properties(list, 1); }
    static void copy_properties(LN_PIN_PRIMITIVE* o, BLISTS_LN_PROPERTY* list) { o->copy_properties(list, 1); }
    static long scan_props(BLISTS_LN_PROPERTY* list, LN_BLOCK* b) { return Lnd_Util::scan_props(list, b, nullptr); }

    // property iterators
    LNW_PROP_ITER(LN_OBJECT)
    LNW_PROP_ITER(LN_BLOCK)
    LNW_PROP_ITER(LN_PIN)
    LNW_PROP_ITER(LN_NETWORK)
    LNW_PROP_ITER(LN_BASEPHYSBLOCK)
    static LN_PROPERTY* prop_iter_next(UT_BLISTS_ITER* it) { return it->l_next(); }

    // libraries
    static LN_DESIGN* create_design(LN_LIBRARY* lib, const char* name) { return lib->create_design(name); }
    LNW_ITER(create_liblink_iter, delete_liblink_iter, LN_LIBRARY, UT_BLIST_ITER, create_liblink_iter)
    static LN_LIBLINK* liblink_iter_next(UT_BLIST_ITER* it) { return static_cast<LN_LIBLINK*>(it->l_next()); }
    LNW_EACH_1(LN_DESIGN*, get_design, get_design(), LN_LIBLINK)
    // clang-format on

    // ---- the process's logical-netlist environment, made on first need and kept
    static LN_ENVIRONMENT* get_ln_env() { return ln_env; }
    static void create_ln_env();
    // Null while there is no environment.
    static UT_NCH_CACHE* ln_env_get_namecache();
    // Null while there is no environment; does not make one.
    static LN_LIBRARY* ln_env_create_library(const char* name, signed char flag);

    // ---- helpers over the design database's primitive view
    // The i-th pin of the block (from 0); null when the block has i pins or fewer.
    static Qdm_Pin* get_pin(Qdm_Block* blk, unsigned short i) { return blk->GetPin(i); }

    // The text of a string property, the interned first element of a string
    // list, or null (absent, empty list, another kind of property).
    static const char* get_string_prop(Qdm_Block* blk, const char* name) {
        return get_string_value(blk->GetPropertyByName(name));
    }
    static const char* get_string_value(const Qdm_Property* prop) {
        if (!prop)
            return nullptr;
        if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING)
            return prop->GetStringValue();
        if (prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING_LIST)
            return MM_TYPE_CACHE::find_create_type(prop->GetStringAt(0));
        return nullptr;
    }

    // A simple gate: a primitive buffer, AND, OR or XOR gate, VCC or GND.
    static bool is_prim_gate(const Qdh_PrimBlock* blk) {
        switch (blk->IsPrim() ? blk->GetPrimType() : Qdh_PrimBlock::PRIM_NONE) {
        case Qdh_PrimBlock::PRIM_BUF:
        case Qdh_PrimBlock::PRIM_AND:
        case Qdh_PrimBlock::PRIM_OR:
        case Qdh_PrimBlock::PRIM_XOR:
        case Qdh_PrimBlock::PRIM_VCC:
        case Qdh_PrimBlock::PRIM_GND:
            return true;
        default:
            return false;
        }
    }

    // Position of the first pin whose name equals name ignoring case; no_pin when none.
    static unsigned short find_pin(Qdh_PrimBlock* blk, const char* name);

    // The i-th pin of the primitive as a client of the block's context; null when
    // the block has i pins or fewer.
    static Qdh_PrimPin* get_prim_pin(Qdh_PrimBlock* blk, unsigned short i);
    // Position of the n-th pin (from 0) of that primitive pin type; no_pin when there is none.
    static unsigned short get_prim_index(Qdh_PrimBlock* blk, Qdh_PrimPin::PRIMITIVE_TYPE type,
                                         unsigned short n);

    // ---- property copies: the target ends with one property of the source's
    // name, of the same kind and value; string lists are interned
    static void create_prop(Qdm_Block* blk, Qdm_Property* prop);
    static void create_prop(Qdm_Pin* pin, Qdm_Property* prop);
    static void create_prop(Qdm_Network* net, Qdm_Property* prop);
    // On a block only, a string property without text becomes a presence property.
    static void create_prop(Qdm_Block* blk, LN_PROPERTY* prop);
    static void create_prop(Qdm_Pin* pin, LN_PROPERTY* prop);
    static void create_prop(Qdm_Network* net, LN_PROPERTY* prop);

    // ---- design files: through the file converter, or, with
    // VOR_MAP_DONT_USE_FILECONV set at load, through the logical-netlist
    // environment; VOR_MAP_WRITE_QDM has the converter write design-database
    // files. Every failure is fatal.
    static LN_DESIGN* create_design(const char* file, signed char fast);
    // Under the same setting that read it.
    static void delete_design(LN_DESIGN* design);
    static void write_design(const char* file, LN_DESIGN* design);
    static LN_LIBRARY* create_library(const char* file);
    static void write_library(const char* file, LN_LIBRARY* library);
    // The file opened read-only as a design database with a transaction, both
    // the caller's; a null database when it was not opened.
    static void create_qdm_library(const char* file, Qdm*& qdm, Qdm_Txn*& txn);
    static void open_qdm_file(const char* file, Qdm*& qdm, Qdm_Txn*& txn);
};

#undef LNW_EACH_1
#undef LNW_EACH_2
#undef LNW_EACH_3
#undef LNW_EACH_4
#undef LNW_EACH_5
#undef LNW_ITER
#undef LNW_PROP_ITER
