// The layout document: the sheet ":SHEET" with its edge and usable area
// built from the LAY.SHT1. variables, the one-up layer ":L1", and the frame
// in which stations and design scans are reported.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitemtree;

// Item numbers of the two layers a new layout starts with.
constexpr int kLayoutL1Number = 100;
constexpr int kLayoutSheetNumber = 200;
// Rule types of the sheet's edge and of its usable area.
constexpr int kSheetEdgeRule = 98;
constexpr int kSheetUsableRule = 97;

// A closed rectangle of four lines of the rule type, in the order of the
// sheet's edges: bottom, right, top, left.
struct zitem;
zitem* rectanglelines(float x0, float y0, float x1, float y1, int rule);

// World units per document unit: 25.4 for an inch document, else 1.
float layoutunitscale(const zdoc_tag* doc);

// Makes doc a new empty layout (kind 3): the layers ":L1" and ":SHEET",
// LAY.N1UPS 0 and the six LAY.SHT1. values 0, and the sheet built from
// them. Whatever the document held goes.
void newlayoutdoc(zdoc_tag* doc);

// The extent of the document's sheet, that of ":SHEET" (the sheet's edge).
// False, with the extent cleared, when the document has no sheet; a sheet
// not yet built answers true with its extent unset.
bool sheetextent(zdoc_tag* doc, zsize_tag* extent);

// The frame in which stations and scans are reported: on the knife side
// x - sheet minimum x, on the back side sheet maximum x - x. A design
// without a sheet takes its side from its owning layout. True when the
// document has a ":SHEET".
bool sheetframe(zdoc_tag* doc, ztransform_tag* frame);

// Rebuilds ":SHEET" from the LAY.SHT1. variables; a layout without it is
// left alone (no code).
void imakesheet_impl(zdoc_tag* doc);
// Stores the six sheet values (world units) in document units and rebuilds
// the sheet.
void iSetSheetSize_impl(zdoc_tag* doc, float width, float height, float left, float right, float top,
                        float bottom);

// Where a design lies in the sheet of the layout holding it: the one-up it
// is edited from, else the first one-up of ":L1" that shows it. The
// identity, and false, for a design that no layout places.
bool oneuptransform(zdoc_tag* design, ztransform_tag* out);

// A top-level layer of the document; none (and no code) when missing.
zitemtree* layoutlayer(zdoc_tag* doc, const char* path);
// The placed document's name compared with a file name: folders dropped,
// letters of either case alike.
bool samedesignname(const char* a, const char* b);
