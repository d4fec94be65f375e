// Printed art of a flat design laid onto the faces of its 3D designs: the
// closed regions of the print colour sections become fill groups "F1",
// "F2" ... of each face's PRINT (front) or BACKPRINT (back) tree, loose
// lines are clipped to the faces and kept with them, and the background
// sections ("BG") give the colours of the board's two surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfoldface;
struct zfolddesign;
struct zholesec;
struct zitem;
struct zitemtree;
struct zfont;
struct ztextitem;
struct zimageitem;

// What one pass of the walk reports.
struct zfacefillresult {
  int16_t outsideclass = 0;  // class of the outside background, 0 none
  int16_t insideclass = 0;   // class of the inside background, 0 none
  uint8_t looseflag = 0;     // pass 0: most loose lines fell beside the faces
  float looselength = 0.0f;  // pass 0: total length of the loose lines met
  float keptlength = 0.0f;   // pass 0: length of their pieces kept on faces
};

// Walks the section once for the pass (0 lines, 1 print; 2 and 3 the same
// on faces whose outlines may hold creases, clipped by cut lines only). The
// items are taken through the placement into the faces' coordinates. The
// faces' fill trees are made as loose trees (not yet in any document) when
// they do not exist; facefillsections puts them under the face sections.
// The source is the flat design whose fonts the texts use.
void buildfacefills(zdoc_tag* doc3d, zdoc_tag* source, zitemtree* section, const ztransform_tag* placement,
                    zfoldface* faces, int pass, zfacefillresult* result);

// A ten-character section name "BG" followed by nothing or a positive number
// (blanks and control characters left out).
bool isbgsection(const char* name);

// The group tree joins the face's fill tree (BACKPRINT in mode 2, else
// PRINT) as "F<n>" numbered n + 99, or as "BG" numbered 90 in mode 0; past
// number 28999 the fold code's limit is raised and nothing is added.
void addfill(zitemtree* group, int16_t cls, int16_t stroke, int mode, zfoldface* face);

// The parts of the items' closed regions inside the face (loop records);
// in a later pass only the cut lines (rule 1) of the outline clip.
void cliploopstoface(const zitem* items, zfoldface* face, bool laterpass, zholesec** result);

// Loop records of copies of the items: with closedonly only the closed
// counter-clockwise loops, else each outer loop with its holes.
zholesec* itemloops(const zitem* items, bool closedonly);
// Copies of the items of the closed counter-clockwise loops, as one list.
zitem* closedloopitems(const zitem* items);
// Removes the arcs of sweep under 1 radian whose ends and middle lie within
// 0.1 of the outline.
void dropoutlinearcs(const zitem* outline, zitem** items);
// Closes the gaps under 0.01 between consecutive items of a loop, the last
// to the first.
void closegaps(zitem* loop);

// The fill groups of every face of the design, passes 0 and 1 over the
// section; the background classes come back. With a print section the
// print pass walks it instead, untransformed: the print already cut to the
// design's piece of a flat design of several pieces.
void addfacefills(zdoc_tag* doc3d, zdoc_tag* source, zitemtree* section, const ztransform_tag* placement,
                  zfolddesign* design, zfacefillresult* result, zitemtree* printsection = nullptr);
// Loose lines (consumed) clipped to every face as the lines pass does with
// the lines it meets: the pieces inside a face's outline appended to its
// inside lines. In pass 2 and above their bridges are kept.
void cliplinestofaces(zdoc_tag* doc3d, zitem* lines, zfoldface* faces, int pass);
// The loose fill trees of the faces put under their face sections, PRINT as
// 300 and BACKPRINT as 400.
void attachfacefills(zfoldface* face, zitemtree* facesection);
// Frees the fill trees of the faces that no document holds yet.
void freefacefills(zfolddesign* design);
// The fill groups of a face's tree, in number order: name, number, class.
struct zfillgroupinfo {
  char name[11];
  int number;
  int cls;
};
int listfillgroups(const zitemtree* tree, zfillgroupinfo* out, int max);

// One character of a plot text line: where it stands and its bytes (a
// double-byte character of code page 936 is one character).
struct zfacetextchar {
  zcoord_tag origin{};
  int first = 0;
  int length = 0;
  std::string text;
};
// The characters of the line laid along its baseline: each advances by
// (its advance with the next, or 1 without a font, plus the spacing) times
// the width factor, in units of the height; in front print (seen through
// the board) backwards from the line's origin.
std::vector<zfacetextchar> facetextchars(const ztextitem* line, const zfont* font, bool front = false);
// The one-character text item of a character of the line, measured; with a
// width factor f its width w becomes (w - 0.53 h) f + 0.53 h.
// In front print it is justified to end at its origin (code 8), else to
// start there (code 6).
ztextitem* makechartext(const ztextitem* line, zfont* font, const zfacetextchar& ch, bool front = false);
// The glyph outlines of every character of a plot text line filled on the
// faces in the colour class (mode 1 front, 2 back).
void facetextfills(zdoc_tag* doc3d, zfont* font, ztextitem* line, int16_t cls, int mode, zfoldface* faces);
// Appends a straight line of rule 14 from one point to the other.
void addedgeline(zcoord_tag from, zcoord_tag to, zitem** list);
// Rule 14 for the lines and curves of a clip outline (99 stays), without
// bridges.
void setoutlinerule(zitem* items);
// The pixel rows (from the top) and columns the outline reaches into, last
// indices included: 2 when it covers less than one whole pixel row or column,
// 1 when the range is part of the image, 0 for the whole image.
int imagepixelrange(const zitem* outline, const zimageitem* image, int32_t* firstrow, int32_t* firstcolumn,
                    int32_t* lastrow, int32_t* lastcolumn);
