// The bend surface record of a face that bends: what the bend getters read
// of it. The fold solver owns the record and adds to it.
#pragma once

#include <cstdint>

struct zbentface {
  float width = 0.0f;  // across the whole bend; its sign carries no meaning
  // The line the bend starts on (a point of it) and the unit axis across
  // the bend, along which the segment ends are measured from that line.
  float start[2] = {0.0f, 0.0f};
  float axis[2] = {1.0f, 0.0f};
  // The bend is one even zone: its segment ends do not split it.
  uint8_t unsegmented = 0;
};
