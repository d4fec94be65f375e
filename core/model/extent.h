// Extents: the axis-parallel bounding boxes of the core, and the tests that
// decide whether a geometric line, a construction line or a construction
// circle meets one.
//
// The empty extent is (1e11, -1e11, 1e11, -1e11); transforms of an extent
// treat a minimum x of 1e10 or more as empty and pass it through.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zconline;   // construction line or circle geometry (core/geom/primitives.h)

constexpr float EMPTYEXTENT = 1e11f;
// A minimum x at or above this marks an extent that is not set.
constexpr float UNSETEXTENT = 1e10f;

// Scratch record of `clipconlinetoextent`: up to four crossings.
struct zclippoints {
  zsize_tag extent;
  int16_t count;
  zcoord_tag pts[4];
};

void clearextent(zsize_tag* e);
void zeroextent(zsize_tag* e);
bool isextentempty(const zsize_tag* e);
bool extenthasnoarea(const zsize_tag* e);
// Strict: extents that only touch do not overlap.
bool extentsoverlap(const zsize_tag* a, const zsize_tag* b);
void extentofpoints(zcoord_tag p1, zcoord_tag p2, zsize_tag* dest);
zsize_tag* addpointtoextent(zcoord_tag p, zsize_tag* e);
bool extentsequal(const zsize_tag* a, const zsize_tag* b);
bool extentsnear(const zsize_tag* a, const zsize_tag* b);
void unionextent(const zsize_tag* source, zsize_tag* dest);
void expandextent(const zsize_tag* source, float margin, zsize_tag* dest);
void itransextent_impl(const ztransform_tag* t, const zsize_tag* source, zsize_tag* dest);
// The extent of the corners under the inverse of t (no singular guard).
void transextentbyview(const ztransform_tag* t, const zsize_tag* source, zsize_tag* dest);

void segmentextent(const zgeomline* line, zsize_tag* dest);
// The extent of the line's two ends: all of a straight line's (radius not
// above 0), where segmentextent starts for an arc. Inline for the builders
// that make a leaf per line by the million.
inline void endsextent(const zgeomline* line, zsize_tag* dest) {
  zsize_tag r{line->startx, line->startx, line->starty, line->starty};
  if (line->endx < r.xmin) r.xmin = line->endx;
  if (line->endx > r.xmax) r.xmax = line->endx;
  if (line->endy < r.ymin) r.ymin = line->endy;
  if (line->endy > r.ymax) r.ymax = line->endy;
  *dest = r;
}
bool segmentinextent(const zgeomline* line, const zsize_tag* e);   // straight line
bool segmentnearextent(const zgeomline* line, const zsize_tag* e); // arc
bool geomlineinextent(const zgeomline* line, const zsize_tag* e);
bool arcpointonsweep(zcoord_tag p, const zgeomline* arc);
bool arccrossesedge(float x0, float y0, float x1, float y1, const zgeomline* arc);
// Adds a crossing strictly inside the extent grown by 0.005 that is not
// already in the list.
void addclippoint(zclippoints* list, float x, float y);
void clipconlinetoextent(const zconline* con, const zsize_tag* e, zgeomline* dest, bool* meets);
bool conlineinextent(const zconline* con, const zsize_tag* e);
bool pointsegmentinextent(zcoord_tag p1, zcoord_tag p2, const zsize_tag* e);
