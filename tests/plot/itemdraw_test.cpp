// Item drawing: rule types that are never drawn or drawn on the screen only,
// arc centre markers, special-rule codes and raster images (corner mapping,
// the device copy cache, channels that draw no images, wide rasters).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/graphics/images.h"
#include "plot/imageplot.h"
#include "plot/itemdraw.h"
#include "plot/paint.h"
#include "plot/plothelpers.h"
#include "plot/plotstate.h"
#include "core/lang/longstr.h"
#include "korvid/plotqueue.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "plotfixture.h"

namespace {

class ItemDrawTest : public PlotTest {
 protected:
  // Ink of a single line of that rule painted across a 60 x 20 raster.
  int inkofrule(int16_t rule) {
    raster(60, 20);
    zitemtree* s = addsection(doc.rootsection, "R", 100 + rule);
    additemnode(&doc, line(1, 5, 10, 55, 10, rule), s, nullptr);
    const ztransform_tag identity{0, 0, 1, 0, 0, 1};
    zenviron env;
    initenviron(&doc, s, &env);
    paintsection(&env, &filter, &identity);
    flushpolyline();
    clearmsg();
    return darkpixels();
  }
};

TEST_F(ItemDrawTest, RulesNeverDrawnOrOnTheScreenOnly) {
  EXPECT_GT(inkofrule(1), 40);
  EXPECT_EQ(inkofrule(99), 0);
  EXPECT_GT(inkofrule(215), 40);
  const struct {
    int code, mode;
  } special[] = {{10250, 102}, {10100, 0}, {10101, 101}, {1200, 0}};
  zitem* l = line(1, 0, 0, 1, 0);
  for (const auto& c : special) EXPECT_EQ(specialrulemode(l, c.code), c.mode) << c.code;
  idelitemlist_impl(&l);
  EXPECT_EQ(plotpenof(1200), 0);
}

TEST_F(ItemDrawTest, BigArcsGetACentreMarker) {
  auto centreink = [&](float degrees) {
    raster(80, 80);
    view.plot.options.bigarccentres = 1;
    const float sweep = degrees * static_cast<float>(M_PI) / 180;
    zlineitem* arc = newlinexy(70, 40, 40 + 30 * std::cos(sweep), 40 + 30 * std::sin(sweep));
    arc->geom.radius = 30;
    arc->geom.centrex = 40;
    arc->geom.centrey = 40;
    arc->geom.sweep = sweep;
    arc->geom.length = 30 * sweep;
    drawdecorations(&view, viewchannel(&view), &view.plot.options, arc, nullptr, 0, 1);
    flushpolyline();
    zitem* item = arc;
    idelitemlist_impl(&item);
    int n = 0;
    for (int y = 35; y <= 45; ++y)
      for (int x = 35; x <= 45; ++x) n += dark(x, y);
    return n;
  };
  EXPECT_GT(centreink(271), 0);
  EXPECT_EQ(centreink(269), 0);
}

// Number labels (path labels without full paths) write the item's number
// beside it on the channel the decorations draw on; full paths stay labels
// along the item.
TEST_F(ItemDrawTest, NumberLabelsWriteTheItemNumber) {
  raster(60, 40);
  view.plot.options.pathlabels = 1;
  view.plot.options.fullpath = 0;
  zlineitem* l = newlinexy(5, 20, 55, 20);
  l->itemnum = 500;
  const uint8_t batching = gplot.batching;
  gplot.batching = 1;
  drawdecorations(&view, viewchannel(&view), &view.plot.options, l, "", 1, 1);
  std::vector<std::string> texts;
  while (const zplotqueuenode* node = takeplotelement(true))
    if (node->kind == 0) texts.emplace_back(node->text, static_cast<size_t>(node->textlength));
  gplot.batching = batching;
  zitem* item = l;
  idelitemlist_impl(&item);
  EXPECT_TRUE(msgok());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "5.00");
}

