// Panel lines: the cuts and fold lines that bound the printed faces of a
// flat carton, the working trees of them, and the closed outline of the
// face around a point.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zseldata;
struct zsearch;
struct zholesec;

// Gap tolerances tried by the outline search, smallest first.
constexpr int kPanelGapCount = 8;
extern const float kPanelGaps[kPanelGapCount];

// The panel-line filter: classes 0..2 and 1000 up, the active rule types and
// the view's item-number block (when a view is given). out is fresh.
void panellinefilter(zdoc_tag* doc, const zview_tag* view, zseldata* out);
// Rule types 85 and 213 and classes 10, 14, 15, 18 also take part.
void addoverlayfiltertypes(zseldata* filter);

// True when the line item bounds panels. node: the section holding it (for
// the fold lists), may be none; outline: the design's outline loops.
bool ispanelline(zdoc_tag* doc, const zitemtree* node, const zholesec* outline, const zitem* item);
// The midpoint of the item lies within 0.005 of one of the loops.
bool isonoutline(const zholesec* loops, const zitem* item);

// A working copy of the design's panel lines in the design's section
// nesting (top node named with one blank), fold lines lengthened to meet
// the lines they stop short of; none when there are none. The caller frees
// it with ideletetree_impl.
zitemtree* buildpanellinetree(zdoc_tag* doc, const zseldata* filter, bool replacebeziers);
// The same lines as one list (Beziers as their lines and arcs), unextended.
zitem* panellinelist(zdoc_tag* doc, const zseldata* filter);
// Lengthens the fold-type lines of the tree ("FOLDA.EXTCR", 1.5875 when 0).
void extendpanelcreases(zdoc_tag* doc, zitemtree* tree);
// The length the crease extender is given.
float panelcreasereach(zdoc_tag* doc);

// Moves the point to the nearest crossing of the tree's items to its right
// (more than 0.015 on); to the tree's right edge plus 1 when there is none.
void raycrossright(zcoord_tag* point, zitemtree* tree);
// The closed outline of the panel around the point, or none.
zitem* panelloopatpoint(zitemtree* tree, zcoord_tag point);
// Frees the list unless it is closed with an area of 0.03 times its length.
void dropthinloop(zitem** list);

// --- Services the panel code calls.
// The design's outer outline loops (rule 1, tolerance 0.005); false when
// none could be formed or the document is a 3D one.
bool designoutline(zdoc_tag* doc, zitemtree* main, const zseldata* filter, zholesec** loops);
// Fold class of a line from the fold lists: 0 NORMC or an unlisted fold, 1
// KNOCK, 2 BREAK or an unlisted cut, 3 TEAR, 4 TEARF, 5 TEARV.
int foldlineclass(zdoc_tag* doc, const zitemtree* node, const zitem* item);
// The same with the stored fold angle of a line of class 0 or 4 that a
// numbered design lists among its folds (negated for rule types 8 and 9).
int foldlineclass(zdoc_tag* doc, const zitemtree* node, const zitem* item, bool* hasangle, float* angle);
// Lengthens the straight copies where they stop short of other lines of the
// tree, by at most the reach.
void extendcreases(zitemtree* tree, zitem* copies, float reach);
