// The outline tracer: boundaries of the bright regions of a one-bit image as
// closed chains of line items in pixel coordinates, handed out in batches.
#pragma once

#include <vector>

struct zitem;
struct zimageitem;

// Clears the tracer's state before a tracing run.
void resettracer();
// The next batch of closed chains (each a list of line items, one per
// boundary step, in pixel units with y upward from the top edge) into
// chains; an empty batch at the end.
void traceoutlines(const zimageitem* bitimage, std::vector<zitem*>* chains);
// Frees the tracer's lists after a tracing run.
void freetracer();
