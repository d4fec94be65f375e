// Labels of special rule types (rule codes 41 to 79): a label of the
// document's rule type table is written repeatedly along a plotted line, or,
// in the form "( n , d )", the line is drawn as n parallel lines d apart.
#pragma once

#include <array>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;

// The label of the item's rule type from "TYPES.TP<i>.LABEL$" of the type
// whose "TYPES.TP<i>.TCODE" is the item's rule code; only for lines, arcs and
// Beziers of codes 41 to 79, and only when on. Its length, 0 for none; text
// takes capacity bytes with the terminator.
int findtypelabel(bool on, zdoc_tag* doc, const zitem* first, char* text, int capacity);
// Whether a label has the parallel form "( n , d )"; *valid tells whether n
// and d can be drawn (a count of 1 to 100 and a finite spacing of at most
// 1e6 in size).
bool parallelform(const char* text, int* n, float* d, bool* valid);
// The copies of the list for n lines d apart: an odd n keeps the list and
// adds the offsets i d on both sides, an even n the offsets (i - 0.5) d;
// the positive offset before the negative one. The list is taken over (and
// freed when it is not kept).
zitem* parallelcopies(zitem* list, int n, float d);

// Where labels of width w go along a path of length L with spacing s: the
// count (at most 100, the spacing then L / 101 - w), the distance of the
// first centre from the start and the step between centres. No labels when
// the path is not longer than a label.
struct zlabelrun {
  int count = 0;
  float spacing = 0, first = 0, step = 0;
};
zlabelrun labelrun(float length, float width, float spacing);
// A label's angle along a direction: turned by pi where it would read
// upside down.
float uprightangle(float direction);
// The label places along a chain of lines, arcs and Beziers: points and
// angles (the direction, upright when turn is set, else 0).
struct zlabelplace {
  zcoord_tag at;
  float angle;
};
std::vector<zlabelplace> labelplaces(zitem* path, float width, float spacing, bool turn);
// The rectangle of a text of width w and height t at alignment a (0 to 8,
// a % 3 across, a / 3 up), turned by q about its anchor p: four corners.
void labelbox(float w, float t, int a, float q, zcoord_tag p, zcoord_tag corners[4]);

struct ztextitem;

// The rule labels along a path: the text placed at every label place
// (aligned 7 above the line, else 4 centred on it), expanded into plot
// items; the boxes of the placed texts go to boxes when given. None when
// the path is not longer than a label. With base set the path takes the
// base rule type of its special rule.
zitem* placelabels(zdoc_tag* doc, zitem* path, float size, const char* text, int length, float spacing, bool turn,
                   bool above, bool base, std::vector<std::array<zcoord_tag, 4>>* boxes);
// The label items clipped to the extent (all of them without one): lines,
// arcs and outline curves cut at its border, pieces outside it dropped.
zitem* cliplabels(zitem* labels, const zsize_tag* extent);
// The path without its parts inside the label boxes.
void cutunderlabels(const std::vector<std::array<zcoord_tag, 4>>& boxes, zitem** list);
// The rule label of the list's first item under the label settings: the
// parallel form replaces the list by its copies (no label items); any other
// label gives the label items, clipped to the extent, and the line is cut
// under them unless they stand above it. None without a label.
zitem* applytypelabel(bool on, zdoc_tag* doc, const zsize_tag* extent, zitem** list, bool* made);
// The same for the manufacturing output at a text size (no parallel form),
// the label read from the rule type table of scope (the document's without
// one), the spacing scaled with the size.
zitem* applymfgtypelabel(zdoc_tag* doc, zdoc_tag* scope, float size, zitem** list);
