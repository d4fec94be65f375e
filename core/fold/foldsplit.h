// The folds of a new 3D design made ready for its faces: folds crossed by
// other folds or by cut lines are split at the crossings, short pieces go,
// folds sharing a name are numbered along their line, curved creases are
// found, and folds that fold nothing are dropped once the faces are known.
#pragma once

#include <cstddef>
#include <vector>

struct zdoc_tag;
struct zitem;
struct zfolddesign;
struct zconvsettings;

// The fold's start, end, direction, middle and kind from its items.
struct zfold;
void setfoldgeometry(zfold* f);
// Splits the design's folds where other folds or the cut items cross them,
// away from their ends; the pieces of a named fold are named "name#k" along
// it and pieces of 1.5 or less are dropped. Folds with a name and no order
// number then take their saved values from the flat design (counted into
// restored when given). The number of crossings.
int splitfoldsatcrossings(zdoc_tag* design, const std::vector<zitem*>& cuts, zfolddesign* d,
                          const zconvsettings* settings, int* restored = nullptr);
// Folds whose items are shorter than 1.5 in all leave the master list.
void dropshortfolds(zfolddesign* d);
// Folds sharing a name without "#" become "name#1", "name#2", ... in the
// order of their middles along the first of them, however many there are.
void numberfoldnames(zdoc_tag* design, zfolddesign* d);
// Copies of the rule-206 items of the folds that are curved: arcs, Beziers,
// or items of a fold whose length exceeds its chord by more than 0.01.
zitem* findcurvedcreases(zfolddesign* d);
// Once the folds have their faces: two-faced folds under 0.5, and those
// under 2 lying along a crease of their faces more than 1.5 times their
// length, go; one-faced folds stay only on a crease guide (none: all go).
void dropstrayfolds(const std::vector<zitem*>* guides, zfolddesign* d);
// Fold-rule items of the trace items are cut where cut items cross them,
// away from their ends, and the cuts there too (a cut ending on a crease,
// within 0.01, cuts nothing). The crease keeps its longer part; the cut-off
// pieces are appended to split (the caller owns them), with the index of
// the item each came from in source when given.
void splitcreasesatcuts(std::vector<zitem*>* items, std::vector<zitem*>* split,
                        std::vector<size_t>* source = nullptr);
struct zfoldface;
// Fold sides still without a face take the last face whose outline passes
// within 0.02 of the fold's middle running the side's way (start to end for
// the first side, end to start for the second); the number of sides given.
// When a list is given, folds left with no face at all move onto its end
// (linked as the master list is).
int matchfoldfaces(zfolddesign* d, zfold** faceless = nullptr);
