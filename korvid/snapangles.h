// Snap directions offered when a line is dragged from a point on existing
// geometry: along each line, arc or construction line through the point, a
// quarter turn either way and opposite, each with a command-language text
// that names the direction by the geometry.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

constexpr int kSnapTextSize = 132;

struct zsnapangle {
  float angle;                  // radians in [0, 2 pi)
  char text[kSnapTextSize];     // NUL-terminated
  int16_t kind;                 // 1 along, 2 left, 3 opposite, 4 right; 0 fixed entries
};

// Fills entries for the geometry through the point in the current
// document's working section; the count filled.
int igetsnapangletangents_impl(zcoord_tag point, zsnapangle* entries, int capacity, const char* text);
