// The 3D scene leaving the 3D view: rendered into a bitmap, and the image
// tables through which an export shares one texture among the designs that
// show the same board or print. Also two transform helpers.
#pragma once

#include <cstdint>
#include <vector>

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
// The view's viewport size: its camera's and its window's.
void setviewportsize(zview_tag* view, int width, int height);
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
// The entries of one kind over the design list (1 the outside print, 2 the
// inside print, 3 the board): designs of one master share an entry; boards
// of equal key and value share one; a design with a printed face on the
// side has a print entry, shared with one of the same picture when the
// side's print graphics are there (a design without a printed face has
// none). Each design's index goes
// to index (one per design in list order, -1 none). The number of entries.
int buildimagetable(zdoc_tag* doc, int kind, zimagetable* table, int* index, int capacity);
// The board entries (kind 3).
int buildboardtable(zdoc_tag* doc, zimagetable* table, int* index, int capacity);
void freeimagetable(zimagetable* table);

// The tables an export shares its textures through, and per design (list
// order) its entry in each; the two integer arrays (designs + 1 each,
// zero-filled) are the exporter's.
struct zexporttables {
  zimagetable board, outside, inside;
  std::vector<int32_t> boardindex, outsideindex, insideindex;
  std::vector<int32_t> exporter[2];
  int32_t ndesigns = 0;
};
// The board table, and with prints the outside and inside print tables.
void buildexporttables(zdoc_tag* doc, bool prints, zexporttables* out);
void freeexporttables(zexporttables* tables);
