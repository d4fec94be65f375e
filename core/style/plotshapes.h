// The small shapes that exploded annotations are drawn with: arrowheads,
// dot and cross marks, extension lines, arrow items and their lines, and the
// grouping of exploded lines by their fill and stroke class.
//
// Line items made here carry their style in the word after the rule type
// (the pointage field): 0 plain, 1 part of an open arrowhead or a stroked
// outline, 2 part of a filled arrowhead or a dot mark.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zlineitem;
struct zarrowitem;

constexpr int16_t kStylePlain = 0;
constexpr int16_t kStyleOutline = 1;
constexpr int16_t kStyleFilled = 2;

// A line item of the geometry with the rule type and style.
zlineitem* newplotline(const zgeomline& g, int16_t ruletype, int16_t style);
zlineitem* newplotsegment(zcoord_tag a, zcoord_tag b, int16_t ruletype, int16_t style);
// A straight geometric line.
zgeomline straightgeom(zcoord_tag a, zcoord_tag b);

// Appends to a list kept with its tail.
struct zplotlist {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  void add(zitem* item);
  void addlist(zitem* list);
};

// An arrowhead at the tip pointing along dir (unit), its back towards
// tip - size x dir (a negative size reverses it). Slim heads: types 0 to 3,
// 8, 9; bit 0: straight sides; bit 1 or types 8 and above: closed by a back
// line; grouped heads of types 8 and above are filled. The chain (second
// side, blunt tip, first side, back line) is appended; returns its first
// item.
zitem* makearrowhead(zcoord_tag tip, zcoord_tag dir, float size, int headtype, bool grouped, bool reverseside,
                     float swidth, int16_t ruletype, zplotlist* list);
// A diamond of half-diagonal 0.17 x size (filled style).
void makepointmark(zcoord_tag point, int16_t ruletype, float size, zplotlist* list);
// A horizontal and a vertical line of half-length 0.4 x size.
void makecrossmark(zcoord_tag point, int16_t ruletype, float size, zplotlist* list);
// The end of the segment moved onto the back line of a closed head (a
// fifth of the way into filled heads).
void trimtoarrow(const zitem* head, int headtype, zgeomline* segment);
// An extension line from the dimension-line end e towards the foot f; false
// when none is drawn. Lines already drawn in the document's pass on the same
// line shorten it; a drawn line joins them.
bool extensionline(zdoc_tag* doc, int postype, zcoord_tag e, zcoord_tag f, float s, zcoord_tag* start,
                   zcoord_tag* end);
// An arrow item over the segment running towards the tip (heads 2: two
// items from the middle to either end); head size |size| when heads is not 0.
void makearrowitem(const zgeomline& segment, zcoord_tag tip, int16_t ruletype, int heads, int headtype, float size,
                   float swidth, zplotlist* list);
// The line or arc of an arrow item, with its head when the head size is
// above 0.1.
void arrowitemtolines(const zarrowitem* arrow, bool grouped, float swidth, zplotlist* list);
// Wraps runs of lines of one fill or stroke class in group sections (and in
// group mode 2 runs of texts in "TEXTGROUP" sections); returns the last item.
zitem* groupplotitems(int sectioncode, int groupmode, float swidth, zitem** list);
