// The four panels that close an end of a carton: found from the design's
// overlap-seam folds (and, when fewer than four, from flat faces lying in
// the plane of those found), ordered by area and handed to the style
// recogniser. Nothing of a closure is kept but what its set-up leaves (the
// flaps' flex, fold values, split faces), so it is always asked for again.
#pragma once

#include <cstdint>

#include "core/fold/storedclosures.h"

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zitem;

constexpr int kMaxSideFolds = 4;

struct zclosurepanel {
  zfoldface* face = nullptr;
  zfold* hinge = nullptr;       // the longest fold bordering the panel; may be none
  zfoldface* flapface = nullptr;  // across the closure fold; none for a panel found by position
  zfold* closurefold = nullptr;
  int32_t nside = 0;
  zfoldface* sidefaces[kMaxSideFolds] = {};
  zfold* sidefolds[kMaxSideFolds] = {};
  zitem* outline = nullptr;     // owned while the closure is examined
  float area = 0.0f;
};

struct zclosure {
  int32_t style = 0;    // 1 to 7, 0 none
  int32_t npanels = 0;  // 4 when found
  zclosurepanel panels[kClosurePanels];
};

// The outline the closure code reads: the face's own closure outline when
// it has one, else its outline.
const zitem* closureoutline(const zfoldface* face);
// A fold of the master list that marks an overlap seam: kind 5 with a
// first item of rule 101.
bool isclosurefold(const zfold* fold);
// 1 when four panels were found and one of them (or its flap) is flexed
// after the call; mode as for recogniseclosure.
int findclosure(zdoc_tag* doc, zfolddesign* design, int mode, zclosure* result);
// Largest area first; equal areas keep their order.
void sortclosurepanels(zclosurepanel* entries, int count);
// The panel-priority command's variant: flexes the existing flaps when the
// closure is one and a request names one of its faces.
int closureforpriority(zdoc_tag* doc, const zclosurereq* requests, int count, int apply, zclosure* result);
// Before the selected folds' angles are set: a closure whose hinge is
// among them is flattened again.
void flattenclosurepanels(zdoc_tag* doc);
// Writes the design's closure into "%sCLOS$" of the variable document (1),
// or deletes it when the design has no flexed closure (0).
int saveclosurevar(zdoc_tag* doc3d, zdoc_tag* vars, zfolddesign* design, int partnumber);
