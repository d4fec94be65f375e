// Curved folds on the faces of a 3D design: nearly straight ones made plain,
// the ends of crease chains trimmed, and the curved folds that lie inside a
// face and belong to it.
#pragma once

struct zfold;
struct zfolddesign;
struct zfoldface;
struct zholesec;
struct zitem;

// The table of curved folds of one face that callers keep.
constexpr int kCurvedFoldTable = 41;

// True when the fold stays curved; a nearly straight crease (chord times
// 1.01 above its length) becomes one straight plain item.
bool straightencurvedfold(zfold* fold);
// The chain's first start moves to 0.2 of its item, its last end to 0.8.
void trimchainends(zitem* chain);
// Fills the table (at most capacity entries) with the curved folds that lie
// inside the face; returns the number of curved folds starting on a hole.
int curvedfoldsonface(zfolddesign* design, zfoldface* face, zholesec* holes, zfold** table, int capacity,
                      int* count);
