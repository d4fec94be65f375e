/*
 * Runs the core's segment count; an outermost limit fault returns 0.
 */
#include "iface/foldsegments.h"

#include "core/fold/segmentcounts.h"
#include "iface/frame.h"

int icalcnsegments(float tolerance, const zitem* item) {
  return frforward([&] { return icalcnsegments_impl(tolerance, item); });
}
