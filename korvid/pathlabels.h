// Section path labels drawn along plotted items (the decorations of a view
// that show where an item lies in the design's section tree).
#pragma once

#include "core/geom/geomtypes.h"

struct zoutdevice;
struct zitem;
struct zview_tag;

// The point and the (unnormalised) tangent of a Bezier at a fraction of its
// parameter.
void bezierpointat(float fraction, const zcoord_tag control[4], zcoord_tag* point, zcoord_tag* tangent);
// The path text along the item (output coordinates) on the channel: at the
// item's middle, turned with it and kept upright, just off its left side.
// Nothing for items too short to carry the text.
void drawpathlabel(zoutdevice* ch, const zitem* item, const char* text, int length);
// The item's number beside it on the channel, as high as the markers and
// only where it fits the channel's visible extent.
void drawnumberlabel(zview_tag* view, zoutdevice* ch, const zitem* item);