TEST_F(ItemDrawTest, ImageCornersMapWithoutCrossing) {
  zimageitem* im = newimage(4, 4, 24, 100, 2);
  setimagecorners(im, 10, 10);
  zimagemap map;
  ASSERT_TRUE(initimagemapping(im, &map));
  const struct {
    double x, y, u, v;
  } points[] = {{5, -5, 0.5, 0.5},  {0, -10, 0, 1},     {10, -10, 1, 1},  {0, 0, 0, 0},
                {10, 0, 1, 0},      {5, -10, 0.5, 1},   {10, -5, 1, 0.5}, {5, 0, 0.5, 0}};
  for (const auto& p : points) {
    double u = -1, v = -1;
    ASSERT_TRUE(imagemappoint(&map, p.x, p.y, &u, &v));
    EXPECT_NEAR(u, p.u, 1e-6) << p.x << "," << p.y;
    EXPECT_NEAR(v, p.v, 1e-6) << p.x << "," << p.y;
  }
  // Degenerate corners give no mapping.
  for (zcoord_tag& c : im->corners) c = {3, 3};
  EXPECT_FALSE(initimagemapping(im, &map));
  destroyimageitem(&im);
}

TEST_F(ItemDrawTest, AnImageFrameRunsRoundItsOutline) {
  raster(40, 40);
  zimageitem* im = newimage(4, 4, 24, 100, 2);
  setimagecorners(im, 30, 30);
  for (zcoord_tag& c : im->corners) c = {c.x + 5, c.y + 35};
  drawframe(&doc, &view, viewchannel(&view), nullptr, im, 10);
  flushpolyline();
  // The four sides, and nothing across the middle.
  EXPECT_TRUE(dark(20, 5));
  EXPECT_TRUE(dark(20, 35));
  EXPECT_TRUE(dark(5, 20));
  EXPECT_TRUE(dark(35, 20));
  EXPECT_FALSE(dark(20, 20));
  destroyimageitem(&im);
}

TEST_F(ItemDrawTest, APlaceholderSaysWhatItHolds) {
  // The label stands about the middle of the box: higher when the position
  // mark is the middle cross than when it is a corner mark.
  double rows[2] = {0, 0};
  const int anchors[2] = {0, 4};
  for (int i = 0; i < 2; ++i) {
    raster(160, 80);
    zitem* item = nullptr;
    allocitem(&item, ITEM_FILEWIN);
    zfilewinitem* f = asfilewin(item);
    f->filetype = 1;
    f->filenum = 7;
    f->anchor = anchors[i];
    f->corner1 = {2, 2};
    f->corner2 = {158, 78};
    drawframe(&doc, &view, viewchannel(&view), nullptr, item, 4);
    flushpolyline();
    EXPECT_TRUE(msgok());
    // Around the middle, left of the cross and right of it.
    int ink = 0;
    for (int x = 55; x < 105; ++x)
      for (int y = 30; y < 50; ++y)
        if ((x < 77 || x > 83) && dark(x, y)) {
          ++ink;
          rows[i] += y;
        }
    ASSERT_GT(ink, 0) << "no label for position " << anchors[i];
    rows[i] /= ink;
    ideleteitem_impl(&item);
  }
  // Raster rows run downwards.
  EXPECT_LT(rows[1], rows[0]);
}

TEST_F(ItemDrawTest, DeviceCopiesServeResolutionsUpToOnePercentAbove) {
  zimagecache* cache = nullptr;
  const int picture = 0;
  const zsize_tag region{0, 10, 0, 10};
  addcacheentry(&cache, &picture, &region, 100.0f);
  EXPECT_NE(findcacheentry(cache, &picture, &region, 100.0f / 0.995f), nullptr);
  EXPECT_EQ(findcacheentry(cache, &picture, &region, 100.0f / 0.98f), nullptr);
  const zsize_tag wider{0, 20, 0, 10};
  EXPECT_EQ(findcacheentry(cache, &picture, &wider, 100.0f), nullptr);
  freeimagecache(&cache);
}

