// The physical export: the driver that writes the circuit as the physical view beside
// the logical one, and its modular-design steps: pseudo logic on the active module's
// port nets, the trim of protected signals without pins, and the module properties
// of the physical view.
#include "basmmlnm.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "basmmanno.h"
#include "basmmcct.h"
#include "basmmfactory.h"
#include "basmmfrag.h"
#include "basmmfragnug.h"
#include "basmmlnwrap.h"
#include "basmmlut.h"
#include "basmmmodel.h"
#include "basmmmodular.h"
#include "basmmnug.h"
#include "basmmpin.h"
#include "basmmpinnug.h"
#include "basmmruler.h"
#include "basmmsig.h"
#include "basmmsignug.h"
#include "basmmtmgr.h"
#include "basmmwalk.h"
#include "basmmxref.h"
#include "port/port_env.h"
#include "port/port_file.h"
#include "port/port_msg.h"
#include "qdh/qdh_mapcorr.h"
#include "qdh/qdh_modular.h"
#include "qdh/qdh_prim.h"
#include "qdh/qdh_tagmgr.h"
#include "ut/ut_str.h"

static const char KOR_UNIT[] = "basmmlnm";
// The export also passes this revision to the database constructor when the circuit has no
// database of its own and a new one must be opened.
static const char KOR_UNIT_REVISION[] = "1.1";
static Port_MsgDispatcherInit basmmlnm_msg_init;

// Set by the export from the logical view before the pseudo logic runs.
static bool has_active_module = false;
// When this and has_active_module are both false, the MODULE_LIST writer and the cell type writer
// return at once, so a design without modules gets neither property.
static bool has_pims = false;

// ---- pseudo-logic switches: read at every pass, each only ever moves away from its default
static bool ignore_in_port_locs = false;
static bool ignore_out_port_locs = false;
static bool ignore_tbuf_port_locs = false;
static bool ignore_in_port_loc_conflicts = false;
// While this holds, a net that needs a pseudo tbuf gets an error message instead. add_pseudo_tbuf
// is reached only once VOR_MAP_PASS_PSEUDO_TBUFS has turned it off.
static bool error_on_pseudo_tbufs = true;
static bool no_pseudo_tbufs = false;
static bool no_pseudo_drivers = false;
static bool no_pseudo_loads = false;
static bool no_tbuf_pseudo_loads = false;
// On, the pseudo flops share the one signal GLOBAL_PSEUDO/CLK. Off, each flop gets a clock signal
// named after its own frag.
static bool global_pseudo_clk = true;
static bool ignore_context_loads = false;
static bool ignore_pad_loads = false;
// The two shape switches start from opposite choices: by default a pseudo driver is a flop and a
// pseudo load is a look-up table, and each switch selects the other shape.
static bool pseudo_driver_buf = false;
static bool pseudo_load_flop = false;
// Off, two output ports of the module on one net are an error and the net gets no pseudo load. On,
// each port gets a load of its own with the port's name in the frag name.
static bool multi_out_ports = false;
static bool multi_tbuf_ports = false;

// Only the presence of a variable counts, so a value of "0" acts like any other. The switches are
// static and are not restored here, so one that an earlier pass moved stays moved even if its
// variable has since been unset.
static void module_pseudo_options() {
    static const struct {
        const char* var;
        bool* flag;
        // The value the flag takes when its variable is present. It is false for the two flags
        // that start out true, error_on_pseudo_tbufs and global_pseudo_clk.
        bool when_set;
    } switches[] = {
        {"VOR_MAP_IGNORE_IN_PORT_LOCS", &ignore_in_port_locs, true},
        {"VOR_MAP_IGNORE_OUT_PORT_LOCS", &ignore_out_port_locs, true},
        {"VOR_MAP_IGNORE_TBUF_PORT_LOCS", &ignore_tbuf_port_locs, true},
        {"VOR_MAP_IGNORE_IN_PORT_LOC_CONFLICTS", &ignore_in_port_loc_conflicts, true},
        {"VOR_MAP_PASS_PSEUDO_TBUFS", &error_on_pseudo_tbufs, false},
        {"VOR_MAP_NO_PSEUDO_TBUFS", &no_pseudo_tbufs, true},
        {"VOR_MAP_NO_PSEUDO_DRIVERS", &no_pseudo_drivers, true},
        {"VOR_MAP_NO_PSEUDO_LOADS", &no_pseudo_loads, true},
        {"VOR_MAP_NO_TBUF_PSEUDO_LOADS", &no_tbuf_pseudo_loads, true},
        {"VOR_MAP_NO_GLOBAL_PSEUDO_CLK", &global_pseudo_clk, false},
        {"VOR_MAP_IGNORE_CONTEXT_LOADS", &ignore_context_loads, true},
        {"VOR_MAP_IGNORE_PAD_LOADS", &ignore_pad_loads, true},
        {"VOR_MAP_PSEUDO_DRIVER_BUF", &pseudo_driver_buf, true},
        {"VOR_MAP_PSEUDO_LOAD_FLOP", &pseudo_load_flop, true},
        {"VOR_MAP_ALLOW_MULTI_OUT_PORTS", &multi_out_ports, true},
        {"VOR_MAP_MULTI_TBUF_PORTS", &multi_tbuf_ports, true},
    };
    for (const auto& s : switches)
        if (Port_Env::GetEnv(s.var))
            *s.flag = s.when_set;
}

// Both flags are cleared before the view is tested, so a design without the view cannot inherit
// the answers of a previous one. The readers are the writers of MODULE_LIST and of the cell types,
// so this must run before they do.
void read_module_state(Qdm_View* mapexp) {
    has_active_module = false;
    has_pims = false;
    if (!mapexp)
        return;
    Qdh_ModularDesign design(mapexp, 0);
    has_active_module = design.HasActiveModule();
    has_pims = design.GetDesignState() == 3;
}

// ---- helpers

// The logical network of a port net of the active module (it carries QMODULE_TAG).
static Qdm_Network* port_network(MM_SIG* sig) {
    Qdh_PrimNetwork* lndnet = sig->get_lndnet();
    // Null stands both for a signal without a logical network and for a network that is not a port
    // net, so callers need a single test.
    Qdm_Network* net = lndnet ? lndnet->GetNativeQdmNetwork() : nullptr;
    return net && net->GetPropertyByName("QMODULE_TAG") ? net : nullptr;
}

// The logical block whose tag the port net carries; null when there is none.
static Qdm_Block* module_block(MM_CCT_NUGGET* nugget, Qdm_Network* net) {
    // The net must carry QMODULE_TAG, because the property is used below without a null test.
    // Callers meet this by taking the net from port_network.
    if (!nugget->get_lnd())
        KOR_MSG->issueFatal(2, "can't find lnd");
    const Qdm_Property* tag = net->GetPropertyByName("QMODULE_TAG");
    Qdh_TagManager* tagmgr = Kl_MAPEXP_tagmgr::Instance()->get_tagmgr();
    // A tag of another type, or no tag manager, counts as no module. The pseudo-logic pass then
    // leaves the net without pseudo logic.
    if (tag->GetPropertyType() != Qdm_Property::QDM_PROPERTY_INT32 || !tagmgr)
        return nullptr;
    // The property stores the tag as a signed 32-bit integer while the manager looks tags up as
    // unsigned, hence the cast.
    return tagmgr->FindBlock(static_cast<unsigned>(tag->GetInt32Value()));
}

