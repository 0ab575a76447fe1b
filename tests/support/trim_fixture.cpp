/*
 * Ties a circuit name to its logical network, making the network on first use.
 */
#include "trim_fixture.h"

#include "basmmhash.h"
#include "basmmnug.h"

Qdh_PrimNetwork* LogicalDesign::bind(MM_CCT_NUGGET* nug, const std::string& name) {
    Qdh_PrimNetwork* n = network(name);
    nug->get_xref_cache()->find_create_xref(name.c_str())->set_network(n);
    return n;
}
