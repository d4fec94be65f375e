// The mesh of one face of a 3D design: the outline prepared, its edge folds
// built into strips, the points indexed, the slit and point groups made and
// the regions split into triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemlistnode;
struct zholesec;
struct zfolddesign;
struct zfoldface;
struct zfacenode;
struct zfacemesh;

// The outline snapshot of a face mesh, kept when the 3D state asks for
// edge snapshots: the strip loops, the region loops and the final outline.
struct zedgesnapshot {
  zholesec* strips = nullptr;
  zholesec* regions = nullptr;
  zitem* outline = nullptr;
};
void freeedgesnapshot(zedgesnapshot** snapshot);
// Keeps the snapshot hung on the mesh for the editing code.
void storeedgesnapshot(zfacemesh* mesh);

// Fills the mesh of the face's display node from the private outline copy
// (which it may change). A capacity that overflows is the limit fault.
zfolddesign* makefacemesh(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacenode* refnode, zitem** outline);
// The folds on either side of the face into the mesh; 1 when it has them.
int32_t getfacefolds(zfolddesign* design, zfoldface* face, zfacemesh* mesh);
// The copies of the design take this face's section and outline.
void shareoutlinewithcopies(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// A new chain of groups with copies of the items and the same kinds.
// Settles, once, whether some face of the design has a thickness side,
// whether some fold bends and whether fold lines of rules 108 and 109 exist.
void setdesignfoldflags(zdoc_tag* doc, zfolddesign* design);
zitemlistnode* copyitemgroups(const zitemlistnode* chain);
void freegroupchain(zitemlistnode** chain);
// Items of rule 4 or 9, or (bent designs) beside a fold with a bend radius.
int32_t countbenditems(const zfolddesign* design, const zitem* items);
// True when at least 30 items are of rule 103 or 105.
bool manycutsoutline(const zitem* outline);

// The edge-fold pass of a face: strip groups, then region groups.
zitemlistnode* makeedgefolds(zfolddesign* design, zdoc_tag* doc, zfoldface* face, zitem** outline,
                             zitemlistnode* loopgroups, zholesec* holes, zholesec** innerloops,
                             zitemlistnode** rule107, float shortest, bool manycuts, zitem** pending,
                             zedgesnapshot* snapshot);
struct zedgefold;
// The outline (consumed) cut into edge folds in the table; the count comes
// back, 0 when the outline holds no fold-coded item and is no edge fold as
// a whole.
int cutintoedgefolds(zfolddesign* design, zfoldface* face, zitem* outline, bool with107, zedgefold* table,
                     bool* whole);
// Gaps that carry a board edge (a rule-105 start, a rule-107 chain along
// them, or long enough with edge crush) become edge folds of their own
// after their entry; true when any was made. None on faces with rule-108 or
// rule-109 items.
bool cutedgefolds(zfolddesign* design, const zfoldface* face, zedgefold* table, int* count, zitemlistnode* rule107);
// The last run item of every cut-edge entry (run of rule 1 or 105) split
// where its end side ends on it.
void splitcutedgeruns(zedgefold* table, int count);
// One region group of kind 0 holding the list.
zitemlistnode* singlegroup(bool notches, zitem* list);
// Items of the outline are cut-coded for the edge folds of the face.
bool cutcodeditem(const zfoldface* face, const zitem* item, bool rule107chains);

struct zedgefold;
// The strip groups of entry i of the table.
zitemlistnode* buildedgefoldstrips(zfolddesign* design, zedgefold* table, float meshsize, int i, int n,
                                   zitem** outline, zitemlistnode** slits, zitem** sides);
// The flat inner outline of the face from the insets and open corners,
// tidied; the face outline gets slits beside the short plain sides of the
// fold tabs (groups holding items of rule 0 and 14), and the many-cuts
// flag adds notch spikes. The rule-107 chains, when given, have served the
// strips and are released here: the flat part is meshed without them.
zitem* buildinneroutline(zedgefold* table, int count, zitem** outline, zitemlistnode* tabs, float width,
                         bool manycuts, zitemlistnode** chains107 = nullptr);
// For every plain item (rule 14) of the tab items between w and 2w long
// with a rule-0 and a rule-1 neighbour: a slit (rule 102) from the end
// beside the rule-1 neighbour into the outline, 0.02 inside the board.
void slitshortsides(zitem* items, zitem** outline, float width);
void dropbackwarditems(zitem** list);
// The side put into the outline in place of the outline's stretch between
// its ends, when that stretch is about as long (within 0.3).
void routesidealongoutline(const zitem* side, zitem** outline);
// The first run of one to five plain items (rule 14) followed by a cut with
// a successor, lying on one line with the successor's start, becomes one
// item running to that start; the cut goes.
void mergeplainruns(zitem** list);
// Slit items (rule 102) of the outline split under straight joints of the
// strips' plain items, then made cuts.
void splitslitsatgroups(const zitemlistnode* groups, zitem* outline);
// Every slit cut into the inner outline: the stretch between its ends goes
// and the slit (rule 102) closes the outline again. A slit with an end off
// the outline is cut in only when its ends project 0.02 apart (within
// 0.005); one that would keep the smaller side of the outline is left out.
// Returns the loop split off (none).
zitem* cutslitsintooutline(const zitemlistnode* slits, zitem** inner);
// A self-touching inner outline split in two: the larger part stays, the
// other is returned, both turning as the whole did. None when it does not
// come apart in two loops of some size.
zitem* splitinneroutline(zitem** inner);
// Items shrunk below 0.005 dropped (a ring of three kept) and hair gaps
// between neighbours closed.
void tidyinneroutline(zitem** inner);
// Every group's extent taken afresh from its items; read back with
// groupextent.
void groupextents(zitemlistnode* chain);
zsize_tag groupextent(const zitemlistnode* group);
// Moves the point to the item's nearer end when that lies within the
// tolerance (the end on a tie).
void snapitemend(const zitem* item, zcoord_tag* point, float tolerance);
// Records a copy of the side (reversed when asked) at the head of the side
// list unless a side through its middle is there already, then splits the
// side: at 0.4 or 0.6 of its length for rule 105, else at its middle.
void recordstripside(zitem* side, int code, bool reversed, zitem** list);
// 0 when the slit a-b crosses no outline item inside it, 1 when the last
// one it crosses is a cut, else 2.
int slitcrossingkind(const zitem* outline, const zitem* a, const zitem* b);
// Where the chain's end joint (end 1 the joint after its first item, 2 the
// one before its last) lies inside the first lines of both slit sides, the
// joint is taken out to the end of A's first line and back 0.02 into the
// neighbouring item, in the chain and in the outline item nearest there;
// true when it was.
bool notchchainend(const zitem* a, const zitem* b, int end, zitem** chain, zitem** outline);

// Splits outline items under the start points of the group items (not at
// their ends, never rule-99 items); returns the number of splits.
int splitoutlineatgroupvertices(const zitemlistnode* chain, zitem* outline);
// The same for the list items of every rule, marker items included: the
// outline of the edge-fold pass gets a vertex under each strip vertex.
int splitlistatgroupvertices(const zitemlistnode* chain, zitem* list);
// Every loop item at least the length long becomes int(length / L) + 1
// equal pieces.
void subdivideloopitems(zholesec* loops, float length);

// Hole walls and strip joints.
// Splits the item at its middle and puts a spike of the depth between the
// halves (to the left of the item).
void midspike(zitem* item, float depth);
// Two twelve-item strips meeting in line with different rules get a joint
// strip between them.
bool stripsjoin(const zitemlistnode* r, const zitemlistnode* s);
void joinedgefolds(zitem** outline, zitemlistnode* chain);
// Wall strips along the runs of every hole (a cut run only with edge crush)
// and corner groups between runs that do not meet; every group also goes to
// the wall loops as a loop. Each hole is reworked where it stands (the mesh
// holds its own copies of the face's holes): its continuing items merged,
// its search tree released, turned clockwise. The sides of crushed cut
// walls join the pending items.
zitemlistnode* makeholewalls(zfolddesign* design, zholesec* holes, zholesec** wallloops, zitem** pending);
// The corner line of a hole wall from p to q; a line between 0.025 and
// 0.035 long gets a spike 0.021 deep in its middle.
zitem* holecornerline(zcoord_tag p, zcoord_tag q);
// For the start point of every item of the points list: the nearest item of
// the target is split under it and gets a spike 0.01 deep to its left
// (none where the point falls on an item end).
void pointspikes(const zitem* points, zitem* target);
// The hole ring as runs of copies, one group a run: a run ends where the
// rule type changes, the ring has a gap or turns a corner, and a run that is
// not a cut holds one item; a ring without a break is parted in two halves.
zitemlistnode* holeruns(const zfolddesign* design, const zitem* items);
// The offset of a run cut back where it crosses the neighbouring runs
// within 1.4 calipers (+0.005) of its ends; the flags tell which end.
// widths, when given, holds every run's wall width in list order: a
// neighbour's wall is then taken as wide as its own.
void fitwallends(const zitemlistnode* runs, const zitemlistnode* run, float caliper, zitem** offset, int flags[2],
                 const float* widths = nullptr);

// Inner-loop regions against the groups they overlap: a small triangle
// (area below the edge width squared) is cut out of the group when that
// takes more than 1 % of it; a larger region whose outline crosses the
// group loses what the group covers (going altogether when less than 0.001
// is left). trimloopgroup answers false when it removed the region.
// The loops of a less those of b, as one item list; none when nothing is
// left. A failing subtraction leaves no message behind.
zitem* subtractloops(const zitem* a, const zitem* b);
void trimloopgroups(zitemlistnode** loopgroups, const zfolddesign* design, zitemlistnode* chain);
bool trimloopgroup(zitemlistnode* loop, zitemlistnode* group, zitemlistnode** loopgroups, float size);
// Every bend strip (kind 2) split across into its quads: the first, on the
// fold item, kind 4, the rest kind 3; a narrow bend (rule 4 or 9, or a bend
// radius) leaves out the second.
void splitbendstripregions(const zfolddesign* design, zitemlistnode* chain);
// The strips split into quads, then the loops taken out of the strip
// regions (kinds 2 to 4; what is left is kind 3, a region gone empty is
// dropped), and the short items of every region but kind 1 merged to half
// the mesh size. Each loop is split where it crosses the regions it cut.
void cutbendregions(const zfolddesign* design, zholesec* loops, float meshsize, zitemlistnode** chain);
// Holes and loops out of the mesh regions (every kind but the bend strips,
// kind 2): a region a loop crosses loses what the loop covers, possibly
// falling apart into regions of its kind that follow it; a loop inside a
// region becomes a hole of it, bridged into its outline. The holes are
// sorted by the right edge of their extents and turned counter-clockwise.
// The union of two closed loops as one loop (counter-clockwise, bridges
// gone), or none when it does not form one holding at least either loop's
// area.
zitem* joinedloop(const zitem* a, const zitem* b);
void cutregionsbyholes(zitemlistnode* regions, const zholesec* extra, const zfoldface* face, zholesec** holes,
                       float caliper);
// One loop out of one region; the region may shrink, go empty (no items) or
// fall apart, the further parts following it with its kind. A cut that
// would take much more than the loop's area is not made.
void cutregionbyloop(const zfoldface* face, const zitem* loop, zitemlistnode* region);
// More than 20 loops inside one region: those inside another listed loop
// go, those whose extents meet no other's are bridged into the region at
// once; the list keeps the rest.
void reduceregionholes(std::vector<const zitem*>* inside, zitemlistnode* region);
// Loops that touch themselves where two cut items meet are split in two,
// the second part following; true when any was.
bool splitpinchedloops(zholesec* loops);
// Orders the loops by the right edge of their extents, largest first.
void sortloopsbyextent(zholesec** loops);
// Drops the loops that are empty, narrower than the size across either
// axis, or whose area is below the ratio times their width plus height.
void dropsliverloops(float size, float ratio, zholesec** loops);
// Splits the items of b's regions at the starts of a's marker items
// (rule 99) lying on them, inside them.
void splitatmarkers(const zitemlistnode* a, zitemlistnode* b);
struct zfolddata;
// Four-item strip pieces (kinds 3 and 4, one fold item) lying in a row along
// a fold line are joined into one; every piece goes to the chain's end.
void joinfoldpieces(const zfolddata* folddata, int32_t nfolddata, zitemlistnode** chain);
