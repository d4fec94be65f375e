// Chop knives: short cutting rules laid in the waste areas of a die so that
// the waste breaks into pieces small enough to strip, stored as a
// sub-section "CHOP" of the current view's section.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zenviron;
struct zseldata;
struct zitem;
struct zitemtree;
struct zview_tag;

// The settings (world lengths, radians), in the order the front end fills
// them.
struct zchopsettings {
  float stepx;
  float stepy;
  float atangle;       // first grid direction
  float atturn;        // second grid axis against the y axis
  float atlength;      // stagger of the cross knives
  float size;          // not read
  int32_t unused7[3];
  float corneroffset;
  float smallradius;
  float slant;         // inward offset of a region before the grid chop
  int32_t unused11;
  float gap;           // frame margin
  float expand;        // knife ends at the frame moved out by this
  float fixedstep;     // grid piece size across a narrow region
  float stripwidth;    // a region narrower than this is narrow
  uint8_t extendgiven;
  int16_t extendcount;
  float extendlengths[2];
  float finishangle;
  float bridgewidth;
  int32_t bridgemode;  // 1 none, 2 one bridge of the width, else the document's bridging
};

// The knives of the view's rules (through its item filter) stored; false,
// with the message code cleared, when none was made.
bool ichop_knives_impl(zdoc_tag* doc, zview_tag* view, const zchopsettings* settings);
// Copies of the line and Bezier rules of the section through the filter
// (none: all), knives stored before left out; a special rule counts as its
// base rule type (1 without one) and Beziers as their lines and arcs.
zitem* gatherchoprules(zdoc_tag* doc, const zenviron* env, const zseldata* filter);
// The same for the section the current command works on, limited to its
// item references when it gives any.
zitem* choprulesfromcommand();
// The extent of ":L1:TEMP:SHEET", else "SHEET"; all zero without either;
// expand set to 0 when the first exists.
void chopsheetwindow(zdoc_tag* doc, zsize_tag* window, float* expand);
// The knives of the rules (consumed) within the window; none for none.
zitem* chopknives(zitem* rules, const zsize_tag& window, const zchopsettings& settings);
// Joined, bridged and resequenced into the view's section as "CHOP" (named:
// a new named section of the current view, addnamedsection; else a
// sub-section past the section's last number); "UILCON" for an empty list
// (consumed).
void storechopknives(zdoc_tag* doc, zview_tag* view, float bridgewidth, int bridgemode, zitem* knives,
                     bool named = false);

// One corner of a region that a knife may start from.
struct zchopcorner {
  zcoord_tag point;
  int cls;        // 1 sharp, 2 arc, 3 near the frame
  int direction;  // 0 right, 1 up, 2 left, 3 down
  float distance; // along the region from the previous candidate
  float position = 0.0f;        // along the region from its start
  const zitem* item = nullptr;  // the region's item that ends at it (an arc's: the arc)
  zcoord_tag start{};           // where the knife starts once finished
  zcoord_tag normal{};          // its side normal, the slant length long
};
// The share of a circle of radius 25.4 x f about the point inside the
// closed region.
float wastefraction(const zitem* region, zcoord_tag point, float f);
// The sharp-corner candidates of a closed region (hole: the waste is
// outside it).
std::vector<zchopcorner> cornercandidates(const zitem* region, bool hole, const zsize_tag& frame);
// A closed region of the rules, counter-clockwise; a hole holds its waste
// inside, an outline outside.
struct zchopregion {
  zitem* items;
  bool hole;
  bool sized = false;  // the extent is set
  zsize_tag extent{};
};
// The piece of the line from its start (within 1) through the waste of the
// region: inside a hole, outside every outline; none when the start lies
// in no waste (the line is consumed).
zitem* chopclipped(zitem* line, const zchopregion& region, const std::vector<zchopregion>& all);
// The points where the diagonals from an arc's centre meet it and a probe
// of the slant length runs on into the waste (arcs whose radius x 1.1 is
// under the small radius are passed over).
std::vector<zchopcorner> arccorners(const zitem* region, bool hole, float smallradius, float slant);
// The direction code of the knife from the corner to the frame through
// waste; -1 when none leaves the corner.
int cornerdirection(zcoord_tag corner, const zchopregion& region, const std::vector<zchopregion>& all,
                    const zsize_tag& frame, const zchopsettings& s);
// The knife's start off a corner it would run along a rule from, and its
// side normal; the direction turns to the axis nearest the normal when the
// two lie far apart.
void finishcorner(zchopcorner* c, const zitem* region, bool hole, const zsize_tag& frame, const zchopsettings& s);
// The candidates of the region with their directions, thinned and
// finished.
std::vector<zchopcorner> regioncorners(const zchopregion& region, const std::vector<zchopregion>& all,
                                       const zsize_tag& frame, zcoord_tag centre, const zchopsettings& s);
// The lead and knife of one corner (the lead none without a side normal);
// false when the knife does not leave the lead's end or runs up or down
// longer than 1.5 steps.
bool laycornerknife(const zchopcorner& c, const zchopregion& region, const std::vector<zchopregion>& all,
                    const zsize_tag& frame, float far, const zchopsettings& s, zitem** lead, zitem** knife);
// The corner knives of every region laid, and the rules behind each knife
// that ends on neither the frame nor another knife followed both ways and
// chopped: a corner whose own knife was refused breaks the path where it
// is short enough, else cuts are laid at the step up to it. Regions with a
// knife are marked; the closed paths of holes that no corner breaks are
// handed back for the grid.
zitem* followcornerknives(const std::vector<zchopregion>& all, const std::vector<std::vector<zchopcorner>>& corners,
                          const zsize_tag& frame, float far, const zchopsettings& s, std::vector<bool>* cornered,
                          std::vector<zitem*>* gridpaths);
// Knife ends on the frame: moved out by the expand value, hooked (hook
// items of rule type 99 join the list) as the hook code asks.
void chopframeends(zitem** knives, const zsize_tag& frame, const zchopsettings& s);
// A cross knife of the grid whose end lies within the slant length of a
// row's end on the region's rules drawn back along itself by the slant
// length less that distance.
void spreadcrossends(zitem* cross, const std::vector<zcoord_tag>& rowends, float slant);
// Neighbouring candidates thinned by class and distance along the region
// (a dropped one's distance goes to the one after it); of two of one class
// the one nearer the centre goes.
void mergecorners(std::vector<zchopcorner>* ring, zcoord_tag centre);
