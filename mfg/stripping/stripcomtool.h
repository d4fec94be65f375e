// The placement of one stripping component under the mouse: set up for a
// new component from its items (SetAdd, PrepareAdd) or for an existing one
// (SetMove), it gives for each cursor position the component's placement
// in the strip insert (the female hole) under the cursor.
//
// Result codes: 1 placed in the guide; 2 on a candidate segment; 3 placed
// but the footprint leaves the guide; 4 placed freely, following the
// cursor; 5 no guide at the cursor; 6 more than one guide there.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "mfg/stripping/componentfit.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

class CIStripCom {
 public:
  CIStripCom();
  ~CIStripCom();
  CIStripCom(const CIStripCom&) = delete;
  CIStripCom& operator=(const CIStripCom&) = delete;

  // The lines and curves of the component design.
  int SetAdd(zdoc_tag* layout, zdoc_tag* design, zcoord_tag* point);
  // The component's items (copies taken); kind 1 pin, 2 rule, 0 other.
  int PrepareAdd(zdoc_tag* doc, const zitem* items, zcoord_tag* point, int kind);
  // An existing component named by an item reference; 0 when the
  // reference lies in no component section (class 700..799).
  int SetMove(zdoc_tag* doc, const char* itemref, int mode);
  int GetDragLines(zcoord_tag* cursor, int mode, float radius, zitem** component, zitem** candidates);
  int GetPosition(zcoord_tag* cursor, int mode, float radius, zcoord_tag* position, double* angle);

  // The placement at the cursor and its result code.
  int Place(zcoord_tag cursor, int mode, ztransform_tag* placement);

  zitem* guideitems;
  zitem* guideoutline;
  zitem* componentitems;   // in the component's frame
  zitem* referenceline;
  zitem* footprint;
  zdoc_tag* document;
  float footprintwidth;
  float reach;
  float radius;
  float fitoffset;
  float depth;
  int32_t kind;
  // Where the component's frame lies in the document: the start of its
  // reference line and the line's unit direction.
  zcoord_tag originpoint;
  zcoord_tag origindirection;
  // From the candidate search: the footprint's half size and the end
  // point set on a candidate's start.
  float candidatehalf;
  zcoord_tag candidatecorner;
  int32_t candidatecount;
  int32_t valid;
  int32_t moving;
  zcoord_tag candidatestarts[kMaxCandidates];
  zcoord_tag candidatedirections[kMaxCandidates];
  float candidatelengths[kMaxCandidates];

 private:
  void clear();
  // level: the depth is measured with the reference line turned level.
  int prepare(zdoc_tag* doc, zitem* items, int k, bool level);
  void findcandidates(zitemtree* hole);
  void fitonguide();
  zitemtree* movinghole_ = nullptr;
  zitemtree* candidatehole_ = nullptr;
  bool uprightfootprint_ = false;
};
