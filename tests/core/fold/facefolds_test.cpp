#include <gtest/gtest.h>

#include <vector>

#include "core/fold/facebends.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"

namespace {

// A closed outline from the corner points, item i of rule type codes[i].
zitem* ring(const std::vector<zcoord_tag>& pts, const std::vector<int16_t>& codes) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i < pts.size(); ++i) {
    const zcoord_tag a = pts[i], b = pts[(i + 1) % pts.size()];
    zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
    l->typecode = codes[i];
    appenditemtail(l, &head, &tail);
  }
  return head;
}

}  // namespace

// The cut runs' ends, read where shadow folds are judged: a run that the
// outline's start splits is still one run, and the start is no end of it.
TEST(CutRunEnds, ARunThroughTheOutlineStartIsOneRun) {
  struct zcase {
    std::vector<int16_t> codes;
    std::vector<zcoord_tag> expected;
  };
  const std::vector<zcoord_tag> pts{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const zcase cases[] = {
      // Cut from (0, 0) round the start to (10, 0), and along the top.
      {{1, 2, 1, 2, 1}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      // The start item is a fold: the last run ends where the outline closes.
      {{2, 2, 1, 2, 1}, {{10, 10}, {0, 10}, {0, 0}, {5, 0}}},
      // One run only, it starts at the outline's start.
      {{1, 1, 2, 2, 2}, {{5, 0}, {10, 10}}},
  };
  for (const zcase& c : cases) {
    zitem* outline = ring(pts, c.codes);
    const std::vector<zcoord_tag> ends = cutrunends(outline);
    ASSERT_EQ(ends.size(), c.expected.size()) << c.codes[0] << c.codes[1];
    for (size_t i = 0; i < ends.size(); ++i) {
      EXPECT_FLOAT_EQ(ends[i].x, c.expected[i].x) << i;
      EXPECT_FLOAT_EQ(ends[i].y, c.expected[i].y) << i;
    }
    idelitemlist_impl(&outline);
  }
}
