// Loop, chain, overlay and one-up services of the manufacturing layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zseldata;
struct zholesec;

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
// The item numbers that stand for layer 0 when the design has no ":S": the
// ranges of the working section's numbers that no overlay section takes,
// in ascending order; and the first such number in use (100 when none).
std::vector<std::pair<int, int>> baselayerranges(zdoc_tag* doc);
int baselayernumber(zdoc_tag* doc);
// "ZNOL" truncated; 0 for no document or no such variable.
int getoverlaycount(zdoc_tag* doc);
// Reads the locked layers from "STATE.OVSLK$" into the document's flags:
// with layout set by layout layer name or layout overlay number (index
// n + 21), else by overlay number. Tokens of 12 or more characters and
// tokens that are neither are ignored; an undefined text locks nothing.
void applyoverlaylock(zdoc_tag* doc, int layout);
// Writes the document's locked layers into "STATE.OVSLK$" in the form
// applyoverlaylock reads back.
void saveoverlaylock(zdoc_tag* doc, int layout);
// Fills the table for designs (document modes 0, 1, 4). A missing overlay
// section lowers the count and "ZNOL" to the overlays before it; "UIVTYP"
// when "ZNOL" or a name has the wrong kind. filter: the view's selection
// (null: nothing counts as shown).
void igetoverlaysused_impl(zdoc_tag* doc, const zseldata* filter, zoverlayuse* out);
// ":O<n>" of overlay n, ":S" for 0; the drawing section the same but
// ":S:U" for 0.
void overlaysecname(int n, char* out, size_t size);
void overlaydrawname(int n, char* out, size_t size);
// Whether a rebuilt top-level block keeps the range 10..20: the block has it,
// or there is no block (everything shown).
bool overlayshowslow(const zseldata* filter);
// "ZNOL" := the table's count; with a filter, its top-level section block is
// rebuilt from the shown overlays (10..20 first with lowsections) and put at
// the head of its blocks. "UIOVNO" for a count outside 0..100.
void isetoverlaysused_impl(zdoc_tag* doc, const zoverlayuse* use, zseldata* filter, uint8_t lowsections);
// A new overlay "O<n>" (n = count + 1) of the kind under the working section,
// numbered 100 above the highest top-level number at or below 10,200 (with
// OPTion NEWOLAY an existing "O<n>" is taken over), named, shown in the view
// and unlocked; makecurrent 1 makes it current ("CUROL"). n, or -1 when 99
// overlays exist (nothing changed) or the table cannot be read.
int icreateoverlay_impl(zdoc_tag* doc, zview_tag* view, const char* name, int kind, int makecurrent);
// numbers[n] := the item number of overlay n's top-level section, for the
// sections numbered 100..10,100 (numbers has 101 slots).
void igetovitemnums_impl(zdoc_tag* doc, int16_t* numbers);
// Overlay n's section becomes top-level item 100, the members numbered below
// it before follow as 200, 300, ...; the print item overlay lists follow.
void isetfirstoverlay_impl(zdoc_tag* doc, int overlay);
// The overlays 0 to ZNOL in drawing order (ascending item numbers of their
// sections, equal ones in overlay order) into order; ZNOL, or 0 when an
// overlay's section is missing.
int igetoverlayorder_impl(zdoc_tag* doc, int32_t* order);
// Deletes the overlay at that position of the drawing order: the later ones
// move one place forward (their sections take the numbers before them), the
// higher overlays take the numbers below with their names and lock flags
// (deleting the base makes overlay 1 the base "S"), ZNOL drops by one and
// the print items' slot lists follow. 1, or 0 without overlays.
int ideleteoverlay_impl(zdoc_tag* doc, zview_tag* view, int position);
// Rewrites every print item's overlay slot list "TYPES.I<n>.OV$" through
// the map (102 entries; 32767 drops a slot; slots outside 0..101 go).
void remapoverlayrefs(zdoc_tag* doc, const int16_t* map);
// One-up number of the section holding node in a layout document (its
// top-level section "L1O<n>" gives n); -1 for any other section.
int getoneupindex(zdoc_tag* doc, zitemtree* node);
// After a layer's class changed: a current overlay that is now of the
// deleted kind gives way to the base design.
void refreshmfglayers(zdoc_tag* doc);
// 25 class flags from a filter's class-range block (kind 25).
void filterclassflags(const zseldata* filter, uint8_t flags[25]);
void cmdfilterclassflags(const zseldata* filter, uint8_t flags[25]);
// Congruence change list.
void congruenceitem(zdoc_tag* doc, const zenviron* env, int itemnum);
void congruencerange(zdoc_tag* doc, zitemtree* section, int first, int last);
void congruencenode(zdoc_tag* doc, zitemtree* node);
// Brings the document's repeated (congruent) elements up to date after an
// edit of one of them.
void updaterepeats(zdoc_tag* doc);

