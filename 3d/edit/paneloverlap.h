// Panels lying over one another in the folded design: how much of one the
// other covers with their nearest hinge ends, the clearance a panel keeps
// from the panels it overlaps, and notches cut where a face's loops reach
// across a line.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;
struct zfoldface;
struct zpanelentry;

// The pair of hinge ends, one of each panel, that lie closest (the panel's
// end carried by the transform); an end is 0 for the hinge's start, 1 for
// its end.
struct zhingepair {
  int panelend = -1;
  int otherend = -1;
  float distance = 0.0f;
  zcoord_tag panelpoint{};
  zcoord_tag otherpoint{};
};

// The panel's outline carried by the transform into the other's plane and
// intersected with the other's outline, the largest common loop kept (its
// area in *common). 0 when they have nothing in common; 1 when it covers
// 0.998 of the other's area or more; 2 when it covers less, and with both
// hinges known their closest ends are recorded in *hinges (3 without).
int overlappanelpair(const zpanelentry* panel, const ztransform_tag& transform, const zpanelentry* other,
                     float* common, zhingepair* hinges);

// A panel of the clearance pass: its face (whose placement carries its flat
// coordinates into the scene), its two outline lists (the first kept clear
// of panels above it along the normal, the second of those below), its
// half thickness, its scene box, unit normal, reference point and half
// size.
struct zclearancepanel {
  zfoldface* face = nullptr;
  zitem* lists[2] = {nullptr, nullptr};
  float caliper = 0.0f;
  float box[6] = {0, 0, 0, 0, 0, 0};
  float normal[3] = {0, 0, 1};
  float point[3] = {0, 0, 0};
  float halfsize = 0.0f;
};

// For every ordered pair (i, j) of panels near enough, nearly parallel and
// close to one plane: the largest common loop of their outlines in i's
// plane (its items marked 101), grown by half their calipers, is taken out
// of i's lists: out of the first when j stands on i's normal side, the
// second when behind; in one plane out of both when j is the larger panel.
// The number of cuts made.
int overlapgap(zclearancepanel* panels, int count);

// Every loop of the face's outline reaching more than 0.005 past the line
// through the point along the direction (both in the scene, the direction
// run backwards for a negative sign) on its left side (side > 0) or right
// side cuts a rectangle out of the list: 0.1 longer than the loop's reach
// along the line, from 0.05 behind the line to 0.05 past the loop. The
// number of notches cut.
int notchacross(const zfoldface* face, zitem** list, int side, float sign, const float point[3],
                const float direction[3]);
