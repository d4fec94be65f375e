// The neighbour crease loops of the counter mode of the loop offset: for
// every crease a zone outline at the channel half width and a channel
// outline at the crease offset with tapered ends; the sorting of doubled
// creases and crease ends on the way; and the variable offset of a counter
// outline measured against them point by point.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;
struct zcountertune;
struct zholesec;

struct zcreaseloop {
  zitem* crease;          // owned
  zitem* zone;            // zone outline, owned through zonetree
  zitemtree* zonetree;
  zitem* channel;         // channel outline, owned through channeltree
  zitemtree* channeltree;
  zsize_tag box;          // the channel tree's extent
  zcreaseloop* next;
};

// Sorts the creases (sortcreases), builds the neighbour crease loops into
// the settings and returns the crease items in *creases (copies; the
// entries own their own).
void makecreaseloops(zcountertune* t, zitem** items, zitem** creases);
// Doubled creases and crease ends sorted out of the items into the
// settings' lists; the extra crease items split at their crossings into
// *result.
void sortcreases(zcountertune* t, zitem** items, zitem** result);
// The first item and every item lying along its line within the
// tolerance, taken out of the list, turned to run with it and sorted along
// it.
zitem* collinearrun(zitem** list, float tolerance);
// A straight geometry made the shallow arc through its ends whose centre
// lies three chord lengths to the left of the chord.
void bulgeline3(zgeomline* g);
// The extent box of a line item: its whole circle for an arc.
zsize_tag lineitembox(const zitem* it);
// Whether the boxes meet when grown by the margin.
bool boxesmeet(const zsize_tag& a, const zsize_tag& b, float m);
// Frees the entries with their creases and outlines.
void freeloopnodes(zcreaseloop** list);
// The zone and channel outlines of one crease (new item lists, closed and
// counter-clockwise); false when a side offset does not exist.
bool creaseoutlines(const zcountertune& t, const zitem* crease, zitem** zone, zitem** channel);

// ---- A grid over extent boxes: the boxes near a box are found without
// looking at all of them.
struct zboxgrid {
  float cell = 1;
  std::vector<zsize_tag> boxes;
  std::vector<std::pair<uint64_t, int32_t>> cells;  // sorted (cell key, box)
  void build(std::vector<zsize_tag> b);
  // The boxes meeting the box grown by the margin, in ascending order.
  void near(const zsize_tag& box, float margin, std::vector<int32_t>* out) const;
};
// The settings' crease loops indexed by their channel boxes (again when
// the list changed); the index lives with the settings.
void indexcreaseloops(zcountertune* t);
// The crease loops whose channel box comes within the margin of the box,
// in list order.
void creaseloopsnear(const zcountertune& t, const zsize_tag& box, float margin,
                     std::vector<const zcreaseloop*>* out);

// ---- Counter offset points
struct zoffsetpoint {
  zcoord_tag point;
  float position;
  uint8_t limited;
  float clearance;
  float offset;
  zcoord_tag offsetpoint;
  const zitem* loop;
  const zitem* item;
  int32_t cls;            // 0 plain, 1 held at the minimum, 2 in a crease end zone
  zoffsetpoint* next;
};
zoffsetpoint* newoffsetpoint();
void freeoffsetpoints(zoffsetpoint** list);
int pooledoffsetpoints();
// Fills the record for the point at the position along the item.
void offsetpointat(const zcountertune& t, const zitem* loop, const zitem* item, float position, zoffsetpoint* p);
// The offset of one point for the inward normal.
void counteroffsetpoint(const zcountertune& t, const zitem* loop, const zitem* item, zoffsetpoint* p,
                        zcoord_tag normal);
// Points inserted between consecutive records until the offset varies
// slowly (a bounded number of halvings).
void refineoffsetpoints(const zcountertune& t, zoffsetpoint* first);
// The counter offset of one item: its pieces (rule types 102 and 103), a
// gap request and the offset end points.
zitem* counteritemoffset(const zcountertune& t, const zitem* loop, const zitem* item, uint8_t* gap,
                         zcoord_tag* start, zcoord_tag* end);
// Counter-clockwise angle at v from v->u to v->w in [0, 2 pi).
float angleat(zcoord_tag u, zcoord_tag v, zcoord_tag w);

