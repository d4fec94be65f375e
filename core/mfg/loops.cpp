#include "core/mfg/loops.h"

#include "core/model/selfilter.h"

// A filter without a class-range block lets every class through, so every
// flag is then on. Only the first block of kind 25 counts, as everywhere
// else a filter's class ranges are read.
static void classflagsof(const zseldata* filter, uint8_t flags[25]) {
  for (int c = 0; c < 25; ++c)
    flags[c] = static_cast<uint8_t>(filter == nullptr || selkindhasvalue(filter, SELK_CLASSES, c));
}

void filterclassflags(const zseldata* filter, uint8_t flags[25]) { classflagsof(filter, flags); }

void cmdfilterclassflags(const zseldata* filter, uint8_t flags[25]) { classflagsof(filter, flags); }
