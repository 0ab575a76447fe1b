// The modes of guided mapping, until the guide command's unit defines them
// beside the command.
#include "basmaglut.h"

const char* MA_GUIDE_MODE_EXACT = "EXACT";
const char* MA_GUIDE_MODE_LEVERAGE = "LEVERAGE";
