// Placeholder unit: gives kortasks a body until its first units arrive.
#include "port_msg.h"

static Port_MsgDispatcherInit basmaplaceholder_msg_init;
