// The nick plan of one path of cutting rules, filled by the nick planner
// and read while the plan is written onto the items; and the point size of
// a stored rule point-size code.
#pragma once

#include <cstdint>

struct zitem;

constexpr int kNickPositions = 1000;

class znickpathdata {
 public:
  znickpathdata();
  virtual ~znickpathdata();
  znickpathdata(const znickpathdata&) = delete;
  znickpathdata& operator=(const znickpathdata&) = delete;

  zitem* path;          // line and arc rules end to end; not owned
  float startoffset;    // kept free before the first group (open paths)
  float endoffset;      // kept free at the end (open paths)
  float pathlength;
  float nickwidth;
  float nickstep;       // between the centres of the nicks of one group
  float groupspacing;   // wished on input, used on output
  int32_t pergroup;
  int32_t groups;       // placed
  int32_t count;        // valid positions, 0..1000
  int32_t thinned;      // 1 when one item would have carried more than 118 nicks
  float positions[kNickPositions];  // nick centres along the path, ascending

  // Appends a position; the 1001st and later are dropped.
  bool addposition(float at);
};

// 1.5 for the code 255, else the code itself.
float pointsizeofcode(uint8_t code);
