// Loop, chain, overlay and one-up services of the manufacturing layers.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zseldata;
struct zloop;        // a loop of the loop pool
struct zholesec;
struct zhseclist;    // a list of loop group records

// Overlays, one-ups and layers.
constexpr int kOverlaySlots = 101;       // "S" and overlays 1..100
constexpr int kOverlayNameSize = 132;
// The overlay table: the layers' names, the overlay count and each
// overlay's kind (its section class) and visibility.
struct zoverlayuse {
  char names[kOverlaySlots][kOverlayNameSize];  // 0 is "S"; n the name of overlay n
  int32_t count;                               // overlays (ZNOL)
  int32_t kinds[kOverlaySlots];                // class of each overlay's section; 0 for "S"
  uint8_t shown[kOverlaySlots];                // the given selection draws the layer
};
using zoverlayinfo = zoverlayuse;
// The section of overlay n (":O<n>"), ":S" for 0, or null; leaves no code.
zitemtree* findoverlaysec(zdoc_tag* doc, int n);
// "ZNOL" truncated; 0 for no document or no such variable.
int getoverlaycount(zdoc_tag* doc);
// Applies the text variable "STATE.OVSLK$" to the document's layers.
void applyoverlaylock(zdoc_tag* doc, int flag);
// Fills the table for designs (document modes 0, 1, 4). A missing overlay
// section lowers the count and "ZNOL" to the overlays before it; "UIVTYP"
// when "ZNOL" or a name has the wrong kind. filter: the view's selection
// (null: nothing counts as shown).
void igetoverlaysused_impl(zdoc_tag* doc, const zseldata* filter, zoverlayuse* out);
// One-up number of the section holding node in a layout document (its
// top-level section "L1O<n>" gives n); -1 for any other section.
int getoneupindex(zdoc_tag* doc, zitemtree* node);
// Rebuilds the document's layer data after a layer's class changed.
void refreshmfglayers(zdoc_tag* doc);
// 25 class flags from a filter's class-range block (kind 25).
void filterclassflags(const zseldata* filter, uint8_t flags[25]);
void cmdfilterclassflags(const zseldata* filter, uint8_t flags[25]);
// Congruence change list.
void congruenceitem(zdoc_tag* doc, const zenviron* env, int itemnum);
void congruencerange(zdoc_tag* doc, zitemtree* section, int first, int last);
void congruencenode(zdoc_tag* doc, zitemtree* node);

// Chains and loops (bodies in loopgeom.cpp).
// Signed area closed by the chain (counter-clockwise positive; an open chain
// is closed by the straight line back to its start); 0 for no chain.
float calcchainarea(const zitem* chain);
// Winding test of a point against the closed loops of a section tree:
// 1 inside, 2 outside, 0 within the tolerance of an item, 3 no tree or no
// items. total receives the swept angle, broken whether the items fail to
// join end to start somewhere. The items' next links are set to tree order.
int16_t pointinlooptest(const zcoord_tag* point, zitemtree* tree, float tolerance, float* total,
                        uint8_t* broken);
int16_t pointinloop(const zcoord_tag* point, zitemtree* tree, float tolerance);
int pointinlooptest(zcoord_tag point, zitemtree* loops, float tolerance);
// Strict overlap of two extents grown by the margin.
bool boxesoverlap(const zsize_tag* a, const zsize_tag* b, float margin);
void closeloopgaps(zitem* list);
void splitchainatitem(const zitem* chain, zcoord_tag point, float fraction, const zitem* item,
                      zitem** before, zitem** after);
void findinsidepointchain(const zitem* chain, zcoord_tag* point);
void icalcdivfac_impl(zcoord_tag point, const zitem* item, float accuracy, float* fraction);
zitem* followpath(zenviron* env, const zseldata* filter, zcoord_tag start, float startangle,
                  zcoord_tag target, int side, int mode, float gap);
void removeretraces(zitem** chain);
void removeretracesopt(zitem** chain);
void loopstartatcorner(zitem** chain);
void checkoverlap(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second,
                  const zseldata* filter, float tolerance, int option);
void checkoverlapdefault(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second,
                         const zseldata* filter, float tolerance);
void intersecttrees(zitemtree* first, zitemtree* second, float tolerance);
void buildloops(int kind, float gap, zitemtree* tree, zloop** loops, float* area,
                float* arealessholes, int* errors);
