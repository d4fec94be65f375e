// Inside the male board build: its element sections, the free area of a
// waste region, the automatic pin and push-rule kinds and the air holes.
#pragma once

#include <string>
#include <vector>

#include "core/geom/geomtypes.h"
#include "mfg/stripping/stripping.h"

struct zbritune;
struct zpathlist;
struct zlineitem;

// ---------------------------------------------------------------- section paths

// The section at a path from the root, or none; a missing path leaves no
// message behind.
zitemtree* pathnode(zdoc_tag* doc, const char* path);
// A section's name without its padding.
std::string sectionname(const zitemtree* n);
// A section's path from the root (":A:B"), to find it again after the tree
// has changed under a pointer to it.
std::string pathof(const zitemtree* n);

// ---------------------------------------------------------------- element sections

// Elements gathered from one region, and the most a region may hold before
// its free area is given up.
constexpr int kMaxRegionElements = 300;
constexpr int kMaxFreeAreaElements = 20;

// The number of a new element section under the parent: one above the
// highest number there, or 100 when that is out of range.
int nextelementnumber(const zitemtree* parent);
// The section prefix + number under the parent, of the class; with items
// (consumed) its rule-203 items go to a sub-section "ALIGN" (class 99).
zitemtree* makeelementsection(zdoc_tag* doc, const char* prefix, int classcode, zitem* items, zitemtree* parent);
// path:name, made (number highest + 100) when missing; none without path.
zitemtree* findorcreatesection(zdoc_tag* doc, const char* path, const char* name);
// A placed push rule or pin as an element section (items consumed); none
// when the board sections cannot be found or made.
zitemtree* addmaleelement(zdoc_tag* doc, bool ispin, zbritune* britune, bool togutter, zitem* items,
                          zdoc_tag* worksheetdoc, const char* worksheetname, const ztransform_tag* transform);
// A pin of a block: the pin's items and outline moved by the transform.
zitemtree* makepinsection(zdoc_tag* doc, const zpinparams* pin, const ztransform_tag* transform, zitemtree* block);
// The male element sections lying in the region, at most limit; outlines
// (owned by the caller) when asked for.
int findelementsinregion(zdoc_tag* doc, const zitem* region, bool wholeblocks, int limit, zitem** outlines,
                         zitemtree** sections);
// How near two element outlines must come to be joined.
float freeareareach(zdoc_tag* doc);
// The part of the region the male elements leave free, as a tree of its
// pieces; none when more than 20 elements stand in it.
zitemtree* freeregionarea(zdoc_tag* doc, const zitem* region, bool joinnear, float grow);
zlineitem* shortestconnector(const zitem* a, const zitem* b);
float boxdistance(const zsize_tag& a, const zsize_tag& b);

// ---------------------------------------------------------------- pins

struct zpinkind {
  char worksheet[260];
  zitem* items;
  zitem* outline;
  float radius;
};

int readpinkinds(zdoc_tag* doc, bool outeredge, float* spacing, zpinkind** kinds);
void freepinkinds(zpinkind* kinds, int count);
// The block of ":MSTRIP" under the point (class 950), else the nearest.
zitemtree* findblockat(zdoc_tag* doc, zcoord_tag point, float tolerance);
// A rule pin's bracket (rule 180, lengthened at both ends, with its rule-203
// mark) at the region edge nearest the point, in place; 1 made, 3 it does
// not cross cleanly into the waste, 4 no direction at a corner, 5 no edge.
int makerulepin(zcoord_tag point, const zitem* regionitems, const zitem* ruleitems, bool outeredge,
                const zpinparams* params, ztransform_tag* transform, zitem** items);
int fitpin(zdoc_tag* doc, const zpinparams* pin, zcoord_tag point, float step, bool retryinset, zitemtree** section,
           ztransform_tag* transform, zitem** rulepinitems);

// ---------------------------------------------------------------- push rules

struct zrulekind {
  char worksheet[260];
  zitem* items;
  zitem* outline;
  float halfheight;
  int variable;
  float minlength;
  float step;
  // A kind whose worksheet stretches keeps it open, to be rebuilt at each
  // length instead of stretched (closed with the kinds).
  zdoc_tag* document;
};

