// Lines dragged by one of their end points, shown while the front end's
// point-drag tool moves the point.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zseldata;
struct zselitemref;
struct zview_tag;

// Copies of the lines, arcs and Beziers of the view's working section that
// the filter passes (none: all) and that start or end at from (within the
// document's point tolerance), that end moved to to, become the view's
// display list (what it held is released). Their number.
int igetptdraglines_impl(zdoc_tag* doc, zview_tag* view, const zseldata* filter, zcoord_tag from, zcoord_tag to);
int igetptdraglines(zdoc_tag* doc, zview_tag* view, const zseldata* filter, zcoord_tag from, zcoord_tag to);
// A copy (the caller frees it) of the line, arc or Bezier the reference text
// names, its end nearer the point moved there; *length its new length.
// None and 0 for a text that names no such item.
zitem* igetptdragoneline_impl(zdoc_tag* doc, const char* reftext, float* length, zcoord_tag point);
zitem* igetptdragoneline(zdoc_tag* doc, const char* reftext, float* length, zcoord_tag point);
// True when an entry lies inside an included design (a one-up) rather than
// in the document's own sections.
bool ihasinconeupitems_impl(const zselitemref* entries);
bool ihasinconeupitems(const zselitemref* entries);
