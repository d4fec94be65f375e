// Tear groups: the pieces a flat design's tear lines cut it into lie on
// the intact design, folded as it is, until a tear-away moves them off.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct zitem;
struct z3dchangefold;

// The face of the design whose outline shares most of its length with the
// flat outline (the first face when none shares any).
zfoldface* matchface(zfolddesign* design, const zitem* outline);
// B's face laid onto A's face.
void alignface(zfolddesign* a, zfoldface* fa, zfolddesign* b, zfoldface* fb);
z3dchangefold* pushfoldentry(zfolddesign* design, zfold* fold, z3dchangefold** list);
// The piece B takes the angles of the intact design A's folds (all of them,
// or its flat ones) and its faces are laid onto A's.
void placetearpiece(zfolddesign* a, zfolddesign* b, bool all, z3dchangefold** list);
void placeteargroup(zdoc_tag* doc, zfolddesign* design, bool all);
void placeteargroupof(zdoc_tag* doc, zfolddesign* design, bool all);
void resetteargroup(zdoc_tag* doc, bool keepvisibility, zfolddesign* design);
void placeallteargroups(zdoc_tag* doc);
// What the saved animation frames of the design document hold: 2 when a
// frame names a tear piece first, 1 when frames name designs, 0 none.
int animtearpieces(zdoc_tag* doc, zdoc_tag* designdoc);