// The text of a string property; null when absent or of another kind.
static const char* string_prop(const Qdm_PropertyHolder* obj, const char* name) {
    const Qdm_Property* prop = obj->GetPropertyByName(name);
    // The type is tested before the text is read, so a LOC stored as a number, for example, counts
    // as no LOC at all.
    return prop && prop->GetPropertyType() == Qdm_Property::QDM_PROPERTY_STRING
               ? prop->GetStringValue()
               : nullptr;
}

// A property of the same name goes first; a null value makes a presence property.
static void replace_prop(Qdm_PropertyHolder* obj, const char* name, const char* value) {
    if (Qdm_Property* old = obj->GetPropertyByName(name))
        obj->RemoveProperty(old);
    if (value)
        Qdm_Property::NewPropertyString(name, value, obj, true, true);
    else
        Qdm_Property::NewPropertyBool(name, obj, true, true);
}

// LOC texts are compared this way too, so "r1c1" and "R1C1" agree and raise no conflict.
static bool same_text_nocase(const char* a, const char* b) {
    return UT_STR::ICompare(a, b) == 0;
}

// ---- the pseudo-logic pass

namespace {

// The ports of module blocks on logical networks: per module block, each network's
// pins in pin order, gathered once per pass when the block is first asked about.
class MODULE_PORTS {
public:
    // The index is keyed by surviving networks and compared by pointer, so the network passed in
    // must be the survivor to be found.
    std::vector<Qdm_Pin*> get_in_ports(Qdm_Block* m, Qdm_Network* net) {
        return select(m, net, true);
    }
    // Output, bidirectional and undirected pins.
    std::vector<Qdm_Pin*> get_out_ports(Qdm_Block* m, Qdm_Network* net) {
        return select(m, net, false);
    }
    std::size_t get_num_in_ports(Qdm_Block* m, Qdm_Network* net) {
        return get_in_ports(m, net).size();
    }
    std::size_t get_num_out_ports(Qdm_Block* m, Qdm_Network* net) {
        return get_out_ports(m, net).size();
    }

private:
    using BY_NET = std::unordered_map<const Qdm_Network*, std::vector<Qdm_Pin*>>;

    // Splits one network's pins by direction. With an input, an output and a bidirectional pin on
    // the network, the input list has one entry and the other list has two.
    std::vector<Qdm_Pin*> select(Qdm_Block* m, Qdm_Network* net, bool inputs) {
        std::vector<Qdm_Pin*> ports;
        const BY_NET& by_net = get_by_net(m);
        auto found = by_net.find(net);
        // A network that none of the block's pins touch has no entry, and the result is then an
        // empty list, not an error.
        if (found != by_net.end())
            for (Qdm_Pin* pin : found->second)
                if ((pin->GetDirection() == Qdm_Pin::PIN_INPUT) == inputs)
                    ports.push_back(pin);
        return ports;
    }
    // Inserts an empty index for the block and fills it only if the insertion was new, so a block
    // without connected pins is not scanned again either. The index is never refreshed: the
    // module's pins and the merging of their networks must not change while the pass runs.
    const BY_NET& get_by_net(Qdm_Block* m) {
        auto [it, fresh] = blocks_.try_emplace(m);
        // Pins without an outer signal are left out. The others are filed under the survivor of
        // their network, so pins whose networks have been merged end up in one list.
        if (fresh)
            for (Qdm_Pin* pin : m->pins())
                if (Qdm_Signal* outer = pin->GetSignal())
                    it->second[outer->GetNetwork()->survivor()].push_back(pin);
        // The reference stays valid when other blocks are added later, because an unordered_map
        // does not move its elements on a rehash.
        return it->second;
    }

    std::unordered_map<const Qdm_Block*, BY_NET> blocks_;
};

// One object serves one run, and its sweeps share the port index, which fills up as blocks are
// asked about. The circuit nugget is borrowed, not owned, and must outlive the pass.
class PSEUDO_PASS {
public:
    explicit PSEUDO_PASS(MM_CCT_NUGGET* nugget) : nugget_(nugget) {}
    void run();

private:
    void trim_orphan_sig(MM_SIG* s);
    void add_pseudo_logic(MM_SIG* s);
    void do_out_port(MM_SIG* s, Qdm_Block* m, Qdm_Network* net);
    void do_tbuf_port(MM_SIG* s, Qdm_Block* m, Qdm_Network* net);
    void do_in_port(MM_SIG* s, Qdm_Block* m, Qdm_Network* net);
    void add_pseudo_load(MM_SIG* s, Qdm_Pin* port, bool multi);
    void add_pseudo_tbuf_loc(MM_SIG* s, const char* loc);
    void add_pseudo_driver(MM_SIG* s, const char* loc);
    const char* unique_tbuf_port_loc(Qdm_Block* m, Qdm_Network* net);

    MM_FRAG* add_pseudo_driver_flop(MM_SIG* s, const char* name);
    MM_FRAG* add_pseudo_driver_buf(MM_SIG* s, const char* name);
    MM_FRAG* add_pseudo_load_buf(MM_SIG* s, const char* name);
    MM_FRAG* add_pseudo_load_flop(MM_SIG* s, const char* name);
    MM_FRAG* add_pseudo_tbuf(MM_SIG* s, const char* name);
    MM_FRAG* add_pseudo_frag(const char* model, const char* name);
    MM_SIG* add_pseudo_sig(const char* base, const char* suffix);
    MM_SIG* get_clock_sig(const char* name);
    void connect(MM_PIN* pin, MM_SIG* s) { nugget_->connect(pin, s); }
    void add_loc(MM_FRAG* frag, const char* loc);

    void move_tsrefs_to_pseudo_logic(MM_SIG* s);
    void copy_port_tsrefs(MM_SIG* s, MM_PIN* pin);

    MM_CCT_NUGGET* nugget_;
    MODULE_PORTS ports_;
};

} // namespace

static bool is_port_tsref(const MM_TSREF* ref) {
    return ref->isPortRef();
}

// The pin already holds a reference of the same timing object.
static bool has_identical_tsref(MM_PIN_NUGGET* pin, const MM_TSREF* ref) {
    // Owners are compared, not the references themselves: a copy made for a pin is a different
    // object from its original, so comparing pointers would miss it and the pin would collect
    // duplicates.
    return mm_any(mm_tsrefs(pin),
                  [ref](MM_TSREF* held) { return held->getOwner() == ref->getOwner(); });
}

// The signal's port timing references, in list order.
static std::vector<MM_TSREF*> get_port_tsrefs(MM_SIG_NUGGET* sig) {
    // The result is a separate vector, which lets move_tsrefs_to_pseudo_logic trim references from
    // the signal while it walks them.
    return mm_collect_if(mm_tsrefs(sig), is_port_tsref);
}

