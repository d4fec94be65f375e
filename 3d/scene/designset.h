// The set of designs of a 3D scene: copies, deletion, grouping and the
// moves of the selection along the axis of the move tool, each change one
// step of the 3D undo list.
#pragma once

struct zdoc_tag;
struct zfolddesign;

// Copies above this many in one operation are refused: the design list and
// its sections could not number them.
constexpr int kMaxCopies3d = 30000;

// A copy of the design appended to the design list: its own faces and
// folds, the same master (the source itself when it has none) and pose.
zfolddesign* duplicatedesign(zdoc_tag* doc, zfolddesign* design);
// Copies the selected designs count times, copy i moved by i times the
// offset; the copies become the selection. One undo step; returns the
// number of designs made (0 for a count out of range or a bad offset).
int copyselection3d(zdoc_tag* doc, int count, float dx, float dy, float dz);
// The mirror copy's transform: the mirror in the plane through the axis
// point across the axis of the move tool, then the distance along the
// axis. False without an axis or for a distance that is not a number.
struct zmatrix3d;
bool mirrorcopytransform(const zdoc_tag* doc, float distance, zmatrix3d* out);
// One mirrored copy of the selection, the distance along the axis on
// (see above); the copy becomes the selection. A placed model gets a
// mirrored model, a folded design a mirrored flat design of its own (one
// with bends or curved folds converted again from its flat design
// mirrored); the links between mirrored designs go with them, so a glued
// body's copy is glued too, and a tear group mirrored whole is a tear
// group again. With a folded design selected that cannot be mirrored (bent
// or curved folds without an open flat design, or part of a glued body
// only) nothing is copied and the message is "MIRFLD".
int mirrorselection3d(zdoc_tag* doc, float distance);
// Whether the selection can be mirrored: some design selected, every
// selected folded design mirrorable, and every glued body selected whole.
bool mirrorableselection3d(const zdoc_tag* doc);
// The copies of the array copy tool's layout, copy i moved on by i times
// the step along the axis; the selection stays. Returns the designs made.
int arraycopyselection3d(zdoc_tag* doc, float step);
// Moves the selected designs by the offset with undo; false when nothing
// moved (no selection, an offset not finite).
bool moveselection3d(zdoc_tag* doc, float dx, float dy, float dz);
// Turns the selected designs by the angle (radians) about the line
// through point along axis, with undo.
bool rotateselection3d(zdoc_tag* doc, const float point[3], const float axis[3], float angle);
// Groups the selected designs: they move to the end of the list and form
// one range. False (and no undo step) when fewer than two are selected or
// they already are exactly one range.
bool groupselection3d(zdoc_tag* doc);
struct z3dundostep;
// The design groups renumbered as if the selected designs were moved to the
// end of the list; groups that then start beyond the others go to the
// step (freed without one).
void regroupfordelete(zdoc_tag* doc, z3dundostep* undo);
// Frees the design groups that name a design beyond the document's count.
void dropgroupsbeyond(zdoc_tag* doc);
// Reorders the design list so that every master comes before its copies.
void mastersfirst(zfolddesign** list);
// 1 when the scene is too heavy to be drawn on the fly: more than 20 designs
// of their own and solids; otherwise when, over them, the texture memory
// (whole megabytes) exceeds 100, the polygons 50,000, the designs showing
// them 50, or the polygons times the designs showing them 150,000.
int is3dheavy(zdoc_tag* doc);
// 1 only folded designs selected, 2 only placed models, 3 both, 0 none.
int selectedkinds3d(zdoc_tag* doc);
