// The analysis of an edge image: the scene drawn with every group of edge
// lines in its own colour (the group's number) is read back, and each
// group's visible pixels are joined into the visible pieces of its lines.
#pragma once

#include <cstdint>
#include <vector>

struct zview_tag;
struct zwnddata_tag;

// A line of an edge group in the image's pixel coordinates.
struct zedgeline {
  float x0, y0, x1, y1;
};
struct zedgegroup {
  int32_t number = 0;               // from 1; its pixels' colour value
  std::vector<zedgeline> lines;     // a chain, in order
  int16_t rule = 1;                 // a fold's rule type for a fold's lines, else 1
};
// The visible pieces of one group.
struct zedgepieces {
  int32_t number = 0;
  std::vector<std::vector<zedgeline>> pieces;
  int16_t rule = 1;                 // its group's
};
// An RGB picture, the first row at the top; a pixel's three bytes, the
// first lowest, name its group; white names none.
struct zedgepicture {
  int width = 0, height = 0;
  const uint8_t* rgb = nullptr;
};

constexpr int kEdgeImageLimit = 2400;
constexpr int kEdgeImageRetryLimit = 1400;

// The edge image's size for a window (or, without one, the view's drawing
// size): the longer side becomes the limit, the other keeps the proportion.
// False when there is nothing to size.
bool edgeimagesize(const zview_tag* view, const zwnddata_tag* wnd, int limit, int* width, int* height);
// The group number a pixel names, 0 for white.
int32_t edgepixelgroup(const zedgepicture& picture, int x, int y);
// Whether the gap between two visible pixels of a group is covered by
// another group's drawing.
bool edgegapishidden(const zedgepicture& picture, int32_t group, const float from[2], const float to[2],
                     const std::vector<zedgeline>& lines);
// The lines of a group between the points nearest to from and to, their
// ends moved onto the points where these lie more than 3 pixels off.
std::vector<zedgeline> edgesegment(const std::vector<zedgeline>& lines, const float from[2], const float to[2]);
// The visible pieces of every group that has pixels in the picture;
// groups numbered beyond count are ignored.
std::vector<zedgepieces> analyseedgeimage(const zedgepicture& picture, const std::vector<zedgegroup>& groups,
                                          int32_t count);
// Where the pieces of the n-th visible group (from 0) go in the edge tree:
// layer "L" and subsection "D", both numbered from 1, a new layer after
// 29999 subsections.
inline void edgetreeplace(int64_t n, int* layer, int* subsection) {
  *layer = static_cast<int>(n / 29999) + 1;
  *subsection = static_cast<int>(n % 29999) + 1;
}
