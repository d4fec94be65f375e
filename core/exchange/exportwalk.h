// Item services the exchange writers share while walking a design: the
// group state of the sections walked, the tooling rules held back to be
// written last as offset chains, and arcs under placements that scale their
// axes differently.
#pragma once

#include <functional>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zlineitem;
struct zsearch;
struct zsectionitem;
struct zitemtree;
struct zruletype;

// The paint of the group section being walked, and the DXF section numbers
// of the section that asks for its rules as one curve.
struct zgroupstate {
  zdoc_tag* document = nullptr;
  int strokeclass = 0, fillclass = 0, strokemode = 0;
  bool filled = false;
  int level = 0;
  int dxffirst = 0, dxfsecond = 0, dxflevel = 0;
  float strokewidth = 0.0f;
  // Illustrator 8: the image group being walked past (its section node and
  // placement), for the image writer to draw.
  const zitemtree* imagesection = nullptr;
  ztransform_tag imagetransform = {0, 0, 1, 0, 0, 1};
  // A group style or a DXF section is in force.
  bool present() const { return level != 0 || dxflevel != 0; }
};

// A section that paints what it holds (an EPSF colour or stroke group), or
// the image group of Illustrator files.
bool isgroupnode(const zitem* item);
// A DXF section named S<d>A<n>C...: its two numbers (d + 1 and n); false
// for any other name.
bool dxfsectionnumbers(const zsectionitem* s, int* first, int* second);
// Clears the group state (at the start of each walk).
void initstyle(zgroupstate* g);
// Keeps the group state in step with a section node or a level end the
// search handed out. The levels are those of the items inside (one more
// than the node's own level), 0 for none. Writing Illustrator 8 (kind 6) the
// image group is kept and the search does not go into it.
void updategroupstate(zsearch* search, const zitem* item, zgroupstate* g, int kind = 0);
// Ends the groups and DXF sections the walk has left: the items after a
// section have a lower level than the ones inside it.
void leavegroups(int depth, zgroupstate* g);

// A rule of the tooling rule kinds 3 and 4, which the tuning can ask to
// write after everything else.
bool heldbackrule(const zitem* item);
// Joins the held-back rules into chains of one rule type and pointage and
// moves each chain by the distance its rule type is drawn at (a tooling
// rule lies on one side of its line); the list becomes the chains in order.
void offsetlaterchains(zdoc_tag* doc, zitem** later);

// The principal scale factors of a placement (the half axes of the image of
// a unit circle), and whether they differ.
void principalscales(const ztransform_tag& t, double* smax, double* smin);
bool scalesdiffer(const ztransform_tag& t);
// An arc as a search placed it under a placement that scales its axes
// differently: its image is no circle. The arc is taken back to the design's
// own coordinates and replaced by arcs through points of the true image,
// close to it within 0.05; even bridges are spread over the pieces. A new
// list; none for an arc whose image vanishes.
zitem* approxscaledarcitem(const zlineitem* placed, const ztransform_tag& t);

// The code a special rule's full pattern is written with (16, 17 or 18 by
// its rule kind), or 0 for a rule kind that has no pattern of its own.
int secondarycode(int kind);
// Does the item carry on the pattern of the one before it: it starts where
// that one ends, heading the same way (a side bevel may also turn back)?
bool continuesrule(const zitem* prev, const zitem* item, bool sidebevel);
// A run of one special rule (lines and arcs in output coordinates, one rule
// type and pointage) as the plain rules that draw it. The run is cut where
// an item does not carry on the one before; each piece goes to write as its
// path (a side bevel's chain moved by its signed width) under the code
// primary (0: the rule's own), then, for the rule kinds that have one, as
// its full pattern under that pattern's code. The expanded items keep the
// run's rule type code and pointage; an item the expansion leaves as it
// stands (damaged, or beyond its pattern) goes to write so. The list is
// consumed.
void writespecialrun(zdoc_tag* doc, const zruletype* rt, zitem* list, int primary,
                     const std::function<void(const zitem*, int)>& write);

// The window of an exchange output (WINdow): the window box grown as the
// writers grow it, in design coordinates, and the same box placed by the
// output's placement.
struct zexportwindow {
  zsize_tag design = {0, 0, 0, 0};
  zsize_tag placed = {0, 0, 0, 0};
};
// Grows the window box (design coordinates) against the design's extent:
// each side within 15 mm inside the extent, or beyond it, moves out by
// 1.5 mm so that rules on the edge stay whole; then places it.
zexportwindow exportwindow(const zsize_tag& box, const zsize_tag& designextent, const ztransform_tag& placement);
// Clips one placed item (a copy the caller hands over) to the window into
// pieces. A rule is cut in design coordinates, at the window itself, and
// placed again; texts and Bezier curves are cut at the placed window's box
// (the two agree for placements that keep the axes).
void clipexportitem(zitem* copy, const zexportwindow& window, const ztransform_tag& placement, zitem** pieces);
