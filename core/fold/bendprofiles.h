// Cross-sections of the board at folds and cut edges: 12 points and their
// unit normals in a frame across the fold (x across it, 0 on the fold line
// and negative into the face; y through the board, the first side at +t/2).
// Points 0 .. 5 run along the first side from the fold line back to where
// the flat board starts, 6 .. 11 along the second side back to the fold.
#pragma once

#include <cstdint>

struct zbendprofile {
  float p[12][2];
  float n[12][2];
};

// What the profiles read of the design's board and of the fold.
struct zbendboard {
  float caliper = 0.0f;
  float insideloss = 0.0f;
  int16_t flute = 0;          // positive: fluted board
  int16_t depthswitch = 0;    // positive: depthvalue holds
  float depthvalue = 0.0f;
  bool exporting = false;     // a scene file is being written
};
struct zbendfold {
  float setangle = 0.0f;
  float svalue = 0.0f;
  float bendfactor = 0.0f;
  int16_t creasetype = 0;     // 5: no inside-loss shift
  int16_t rule = 108;         // rule type of the first crease item
  bool secondface = false;    // the face is the fold's second face
};

void mirrorbendprofile(zbendprofile* profile);
void cutedgeprofile(const zbendboard& board, zbendprofile* profile);
// fold may be none.
void shiftbendprofile(const zbendboard* board, const zbendfold* fold, float t, float angle, zbendprofile* profile);
void creasebendprofile(const zbendboard& board, float angle, const zbendfold* fold, float t, zbendprofile* profile);
// A crease pinched flat towards its end.
void pinchedbendprofile(const zbendboard& board, float angle, const zbendfold* fold, float t, zbendprofile* profile);
void radiusbendprofile(const zbendboard& board, float angle, const zbendfold* fold, float t, zbendprofile* profile);