TEST_F(ItemDrawTest, ImagesOnRastersWiderThanAnOldRow) {
  // 20,000 pixels a row: more than 18,000 columns of 3 bytes.
  raster(20000, 4);
  zimageitem* im = newimage(8, 2, 24, 100, 2);
  setimagecorners(im, 20000, 4);
  for (zcoord_tag& c : im->corners) c.y += 4;
  plotimageitem(&doc, &view, viewchannel(&view), nullptr, im);
  flushpolyline();
  EXPECT_TRUE(msgok()) << code();
  EXPECT_TRUE(dark(19500, 2));
  EXPECT_TRUE(dark(100, 2));
  // The negative pen and EPSF channels draw no image.
  raster(40, 40);
  setimagecorners(im, 30, 30);
  for (zcoord_tag& c : im->corners) c = {c.x + 5, c.y + 35};
  zoutdevice* ch = viewchannel(&view);
  ch->flags[0] = 1;
  plotimageitem(&doc, &view, ch, nullptr, im);
  ch->flags[0] = 0;
  zoutdevice* eps = nullptr;
  newoutdevice(&eps);
  eps->type = kChannelEpsf;
  plotimageitem(&doc, &view, eps, nullptr, im);
  freeoutdevice(&eps);
  flushpolyline();
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(darkpixels(), 0);
  plotimageitem(&doc, &view, ch, nullptr, im);
  flushpolyline();
  EXPECT_GT(darkpixels(), 500);
  destroyimageitem(&im);
}

TEST_F(ItemDrawTest, AnImageInAClipGroupKeepsInsideTheGroupsOutline) {
  raster(40, 40);
  zimageitem* im = newimage(8, 2, 24, 100, 2);
  setimagecorners(im, 30, 30);
  for (zcoord_tag& c : im->corners) c = {c.x + 5, c.y + 35};
  float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
  for (const zcoord_tag& c : im->corners) {
    xmin = std::min(xmin, c.x);
    xmax = std::max(xmax, c.x);
    ymin = std::min(ymin, c.y);
    ymax = std::max(ymax, c.y);
  }
  // The group's outline: the left half of the picture.
  const float mid = (xmin + xmax) / 2;
  zclipgroup group{};
  group.active = 1;
  zitem* tail = nullptr;
  const zcoord_tag corners[5] = {{xmin - 1, ymin - 1}, {mid, ymin - 1}, {mid, ymax + 1}, {xmin - 1, ymax + 1}, {xmin - 1, ymin - 1}};
  for (int k = 0; k < 4; ++k) appenditemtail(reinterpret_cast<zitem*>(newlineitem(&corners[k], &corners[k + 1])), &group.path, &tail);
  plotimageitem(&doc, &view, viewchannel(&view), &group, im);
  flushpolyline();
  EXPECT_TRUE(msgok()) << code();
  int left = 0, right = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      if (!dark(x, y)) continue;
      (x + 0.5f < mid ? left : right) += 1;
    }
  EXPECT_GT(left, 200);
  EXPECT_EQ(right, 0);
  idelitemlist_impl(&group.path);

  // A group whose outline encloses nothing (its points on one line), or
  // that has none, shows nothing of the image.
  const zcoord_tag flat[3] = {{xmin, ymin}, {xmax, ymin}, {xmin, ymin}};
  tail = nullptr;
  for (int k = 0; k < 2; ++k) appenditemtail(reinterpret_cast<zitem*>(newlineitem(&flat[k], &flat[k + 1])), &group.path, &tail);
  for (int pass = 0; pass < 2; ++pass) {
    raster(40, 40);
    plotimageitem(&doc, &view, viewchannel(&view), &group, im);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(darkpixels(), 0) << (pass == 0 ? "a flat outline" : "no outline");
    idelitemlist_impl(&group.path);
  }
  destroyimageitem(&im);
}

}  // namespace

