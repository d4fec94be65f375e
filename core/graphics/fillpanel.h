// Fill-panel points: a click inside a panel kept as a point reference on a
// named line of the design (START, END or DIV forms), the loop searches they
// rest on, and the fill of the panel under a point.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zseldata;

// Room for the longest reference text (a DIV form over a 255-character
// path) and its terminator.
constexpr int kFillRefSize = 300;
constexpr int kMaxRefPath = 255;

struct zfillpanelrequest {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  zitemtree* tree = nullptr;    // panel-line tree searched instead of the design
  int printitem = 0;            // 1 and up: only the overlays of that print item
  zcoord_tag point{};
  int filtermode = 0;           // 1 print filter, 2 panel lines with overlaps, else panel lines
  bool countstart = false;      // a crossing at the point itself counts
  char* text = nullptr;         // kFillRefSize bytes
  zcoord_tag* outpoint = nullptr;
  zitem** outlist = nullptr;    // the panel outline, or none
};

// 1 when the point lies inside the panel found (text: the DIV reference of
// the crossing to its right), else 0. "UITBUF" when the section path of the
// crossing line is longer than 255 characters (no text).
int igetfillpanelpoint_impl(const zfillpanelrequest& request);
// The same over a panel set's lines (those with the overlap additions when
// there are any; none: the design's), with overlapping panel lines; a
// crossing at the point counts when the outline is asked for.
struct zpanelset;
int igetfillpanelpoint2_impl(zdoc_tag* doc, zview_tag* view, const zpanelset* set, int printitem, zcoord_tag point,
                             char* text, zcoord_tag* outpoint, zitem** outlist);
// The item reference "(path,number)" of an item of the section node.
void panelitemreftext(const zitemtree* section, const zitem* item, char* text, int size);
// The item number text: hundredths with final zeros and point dropped.
void itemnumbertext(int number, char* text, int size);
// A fraction with five decimals, final zeros (keeping two characters) and a
// final point dropped.
void fractiontext(float fraction, char* text, int size);
// START, END or DIV reference of the point's foot on the item; the point
// moves to the end named.
void pointreftext(const char* itemref, const zitem* item, zcoord_tag* point, float reach, char* text, int size);
// The closed chain about a point of the tree (or of the document's main
// section through the filter), as the manufacturing commands find it
// (findclosedpath); none and "UINPTH" when there is none.
zitem* loopatpoint(zdoc_tag* doc, zitemtree* tree, zcoord_tag point, const zseldata* filter);
// The same when the caller knows whether the point lies on a line (online
// 1 or 0; -1 looks).
zitem* loopatpointon(zdoc_tag* doc, zitemtree* tree, zcoord_tag point, const zseldata* filter, int online);
// The panel outline about the point and the lines wholly inside it, as loop
// sections of a new tree; none and "UINPTH" when there is no panel.
zitemtree* filledregionatpoint(zdoc_tag* doc, zcoord_tag point, int flag);
// The START, END or DIV reference of the nearest line, arc or Bezier within
// 1.5 times the reach of the point (mirrored in x first when asked); the
// point moves to the referenced place. False when no line is near.
bool nearestpointref(zdoc_tag* doc, zview_tag* view, float reach, bool mirror, zcoord_tag point, char* text,
                     int size, zcoord_tag* out);
