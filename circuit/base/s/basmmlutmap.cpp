// Phantom frags of user look-up-table maps.
#include "basmmlutmap.h"

#include "basmmtoken.h"
#include "basmmtype.h"
#include "port/port_msg.h"
#include "ut/vorform.h"

// Describes a user look-up-table map as a frag nugget that carries little more than its input and
// output counts and a type name. It can be written to a token stream and read back, while
// simulating it or toggling a pin is fatal. Interned type names hold the parts together: the cast
// and the reader compare addresses, not text.
static const char KOR_UNIT[] = "basmmlutmap";
static const char KOR_UNIT_REVISION[] = "1.1";

static Port_MsgDispatcherInit basmmlutmap_msg_init;

namespace {

const char* lutmap_nugget_type() {
    static const char* type = MM_TYPE_CACHE::find_create_type("LUTMAP");
    return type;
}

} // namespace

MM_LUTMAP_NUGGET::MM_LUTMAP_NUGGET(unsigned short n_in, unsigned short n_out)
    : MM_FRAG_NUGGET(0, 0), n_in_(n_in), n_out_(n_out) {}

MM_LUTMAP_NUGGET* MM_LUTMAP_NUGGET::cast(MM_FRAG_NUGGET* nugget) {
    // Both names are meant to come out of the type cache, where equal text means equal address; a
    // null nugget or one of another type gives null.
    if (!nugget || nugget->get_nugget_type() != lutmap_nugget_type())
        return nullptr;
    return static_cast<MM_LUTMAP_NUGGET*>(nugget);
}

const char* MM_LUTMAP_NUGGET::get_nugget_type() const {
    return lutmap_nugget_type();
}
const char* MM_LUTMAP_NUGGET::get_model_type() const {
    return get_nugget_type();
}

const char* MM_LUTMAP_NUGGET::get_known_in_pin_name(unsigned short i) const {
    return MM_TYPE_CACHE::find_create_type(vorform("I%d", i));
}

const char* MM_LUTMAP_NUGGET::get_known_out_pin_name(unsigned short i) const {
    return MM_TYPE_CACHE::find_create_type(vorform("O%d", i));
}

void MM_LUTMAP_NUGGET::simulate(MM_FRAG*) {
    KOR_MSG->issueFatal(2, "can't simulate a LUTMAP.\n");
}

signed char MM_LUTMAP_NUGGET::toggle_in_pin(unsigned short) {
    KOR_MSG->issueFatal(2, "can't toggle a LUTMAP.\n");
}

signed char MM_LUTMAP_NUGGET::toggle_out_pin(unsigned short) {
    KOR_MSG->issueFatal(2, "can't toggle a LUTMAP.\n");
}

void MM_LUTMAP_NUGGET::write(MM_TOKEN_STREAM* stream) {
    stream->write_token("MM_LUTMAP_FRAG(");
    stream->write_token(get_pm_type());
    stream->write_long(n_in_);
    stream->write_long(n_out_);
    stream->write_token(")");
    stream->write_newline();
}

MM_LUTMAP_NUGGET* MM_LUTMAP_NUGGET::read(MM_TOKEN_STREAM* stream) {
    // Only peeks, so a record of another kind stays in the stream for another reader.
    if (!stream->peek_is_match("MM_LUTMAP_FRAG("))
        return nullptr;
    stream->shift_token();
    const char* pm_type = MM_TYPE_CACHE::find_create_type(stream->peek_token());
    stream->shift_token();
    unsigned short n_in = stream->get_ushort("LUTMAP input count");
    unsigned short n_out = stream->get_ushort("LUTMAP output count");
    auto* nugget = new MM_LUTMAP_NUGGET(n_in, n_out);
    // Only a type other than LUTMAP has to be stored; the address test works because pm_type was
    // interned above.
    if (pm_type != nugget->get_model_type())
        nugget->set_pm_type(pm_type);
    stream->match_token(")");
    return nugget;
}
