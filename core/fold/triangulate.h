// Face triangulation: a face outline given as a cycle of 2D points, holes
// joined to the boundary by doubled horizontal cut-ins, split into
// triangles.
#pragma once

#include <cstdint>
#include <vector>

struct zitem;

struct zpolyjob {
  const float* points = nullptr;  // x, y per point
  int32_t count = 0;
  int32_t mode = 0;
  std::vector<int32_t> triangles;  // three point indices per triangle
  int32_t ntriangles() const { return static_cast<int32_t>(triangles.size() / 3); }
};

// The triangles of the cycle 0 .. count - 1 (three indices each); the caller
// frees the array with std::free. Fewer than 3 points is the range fault
// "splitpa". Mode 1 hands finished parts on as polygons instead.
int32_t* splitpa(const float* points, int32_t count, int32_t mode, int32_t* ntriangles);
void splitpolygon(zpolyjob* job, std::vector<int32_t> cycle, std::vector<std::pair<int32_t, int32_t>> pairs,
                  int depth);
void splittriangles(zpolyjob* job, const std::vector<int32_t>& cycle, int depth);
bool hastwin(const zpolyjob* job, const std::vector<int32_t>& cycle, int position);
double boundarypath(const zpolyjob* job, const std::vector<int32_t>& cycle, int a, int b);
// The polygons that mode 1 hands on, as cycles of point indices.
const std::vector<std::vector<int32_t>>& handedpolygons();

// Each cut-in item (rule type 99) gets a vertex on the boundary to its left.
void opencutins(zitem** chain);
struct zholesec;
// The same for every loop of the list but open chains and loops whose items
// a section tree holds (their items are not the list's to split).
void opencutinloops(zholesec* loops);

// The distance of the triangulation: the larger difference alone when the
// smaller is negligible beside it.
double planardist(double dx, double dy);
