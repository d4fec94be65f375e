// The records of the CC4 counter-cut stage, shared by the stage itself, its
// tool 3 score paths and its tool 4 joins.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// One tool 3 score path: a run of cut geometry within the channel of the
// crease that ends on it at either end.
struct zscorepath {
  zitem* chain = nullptr;
  zcoord_tag chainstart{}, chainend{};
  const zitem* startcrease = nullptr;
  uint8_t startswapped = 0;
  zcoord_tag startnear{}, startfar{};
  const zitem* endcrease = nullptr;
  uint8_t endswapped = 0;
  zcoord_tag endnear{}, endfar{};
  const zitem* source = nullptr;
  uint8_t shaped = 0;
  uint8_t straight = 0;
  float joinangle = 0.0f;
  uint8_t folded = 0;
  zscorepath* partner = nullptr;
  zscorepath* next = nullptr;
};

struct zcountercutdata {
  int32_t spare = 0;
  float angle = 0.5235988f;
  float gap = 0.0f;
  float tool4width = 0.0f;
  float meanchannelwidth = 0.0f;
  float tool3offset = 0.0f;
  float channelwidth = 0.0f;
  int16_t code3as = 2;
  int16_t code4as = 1;
  float shortgap = 1.5875f;
  int16_t depth = 0;
  zitem* tool4 = nullptr;
  zitem* tool4tail = nullptr;
  zitem* creases = nullptr;     // numbered copies (the crease tree's items)
  zitem* creasestail = nullptr;
  zitemtree* cuttree = nullptr;
  zitem* cuttreeitems = nullptr;  // numbered copies kept for the near tests
  zitem* outline = nullptr;
  zitem* cuts = nullptr;
  zitem* cutstail = nullptr;
  zscorepath* outlinepaths = nullptr;
  zscorepath* choppaths = nullptr;
  zgeomline startcut{};
  float rightmostx = -1e11f;
  float leftmostcreasex = 1e11f;
  int16_t running = 0;
};

// Mode 0 the cuts inside the outline (chop paths), 1 the outline itself.
zscorepath* buildscorepaths(zdoc_tag* doc, zcountercutdata* d, int mode, const zitem* source);
void freescorepaths(zscorepath** list);
int scorepathcount(const zscorepath* list);

// Tool 4: joins around the ring of outline paths, and across paired chop
// paths, into the record's tool 4 list.
void jointoolfour(zdoc_tag* doc, zcountercutdata* d);
void jointoolfourpair(zdoc_tag* doc, zcountercutdata* d);
// One join from the end of a's chain to the start of b's, leaving and
// meeting them at the end angles; mode 1 around the outline (where the run
// may follow the outline or the code 3 creases), 0 across a chop pair.
void shapejoin(zcountercutdata* d, const zscorepath* a, const zscorepath* b, double a1, double a2, float clearance,
               int mode);

// Small geometry shared by both halves.
zcoord_tag ccstart(const zgeomline& g);
zcoord_tag ccend(const zgeomline& g);
float ccdist(zcoord_tag a, zcoord_tag b);
// A straight item of the rule type and pointage (number 0, no bridges).
zitem* ccline(zcoord_tag a, zcoord_tag b, int rule, int pointage);
// The part of a line or arc between two distances along it.
zgeomline ccsubgeom(const zgeomline& g, float s0, float s1);
// The current view's position marker to the point.
void ccmarker(zcoord_tag p);
