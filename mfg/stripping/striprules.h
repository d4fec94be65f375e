// Strip rules: the rules of rule types 93, 94 and 96 that run across the
// waste between the one-ups, kept in ":STRIP" with their geometry under
// ":STRIP:GEOM". One rule is built across the layout, its ends fitted with
// hooks and cut at neighbouring strip rules, and stored in a user section
// of ":STRIP:GEOM"; the even-chop tool sets rows of chop rules (rule type
// 96) between two lines or up to a point.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;

// Hook settings ("STRIP.HK*", "STRIP.LTA"); lengths in world units.
struct zhookparams {
  int type;          // 0..2 one leg at the angle, 3 and 4 a cross piece; 2 and 4 bridged bends
  int placement;     // below 2 none; 2 left, right and top borders; 3 and up every border
  int lta;           // its sign picks the side the hook turns to
  float radius;      // bend radius; none at 0.005 or less
  float length;
  float angle;       // degrees, types 0..2
};

void stripruleparams(zdoc_tag* doc, zhookparams* params);
// "STRIP.GRID.BLEN" when "STRIP.GRID.BNLN" is set or forced, else 0.
float gridbarlength(zdoc_tag* doc, int forced);
// The stripping area: the sheet (or the layout) grown by the "STRIP.LEFT",
// "STRIP.RIGHT", "STRIP.TOP" and "STRIP.BOT" margins.
bool stripareaextent(zdoc_tag* doc, zsize_tag* extent);
// Hooks after the last piece of a rule when its end lies on a border of
// the extent.
void addhooks(const zsize_tag* extent, const zhookparams* params, zitem* last);
// Merges a first or last piece shorter than 1.6 into its straight
// neighbour.
void absorbshortends(zitem** run);
// 1 when the rule was cut to run between the nearest existing strip rules
// on both sides of the point.
int limitatstriprules(zdoc_tag* doc, zcoord_tag point, zitem* rule);
// The closed outlines of the one-ups of ":L1" with their inner loops, in
// one list (copies): a loop inside an outline is a hole of it, so clipping
// a rule to keep outside the list keeps the pieces inside the holes too.
// None without one-ups.
zitem* oneuploopitems(zdoc_tag* doc);
// One strip rule through base along direction, clipped to the clip extent
// and kept out of the one-ups (their die items, only read), the piece
// nearest to the pick point within reach; none when there is none.
zitem* makestriprule(zdoc_tag* doc, zcoord_tag pick, float reach, zcoord_tag base, zcoord_tag direction,
                     const zsize_tag* sheet, const zhookparams* hooks, const zsize_tag* clip, float gridlength,
                     const zitem* outlines, int* limited);
// Stores the items (consumed) as strip rules in a new section of
// ":STRIP:GEOM"; nothing without ":STRIP". A pointage with bit 0x8000 takes
// "STRIP.POI". With bracket the call makes its own undo step. With a
// positive rule type the items take it and the pointage; flag set, their
// straight lines also get their bridges anew from the bridging settings.
void insertstriprules(zdoc_tag* doc, zitem* items, zview_tag* view, int bracket, int pointage, int ruletype,
                      int flag);

// Whether any line of the list carries a bridge.
bool hasbridges(const zitem* rule);
// The bridges of the rule's lines dropped, but those of bridge kind 4 (the
// bends of hooks).
void clearrulebridges(zitem* rule);

// A strip line found by a pick: its section and number.
struct zstriprecord {
  zitemtree* section;
  int number;
  zstriprecord* next;
};
void freestriprecords(zstriprecord** list);
// Records each recorded piece in the open undo step, deletes it and frees
// the records.
void deleterecordeditems(zdoc_tag* doc, zstriprecord** records);

// Copies of the pieces of the strip rule nearest to the point within the
// tolerance, followed through its connected pieces at both ends (not for a
// mostly vertical oblique rule); bent tells whether it turns, nearest is
// the point on the picked piece. With records, the pieces are recorded.
zitem* pickstriprule(zdoc_tag* doc, zitemtree* strip, zcoord_tag point, float tolerance, int* bent,
                     zcoord_tag* nearest, zstriprecord** records);
// Extends the rule at its end (end 0) or start (1) through the strip pieces
// that continue it best; stops where several qualify on the sheet border or
// all turn back.
void followstriprule(zdoc_tag* doc, zitemtree* strip, int end, zitem** rule, int* bent, zstriprecord** records);

class CIEvenChop {
 public:
  CIEvenChop();
  ~CIEvenChop();
  CIEvenChop(const CIEvenChop&) = delete;
  CIEvenChop& operator=(const CIEvenChop&) = delete;

  int SelectFirstLine(zdoc_tag* doc, zcoord_tag* point, float tolerance);
  int SecondClick(zcoord_tag* point, float tolerance, float* distance, int* count, zitem** rules);
  int GetDragLines(zcoord_tag* point, float spacing, zitem** rules, int* count);
  int ChangeNumber(int count, zitem** rules);
  int ChangeSpacingNumber(float spacing, int count, zitem** rules);
  void InsertChopLines(zitem* rules, zview_tag* view);

  // The line of the die and strip layers nearest to the point; the point
  // out snaps to its ends within the tolerance.
  zitem* PickLine(zdoc_tag* doc, zcoord_tag point, float tolerance, zcoord_tag* out);
  // Distance and count toward the point; true when it lies on a second line.
  bool Measure(zcoord_tag point, float* spacing);
  // The offsets from the first line at which MakeChopRules sets its rules.
  void Offsets(float spacing, int count, float* out) const;
  zitem* MakeChopRules(float spacing, int count);

  zdoc_tag* document;
  float tolerance;
  float spacing;
  float distance;
  zcoord_tag second;
  zcoord_tag snapped;
  int32_t count;
  int32_t state;      // 0 nothing, 1 first line, 2 free second point, 3 second line
  zitem* first;
  zcoord_tag direction;
  zcoord_tag chopdirection;
  zcoord_tag firstpoint;
  zitem* outlines;    // die items of the one-ups the rules keep out of
  zsize_tag sheet;
};

// The strip line (a copy; rule types 93, 94, 96) through the start (end 0)
// or end (1) of the piece that crosses its direction there steeply, and a
// point on it: from the crossing toward the line's middle by 0.3 of its
// length, at most 0.5. None when no line crosses there.
zitem* rulecrossingat(zitemtree* strip, const zitem* piece, int end, zcoord_tag* point);
// Merges the rule's collinear pieces (within 0.005), keeping whole the
// straight pieces that run on smoothly at both their ends.
void mergerulepieces(zitem* rule);
// The rule, its bridges cleared (but those of hook bends) and its pieces
// merged, split wherever a strip line of ":STRIP" or a rule of type 174 of
// ":DIE" crosses a piece inside it; a point on each strip line crossing
// the first half of a split piece at its new end goes into the list, to
// rebuild that line split at the rule too.
std::vector<zcoord_tag> splitatcrossings(zdoc_tag* doc, zitemtree* strip, zitem* rule);
