// The outline tracer walks the cracks between bright and dark pixels. Each
// bright pixel side that faces a dark pixel (or the image's edge) is a
// directed boundary step with the bright pixel on its left, so outer
// boundaries run counter-clockwise and holes clockwise. Steps are linked end
// to start into closed chains; where two regions touch only at a corner the
// walk turns left, round the pixel it came along, which keeps them apart.
// Pixel x grows to the right and y upward from the top-left corner (row r
// spans y -r-1 to -r). One run hands out every outline; the
// next call gives the empty batch that ends it.
#include "core/graphics/tracer.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

bool gtraced = false;

struct zstep {
  int32_t x, y;  // start corner
  int8_t dx, dy;
  bool used;
};

int64_t key(int32_t x, int32_t y) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y); }

}  // namespace

void resettracer() { gtraced = false; }

void freetracer() { gtraced = false; }

void traceoutlines(const zimageitem* bitimage, std::vector<zitem*>* chains) {
  chains->clear();
  if (gtraced || bitimage == nullptr || bitimage->width <= 0 || bitimage->height <= 0) {
    gtraced = true;
    return;
  }
  gtraced = true;
  const int32_t w = bitimage->width, h = bitimage->height;
  std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int32_t r = 0; r < h; ++r) getimagerowpixels(bitimage, r, rows.data() + static_cast<size_t>(r) * w);
  auto bright = [&](int32_t c, int32_t r) {
    return c >= 0 && r >= 0 && c < w && r < h && rows[static_cast<size_t>(r) * w + c] != 0;
  };
  std::vector<zstep> steps;
  for (int32_t r = 0; r < h; ++r) {
    for (int32_t c = 0; c < w; ++c) {
      if (!bright(c, r)) continue;
      const int32_t top = -r, bottom = -r - 1;
      if (!bright(c, r + 1)) steps.push_back({c, bottom, 1, 0, false});      // bottom, left to right
      if (!bright(c + 1, r)) steps.push_back({c + 1, bottom, 0, 1, false});  // right, upward
      if (!bright(c, r - 1)) steps.push_back({c + 1, top, -1, 0, false});    // top, right to left
      if (!bright(c - 1, r)) steps.push_back({c, top, 0, -1, false});        // left, downward
    }
  }
  std::unordered_map<int64_t, std::vector<size_t>> from;
  from.reserve(steps.size());
  for (size_t i = 0; i < steps.size(); ++i) from[key(steps[i].x, steps[i].y)].push_back(i);
  for (size_t first = 0; first < steps.size(); ++first) {
    if (steps[first].used) continue;
    std::vector<size_t> loop;
    size_t cur = first;
    for (;;) {
      steps[cur].used = true;
      loop.push_back(cur);
      const zstep& s = steps[cur];
      const auto found = from.find(key(s.x + s.dx, s.y + s.dy));
      if (found == from.end()) break;
      // The chain's own first step closes it when the walk would take it.
      size_t next = steps.size();
      for (size_t j : found->second) {
        if (steps[j].used && j != first) continue;
        // A left turn first: (dx, dy) turned counter-clockwise is (-dy, dx).
        if (steps[j].dx == -s.dy && steps[j].dy == s.dx) {
          next = j;
          break;
        }
        if (next == steps.size()) next = j;
      }
      if (next == steps.size() || next == first) break;
      cur = next;
    }
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t i : loop) {
      const zstep& a = steps[i];
      appenditemtail(newlinexy(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.x + a.dx),
                               static_cast<float>(a.y + a.dy)),
                     &head, &tail);
    }
    if (head != nullptr) chains->push_back(head);
  }
}
