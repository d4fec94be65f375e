// The stripping grid: vertical and horizontal stripping rules about one
// step apart across every chopped waste region, kept clear of the region's
// corners and of the die stops.
#pragma once

#include <utility>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zpathlist;
struct zchopparams;

// A forbidden interval of one axis.
struct zgridzone {
  float from, to;
};

// The pitches of a region of the size (thin regions use the thin length).
void gridpitches(const zchopparams& params, float width, float height, float* a, float* b);
// Column or row count of a side at a pitch.
int gridcount(float pitch, float side);
// Inserts the interval, keeping the zones sorted and merged where they
// overlap by 0.005 or more.
void addzone(std::vector<zgridzone>* zones, float from, float to);
// A position inside a zone moves to the nearer end when that is closer
// than 0.49 of the pitch, else it is dropped (false).
bool placeposition(const std::vector<zgridzone>& zones, float pitch, float* position);
// Positions closer than half a pitch to their neighbours thinned out; true
// when a gap longer than the pitch remains.
bool thinpositions(std::vector<float>* positions, float start, float end, float pitch);
// Gaps longer than the pitch filled where a position fits (at most 200).
void fillpositions(std::vector<float>* positions, const std::vector<zgridzone>& zones, float start, float end,
                   float pitch);
// The grid lines of every region, one item group each (rule type 96).
zitemgroup* buildstripgrid(zdoc_tag* doc, const zchopparams& params, const float box[4], zpathlist* regions);
// The grid lines of a region cut back where they run out along the
// boundary just past a crossing near another line's end, then their ends
// kept the corner offset from the ends of the lines they meet.
void trimgridends(const zchopparams& params, const zpathlist* region, zitemgroup* lines);
// The side of the ring (from each point to the next, the last to the
// first) nearest to the point: the first in ring order among equally near
// ones, sides of no length passed over; -1 when there is none. indexed
// looks the sides of a long ring up by box, with the same answer.
int nearestringside(const std::vector<zcoord_tag>& ring, zcoord_tag q, bool indexed);
// The pieces of the segment inside the ring (a polygon of three points or
// more), in order along it. indexed tries only the sides of a long ring
// whose boxes reach a segment along an axis, with the same answer.
std::vector<std::pair<zcoord_tag, zcoord_tag>> cliptoring(const std::vector<zcoord_tag>& ring, zcoord_tag a, zcoord_tag b,
                                                         bool indexed);
// Cells of the region far under a step merged into a neighbour across the
// grid line between them (that stretch of the line goes).
void mergegridcells(const zchopparams& params, const zpathlist* region, zitemgroup** lines);
// "AT" mode: the horizontal lines split where the vertical ones cross
// them, the split points staggered by the "AT" length; ends inside the
// sheet moved on by it.
void staggergrid(zdoc_tag* doc, const zchopparams& params, const float box[4], zitemgroup* lines);
