// Cubic Bezier items replaced by chains of arcs and straight lines that
// follow the curve within a tolerance, optionally carrying bridges placed
// from the document's bridging settings.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// The default tolerance of list expansions.
constexpr float kBezierExpandTol = 0.0635f;

// The pieces of the cubic p[0..3] as a new list in *out (a list already held
// there is freed first). Bridge mode 0: no bridges; positive: that many
// bridges; negative: the count from the document's thresholds. In mode 0 a
// special rule whose rule type is of kind 11 gives every piece but the middle
// one its base rule type. On failure *out is none and the code is set
// ("UIDVAL" for a tolerance that is not positive).
void expandbezier(zdoc_tag* doc, int bridgemode, float tol, int pointage, int rulecode, int flag,
                  const zcoord_tag p[4], zitem** out);
// Every Bezier item of the list replaced in place by its pieces (mode 0,
// tolerance 0.0635). When an expansion fails the list is left as it was.
void expandbeziers(zdoc_tag* doc, zitem** list);
void listexpandbeziers(zdoc_tag* doc, zitem** list);
// Every section at or below the node that holds a Bezier gets its lines and
// curves as lines and arcs again: they are numbered anew in their order,
// around the numbers of the section's other items (texts, dimensions,
// sub-sections), which stay as they are. "UILSPA" (that section unchanged)
// when the numbers do not fit.
void expanddocbeziers(zdoc_tag* doc, zitemtree* node);
