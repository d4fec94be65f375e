// Mates: named points of faces that are joined with the point of the same
// name on another face (a glue flap and its panel), and folded so that the
// two points meet.
#pragma once

struct zdoc_tag;
struct zfoldmate;
struct zfold;
struct z3dchange;

// The free mate of the same name and the other side that lies nearest, on
// the mate's own design first; t receives the plane map onto it.
zfoldmate* findmatepartner(zdoc_tag* doc, zfoldmate* mate, float t[6]);
// 1 joined and folded, 3 no partner, 4 nothing to drive within one
// design, 5 the solver missed the angle (angles back, pair released).
int engagemate(zdoc_tag* doc, zfoldmate* mate, int closemode, int foldmode, z3dchange* record);
void makematefolds(zdoc_tag* doc, zfoldmate* mate, int mode);
zfold* makematefold(zfoldmate* mate);
int closemate(zdoc_tag* doc, zfoldmate* mate, int select, int anglemode);
bool unmatemate(zdoc_tag* doc, zfoldmate* mate, z3dchange* record);
// Joins the pending mates of the new designs.
void rematchmates(zdoc_tag* doc);
// The pair joined again as it was once found (t the plane map from the
// mate onto the partner) and its mate fold made, without folding: the
// undo of a release gives the angles back itself.
void relinkmate(zdoc_tag* doc, zfoldmate* mate, zfoldmate* partner, const float t[6]);
// Whether the mate is still one of a design of the document (the pointer
// is compared only: it may be stale).
bool matelisted(zdoc_tag* doc, const zfoldmate* mate);

struct zfolddesign;
struct zfoldjoint;
// The angles of a joint's folds from one of them: a bend joint (kind 5)
// keeps its first fold at twice the others' turn, other joints give their
// first two folds the same angle.
void setentryangles(zfoldjoint* joint, zfold* fold);
// Saved angles given back to the folds of a loop; a fold that a bend or
// shared-fold joint drives gives them to the joint's folds.
void restoreentryangles(zfolddesign* const* designs, int count, const float* saved, zfold* const* folds, int n);
// Appends unless present; true when it was there.
bool addunique(void* item, void** items, int* count, int capacity);
// The designs of the array that are not in the list, in order; their number.
int dropdesignsfrom(const zfolddesign* list, zfolddesign** array, int count);
