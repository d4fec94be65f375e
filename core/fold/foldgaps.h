// Clean-up of a design while it becomes a 3D design: short cuts that close
// the gap between a fold end and the cut line it stops short of, pruning of
// faces that fell apart from the largest group, and the test that keeps thin
// faces which hold the design together.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zfoldface;
struct zitemtree;

// Every fold end that stops short of a cut (more than 0.005, under the
// fold's reach) gets a gap cut of rule 1 to it in the outline section.
void closefoldgaps(zdoc_tag* doc, zitemtree* section, zfolddesign* design, float fixgap);
void closefoldendgap(zdoc_tag* doc, zitemtree* section, zfolddesign* design, zfold* fold, zcoord_tag end,
                     zcoord_tag other, float reach);
// The largest gap a fold's ends are joined over: the fixing gap (at least
// the first trace tolerance, 0.127), 1.5 for a one-item curved fold of
// radius above 1000 and 3.0 above 3000 when that is more.
float foldgapreach(const zfold* fold, float fixgap);
// Only the group of faces joined by folds with the largest area stays.
void keeplargestfacegroup(zfolddesign* design);
// Clears the thin-face mark (99) of the thin faces around the face when
// they join parts of the design that would otherwise fall apart.
void thinfacesarebridge(zfolddesign* design, zfoldface* thin);

// The walk over faces and folds of the bridge test.
struct zreach {
  zfolddesign* design = nullptr;
  std::vector<zfoldface*> openfaces, visitedfaces;
  std::vector<zfold*> openfolds, visitedfolds;
  const std::vector<zfoldface*>* excluded = nullptr;
};
void startreach(zfolddesign* design, zfoldface* start, const std::vector<zfoldface*>* excluded, zreach* reach);
void reachface(zreach* reach, zfoldface* face);
void reachfold(zreach* reach, zfold* fold);
