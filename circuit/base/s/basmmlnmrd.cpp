// The old mapped-netlist reader: a circuit built back from a mapped netlist of
// the logical-netlist interface. Only read_lnm is reached, and it reads nothing;
// the other members have no caller and are kept for device modules.
#include "basmmlnmrd.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmlnwrap.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmsig.h"
#include "basmmwalk.h"
#include "port/port_msg.h"
#include "ut/ut_str.h"
#include "ut/ut_strobj.h"

// Physical blocks of a mapped netlist become frags, signals and annotations of a circuit here.
// read_anno tries its readers in turn, and the last, read_phys_frag, has create_frag build the
// frag and connect its pins to signals found or made by name, then records the logical pins behind
// each map signal as pin references. The free functions at the end work on blocks and networks
// directly: they follow the CONFUSED and SPLIT properties to partner pins and translate table
// equations between the two notations. Missing properties are often an ordinary null answer, while
// a property that leads nowhere is fatal.
static const char KOR_UNIT[] = "basmmlnmrd";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmlnmrd_msg_init;

namespace {

// Issues the debug text on the first call with that flag only.
void debug_once(bool& said, const char* text) {
    // The flag belongs to the caller, which keeps it as a function static, so a text appears once
    // per process for each place and not once per circuit.
    if (said)
        return;
    said = true;
    KOR_MSG->issueDebug("%s", text);
}

// A null on either side is no match, even against another null, so callers can pass a property
// that may be missing without testing it first. Case is ignored.
bool same_text(const char* a, const char* b) {
    return a && b && UT_STR::ICompare(a, b) == 0;
}

const char* type_of(LN_BASEPHYSBLOCK* block) {
    return LNW::get_string_prop(block, "TYPE");
}

// The frag of the block's TYPE, MODEL and FRAG_CONFIG, not yet in a circuit.
MM_FRAG* make_frag(LN_BASEPHYSBLOCK* block) {
    const char* type = type_of(block);
    const char* model = LNW::get_string_prop(block, "MODEL");
    const char* config = LNW::get_string_prop(block, "FRAG_CONFIG");
    if (!type)
        KOR_MSG->issueFatal(2, "Physical block %s has no TYPE.\n", LNW::get_name(block));
    if (same_text(type, "LUT")) {
        // The equation text goes straight into a string search that needs a real string, so a
        // missing FRAG_CONFIG has to be stopped here.
        if (!config)
            KOR_MSG->issueFatal(2, "LUT block %s has no FRAG_CONFIG.\n", LNW::get_name(block));
        UT_STROBJ eqn;
        packeqn_to_mapeqn(config, &eqn);
        // The block's pins include the table's output, so a LUT block with five pins gives a table
        // of four inputs.
        const auto num_in = static_cast<unsigned short>(LNW::get_pin_count(block) - 1);
        return MM_CCT::create_lut_frag(num_in, eqn.get_text());
    }
    // With a MODEL, the model decides what is built and TYPE is only recorded on the frag; without
    // one, TYPE itself serves as the model name.
    MM_FRAG* frag = MM_CCT::create_model_frag(model ? model : type);
    if (model)
        frag->set_pm_type(type);
    // A FRAG_CONFIG that merely repeats the MODEL name, in whatever case, is not set as a
    // configuration. Without a MODEL, a FRAG_CONFIG is set whatever it says.
    if (config && !(model && same_text(config, model)))
        frag->set_config(config);
    return frag;
}

// The block pin that the frag's input (or output) pin i stands for.
LN_PIN* block_pin(LN_BASEPHYSBLOCK* block, MM_FRAG* frag, std::int32_t i, bool output) {
    const auto n = static_cast<unsigned short>(i);
    return LNW::get_pin(block,
                        output ? frag->get_out_pin_lnm_pinidx(n) : frag->get_in_pin_lnm_pinidx(n));
}

// The map signal of the block pin that the frag's pin i stands for, or null.
LN_MAPSIGNAL* map_signal(LN_BASEPHYSBLOCK* block, MM_FRAG* frag, std::int32_t i, bool output) {
    LN_PIN* pin = block_pin(block, frag, i, output);
    // A block without a pin at that index gives null, which add_pinrefs takes as nothing to
    // record.
    return pin ? LNW::get_map_signal(pin) : nullptr;
}

} // namespace

