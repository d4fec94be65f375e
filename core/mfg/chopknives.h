// Chop knives: short cutting rules laid in the waste areas of a die so that
// the waste breaks into pieces small enough to strip, stored as a
// sub-section "CHOP" of the current view's section.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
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
// The extent of ":L1:TEMP:SHEET", else "SHEET"; all zero without either;
// expand set to 0 when the first exists.
void chopsheetwindow(zdoc_tag* doc, zsize_tag* window, float* expand);
// The knives of the rules (consumed) within the window; none for none.
zitem* chopknives(zitem* rules, const zsize_tag& window, const zchopsettings& settings);
// Joined, bridged and resequenced into the view's section as "CHOP";
// "UILCON" for an empty list (consumed).
void storechopknives(zdoc_tag* doc, zview_tag* view, float bridgewidth, int bridgemode, zitem* knives);

// One corner of a region that a knife may start from.
struct zchopcorner {
  zcoord_tag point;
  int cls;        // 1 sharp, 2 arc, 3 near the frame
  int direction;  // 0 right, 1 up, 2 left, 3 down
  float distance; // along the region from the previous candidate
};
// The share of a circle of radius 25.4 x f about the point inside the
// closed region.
float wastefraction(const zitem* region, zcoord_tag point, float f);
// The sharp-corner candidates of a closed region (hole: the waste is
// outside it).
std::vector<zchopcorner> cornercandidates(const zitem* region, bool hole, const zsize_tag& frame);
// Neighbouring candidates thinned by class and distance along the region
// (a dropped one's distance goes to the one after it); of two of one class
// the one nearer the centre goes.
void mergecorners(std::vector<zchopcorner>* ring, zcoord_tag centre);
