// The strip rule drag tool: one strip rule picked and moved (or copied)
// sideways across the waste, rebuilt across the layout at the new offset
// and stored again. While dragging, the offset snaps to the starts of
// parallel strip rules within the tolerance.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;

class CIDragStrip {
 public:
  CIDragStrip();
  ~CIDragStrip();
  CIDragStrip(const CIDragStrip&) = delete;
  CIDragStrip& operator=(const CIDragStrip&) = delete;

  // The selected rule (copies; the caller frees them) or none.
  zitem* SelectStripRule(zdoc_tag* doc, zcoord_tag* point, float tolerance);
  float GetDragOffset(zcoord_tag* cursor, float tolerance, int snaptoends, int keepdirection, int* snapped,
                      zcoord_tag* snapstart, zcoord_tag* snapend, float* snapangle);
  // The rule as it would lie at the offset (a new list).
  zitem* GetDragLines(float offset);
  // Rebuilds and stores the rule; the old one stays with copy set.
  int MoveStripRule(float offset, int copy, zview_tag* view);
  void ClearLists();


  zdoc_tag* document;
  zcoord_tag cursor;
  float tolerance;
  zcoord_tag pickpoint;
  zitem* outlines;        // die items of the one-ups
  zitem* vertical;        // longest straight piece of each vertical strip rule
  zitem* horizontal;
  zitem* startneighbour;  // strip pieces crossing the rule's start
  zitem* endneighbour;    // and its end
  zcoord_tag rulemiddle;
  zsize_tag sheet;
  float gridlength;
  int16_t ruletype;
  int16_t pointage;
  zcoord_tag rulestart;
  zcoord_tag direction;   // of the rule's longest straight piece
  zcoord_tag dragdirection;
  zcoord_tag normal;      // along which the offset is measured
  zcoord_tag base;
  int32_t snaptoends;     // offsets measured from the nearer end of the nearest outline item
  uint8_t widen;          // the stripping area grows by the margin for this rule
  uint8_t bridged;        // the selected rule carries bridges
  float margin;
  float rulelength;
  uint8_t selected;

 private:
  void checkareaedge(const zitem* rule);
  void area(zsize_tag* out) const;
};
