// The extra items of a flat design (extra creases, tear lines and other
// marked lines) drawn on the faces of its 3D design: the parts inside each
// face, away from its edges and holes, tear lines given their bridge gaps,
// merged with the face's inside lines and trimmed.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zholesec;
struct zitem;
struct zitemgroup;

// Each face of the design takes the parts of the extra groups inside it as
// inside lines, shared with the faces of the design's other copies.
void addextrastofaces(zdoc_tag* doc, zfolddesign* design, const zitemgroup* groups);
// Items with an end on the outline: removed when not longer than length, a
// longer one only when its midpoint lies on the outline too.
void dropitemsonoutline(const zitem* outline, zitem** list, float length);
// Items whose midpoints lie inside a hole are removed; true when any was.
bool dropitemsinholes(zholesec* holes, zitem** list);
// The gap width of tear bridges on the design.
float tearbridgegap(const zfolddesign* design);
// Tear lines with bridges split into segments with a gap at each bridge.
void cuttearbridges(const zfolddesign* design, zitem** list);
// Item ends of the list moved onto the nearest item end of the reference
// when closer than the tolerance.
void snapitemends(const zitem* reference, zitem* list, float tolerance);
zcoord_tag nearestitemend(const zitem* chain, zcoord_tag point);
// Of the chain's start and every item end, the one nearest the point.
zcoord_tag nearestchainpoint(const zitem* chain, zcoord_tag point);
