// Point markers and stroke text on output channels: the origin and cursor
// markers, point markers of construction commands and text in the built-in
// stroke font, all drawn through plotitem so that they follow the channel's
// transform, clipping and batching like any line.
#pragma once

#include "core/geom/geomtypes.h"

struct zoutdevice;
struct zview_tag;
struct zwnddata_tag;

constexpr float kNoMarkerAngle = 1e10f;

// The marker size of a channel.
float channelmarkersize(zview_tag* view, const zoutdevice* ch);
// Marker kinds 0..5 at a position mapped through the transform (none: as
// it is); an angle of 1e10 or more is no angle.
void plotmarker(zview_tag* view, zoutdevice* ch, int kind, float angle, zcoord_tag position,
                const ztransform_tag* transform);
void plotpointline(zview_tag* view, zoutdevice* ch, int code, zcoord_tag a, zcoord_tag b);
// A line or arc clipped to the channel's clip extent (non-screen channels
// with the clip flag), each piece drawn; codes of pieces are saved aside.
void plotgeomclipped(zview_tag* view, zoutdevice* ch, const zgeomline* line, int code);
// Stroke text: size e, angle and slant in place, spacing factor, width scale.
void plotstroketext(zview_tag* view, zoutdevice* ch, zcoord_tag start, float size, float angle, float slant,
                    float spacing, float widthscale, const char* text, int length, int code);
