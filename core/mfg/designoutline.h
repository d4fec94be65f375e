// The outer contour of a design's cutting rules as layout and measuring
// take it: traced with a ladder of gap tolerances so that small gaps in the
// die line close, the one-up extent placements use, and arcs as chords.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zstripband;

// What layout and nesting keep of a design's outline: its extent in the
// placement, the area the search found, the four sides of the outline and
// of its two variants, the profiles of the top and bottom side, and a point
// inside.
struct zoutlinerecord {
  float extent[4] = {};           // min x, max x, min y, max y
  float area = 0.0f;              // as found, also when the rectangle stands in
  uint8_t flipped = 0;
  zitem* sides[4] = {};
  zitem* bleedsides[4] = {};      // of the rule type 11 variant
  zitem* variantsides[4] = {};    // of the rule type 212 variant
  int32_t wantvariants = 0;
  zstripband* profiles[2] = {};   // bands of side 2, then of side 3
  float inside[2] = {};
};

// Flags of designoutline: rule type 99 counts as a cutting rule and comes
// out as rule type 1.
constexpr int kOutlineWith99 = 1;

// The tolerances tried for a tolerance c, in order (at most nine).
int outlineladder(float c, float* out);
// The outline of the design (under the placement, or the mirror x to -x
// when mirrored and no placement is given) into out; "UINPTH" and none when
// no contour encloses a sixteenth of the design's extent box. A design whose
// cutting rules span less than 5 either way is not searched (none, no
// code). The answer is 0.
int designoutline(zdoc_tag* doc, int flags, bool mirrored, const ztransform_tag* placement, float tolerance,
                  zitem** out);
// The same over the items of a section tree of the document.
int designoutlinein(zdoc_tag* doc, zitemtree* root, int flags, bool mirrored, const ztransform_tag* placement,
                    float tolerance, zitem** out);
// designoutline filling the record: 1 when a real outline was found, 0
// when the rectangle of the design's extent stands in (never a code left).
// The chains and tables the record held before are freed first.
int designoutlinerecord(zdoc_tag* doc, int flags, bool mirrored, const ztransform_tag* placement, float tolerance,
                        zoutlinerecord* record);
// The record's chains and tables freed; wantvariants stays.
void clearoutlinerecord(zoutlinerecord* record);
// designoutline with rule type 99 and nothing else: 1 and the chain when one
// was found without a code, else 0 and none (the code left).
int designoutlinechain(zdoc_tag* doc, float tolerance, zitem** out);
// The extent that places a design: its rule extent, else that of rule types
// 1 to 19, else the node's own.
void oneupextent(zdoc_tag* doc, zitemtree* node, zsize_tag* extent);
// The four sides of a counter-clockwise outline whose extent is given, each
// a chain made single-valued across its side and laid so that the outside
// faces +y while it is made so: 0 the left side (from the highest point
// down to the lowest), 1 the right side (lowest up to highest), 2 the top
// (rightmost to leftmost) and 3 the bottom turned by pi (leftmost to
// rightmost); 0 and 1 are turned back, 2 and 3 stay as made. The copies
// are of rule type 1, second code 2. With flatten, nearly level items become
// level at their top.
void sidechains(const zitem* outline, const zsize_tag& extent, bool flatten, zitem* out[4]);
// Twice over: every item between two others whose start, end and middle lie
// less than 2 below the highest of them becomes a level line at that
// height, the neighbours' ends following it.
void flattentops(zitem* chain);
// The outline variant of the design: its lines of rule type 11 in classes
// 0, 7 and 1000 up (which 0, the bleed line) or of rule type 212 in classes
// 0, 16 and 1000 up (which 1), formed into loops and joined into one chain;
// none when it has no such lines.
zitem* variantoutline(zdoc_tag* doc, int which);
// A closed variant is made counter-clockwise. An open one that falls into
// several pieces is completed from the design's outline (a copy in the
// design's own coordinates): the outline shrunk until it holds a point of
// every piece (12.5, 10.5, ... inwards; unshrunk when none does) is merged
// with the pieces, and the variant becomes the merged loops, all of the
// rule type of its first item with second code 0.
void mergebleed(zdoc_tag* doc, const zitem* outline, zitem** variant);
// Every arc of the chain as chords: floor(|sweep| 1.5 sqrt(r) + 0.5) of
// them; counter-clockwise arcs inscribed, clockwise ones circumscribed.
void arcstochords(zitem** chain);

// A band of a side profile: the lower and upper bound in y and where the
// side chain crosses them, in pairs of spans (x at y0, x at y1).
constexpr int kBandCrossings = 30;
struct zstripband {
  float y0 = 0.0f, y1 = 0.0f;
  float at0[kBandCrossings] = {};
  float at1[kBandCrossings] = {};
  int16_t count = 0;
  zstripband* next = nullptr;
};
// The bands of a side chain: arcs as chords, the chain reversed, one band
// between each two heights its items end at (within 0.005 one height), and
// a band 10 high below the lowest; the table is taken from a pool.
zstripband* profilestrips(zdoc_tag* doc, const zitem* chain);
// Returns the bands to their pool.
void freestripbands(zstripband** table);
// The vertical gap between two copies of an outline placed by a and by b
// (with swap each placement is followed by the exchange of x and y, so that
// the gap across is measured): the lower side of the second copy above the
// upper side of the first, over the stretch they share; 1e11 when they
// share none.
float outlinegap(zdoc_tag* doc, const zitem* outline, const ztransform_tag* a, const ztransform_tag* b, bool swap);
