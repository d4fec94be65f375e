// Line patterns and curves on output channels: a line or arc and its plot
// code become the plain segments the channel back ends draw (dashed,
// chained, or with marks set into gaps at regular intervals); segments are
// mapped through the channel transform (an arc becomes several arc pieces
// when the channel scales x and y differently); cubic Beziers are flattened.
#pragma once

#include "core/geom/geomtypes.h"

struct zoutdevice;
struct zview_tag;
struct zitem;

void plotpatterned(zview_tag* view, zoutdevice* ch, const zgeomline* line, int code);
void plottransformed(zview_tag* view, zoutdevice* ch, const zgeomline* line, int pen);
void plotbezier(zview_tag* view, zoutdevice* ch, const zitem* bezier, int code);

// The pattern of a mark type (and pen digit when styles come from pens).
struct zpattern {
  float gap, marksize, run;
  int runstyle;   // -1: the style of the code
  int mark;       // mark drawn, 0 none, 5 zigzag
  int clearpendigit;
  int plain;      // the whole line is drawn plain
};
zpattern patternof(int marktype, int pendigit);
// The number of pieces a Bezier is flattened into.
int bezierpieces(const zcoord_tag p[4]);
// The number of arc pieces a channel with diagonal terms m11, m22 draws an
// arc of that sweep with (0: none).
int arcpiececount(float m11, float m22, float sweep);
