// Outlines of the bright regions of a one-bit image.
#include <gtest/gtest.h>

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

TEST(Tracer, OutlinesAndHolesOfTheBrightRegions) {
  std::vector<zoutline> o = trace({".....", ".###.", ".###.", "....."});
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].lines, 10);  // one line a pixel side
  EXPECT_DOUBLE_EQ(o[0].area, 6.0);

  // A ring: its outside counter-clockwise, its hole clockwise.
  o = trace({"####", "#..#", "####"});
  ASSERT_EQ(o.size(), 2u);
  EXPECT_DOUBLE_EQ(o[0].area + o[1].area, 10.0);
  EXPECT_DOUBLE_EQ(std::max(o[0].area, o[1].area), 12.0);

  // Pixels that touch at a corner only stay apart; regions reaching the
  // image's edge are closed along it.
  o = trace({"#.", ".#"});
  ASSERT_EQ(o.size(), 2u);
  EXPECT_DOUBLE_EQ(o[0].area, 1.0);
  EXPECT_DOUBLE_EQ(o[1].area, 1.0);
  o = trace({"##", "##"});
  ASSERT_EQ(o.size(), 1u);
  EXPECT_DOUBLE_EQ(o[0].area, 4.0);

  EXPECT_TRUE(trace({"...", "..."}).empty());
  EXPECT_TRUE(msgok());
}

}  // namespace
