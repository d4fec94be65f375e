// Flat layout of a bent rubber piece for nesting on a rubber sheet: cut at
// its open-outs, the parts are unfolded one after another about the hinges
// they share; a piece without open-outs whose type may be turned is laid at
// its lowest extent.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zholesec;
struct zitem;
struct zitemtree;

// A new list (the caller frees it): the piece's outline laid flat, bridges
// turned into gaps, rule type 0 items given 220; changed 1 when it was
// unfolded or turned.
zitem* iexpandRubberOutline_impl(zdoc_tag* doc, zitemtree* piece, int* changed);
// Turns the list about the pivot to its lowest extent, starting from the
// angle that puts the aim point (if any) straight to the pivot's right and
// searching with the start step; the transform used.
void minheightturn(zitem* list, zcoord_tag pivot, float step, const zcoord_tag* aim, ztransform_tag* used);
// Puts each open-out (taken out of the loop list), followed by its reverse,
// after the item whose end is the open-out's start; others are freed.
void reinsertopenouts(zitem** loop, zitem** openouts);
// After a cut, the side of the slit that the loop follows from its closing
// line (its last item) goes and one straight 221 line bridges the gap,
// after the item ending nearest the gap's first end; the open-out it came
// from leaves the list. True when an open-out was taken from the list.
bool closeloopgap(zholesec* loop, zitem** openouts);
