// Picking, dragging and previewing one crease end for the front end's
// crease-end tool: the record it keeps per tool, the end picked near a
// point, the gap a drag point stands for, and the crease as it would be
// with that gap.
#pragma once

#include <cstdint>

#include "core/model/environ.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;

constexpr int kCreaseEndText = 256;

struct zcreaseend {
  int32_t editmode;   // 0 from the channel end, 1 nick, 2 bridge, 3 bridge and nick
  int32_t dragkind;   // 0 free, 1 snapped to the nearest cut, 2 from the channel's end cap
  zcoord_tag point;
  zenviron creaseenv;
  zitem* crease;      // the design's own item
  zitem* leftside;
  zitem* rightside;
  zitem* endcap;
  zitem* outlinerest;
  zenviron channelenv;  // node empty without a channel
  char creasetext[kCreaseEndText];
  char channeltext[kCreaseEndText];
  char layerstext[kCreaseEndText];
  int32_t end;        // 1 the crease's last end, 0 its first
  int32_t editable;
  float nickgap;
  float bridgegap;
  float capoffset;
  float capposition;
  float cutdistance;
  float cutclearance;
  float dragposition;
  float lastgap;
};

// Which end the point edits by the part of the crease inside the record's
// channel, and whether it may be edited (with check: only when that part
// reaches within 10 of the end; without a channel always, the end kept).
void creaseendside(zcreaseend* rec, zcoord_tag point, bool check);
// The crease end nearest the point (within 8 screen units); 1 when one was
// picked. A crease whose reference text would not fit the record is not
// picked, and the record is left as it was.
int selectcreaseend(zdoc_tag* doc, zview_tag* view, zcoord_tag point, zcreaseend* rec);
// The gap the drag point stands for, held between the lower bound and 0.6
// of the crease's length.
float dragcreaseend1(zdoc_tag* doc, zview_tag* view, zcoord_tag point, zcreaseend* rec);
// A copy of the crease with its edited end moved to the gap (none when the
// end may not be edited or the flag is clear).
zitem* dragcreaseend2(zdoc_tag* doc, int usedragkind, float gap, zcreaseend* rec);
