// Laser paths of die rules: the path that the beam travels for one rule
// chain (its centre line, the outline or zigzag fill of the slot the steel
// rule sits in, the inward outline, pocket rings or centre marker of a
// closed loop), the inward loop offset with its repairs, outlines of cut-out
// loops with narrow necks, the grouping of cut-out loops, end bridges of
// output rules, the conversion of a die's rule items into tool paths, and
// the rubber sheet output.
//
// Every chain passed in is a list of line and arc items (Bezier items where
// said). Results are new lists owned by the caller. Offsets that fail show
// as empty results or entries of the laser-process error report; the work
// record's message code is cleared after them.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zitemgroup;
struct zenviron;
struct zpathnode;
struct zoutputtooling;
struct ztoolentry;
struct ztoolpair;
struct zlaserprocesserrors;

// ---- Slot outlines and centre markers ------------------------------------

// The path of a slot of width slotw burned with a beam of width beam around
// the chain: the closed outline at (slotw - beam) / 2 on both sides joined by
// straight caps, or with fill the parallel passes that cover the slot; with
// closedpart only the longer of the two sides. The chain is only read; none
// when no side could be offset consistently.
zitem* slotoutline(int fill, int closedpart, float beam, float slotw, float overlap, const zitem* chain);
// As slotoutline, but the chain is first cut where it comes back within the
// beam width of itself and each piece gets its own slot path, joined in
// chain order. The caller's chain keeps its items (split where cut).
zitem* slotoutlinesplit(int fill, int closedpart, float beam, float slotw, float overlap, zitem** chain);
// Inserts a cut marker item (rule type 98) half-way by item count between
// every two non-neighbouring items of the chain that come within the
// distance of each other; the number of markers inserted.
int markselfapproaches(zitem** chain, float distance);
// A point inside the closed loop.
void loopinnerpoint(const zitem* loop, zcoord_tag* point);
// A zero-length straight item (a copy of the loop's first item) at a point
// inside the loop shrunk inwards by up to the distance.
zitem* loopcentremarker(const zitem* loop, float distance);
// The inward steps the last loopcentremarker call tried (tests).
int lastmarkershrinks();

// ---- Inward offset of a closed chain --------------------------------------

// Replaces the closed chain by its offset by the signed distance (negative:
// inwards for a counter-clockwise loop), keeping only closed pieces inside
// the source loop and repairing offsets that lose pieces or area. True when
// the plain offset gave a piece that was not closed.
bool offsetloopinward(zitem** chain, float distance);
// Frees the groups with an item that starts outside (or on) the tree's
// loops; a kept group whose ends lie from 0.005 up to 0.02 apart is closed.
void keepgroupsinside(zitemtree* tree, zitemgroup** groups);

// ---- Cut-out loops ---------------------------------------------------------

// Moves the closed loops of the cut-out rules (codes 100 and 101), each with
// the loops nested inside it, into *loops; companion codes 102 to 113 go to
// the end of the list. 1 when a closed loop was formed.
int groupcutoutloops(zitem** list, zitem** loops);
// Replaces a closed cut-out loop by its laser outline at the (negative)
// distance, burning necks narrower than twice the distance along their
// centre lines; 1 when necks were handled that way. An open loop is
// reported under code 4 and left unchanged.
int neckoutlinepath(zdoc_tag* doc, zitem** loop, float distance, zlaserprocesserrors* errors);

// Moves one end of the line (end 1 its end, 0 its start) to stop the keep
// distance short of where the line, extended by that distance, first meets
// the outline beyond 0.4 of its length; unchanged when it meets none.
void trimtooutline(zitem* line, int end, float keep, const zitem* outline);
// Joins the ends of neck centre lines at least 1.5 widths long to the
// neighbouring neck lines, trimmed against the outline.
void joinneckends(const zitem* outline, zitem* necks, float width);
// Removes the items of the list that run within the limit of the reference.
bool dropnearitems(const zitem* reference, int mode, float limit, zitem** list);

// ---- Pocket rings and corner compensation ---------------------------------

// Replaces the outline path (already half a beam inside the loop) by the
// joined ring path: with fill all rings one beam less the overlap apart,
// innermost first, else only a lead-in from an inner ring (or a centre
// marker when leadin is set) to the outline.
void pocketrings(const zitem* source, int fill, float beam, float overlap, int leadin, float twinwidth,
                 zitem** path);
// The most rings pocketrings makes, the outline path included.
int pocketringlimit(int fill, float beam, float overlap, float twinwidth);
// The width of a closed loop: the largest inward distance across it.
float loopwidth(const zitem* loop);
// The first item whose end lies 0.012 or more from its successor's start.
zitem* firstchaingap(zitem* chain);
// Moves the vertices of the new ring so that its band reaches into the
// corners of the previous ring's band; the ring is changed in place.
void compensatecorners(const zitem* previous, zitem** ring, float beam, float overlap);
// Corner loops of the ring turned into spikes unless a spike would leave the
// reference loop.
void flattenloopears(const zitem* reference, zitem** ring);

