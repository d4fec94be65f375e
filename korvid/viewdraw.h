// Design geometry drawn on a view of the command layer: points converted to
// device pixels by the output device kind, pens chosen from pen numbers,
// arcs broken into short segments, texts in the screen font or the stroke
// font.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zview_tag;

// Pixel height a view draws into (its drawing height, else its window's).
int32_t viewpixelheight(const zview_tag* view);
// Millimetres to device pixels (y counted down) by the work record's output
// device kind.
void worldtoscreen(const zview_tag* view, zcoord_tag point, int32_t* x, int32_t* y);
void drawscreensegment(zview_tag* view, zcoord_tag p, zcoord_tag q);
// Pen numbers: tens the colour index, units the dash pattern.
void setscreenpen(zview_tag* view, bool text, int pen);
void drawscreenitem(zview_tag* view, const zgeomline* line, int pen);
// size: height, angle and slant angle.
void drawscreentext(zview_tag* view, const char* text, int count, zcoord_tag position, const float size[3],
                    int pen);
// Asks the input loop to move the pointer to the point (millimetres).
void warptopoint(float x, float y);
// The number of segments an arc of that radius and sweep is drawn with.
int arcsegmentcount(float radius, float sweep);
