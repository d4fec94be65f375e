// The region tracer belongs to the plotting core, whose work has not landed
// yet: tracing answers "NOTIMP". The owning work deletes these stubs and
// writes the bodies in its own file.
#include "core/graphics/tracer.h"
#include "core/lang/message.h"

void resettracer() {}

void traceoutlines(const zimageitem*, std::vector<zitem*>* chains) {
  chains->clear();
  setmsg("NOTIMP");
}

void freetracer() {}
