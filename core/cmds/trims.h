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
int igettrimpdata(zdoc_tag* doc, zview_tag* view, const char* reftext, zcoord_tag pick, char* upper,
                  char* lower);
