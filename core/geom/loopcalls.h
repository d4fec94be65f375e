// The loop services (core/mfg/loops.h) and the fold model's re-chaining that
// path following, outlines and AREa call, reached through one record so
// that their callers can be run on their own: it holds the real services,
// and tests put their own in their place.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zitem;
struct zitemtree;
struct zloop;
struct zseldata;

struct zloopcalls {
  // Side 0 left, 1 right, 2 none; leaves the end direction of a path found
  // in gwork->followendangle.
  zitem* (*followpath)(zenviron* env, const zseldata* filter, zcoord_tag start, float startangle,
                       zcoord_tag target, int side, int mode, float gap);
  void (*removeretraces)(zitem** chain);
  void (*removeretracesopt)(zitem** chain);
  void (*loopstartatcorner)(zitem** chain);
  void (*checkoverlap)(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second,
                       const zseldata* filter, float tolerance, int option);
  void (*checkoverlapdefault)(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second,
                              const zseldata* filter, float tolerance);
  void (*intersecttrees)(zitemtree* first, zitemtree* second, float tolerance);
  void (*buildloops)(int kind, float gap, zitemtree* tree, zloop** loops, float* area, float* arealessholes,
                     int* errors);
  zitem* (*selectionoutline)(zenviron* env, const zseldata* filter, float gap);
  void (*rechainitems)(zitem** list);
};

extern zloopcalls gloopcalls;
// The record with the real services (tests restore it with this).
zloopcalls realloopcalls();