namespace {

// Where texts are drawn filled (screens, here the pixel raster), a closed
// arrowhead is filled, an open one outlined on both sides.
TEST_F(ItemDrawTest, FilledArrowheadsAreFilledOnTheScreen) {
  const struct {
    int32_t headflags;
    bool filled;
  } cases[] = {{9, true}, {1, false}};
  for (const auto& c : cases) {
    raster(60, 40);
    zitemtree* s = addsection(doc.rootsection, "A", 100 + c.headflags);
    zitem* item = nullptr;
    allocitem(&item, ITEM_ARROW);
    zarrowitem* arrow = static_cast<zarrowitem*>(item);
    arrow->itemnum = 1;
    arrow->typecode = 1;
    arrow->start = {5, 20};
    arrow->end = {45, 20};
    arrow->headsize = 20;
    arrow->headflags = c.headflags;
    additemnode(&doc, item, s, nullptr);
    const ztransform_tag identity{0, 0, 1, 0, 0, 1};
    zenviron env;
    initenviron(&doc, s, &env);
    paintsection(&env, &filter, &identity);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    clearmsg();
    // Both sides of the head stand above and below the shaft, its inside
    // inked only when filled; nothing far off it.
    int above = 0, below = 0;
    for (int32_t y = 12; y < 20; ++y) above += dark(30, y);
    for (int32_t y = 21; y < 28; ++y) below += dark(30, y);
    EXPECT_GT(above, 0) << c.headflags;
    EXPECT_GT(below, 0) << c.headflags;
    EXPECT_EQ(dark(32, 18) && dark(32, 22), c.filled) << c.headflags;
    EXPECT_FALSE(dark(32, 8)) << c.headflags;
    zitem* pieces = nullptr;
    buildtruetext(&doc, &view, item, &pieces);
    int filledlines = 0;
    for (const zitem* p = pieces; p != nullptr; p = p->next)
      filledlines += p->type == ITEM_LINE && asline(p)->pointage >= 2;
    EXPECT_EQ(filledlines > 0, c.filled) << c.headflags;
    idelitemlist_impl(&pieces);
  }
}

}  // namespace

namespace {

// A tool rule is cut in passes of the entry's step down to its whole depth:
// its own with a width choice of 1 or 2, the common entry's otherwise.
TEST(ToolRulePasses, StepDownToTheWholeDepth) {
  ztoolpass common{};
  common.total = 3.0f;
  struct Case {
    int16_t kind, widthchoice;
    float total, step;
    std::vector<float> depths;
  } cases[] = {{1, 1, 2.0f, 0.5f, {0.5f, 1.0f, 1.5f, 2.0f}},
               {5, 2, 1.0f, 0.3f, {0.25f, 0.5f, 0.75f, 1.0f}},
               {1, 0, 2.0f, 1.0f, {1.0f, 2.0f, 3.0f}},
               {0, 1, 2.0f, 0.5f, {2.0f}},
               {2, 1, 2.0f, 0.004f, {2.0f}}};
  for (const Case& c : cases) {
    ztoolpass e{};
    e.kind = c.kind;
    e.widthchoice = c.widthchoice;
    e.total = c.total;
    e.step = c.step;
    float depths[16];
    const int n = toolpassdepths(e, common, depths, 16);
    ASSERT_EQ(n, static_cast<int>(c.depths.size())) << c.kind << " " << c.widthchoice;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(depths[i], c.depths[static_cast<size_t>(i)], 1e-5f) << i;
  }
}

TEST(TextItemPreview, DrawnIntoTheGivenContextAndPutBack) {
  zdoc_tag doc{};
  initdoc(&doc);
  qb::RasterDC dc(120, 60, qb::rgbcolor(0, 0, 0));
  qb::DeviceContext* const before = getoutputdc();
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  t->cell.size = 2.5f;
  t->typecode = 1;  // no such font: the stand-in face
  EXPECT_EQ(iDrawTextItem_impl(&doc, &dc, item, 10, 40), 0) << "nothing to draw";
  setlongstr(&t->text, "LID", 3);
  dc.resettouched();
  EXPECT_EQ(iDrawTextItem_impl(&doc, &dc, item, 10, 40), 1);
  // The raster has no glyphs of its own: the driver strokes the text there,
  // to the right of x and above the baseline y.
  qb::dcrect drawn{};
  ASSERT_TRUE(dc.touched(&drawn));
  EXPECT_GE(drawn.left, 9);
  EXPECT_LE(drawn.bottom, 42);
  EXPECT_EQ(dc.font().face, "Arial");
  // 2.5 high: 2.5 x 1800 / 0.29 thousandths of a pixel before the driver's scaling.
  EXPECT_EQ(dc.font().height, static_cast<int32_t>(std::lround(15517 * 0.8696 / 1000)));
  EXPECT_EQ(getoutputdc(), before);
  zitem* line = newlinexy(0, 0, 1, 0);
  EXPECT_EQ(iDrawTextItem_impl(&doc, &dc, line, 0, 0), 0);
  ideleteitem_impl(&line);
  ideleteitem_impl(&item);
  freedoc(&doc);
  clearmsg();
}

}  // namespace

