// The 3D scene leaving the 3D view: rendered into a bitmap, and the image
// tables through which an export shares one texture among the designs that
// show the same board or print. Also two transform helpers.
#pragma once

#include <cstdint>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zitem;

void makematrix3d(const float origin[3], const float x[3], const float y[3], const float z[3], zmatrix3d* out);
// The nine rotation terms within 1e-5 (translations not compared).
bool samerotation3d(const zmatrix3d& a, const zmatrix3d& b);

// A 24-bit bitmap the caller owns: rows of width pixels, 3 bytes each
// (blue, green, red), stride bytes apart.
struct zbitmap24 {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  uint8_t* pixels = nullptr;
};
// Copies the rendered pixels (0x00RRGGBB, row by row) into the bitmap,
// leaving the bitmap's pixel where the rendered one is pure white.
void copyrenderedpixels(const uint32_t* rendered, int width, int height, zbitmap24* bitmap);
// 1 when the scene was rendered into the bitmap; 0 without a 3D state, for
// a view type below 2 or when the renderer gives nothing.
int render3dtodib(zdoc_tag* doc, zview_tag* view, int width, int height, zbitmap24* bitmap);

// The board key of a design: its inside material's four colours and its
// specular percentage.
struct zboardkey {
  uint32_t colours[4] = {0, 0, 0, 0};
  float specular = 0.0f;
};
bool sameboardkey(const zboardkey& a, float x, const zboardkey& b, float y);
zboardkey boardkeyof(const zfolddesign* design);

struct zexportimage {
  zfolddesign* design = nullptr;
  zboardkey key;
  float value = 0.0f;
  zitem* picture = nullptr;
  int16_t flag = 0;
};
struct zimagetable {
  zexportimage* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
// Board entries of the design list (kind 3) for designs without a board
// picture: designs of one master, or of equal board key and value, share
// an entry. Each design's index goes to index (one per design in list
// order, -1 none). The number of entries.
int buildboardtable(zdoc_tag* doc, zimagetable* table, int* index, int capacity);
void freeimagetable(zimagetable* table);
