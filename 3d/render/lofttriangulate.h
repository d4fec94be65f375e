// The surface of a lofted body (a bottle or a jar drawn as a profile and
// cross sections): each section contour resampled, consecutive contours
// zipped into strips of triangles, and the body's drawable cell with its
// bottom and top closed by fans.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/foldscene.h"

// One section of the loft, lowest first. The contour is closed and made of
// straight pieces: its points are the pieces' start points, in plan (x, y
// pairs), counter-clockwise and centred on the axis.
struct zloftsection {
  std::vector<float> contour;
  float height = 0.0f;           // above the bottom of the profile
  float leftpos = 0.0f, rightpos = 0.0f;  // along the profile halves
  float rightx = 0.0f;
  float circumference = 0.0f;
  int32_t seam = 0;
  // Filled by the triangulation.
  int32_t npoints = 0;           // 0 for a contour shorter than 0.005
  int32_t ntriangles = 0;        // to the next section
  int32_t firstvertex = 0;
  int32_t firsttriangle = 0;
};

// A triangle of the body: texture values filled by the label mapping, its
// corners, and 1 when it was made by advancing on the upper contour.
struct zlofttriangle {
  float uv[6] = {0, 0, 0, 0, 0, 0};
  int32_t v[3] = {0, 0, 0};
  int16_t upper = 0;
};

// A drawable cell: points, triangles as index triples with their start
// array, a material, and for a printed cell its group and image.
struct zloftcell {
  std::vector<float> points;     // x, y, z per point
  std::vector<float> texcoords;  // u, v per point; empty for the plain body
  std::vector<int32_t> indices;  // three per triangle
  std::vector<int32_t> starts;   // first index of each triangle, then the end
  zfoldmaterial material{};
  int32_t groupnumber = 0;
  void* group = nullptr;
  void* image = nullptr;
  int32_t npoints() const { return static_cast<int32_t>(points.size() / 3); }
  int32_t ntriangles() const { return static_cast<int32_t>(indices.size() / 3); }
};

// The triangulated body.
struct zloftmodel {
  int16_t kind = 1;
  std::vector<float> vertices;   // x, y, z per vertex, sections one after another
  std::vector<zlofttriangle> triangles;
  std::vector<zloftsection> sections;
  std::vector<zloftcell> cells;
};

// Resamples the contours, fills the sections' counts and first indices and
// makes the vertex and triangle arrays. A contour shorter than 0.005 has
// no points of its own: the surface closes at the axis there, at one
// vertex (0, 0, height) of that section. The contours are released.
void triangulateloft(float resolution, std::vector<zloftsection>* sections, int32_t* nvertices, int32_t* ntriangles,
                     std::vector<float>* vertices, std::vector<zlofttriangle>* triangles);

// The strip between two contours (3D points, x y z each) as triangle
// records with vertex indices from first (the lower contour's first vertex;
// the upper's follow it). Returns the zipping mode used (0, 1 or 2).
int stripcontours(const std::vector<float>& lower, const std::vector<float>& upper, int32_t first,
                  std::vector<zlofttriangle>* out);

// Builds the model's drawable cell (replacing its cells) from its vertices
// and triangles, closing the ends with fans, in the colour (0x00BBGGRR).
void makemodelcell(zloftmodel* model, uint32_t colour);
