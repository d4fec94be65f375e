// The 3D axis, marker rectangle and alignment frames of the tabs and slots
// of 3D designs.
#pragma once

#include <cstdint>

#include "core/fold/helpers3d.h"

struct zfolddesign;
struct zfoldface;

// A tab or slot found on a face. Kinds 0 to 3 are tabs and wall slots (1
// and 3 joined wall pairs), 4 and 5 hole slots.
struct ztabslot {
  zfolddesign* design;
  zfoldface* face;
  int32_t kind;
  float length;
  float width;
  float depth;
  float position[2];    // on the face
  float direction[2];   // unit, on the face
  zpt3 centre;          // kinds 1 and 3, once the walls are joined
  zpt3 direction3d;     // kind 3
};

struct ztabslotaxis {
  zpt3 centre;
  zpt3 normal;
  zpt3 along;
  zpt3 across;
  zpt3 ends[2];         // the across line
};

// The axis of the entry; corners (when given) the marker rectangle, its
// half extent across never below 2 so that small tabs stay pickable.
void tabslotaxis(zfolddesign* design, const ztabslot* entry, bool usewidth, ztabslotaxis* out, zpt3 corners[4]);

struct ztabslotframe {
  zpt3 axes[3];
  zpt3 origin;
};
// The frame in which a tab is brought onto a slot, turned for the corner
// 0 .. 3 that leads.
void tabslotframe(zfolddesign* design, const ztabslot* entry, int corner, ztabslotframe* out);

// 1 with the crossing of the two lines, 0 when they are nearly parallel.
int lineintersect2d(const float a[2], const float da[2], const float b[2], const float db[2], float out[2]);

struct zitem;
struct zitemgroup;
struct zsize_tag;

// Measures an outline piece as a tab (or, with slot, a slot) standing on
// a base running along basedir: its length along the base, its depth
// beyond the board's inside loss (with insideloss), its middle on the base
// and the direction into it. A piece that is too shallow, too small or
// overhangs its base by more than a tenth of its length plus the margin is
// freed (*piece none) and false returned.
bool measuretabpiece(zfolddesign* design, zitem** piece, const float basedir[2], bool insideloss, bool slot,
                     float margin, float mindepth, float* length, float* depth, float mid[2], float dir[2]);
// Every item's middle lies within distance + 0.005 of the chain (false
// without a chain).
bool allnearchain(const zitem* chain, float distance, const zitem* items);
// Some item's start or middle lies within the distance of the chain.
bool anynearchain(const zitem* items, const zitem* chain, float distance);
// Item ends within the distance of the chain move onto it; true when any
// moved.
bool snapendstochain(zitem* items, const zitem* chain, float distance);
// The point lies inside one of the loops, or outside but nearer to its
// nearest item than a fifth of that item's length.
bool nearloops(const zitemgroup* loops, const float point[2]);
// Runs of items whose inner ends lie within 0.1 of the line from the run's
// start to its end become one straight line.
void mergecollinearruns(zitem** chain);
// The extent of the items from first up to stop that reach above the
// level: whole items lying above it, else where they cross it. Empty
// (minima above maxima) when none does.
void extentabove(float level, const zitem* first, const zitem* stop, zsize_tag* extent);
// The same design, or some face of each whose bounding spheres (carried
// into the scene by the faces' transforms) overlap; false when either has
// no faces.
bool designstouch(const zfolddesign* a, const zfolddesign* b);
struct z3dcamera;
// The screen distance of the cursor from the entry's marker: 0 inside it;
// a cursor beyond the tolerance but within the board's depth as the
// camera shows it counts as just at the tolerance.
float tabslotscreendist(z3dcamera* camera, float x, float y, float tolerance, zfolddesign* design,
                        const ztabslot* entry);
// The first face from the given one on whose outline the items lie as
// they are; none.
zfoldface* facewithoutline(const zitem* items, zfoldface* first);
// Every item's middle lies within the caliper plus 0.1 of the creases of
// one of the design's bent folds (first crease of rule 4 or 8).
bool allonrulefolds(const zfolddesign* design, const zitem* items);
// Some face marked as a neighbour, whose section box meets the items' box,
// has every item's middle within 0.1 of its outline.
bool allonneighbourface(const zfolddesign* design, const zitem* items);
struct zpolygonrec;
// The spread of heights between two polygons of the collision trees:
// low and high start at 1e11 and -1e11 and are widened by every height
// difference of b over a measured. Mode 2 takes two upright triangles
// where their longest edges meet; modes 0 and 1 an upright a against a b
// that is not, along a's outline within b's (mode 1 counts the other way,
// for a caller that swapped them). True when a difference was measured.
bool partgap(const zpolygonrec* a, const zpolygonrec* b, int mode, float* low, float* high);
// Every corner of panel b lies within the tolerance of panel a's plane,
// and at least one of them inside or on a's outline (within the tolerance).
bool panelonpanel(const zpolygonrec* a, const zpolygonrec* b, float tolerance);
struct zgeomline;
// The last edge longer than 1.5 of the face's merged outline (reversed
// with reverse) that starts within 0.1 of from and, unless from and to are
// one point, ends within 0.1 of to; false when none does.
bool findedgefrom(zfolddesign* design, const zfoldface* face, bool reverse, const float from[2], const float to[2],
                  zgeomline* line);
// The polygon's outline as line items in plan, or the three lines through
// its corners for a triangle; the caller frees them.
zitem* partoutline(const zpolygonrec* polygon);
struct zcoord_tag;
// The distance of the point from the item and the item's nearest point;
// a curve that is not a line or an arc is measured along points on it.
float pointitemdistance(const zitem* item, const zcoord_tag& p, zcoord_tag* nearest);
// The chain's nearest point to p (at) and the item it lies on (on), either
// output may be null; 1e30 for an empty chain.
float nearestonchain(const zitem* chain, const zcoord_tag& p, zcoord_tag* at, const zitem** on);
