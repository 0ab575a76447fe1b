// The old mapped-netlist reader's helpers over the logical-netlist interface. The
// reader itself (MM_CCT::read_lnm) reads nothing; these remain for device modules
// that call them.
#pragma once

#include "ln/ln.h"

class MM_CCT;
class MM_PIN;
class MM_SIG;
class UT_STROBJ;

// A map signal named like pin i of the block, made on that pin, which must have none.
LN_MAPSIGNAL* create_mapsig(MM_SIG* sig, LN_BASEPHYSBLOCK* block, unsigned short i);
// The circuit pin on the signal named like the network of the pin's inner signal: the
// first load of an input pin, else the first driver, each falling back to the other.
MM_PIN* get_pinref_pin(MM_CCT* cct, LN_PIN* pin);
// The block pin named by the CONFUSED property of the pin's map signal; null without it.
LN_PIN* find_confused_pin(LN_BASEPHYSBLOCK* block, LN_PIN* pin);
// The first block pin on the network tagged by the SPLIT property of the pin's
// network; null without it.
LN_PIN* find_split_pin(LN_DESIGN* design, LN_BASEPHYSBLOCK* block, LN_PIN* pin);
// The network's SPLIT value, -1 without one.
long get_split_tag(LN_NETWORK* net);
void set_split_tag(LN_NETWORK* net, long tag);
// Every network on a pin of the block tagged from gets the tag to.
void merge_split(LN_BLOCK* block, long from, long to);

// <0>*!<1> -> O=I0*~I1
void mapeqn_to_packeqn(const char* eqn, UT_STROBJ* out);
// O=I0*~I1 -> <0>*!<1>; a text without "=" is converted whole.
void packeqn_to_mapeqn(const char* eqn, UT_STROBJ* out);
