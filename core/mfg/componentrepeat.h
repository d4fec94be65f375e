// A placed stripping component repeated at every congruent place: every
// hole of the same shape, every stretch of the die outline of the same
// length and shape, also mirrored (the repeat mode).
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zitemtree;
struct zplacementnode;

// The copies made (a pins-only component first moves to FSTRIP:MOD).
int repeatcomponent(zitemtree* section, zdoc_tag* doc, int mode);
zplacementnode* componentplacements(zdoc_tag* doc, zitemtree* section, int mode);
// The stretches of the die outline congruent with the piece from A to B
// about the reference item; the identity alone when there is none.
zplacementnode* repeatalongdie(zdoc_tag* doc, const zitem* outline, const zitem* reference, zcoord_tag a, zcoord_tag b,
                               bool straight, const zitem* cutter, int mode, bool acceptidentity);
// The outline's piece from A to B (along it, or inside a cutter circle),
// with the obstacle groups that end at it.
zitem* cutpiecebetween(const zitemgroup* obstacles, const zitem* outline, zcoord_tag a, zcoord_tag b, bool straight,
                       const zitem* cutter);
bool piecesoverlap(const zitem* p, const zitem* q);
bool mirrorsymmetric(zcoord_tag centre, const zitem* outline, ztransform_tag* reflection, zcoord_tag axis);
bool findmirroraxis(const zitem* items, ztransform_tag* reflection);
