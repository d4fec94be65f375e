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
// Lays the group's pieces on its intact design again (only the design
// itself without the flag), its fold changes put on the list.
void placetearpieces(zdoc_tag* doc, zfolddesign* design, bool everypiece, z3dchangefold** list);
void placeteargroupof(zdoc_tag* doc, zfolddesign* design, bool all);
void resetteargroup(zdoc_tag* doc, bool keepvisibility, zfolddesign* design);
void placeallteargroups(zdoc_tag* doc);
// What the saved animation frames of the design document hold: 2 when a
// frame names a tear piece first, 1 when frames name designs, 0 none.
int animtearpieces(zdoc_tag* doc, zdoc_tag* designdoc);
// The pieces of the intact design's group take its board and appearance.
void copyteargroupsettings(zdoc_tag* doc, zfolddesign* intact);
// The flat point of the face that the face maps nearest to the 3D point.
void facepointfor3d(zfolddesign* design, zfoldface* face, const float target[3], float out[2]);
// The face whose flat point for the 3D point lies inside it and maps
// nearest to it, with the distance and the mapped point; none when none.
zfoldface* nearestfaceto(zfolddesign* design, const float target[3], float* distance, float point[3]);
// Copies the mates of the face that lie wholly on the target face (and
// have no mate fold) onto it, free.
void copymatestoface(zfolddesign* source, zfoldface* face, zfolddesign* target, zfoldface* targetface);
// Joins the free mates of the group's pieces with their partners, or with
// a partner made on the nearest face of another piece.
void linkpiecemates(zdoc_tag* doc, zfolddesign* design);
// A piece that the current animation keeps off stage is brought on by
// playing the animation on, at most two frames, until it shows; then its
// faces get their display references.
void bringpieceonstage(zdoc_tag* doc, zfolddesign* piece);
