// Items made for a drawing imported element by element from another
// drafting program: rule types for its line kinds, lines, dimensions,
// texts, centre marks and cumulative-dimension groups, put into numbered
// blocks ("U1", "U2", ...) of the design's layers.
#pragma once

#include <string>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Layers the imported elements go to.
constexpr int kDrawingLineLayer = 0;
constexpr int kDrawingDimLayer = 3;
constexpr int kDrawingTextLayer = 5;

// The code (40 + entry) of the document's rule type named exactly so, -1
// when none.
int findspecialtypebyname(zdoc_tag* doc, const char* name);
// The rule type of a line kind; perforations (5) and zippers (7) outside
// mode 0 take the rule type of that name, defined from p1 and p2 when
// missing.
int idwb_getlinetype_impl(zdoc_tag* doc, int kind, int unused, int mode, const char* name, const float* params);

// The path of the layer's block that takes the next item, the item number
// there and the block's item number in the layer; 0 when the layer cannot
// be found (its message code stays).
int dwbtargetpath(zdoc_tag* doc, int layer, int* item, int* block, std::string* path);
// The item, numbered, into the layer's current block (made when missing);
// the item is taken over either way. 1 or 0.
int dwbputitem(zdoc_tag* doc, zitem* item, int layer);

int idwb_makeline_impl(zdoc_tag* doc, zcoord_tag start, zcoord_tag end, const zcoord_tag* centre,
                       const float* radius, int direction, int ruletype, int pointage, int bridgecount,
                       float bridgewidth);

struct zdwbdim {
  int kind = 5;
  const char* fontname = nullptr;
  const char* fontstyle = nullptr;
  float value = 0.0f;
  char letter = 'D';
  int digits = 0;
  int digits2 = 0;
  float size = 0.0f;
  float angle = 0.0f;          // radians
  zcoord_tag textpos{};
  float textwidth = 0.0f;
  float textheight = 0.0f;
  zcoord_tag p[4]{};
  float ext1 = 0.0f;
  float ext2 = 0.0f;
  const char* text = nullptr;
  int postype = 0;
  float unitscale = 1.0f;
};
int idwb_makedim_impl(zdoc_tag* doc, const zdwbdim& d);

// The text's lines (line feeds; empty lines dropped; each cut at its first
// carriage return and to 131 characters) joined with "{nl}".
std::string joinimportedtext(const char* text);
// The text item of one imported text, or its runs when it is long, added
// to *out.
void dwbtextitems(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                  zcoord_tag pos, int justify, const char* text, zitem** out);
// The number of non-empty lines of a text split at line feeds.
int countlines(const char* text);
int idwb_maketext_impl(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                       zcoord_tag pos, int justify, const char* text);
int idwb_makecenmark_impl(zdoc_tag* doc, zcoord_tag centre, float size, int flag);
// The item number of the text, 0 on failure; *group is the group the text
// and its line went into (made when none was given).
int idwb_makecumesum_impl(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size,
                          zcoord_tag textpos, zcoord_tag start, zcoord_tag end, const char* text, int justify,
                          zitemtree** group, float* width, float* height);
int idwb_adjustcumesum_impl(zdoc_tag* doc, zitemtree* group, int textnum, zcoord_tag textpos, zcoord_tag start,
                            zcoord_tag end);
// A line (kind 1), arc (2) or Bezier curve (above 2) into ":S:D"; 1 when
// placed.
int iputdesignline_impl(zdoc_tag* doc, int kind, int ruletype, float x1, float y1, float x2, float y2, float a1,
                        float a2, float a3, float a4);