// The driver pins (or load pins) of the signal whose frag is pseudo logic.
static std::vector<MM_PIN*> get_pseudo_pins(MM_SIG* s, bool drivers) {
    return mm_collect_if(mm_pins(s, drivers),
                         [](MM_PIN* pin) { return pin->get_frag()->is_pseudo() != 0; });
}

// The entry point for the whole circuit. The method of the same name in PSEUDO_PASS handles a
// single signal.
void add_pseudo_logic(MM_CCT_NUGGET* nugget) {
    PSEUDO_PASS(nugget).run();
}

void PSEUDO_PASS::run() {
    module_pseudo_options();
    // The order of the three sweeps matters. Orphans go first, then pseudo logic is built, and
    // only then can timing references move, since they need the pseudo pins of the second sweep.
    // The first two sweeps remove from and add to the signals of the circuit being walked.
    MM_CCT* cct = nugget_->get_cct();
    for (MM_SIG* s : mm_sigs(cct))
        trim_orphan_sig(s);
    for (MM_SIG* s : mm_sigs(cct))
        add_pseudo_logic(s);
    for (MM_SIG* s : mm_sigs(cct))
        move_tsrefs_to_pseudo_logic(s);
}

// A protected signal that lost all its pins goes, unless it is a port net of the active
// module; a logical network it leaves unrepresented is marked CLIPPED. A signal that only
// a user map's phantom pins touch stays: the phantom still holds it (its pins would point
// at a freed signal), and the map's function is written across it.
void PSEUDO_PASS::trim_orphan_sig(MM_SIG* s) {
    // A signal goes only if it is protected and its driver, load and phantom counts are all zero.
    // One remaining connection of any of these kinds keeps it.
    if (!s->no_clip() || s->get_num_drive_pins() != 0 || s->get_num_load_pins() != 0 ||
        s->get_num_phantom_connections() != 0)
        return;
    if (port_network(s))
        return;
    Qdh_PrimNetwork* lndnet = s->get_lndnet();
    Qdm_Network* net = lndnet ? lndnet->GetNativeQdmNetwork() : nullptr;
    // Only a redundant signal or one stuck at Z marks its network; one held at 0 or 1 is removed
    // without the mark. A network carrying IMPLIED_NOT_CLIPPED is left unmarked too.
    if ((s->is_redundant() || s->is_stuck_at_Z()) && net &&
        !net->GetPropertyByName("IMPLIED_NOT_CLIPPED"))
        Qdm_Property::NewPropertyBool("CLIPPED", net, true, true);
    // The annotation's logical blocks move to the removed annotation before the signal goes, so
    // write_trashcans can still account for them. Unlike merge_bufinv_annos, this does not depend
    // on the checkpoint variable.
    MM_ANNO* anno = s->get_anno();
    if (anno && same_text_nocase(anno->get_type(), "BUFINV"))
        nugget_->merge_anno(anno, nugget_->get_annos()->get_removed_anno());
    nugget_->remove_sig(s);
}

void PSEUDO_PASS::add_pseudo_logic(MM_SIG* s) {
    Qdm_Network* net = port_network(s);
    if (!net)
        return;
    Qdm_Block* m = module_block(nugget_, net);
    if (!m)
        return;
    // A net with a tbuf in the module takes the tbuf path instead of the plain output path,
    // because it may need a pseudo tbuf as well as a pseudo load.
    if (has_module_tbuf(s))
        do_tbuf_port(s, m, net);
    else
        do_out_port(s, m, net);
    // This comes last because it looks at the net's drivers: a pseudo tbuf attached by the step
    // above already counts as one, and the net then gets no pseudo driver.
    do_in_port(s, m, net);
}

void PSEUDO_PASS::do_out_port(MM_SIG* s, Qdm_Block* m, Qdm_Network* net) {
    std::vector<Qdm_Pin*> ports = ports_.get_out_ports(m, net);
    // With one port the load on net "n" is named "n/PSEUDO_LOAD". With ports "a" and "b", and
    // several ports allowed, the names are "n/PSEUDO_LOAD/a" and "n/PSEUDO_LOAD/b". No port means
    // no load.
    bool multi = ports.size() > 1;
    if (multi && multi_out_ports) {
        KOR_MSG->issueWarning(
            "Module %s contains multiple output ports connected to signal %s\nThis is a "
            "dangerous practice for modular design. It leads to the aliasing of top-level "
            "signals which may interfere with guiding during the final assembly of the design.\n",
            m->GetName(), s->get_name());
    } else if (multi) {
        // The old variable enables nothing. It only adds a warning that names its replacement, and
        // the error below is issued either way.
        if (Port_Env::GetEnv("VOR_MAP_MULTI_OUT_PORTS"))
            KOR_MSG->issueWarning(
                "The environment variable VOR_MAP_MULTI_OUT_PORTS  is no longer supported. It "
                "has been replaced by  VOR_MAP_ALLOW_MULTI_OUT_PORTS. This environment variable "
                "should be used with extreme caution. It leads to the aliasing of top-level "
                "signals which may interfere with guiding during the final assembly of the "
                "design.\n");
        KOR_MSG->issueError(
            "Module %s contains multiple output ports connected to signal %s\nThis is not "
            "allowed in modular design. Consolidate the ports into one port during the Initial "
            "Budgeting Phase. Or, if you are working with an incomplete modular design, use one "
            "of the following methods to ensure a unique signal drives each output port:\n  - "
            "Add buffers\n  - Replicate logic\nThe modular design chapter of the user guide "
            "tells more.\n",
            m->GetName(), s->get_name());
        return;
    }
    for (Qdm_Pin* port : ports)
        add_pseudo_load(s, port, multi);
}

// The port is null when the call comes from the tbuf path. A null port requires multi to be false,
// since the port's name is read to build the suffix.
void PSEUDO_PASS::add_pseudo_load(MM_SIG* s, Qdm_Pin* port, bool multi) {
    if (no_pseudo_loads) {
        KOR_MSG->issueWarning(
            "VOR_MAP_NO_PSEUDO_LOADS is set, not adding pseudo-load to signal %s\n", s->get_name());
        return;
    }
    // A load outside the module, or a pad, already gives the net a reader, so a pseudo load is not
    // needed. Each of the two tests has its own switch that turns it off.
    if (!ignore_context_loads && has_non_module_load(s))
        return;
    if (!ignore_pad_loads && s->has_pad_load())
        return;
    // The name must be new to the circuit, because add_pseudo_frag stops the export when a frag
    // already holds it. The port suffix keeps several loads on one net apart.
    std::string name = std::string(s->get_name()) + "/PSEUDO_LOAD";
    if (multi)
        name += std::string("/") + port->GetName();
    MM_FRAG* frag = pseudo_load_flop ? add_pseudo_load_flop(s, name.c_str())
                                     : add_pseudo_load_buf(s, name.c_str());
    const char* loc = port ? string_prop(port, "LOC") : nullptr;
    // The warning appears only when there is a LOC to drop. The load itself stays in either case,
    // just without a placement.
    if (loc && ignore_out_port_locs) {
        KOR_MSG->issueWarning("VOR_MAP_IGNORE_OUT_PORT_LOCS, ignoring LOC on port %s\n",
                              port->GetName());
        loc = nullptr;
    }
    add_loc(frag, loc);
}