// ---- Laser path of a rule chain --------------------------------------------

// Mirror sign and the rest of the placement the laser path needs of the
// one-up holding the chain.
struct zlaserplace {
  ztransform_tag transform;
};

// The path node the beam travels for the chain (consumed), or none; the
// chains that cannot be burned are reported.
zpathnode* laserrulepath(zdoc_tag* doc, const zlaserplace* env, const zoutputtooling* tooling,
                         const ztoolentry* tool, const ztoolpair* pair, uint8_t keepdir, int looppart,
                         int pathkind, float phase, float twinwidth, zitem* chain,
                         zlaserprocesserrors* errors);
// The chain's extent is nearly square and its area that of the inscribed
// ellipse.
bool isroundloop(const zitem* chain);
// Items whose tool mark byte is 255 removed and freed; true when any was.
bool dropmarkeditems(zitem** list);
// The generic kind of a rule code for the laser paths.
int laserrulekind(zdoc_tag* doc, int code);

// ---- End bridges ------------------------------------------------------------

// Adds an end bridge of the size at each free end or corner of the list's
// creases and similar rules longer than the minimum length.
void bridgeruleends(zdoc_tag* doc, zitem* list, float size, float minlength);
// The same, and no end bridge where the rule ends on an item of the die tree.
void bridgeruleendsnear(zdoc_tag* doc, zitem* list, zitemtree* dietree, float minlength, float size);
// 1 when the joint between previous's end and item's start needs a bridge.
int jointneedsbridge(const zitem* item, const zitem* previous, zitemtree* tree);
// Adds the requested end bridges to one rule.
void addendbridges(int atstart, int atend, float size, zitem* item);

// ---- Rules to tool paths ---------------------------------------------------

// The list of rule items (consumed) as path nodes: continuous runs, with a
// tooling record matched against its output filters, every tool pass of the
// matching filter its own node. The neighbour record, when given, is a
// zneighbours record: whole rules are trimmed or extended to its items.
zpathnode* rulestotoolpaths(zdoc_tag* doc, const zoutputtooling* tooling, int chainclass, void* neighbours,
                            int kind, int mode, void* specials, zitem* items, uint8_t byteflag,
                            int orderflag, int sizeonlymode, zlaserprocesserrors* errors);
// Index of the first output filter that accepts the item; the last when none
// does; -1 without filters.
int matchoutputfilter(zdoc_tag* doc, const zoutputtooling* tooling, const zitem* item);
// The value of the first tool pair of the filter that accepts a unit line
// of the code, its tool code (139 + tool number) out; without a tooling
// record (or a pair) 0, and the code itself goes out.
int32_t filtertoolforcode(zdoc_tag* doc, const zoutputtooling* tooling, int code, int32_t* toolcode);
// The texts of a special-rule pattern as one tool chain of the code's tool
// (consumed): their output items, engraved as single centre lines in path
// mode 2 and above with a tooling record (path mode 2 without one); none
// when the filters refuse them.
zpathnode* toolchainsforcode(zdoc_tag* doc, const zoutputtooling* tooling, int mode, int kind, int code,
                             zitem* texts);
// The items of the list whose width flag is 0, moved out in order.
zitem* takenowidthitems(zitem** list);
// 139 + the first pair's tool number (1 to 30) of the item's filter, a text
// tested as a horizontal line from its position; else -1.
int outputfiltercode(zdoc_tag* doc, const zoutputtooling* tooling, const zitem* item);
// 1 when the item goes through loop forming.
int itemwantsloops(zdoc_tag* doc, const zoutputtooling* tooling, int modeone, const zitem* item);
// Index of the narrower pass of a twin pair of the filter, else -1; the
// wider width goes out.
int narrowtwinpass(const zoutputtooling* tooling, int filter, float* twinwidth);
bool filterhastwinpasses(const zoutputtooling* tooling, int filter);
// For a zipper rule chain the distance from the start of its last tooth to
// the chain's end (teeth are laid one repeat apart from the start, their
// count as the zipper's teeth are counted); 0 for other chains.
float zipperphase(zdoc_tag* doc, const zitem* chain);
// Splits off the closing tail loop of a chain (the part from the last item
// that starts on the chain's end).
void splitofftailloop(zitem** chain, zitem** loop);
// A multi-pass loop chain cleaned of its pieces that do not form loops
// (reported under code 4).
void dropnonloops(zdoc_tag* doc, zitem** chain, zlaserprocesserrors* errors);
