// Edge folds of a face outline: the runs of fold-coded items that the board
// bends along, with the gap of cut-coded items behind each, their profiles,
// strip widths and insets, and the corners where one edge fold meets the
// next.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/mfg/geomchecks.h"  // itemrule

struct zitem;
struct zitemlistnode;
struct zitemgroup;
struct zfolddesign;
struct zfoldface;
struct zfold;

// One edge fold. Every list is owned by the record (freeedgefolds).
struct zedgefold {
  zitem* run;
  zitem* gap;
  zitem* inset;
  zitem* extinset;        // the inset lengthened at both ends, trimmed at the corners
  zitem* endside;         // run end to inset end (or along the gap)
  zitem* nextstartside;   // next inset start to next run start
  zitemlistnode* linked;  // the rule-107 chain of an edge fold made from a gap
  float insetcorner[2];
  float nextinsetcorner[2];
  float runend[2];
  float nextrunstart[2];
  float profile[6];       // positions across the strip; [5] is the strip width
  float radius;           // signed bend radius at the run, 0 when none
  int32_t cornerkind;     // 0 no crossing, 1 runs meet, 2 corner built, 3 wide gap
  int32_t gapsideused;
  int32_t nextsideused;
  int32_t keep;           // absorbed a narrow neighbour
  int32_t splitcorner;
  zitemgroup* group;      // the nearby item group a closure candidate was taken for (not owned)
};

// The room of an edge-fold table.
constexpr int kMaxEdgeFolds = 600;

// The width of a cut board edge: 0.1 for a thick board whose flute is not
// drawn, else 0.19 x caliper + 0.35, at most 0.8.
float edgewidth(const zfolddesign* design);
// The strip width of an edge fold made from a gap of that rule: the edge
// width, at most 0.5 for rule 107, for creases at least 1.5 calipers (0.75
// with the flute drawn); 0.1 on thick boards whose flute is not drawn.
float edgewidthoftype(const zfolddesign* design, int code);
// The shortest run an edge fold may keep: 1.1 x max(caliper, 0.2) when that
// exceeds 1.5 (capped at 5), else 1.5, never above shortest - 0.005.
float minimumedgerun(float caliper, float shortest);

// Turns edge folds with too short runs into gap of the one before them.
void dropshortedgefolds(zfolddesign* design, zedgefold* table, float caliper, float shortest, int* count);
// Profile, bend radius and insets of every entry; the last entry's width
// and the largest width come back.
void edgefoldprofiles(zfolddesign* design, zedgefold* table, int count, float* lastwidth, float* largest);
// Rebuilds inset and extended inset at the width, from the chain when given
// (the chain is consumed), else from the run.
void buildinsets(zedgefold* entry, zitem* chain, float width);
// The insets of two facing edge folds narrowed so that they do not overlap;
// true when they touched. The scale used comes back when asked.
bool narrowtwoinsets(zedgefold* table, float* scale = nullptr);
void narrowoneinset(zedgefold* entry, float largest);
int dropnarrowedgefolds(zfolddesign* design, zedgefold* table, int* count);
void closeedgefoldsides(zedgefold* table, int count);
void matchinsetvertices(zfolddesign* design, zedgefold* entry);
void mirrorsides(zedgefold* table, int count);
void freeedgefolds(zedgefold* table, int count);

// Replaces the chain by five straight pieces breaking at the profile's
// positions scaled to the chain's length (from its end when reversed).
void resamplebyprofile(const float profile[6], bool reversed, zitem** chain);
// True when the distance exceeds the point's distance to the nearest end of
// a fold of the face.
bool nearfoldend(const zfolddesign* design, const zfoldface* face, float distance, zcoord_tag point);
// The folds on either side of a face, gathered once while one face's mesh
// is built; the fold lookups of the mesh steps read them instead of the
// design's whole fold list.
class zfacefoldscope {
 public:
  zfacefoldscope(const zfolddesign* design, const zfoldface* face);
  ~zfacefoldscope();
  zfacefoldscope(const zfacefoldscope&) = delete;
  zfacefoldscope& operator=(const zfacefoldscope&) = delete;
};
// The face's folds when a scope for the design and face is open, else none.
const std::vector<zfold*>* scopedfacefolds(const zfolddesign* design, const zfoldface* face);
// The folds on either side of the face in fold-list order, from the open
// scope when there is one.
std::vector<zfold*> facefoldsof(const zfolddesign* design, const zfoldface* face);

// The index of the first point within 0.005 on both axes, else -1.
int32_t findpointindex(zcoord_tag point, const float* points, int32_t count);
// The fold of the design whose line lies nearest the point, within 3.
const zfold* nearestfoldat(const zfolddesign* design, zcoord_tag p);
// A fold beside a face with a thickness side is held flat.
bool foldheldflat(const zfold* fold);
// Rule-4 and rule-9 items beside a fold that is held flat become cuts.
void retypefreefoldparts(zfolddesign* design, zitem* outline);

// The crossing of two chains past the fraction f1 of the first and before
// the fraction f2 of the second, nearest to the end of the first and the
// start of the second. The same chain twice finds nothing.
bool bestcrossing(zitem* first, zitem* second, float f1, float f2, zcoord_tag* out);
// Settles the corner between edge fold a and its successor b.
void joinedgefoldcorner(zedgefold* a, zedgefold* b, float width, zitem** outline);
// Splits the list's item under the point (not at its ends).
void splitlistatpoint(zcoord_tag point, zitem* list);
// The list split at the chain's ends and the items between turned cut,
// merged into as few as continue one another.
void markcutunder(zitem* chain, zitem* list);

// Board-edge helpers shared by the mesh steps.
bool foldcodedrule(int code);
void setitemrule(zitem* item, int code);
zitem* straightline(zcoord_tag p, zcoord_tag q, int code);
// The point at the distance along the item (straight or arc).
zcoord_tag pointalongitem(const zitem* item, float distance);
// The unit tangent at the start of the item.
zcoord_tag starttangent(const zitem* item);
zcoord_tag endtangent(const zitem* item);
zcoord_tag itemstart(const zitem* item);
zcoord_tag itemend(const zitem* item);