void PSEUDO_PASS::do_tbuf_port(MM_SIG* s, Qdm_Block* m, Qdm_Network* net) {
    std::size_t n = ports_.get_num_out_ports(m, net);
    // Without a port to stand for, the net gets neither a pseudo tbuf nor a pseudo load, and the
    // export goes on.
    if (n == 0) {
        KOR_MSG->issueWarning(
            "signal %s has module TBUF, but couldn't find module OUT/TRI/BI port\n", s->get_name());
        return;
    }
    if (n > 1 && !multi_tbuf_ports) {
        KOR_MSG->issueError("multiple tbuf ports connected to signal %s\n to circumvent this error "
                            "set the environment variable VOR_MAP_MULTI_TBUF_PORTS\n",
                            s->get_name());
        return;
    }
    if (n > 1)
        KOR_MSG->issueWarning("multiple tbuf ports connected to signal %s\n", s->get_name());
    // One pseudo tbuf serves the net however many ports it has, so their LOCs must first be
    // reduced to one. The load below is given no port and therefore has no LOC and no port suffix.
    add_pseudo_tbuf_loc(s, unique_tbuf_port_loc(m, net));
    if (!no_tbuf_pseudo_loads)
        add_pseudo_load(s, nullptr, false);
}

// The LOC that every output port on the network carrying one agrees on; null for none.
const char* PSEUDO_PASS::unique_tbuf_port_loc(Qdm_Block* m, Qdm_Network* net) {
    const char* loc = nullptr;
    for (Qdm_Pin* port : ports_.get_out_ports(m, net)) {
        const char* port_loc = string_prop(port, "LOC");
        if (!port_loc)
            continue;
        // Ports without a LOC do not take part. LOCs "A" and "a" agree and the later spelling,
        // "a", is returned; a further "B" drops them all and gives null.
        if (loc && !same_text_nocase(loc, port_loc)) {
            KOR_MSG->issueWarning(
                "port net %s has tbuf ports with different LOCs, ignoring all LOCs\n",
                net->GetName());
            return nullptr;
        }
        loc = port_loc;
    }
    return loc;
}

void PSEUDO_PASS::add_pseudo_tbuf_loc(MM_SIG* s, const char* loc) {
    if (no_pseudo_tbufs) {
        KOR_MSG->issueWarning(
            "VOR_MAP_NO_PSEUDO_TBUFS is set, not adding pseudo-tbuf to signal %s\n", s->get_name());
        return;
    }
    // A tbuf in the context or a pad load makes the pseudo tbuf unnecessary. This is tested before
    // the error below, so nets that already satisfy the rule do not raise it.
    if (has_context_tbuf(s) || (!ignore_pad_loads && s->has_pad_load()))
        return;
    if (error_on_pseudo_tbufs) {
        KOR_MSG->issueError("Create a dummy tbuf in the context connected to signal %s with a "
                            "location constraint to a single site.\n",
                            s->get_name());
        return;
    }
    MM_FRAG* frag = add_pseudo_tbuf(s, (std::string(s->get_name()) + "/PSEUDO_TBUF").c_str());
    if (loc && ignore_tbuf_port_locs) {
        KOR_MSG->issueWarning("VOR_MAP_IGNORE_TBUF_PORT_LOCS is set, ignoring LOCs on tbuf ports "
                              "connected to signal %s\n",
                              s->get_name());
        loc = nullptr;
    }
    add_loc(frag, loc);
}

void PSEUDO_PASS::do_in_port(MM_SIG* s, Qdm_Block* m, Qdm_Network* net) {
    std::vector<Qdm_Pin*> ports = ports_.get_in_ports(m, net);
    // An input port on a net that is already driven needs nothing. A driver outside the module is
    // the ordinary case and passes silently; only one inside the module is reported.
    if (!ports.empty() && s->get_num_drive_pins() != 0) {
        if (has_module_driver(s))
            KOR_MSG->issueWarning(
                "port net %s has driver within module, can't add pseudo-driver for in ports\n",
                s->get_name());
        return;
    }
    // If the module has no input port on the net, the loop does nothing and add_pseudo_driver is
    // still called without a LOC. An undriven port net can therefore get a driver even when it
    // only has output ports.
    const char* loc = nullptr;
    for (Qdm_Pin* port : ports) {
        const char* port_loc = string_prop(port, "LOC");
        if (!port_loc)
            continue;
        if (!loc) {
            loc = port_loc;
            continue;
        }
        if (same_text_nocase(loc, port_loc))
            continue;
        // On a conflict neither LOC is kept. A constant signal passes silently, other signals give
        // an error, and with the switch set they give a warning.
        loc = nullptr;
        if (s->is_stuck_at_0() || s->is_stuck_at_1())
            break;
        if (!ignore_in_port_loc_conflicts) {
            KOR_MSG->issueError("Input ports connected to signal %s have conflicting LOCs.\n To "
                                "circumvent this error set the environment variable "
                                "VOR_MAP_IGNORE_IN_PORT_LOC_CONFLICTS\n",
                                s->get_name());
            // Returning here leaves the net without a pseudo driver, while the two breaks of this
            // loop go on to make one without a LOC.
            return;
        }
        KOR_MSG->issueWarning("VOR_MAP_IGNORE_IN_PORT_LOC_CONFLICTS is set, ignoring conflicting "
                              "LOCs on input ports connected to signal %s\n",
                              s->get_name());
        break;
    }
    add_pseudo_driver(s, loc);
}

void PSEUDO_PASS::add_pseudo_driver(MM_SIG* s, const char* loc) {
    if (no_pseudo_drivers) {
        KOR_MSG->issueWarning(
            "VOR_MAP_NO_PSEUDO_DRIVERS is set, not adding pseudo-driver to signal %s\n",
            s->get_name());
        return;
    }
    // A net gets a pseudo driver only if nothing drives it, and a pseudo tbuf added earlier for
    // the same net counts.
    if (s->get_num_drive_pins() != 0)
        return;
    std::string name = std::string(s->get_name()) + "/PSEUDO_DRIVER";
    MM_FRAG* frag = pseudo_driver_buf ? add_pseudo_driver_buf(s, name.c_str())
                                      : add_pseudo_driver_flop(s, name.c_str());
    if (loc && ignore_in_port_locs) {
        KOR_MSG->issueWarning("VOR_MAP_IGNORE_IN_PORT_LOCS is set, ignoring LOCs on input ports "
                              "connected to signal %s\n",
                              s->get_name());
        loc = nullptr;
    }
    add_loc(frag, loc);
}

