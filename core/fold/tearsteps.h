// The steps of a tear: where a cut line crosses a face inside it, steps
// merged back when the user takes them away, the step list after a strip is
// torn out, and which steps may peel away in the animation.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zfold;
struct zfoldface;
struct zTearAwayAnimData;
struct ztearchainentry;
struct z3danimation;

// The next piece split off the last step's face across the tear (rule 206,
// its fold labelled "T" or the given text) and made the base face; the
// new step count, unchanged when no cut was found.
int tearnextpiece(zdoc_tag* doc, const char* text, zTearAwayAnimData* data);
// The pair of crossings of the line with the outline that bounds a stretch
// inside it (with one or two crossings, the first and the last); false,
// points untouched, when the line does not cross the outline.
bool insidecrossingpair(const zitem* outline, const zitem* line, zcoord_tag* first, zcoord_tag* second);
// The last step (a sliver that is the design's last face) or the first (a
// sliver along the first fold) merged into its neighbour; false when
// nothing was merged.
bool untearlast(zdoc_tag* doc, zTearAwayAnimData* data);
// The step selstep merged with both its neighbours into the one before.
bool mergetearstep(zdoc_tag* doc, zTearAwayAnimData* data);
// The steps after a strip X torn out of step e's face (the part beyond it,
// W): steps 0 .. e (step e's fold z), the later steps in reverse order, W
// with fold y, then X; the new list (malloc) and its count, the old freed.
ztearchainentry* stripoutsteps(ztearchainentry* steps, int count, int e, zfold* z, zfoldface* w, zfold* y,
                               zfoldface* x, int* newcount);
// A strip one unit wide torn out across the middle of the face of the
// first step whose fold lies beyond half the tear (else the last): the
// face keeps the part before the strip, the strip and the part beyond
// become faces of their own joined by rule 206 folds labelled "T2" and
// "T3", the steps are rebuilt round them and the strip is the base face.
// False when the cuts find no stretch inside the face (nothing changed);
// when the strip cannot be parted from the part beyond it, the face stays
// split at the first cut and false is returned too.
bool tearstripout(zdoc_tag* doc, zTearAwayAnimData* data);
// Which steps may peel away; the "most" flag (the peel share above 0.85).
bool marktearablesteps(zTearAwayAnimData* data, bool angles);
// Any frame table entry of the animation holds data.
bool animhasframedata(const z3danimation* anim);
struct zfolddesign;
// The designs the design's mates hold ride on their mate's face in every
// frame of the animation: each frame's record takes their pose there (a
// new entry where it has none); the animation ends on the frame it was on.
void posesattachedinframes(zdoc_tag* doc, z3danimation* anim, zfolddesign* design);
