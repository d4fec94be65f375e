// The records of measuring in the 3D scene that the 3D state keeps: a 3D
// dimension, the floor shadow grid, and the dimension entries of a 3D undo
// step. Plain data; the renderer's dimension, bounding-box and shadow code
// gives them their meaning.
#pragma once

#include <cstdint>
#include <vector>

// A 3D dimension between two picked features of the scene.
struct z3ddim {
  int16_t twoln = 0;           // 0 two points, 1 an edge and a point, 2 two edges
  float exts[3] = {0, 0, 0};   // where the first extension line starts
  float exte[3] = {0, 0, 0};   // where the second one starts
  float extpick[3] = {0, 0, 0};
  float start[3] = {0, 0, 0};  // the dimension line
  float end[3] = {0, 0, 0};
  float divfac = 0.5f;         // the text's place along the line from start
  char text[132] = {};
  int16_t textlen = 0;
  int16_t dimtyp = 0;          // font number
  float size = 0.0f;
  char formt = 'F';
  int16_t ndec = 0;
  int16_t postyp = 0;
  int16_t hsize = 0, hwidth = 0;
  int16_t width = 0;
  int16_t autor = 0;
  int16_t extmoved = 0;        // exte was moved onto the measuring direction
  float value = 0.0f;          // in document units
  float textwidth = 0.0f;      // world width of the drawn text; 0 until drawn
  float textpoint[3] = {0, 0, 0};
  int16_t number = 0;          // identity: unique within the document and its undo
};

// What a 3D undo step holds of dimensions: one made (by number), one
// deleted (the record itself) or one changed (a copy from before).
struct zdimundo {
  int16_t kind = 0;            // 1 added, 2 deleted, 3 changed
  z3ddim dim;
};

// The floor shadow: byte cells on a rectangle of the floor, row after row
// from maximum y, 255 unshaded.
inline uint64_t nextshadowserial() {
  static uint64_t n = 0;
  return ++n;
}
struct zshadowgrid {
  uint64_t serial = nextshadowserial();  // a texture made of it is known by this
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  float floorz = 0;
  float margin = 0;            // the designs' height, by which the rectangle exceeds them
  int32_t rows = 0, columns = 0;
  std::vector<uint8_t> cells;
};
