#pragma once

// Host side only: the extended VST2 declarations live in the same fst header;
// see aeffect.h beside this file for why the host reads them through here.
#include "aeffect.h"
