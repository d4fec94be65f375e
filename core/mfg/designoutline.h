// The outer contour of a design's cutting rules as layout and measuring
// take it: traced with a ladder of gap tolerances so that small gaps in the
// die line close, the one-up extent placements use, and arcs as chords.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Flags of designoutline: rule type 99 counts as a cutting rule and comes
// out as rule type 1.
constexpr int kOutlineWith99 = 1;

// The tolerances tried for a tolerance c, in order (at most nine).
int outlineladder(float c, float* out);
// The outline of the design (under the placement, or the mirror x to -x
// when mirrored and no placement is given) into out; "UINPTH" and none when
// no contour encloses a sixteenth of the design's extent box. A design whose
// cutting rules span less than 5 either way is not searched (none, no
// code). The answer is 0.
int designoutline(zdoc_tag* doc, int flags, bool mirrored, const ztransform_tag* placement, float tolerance,
                  zitem** out);
// The same over the items of a section tree of the document.
int designoutlinein(zdoc_tag* doc, zitemtree* root, int flags, bool mirrored, const ztransform_tag* placement,
                    float tolerance, zitem** out);
// designoutline with rule type 99 and nothing else: 1 and the chain when one
// was found without a code, else 0 and none (the code left).
int designoutlinechain(zdoc_tag* doc, float tolerance, zitem** out);
// The extent that places a design: its rule extent, else that of rule types
// 1 to 19, else the node's own.
void oneupextent(zdoc_tag* doc, zitemtree* node, zsize_tag* extent);
// Every arc of the chain as chords: floor(|sweep| 1.5 sqrt(r) + 0.5) of
// them; counter-clockwise arcs inscribed, clockwise ones circumscribed.
void arcstochords(zitem** chain);
