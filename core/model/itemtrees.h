// Trees from item chains and from searches: numbering the items of a chain,
// splitting long chains into generated sub-sections so that no number passes
// 30,000, grouping large chains so that the tree stays shallow and spatially
// coherent, and copying a section through a search.
//
// The chains are plain next-linked item lists and are consumed: their items
// end up in the tree (or are freed). A tree is returned headerless; joined to
// a section (ijointree_impl) its content becomes the section's, and
// addsectionnode turns it into a named sub-section.
//
// Generated sub-section names: "S%d" (parts of split chains, groups, runs,
// grid rows and cells), "B%d" (passes of the grid grouping), "NK%d" (a line
// with its nick marks).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zsearch;
struct znickmarking;

// Numbers the chain 100, 100 + step, ...; step 0 is automatic (100 below
// 300 items, 10 up to 2,990, else 1), and a chain that the step cannot
// number within 30,000 is split into "S1", "S2" ... of 2,990 items each.
// An empty chain gives no tree.
zitemtree* treeadditems(zdoc_tag* doc, zitem* chain, int step, zitemtree** result);
// The same over items held side by side (their links are not read, and are
// cleared): a caller that has the items in an array saves a walk of the
// chain, each step of which may be a cache miss on a large design.
zitemtree* treeadditemsof(zdoc_tag* doc, zitem* const* items, int count, int step);
void treeadditemscur(zitem* chain, int step, zitemtree** result);
struct ztreeaddargs {
  zdoc_tag* doc;
  zitem* chain;
  int32_t step;
  zitemtree** result;
};
void treeadditemsrec(const ztreeaddargs* args);
// The items keep their numbers.
void treefromchain(zdoc_tag* doc, zitem* chain, zitemtree** result);
// Numbered 1, 2, 3 ... (longer than 29,900 items: as treefromitems).
zitemtree* treefromnumbered(zdoc_tag* doc, zitem* chain);
// Up to 29,900 items numbered 1, 2, 3 ...; longer chains in parts of 2,990
// items as sub-sections "S1", "S2" ... numbered 1, 2, 3 ...
zitemtree* treefromitems(zdoc_tag* doc, zitem* chain);
// Appends the chain after the section's highest number with a step that
// fits below upper; "UILSPA" (the chain left with the caller) when the
// items do not fit.
void insertitems(zdoc_tag* doc, zitem* chain, zitemtree* section, int upper);
// The section's items (sub-sections flattened) and the chain, numbered
// again from 100. More than 29,800 items in all are refused with "UILSPA"
// before anything changes; the chain then stays with the caller.
void appendandrenumber(zdoc_tag* doc, zitemtree* section, zitem* chain);

// Grouping of long chains.
zitemtree* treeofgroups(zdoc_tag* doc, zitem* chain);
zitemtree* treeofruns(zdoc_tag* doc, zitem* chain);
// Puts the items that span fewer than two further cells of a columns x
// rows grid over the extent into their start cell; with more than half as
// many items placed as there are cells, the cells become a tree of rows in
// *result. Returns the items not placed (all of them when no tree was made).
zitem* bucketchain(const zsize_tag* extent, int columns, int rows, zitem* chain, zitemtree** result);
zitemtree* treeofgrid(zdoc_tag* doc, zitem* chain);

// Trees from searches. The search is consumed (ended) by the walk. Modes:
// 0 and 1 lines, Beziers and sections only (1 clipped to the search's
// window); 2 without construction lines and masks; 3 everything, empty
// sub-sections kept; 4 items of group sections and images; 5 and above as 2
// with rule 99 made plain; 6, 7, 10, 11 special rules reduced to their base
// rule; 7, 11 bridged lines cut into pieces; 9, 10, 11 nick marks added;
// 8 sections of classes 1 to 99 other than 9 not entered; 12 as 1 keeping
// file windows that lie inside; 13 as 3 with placed designs walked into
// plain sections, so the tree holds no link to another document.
zitemtree* treefromsearch(zsearch** state, int mode, zitemtree** result, const znickmarking* table);
// A copy of the environment's section under the transform.
zitemtree* treeofsection(const zenviron* env, const ztransform_tag* transform);
// A copy of the items the command names after the keyword.
zitemtree* treeofcmditemsall(const zenviron* env, int keyword);

// Levels from the node down to its deepest leaf (1 for a lone leaf).
int treedepth(const zitemtree* node);
