// The rubber layout record: what the rubber placement reads of a
// manufacturing document's layout once per run (extents, cover state, one-up
// outlines and holes, waste regions, extra edge lines) and the parts it
// fills in itself (enclosed regions, front line, congruent one-up groups and
// the top band).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zholesec;
struct zitem;
struct zitemgroup;
struct zpathnode;

struct zrubbercontext {
  zsize_tag layoutextent;
  zsize_tag toolextent;
  zsize_tag sheetextent;
  zsize_tag workextent;
  int32_t covermode;         // 0 no plastic cover
  uint32_t coverflag;
  zsize_tag coverextent;
  zholesec* oneups;          // one-up outline loops (items, extent, tree)
  zholesec* oneupholes;
  zpathnode* wasteregions;
  zitem* extraedges;
  zholesec* enclosed;
  zitem* frontline;
  zitemgroup* congruentgroups;
  zsize_tag bandextent;
  float bandloweredge;
};