struct zruleparams {
  float width;
  int pointage;
  float off;
  float roff;
  float min;
  float minl;
  float max;
  float spacing;
  float aoff;
  int defaultprofile;
  zrulekind profile;
  float profilestep;
  // A named kind whose worksheet stretches keeps it open, to be rebuilt at
  // each length instead of stretched (freed with the settings).
  zdoc_tag* worksheet;
};

// The opened worksheet's rebuild at minl + 20 is more than 1 wider than at
// minl, so that a rule of it is rebuilt at each length rather than
// stretched; the rebuild at minl out when asked for (none when it failed).
bool worksheetstretches(zdoc_tag* worksheet, float minl, zitem** shortest);
int readruleparams(zdoc_tag* doc, bool crossrules, bool usegroups, zdoc_tag* worksheetdoc, zruleparams* params);
void freeruleparams(zruleparams* params);
int readrulekinds(zdoc_tag* doc, zrulekind** kinds);
void freerulekinds(zrulekind* kinds, int count);
float rulelength(const zrulekind* kind, float available);
// Chains longer than max cut into nearly equal parts (each list consumed
// and replaced).
void splitlongrules(float min, float max, std::vector<zitem*>* chains);
// As above; where the stretch about a cut repeats along the female die
// outline, the cut's images on the chain are cuts too.
void splitlongrules(zdoc_tag* doc, float min, float max, std::vector<zitem*>* chains);

// The new rule (length and transform in and out) begun on an existing
// straight rule starts where its axis crosses it (point); the joining line
// from the old rule's snapped end (its start for end flag 1) to there, or
// none when the axis meets it not exactly once.
zlineitem* extendexistingrule(const zitem* existing, unsigned char endflag, float* length, ztransform_tag* transform,
                              zcoord_tag* point);

// The "RULE" element of the class whose own items run as the items do, in
// ":MSTRIP:STRIPIN" and then ":MSTRIP:STRIPOUT:GUL"; none when none does.
zitemtree* findrulesection(zdoc_tag* doc, int classcode, const zitem* items);
struct zrepeatquery;
// The repeat query of a placed push rule: an element longer than 30 is
// looked for as one of 30 within its outline grown by 29.
void fillrulerepeatquery(const zitem* placed, zrepeatquery* q);

// A circle of the radius stretched along x by the length: two half circles
// joined by straight sides, counter-clockwise, of the rule type.
zitem* profilecircle(float radius, float length, int rule);
// The end of a push rule of ":MSTRIP" within the distance of the point: its
// item, section and whether it is the item's start; the point moves there.
zitem* findmalerulenear(zdoc_tag* doc, zcoord_tag* point, float distance, zitemtree** section, unsigned char* end);

// A shape's items stretched by d along x about x = 0: the parts right of it
// move d/2 right, the parts left of it d/2 left, arcs whole.
void stretchprofile(zitem* list, float d);

// The fitting of a push rule drawn with two clicks. Rule coordinates have
// their origin at the rule's middle and x along its axis.
//
// A chain with breaks keeps only its continuous run nearest to the point.
void keepnearestrun(zcoord_tag point, zitem** chain);
// The point of the band a click snaps to: an item end or middle within the
// size, else the click's foot, preferring points square to the line
// between the clicks.
void snappointtooutline(const zitem* band, zcoord_tag click, float size, zcoord_tag other, zcoord_tag* out);
// The rule of half length l laid along the middle of the channel the band
// forms between the clicks (placement out); the distances of its ends from
// the clicks, 1e10 when there is no channel.
float twosidedrulefit(const zitem* band, zcoord_tag p1, zcoord_tag p2, float l, ztransform_tag* transform);
// The levels to which a rule spanning x1 to x2 may move against the items
// (in rule coordinates): above and below the stack of items across the
// axis, or the nearest edges above and below it; 1e11 and -1e11 for a
// level where the rule would not keep to the side the flag keeps.
void edgesabovebelow(const zitem* items, bool side, float x1, float x2, float* first, float* second);
// The items split where they cross x (the second part after the first);
// the vertical line there over the extent is returned.
zlineitem* splitatx(zitem** items, const zsize_tag& extent, float x);
// The least vertical gap of the profile above the rightward wall items; 0
// when no pair overlaps.
float leastgap(const zitem* profile, const zitem* wall);
// The gap between the profile and the region's wall under it, the region
// turned by the angle, the wall taken over the profile's width less w at
// each side (at most 0.15 of the width).
float profileclearance(const zitem* profile, const zitem* region, float angle, float w);
// The kind's clearance outline at the length, grown by the offset, centred
// on the origin.
zitem* ruleelementoutline(const zruleparams* rule, float offset, float length);
// The kind's element at the length at the origin along x: its clearance
// outline and its rule (rule 186 with the pointage code for the default
// profile; a named kind's items stretched).
zitem* ruleprofileshape(const zruleparams* rule, float length);
// The rule placed by the transform keeps its outline (less 0.03) in the
// region.
bool rulefitsinregion(const zitem* region, bool clockwise, const zruleparams* rule, float length,
                      const ztransform_tag& transform);
