// Whole sections at once: copying and grafting them, replacing and
// transforming their items, flattening needless nesting, and the simple
// geometric questions commands ask of a section (its rightmost point,
// whether two sections' lines cross).
//
// The copies are walked with the searches of core/model/search.h (which
// hand out a section's items with start and end markers for its
// sub-sections) or by item numbers. Search messages ("ZZSTOP", "RECINC")
// stop a walk and leave what was built so far.
#pragma once

#include <functional>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;

// --- Copying and grafting
// The target's content is replaced by copies of the source's content, its
// sub-sections rebuilt below it.
void graftsection(zitemtree* source, zitemtree* target);
// A copy of a node (a section with all below it, or a leaf), every item
// mapped by the transform when one is given; names and numbers stay. An
// include keeps its placement (mapped too) and holds one more use of its
// document.
zitemtree* duplicatetree(zitemtree* node, const ztransform_tag* transform);
// A copy of the document's whole tree under the transform, without
// construction lines, masks, includes and sections left empty; none when
// nothing is copied.
zitemtree* copydocumenttree(zdoc_tag* doc, const ztransform_tag* transform);
// Copies of every line, arc and Bezier of the section and its sub-sections
// (current document), in walk order.
zitem* sectionlinechain(zitemtree* section);

// --- Replacing and transforming
// The item (in top-level coordinates of the environment) takes the place of
// the item of its number in the environment's section.
void replaceitem(zitem* item, const zenviron* env);
// Every item of the section (and of the included documents the walk enters)
// replaced by its copy under the transform.
void transformsectionitems(zdoc_tag* doc, const ztransform_tag* transform, zitemtree* section);
// Maps the section's items in place (includes by their placement); returns
// 30,001.
int transformsectiontree(const ztransform_tag* transform, zitemtree* section);
// The target takes the node's content; extent and kind are the caller's.
void movecontentinto(zitemtree* node, zitemtree* target);

// --- Restructuring
// Adds a flat list whose sub-sections are marked by a section reference
// item before and an end marker after their items.
void nodesfrommarkedlist(zitemtree* section, zitem* list);
// The same, each item first handed to prepare with its nesting depth (0 for
// the list's top level; end markers are not handed out), so that a big list
// is read once rather than once to change and once to place.
void nodesfrommarkedlist(zitemtree* section, zitem* list, const std::function<void(zitem*, int)>& prepare);
// Removes empty sub-sections and lets a section absorb a lone sub-section
// whose class allows it. Includes are never absorbed.
void simplifysectionnesting(zitemtree* section);
// Sub-sections of class 99: the outermost become class 0, nested ones go.
void removenestedcode99(zitemtree* section, int depth);

// --- Geometric queries
// True when some line or arc of one tree crosses one of the other (both
// trees hold only line and arc leaves).
bool treesintersect(const zitemtree* a, const zitemtree* b);
void rightmostpointofitem(const zitem* line, zcoord_tag* point, zgeomline* geom);
// 1 when found; an empty tree gives x = -1e10 and 0.
int rightmostpointoftree(const zitemtree* tree, zcoord_tag* point, zgeomline* geom);
// The rightmost point of the section's lines, arcs and Beziers; an item
// shorter than 0.022 wins only when it lies more than 0.022 further right.
// x stays -1e10 without items.
void rightmostpointofsection(zitemtree* section, zcoord_tag* point, zgeomline* geom);
