// The grid of boxes against a plain search over all of them while boxes
// come, go and move, with huge and broken boxes among them.
#include "core/geom/boxcells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Reference answer, found by testing each box in turn. Touching counts, since the comparisons are
// <=, and the margin widens the query on all four sides. A NaN edge makes its comparison false, so
// box 8 is left out without a special case. Ids come out ascending, which is why the grid's answer
// is sorted before comparing.
std::vector<int> plain(const std::vector<zsize_tag>& boxes, const std::vector<bool>& live, const zsize_tag& b,
                       float m) {
  std::vector<int> out;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const zsize_tag& o = boxes[k];
    if (live[k] && o.xmin <= b.xmax + m && b.xmin - m <= o.xmax && o.ymin <= b.ymax + m && b.ymin - m <= o.ymax)
      out.push_back(static_cast<int>(k));
  }
  return out;
}

TEST(BoxCells, MeetsWhatAPlainSearchMeets) {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<float> at(-500.0f, 500.0f), size(0.0f, 30.0f);
  auto randombox = [&] {
    const float x = at(rng), y = at(rng);
    return zsize_tag{x, x + size(rng), y, y + size(rng)};
  };
  std::vector<zsize_tag> boxes;
  std::vector<bool> live;
  for (int k = 0; k < 400; ++k) {
    boxes.push_back(randombox());
    live.push_back(true);
  }
  boxes[7] = {-1e9f, 1e9f, -3.0f, 3.0f};  // kept aside
  boxes[8] = {NAN, 1.0f, 0.0f, 1.0f};    // broken: met by no box
  // Inverted limits: xmin 1e11 lies beyond any query used here, so the first comparison in the
  // plain search already fails.
  boxes[9] = {1e11f, -1e11f, 1e11f, -1e11f};  // empty
  zboxcells grid(zboxcells::widthfor(boxes));
  for (size_t k = 0; k < boxes.size(); ++k) grid.insert(static_cast<int>(k), boxes[k]);
  std::uniform_int_distribution<int> pick(0, 399);
  for (int round = 0; round < 2000; ++round) {
    const int id = pick(rng);
    switch (round % 3) {
      // The id may already be gone, so erasing an absent box has to be harmless.
      case 0:
        grid.erase(id);
        live[static_cast<size_t>(id)] = false;
        break;
      case 1:
        boxes[static_cast<size_t>(id)] = randombox();
        // An id that is still live is inserted again without an erase, so insert must replace the
        // old box.
        grid.insert(id, boxes[static_cast<size_t>(id)]);
        live[static_cast<size_t>(id)] = true;
        break;
      default: {
        // Rounds 2, 152, 302 and so on ask with a box covering the whole random range.
        const zsize_tag q = round % 50 == 2 ? zsize_tag{-600, 600, -600, 600} : randombox();
        std::vector<int> got;
        grid.meeting(q, 0.01f, &got);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, plain(boxes, live, q, 0.01f)) << "round " << round;
      }
    }
    ASSERT_EQ(grid.has(id), live[static_cast<size_t>(id)]);
  }
}

}  // namespace