// 1 placed, 3 the rule does not fit: the rule of the kind in rule's
// profile (its length law there) from the first click (on the existing
// rule's end when one is given) to the second in the region; the
// transform and length out, the joining line or the bent rule (type 3) as
// extra items.
int placepushrule(zdoc_tag* doc, const zruleparams* rule, zcoord_tag first, const zitem* existing,
                  unsigned char existingend, const zitem* region, zcoord_tag second, float firstsize, float secondsize,
                  float step, int type, ztransform_tag* transform, float* length, zitem** extra);

// ---------------------------------------------------------------- air holes

// The items (consumed) cut into holes of perhole items, each a section
// H<n> (class 953) of ":MSTRIP:AIRH"; the number of holes made.
int putairholes(zdoc_tag* doc, zitem* items, int perhole);

// ---------------------------------------------------------------- region tooling

// Status of the tooling of a region: 1 done; -10 no pin kinds and no block;
// -10 - r block-pin settings failed with r; -16 nothing of the block left;
// -17 fewer than two pins in the block.
int makeregiontooling(zdoc_tag* doc, zbritune* britune, bool togutter, const zitem* region, const zcoord_tag* point,
                      int shapekind);
zitemtree* makeblock(zdoc_tag* doc, zitem** outline, bool togutter, float minwidth, float minarea, int shapekind,
                     int* status);
int removenarrowparts(zdoc_tag* doc, float minwidth, float minarea, zitem** outline);
// The concave construction arcs (rule 14) of a closed outline, made
// counter-clockwise first, become their two tangent legs and the line
// between them.
void chamferconcavearcs(zitem** outline);
// The piece (consumed) with its carrier edges (rule 94) moved in by the
// distance: the largest piece that is left, or none. Unchanged for a
// distance not above 0.005 or without carrier edges.
zitem* keepoffcarriers(zdoc_tag* doc, zitem* piece, float distance);
int placeautopins(zdoc_tag* doc, bool togutter, float spacing, int count, const zpinkind* kinds, const zitem* piece,
                  bool coverage);
int placeblockpins(zdoc_tag* doc, zitemtree* block);
int autorulesinregion(zdoc_tag* doc, zbritune* britune, bool crossrules, const zruleparams* params, int kindcount,
                      const zrulekind* kinds, const zitem* piece, int* placed);
// The chain kept clear of the region's edge and of the other chains at
// clearance c (nothing under 0.005): arcs as straight pieces, small loops
// cut short, short items merged into their neighbours, short ends pulled in
// line.
void clearrulepath(zdoc_tag* doc, const zitem* region, const std::vector<zitem*>& chains, float d, float m, float c,
                   zitem** chain);
// Push rules laid along the path in the region: cleaned, cut at sharp
// turns and tight arcs, split, regrouped and kept apart; the number of rule
// elements made. With a profile whose worksheet stretches each chain is the
// worksheet rebuilt along its longest item, at the first kind's length law
// when that gives a least length, set against the item's free end.
int rulesalongpath(zdoc_tag* doc, zbritune* britune, bool crossrules, const zruleparams* params, const zitem* region,
                   const zitem* path);
// Each chain (consumed) of plain rule items, collinear gaps bridged, made
// one rule element; the number made.
int rulesalongchains(zdoc_tag* doc, zbritune* britune, bool togutter, const zruleparams* params, const zitem* region,
                     std::vector<zitem*>* chains);
