// Which region of a face each triangle of its mesh and each item of its
// outline belongs to, and where the outline's runs break.
#pragma once

#include <cstdint>
#include <vector>

struct zitem;
struct zfacemesh;

// One region of a face: a closed outline (not owned) and its number.
struct zregionnode {
  zitem* items = nullptr;
  int32_t region = 0;
  zregionnode* next = nullptr;
};

// The region record of a face mesh: the regions (the second list numbered
// here, the first taking the numbers of the second's regions they lie in),
// the face outline (not owned) and what is made here.
struct zmeshregions {
  zregionnode* lists[2] = {nullptr, nullptr};
  zitem* outline = nullptr;
  std::vector<int16_t> itemregion;  // per outline item
  std::vector<int16_t> itemrun;     // per outline item
  std::vector<uint8_t> itembreak;   // per outline item: 0 none, 1 sharp or open, 2 another region, 3 searched
  std::vector<int16_t> triangles;   // per triangle of the mesh
  int32_t nregions = 0;
  int32_t nruns = 0;
};

// Numbers the regions, merges those that share a long outline item, and
// gives every triangle (by its centroid), every outline item and every
// break between outline items its region, break code and run. Nothing
// without a record or when the triangles have their regions.
void triangleregions(const zfacemesh* mesh, zmeshregions* regions);
