// Corners of a 3D design where three or more fold lines meet (a carton
// body's corners, which the solver folds together), with the folds ordered
// around each corner; and the test that two placements are one pose.
#pragma once

#include <cstdint>

struct zfold;
struct zfolddesign;

constexpr int kMaxFoldVertices = 24;
constexpr int kMaxVertexFolds = 6;

struct zfoldvertex {
  int16_t count = 0;       // folds that meet there
  int16_t recorded = 0;    // of them recorded, at most six
  zfold* folds[kMaxVertexFolds] = {};
  float point[2] = {0, 0};
  float nearend[kMaxVertexFolds][2] = {};
  float farend[kMaxVertexFolds][2] = {};
  float angle[kMaxVertexFolds] = {};  // from the corner towards the far end
};

// Fills the array (room for 24) and returns the number of corners; the
// folds of each start with the one nearest to +y and go counter-clockwise.
int groupfoldvertices(const zfolddesign* design, zfoldvertex* vertices);
// Nine matrix terms within 1e-5 and three translation terms within 0.015.
bool sameplacement(const float a[12], const float b[12]);
