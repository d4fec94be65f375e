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
struct zlineitem;
struct zseldata;

constexpr int kCreaseEndText = 256;

// The side, cap and rest lists are the record's own copies (in the crease's
// coordinates): a fresh pick frees those of the last one, and
// releasecreaseend frees them when the tool is done with the record. A
// record starts zeroed.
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

// Distances along the crease from its edited end: the position of a point
// (straight creases measured beyond their ends too), the point at a
// distance, and the unit direction into the crease there.
float creaseendposition(const zcreaseend* rec, zcoord_tag p);
zcoord_tag creaseendpoint(const zcreaseend* rec, float d);
zcoord_tag creaseendinward(const zcreaseend* rec, float d);
// Frees the record's copies of the channel outline (the rest is kept).
void releasecreaseend(zcreaseend* rec);
// The channel's end cap at the edited end: the record's side items, cap and
// outline rest, cap position and cap offset. 1 when the cap is simple (no
// type 99 item, at most 2.1 times as long as its chord), 0 when it is not,
// -1 when no cap was found (the lists are then empty).
int locatechannelend(zcreaseend* rec);
// Copies of the end cap moved so that its middle comes to about the point,
// turned and shifted without scaling between the two side items; with
// sides, the two side items (their cap ends moved) round it.
zitem* movechannelend(const zcreaseend* rec, zcoord_tag point, bool withsides);
// The drag target of the point: its distance from the edited end, the
// clearance from the nearest cut (drag kind 1; cuts limited to the filter's
// item numbers) or the distance from the cap (drag kind 2); fills the
// record's drag position, cut distance and cut clearance.
float creaseendtarget(zdoc_tag* doc, const zseldata* filter, zcreaseend* rec, zcoord_tag point);
// One crease end set to its gap: the end nearer the point (or the one the
// channel decides), edit mode 0 moving the channel's end cap as well.
void setcreaseend(zdoc_tag* doc, const zseldata* filter, int editmode, int dragkind, float bridgevalue,
                  float nickvalue, zcoord_tag point, const zenviron* channel, const zenviron* creaseenv,
                  zlineitem* crease);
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
// A copy of the crease with its edited end moved to the gap, and for edit
// mode 0 the moved end cap with its sides (none when the end may not be
// edited or the flag is clear).
zitem* dragcreaseend2(zdoc_tag* doc, int usedragkind, float gap, zcreaseend* rec);
