// Nick plans along a path of cutting rules: groups of equally spaced nicks
// spread over the path, kept clear of its corners and never more than 118
// on one item, and the plan written onto the path's items.
#pragma once

#include <vector>

class znickpathdata;
struct zitem;
struct zbridgedata;

constexpr int kMaxNickZones = 1000;

struct znickzones {
  int count = 0;
  std::vector<float> start, end;
};

// The zone [start - margin, end + margin] merged with the zones it overlaps,
// kept sorted; nothing when the list is full.
void addnickzone(znickzones* zones, float start, float end, float margin);
// Corner zones of the path (joints turning by 8 degrees or more, small arcs
// of radius under r + 0.005), each grown by the margin; none for a margin
// under 0.005. The zone count.
int findpathcorners(const zitem* path, float margin, float radius, znickzones* zones);
// Moves a group centre off the joint between two items ("CP").
void snapgrouptojoint(const zitem* path, bool closed, float width, int pergroup, float step, float* centre);

// Plans the nicks of the path into the record; 1 when the plan was thinned to
// keep every item under 119 nicks, else 0. g < 1 plans as many groups as fit.
int itrySetNicksPath_impl(zitem* path, float a, float b, float c, float r, int n, float w, int joint, float e,
                          float t, int g, znickpathdata* plan);

// The nicks of the plan for each item of the path (positions from the item's
// start, at most 120 an item), in path order; closed paths repeat a nick over
// the closing joint at the path's end.
std::vector<std::vector<float>> pathnickpieces(const zitem* path, const znickpathdata* plan, float width);

// Length of a chain and whether it closes (ends within 0.005).
float pathlength(const zitem* path);
bool pathcloses(const zitem* path);