void ikillhseclist_impl(zhseclist** list);
zitem* selectionoutline(zenviron* env, const zseldata* filter, float gap);
void clipitemsbyloops(const zitem* loops, int options, zitem** list);
// The list clipped to the loops formed from the items (option 1 keeps the
// pieces inside).
void cliptoitemloops(const zitem* items, int option1, int option2, zitem** list);
// Four straight lines (x1, y1) -> (x2, y1) -> (x2, y2) -> (x1, y2) -> back,
// of the rule type code; counter-clockwise when x1 < x2 and y1 < y2.
zitem* makerectitems(float x1, float y1, float x2, float y2, int rulecode);
zitem* makesizerect(const zsize_tag* extent, int rulecode);

// The loop record: a closed outline handed around in loop lists.
struct zholesec {
  zitemtree* section;        // the section it stands for, or none
  char sectionname[10];
  int16_t sectionclass;
  zitem* items;              // the loop's items end to end
  zitemtree* tree;           // a tree over the same items (owns them), or none
  int16_t cls;               // 1 outside loop, 2 hole, 3 open chain, 0 not classified
  int16_t nesting;           // 1000 and above: the outer loop of a group
  int32_t depth;
  int16_t stroke;
  zholesec* next;
};

// --- Loop formation and loop operations. Their work has not landed: each
// answers "NOTIMP" and gives nothing.
void formloops(int mode, float gap, zitemtree** tree, zitem** gapitems, float* gross, float* net,
               int32_t* openparts, zholesec** loops, int16_t* count, int16_t* strokeflag);
void putloopclasses(zitemtree* parent, int16_t strokeflag, int mode, int nchoice, int dropuntyped,
                    zholesec** loops, int16_t count);
void mergeloopgroups(zholesec* first);
zitem* loopstoitems(zholesec* first);
void keeplargestloop(zholesec** list);
void combineloops(zitem* a, zitemtree* atree, zitem* b, zitemtree* btree, int16_t mode, zholesec** result);
void mergeitemtrees(float tolerance, zitemtree* source, zitemtree* target);
// The items clipped to each loop in turn, keeping the pieces inside.
void cliptoloops(zholesec* loops, zitem** list);
void offsetlocalloops(float distance, float tolerance, int mode, zitemtree* tree);
// The closed loop of the document's items around the point, through the
// filter; none when there is none.
zholesec* looparoundpointcore(zdoc_tag* doc, zcoord_tag point, const zseldata* filter);
// The items joined end to end into chains within the tolerance.
void joinitemchains(float tolerance, zitem** list);
// Frees every record of the list with its tree or items.
void CleanUpHoleSecStruct_impl(zholesec** list);

// --- Loop records of hole forming and nesting (bodies in loopnesting.cpp).
// A new record, all fields cleared.
zholesec* allocholesec();
// A copy of the record's fields (section, name, class, nesting code, depth,
// stroke) without items or tree.
zholesec* copyholesec(const zholesec* from);
// Frees the record's tree (with its items) or, without a tree, its items,
// and frees the record.
void releaseholesec(zholesec* rec);
void releaseholeseclist(zholesec** list);
// The record's tree built again over its items (numbered with the automatic
// step) and the items linked in tree order.
void rebuildholesectree(zholesec* rec);
// Sorts the records into outermost loops and the holes inside them:
// every outer loop is turned counter-clockwise (class 1) and comes with its
// holes right after it, turned clockwise (class 2) with their nesting code
// reduced modulo 1000; loops nested deeper are sorted in later passes and
// come before the groups found earlier. The counter rises by one for each
// loop found inside another, whose depth becomes the counter times 1000.
// With the bridge flag the holes are joined to their outer loops by bridge
// lines, which needs the splitting of chains: "NOTIMP" until that lands.
void nestloops(int bridge, zholesec** list, int16_t* counter);
// True when loop a lies inside loop b (extents, then point tests).
bool loopinsideloop(zholesec* a, zholesec* b);
// Splits each record's items into runs joined end to start within 0.005
// (a run also ends where it closes); new records copy the fields of the
// record they came from and follow it. count receives the records.
void splitcontinuousruns(zholesec** list, int* count);
// Keeps the records whose items form a closed loop (each item's start at the
// previous one's end and the last end at the first start, within 0.005);
// the others are freed.
void keepclosedrecords(zholesec** list);
// Frees the records without items.
void removeemptyrecords(zholesec** list);

