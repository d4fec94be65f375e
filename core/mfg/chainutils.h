// Small operations on chains and loops that the manufacturing commands
// share: rotating a closed chain to a start, cutting a chain at a point,
// finding the closed path through a point, and the gross and net area of a
// design or layout.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zholesec;
struct zseldata;
struct zselitemref;

// Re-orders a closed chain: modes 1 and 2 start at the longest item first;
// then at the first item of the rule type, or (when that is already first,
// modes 0 and 1) after the last item of another type. found tells whether
// an item of the type exists.
void rotatechain(int code, zitem** chain, int mode, bool* found);
// The item that ends at the point, an item split there when the point falls
// inside it; none when the point is on no item.
zitem* splitchainat(zitem* chain, zcoord_tag point);
// Where the point projects onto a line or arc item: the position along it
// (an arc's measured in its sense from its start), the distance from it and
// the foot. False for other kinds or no geometry.
bool projectonitem(const zitem* item, zcoord_tag p, float* pos, float* dist, zcoord_tag* foot);
// The point's nearest foot on the list (each item's foot kept within it)
// and, of the other three nearest feet, the farthest from it of those no
// more than 0.005 farther off (the nearest itself when there is none), with
// their positions along the list. False when the list has no line or arc.
bool nearestfeet(zcoord_tag p, const zitem* list, zcoord_tag* nearest, zcoord_tag* second, float* nearestpos,
                 float* secondpos);
// Items continuing the first item's line moved from the end to the front.
void rotatecollinear(zitem** chain);
// Every loop item gets rule type 14 (99 kept), pointage 0, subtype 0 and no
// bridges.
void resetlooptypes(zholesec* loops);
// Path following from the point upwards with the gap tolerance; a failure
// of the walk gives none and leaves no message.
zitem* followpathquiet(zdoc_tag* doc, zitemtree* tree, zcoord_tag point, const zseldata* filter, float gap);
// The item's rule type (a special rule's generic type) is a fold type.
bool isfolditem(zdoc_tag* doc, const zitem* item);
// The class and stroke codes of the nested loop sections the selection
// names (group classes 1001..1999 with a stroke) set again: the first of
// a group and those nested in it, with the value when override is set.
// The first of each group is recorded for undo. Without a selection every
// section of the design is looked at.
void setloopsectioncodes(zdoc_tag* doc, zselitemref* selected, int value, bool override);
// Crossing line items of the two trees cut where at least one of a pair is
// a fold item and the two share no end; nothing for a stroked group
// section.
void splitfoldcrossings(zdoc_tag* doc, zitemtree* a, zitemtree* b);
// The closed chain through the point, tried at widening gap tolerances and
// then over the rules split at their crossings; none with "UINPTH". Without
// a tree the walk runs over the document's main section.
zitem* findclosedpath(zdoc_tag* doc, zitemtree* tree, zcoord_tag point, const zseldata* filter);
// The closed chain round the region at the point, traced on the tree's
// line and arc items without cutting them first: from the item nearest the
// point, taken in the direction of the angle, always on along the first
// right turn (or straight on) that meets the piece; none when the trace
// runs out or repeats itself.
zitem* traceregion(zdoc_tag* doc, zitemtree* tree, float angle, zcoord_tag point, float tolerance);
// A tree over copies of the design's line and Bezier items longer than
// 0.005 (print item n > 0: those of its overlay); none when there are none.
zitemtree* designitemtree(zdoc_tag* doc, int printitem);
// The same without the fold rules (creases, cut-and-crease rules).
zitemtree* designitemtree(zdoc_tag* doc, int printitem, bool withoutfolds);
// The gross and net area of the current design (print item n) or layout
// and the loop items; 1 when a complete outline was found.
int icalcareah_impl(int printitem, float* gross, float* net, zitem** items);
// The same without the items.
int calcdesignarea(int printitem, float* gross, float* net);
