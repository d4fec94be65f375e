// Dynamic artwork: a block of printed artwork dragged into a panel, snapped
// to the panel's print area and sized within what fits. All state of one
// placement lives in one record that the front end owns and zeroes.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zselitemref;

constexpr int kArtTextSize = 132;

struct zDynamicArtData {
  int32_t state;                 // negative: nothing to place
  char text1[kArtTextSize];
  char text2[kArtTextSize];
  char imagefile[kArtTextSize];  // empty: none
  char extratext[kArtTextSize];  // not empty: the texts use the second font
  float unused[2];
  float inset;                   // the panel outline shrunk by it gives the boundary
  int32_t frame;                 // a frame around the texts
  zdoc_tag* document;
  int32_t sizingmode;            // 2 scale, 3 width, 4 height, 6 a selected rectangle
  char modecopy[100];
  zcoord_tag centre;
  zcoord_tag anchor;
  float axis[2];                 // unit direction of the rectangle's first side
  int32_t traced;
  zsize_tag tracedextent;
  zitem* traceditems;
  float maxwidth, maxheight;
  float maxscale;
  float width, height;           // natural size
  float reqwidth, reqheight, reqscale;
  float curwidth, curheight;
  float panelangle, artangle;    // radians
  int32_t quadrant;              // 0..3 quarter turns
  char scaletext[kArtTextSize];
  char widthtext[kArtTextSize];
  char heighttext[kArtTextSize];
  char pointref[kArtTextSize];
  char fillref[kArtTextSize];
  int32_t anchorcode, rotanchorcode;  // 3 row + column
  int32_t fixedquadrant, inpanel, isrectangle, apart;
  zitem* loop;
  zitem* boundary;
  zitem* rectangle;
};

// The anchor code turned by t quarter turns (t taken mod 4).
int turnanchorcode(int code, int t);
// The artwork's quarter turns (0..3) for an angle in radians: degrees / 90
// + 0.5, truncated, and a negative count taken round once.
int quadrantofangle(float angle);
// The nearest of the room's start points (kind 1), midpoints (kind 0) or
// an inside point of the room (kind 2); the room item snapped on.
zcoord_tag snaptoroom(const zitem* room, zcoord_tag point, int* kind, const zitem** on);
// The largest sizes that fit the data's boundary turned into the artwork's
// frame (maxwidth, maxheight, maxscale); in sizing modes 2 to 4 also the
// largest scale, width or height that still fits at the anchor.
void maxartsize(zDynamicArtData* data);
// The size value the point gives for the sizing mode (scale, width or
// height), limited by the largest that fits.
float iDynamicArtOffset_impl(zDynamicArtData* data, zcoord_tag point);
// 1 when the selection is exactly four lines forming a rectangle: the data
// then holds it and sizes by it (mode 6).
int iIsSelDynamicArtRect_impl(zDynamicArtData* data, zselitemref* selection);
void iDelDynamicArtData_impl(zDynamicArtData* data);
// The rectangle to draw while the artwork is dragged over the design.
zitem* iDynamicArtPosDrag_impl(zview_tag* view, float tolerance, zDynamicArtData* data, zcoord_tag cursor,
                               int final);
// Appends the artwork items (texts, frame, traced picture) to the
// rectangle's items.
void buildartitems(zdoc_tag* doc, zDynamicArtData* data, zitem** rectangle);
// Traces the data's image file (found as named or along the search path)
// into its picture items; the traced flag is set whether or not a picture
// came of it, so a missing or oversized file is not read again each move.
void traceartimage(zview_tag* view, const zitem* boundary, zDynamicArtData* data);
// The rectangle and artwork items for a new size; with a text it commits.
zitem* iDynamicArtDrag_impl(zDynamicArtData* data, float value, const char* text);