void MM_CCT::read_lnm(LN_DESIGN*) {
    static bool said = false;
    if (nugget_->get_lnd())
        KOR_MSG->issueFatal(2, "already been read");
    debug_once(said, "need to port read_lnm() to Qdm\n");
}

// ---------------------------------------------------------------- annotations

MM_ANNO* MM_CCT_NUGGET::read_anno(LN_BASEPHYSBLOCK* block) {
    // The order matters: the first two readers recognise their blocks by TYPE and answer null for
    // others, but read_phys_frag builds a frag from whatever it is given. Tried earlier, it would
    // turn REMOVED and GROUP blocks into frags.
    if (MM_ANNO* anno = read_bufinv(block))
        return anno;
    if (MM_ANNO* anno = read_phys_group(block))
        return anno;
    return read_phys_frag(block);
}

MM_ANNO* MM_CCT_NUGGET::read_bufinv(LN_BASEPHYSBLOCK* block) {
    const char* sig_name = LNW::get_string_prop(block, "BUFINV");
    // Both conditions are needed, since a REMOVED block without BUFINV belongs to read_trashcan.
    if (!same_text(type_of(block), "REMOVED") || !sig_name)
        return nullptr;
    return new MM_ANNO(find_sig_by_name(sig_name));
}

MM_ANNO* MM_CCT_NUGGET::read_phys_group(LN_BASEPHYSBLOCK* block) {
    static bool said = false;
    if (!same_text(type_of(block), "GROUP"))
        return nullptr;
    debug_once(said, "need to port read_phys_group() to Qdm\n");
    // The cast selects the constructor taking a signed char; a plain 0 could also convert to a
    // null signal pointer, and the call would be ambiguous.
    return new MM_ANNO(static_cast<signed char>(0));
}

MM_ANNO* MM_CCT_NUGGET::read_phys_frag(LN_BASEPHYSBLOCK* block) {
    // The frag comes back already in the circuit and connected to its signals. It is then tied to
    // its annotation in both directions, and only the pin references remain to be added, inputs
    // before outputs.
    MM_FRAG* frag = create_frag(block);
    auto* anno = new MM_ANNO(frag, nullptr);
    get_nugget(frag)->set_anno(anno);
    add_anno(anno);
    for (std::int32_t i = 0; i < frag->get_num_in_pins(); ++i)
        add_pinrefs(frag->get_in_pin_by_count(i), map_signal(block, frag, i, false));
    for (std::int32_t i = 0; i < frag->get_num_out_pins(); ++i)
        add_pinrefs(frag->get_out_pin_by_count(i), map_signal(block, frag, i, true));
    return anno;
}

// Blocks that leave no frag behind are matched to the annotation the circuit's own set gives for
// their kind, instead of a new one for each block. Null means that the block is none of these.
MM_ANNO* MM_CCT_NUGGET::read_trashcan(LN_BASEPHYSBLOCK* block) {
    const char* type = type_of(block);
    if (same_text(type, "CLIPPED"))
        return get_annos()->get_clipped_anno();
    if (same_text(type, "CONSTANT"))
        return get_annos()->get_constant_anno();
    if (same_text(type, "REMOVED") && !LNW::get_string_prop(block, "BUFINV"))
        return get_annos()->get_removed_anno();
    return nullptr;
}

void MM_CCT_NUGGET::add_logblks(LN_BASEPHYSBLOCK*, MM_ANNO*) {
    KOR_MSG->issueFatal(2, "add_logblks not supported due to Lnd change\n");
}

// ---------------------------------------------------------------- frags, signals, references

