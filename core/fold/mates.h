// Mates: named points of faces that are joined with the point of the same
// name on another face (a glue flap and its panel), and folded so that the
// two points meet.
#pragma once

#include <vector>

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
// Whether the mate holds anything of a pair: a partner, its engaged mark,
// a glue entry, solver links or a mate fold.
bool matetied(const zfoldmate* mate);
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

struct zfoldface;
// The glue entries the pair's closing made leave their designs' lists and
// are deleted (the undo steps that turned them over forget them); both
// mates let go of them. Without a partner (its design went) the partner's
// entry is looked for on the mate's own list only.
void dropmateglue(zdoc_tag* doc, zfoldmate* mate, zfoldmate* partner);
// Drops the pair's mate folds from the designs (and the mates' own) and
// takes the link records that either mate holds off the design lists,
// back to their pool; other mates holding one of them forget theirs.
void removematefolds(std::vector<zfolddesign*>& designs, zfoldmate* mate);
// 1 the face is one of the fold's, 2 of its paired fold's, 3 an engaged
// mate on the face has its partner on one of the fold's faces; else 0.
int classifyfoldforface(zfolddesign* design, zfold* fold, zfoldface* face);
// Appends the design's folds not excluded, not taken and not listed yet
// that touch the face (classes 1 and 3) to primary, class 2 to secondary
// (primary when none is given).
void collectfoldsforface(zfolddesign* design, zfoldface* face, const std::vector<zfold*>& taken,
                         std::vector<zfold*>* primary, std::vector<zfold*>* secondary);
// The other fold of the last kind-4 link record of a or b holding the fold,
// with the record's first two faces; none.
zfold* findmatejoint(zfolddesign* a, zfolddesign* b, zfold* fold, zfoldface** facea, zfoldface** faceb);
// The walk outward from the pair's two faces (already marked reached)
// over the work list; each fold that closes a ring of four folds through
// the pair gets a link record of kind 2 on a's list (owner b when b is
// another design). The new records.
std::vector<zfoldjoint*> buildmatechain(zfolddesign* a, zfolddesign* b, zfoldface* facem, zfoldface* facep,
                                        std::vector<zfold*> work);
// Every mate of the design lets go of its partner before the design goes;
// the joined designs that stay (not in removed) are refolded.
void unmateall(zdoc_tag* doc, const zfolddesign* removed, zfolddesign* design);
// A loop closed on one placement of a design is closed on the others.
void propagatematefolds(zdoc_tag* doc, zfolddesign* design, zfoldmate* mate, zfoldjoint* loop);
// The design's link records back to the pool and its fold order and
// joints made again from its base face.
void rebuildfoldorder(zdoc_tag* doc, zfolddesign* design);
