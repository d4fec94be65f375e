// Rule length of a rule path piece: the steel rule bent along a path is not
// as long as the drawn path. Every bend consumes or adds rule (the bend
// allowance, an expression of the bend radius "RLRAD" and angle "RLANG"),
// and rule set into a rotary die board is stretched across the cylinder's
// turn. The table maps path positions to rule positions and back.
#pragma once

#include <cstdint>

#include "core/model/doc.h"

struct zitem;

// The bridging parameters of rule paths: mode 0 places bridges by the
// bridging settings, any other mode on a pitch grid along the bent rule.
struct zpathbritune {
  uint16_t mode;
  zbritune bridging;
  float pitch;
  float pitchdivisor;
  float thickness;
  float bridgewidth;
  int16_t enddistance;  // in pitches
  int16_t spacing;      // in pitches, less one
  int16_t clearance;    // in pitches
  int16_t toothcentre;  // nonzero: bridges on whole pitches
  int16_t nocentring;
  char rulelength[4096];  // expression of the bend allowance
};

constexpr int kRuleLengthRows = 198;

struct zrulelengthtable {
  float path[200];
  float rule[200];
  int count;
};

// Rows for the piece (an item list, only read); empty when neither a
// stretch nor a bend allowance applies. Settings may be none.
void buildrulelengthtable(const zitem* piece, zdoc_tag* doc, const zpathbritune* settings, float stretch,
                          zrulelengthtable* table);
// Direction 1 path position to rule position, 2 back; with fewer than two
// rows the length comes back unchanged.
float convertpathlength(float length, int direction, const zrulelengthtable* table);
// The allowance of one bend (0 when the expression fails).
float evalrulelengthexpr(const char* expression, float angle, float radius);