// Chains and loops.
// Signed area closed by the chain (counter-clockwise positive; an open chain
// is closed by the straight line back to its start); 0 for no chain.
float calcchainarea(const zitem* chain);
// One line or arc's share of twice the signed area, measured from the anchor
// point, added to the sum: calcchainarea is half the sum over the chain from
// its first start.
void addlineareaterm(const zgeomline& g, zcoord_tag anchor, double* sum);
// Winding test of a point against the closed loops of a section tree:
// 1 inside, 2 outside, 0 within the tolerance of an item, 3 no tree or no
// items. total receives the swept angle, broken whether the items fail to
// join end to start somewhere. The items' next links are set to tree order.
int16_t pointinlooptest(const zcoord_tag* point, zitemtree* tree, float tolerance, float* total,
                        uint8_t* broken);
int16_t pointinloop(const zcoord_tag* point, zitemtree* tree, float tolerance);
int pointinlooptest(zcoord_tag point, zitemtree* loops, float tolerance);
// pointinlooptest with the tolerance 0.005.
int16_t pointinlooptestdefault(const zcoord_tag* point, zitemtree* tree, float* total, uint8_t* broken);
// Strict overlap of two extents grown by the margin.
bool boxesoverlap(const zsize_tag* a, const zsize_tag* b, float margin);
// Moves the start of a line, arc or Bezier item to the point: a straight
// line gets its length again, an arc whose ends now meet becomes straight,
// any other arc is refitted to its new chord.
void setitemstart(const zcoord_tag* point, zitem* item);
// Closes the gaps below 0.01 between consecutive items of a closed chain
// (the last followed by the first) by moving an item's end onto the next
// start; full circles are left alone.
void closeloopgaps(zitem* list);
void closesmallgaps(zitem* list);
// Copies of the chain's items before and after the point on the item at the
// fraction of its curve; the chain is not changed. The point becomes the
// item's end when it lies on one.
void splitchainatitem(const zitem* chain, zcoord_tag* point, float fraction, const zitem* item,
                      zitem** before, zitem** after);
void splitchainatitem(const zitem* chain, zcoord_tag point, float fraction, const zitem* item,
                      zitem** before, zitem** after);
// The same at the point projected onto the chain's nearest item; with no
// item near, the whole chain comes back as before.
void splitchainnear(zitem* chain, zcoord_tag point, zitem** before, zitem** after);
// A point inside the closed chain, kept away from it where it can be.
void findinsidepointchain(const zitem* chain, zcoord_tag* point);
// The division factor of the point on the item (0 at its start, 1 at its end).
void icalcdivfac_impl(zcoord_tag point, const zitem* item, float accuracy, float* fraction);
// The path followed from the start (core/mfg/followpath.h); the start and
// the target are not written back.
zitem* followpath(zenviron* env, const zseldata* filter, zcoord_tag start, float startangle,
                  zcoord_tag target, int side, int mode, float gap);
// Removes the pairs of consecutive items that go back over each other; the
// first item is never removed.
void removeretraces(zitem** chain);
// As removeretraces, marking long retrace runs for the command's CHECK.
void removeretracesopt(zitem** chain);
void loopstartatcorner(zitem** chain);
// The items of the first tree that the second covers are removed, trimmed
// or split (core/mfg/overlaps.h); option set (other than the bit below):
// includes of the codes 11, 99 and 991 are not compared.
void checkoverlap(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second,
                  const zseldata* filter, float tolerance, int option);
// Option bit of checkoverlap for a first tree known to hold no rule of the
// marker type: the covered items are taken out as they are marked, without
// a sweep of the whole tree for rules of that type.
constexpr int kOverlapMarkedOnly = 0x100;
// Whether the tree holds a rule of the type the overlap removal marks
// covered items with (outside its includes).
bool holdsoverlapmarker(const zitemtree* tree);
void checkoverlapdefault(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second,
                         const zseldata* filter, float tolerance);
// Cuts the items of both trees where they cross (core/mfg/crossings.h).
void intersecttrees(zitemtree* first, zitemtree* second, float tolerance);
// Loops formed from the tree and stored back into it (loop formation mode
// kind); gap items and the open-parts flag as formloops gives them.
void buildloops(int kind, float gap, zitemtree* tree, zitem** gapitems, float* area,
                float* arealessholes, int32_t* openparts);
void ikillhseclist_impl(zholesec** list);
// The outer outline of the section's items that pass the filter.
zitem* selectionoutline(zenviron* env, const zseldata* filter, float gap);
// The list clipped to the loops (option 1 keeps the pieces inside, else the
// pieces outside); the loops are only read.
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

