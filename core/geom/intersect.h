// Intersections of geometric lines (straight with straight, line with arc,
// arc with arc) through the one global staging record `intstage`, the
// filters that keep the points within the lines, and the choice of one point
// for a drawing command.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

// The staging record. A caller copies the two lines into linea and lineb, sets
// tol (and the unbounded flags for the filters that read them), runs a case
// routine and reads count, the points and the positions. Other subsystems read
// the fields directly, so their order and meaning are fixed.
struct zintstage {
  int16_t count;        // -1 coincident or overlapping, 0 none, 1 or 2
  float tol;
  zcoord_tag pta1, ptb1;  // first intersection on A and on B
  zcoord_tag pta2, ptb2;  // second intersection
  float posa1, posb1;     // positions from each start (arc length for arcs)
  float posa2, posb2;
  zgeomline linea;
  uint8_t unbounda;       // read only by the filters
  zgeomline lineb;
  uint8_t unboundb;
};

extern zintstage intstage;

// Case routines over intstage: A straight / B straight, A straight / B arc,
// A arc / B straight, A arc / B arc.
void intlineline();
void intlinearc();
void intarcline();
void intarcarc();
// The case that fits the staged lines (straight: radius < 0).
void intstaged();

// Intersection with tolerance 0.005, filtered by the extents of both lines
// with the touch rule at the ends; the points returned are those on A.
void iintersect_impl(const zgeomline* a, const zgeomline* b, int16_t* count, zcoord_tag* p1,
                     zcoord_tag* p2);
// The same with a given tolerance and a plain window filter.
void intwithin(const zgeomline* a, const zgeomline* b, float tol, int16_t* count, zcoord_tag* p1,
               zcoord_tag* p2);
// Over lines, flags and tol already staged: filters by windows and accepts an
// end of A lying on B. Returns the count.
int intortouch();
// Each position in [-tol, length] of its line, or that line unbounded.
bool inwindows(float posa, float posb);

// Both lines unbounded: one of two intersections by the sense flag.
// "UILCON" when they do not meet.
void intpointbysense(const zgeomline* a, const zgeomline* b, int sense, zcoord_tag* out);
// One valid intersection for a command (modes 0 to 5); "UILCON" when none.
void intpointbymode(const zgeomline* a, const zgeomline* b, int extenda, int extendb, int mode,
                    zcoord_tag* out);
// A substitute point where the lines come nearest; "UILCON" for two straight
// lines.
void nearestapproach(const zgeomline* a, const zgeomline* b, zcoord_tag* out);
// intpointbymode with the current document's fallbacks.
void intpointcmd(const zgeomline* a, const zgeomline* b, int extenda, int extendb, int mode,
                 zcoord_tag* out);
// The straight line extended to cover the extent.
void extendlinetobox(const zsize_tag* extent, zgeomline* line);
