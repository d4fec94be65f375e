// Outlines of the bright regions of a one-bit image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/graphics/images.h"
#include "core/graphics/tracer.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

// Rows top first, '#' bright.
zimageitem* bits(const std::vector<std::string>& rows) {
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  zimageitem* im = newimage(w, h, 1, 100, 2);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) row[static_cast<size_t>(c)] = rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#';
    putimagerowpixels(im, r, row.data());
  }
  return im;
}

struct zoutline {
  int lines;
  double area;  // signed: counter-clockwise positive
};

std::vector<zoutline> trace(const std::vector<std::string>& rows) {
  zimageitem* im = bits(rows);
  resettracer();
  std::vector<zitem*> chains;
  traceoutlines(im, &chains);
  std::vector<zoutline> out;
  for (zitem*& c : chains) {
    zoutline o{0, 0.0};
    for (const zitem* i = c; i != nullptr; i = i->next) {
      const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
      o.area += (static_cast<double>(g.startx) * g.endy - static_cast<double>(g.endx) * g.starty) / 2.0;
      ++o.lines;
      // Each line ends where the next begins, the last where the first does.
      const zitem* n = i->next != nullptr ? i->next : c;
      EXPECT_FLOAT_EQ(g.endx, static_cast<const zlineitem*>(n)->geom.startx);
      EXPECT_FLOAT_EQ(g.endy, static_cast<const zlineitem*>(n)->geom.starty);
    }
    out.push_back(o);
    idelitemlist_impl(&c);
  }
  // The run ends with an empty batch.
  traceoutlines(im, &chains);
  EXPECT_TRUE(chains.empty());
  freetracer();
  destroyimageitem(&im);
  return out;
}

TEST(Tracer, OutlinesOfTheBrightRegionsThroughTheRegionTracer) {
  // Columns 2 to 5 on rows 0 to 2: the edges (5,0)-(5,-2)... in pixel
  // positions, closed back to the first vertex.
  std::vector<zoutline> o = trace({"..####.", "..####.", "..####."});
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].lines, 4) << "three straight edges and the closing one";
  EXPECT_DOUBLE_EQ(std::fabs(o[0].area), 6.0) << "3 by 2 between pixel positions";

  // Blocks that touch only at a corner are one region.
  o = trace({"###...", "###...", "###...", "...###", "...###", "...###"});
  ASSERT_EQ(o.size(), 1u);

  // Apart by a free column they are two, each closed.
  o = trace({"###.###", "###.###", "###.###"});
  ASSERT_EQ(o.size(), 2u);

  // Outlines under 5 pixels of perimeter (a 3 by 2 block, one pixel) are
  // dropped; an empty image has none.
  EXPECT_TRUE(trace({".....", ".###.", ".###.", "....."}).empty());
  EXPECT_TRUE(trace({"...", ".#.", "..."}).empty());
  EXPECT_TRUE(trace({"...", "..."}).empty());
  EXPECT_TRUE(msgok());
}

}  // namespace
