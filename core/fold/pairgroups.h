// Paired lines of a flat design: a cut line drawn with bridges on top of a
// fold line. The board is cut between the bridges and folds across them, so
// the gathering takes the cut for a line that may fold (its fold class
// decides) and the extra groups fold the bridge pieces.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zitemtree;
struct zselection;

// Section codes whose lines are not part of the drawing to be folded; and
// printed art (print colour sections, image clip groups: laid on the faces
// by the fill walk) and mate labels, whose lines neither cut nor fold.
bool skippedsection(int code);
bool printsection(int code);

// One group per pair: a copy of the bridged cut line (first, with its
// bridges) and a copy of the fold line it lies on. Lines are seen through
// `side` (none: as drawn); with a selection only its lines pair up. None for
// a layout document (mode 3) or a design without pairs. The caller frees the
// groups (freeitemgroups).
zitemgroup* buildpairgroups(zdoc_tag* design, zitemtree* root, const ztransform_tag* side,
                            const zselection* selection);
// True when the item's middle lies within 0.005 (in x and y) of the nearest
// point of a line of a group whose extent meets the item's, grown by 0.005.
bool isongroupline(const zitemgroup* groups, const zitem* item);
