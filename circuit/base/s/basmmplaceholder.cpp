// Placeholder unit: gives korcircuit a body until its first units arrive.
#include "port_msg.h"

static Port_MsgDispatcherInit basmmplaceholder_msg_init;
