// Merging chains: consecutive items that continue one another within a
// tolerance become one line or arc, carrying the rule attributes and the
// combined bridges of both.
//
// Modes of mergechain (Beziers are never merged):
//   0 (and below 1)  bridged items are not merged; rule type code and pointage
//                    must agree; straight pairs by collinearity, others by arc
//                    fit with the tolerance
//   1  as 0, bridged items merged with their bridges combined; a fitted arc of
//      less than 0.2 radians may become a straight line
//   2  other rule types merge too (the longer item's code is kept); every pair
//      by arc fit with a tightened tolerance, the joint checked
//   3  as 2 with equal codes and pointages
//   4  as 1 for straight pairs, with equal flag bytes; arcs with the tightened
//      tolerance and no straight trial
//   5  as 0 for items of at most 0.5 only
#pragma once

struct zitem;

// Merges in place; the first item stays the first item. An item of zero
// length is never merged (it has no direction).
void mergechain(zitem* first, int mode, float tolerance);
// mergechain in mode 1 when withbridges is set, else mode 0.
void mergechainflag(zitem* first, float tolerance, bool withbridges);
// Merges, flattens negligible arcs, then closes a chain whose ends meet
// within the tolerance and merges across the closing point (the merged item
// then comes first). A service that fails leaves the list as it was.
void mergeandclose(zitem** list, float tolerance, int mode);
// Merges forwards and backwards (mode 1) and keeps the unmerged items where
// the two results disagree, so that a chain and its reverse merge alike; the
// first item record stays the list's first.
void mergechainboth(zitem* first, float tolerance);
// Arcs whose sagitta is within the tolerance become straight, then
// mergechain in mode 1.
void flattenmergechain(zitem* first, float tolerance);