// A null LOC is a normal argument and leaves the frag unconstrained, so callers drop a LOC simply
// by passing null.
void PSEUDO_PASS::add_loc(MM_FRAG* frag, const char* loc) {
    if (loc)
        nugget_->get_factory()->add_loc_constraint(nugget_, frag, loc);
}

// ---- pseudo frags and signals

// A model pin by name, in any case; a model without it cannot serve as pseudo logic.
static MM_PIN* model_pin(MM_FRAG* frag, const char* name, bool output) {
    MM_PIN* pin = output ? frag->find_out_pin_by_name(name) : frag->find_in_pin_by_name(name);
    // Callers pass the result straight to connect, so they rely on a missing pin ending the run
    // here.
    if (!pin)
        KOR_MSG->issueFatal(2, "missing model\n");
    return pin;
}

// For net "n" the frag is "n/PSEUDO_DRIVER", its D input reads the new signal "n/PSEUDO_DRIVER/D"
// and its Q output drives "n". Pins of the model other than D, CLK and Q are not connected here.
MM_FRAG* PSEUDO_PASS::add_pseudo_driver_flop(MM_SIG* s, const char* name) {
    MM_FRAG* frag = add_pseudo_frag("FDCPE_I0", name);
    connect(model_pin(frag, "D", false), add_pseudo_sig(name, "D"));
    connect(model_pin(frag, "CLK", false), get_clock_sig(name));
    connect(model_pin(frag, "Q", true), s);
    return frag;
}

MM_FRAG* PSEUDO_PASS::add_pseudo_driver_buf(MM_SIG* s, const char* name) {
    MM_FRAG* frag = add_pseudo_frag(nullptr, name);
    // Without a suffix the signal takes the same name as the frag. That is no clash: both use one
    // cross reference, which keeps its frag and its signal separately, and each is checked on its
    // own.
    connect(frag->get_in_pin_by_count(0), add_pseudo_sig(name, nullptr));
    connect(frag->get_out_pin_by_count(0), s);
    return frag;
}

// The mirror image of the driver buffer: the port net feeds the input, and the output goes to a
// new signal that nothing reads.
MM_FRAG* PSEUDO_PASS::add_pseudo_load_buf(MM_SIG* s, const char* name) {
    MM_FRAG* frag = add_pseudo_frag(nullptr, name);
    connect(frag->get_in_pin_by_count(0), s);
    connect(frag->get_out_pin_by_count(0), add_pseudo_sig(name, nullptr));
    return frag;
}

// The mirror image of the driver flop: the port net feeds D, and Q drives a new signal of its own.
// The clock comes from the same choice as for drivers.
MM_FRAG* PSEUDO_PASS::add_pseudo_load_flop(MM_SIG* s, const char* name) {
    MM_FRAG* frag = add_pseudo_frag("FDCPE_I0", name);
    connect(model_pin(frag, "D", false), s);
    connect(model_pin(frag, "CLK", false), get_clock_sig(name));
    connect(model_pin(frag, "Q", true), add_pseudo_sig(name, "Q"));
    return frag;
}

MM_FRAG* PSEUDO_PASS::add_pseudo_tbuf(MM_SIG* s, const char* name) {
    MM_FRAG* frag = add_pseudo_frag("TBUF_W1", name);
    connect(model_pin(frag, "I", false), add_pseudo_sig(name, "I"));
    connect(model_pin(frag, "E", false), add_pseudo_sig(name, "E"));
    // The output joins the net without a test for existing drivers, since this frag is meant for
    // nets that a tbuf in the module already drives.
    connect(model_pin(frag, "O", true), s);
    return frag;
}

// The shared pseudo clock, or one of the frag's own.
MM_SIG* PSEUDO_PASS::get_clock_sig(const char* name) {
    // add_pseudo_sig recognises the shared clock by the joined text "GLOBAL_PSEUDO/CLK". Changing
    // either part here without changing it there would make the second flop end the run with a
    // name clash.
    return global_pseudo_clk ? add_pseudo_sig("GLOBAL_PSEUDO", "CLK") : add_pseudo_sig(name, "CLK");
}

// A frag of the model (null: a one-input look-up table passing its input through), named,
// tagged and annotated without a logical block, which makes it pseudo logic.
MM_FRAG* PSEUDO_PASS::add_pseudo_frag(const char* model, const char* name) {
    MM_FRAG_NUGGET* frag_nugget = nullptr;
    if (model) {
        MM_MODEL* found = MM_MODEL::find_model(model);
        if (!found)
            KOR_MSG->issueFatal(2, "missing model\n");
        frag_nugget = new MM_RULE_NUGGET(found);
    } else {
        frag_nugget = new MM_LUT_NUGGET(1, "<0>");
    }
    MM_FRAG* frag = nugget_->create_frag(frag_nugget);
    // One above the highest tag in use, so the new frag cannot collide with an existing one. The
    // tag and the name are both set before the frag joins the circuit.
    nugget_->set_frag_tag(frag, nugget_->get_max_frag_tag() + 1);
    MM_XREF* xref = nugget_->get_xref_cache()->find_create_xref(name);
    // A frag already bearing the name ends the run, because a cross reference leads to a single
    // frag and sharing it would lose one of the two.
    if (xref->get_frag())
        KOR_MSG->issueFatal(2, "pseudo frag name already in use");
    nugget_->get_nugget(frag)->set_xref(xref);
    nugget_->add_frag(frag);
    // The annotation has to be set on the frag and also added to the circuit's list. Without the
    // first, the frag would be written as an unannotated one; without the second, write_annos
    // would not reach it.
    auto* anno = new MM_ANNO(frag, nullptr);
    nugget_->get_nugget(frag)->set_anno(anno);
    nugget_->add_anno(anno);
    return frag;
}

// A new protected signal named base or base/suffix; the shared clock is made once.
MM_SIG* PSEUDO_PASS::add_pseudo_sig(const char* base, const char* suffix) {
    std::string name = suffix ? std::string(base) + "/" + suffix : std::string(base);
    MM_XREF* xref = nugget_->get_xref_cache()->find_create_xref(name.c_str());
    // Every pseudo flop after the first finds the shared clock here and gets it back. Any other
    // name that already has a signal is a clash and ends the run.
    if (MM_SIG* held = xref->get_sig()) {
        if (name != "GLOBAL_PSEUDO/CLK")
            KOR_MSG->issueFatal(2, "pseudo sig %s already in use", name.c_str());
        return held;
    }
    MM_SIG* sig = nugget_->create_sig(nugget_->get_max_sig_tag() + 1, xref);
    nugget_->add_sig(sig);
    // Pseudo signals lack either a driver or a load, so they would look like candidates for
    // merging or clipping. Both marks keep them in place until they are written.
    sig->set_no_merge();
    nugget_->get_cct()->set_no_clip(sig);
    return sig;
}

// ---- port timing references

