// Pictures a paint adds over manufacturing documents without entering them:
// counter channels drawn as outlines, die holes, rule-path start and end
// marks, rubber sheet counts, laser error fills, temporary dimensions and
// the labels of one-ups on a layout. Each is drawn from variables, named
// sections or lists the view holds, in fixed colours or pens.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "platform/base/dc.h"

struct zdoc_tag;
struct zview_tag;
struct zoutdevice;
struct zsearch;
struct zplotstyle;
struct zplotoptions;
struct zseldata;
struct zitem;
struct zitemtree;

// ---- counter-plate depth shading

// x = 0.6 factor; each channel c becomes c x, or 255 - (255 - c) x inverted.
qb::colorref shadecolour(qb::colorref colour, bool invert, float factor);
// The value of the last key equal to the key, else the first value (0 when
// there is none).
float depthlookup(const int* keys, const float* values, int count, int key);
// The shade factors of the depths: spread over a quarter each side of 0.5,
// the spread 0.4 of the channel height h while that exceeds the depths'
// range, else the smaller of h and the range, never below 0.005.
void depthfactors(const float* depths, int count, float h, float* factors);
// The counter-plate channels of a design shaded by their depth (the one-ups
// of a layout's "L1" each in their place). printitem: the sections that
// print item's overlay lists (0 all, -1 those the view shows), both narrowed
// to the channel's extent.
void drawcounterdepths(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, int printitem,
                       const zplotoptions* options);

// ---- counter channels as outlines

// One walk's pending channel chain and the half widths of rule types 100
// to 109 (read once a walk).
struct zcounterchain {
  zitem* chain;
  zitem* tail;
  int16_t rule;
  uint8_t read;
  uint8_t missing;     // the counter-plate variables are not there
  float half[10];
  zdoc_tag* doc;       // whose variables gave the widths
};
void resetcounterchain(zcounterchain* acc);
// The width of counter channel n from "BASn", "DEPn" and "TAPn" (seven
// letters, blank padded): tan(TAP) 2 DEP + BAS; a missing one counts 0.
void counterwidth(zdoc_tag* doc, int n, float* width);
// The half widths of rule types 100 to 109 at the unit scale s and search
// scale k.
void counterhalfwidths(zdoc_tag* doc, float k, float half[10]);
// Ends the pending chain unless next continues it (same rule type, starting
// where the chain ends), drawing its outline; then next starts or extends
// the chain (consumed). Without next the chain is drawn and emptied.
void drawcounterchannel(zsearch* search, zview_tag* view, zoutdevice* ch, zplotstyle* style, zitem* next,
                        zcounterchain* acc);

// ---- filled areas

// Fills each closed run of lines and Beziers (up to an end marker) of the
// polygon list in the colour on the screen.
void fillpolygons(zview_tag* view, zoutdevice* ch, qb::colorref colour, const zitem* list);

constexpr qb::colorref kDieHoleColour = qb::rgbcolor(255, 220, 192);
constexpr qb::colorref kLaserErrorColour = qb::rgbcolor(255, 150, 255);
constexpr qb::colorref kPathStartColour = qb::rgbcolor(0, 191, 0);
constexpr qb::colorref kPathEndColour = qb::rgbcolor(255, 0, 0);

// ---- die holes

// The hole radius of a die: "DPRS.WASEFR", 152.4 when below 0.1.
float dieholeradius(zdoc_tag* doc);
// The extent the die holes are looked for in: the listed items' extents
// (output coordinates), or without a list the extent grown by the hole
// radius in design units.
void diearea(zdoc_tag* doc, const zitem* items, const ztransform_tag* transform, zsize_tag* extent);
// The holes of "DIE:RHOLE" as circles of the hole radius, filled in the die
// hole colour (combined with the die's areas when it has any).
void drawdieholes(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                  const zsize_tag* extent);
// The centres of the closed chains of hole lines (design units).
int dieholecentres(const zitem* lines, zcoord_tag* centres, int capacity);

// ---- blanking overlay

// The view's blanking overlay on the screen: crossings of the bars, the
// hole groups and, with the details, centre lines and group items.
void drawblankingoverlay(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform);

// ---- stripping regions

// The fill colour of a stripping region of that waste kind.
qb::colorref strippingcolour(int kind);
// Each region of the view's region list whose mapped extent meets the clip
// extent, clipped and filled in its kind's colour; the number filled.
int drawstrippingregions(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                         const zsize_tag* extent);

// ---- rule paths

// A glyph's four points (screen pixels) turned by the direction, scaled to
// output units at the point, filled in the colour and outlined in pen 10.
void drawendglyph(zview_tag* view, zoutdevice* ch, zcoord_tag point, float direction, qb::colorref colour,
                  const zcoord_tag glyph[4]);
void endglyphpoints(zcoord_tag point, float direction, const zcoord_tag glyph[4], zcoord_tag out[4]);
extern const zcoord_tag kPathStartGlyph[4];
extern const zcoord_tag kPathEndGlyph[4];
void drawrulepathend(zview_tag* view, zoutdevice* ch, const ztransform_tag* transform, zitemtree* path);
void drawrulepathends(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                      const zsize_tag* extent);

// ---- texts over layouts

// "x<count>" over each sheet section "S<s>RT<t>" of "RLAYOUT" whose
// "RUBS.S<s>.NSHEET" exceeds 1.
void drawrubbersheetcounts(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform,
                           const zplotoptions* options);
// The items of "TEMPDIMS" near the channel in pen 4; none: the view's
// temporary-dimensions flag goes.
void drawtempdims(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform);
void drawlasererrorfills(zdoc_tag* doc, zview_tag* view, zoutdevice* ch, const ztransform_tag* transform);
// The label of a one-up reference (a section item of an included design in
// output coordinates) inside the channel extent, sized to what of its design
// passes the filter.
void drawoneuplabel(zdoc_tag* doc, zoutdevice* ch, const zseldata* filter, zsearch* search,
                    const zplotoptions* options,
                    const zitem* reference, const zsize_tag* extent);
// The label height: u from the extent width and letters, eased above 0.016
// of the channel width, at most size times the search scale, on the screen
// at least 3.19.
float oneuplabelsize(float width, int letters, float m, float limit, float channelwidth, float size, float k,
                     bool screen);