// Whether a lone rule from the point along the direction, of the length and
// half width h, sits too tightly in the region to be worth placing.
bool tightspot(const zitem* region, zcoord_tag point, zcoord_tag direction, float length, float h, float spacing);
int maketoolingatpoint(zdoc_tag* doc, zbritune* britune, zcoord_tag point, int shapekind, bool anykind);
int makeholetooling(zdoc_tag* doc, zbritune* britune, zitemtree* hole, zcoord_tag* firstpoint);
// The most waste points taken from one female hole.
constexpr int kMaxWastePoints = 100;
constexpr int kMaxPinPasses = 4;

// ---------------------------------------------------------------- board construction

int buildupperboardedge(zdoc_tag* doc);
void makeinteriortooling(zdoc_tag* doc, zbritune* britune);
// The inside waste regions (those within the die's extent) whose inside
// point lies outside the female board outline of ":FSTRIP:STRIPOUT:DIE:FIXED"; none without it.
// Freed with freepathlist.
zpathlist* interiorwasteregions(zdoc_tag* doc);
// Of those, the regions that share a strip rule (rule types 93, 94, 96) with
// the outline. Freed with freepathlist.
zpathlist* adjacentwasteregions(zdoc_tag* doc, const zitem* outline);
// The die's cut and strip rules lie inside the female outline (a single
// loop) or on it, crossing it nowhere.
bool dieinsidefemale(zdoc_tag* doc, zitemtree* fixed);
// The transform that lays outline a onto b under a quarter turn; false
// when they differ in size or shape.
bool congruentoutlines(const zitem* a, const zitem* b, ztransform_tag* t);
zitemtree* repeatelement(zdoc_tag* doc, zitemtree* section, const ztransform_tag& t);
void repeatholetooling(zdoc_tag* doc, zitemtree* source, zcoord_tag point, const ztransform_tag& t,
                       bool checkopening, zitemtree* target);
// The run follows the female board edge: more than 2 of 15 samples lie
// within half the slot width, the female offset and 1 of it.
bool runfollowsfemaleedge(zdoc_tag* doc, const zitem* run);
// The gutter tooling of one outer region by the edge kind: -1 without the
// female board outline, 0 when the region does not run along it.
int makeedgetooling(zdoc_tag* doc, zbritune* britune, int edgekind, const zitem* outline);
int makeupperoutertooling(zdoc_tag* doc, zbritune* britune);
// The female modifier shapes near the outline, grown by the modifier offset
// of the tooling kind (1 blocks, 2 pins, 3 push rules, 0 none), joined to
// the outline; a union that does not stay one loop is left out.
void applyfemalemodifiers(zdoc_tag* doc, int kind, zitem** outline);
// An outer region's construction sides moved out to the limits of the edge
// kind (1: the board less its side and back offsets; 2 and 3: the sheet
// widened by 15 and 8; others: the sheet), its joints made good, and the
// female modifiers applied.
void fitouterregion(zdoc_tag* doc, int kind, zitem** outline);
// The two loops through the point by a strip item (rule 93) made one: each
// opened at that item, the item dropped, the second appended to the first,
// stretches gone over and back cancelled; false (nothing changed) when
// either has no such item.
bool mergeloopsat(zcoord_tag point, zpathlist* first, zpathlist* second);
// For edge kind 1 or above 3 without an above offset: on each side of the
// die with more than one profile, the two regions meeting at its last
// profile point merged. Whether either side had more than one.
bool joinregionsatdie(zdoc_tag* doc, int kind, zpathlist** regions);
// An outer region's outline through the first point of the die's left side
// profile (else of its right one): its run along the die, from that point
// to where its construction sides begin, replaced by the die outline
// followed between the same two points (upward from the left point,
// rightward from the right one) when that is shorter. Whether it changed.
bool extendalongdie(zdoc_tag* doc, zitem** outline);
// A copy of the waste region holding the point, else the nearest one, of
// the layout's regions (the repeat list with forrepeat); false when the
// layout has fewer than two regions. insideregion: a region inside the die.
// A waste region of that extent lies outside the die of that extent (the
// waste between the die and the board edge reaches past the die).
bool reachespast(const zsize_tag& region, const zsize_tag& die);
bool findregionat(zdoc_tag* doc, zcoord_tag point, bool forrepeat, zitem** outline, bool* insideregion);
