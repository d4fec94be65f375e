// The face and fold primitives of a 3D design: faces added with their
// sections, folds added between faces, a face split in two along a segment,
// two outlines joined across a shared edge, and the face sections kept in
// number order.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct zitemtree;

// A new face at the end of the face list with the outline (taken over):
// "FACE%d" numbered 10 n under the design's section, holding "OUTSIDE"
// (100) and the graphics of the source that fall in its extent as "PRINT"
// (300).
zfoldface* createface(zdoc_tag* doc, zfolddesign* design, zitem* outline, const zitemtree* graphics,
                      bool usesourceextent);
// Every "CLIP" section right below a section of the face's print graphics
// takes a copy of the face outline (rule 14), numbered down from 29900.
void fillclipsections(zdoc_tag* doc, zfoldface* face);
// A fold from p to q of the rule between faces a and b, at the head of the
// master list or after the given fold.
zfold* createfold(zfolddesign* design, zfoldface* a, zfoldface* b, zcoord_tag p, zcoord_tag q, zfold* after,
                  int rule);
// The face sections of the design renamed FACE1, FACE2 ... and numbered
// 10, 20 ... in their order.
void renumberfacesecs(zfolddesign* design);
// The face's animation angle record {0, 0, pi, pi, pi} when it has none.
void newfaceangles(zfoldface* face);
// True when every outline end of the face lies within 1.005 of the fold's line.
bool issliveralongfold(const zfoldface* face, const zfold* fold);
// The crossings of segment a-b with the outline nearest its middle on each
// side replace a and b (an end without a crossing on its side stays).
void crossingsaroundmid(const zitem* outline, zcoord_tag* a, zcoord_tag* b);
// The two outlines joined across the item both have at the point; outline
// 1 takes the result, 2 is emptied. False (both freed) when either has no
// item at the point.
bool joinoutlines(zcoord_tag point, zitem** outline1, zitem** outline2);
// The face split along p-q (ends on its outline, in the frame of the
// transform, as is the list): the old face keeps the part after p, a new
// face takes the part before and a fold of rule 206 joins them.
zfoldface* splitface(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zcoord_tag p, zcoord_tag q,
                     const ztransform_tag* transform, zitem** list, zfold** fold);
// A closure flap split off the face along p-q moved sideways by the offset
// and lengthened by 8 calipers, trimmed to the outline and, where it crosses
// the board's inset line, bent along that line (frame as for splitface,
// mirrored in x first when asked): the new face takes the part before the
// cut, the old face the rest, and a fold of rule 101 runs from q to p with
// the old face first.
zfoldface* splitflapface(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zcoord_tag p, zcoord_tag q,
                         float offset, bool mirrored, const ztransform_tag* transform, zitem** list, zfold** fold);
// The face becomes the design's base face without posing the design again;
// the folds are numbered 1, 2, 3 ... in master order.
void setbaseface(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
