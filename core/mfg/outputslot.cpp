#include "core/mfg/outputslot.h"

namespace {
zoutputtooling* gtoolingslot = nullptr;
}

zoutputtooling* outputtoolingslot() { return gtoolingslot; }
void setoutputtoolingslot(zoutputtooling* tooling) { gtoolingslot = tooling; }
