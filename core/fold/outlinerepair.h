// Repairs and joins of face outlines shared by the 3D editing commands and
// the conversion check: two faces' outlines joined across their common
// edge, spikes, slits, retraced items and out-and-back pairs removed.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zholesec;
struct zitemtree;

// Outline a joined into outline b across their common edge (modes 1 and 2:
// items of a that retrace items of b exactly); true when joined, a is then
// empty and both extents are equal. An item shorter than shortlimit counts
// in mode 1 only when it is at least a tenth of a's length. Mode 3 first
// merges both, cuts a back where it covers b and cuts both where they run
// along each other, then matches items more loosely (within 0.012, ends
// within 0.15, or a longer item split where the shorter one ends).
bool joinfaceoutlines(zitem** a, zsize_tag* extenta, zitem** b, zsize_tag* extentb, int mode, float shortlimit);
// Distance from p to the segment s-e and the nearest point.
float segmentdistance2d(zcoord_tag s, zcoord_tag e, zcoord_tag p, zcoord_tag* nearest);
// Makes the longest item touching the outline's greatest x the first.
void startatrightmost(zitem** list, const zsize_tag* extent);
// Out-and-back pairs of equal short pieces (under 2 w) removed from an
// outline of five or more items.
void mergeshortpairs(float w, zitem** list);
// Thin spikes removed from every loop.
void removespikes(zholesec* loops);
// A loop holding a slit (two items over 10 long running back alongside each
// other) is cut into two loops.
void splitslits(zholesec* loops);
// Horizontal items retraced by a later item are marked 99 and the
// neighbours joined.
void markretraces(zitem* chain);
// Twice the area over the perimeter of a closed outline.
float meanwidth(const zitem* outline);
// Slivers (closed chains of mean width 0.01 to 0.725) that lie on a chain
// of the stored edges, and short out-and-back cut spikes (under 1.6 w),
// removed.
void cleanoutlinechains(const zitem* storededges, float w, zitem** list);
// Out-and-back pairs at items of rule 102 and tiny notches removed.
void removenotches(zitem** list);
// True when every item of a, moved by the transform, has its start and
// midpoint within t of b.
bool listsclose(const zitem* a, const zitem* b, float t, const ztransform_tag* transform);
// The first connected group of an outline stays in the list, the others go
// to rest joined; true when there was more than one group.
bool firstoutlinegroup(zitem** list, zitem** rest);
// The area the two closed outlines both cover, and (when asked) the
// length round that region.
float sharedarea(const zitem* a, const zitem* b, float* perimeter);
// True when the common region of the two outlines has an area of at least
// 0.005 and a mean width above 1.8 caliper + 3.
bool outlinesoverlap(float caliper, const zitem* a, const zitem* b);
// Short corner pieces and small zig-zags removed (t = max(w, 0.4)).
void mergezigzags(float w, zitem** list);
struct zitemlistnode;
// A copy of the chain of list nodes, each copy's items zig-zag cleaned at
// width w and its runs of arc pieces joined into arcs again (the original
// is left alone; the caller frees the copy with freelistchain).
zitemlistnode* cleanedcopy(float w, const zitemlistnode* lists);
// Subsections of the tree (and the tree itself) thinner than both
// 1.5 w + 1 (at most 10) and the outline are freed.
void dropthinislands(float w, const zitem* outline, zitemtree* tree);
// A point inside the closed outline, of two candidates the one nearer the
// centre of its extent.
void insidepointnearcentre(const zitem* outline, zcoord_tag* out);
// Which of the items lie inside or on the loop (within 0.01): the first flag
// when only items other than cuts lie inside, the second when cut starts lie
// inside but no item's midpoint does; the length inside. True when fewer
// than two hits occurred.
bool loopinsidetest(const zitem* items, const zitem* loop, bool* othersonly, bool* cutendsonly, float* inside);
// An empty accumulated outline takes the loop; otherwise, when the loop
// crosses it and their union is one loop, the union replaces it. True then.
bool unionifcrossing(const zitem* loop, zitem** accumulated);
// The outline traced again along its geometry from its longest item (side
// by the flag); kept when the traced chain is over 0.8 of the old length.
void refollowoutline(zdoc_tag* doc, int side, zitem** list);
// Small jogs (within 0.1 a + b of the line they leave) removed where the
// outline comes back onto that line.
void straightenjogs(float a, float b, zitem** list);
struct zfoldface;
// Hole loops of the face's outline cut out of the outer loops that hold or
// touch them; true when the face changed.
bool subtractinnerholes(zdoc_tag* doc, zfoldface* face);
// The face's outline replaced by the list (taken over, emptied) and copies
// of the loops' items, rebuilt as closed loops; when the list held a cut,
// the loop with the cut start of least x starts there. The items also go
// into the face's outline section below item number 29900.
void replacefaceoutline(zdoc_tag* doc, zfoldface* face, zitem** list, const zholesec* loops);
struct zfolddesign;
// Every two faces of the design whose extents overlap go to the face
// overlap handling, the smaller first; true when any face changed.
bool trimoverlappedfaces(zdoc_tag* doc, zfolddesign* design);
// Folds that no longer part two faces (a face missing, kind 1, or creases
// off either face's outline by more than 0.01) are removed, with the
// nearest fold of every copy of the design; then overlapping faces are
// trimmed, inner holes cut out, and when anything changed the copies take
// the design again. True when anything changed.
bool removestalefolds(zdoc_tag* doc, zfolddesign* design);
