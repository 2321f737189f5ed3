// Result, the value-or-reason type of the modern API, has a home of its own
// ("result/Result.h", target scopedsp::result); this header is kept so that existing include
// lines go on working.
#pragma once

#include "result/Result.h"
