// Paragraphs: groups of text items, one per line, placed at a regular lead
// along the direction perpendicular to the text, the group's class carrying
// the colour (class 1000 + colour). PARAGraph makes them from referenced
// texts, changes, rewraps and rebuilds them, and reports their attributes.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zvarrecord;
using zvarnode = zvarrecord;

// What one paragraph is, analysed or to be built.
struct zparagraph {
  int16_t colour = 0;        // 0..999
  float size = 0.0f;
  float orient = 0.0f;       // radians
  float slant = 0.0f;        // radians
  float expand = 0.0f;
  float wscale = 1.0f;
  float lead = 0.0f;
  int16_t just = 0;          // 0..8
  int16_t font = 0;
  float x = 0.0f, y = 0.0f;  // anchor of the whole paragraph
  float textw = 0.0f;        // widest line
  float texth = 0.0f;        // box height of the first line
  int16_t nlines = 0;
  zvarnode* record = nullptr;  // the record the lines are read from, if any
  zitem* lines = nullptr;      // text items in line order
};

// Bits of the differences found among the lines (the ERROR member).
enum : int {
  PARA_OTHERITEMS = 512,
  PARA_ORIENT = 256,
  PARA_SIZE = 128,
  PARA_FONT = 64,
  PARA_SPACING = 32,
  PARA_SLANT = 16,
  PARA_EXPAND = 8,
  PARA_WSCALE = 4,
  PARA_COLOUR = 2,
  PARA_JUST = 1,
};

// The texts of a list of items analysed as the lines of one paragraph (the
// list is consumed; texts holding "{NL}" give one line per part). Returns
// the difference bits; para->lines receives the lines sorted down the page.
int analyseparagraphitems(zdoc_tag* doc, zitem* items, zparagraph* para);
// The lines rewrapped word by word to the width (measured with the
// paragraph's font, size, expand and width scale).
void wrapparagraph(zdoc_tag* doc, zparagraph* para, float limit);
// The paragraph's lines placed into the group section (emptied first),
// numbered from 100 with the view's step; the lines are consumed. The group
// takes class 1000 + colour mod 1000.
void fillparagraphgroup(zdoc_tag* doc, zparagraph* para, zitemtree* group);
// A text item with the paragraph's attributes.
zitem* newparagraphline(zdoc_tag* doc, const zparagraph* para, const char* text, int length);
// Frees the lines still held.
void freeparagraph(zparagraph* para);
