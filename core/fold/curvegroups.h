// A curved crease reaches a 3D design as a row of short straight folds,
// each between one common face and a narrow face of its own. The rows are
// found and each is folded as one curved fold: its longest member is the
// master (class 1 in the fold's kind word, the others 2) and carries the
// whole chain along the common face's edge in its items3. Each member names
// the common face as its curveface and its own narrow face as recordedface,
// whose kind becomes 1 beside the master and 2 beside the others.
#pragma once

struct zfold;
struct zfolddesign;
struct zgeomline;
struct zitem;

// At most this many rows a design, and this many folds a row; beyond
// either the folds stay ungrouped.
constexpr int kMaxCurveGroups = 40;
constexpr int kMaxCurveGroupFolds = 40;

void groupcurvedfolds(zfolddesign* design);
// True when b continues a along a curved edge of a face they share.
bool foldscontinue(zfolddesign* design, zfold* a, zfold* b);
// Repeated folds (same ends and middle, or a hidden one between the same
// faces along the other) released.
void dropduplicatefolds(zfolddesign* design);
// Of two folds side by side, the one of the shorter chord is excluded (-1).
void markshadowfolds(zfolddesign* design);
// After the first pass of the solver: a face between two curved folds of
// the rows (kind 1 beside both masters) becomes a curved panel (3), the two
// masters class 3, and each narrow face beside both rows a strip (4)
// whose two members class 4 (the one on the first row standing behind).
// True when some strip face was found.
bool classifycurvefaces(zfolddesign* design);
// A row member standing behind is brought forward again when some fold of
// its curved fold is not standing behind.
void releasehiddenfolds(zfolddesign* design);
