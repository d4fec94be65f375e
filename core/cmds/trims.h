// Trims: to cutting items, partial trims, and trims against a path, with the
// queries the front end's trim tools ask.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;

// TRIM with LEFt or RIGht: the references after the verb are the path, those
// after ITEMREF the items to trim.
void trimagainstpath();

// How a picked point lies between the crossings of the referenced item with
// the items of its section: 0 no such item, 1 a crossing below only, 2 above
// only, 3 both (5 on a full circle), 4 none; the texts name the crossings as
// "INTER(item,crossing item,index)" (kRefTextSize bytes each, empty when
// missing).
int igettrimpdata_impl(zdoc_tag* doc, zview_tag* view, const char* reftext, zcoord_tag pick, char* upper,
                       char* lower);

// Whether the referenced items form one path: 1 one chain, 0 not, -1 no
// path item.
int iTwoSidedAgainstPath_impl(zdoc_tag* doc, zview_tag* view, const char* pathrefs);
// Which way a pick on the item trims against the referenced cutters: 1
// towards the end (out: the crossing above the pick), 2 towards the start
// (the crossing below), 0 none or the item among the cutters, 3 no crossing
// at all.
int itrimdirection_impl(zdoc_tag* doc, zview_tag* view, const zitem* item, const char* cutrefs, zcoord_tag pick,
                        zcoord_tag* out);
// The trim tool's side split of the referenced items against the path (the
// window x1, y1, x2, y2 settles an unknown side -1): the side used, 3 no
// path item, 4 ("UINPTH") not one chain, -1 nothing to trim; a side outside
// -1..1 comes back unchanged. Kept and removed pieces, the path used and the
// copies of the items to trim are the caller's lists.
int itrimside_impl(zdoc_tag* doc, zview_tag* view, const char* itemrefs, const char* pathrefs, float* offset, float x1,
                   float y1, float x2, float y2, int side, int* count, zitem** kept, zitem** removed, zitem** pathused,
                   zitem** trimmed, int* state);
