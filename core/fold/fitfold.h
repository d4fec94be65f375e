// Fitting face outlines to fold lines before folding.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct zitem;

// Fits the outlines, loops and domain outlines of both faces of the fold.
void fitfoldoutlines(zdoc_tag* doc, zfolddesign* design, zfold* fold);
// The list follows the fold between the fold's ends.
void fitoutlinetofold(zfold* fold, bool simple, zitem** list);
// Outline items lying under fold items take their rule types.
void transferfoldtypes(zfold* fold, zitem* list, float caliper);
// A short cut item that doubles back on a neighbour.
bool isshortspike(zitem* list, const zitem* item, float caliper);
// Removes pieces that double back; true when anything changed.
bool tidyoutline(zitem** list);
bool issimplefoldonoutline(const zfold* fold);
bool splitunderfold(zfold* fold, zitem** list);
void closefoldgaps(zfold* fold);
bool trimfoldtooutline(zitem* outline, zfold* fold, float reach, bool mode);
void splicefoldline(zfold* fold, zitem** list);
zitem* chainbetween(const zitem* chain, zcoord_tag a, zcoord_tag b);
void retypefoldruns(zfold* fold, zitem* before, zitem** list);
void extendchainends(float distance, zitem* chain);
// Each gap of a closed list closed by moving the weaker item's end: a fold
// rule is stronger than another, else the longer item.
void closeloopgapsbyrule(zitem* list);
// Items shorter than 0.007 dropped from the closed list, then every gap
// above 0 and below the tolerance closed by moving the earlier item's end.
void closeoutlinegapsat(zitem** list, float tol);
