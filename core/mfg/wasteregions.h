// Path lists and the waste regions of a sheet layout: everything on the
// sheet that no one-up covers, cut into closed counter-clockwise regions
// along the strip lines and given a waste kind each.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zpathpiece;
struct zitemgroup;

// Waste kinds of a region.
enum : int32_t {
  WASTE_UNCLASSIFIED = 0,
  WASTE_CLASSA = 2,      // pocket of one one-up, or reached across the alternation
  WASTE_FEMALE = 3,      // covered by a female stripping loop
  WASTE_MALE = 4,        // holds male stripping rules
  WASTE_CLASSB = 5,      // front edge, or reached across the alternation
  WASTE_CONFLICT = 6,
  WASTE_CORRIDOR = 7,
  WASTE_BACKEDGE = 8,    // edge waste away from the front side
};

// Kinds of the boundary pieces while regions are built.
enum : int32_t {
  PIECE_CUT = 0,          // auxiliary keyhole cut (rule type 99); also a strip piece before placing
  PIECE_CROSSCUT = -1,    // a keyhole cut that crosses a strip piece
  PIECE_ENCLOSED = 1,     // outline of an enclosed waste area
  PIECE_STRIP = 2,        // a strip line used as a boundary
  PIECE_SHEET = 3,        // the sheet rectangle
  PIECE_OUTLINE = 10,     // a one-up outline, reversed
};

// One node of a path list; the list is the chain of next links.
struct zpathlist {
  int32_t kind;
  uint8_t taken;          // moved into a result group while classifying
  int32_t mark;           // 1 cut off by the edge bands, 2 holds sheet-edge items
  zpathpiece* pieces;     // boundary pieces while regions are built; none when finished
  zitem* items;           // the closed boundary chain (owned, unless a tree holds them)
  zitemtree* tree;        // optional section tree over the items (owns them)
  zsize_tag extent;
  const void* placement;  // the one-up an outline came from; none for waste regions
  zpathlist* next;
};

struct zpathpiece {
  int32_t kind;
  zitem* items;           // in boundary order (owned)
  zsize_tag extent;
  zpathlist* owner;
  zpathpiece* partner;    // the same line run the other way on the other side
  zpathlist* source;      // the outline it was copied from, or none
  zpathpiece* next;
};

// --- Records. Both come from module pools (never handed back to the heap).
// A node comes zeroed; a piece has every field cleared but its extent,
// which is set empty.
zpathlist* newpathnode();
// Releases the node's tree with its items, else its chain, and its pieces;
// the pointer is cleared.
void freepathnode(zpathlist** node);
void freepathlist(zpathlist** list);
zpathpiece* newpathpiece();
// Every item of every piece deleted and the whole list pooled.
void freepathpieces(zpathpiece** list);
void appendpathlist(zpathlist** list, zpathlist* other);
// Records in use (taken from the pools and not yet returned).
int livepathnodes();
int livepathpieces();

// --- The layout.
// The sheet rectangle: the extent of the top-level section "SHEET", each
// side that its "USABLE" part reaches pushed out by 1. 0 (extent empty)
// without "SHEET".
int getsheetrect(zdoc_tag* doc, zsize_tag* extent);
// Copies of the strip lines (line and Bezier items of rule type 93) of
// ":STRIP" and then ":DIE"; none without ":STRIP".
zitem* getstriplines(zdoc_tag* doc);
// The waste regions of the layout (mode 0 to 6, see the callers' table in
// the implementation); none without "SHEET". Every boundary runs
// counter-clockwise and is made of straight items. With a gap of 0 or more
// (mode 4 excepted) the edge waste is cut into bands. In mode 0 the male
// regions are cut into stripping cells. The caller frees the list with
// freepathlist.
zpathlist* getwasteregions(zdoc_tag* doc, int mode, float gap);

// --- Classification of regions that still hold their pieces.
// Every region gets a kind; the list is reordered (classified first).
void classifywasteregions(zdoc_tag* doc, zpathlist** list);
// Neighbour regions across shared pieces, at most 10 links counted; for
// each the kind of the region's own piece on the shared stretch.
int regionneighbours(zpathlist* region, zpathlist** nodes, int32_t* kinds);
// The female stripping marks on enclosed waste areas (nothing moves).
void markenclosedregions(zdoc_tag* doc, zpathlist* list);
// Kind 4 when male stripping rules of ":MSTRIP" lie inside the region.
void markmaleregion(zdoc_tag* doc, zpathlist* region);
// The boundary of a region as a new item chain: its pieces joined, or a
// copy of its chain.
zitem* regionitemscopy(const zpathlist* region);
// The band mode of the male stripping board for getwasteregions.
int malestripmode(zdoc_tag* doc);
// The edge waste cut further: along the strip lines ("STRIP" rule 96 in
// modes below 3 and 6, rule 94 always) that cross an edge region, and off
// the necks narrower than twice the band offset (a positive gap, else
// half the male stripping slot plus the glue offset, at least 4); every
// region in mode 5. The pieces cut off (mark 1) come at the end.
// A piece left after the band that also crosses one of the edge strip
// pieces (the strip runs that reach the sheet's left or right side) goes.
void makeedgebands(zdoc_tag* doc, int mode, float gap, const zitemgroup* edgestrips, zpathlist** list);
// The tests an edge band puts to a strip chain's ends and middle against
// a region's ring of points: bit 0 the point lies on the ring (its nearest
// point within 0.005 on both axes), bit 1 within 0.01 of it, bit 2 inside
// it. indexed looks the sides of a long ring up by box, with the same
// answers.
int ringpointtests(const std::vector<zcoord_tag>& ring, zcoord_tag p, bool indexed);
// The place in the list of the last region holding an item from s to e or
// from e to s (both ends within 0.005), as an edge band's cut-off piece
// looks for the region across its strip line; -1 for none. indexed finds
// the items by the cells of their starts, with the same answer.
int lastjoiningregion(zpathlist* list, zcoord_tag s, zcoord_tag e, bool indexed);
// For each loop (a ring of points), how many of the others of three points
// or more hold its first point, as an edge band orients the loops it
// offsets. indexed tries only the loops whose boxes hold the point, with
// the same answer.
std::vector<int> loopnestingdepths(const std::vector<std::vector<zcoord_tag>>& loops, bool indexed);
// The region cut by the chains that run from boundary to boundary, the
// shortest span first: the longer loop stays, the shorter becomes a new
// region of kind 5 in the list of new regions. The chains are consumed.
void cutregionbychains(zdoc_tag* doc, zitemgroup** chains, zpathlist* region, zpathlist** added);
// Band chains whose ends lie within half the width of the boundary
// become straight lines between their nearest boundary points.
void connectbandends(zitemgroup* chains, const zpathlist* region, float width);
