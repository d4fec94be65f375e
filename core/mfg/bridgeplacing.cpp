// The automatic bridge count and width a new rule gets from a document's
// bridging settings (the settings' rules themselves are in bridging.cpp).
#include <cstdint>

#include "core/mfg/bridgereset.h"
#include "core/mfg/bridging.h"

int autobridgecount(const zbritune* settings, bool arc, float length) {
  return bridgecountbylength(settings, arc, length);
}

float autobridgewidth(const zbritune* settings, float length) { return bridgewidthbylength(settings, length); }
