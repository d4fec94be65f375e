// Inside the female board build: the settings, the outline, the side
// profiles of the die edge and the carriers.
#pragma once

#include "core/geom/geomtypes.h"
#include "mfg/stripping/stripping.h"

// One entry of a side profile: where the strip line meets the die, and a
// copy of its chain (owned).
struct zedgeprofile {
  float x;
  float y;
  zitem* chain;
};

// The tops of the two sides, where tabs and separators go.
struct zboardtops {
  bool valid;
  zcoord_tag left;
  zcoord_tag right;
};

// The board rectangle of the size type; false for a size type without one.
bool lowerboardrect(zdoc_tag* doc, const zitem* die, zlowerboardparams* p);
// The outline a build would store (steps before anything changes); the
// result code of the build.
int buildloweroutline(zdoc_tag* doc, zlowerboardparams* p, zitem** outline, zboardtops* tops, bool store);
int followingoutline(zdoc_tag* doc, const zitem* die, const zitem* strip, zlowerboardparams* p, zitem** outline,
                     zboardtops* tops);
void addboardtabs(zdoc_tag* doc, const zlowerboardparams* p, const zcoord_tag* lefttop, const zcoord_tag* righttop);
bool trimtomeet(zitem* first, zitem* second, float tolerance);
// How far beyond the offsets a path offset by p and a stub offset by q may
// meet at the corner between items a and b; 0 where the corner is square.
float cornerallowance(const zitem* a, const zitem* b, float p, float q);

void getdieedgeprofiles(const zitem* die, const zitem* strip, int* leftcount, zedgeprofile* left, int* rightcount,
                        zedgeprofile* right);
void freeedgeprofiles(zedgeprofile* entries, int count);
// The side profiles with the points of the first (lowest) and last entry
// of each side; the points of a side without entries are left as they are.
// Entries may be null when only the points are wanted; otherwise they hold
// up to 100 entries each and are freed by the caller.
void getdieedgeends(const zitem* die, const zitem* strip, zedgeprofile* left, int* leftcount, zcoord_tag* leftfirst,
                    zcoord_tag* leftlast, zedgeprofile* right, int* rightcount, zcoord_tag* rightfirst,
                    zcoord_tag* rightlast);
zitem* followdieoutline(zitemtree* tree, zcoord_tag from, zcoord_tag to, float startangle, float endangle,
                        float offset);

zitem* makecarrierprofile(zdoc_tag* doc, float width, float radius, const char* worksheet, int* pointage,
                          float* profilelength);
void orderchainsfrom(zcoord_tag point, zitem** list);
zitem* makecarrierrule(zdoc_tag* doc, zcoord_tag a, zcoord_tag b, float extension, const zitem* profile, int pointage,
                       int startflag, int endflag);
zitem* buildedgeregion(const zitem* die, const zitem* strip, zcoord_tag point, int* side, int* index);
// The top profile: horizontal strip lines above the die, by x.
int getdieedgetops(const zitem* die, const zitem* strip, zedgeprofile* tops);

// The repair of the board outline around a hole at the die edge: the
// stored outline gives way to the new one across the region, follows the
// die again up to the neighbouring profiles and is joined; the whole
// outline is built again when that fails or leaves a gap of 10 or more.
// The result of the board.
int rebuildlowerfixededge(zdoc_tag* doc, zview_tag* view, const zitem* region, const zitem* outline, int side,
                          int index);
// The profile points around the edge region of the side and index that
// are traced again (P1 to P3 before it, P2 to P4 after it) and which of
// the two pairs is missing; 1, or -1 without die items, -2 without rule-93
// items.
int edgeholeneighbours(zdoc_tag* doc, int side, int index, bool* firstmissing, bool* secondmissing, zcoord_tag* p1,
                       zcoord_tag* p3, zcoord_tag* p2, zcoord_tag* p4);
// The chain's end (reversed) or start following the die from P to Q at the
// distance the chain keeps from it; false when it keeps none.
bool retraceoutlinealongdie(zdoc_tag* doc, zcoord_tag p, zcoord_tag q, bool reversed, zitem** chain);
// B (consumed) appended to A, trimmed to meet or bridged by a line; true
// when the gap was under 10.
bool joinoutlinepieces(zitem** a, zitem** b, bool trimfirst);
