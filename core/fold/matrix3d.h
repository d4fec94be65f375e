// 3D placements shared by the fold model, its camera and the workspace
// records of the 3D scene.
#pragma once

// A 3D placement: the 3x3 rotation column by column (the images of the x, y
// and z axes), then the translation.
struct zmatrix3d {
  float m[12];
};
constexpr zmatrix3d kIdentity3d = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