MM_FRAG* MM_CCT_NUGGET::create_frag(LN_BASEPHYSBLOCK* block) {
    static bool said = false;
    MM_FRAG* frag = make_frag(block);
    add_frag(frag, LNW::get_name(block));
    const bool qdm_dbg = std::getenv("QDM_DBG") != nullptr;
    // One body serves both sides, with output choosing which pins are counted, looked up and
    // connected.
    auto connect_pins = [&](bool output) {
        const std::int32_t n = mm_num_pins(frag, output);
        for (std::int32_t i = 0; i < n; ++i) {
            LN_PIN* pin = block_pin(block, frag, i, output);
            LN_SIGNAL* parent = pin ? LNW::get_parent_signal(pin) : nullptr;
            // A pin that is missing on the block or has no parent signal stays unconnected, which
            // is not an error.
            if (!parent)
                continue;
            const char* name = LNW::get_name(parent);
            KOR_MSG->issueDebug(output ? "connect out to sig (%s)\n" : "connect in to sig (%s)\n",
                                name);
            // With QDM_DBG set, to whatever value, this text is repeated for each connected pin;
            // the one after both passes is issued once regardless.
            if (qdm_dbg)
                KOR_MSG->issueDebug("need to port create_frag() to Qdm\n");
            // Looking the name up first makes pins with equally named parent signals meet on one
            // circuit signal: the first such pin creates it and later ones, also from other
            // blocks, find it.
            MM_SIG* sig = find_sig_by_name(name);
            connect(mm_pin(frag, output, i), sig ? sig : create_sig(parent));
        }
    };
    connect_pins(false);
    connect_pins(true);
    debug_once(said, "need to port create_frag() to Qdm\n");
    return frag;
}

MM_SIG* MM_CCT_NUGGET::create_sig(LN_SIGNAL* lnsig) {
    static bool said = false;
    KOR_MSG->issueDebug("create_sig(%s)\n", LNW::get_name(lnsig));
    // Only the name is carried over from the netlist signal; connections are made by the caller.
    MM_SIG* sig = create_sig(LNW::get_name(lnsig));
    debug_once(said, "need to port create_sig() to Qdm\n");
    return sig;
}

void MM_CCT_NUGGET::add_pinrefs(MM_PIN* pin, LN_MAPSIGNAL* mapsig) {
    static bool said = false;
    if (std::getenv("QDM_DBG"))
        debug_once(said, "need to port add_pinrefs() to Qdm\n");
    if (!mapsig)
        return;
    UT_BLIST_ITER* it = nullptr;
    LNW::create_conn_iter(mapsig, it);
    // The iterator must be given back with the map signal it was created for, so the loop has no
    // early exit.
    while (LN_CONN* conn = LNW::conn_iter_next(it)) {
        LN_BLOCK* logblk = LNW::get_block(conn);
        const unsigned short index = LNW::get_index(conn);
        LN_PIN* logpin = LNW::get_pin(logblk, index);
        // A reference is kept as plain numbers, the logical block's tag and the pin index, plus
        // the inversion flag. A logical pin that cannot be found counts as not inverted.
        get_nugget(pin)->add_pinref(static_cast<std::int32_t>(LNW::get_tag(logblk)), index,
                                    logpin ? LNW::get_mapinverted(logpin) : 0);
    }
    LNW::delete_conn_iter(mapsig, it);
}

// ---------------------------------------------------------------- free helpers

LN_MAPSIGNAL* create_mapsig(MM_SIG*, LN_BASEPHYSBLOCK* block, unsigned short i) {
    LN_PIN* pin = LNW::get_pin(block, i);
    // The pin must exist and must not have a map signal yet, so an existing one is never replaced
    // here.
    if (!pin || LNW::get_map_signal(pin))
        KOR_MSG->issueFatal(2, "map signal is bad.\n");
    // The copy gives the call a writable buffer, so the pin's own text is not handed out for
    // change.
    std::string name = LNW::get_name(pin);
    return LNW::create_map_signal(block, i, name.data());
}

MM_PIN* get_pinref_pin(MM_CCT* cct, LN_PIN* pin) {
    LN_SIGNAL* inner = LNW::get_child_signal(pin);
    LN_NETWORK* net = inner ? LNW::get_network(inner) : nullptr;
    MM_SIG* sig = net ? cct->find_sig_by_name(LNW::get_name(net)) : nullptr;
    MM_PIN* found = nullptr;
    if (sig) {
        // Seen from inside the block, an input pin feeds the network, so loads are tried first; an
        // output pin is fed by it, so drivers are tried first.
        const bool input = LNW::get_type(pin) == LN_PIN_INPUT;
        // The signal's first load (or driver) pin, else its first pin of the other side.
        found = mm_first(mm_pins(sig, !input));
        if (!found)
            found = mm_first(mm_pins(sig, input));
    }
    // A break at any step ends here: no child signal, no network, no circuit signal of that name,
    // or a signal without pins.
    if (!found)
        KOR_MSG->issueFatal(2, "trouble");
    return found;
}

