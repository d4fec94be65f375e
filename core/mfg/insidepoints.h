// A point inside the closed loops of a section tree or of one closed chain,
// found by casting test lines across the extent and taking a midpoint
// between two crossings.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;
struct zitemtree;

constexpr int kCrossingTableSize = 48;

// Ascending offsets, each 0.005 or more from its neighbours.
struct zcrossingtable {
  float values[kCrossingTableSize];
  int16_t count;
};

// Enters a value in order unless it lies within 0.005 of a neighbour; a
// full table keeps its 48 lowest values.
void addcrossing(zcrossingtable* table, float value);
// The point; with the 0.7 choice the probes start towards the extent's top
// right and move left.
void findinsidepointex(zitemtree* tree, bool choice07, zcoord_tag* out);
void findinsidepoint(zitemtree* tree, zcoord_tag* out);
