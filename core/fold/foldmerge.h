// After faces were merged or edited two faces can be joined by several
// folds. Pieces of one fold line are merged into one fold rebuilt from the
// two face outlines (with side pieces where an outline leaves the line);
// folds that do not lie along one line leave one main fold, the others
// standing behind it. Small kinks of every fold chain are smoothed last.
#pragma once

struct zdoc_tag;
struct zfold;
struct zfolddesign;
struct zholesec;
struct zitem;

// Merges or settles every set of folds joining the same two faces; nothing
// for a design of fewer than two folds or one that asks not to be merged.
// Without `merge` the sets along one line are left as they are and only
// the others are settled (no fold is released); the kinks are smoothed either way.
void mergecollinearfolds(zdoc_tag* doc, zfolddesign* design, bool merge = true);
// The loop records of the list that start within 0.01 of one of the
// folds' chains (the folds linked through their working link), taken out
// of the list in order.
zholesec* takeloopsonfolds(zfold* folds, zholesec** loops);
// The stretch of the chain between the points nearest to the fold chain's
// ends replaced by a copy of the fold's items; loops the chain makes there
// are kept.
void putfoldintochain(const zitem* folditems, zitem** chain);
// Of two folds lying on one another (the shorter's middle within 0.1 of
// the longer chain) the shorter goes, unless all four faces are there and
// none of them is thin; what named the shorter names the longer (with a
// document). True when it removed a fold.
bool dropnearfolds(zfolddesign* design, zdoc_tag* doc = nullptr);
// The length of a fold's line; a curved fold counts far less the more it
// bends: half its length times (chord / length) to the fourth power.
float foldweight(const zfold* fold);
// The master fold list becomes the working list, in its order.
void restorefoldlist(zfolddesign* design);