// The port net's port timing references move onto its pseudo loads (when the module has
// an output port on it), else onto its pseudo drivers; they leave the net either way.
void PSEUDO_PASS::move_tsrefs_to_pseudo_logic(MM_SIG* s) {
    Qdm_Network* net = port_network(s);
    MM_SIG_NUGGET* sig_nugget = nugget_->get_nugget(s);
    // A signal that is not a port net gives an empty list and returns below, so its port
    // references stay where they are.
    std::vector<MM_TSREF*> refs = net ? get_port_tsrefs(sig_nugget) : std::vector<MM_TSREF*>();
    if (refs.empty())
        return;
    Qdm_Block* m = module_block(nugget_, net);
    std::vector<MM_PIN*> pins;
    if (m && ports_.get_num_out_ports(m, net) != 0)
        pins = get_pseudo_pins(s, false);
    // This fallback covers a net without output ports as well as one whose output port got no
    // pseudo load, for instance because a pad already reads it.
    if (pins.empty())
        pins = get_pseudo_pins(s, true);
    // All copies are made before anything is trimmed, because copy_port_tsrefs reads the signal's
    // list again for each pin. With three references and two pseudo loads, up to six copies are
    // made and then the three originals go.
    for (MM_PIN* pin : pins)
        copy_port_tsrefs(s, pin);
    for (MM_TSREF* ref : refs) {
        // The warning is repeated for each reference that is lost, not given once per net.
        if (pins.empty())
            KOR_MSG->issueWarning(
                "no pseudo-logic connected to port net %s, TPSYNCs being ignored\n", s->get_name());
        sig_nugget->trim_tsref(ref);
    }
}

void PSEUDO_PASS::copy_port_tsrefs(MM_SIG* s, MM_PIN* pin) {
    MM_PIN_NUGGET* pin_nugget = nugget_->get_nugget(pin);
    // A reference is skipped when the pin already holds one of the same owner. copyTo may also
    // return null, and then nothing is added for that reference.
    for (MM_TSREF* ref : get_port_tsrefs(nugget_->get_nugget(s)))
        if (!has_identical_tsref(pin_nugget, ref))
            if (MM_TSREF* copy = ref->copyTo(pin))
                pin_nugget->add_tsref(copy);
}

// ---- module properties of the physical view

void add_qmodule_porttype_prop(MM_SIG* sig, Qdm_Network* net) {
    if (!port_network(sig))
        return;
    const char* type = nullptr;
    // The order of the tests decides. A tbuf comes first and becomes PORT_BI if the module also
    // reads the net; after that a driver gives PORT_OUT even when the module has loads too.
    // PORT_IN is left for nets the module only reads.
    if (has_module_tbuf(sig))
        type = has_module_load(sig) ? "PORT_BI" : "PORT_TRI";
    else if (has_module_driver(sig))
        type = "PORT_OUT";
    else if (has_module_load(sig))
        type = "PORT_IN";
    // With no tbuf, driver or load in the module, no property is written. That is expected for a
    // constant net and is reported for any other.
    if (type)
        replace_prop(net, "QMODULE_PORTTYPE", type);
    else if (!sig->is_stuck_at_0() && !sig->is_stuck_at_1())
        KOR_MSG->issueWarning("bad port net PORTTYPE, sig %s\n", sig->get_name());
}

void add_inactive_port_net_prop(MM_SIG* sig, Qdm_Network* net) {
    Qdh_PrimNetwork* lndnet = sig->get_lndnet();
    if (lndnet && lndnet->GetNativeQdmNetwork()->GetPropertyByName("INACTIVE_PORT_NET"))
        replace_prop(net, "INACTIVE_PORT_NET", nullptr);
}

// Names are compared with case, unlike the type and LOC texts in this file. A network without the
// list simply gives false.
static bool has_module_name_prop(Qdm_Network* net, const char* name) {
    const Qdm_Property* list = net->GetPropertyByName("MODULE_LIST");
    for (std::int32_t i = 0; list && i < list->GetNumStrings(); ++i)
        if (std::strcmp(list->GetStringAt(i), name) == 0)
            return true;
    return false;
}

// The module of the pin's frag joins the MODULE_LIST of the signal's physical network.
static void add_physnet_module_name_prop(MM_PIN* pin) {
    Qdm_Block* m = get_modblk(pin->get_frag());
    // The physical signal must already exist: the export clears these handles before writing, and
    // a signal still without one is skipped.
    Qdm_Signal* physsig = m ? pin->get_sig()->get_physsig() : nullptr;
    if (!physsig)
        return;
    Qdm_Network* net = physsig->GetNetwork()->survivor();
    Qdm_Property* list = net->GetPropertyByName("MODULE_LIST");
    // The list is made when the first module pin is met, so a network no module touches has no
    // MODULE_LIST. Three pins in one module and one in another give two names.
    if (!list)
        list = Qdm_Property::NewPropertyStringList("MODULE_LIST", net, true, true);
    if (list->GetPropertyType() != Qdm_Property::QDM_PROPERTY_STRING_LIST)
        KOR_MSG->issueFatal(2, "MODULE_LIST is not a property string list.\n");
    if (!has_module_name_prop(net, m->GetName()))
        list->AppendString(m->GetName());
}

void add_physnet_module_name_prop(MM_SIG* sig, Qdh_PrimDesign*) {
    if (!has_active_module && !has_pims)
        return;
    for (MM_PIN* pin : mm_all_pins(sig))
        add_physnet_module_name_prop(pin);
}

// Writes the cell type (and the module's name) of one physical block, or of each block of
// a group; true when the block belongs to the active module.
static bool add_qmodule_celltype_prop(Qdm_Block* b, Qdh_MapCorr* corr) {
    const char* type = LNW::get_string_prop(b, "TYPE");
    // These blocks hold constants, timing items or logic taken out of the design, so they get no
    // cell type and do not count as content of the active module.
    for (const char* skipped : {"CLIPPED", "CONSTANT", "REMOVED", "TS_TIMESPEC", "TS_TIMEGRP"})
        if (type && same_text_nocase(type, skipped))
            return false;
    // The type stays PSEUDO when the block has no correlation or its correlation has no logical
    // members, as for frags made without a logical block.
    const char* celltype = "PSEUDO";
    Qdm_Block* module = nullptr;
    Qdh_MapCorrBlock* corr_block = corr ? corr->GetCorrBlock(b) : nullptr;
    if (corr_block && corr_block->GetNumChildren() != 0) {
        celltype = "CONTEXT";
        Qdm_BlockItr members = corr_block->GetChildItr();
        // The first member decides for the whole block, and no module there means CONTEXT. The
        // other members are compared with it only when VOR_MAP_MODULE_PARANOID is set.
        module = get_modblk(members.Next());
        if (Port_Env::GetEnv("VOR_MAP_MODULE_PARANOID"))
            while (Qdm_Block* member = members.Next())
                if (get_modblk(member) != module)
                    KOR_MSG->issueFatal(2, "physblk is not uniquely MODULE, CONTEXT, or PIM.\n");
    }
    // A module found above must be either the active one or a PIM; any other ends the run. The
    // result is also returned, so the caller can tell whether the active module left any block.
    bool active = module && Qdh_ModularDesign::IsActiveModule(module);
    if (active)
        celltype = "MODULE";
    else if (module && Qdh_ModularDesign::IsPIM(module))
        celltype = "PIM";
    else if (module)
        KOR_MSG->issueFatal(2, "physblk is not MODULE, CONTEXT, PSEUDO, or PIM.\n");
    auto write = [celltype, module](Qdm_Block* target) {
        replace_prop(target, "QMODULE_CELLTYPE", celltype);
        if (module)
            replace_prop(target, "MODULE", module->GetName());
    };
    Qdm_BlockItr children = b->GetBlockItr();
    Qdm_Block* child = children.Next();
    // A block without children takes the properties itself. For a group only its direct children
    // get them, and the group block does not.
    if (!child)
        write(b);
    for (; child; child = children.Next())
        write(child);
    return active;
}

