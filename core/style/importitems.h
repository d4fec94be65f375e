// Items for drawings imported from other drafting formats: the front end's
// importer hands the core one element at a time and the core turns it into
// design items, choosing or defining the rule type of imported lines, and
// puts them into numbered blocks "U1", "U2", ... of a layer: lines into the
// main design (layer 0), dimensions into overlay layer 3, texts, centre
// marks and cumulative-dimension groups into overlay layer 5.
//
// The exports' bodies: the wrappers take the core lock around them, and all
// but the line-type and line calls make the document current for the call.
#pragma once

#include <string>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Block layout of a layer: blocks at 14900 + 100 x number, the last one at
// kImportLastBlockNum; items inside a block up to kImportLastItemNum.
constexpr int kImportFirstBlockNum = 15000;
constexpr int kImportLastBlockNum = 29800;
constexpr int kImportLastItemNum = 29500;

// The code (40 + entry) of the document's rule type entry of that exact
// name, or -1. A malformed entry leaves "UIVTYP" and the search goes on.
int findspecialtypebyname(zdoc_tag* doc, const char* name);
// The rule type of an imported line kind; perforations (5) and zippers (7)
// in a mode other than 0 take or define the special rule of that name from
// params (p1, p2).
int idwb_getlinetype_impl(zdoc_tag* doc, int kind, int unused, int mode, const char* name, const float* params);
// A line (no radius) or arc (radius, sweep sign from direction) into layer
// 0; 1 placed, 0 not.
int idwb_makeline_impl(zdoc_tag* doc, zcoord_tag start, zcoord_tag end, const zcoord_tag* centre,
                       const float* radius, int direction, int ruletype, int pointage, int bridgecount,
                       float bridgewidth);
// A dimension into layer 3. points: P1..P4 as eight numbers.
int idwb_makedim_impl(zdoc_tag* doc, int kind, const char* fontname, const char* fontstyle, float value,
                      char letter, int digits, int digits2, float textsize, float textangle, zcoord_tag textpos,
                      float textwidth, float textheight, const float* points, float ext1, float ext2,
                      const char* text, int postype, float unitscale);
// A text (or its text runs) into layer 5; 1 or 0.
int idwb_maketext_impl(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                       zcoord_tag position, int justification, const char* text);
// A centre mark group ("R" with the flag, else "C") into layer 5; 1 or 0.
int idwb_makecenmark_impl(zdoc_tag* doc, zcoord_tag centre, float size, int flag);
// A text and its leader line into a cumulative-dimension group: the group
// given, or a new "CUM<n>" group of layer 5 returned in *groupout. The item
// number of the text, 0 on failure.
int idwb_makecumesum_impl(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size,
                          zcoord_tag textpos, zcoord_tag start, zcoord_tag end, const char* text, int justification,
                          zitemtree* groupin, zitemtree** groupout, float* outwidth, float* outheight);
// Moves the text of that number and its line to the new places; 1.
int idwb_adjustcumesum_impl(zdoc_tag* doc, zitemtree* group, int textnum, zcoord_tag textpos, zcoord_tag start,
                            zcoord_tag end);
// A line (kind 1), arc (2) or Bezier (above 2) appended to the section
// ":S:D"; 1 placed, 0 not.
int iputdesignline_impl(zdoc_tag* doc, int kind, int ruletype, float x1, float y1, float x2, float y2, float a1,
                        float a2, float a3, float a4);

// Puts the item into the layer's current block (a new block when it is
// full); 1 or 0 with the message code left. "UILFUL" when no block is left.
int dwbputitem(zdoc_tag* doc, zitem* item, int layer);
// The block of the next item of the layer: its node (made when missing),
// the item number in it, the block number and its path; null on failure.
zitemtree* dwbtargetpath(zdoc_tag* doc, int layer, int* itemnum, int* blocknum, std::string* path);
// The text item, or text runs, of one imported text, appended to *list.
void dwbtextitems(zdoc_tag* doc, const char* fontname, const char* fontstyle, float size, float angledeg,
                  zcoord_tag position, int justification, const char* text, zitem** list);
// Non-empty lines of a text split at line feeds.
int countlines(const char* text);
