// The planar arrangement that waste regions are traced from: straight
// segments of the sheet, the one-up outlines, the keyhole cuts and the strip
// lines are cut at every crossing, joined at shared points and walked face
// by face. Internal to the waste-region code; exposed for its tests.
#pragma once

#include <cstdint>
#include <vector>

struct zdpt {
  double x, y;
};

struct zwasteseg {
  zdpt a, b;
  int32_t kind;    // piece kind (PIECE_...)
  int16_t rule;    // rule type given to the boundary items
  int32_t source;  // index of the outline, -1 for none
};

struct zwasteface {
  std::vector<int> halfedges;  // in boundary order, counter-clockwise for bounded faces
  double area;                 // signed
};

class zwastegraph {
 public:
  // Cuts the segments at their crossings (tolerance 0.005), joins their ends
  // and drops doubled edges (the outline or sheet copy is kept over a strip
  // line or cut lying on it).
  void build(const std::vector<zwasteseg>& segs);
  // Removes, repeatedly, strip and cut edges that hang on a point that no
  // other edge reaches.
  void prunedangling();
  // Removes the strip edges of every connected strip network that touches
  // no one-up outline.
  void dropstripislands();
  void traceface();
  int vertexcount() const { return static_cast<int>(vx_.size()); }
  int edgecount() const { return static_cast<int>(ekind_.size()); }
  bool edgealive(int e) const { return alive_[e] != 0; }
  void removeedge(int e) { alive_[e] = 0; }
  int32_t edgekind(int e) const { return ekind_[e]; }
  int16_t edgerule(int e) const { return erule_[e]; }
  int32_t edgesource(int e) const { return esrc_[e]; }
  // Half-edge h runs from tail(h) to head(h); h ^ 1 is its twin.
  int tail(int h) const { return (h & 1) ? ev_[h >> 1] : eu_[h >> 1]; }
  int head(int h) const { return (h & 1) ? eu_[h >> 1] : ev_[h >> 1]; }
  zdpt point(int v) const { return {vx_[v], vy_[v]}; }
  const std::vector<zwasteface>& faces() const { return faces_; }
  // Face left of the half-edge (after traceface), -1 for a removed edge.
  int faceof(int h) const { return hface_[h]; }

 private:
  std::vector<double> vx_, vy_;
  std::vector<int> eu_, ev_;
  std::vector<int32_t> ekind_, esrc_;
  std::vector<int16_t> erule_;
  std::vector<uint8_t> alive_;
  std::vector<zwasteface> faces_;
  std::vector<int> hface_;
};

double wastepolyarea(const std::vector<zdpt>& poly);
// 1 inside, 0 outside (even-odd).
bool wastepointinpoly(const std::vector<zdpt>& poly, zdpt p);
