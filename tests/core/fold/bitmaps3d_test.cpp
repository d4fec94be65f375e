// Rendered pixels copied into bitmaps and board entries shared on export.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/fold/bitmaps3d.h"
#include "core/fold/comparedesigns.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "foldfixture.h"

namespace {

using Bitmaps3d = FoldDocTest;

TEST_F(Bitmaps3d, PureWhiteLeavesTheBitmapsPixel) {
  std::vector<uint8_t> pixels(2 * 8, 0x11);
  zbitmap24 bm{2, 2, 8, pixels.data()};
  const uint32_t rendered[4] = {0xFFFFFF, 0xFEFFFF, 0x102030, 0xFFFFFF};
  copyrenderedpixels(rendered, 2, 2, &bm);
  EXPECT_EQ(pixels[0], 0x11);
  EXPECT_EQ(pixels[2], 0x11);
  EXPECT_EQ(pixels[3], 0xFF);
  EXPECT_EQ(pixels[5], 0xFE);
  EXPECT_EQ(pixels[8], 0x30);
  EXPECT_EQ(pixels[10], 0x10);
  EXPECT_EQ(pixels[11], 0x11);
  // A view type below 2 renders nothing.
  state()->viewmode = 1;
  EXPECT_EQ(render3dtodib(doc_, nullptr, 2, 2, &bm), 0);
  // Without a view to render from nothing is drawn, and the renderer is
  // asked rather than refused.
  state()->viewmode = 2;
  clearmsg();
  EXPECT_EQ(render3dtodib(doc_, nullptr, 2, 2, &bm), 0);
  EXPECT_FALSE(msgis("NOTIMP"));
  EXPECT_EQ(pixels[0], 0x11);
}

TEST_F(Bitmaps3d, BoardValuesWithinATenthShareAnEntry) {
  const struct {
    float a, b;
    int entries;
  } cases[] = {{2.00f, 2.08f, 1}, {2.00f, 2.2f, 2}};
  for (const auto& c : cases) {
    zfolddesign* x = design({foldtest::square(0, 0, 10)});
    zfolddesign* y = design({foldtest::square(0, 0, 10)});
    x->reals3[2] = c.a;
    y->reals3[2] = c.b;
    zimagetable t;
    int index[2];
    EXPECT_EQ(buildboardtable(doc_, &t, index, 2), c.entries) << c.b;
    EXPECT_EQ(index[0], 0);
    EXPECT_EQ(index[1], c.entries - 1);
    freeimagetable(&t);
    freedesignlist(&state()->designlist, 0);
  }
  // A copy listed before its master and carrying no board real of its own
  // enters with the master's, so a board of that value joins it.
  zfolddesign* copy = design({foldtest::square(0, 0, 10)});
  zfolddesign* master = design({foldtest::square(0, 0, 10)});
  zfolddesign* plain = design({foldtest::square(0, 0, 10)});
  copy->masterp = master;
  master->reals3[2] = plain->reals3[2] = 3.0f;
  zimagetable t;
  int index[3];
  EXPECT_EQ(buildboardtable(doc_, &t, index, 3), 1);
  freeimagetable(&t);
  zboardkey a, b;
  b.colours[2] = 1;
  EXPECT_FALSE(sameboardkey(a, 2, b, 2));
}

TEST_F(Bitmaps3d, FlutedBoardsShareTheirEdgePictureAndPlainBoardsTheirKey) {
  // Two designs of one single-wall board share the entry holding its edge
  // picture, a board of another flute pitch has its own; a plain board of
  // the same key and value gets one without.
  const auto fluted = [&](float pitch) {
    zfolddesign* d = design({foldtest::square(0, 0, 100)});
    d->reals3[1] = 3.0f;
    std::strcpy(d->flutecode, "C");
    d->board.nliners = 2;
    d->board.nmediums = 1;
    d->board.liners[0].caliper = d->board.liners[1].caliper = 0.3f;
    d->board.mediums[0].caliper = 0.2f;
    d->board.flutes[0].height = 2.4f;
    d->board.flutes[0].pitch = pitch;
    return d;
  };
  fluted(8.0f);
  fluted(8.0f);
  fluted(4.0f);
  design({foldtest::square(0, 0, 100)});
  zimagetable t;
  int index[4];
  EXPECT_EQ(buildboardtable(doc_, &t, index, 4), 3);
  EXPECT_EQ(std::vector<int>(index, index + 4), (std::vector<int>{0, 0, 1, 2}));
  ASSERT_NE(t.entries[0].picture, nullptr);
  ASSERT_NE(t.entries[1].picture, nullptr);
  const auto* eight = static_cast<const zimageitem*>(t.entries[0].picture);
  const auto* four = static_cast<const zimageitem*>(t.entries[1].picture);
  EXPECT_EQ(eight->typecode, 21);
  EXPECT_FALSE(sameimagedata(eight, four));
  // One period of the flute across: the wider pitch, the wider picture.
  EXPECT_GT(eight->width, four->width);
  EXPECT_EQ(t.entries[2].picture, nullptr);
  freeimagetable(&t);  // the pictures drawn for the table go with it
  clearmsg();
}

TEST_F(Bitmaps3d, ExportTablesShareAMastersEntryAndLeaveUnprintedDesignsOut) {
  zfolddesign* master = design({foldtest::square(0, 0, 10)});
  zfolddesign* copy = design({foldtest::square(50, 0, 10)});
  zfolddesign* other = design({foldtest::square(90, 0, 10)});
  copy->masterp = master;
  copy->reals3[2] = 7.0f;  // a copy takes its master's entry whatever it holds
  other->reals3[2] = 3.0f;
  zexporttables t;
  buildexporttables(doc_, true, &t);
  clearmsg();
  ASSERT_EQ(t.ndesigns, 3);
  EXPECT_EQ(t.board.count, 2);
  EXPECT_EQ(t.boardindex, (std::vector<int32_t>{0, 0, 1}));
  // Nothing printed: no print entries, every index -1.
  EXPECT_EQ(t.outside.count, 0);
  EXPECT_EQ(t.insideindex, (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(t.exporter[0].size(), 4u);
  freeexporttables(&t);
  EXPECT_EQ(t.board.entries, nullptr);
  EXPECT_EQ(t.ndesigns, 0);
}

TEST_F(Bitmaps3d, RotationsCompareWithoutTranslation) {
  zmatrix3d m{};
  const float o[3] = {5, 6, 7}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  makematrix3d(o, x, y, z, &m);
  EXPECT_TRUE(samerotation3d(m, kIdentity3d));
  m.m[4] = 1.00002f;
  EXPECT_FALSE(samerotation3d(m, kIdentity3d));
}

}  // namespace