void add_qmodule_celltype_props(Qdh_PrimDesign* design, Qdh_MapCorr* corr) {
    if (!has_active_module && !has_pims)
        return;
    Qdm_View* view = design->GetNativeQdmDesign()->GetViewByName("FRAGCOVERED");
    // The |= in the loop still calls the writer for each block after the flag has become true. A
    // short-circuiting || would stop writing cell types at the first block of the active module.
    bool wrote_module = false;
    if (Qdm_Block* top = view ? view->GetBlock() : nullptr) {
        Qdm_BlockItr children = top->GetBlockItr();
        while (Qdm_Block* b = children.Next())
            wrote_module |= add_qmodule_celltype_prop(b, corr);
    }
    // A missing physical view, or one without a top block, also ends here with the flag still
    // false.
    if (has_active_module && !wrote_module)
        KOR_MSG->issueError("Active module is empty or has been trimmed away.\n");
}

// Each port of the module on a constant signal: that signal stays part of the interface.
static void constant_portnet_warning(MM_CCT* cct, Qdh_Module* module) {
    Qdm_Block* blk = module->GetQdmBlock();
    for (Qdm_Pin* pin : blk->pins()) {
        Qdm_Signal* outer = pin->GetSignal();
        Qdm_Network* net = outer ? outer->GetNetwork()->survivor() : nullptr;
        // A trimmed net, or one whose signal was renamed, has no signal by that name.
        MM_SIG* s = net ? cct->find_sig_by_name(net->GetName()) : nullptr;
        const char* constant = !s                   ? nullptr
                               : s->is_stuck_at_0() ? "GND"
                               : s->is_stuck_at_1() ? "VCC"
                                                    : nullptr;
        if (!constant)
            continue;
        // Bidirectional and undirected ports get the output wording along with true outputs. Both
        // branches only warn and change nothing in the design.
        if (pin->GetDirection() == Qdm_Pin::PIN_INPUT)
            KOR_MSG->issueWarning(
                "Input port %s of module %s is connected to %s signal %s. This constant signal "
                "is part of the module interface and will NOT be used to reduce logic inside the "
                "module. Please verify that this is the desired behaviour.\n",
                pin->GetName(), blk->GetName(), constant, net->GetName());
        else
            KOR_MSG->issueWarning(
                "Output port %s of module %s is connected to %s signal %s. This constant signal "
                "is part of the module interface and will NOT be used to reduce logic inside, or "
                "outside, the module. Please verify that this is the desired behaviour.\n",
                pin->GetName(), blk->GetName(), constant, net->GetName());
    }
}

void constant_portnet_warning(MM_CCT* cct, Qdh_PrimDesign* design) {
    Qdm_View* view = design->GetNativeQdmDesign()->GetViewByName("MAPEXPANDED");
    if (!view)
        return;
    Qdh_ModularDesign modular(view, 0);
    for (std::int32_t i = 0; i < modular.GetNumModules(); ++i) {
        Qdh_Module* module = modular.GetModule(i);
        // Modules that are neither active nor a PIM are passed over. This check does not use the
        // two module flags, so it also runs when both are false.
        if (module->IsActiveModule() || module->IsPIM())
            constant_portnet_warning(cct, module);
    }
}

// ---- the export driver

Qdm_Block* create_fragcovered_root(Qdm_View* view, Qdh_PrimBlock* top) {
    // The physical root repeats the name of the logical top and its pins with their directions. No
    // signal is attached to the pins here.
    Qdm_Block* logical = top->GetNativeQdmBlock();
    Qdm_Block* root = Qdm_Block::NewBlock(logical->GetName(), view, 0, true, true);
    for (Qdm_Pin* pin : logical->pins())
        Qdm_Pin::NewPin(pin->GetName(), pin->GetDirection(), root, true, true);
    return root;
}

// Both refusals come before anything is written: a second export would write through
// handles that the first one may have closed.
static void check_can_export(MM_CCT_NUGGET* nugget) {
    if (!nugget->get_lnd() || !nugget->get_mapexp_view())
        KOR_MSG->issueFatal(2, "No Qdm to write!\n");
    // write_qdm installs this manager near its end and does not take it out again, so a process
    // can complete one export only.
    if (Kl_FRAGCOV_tagmgr::Instance()->get_tagmgr())
        KOR_MSG->issueFatal(2, "Cannot set FRAGCOVANDED tag manager more than once.\n");
}

// The circuit's transaction; else a new one, which the circuit keeps, unless the database
// already has a current one (the host's), which is used as it is.
static void open_txn(MM_CCT_NUGGET* nugget, Qdm* qdm) {
    // A current transaction of the host's is used without being recorded in the circuit, which is
    // why close_qdm_txn does not end it.
    if (nugget->get_qdm_txn() || qdm->GetTxn())
        return;
    nugget->own_export_txn(new Qdm_Txn(qdm, "txn", Qdm_Txn::QDM_TXN_DEFAULT));
}

static void write_view_props(Qdm_View* physical, Qdh_PrimView* logical) {
    Qdm_Property::NewPropertyString("VIEW_TYPE", "PHYSICAL", physical, true, true);
    // A missing part is only a debug message, because the target part can still come from the
    // command line.
    if (const char* part = string_prop(logical->GetNativeQdmView(), "PART"))
        Qdm_Property::NewPropertyString("PART", part, physical, true, true);
    else
        KOR_MSG->issueDebug(
            "Design has no PART specified - will derive target part from command line.\n");
}

// The counts are written only as a pair, and only for a circuit with frags and signals.
static void write_root_props(Qdm_Block* root, MM_CCT_NUGGET* nugget) {
    Qdm_Property::NewPropertyBool("FRAG_BASED", root, true, true);
    if (const char* part = nugget->get_factory()->get_partname())
        Qdm_Property::NewPropertyString("TARGET_PARTTYPE", part, root, true, true);
    // The counts are taken before the pseudo logic is added, so they leave out its frags and
    // signals, and they still include protected signals that the pass then trims.
    std::int32_t num_frags = nugget->get_cct()->get_num_frags();
    std::int32_t num_sigs = nugget->get_cct()->get_num_sigs();
    if (num_frags > 0 && num_sigs > 0) {
        Qdm_Property::NewPropertyInt32("FRAG_COUNT", num_frags, root, true, true);
        Qdm_Property::NewPropertyInt32("SIG_COUNT", num_sigs, root, true, true);
    }
}

