// The growable lists of frags, signals and user LUT-map containers that the
// LUT-map units and their users pass around.
#pragma once

#include "ut_darray.h"

class LUT_INFO;
class MM_FRAG;
class MM_LUTMAP_CONTAINER;
class MM_SIG;

using DARRAY_FRAGS = UT_DARRAY<MM_FRAG*>;
using DARRAY_SIGS = UT_DARRAY<MM_SIG*>;
using DARRAY_LUTMAPS = UT_DARRAY<MM_LUTMAP_CONTAINER*>;
using DARRAY_LUT_PTR = UT_DARRAY<LUT_INFO*>;
