// Mates: a panel of a design marked by a label group, a section of class
// 907 holding the panel's outline (subsection 100, "L<transparency>"), an
// optional separator line (200, "W<colour in hex>"), the description text
// (300, "NAME<line kind>"), the side text (400, "SIDE<side>") and an empty
// text at the label point (500, "TEXTA"). The names carry the label's
// settings so that an update can read them back.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zitemlistnode;

constexpr int kMateDescSize = 131;

struct zmatesettings {
  float width;        // label width
  float offset;       // inward offset along cutting edges
  float offset2;      // along folding edges
  float size;         // text size
  int16_t linekind;   // 1 or 2
  int16_t side;       // 1 inside, otherwise outside
  int16_t transparency;
  int32_t colour;
  char desc[kMateDescSize + 1];
  int16_t desclen;
  uint8_t keep1;      // the description in the label font
  uint8_t keep2;      // show the side text
  int16_t font;
  uint8_t hasfont;    // a font was given
};

void defaultmatesettings(zmatesettings* s);
// The ten-character name of subsection 100, 200, 300, 400 or 500.
void matesubsectionname(int itemnumber, const zmatesettings* s, char name[10]);
// The settings a mate's subsection names and texts carry; false when its
// parts are not all in place.
bool readmatesettings(zitemtree* mate, zmatesettings* s);

struct zmatelabel {
  zitem* outline;     // joined outline
  zitem* desc;        // description text, or none
  zitem* sidetext;    // side text, or none
  zitem* empty;       // the empty text at the label point
  zitem* separator;   // the separator line, or none
};
void freematelabel(zmatelabel* l);
// The label of an outline (the outline items get their rule codes).
void matelabel(zdoc_tag* doc, zitem* outline, const zmatesettings* s, zmatelabel* out);
// Rule codes of the outline by line kind (211 with a separator line, else
// 84) and the separator line of kind 2 about the point, rule 99.
zitem* mateseparator(zitem* outline, zcoord_tag point, const zmatesettings* s);
// A new mate section in the parent holding the label; its node.
zitemtree* makematesection(zdoc_tag* doc, zview_tag* view, zitemtree* parent, zmatelabel* label,
                           const zmatesettings* s, bool itemref);
// The label of an existing mate rebuilt with new settings.
void relabelmate(zdoc_tag* doc, zitemtree* mate, const zmatesettings* s);
void groupmates(zdoc_tag* doc, zview_tag* view, zitemtree** mates, int count);
// The inward offset outline of a panel (cutting and folding edges offset
// apart).
zitem* mateoutline(zcoord_tag point, zdoc_tag* doc, bool bypoint, const zitem* loop, float cut, float fold);
// Keeps one loop of a self-crossing outline: the one nearest the point
// (with the flag), else the longest.
void pickloop(zcoord_tag point, bool bypoint, zitem** loop);
void dropshortends(float distance, zitem** chain);
bool joinoffsetruns(zitemlistnode* runs, float tolerance, float extension);
void dropemptynodes(zitemlistnode** runs);

void matecmd();