// Frags of no annotation become blocks under the root, without correlation; their
// signals are made at the root before any group claims them.
static void write_unannotated_frags(MM_CCT_NUGGET* nugget, Qdm_Block* root) {
    for (MM_FRAG* frag : mm_frags(nugget->get_cct()))
        if (!frag->get_anno())
            nugget->create_frag_physblk(frag, root);
}

// The logical blocks of pushed buffers and inverters are filed as REMOVED; a checkpoint
// keeps them apart.
static void merge_bufinv_annos(MM_CCT_NUGGET* nugget) {
    if (Port_Env::GetEnv("VOR_MAP_LNM_CHECKPOINT"))
        return;
    // Merging must come before write_annos: the blocks then leave through the removed annotation
    // in write_trashcans and are not written a second time under their own.
    MM_ANNO_LIST* annos = nugget->get_annos();
    MM_ANNO* removed = annos->get_removed_anno();
    for (MM_ANNO* anno : mm_annos(annos))
        if (same_text_nocase(anno->get_type(), "BUFINV"))
            nugget->merge_anno(anno, removed);
}

// Every annotation of the list: CLIPPED, CONSTANT and REMOVED are kept outside it.
static void write_annos(MM_CCT_NUGGET* nugget) {
    for (MM_ANNO* anno : mm_annos(nugget->get_annos()))
        nugget->write_qdm(anno);
}

static void write_trashcans(MM_CCT_NUGGET* nugget) {
    MM_ANNO_LIST* annos = nugget->get_annos();
    // An annotation without logical blocks is skipped, so an export in which nothing was clipped
    // has no block for it.
    for (MM_ANNO* can :
         {annos->get_clipped_anno(), annos->get_constant_anno(), annos->get_removed_anno()})
        if (can->get_num_logblks() > 0)
            nugget->write_qdm(can);
}

// Saves the database, keeps it alive read-only for everything that still points into
// it (the circuit's views and blocks, the host's registration), and moves its file.
static void close_named_export(MM_CCT_NUGGET* nugget, Qdm* qdm, const char* file) {
    // The correlation manager was built on the two views, so it goes while they are still open.
    // The working name is read next, then the transaction ends, and only then is the database
    // retired. The circuit forgets both pointers so that later code does not use them.
    delete nugget->get_corr_mgr();
    nugget->set_corr_mgr(nullptr);
    std::string saved = qdm->GetDbName();
    nugget->close_qdm_txn();
    qdm->Retire();
    nugget->set_qdm(nullptr);
    // After a failed save, a file of the working name is an older one: never move that.
    if (!saved.empty() && (qdm->SaveFailed() || !Port_File::rename(saved.c_str(), file)))
        KOR_MSG->issueFatal(2, "Cannot move %s to %s.\n", saved.c_str(), file);
}

// A null file leaves the database, its transaction and the correlation manager open for the
// caller. With a name, all three are closed and the saved file is moved there.
void MM_CCT::write_qdm(const char* file) {
    MM_CCT_NUGGET* nugget = nugget_;
    check_can_export(nugget);

    Qdm* qdm = nugget->get_qdm();
    bool own_qdm = qdm != nullptr;
    if (!qdm)
        qdm = new Qdm(file, "Korlib", KOR_UNIT_REVISION, false); // closed by Qdm::CloseAll
    // The transaction has to be open before the first design, view or property is created below.
    open_txn(nugget, qdm);
    Qdh_PrimDesign* lnd = nugget->get_lnd();
    Qdh_PrimView* mapexp = nugget->get_mapexp_view();
    Qdm_Design* native = lnd->GetNativeQdmDesign();
    // In the circuit's own database the physical view joins the existing design beside the logical
    // view. In a new database a design of the same name is made to hold it.
    Qdm_Design* design =
        own_qdm ? native : Qdm_Design::NewDesign(native->GetName(), qdm, true, true);

    Qdm_View* fragcov = nugget->get_fragcov_view();
    if (!fragcov) {
        fragcov = Qdm_View::NewView("FRAGCOVERED", design, true, false, true);
        nugget->set_fragcov_view(fragcov);
    }
    write_view_props(fragcov, mapexp);
    Qdm_Block* root = create_fragcovered_root(fragcov, mapexp->GetBlock());
    write_root_props(root, nugget);

    read_module_state(native->GetViewByName("MAPEXPANDED"));
    // Pseudo logic has to exist before any frag is written, or it would be missing from the
    // physical view. It also moves the port timing references that the annotator, made below, is
    // to work with.
    add_pseudo_logic(nugget);
    if (!Port_Env::GetEnv("VOR_MAP_KEEP_DANGLE_PAD_TSREFS"))
        nugget->trim_dangle_pad_tsrefs();
    if (!Port_Env::GetEnv("VOR_MAP_NO_TS_ANNOTATE"))
        nugget->create_ts_annotator();

    // Handles from earlier work are dropped, so each signal gets its physical counterpart in the
    // view being written now.
    for (MM_SIG* s : mm_sigs(nugget->get_cct()))
        s->set_physsig(nullptr);
    write_unannotated_frags(nugget, root);
    merge_bufinv_annos(nugget);
    if (!nugget->get_corr_mgr())
        nugget->set_corr_mgr(new Qdh_MapCorr(mapexp->GetNativeQdmView(), fragcov));
    write_annos(nugget);

    auto* tags = new Qdh_TagManager(fragcov); // the holder's for the rest of the process
    // Tags are given out after the annotations are written, because the blocks and networks must
    // exist first.
    tags->SynchronizeView(Qdh_TagManager::BLOCK);
    tags->SynchronizeView(Qdh_TagManager::NETWORK);
    Kl_FRAGCOV_tagmgr::Instance()->set_tagmgr(tags);
    write_trashcans(nugget);
    // write_trashcans has just added blocks that the first synchronisation could not see, so the
    // blocks are synchronised again.
    tags->SynchronizeView(Qdh_TagManager::BLOCK);

    // This reads the physical blocks and their correlation, so it must come after the last block
    // is written and before close_named_export deletes the correlation manager.
    add_qmodule_celltype_props(lnd, nugget->get_corr_mgr());
    constant_portnet_warning(this, lnd);
    nugget->delete_ts_annotator();
    if (file)
        close_named_export(nugget, qdm, file);
}

// One transaction is held in two fields: qdm_txn_ is the one in use, and own_txn_ records that the
// circuit opened it itself.
void MM_CCT_NUGGET::own_export_txn(Qdm_Txn* txn) {
    qdm_txn_ = txn;
    own_txn_ = txn;
}

void MM_CCT_NUGGET::close_qdm_txn() {
    // The ownership mark is cleared first so that it does not point at a deleted transaction. If
    // no transaction was recorded, the delete acts on null and does nothing.
    if (own_txn_ == qdm_txn_)
        own_txn_ = nullptr;
    delete qdm_txn_;
    qdm_txn_ = nullptr;
}