#include "core/lang/varstore.h"
#include "core/style/ruletypes.h"

namespace {

// Special rules beyond their pattern on the screen: the plot comes to an
// end and draws them as their plain rule, while a sound one keeps its
// pattern.
class FarSpecialRuleTest : public ItemDrawTest {
 protected:
  void SetUp() override {
    ItemDrawTest::SetUp();
    const struct {
      int code;
      const char* kind;
      float pitch;
    } types[] = {{41, "CUT", 2}, {42, "WAVE", 4}};
    int i = 0;
    deftypesrecord(&doc);
    for (const auto& t : types) {
      char path[64];
      std::snprintf(path, sizeof path, "TYPES.TP%d.", ++i);
      definevarbyname(&doc, path);
      auto set = [&](const char* member, float v) {
        std::snprintf(path, sizeof path, "TYPES.TP%d.%s", i, member);
        setrealvarbyname(&doc, path, v);
      };
      set("TCODE", static_cast<float>(t.code));
      set(t.kind, t.pitch);
      set("WIDTH", 1);
      if (t.code == 41) {
        set("GENTP", 3);
        set("GAP", 2);
        set("LAND", 0);
        set("LANEND", 1);
        std::snprintf(path, sizeof path, "TYPES.TP%d.NAME$", i);
        settextvarbyname(&doc, path, "Perf");
      } else {
        set("GENTP", 7);
      }
    }
    setrealvarbyname(&doc, "TYPES.NTYPE", static_cast<float>(i));
    clearmsg();
  }
  // Ink of one line painted across a 60 x 20 raster.
  int ink(float x0, float y0, float x1, float y1, int16_t rule) {
    raster(60, 20);
    zitemtree* s = addsection(doc.rootsection, "F", 200 + ++sections_);
    additemnode(&doc, line(1, x0, y0, x1, y1, rule), s, nullptr);
    const ztransform_tag identity{0, 0, 1, 0, 0, 1};
    zenviron env;
    initenviron(&doc, s, &env);
    paintsection(&env, &filter, &identity);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    clearmsg();
    return darkpixels();
  }
  int sections_ = 0;
};

TEST_F(FarSpecialRuleTest, TheScreenPlotEndsAndDrawsThemPlain) {
  const int solid = ink(5, 10, 55, 10, 1);
  const int perforated = ink(5, 10, 55, 10, 41);
  ASSERT_GT(solid, 40);
  EXPECT_GT(perforated, 10);
  EXPECT_LT(perforated, solid * 3 / 4) << "the perforation is drawn as its cuts";
  const float nan = std::nanf("");
  const struct {
    float x0, y0, x1, y1;
    int16_t rule;
    bool plain;   // drawn solid across the raster
  } cases[] = {
      {5, 10, 1e30f, 10, 41, true}, {5, 10, 1e9f, 10, 41, true}, {5, 10, 1e9f, 10, 42, true},
      {-1e30f, 10, 1e30f, 10, 42, true}, {5, 10, nan, 10, 41, false}, {nan, nan, 55, 10, 42, false},
  };
  for (const auto& c : cases) {
    const int got = ink(c.x0, c.y0, c.x1, c.y1, c.rule);
    if (c.plain) {
      EXPECT_GE(got, solid) << c.rule << " to x " << c.x1;
    }
  }
}

}  // namespace