// --- Loop records. A record comes from the loop pool with every field
// zero; a record with a tree owns its items through the tree, one without a
// tree owns its item list. The pool is released at core shutdown.
void newloop(zholesec** out);
// Back to the pool; items and tree are left alone.
void freeloop(zholesec** rec);
// Frees the tree with its items (or, without a tree, the item list), then
// pools the record.
void deleteloop(zholesec** rec);
// Every record pooled without touching items or trees.
void ikillhseclist_impl(zholesec** list);
// Trees released keeping their items, then the items freed and the records
// pooled.
void deletelooplist(zholesec** list);
int countloops(const zholesec* first);
// Copies of the items of every loop, loop after loop.
zitem* copyloopitems(const zholesec* first);
// The items of all loops joined in list order; the records are pooled and
// their trees released (the items move to the result).
zitem* loopstoitems(zholesec* first);
// The record with the greatest width plus height (strictly greater than
// every earlier one and than 0); none for degenerate loops.
zholesec* findlargestloop(zholesec* first);
// Keeps only the largest record of a list of two or more; the others are
// freed with their items.
void keeplargestloop(zholesec** list);
// Unlinks the record and pools it (items and tree untouched).
void removeloop(zholesec* rec, zholesec** list);
// The list cut into records, each ending with the item that comes back to
// its first item's start (within 0.005); the items are moved.
zholesec* listtoloops(zitem* list);
// Extent of a record: its tree's, else the union of its items'.
void loopextent(const zholesec* rec, zsize_tag* out);
// The record's tree built again over its items (first item 100, steps of
// 1) with the items linked in tree order; the old tree's nodes released.
void rebuildlooptree(zholesec* rec);
// A tree over the list whose numbers run 100, 101, ... in list order (the
// items keep their own numbers); the items are linked in tree order again.
// An empty list gives no tree.
void buildlooptree(zitem** list, zitemtree** tree);

// --- Retraces and coverage of items.
// b (starting where a ends) goes back over a.
bool itemsretrace(const zitem* a, const zitem* b);
// A closed chain cleaned of short items and retraces, those across its
// closing point included.
void removeclosingretraces(zitem** list);
bool pointnearitem(zcoord_tag point, const zitem* item, float tolerance);
// Start, end and midpoint of a each lie within the tolerance of b.
bool itemalongitem(const zitem* a, const zitem* b, float tolerance);
// The first leaf item below the node that the item lies along, or that lies
// along it (the shorter tested against the longer).
zitem* findalongitem(const zitem* item, const zsize_tag* extent, float tolerance, zitemtree* node);
// Every item of the first list lies along an item of the second within
// 0.0254 (items whose ends meet count as covered).
bool chaincovered(const zitem* list, const zitem* cover);
// Rule type codes of 30000 and above lose the temporary mark.
void unmarkitemtypes(zitem* first);

// --- Loop formation and loop operations (core/mfg/loopform.h,
// core/mfg/loopcombine.h).
// Closed loops of the tree's items by the mode (0 to 12); the outputs are
// cleared first.
void formloops(int mode, float gap, zitemtree** tree, zitem** gapitems, float* gross, float* net,
               int32_t* openparts, zholesec** loops, int16_t* count, int16_t* strokeflag);
// Stores the loops as numbered loop sections under the parent (grouped by
// class in modes 1, 8 and 9); the list is consumed.
void putloopclasses(zitemtree* parent, int16_t strokeflag, int mode, int nchoice, int dropuntyped,
                    zholesec** loops, int16_t count);
// Each outer record (the first, and every one of 1000 or above) takes over
// the items of the records below 1000 that follow it; trees are released.
void mergeloopgroups(zholesec* first);
// Boolean combination of two closed loops: 0 intersection, 1 A - B, 2 B - A,
// 3 union. A is only read; B is used up unless it is empty.
void combineloops(zitem* a, zitemtree* atree, zitem* b, zitemtree* btree, int16_t mode, zholesec** result);
// The loops of the source merged into the target; the source is consumed.
void mergeitemtrees(float tolerance, zitemtree* source, zitemtree* target);
// The items clipped to each loop in turn, keeping the pieces inside.
void cliptoloops(zholesec* loops, zitem** list);
void offsetlocalloops(float distance, float tolerance, int mode, zitemtree* tree);
// The closed loop of the document's items around the point, through the
// filter; none when there is none.
zholesec* looparoundpointcore(zdoc_tag* doc, zcoord_tag point, const zseldata* filter);
// Copies of the items joined end to end (reversed where needed) into chains
// within the tolerance.
void joinitemchains(float tolerance, zitem** list);
// Frees every record of the list with its tree or items.
void CleanUpHoleSecStruct_impl(zholesec** list);

// --- Loop records of hole forming (loopnesting.cpp), from the loop pool.
// A new record, all fields cleared.
zholesec* allocholesec();
// A copy of the record's fields (section, name, class, nesting code, depth,
// stroke) without items or tree.
zholesec* copyholesec(const zholesec* from);
// Copies of a list of loop records, each with a copy of its items and no
// tree.
zholesec* copyholeseclist(const zholesec* list);
// Frees the record's tree (with its items) or, without a tree, its items,
// and frees the record.
void releaseholesec(zholesec* rec);
void releaseholeseclist(zholesec** list);
// The record's tree built again over its items (numbered with the automatic
// step) and the items linked in tree order.
void rebuildholesectree(zholesec* rec);
// Sorts the records into outer loops (counter-clockwise, at the front,
// the last found first) and their holes (clockwise, after them); deeper
// loops are sorted in later passes. With the bridge flag every hole is
// joined to its outer loop by a doubled bridge line instead; with 2 each
// outer loop is followed by its holes, whose nesting codes drop below 1000
// (core/mfg/holebridges.h).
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

