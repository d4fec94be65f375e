// Shortening of the extra creases drawn on the faces of a 3D design: their
// drawn bands must not overlap where three or more creases meet, nor run
// over the face outline.
#pragma once

struct zfolddesign;
struct zitem;
struct zitemgroup;

// The drawn width of a crease-like rule on the design.
float creasewidth(const zfolddesign* design, int rulecode);
// Where three or more group ends meet, every end but the two that run
// through is cut back by its band; the list is rebuilt into chains when
// anything changed.
void trimcreasejunctions(const zfolddesign* design, zitemgroup** groups);
// The group cut back to the stretch where its band stays clear of the
// (inwards offset) outline; true when it was cut.
bool trimcreasetooutline(const zfolddesign* design, const zitem* outline, zitemgroup* group);
// Junction trim, then each group clipped to the outline (when clip is set
// and the outline runs counter-clockwise) and trimmed to it; empty groups
// are removed.
void trimcreasegroups(const zfolddesign* design, const zitem* outline, bool clip, zitemgroup** groups);
