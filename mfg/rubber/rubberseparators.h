// Separators of rubber pieces: short cuts from a piece's rubber edge into
// the rubber at regular distances, stored as bridge entries (kind 3, style
// separator type + 30, width, depth in the nick width, positions) on the
// outline items, so the rubber can spread when the die presses it.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zRubberParams;
struct zRubberTypeSelect;
struct zRubberType;

// Most positions one edge keeps; an edge that would need more is thinned
// to this many before anything else.
constexpr int kMaxSeparatorPositions = 500;

// Drops one trailing at-sign, then keeps what follows the last backslash.
void basetypename(char* name);
// The 1-based number of the last selection "RUBP.RS<n>.TYPE$" naming the
// type (both names reduced by basetypename, exact match), or -1.
int findrubberselection(zdoc_tag* doc, const char* type);
// findrubberselection, 0 when it finds none.
int rubberselectionindex(zdoc_tag* doc, const char* type);
// The 1-based number of the last selection whose "RUBP.RS<n>.TYPE$" is the
// name exactly (no reduction, case kept), 0 when none.
int findselectionbytype(zdoc_tag* doc, const char* type);

// Removes positions (ascending, along a chain of the length) until the
// count is down to the target, the most crowded first: without spacing (0)
// one position at most; with spacing, while the most crowded lies nearer
// than spacing / 2 to a neighbour with its neighbours nearer than spacing. A
// closed chain wraps its neighbours round. With a spacing, a span limit
// above it and the chain, a position between two neighbours whose inner
// edges (the gap in from each) lie less than the limit apart on one
// straight item goes first when it stands more than twice the gap clear of
// both. With checkchain, positions within 2 of a joint of the chain (but
// not within 0.1) stay. Never reads beyond kMaxSeparatorPositions. The new
// count.
int thinseparatorpositions(float* positions, int count, float spacing, float spanlimit, bool checkchain,
                           float length, float gap, bool closed, const zitem* chain, int target);
// The stretch of the chain from start to end (distances along it) lies on
// one straight item or is shorter than 0.005; false outside the chain.
bool isstraightspan(const zitem* chain, float length, float start, float end);

// Copies of the die's line and arc rules of classes 10 and 11 (and 6 with
// the flag) found by the rule search of the rubber layout, each carrying
// its steel thickness as the width of a one-entry bridge record; rules
// without steel (0.005 or less) are left out. The caller frees the list.
zitem* collectthickrules(zdoc_tag* doc, bool withclass6);
// The depth of a separator at the position along the outline item, cut
// back to q - t / 2 when a rule of the list runs parallel to the item
// within 8 of it (q its distance, t its thickness); else the depth given.
float separatordepthtorule(const zitem* item, const zitem* rules, float position, float depth);

// Places separators on the groups' outlines: uservals[0] the 0-based type
// index, selIndex the 0-based selection index (negative: none). Items of
// the avoid list keep edges whose middle lies within max(2, the params' item
// clearance / 2 + 0.005) free of separators. Mode 1 takes the pieces'
// open-outs out first and puts them back at the end of their outlines
// afterwards; mode 0 cuts corner open-outs afterwards when the params ask.
// With "RUBP.USESEP" off nothing but the open-outs is touched.
void placerubberseparators(zdoc_tag* doc, const zRubberParams* params, const zitem* avoid,
                           const zRubberTypeSelect* selections, int selectioncount, const zRubberType* types,
                           int typecount, bool withclass6, int mode, zitemgroup* groups);
// Finds the sharp convex corners of a group's outline (made
// counterclockwise) between two items of one rule type, both longer than 2.5
// rubber widths of the group's selection; with mode 1 each corner whose far
// side of the strip is found across the bisector gets an open-out from there
// towards it, stopping the params' gap short of it. Pieces of profile 2 get
// none. The number of corners found.
int addcorneropenouts(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* selections,
                      int selectioncount, const zRubberType* types, int typecount, int mode, zitemgroup* group);
// Every group's separators placed afresh: bridges cleared, outlines closed,
// the selection of the first group's type given to all of them.
void replacegroupseparators(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* selections,
                            int selectioncount, const zRubberType* types, int typecount, zitemgroup* groups);
// The same for one chain of the 0-based type index.
void replacechainseparators(zdoc_tag* doc, const zRubberParams* params, const zRubberTypeSelect* selections,
                            int selectioncount, const zRubberType* types, int typecount, int typeindex,
                            zitem** chain);