// CONFUSED on the pin's map signal holds the name of another pin of the same block. No such
// property gives null, but a name that no pin bears is fatal.
LN_PIN* find_confused_pin(LN_BASEPHYSBLOCK* block, LN_PIN* pin) {
    LN_MAPSIGNAL* mapsig = LNW::get_map_signal(pin);
    const char* name = mapsig ? LNW::get_string_prop(mapsig, "CONFUSED") : nullptr;
    if (!name)
        return nullptr;
    for (unsigned short i = 0; i < LNW::get_pin_count(block); ++i)
        if (same_text(LNW::get_name(LNW::get_pin(block, i)), name))
            return LNW::get_pin(block, i);
    KOR_MSG->issueFatal(2, "trouble");
    return nullptr;
}

LN_PIN* find_split_pin(LN_DESIGN* design, LN_BASEPHYSBLOCK* block, LN_PIN* pin) {
    LN_SIGNAL* outer = LNW::get_parent_signal(pin);
    LN_NETWORK* net = outer ? LNW::get_network(outer) : nullptr;
    LN_PROPERTY* split = net ? LNW::find_prop(net, "SPLIT") : nullptr;
    if (!split)
        return nullptr;
    long tag = 0;
    // Here a SPLIT without a readable value is fatal, because the tag is needed to find the
    // partner network.
    if (!LNW::get_data(split, &tag))
        KOR_MSG->issueFatal(2, "SPLIT on network %s has no value.\n", LNW::get_name(net));
    LN_NETWORK* target = LNW::lnw_ln_find_net_tag(design, tag);
    for (unsigned short i = 0; i < LNW::get_pin_count(block); ++i) {
        LN_SIGNAL* sig = LNW::get_parent_signal(LNW::get_pin(block, i));
        // Without the test on target, a signal without a network would match a target that was not
        // found, as both are null.
        if (target && sig && LNW::get_network(sig) == target)
            return LNW::get_pin(block, i);
    }
    KOR_MSG->issueFatal(2, "trouble");
    return nullptr;
}

long get_split_tag(LN_NETWORK* net) {
    // This is the answer for a network without SPLIT, so it must not be used as a real tag.
    long tag = -1;
    if (LN_PROPERTY* split = LNW::find_prop(net, "SPLIT"))
        LNW::get_data(split, &tag);
    return tag;
}

void set_split_tag(LN_NETWORK* net, long tag) {
    LNW::replace_prop(net, "SPLIT", tag);
}

void merge_split(LN_BLOCK* block, long from, long to) {
    if (from == to)
        return;
    // Networks without SPLIT compare as -1, so from has to be a real tag if they are to stay
    // untouched. A network on several pins is rewritten once, since it no longer matches
    // afterwards.
    for (unsigned short i = 0; i < LNW::get_pin_count(block); ++i) {
        LN_SIGNAL* sig = LNW::get_parent_signal(LNW::get_pin(block, i));
        LN_NETWORK* net = sig ? LNW::get_network(sig) : nullptr;
        if (net && get_split_tag(net) == from)
            set_split_tag(net, to);
    }
}

void mapeqn_to_packeqn(const char* eqn, UT_STROBJ* out) {
    out->append("O=");
    for (const char* c = eqn; *c; ++c) {
        if (*c == '!')
            out->append('~');
        else if (*c == '<')
            out->append('I');
        else if (*c != '>')
            out->append(*c);
    }
}

void packeqn_to_mapeqn(const char* eqn, UT_STROBJ* out) {
    // Everything up to the first equals sign is dropped; a text without one is read whole.
    if (const char* equals = std::strchr(eqn, '='))
        eqn = equals + 1;
    for (const char* c = eqn; *c; ++c) {
        if (*c == '~') {
            out->append('!');
        } else if (*c == 'I') {
            out->append('<');
            while (std::isdigit(static_cast<unsigned char>(c[1])))
                out->append(*++c);
            out->append('>');
        } else {
            out->append(*c);
        }
    }
}
