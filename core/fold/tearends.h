// Where a tear across a 3D design ends: on which face and at which point,
// from the point where it starts (flat coordinates of the design's faces);
// slivers (faces about as wide as the board strip being torn) are the strips.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zfolddesign;
struct zfoldface;

// Twice the outline's area over its length below 1.005.
bool issliver(const zfoldface* face);
zfoldface* lastsliverface(zfolddesign* design);
// The face at the far end of a tear from the start point (which may be
// moved): its point in end; flag (when given) set when the ends came from
// the strip geometry. None when no face is found.
zfoldface* findtearend(zdoc_tag* doc, zfolddesign* design, int mode, const zfoldface* excluded, zcoord_tag* start,
                       zcoord_tag* end, int* flag);
// The outline point (item mid or end points) of the faces other than the
// excluded one farthest from the point, and its face.
zfoldface* farthestoutlinepoint(zfolddesign* design, const zfoldface* excluded, zcoord_tag point, zcoord_tag* out);
// The crossing of the items farthest along the ray from q away from p; q
// when none lies beyond it.
void farthestraycrossing(const zitem* items, zcoord_tag p, zcoord_tag q, zcoord_tag* out);
// The items' start points along the direction: the least and greatest and
// the span between them.
float extremesalong(const zitem* items, zcoord_tag direction, zcoord_tag* least, zcoord_tag* greatest);
// The tear line of a one-face design, from the face's extremes along the
// directions 30 degrees either side of p to q.
void singlefacetearline(const zfoldface* face, zcoord_tag* p, zcoord_tag* q);
// The end of a tear started on the last sliver face (else the first face)
// at its inside point.
zfoldface* initialtearend(zdoc_tag* doc, zfolddesign* design, int mode, zcoord_tag* end);

struct z3danimation;
struct z3dchange;
// The frame records of the animation in frame order: the first leads to
// frame 2.
std::vector<z3dchange*> animframerecords(const z3danimation* anim);
// The first frame whose record moves a fold or bends a face of the design:
// where its tear begins; 0 when none does.
int tearframescan(const z3danimation* anim, const zfolddesign* design);
// The faces the design's tear moves, each once, from the frame it begins:
// bent faces, the second face of every fold it turns and the first when
// that is a sliver. The scan ends after a frame past the one after the
// first that moves another design, or in which the design has moved more
// than 0.1 from its first pose.
std::vector<zfoldface*> movingtearfaces(const z3danimation* anim, const zfolddesign* design);