// ---- Counter loop finishing helpers
// A straight copy of the template from a to b, linked right after it.
zitem* addlinebetween(zitem* templ, zcoord_tag a, zcoord_tag b);
// The closed outline (rule type 14) around a crease r to each side,
// reaching 0.65 min(c, r) past both ends with a notch back to each end
// point; none when a side offset does not exist.
zitem* notchedoutline(const zcountertune& t, const zitem* crease);
// Runs of consecutive rule-type-103 items shorter in all than the length
// take the rule type (pointage 3 for 102).
void relabelshortruns(zitem* list, int16_t ruletype, float length);
// A circle a straight item must go around.
struct zcirclerec {
  zcoord_tag centre;
  float radius;
};
// The straight item replaced by a path that goes around the circles on its
// right: line, arc about each circle (joined by straight pieces), line.
void detouraroundpoints(zitem* x, const zcirclerec* circles, int count);
// The list rotated (as a ring) to start at its first item of the rule
// type; false when it has none.
bool rotatetotype(zitem** list, int16_t ruletype);
// Whether a combined counter loop holds enough outline beside its gap
// pieces to be kept: S102 + S103 > 2 w + 5 S82.
bool keepcounterloop(const zcountertune& t, const zitem* list);
// Closed detours of few plain pieces cut out; the list freed (false) when
// it has no plain outline piece.
bool dropcounterloops(zitem** list);
// Every stretch of channel items holding a pointage-3 item gets pointage 3.
void spreadrunmark(zitem* list);
// Plain outline items longer than the limit split at their midpoints.
void splitlong103(zitem* list, float limit);
// Types a corner arc of the counter offset (102/3 when both its ends lie
// within the minimum offset of its centre, else 103) and straightens,
// pulls in or splits it.
void adjustcountercorner(const zcountertune& t, const zitem* loop, zitem* arc);
// Runs of more than one pointage-2 item fused into one arc; the results
// (and single flagged items) become 103/4.
void fuseflaggedpieces(zitem** list);
// The closed chain made to start at the middle of the item (which it
// holds) and end with the item's first half.
void splitatmidstart(zitem* item, zitem** chain);
// Whether a channel run turns exactly back at the joint of a and b.
bool exactturnback(const zitem* a, const zitem* b);

// ---- Counter runs
struct zcounterrun {
  zitem* items;
  zitem* first;      // copy of the first item
  zitem* lastrev;    // reversed copy of the last item
  zcoord_tag start, end;
  uint8_t hairpin;
  zcounterrun* next;
};
// The channel stretches of one source loop as runs (channel pieces are
// those inside the zone of a neighbour crease); stretches closer than the
// join gap that go on in the same direction join one run.
zcounterrun* makecounterruns(const zcountertune& t, zitemtree* cuttree, const zitem* loop);
// The same before the ends are shaped.
zcounterrun* collectcounterruns(const zcountertune& t, zitemtree* cuttree, const zitem* loop);
// The first closed detour of a run's items cut out.
void dropcounterdetour(zitem** items);
void freecounterruns(zcounterrun** list);
int pooledcounterruns();

// ---- Smoothing and tabs
// The distance from the point to the nearest line item of the tree within
// the radius (1e10 when none), its nearest point in *at and the item in
// *item when given.
float nearestintree(zitemtree* tree, zcoord_tag p, float radius, zcoord_tag* at,
                    const zitem** item = nullptr);
// One fillet pass over an open stretch: at every joint that turns by more
// than the tolerance a tangent piece or a fillet clear of the cut tree (and
// of the guard loops) is put in. Returns the joint pieces made.
int filletpass(const zcountertune& t, zitemtree* cuttree, zitem* stretch, float tolerance);
// The tab depth and the tab reach of a long crease end (its flag byte
// weighs the tab offset).
float tabdepth(const zcountertune& t, const zitem* creaseend);
float tabreach(const zcountertune& t, const zitem* creaseend);
// Where X's end and the later item F's start can meet within the
// tolerance (their crossing, or the middle of a small gap).
bool joinbyintersection(zitem* x, zitem* f, float tolerance, zcoord_tag* at);
// Short back-and-forth items removed and item pairs merged into one arc
// (p1 scales the wiggle limit, p2 the merge limit); true when changed.
bool dropwiggles(const zcountertune& t, zitemtree* guard, zitem* stretch, float p1, float p2);
// The leading items of a chain of more than two replaced by one arc or one
// tangent line where they deviate little from it.
void fitarcs(const zcountertune& t, zitemtree* cuts, zitem* chain);
// The chain pinned to the points and refitted from both ends.
void fitbetween(const zcountertune& t, zitemtree* cuts, zitem** chain, zcoord_tag start, zcoord_tag end);
// Every plain outline stretch of one closed loop smoothed.
void smoothcounterloop(const zcountertune& t, zitemtree* cuts, zitemtree* guard, zitem** loop);
// The ends of every run of one loop shaped where the creases end (cut,
// trimmed, capped or made a slot); runs left empty are dropped.
void makerunends(const zcountertune& t, zcounterrun** runs);

// ---- Loop finishing and assembly
// One counter outline loop cut back around the channels and crease ends,
// its plain runs short-cut where that is safe; a guard loop that a
// shortcut runs into is bridged against the source items.
void finishcounterloop(const zcountertune& t, zitemtree* source, zitem** loop);
// The channel stretches of a combined loop replaced by the counter runs
// that fit them best, gaps of the perforation offset kept at their ends.
void insertcounterruns(const zcountertune& t, zitemtree* guard, zcounterrun* runs, zitem** loop);
// The combined outlines of the crease zones (shrunk by 0.03 along the
// grain).
zitem* makecreaseguards(const zcountertune& t);
// The kept loops merged by orientation and collected with their channel
// stretches into the result; both lists are consumed.
// The tab pieces (consumed) come after the channel stretches. Merged loops
// are smoothed again against the cut tree and the guard tree.
void assemblecounteroutline(const zcountertune& t, const zitem* creases, zitemtree* cuts, zitemtree* guard,
                            const zitem* guards, std::vector<zitem*>* negatives, std::vector<zitem*>* positives,
                            zitem* tabs, zitem** result);
// clipitemsbyloops for the items of the list that come near the loops'
// extent only (the others lie outside them and stay as they are), so that
// a long list is clipped by many small loops in time of its length.
void clipnearloops(const zitem* loops, bool keepinside, bool retype, int16_t rulecode, zitem** list);
// The same for many small loops at once: each item is clipped by the loops
// that come near it only.
void clipbymanyloops(const std::vector<const zitem*>& loops, bool keepinside, bool retype, int16_t rulecode,
                     zitem** list);

// ---- Tabs at long crease ends
// The pieces of one tab outline over the segment a-b (depth w, angle a,
// mode 0 inset by the perforation offset with a base item, mode 1 plain).
void tabshape(const zcountertune& t, zcoord_tag a, zcoord_tag b, float angle, float depth, int mode, bool bridge,
              zitem** tabs, zitem** bases);
// The two tabs of a long crease end (one on each side), its neighbours in
// the list bounding how far they may reach when final is set.
void creaseendtab(const zcountertune& t, const zitem* previous, const zitem* next, const zitem* end, int mode,
                  bool final, zitem** tabs, zitem** bases);
// Room made in one loop for the tabs of the long crease ends; true when a
// joint was moved.
bool applycreaseendtabs(zcountertune& t, zitemtree* guard, zitem** loop);
// The outline on one side of a crease end moved outward around the item
// (whose end lies nearest the crease end) to make room for its tab; the
// crease end's flag byte lowered when the room is short of its depth.
void cuttab(zcountertune& t, zitemtree* guard, zitem** loop, zitem* end, float lo, float hi, float reach, zitem* item,
            bool* applied);
// The guard tree made again from a copy of the guard items, with the tab
// pieces of every long crease end when withtabs is set.
void rebuildguardtree(const zcountertune& t, const zitem* guardcopies, bool withtabs, zitemtree** tree);

// ---- Counter guard loops
// Guard loops for the extra outline items that lie in a stretch of the
// retyped loop copy outside the crease zones (pushed on the settings'
// list; the near-crease flag in the record's stroke, the used flag in its
// depth); the extras taken get rule type 0.
void makeguardloops(zcountertune& t, zitemtree* creaseside, zitem** loop);
// The extras left (rule type not 0) become thin two-item loops appended to
// the list; the others are freed.
void addthinloops(zcountertune& t, zholesec** loops);
// The loop bridged round a guard loop that its shortcut comes near: the
// guard outline grown clear of the source items replaces what of the loop
// it covers (its length in replaced). False when no source item lies
// behind the shortcut.
bool guardbridge(const zcountertune& t, zitemtree* source, const zitem* shortcut, zholesec* guard, zitem** loop,
                 float* replaced = nullptr);
// Every unused guard loop that the (positive) loop overlaps is bridged.
void applyguardloops(const zcountertune& t, zitemtree* source, zitem** loop);
