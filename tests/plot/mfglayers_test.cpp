// Pictures of a layout's manufacturing layers on its view: the rubber
// pieces in their type colours and their element numbers, the stripping
// regions, the pieces of a split die, the blanking grid's bar numbers and
// the section paths along items.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/lang/varstore.h"
#include "core/mfg/counterholes.h"
#include "core/mfg/dieareas.h"
#include "core/mfg/loops.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/selitems.h"
#include "korvid/pathlabels.h"
#include "plot/itemdraw.h"
#include "plot/mfgoverlays.h"
#include "plot/paint.h"
#include "plot/plotoptions.h"
#include "plotfixture.h"

namespace {

// The shift comes first and the matrix after it, as the one-up placements further down show with
// {x, 0, 1, 0, 0, 1}. With no shift and a unit matrix, one model unit is one pixel on these
// rasters.
const ztransform_tag identity{0, 0, 1, 0, 0, 1};

// Fixture for pictures of the layers. A test fills the document, sets the view's options, calls
// raster() for a blank picture, paints, and then counts pixels. raster() has to come again before
// a repeated paint, or ink of the earlier one would be counted too.
class MfgLayerTest : public PlotTest {
 protected:
  // Defines the prefixes of a dotted name from the left before the name itself, keeping the dot:
  // "RUBT.R1.COLOR" defines "RUBT.", then "RUBT.R1.", then the full name, and then sets it.
  // Messages left on the way are cleared, so a later msgok() does not report them.
  void setvar(const std::string& name, float v) {
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
      definevarbyname(&doc, name.substr(0, dot + 1).c_str());
    definevarbyname(&doc, name.c_str());
    setrealvarbyname(&doc, name.c_str(), v);
    clearmsg();
  }
  // Adds four separate lines round the square from (a, a) to (b, b), numbered first to first + 3.
  // The fifth point repeats the first, which closes the outline.
  void square(zitemtree* s, float a, float b, int16_t rule = 1, int first = 1) {
    const float p[5][2] = {{a, a}, {b, a}, {b, b}, {a, b}, {a, a}};
    for (int i = 0; i < 4; ++i)
      additemnode(&doc, line(first + i, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1], rule), s, nullptr);
  }
  // The overlays alone: the painted section is an empty one.
  void paintoverlays() {
    // Looked up before it is added, because several tests paint more than once on the same
    // document and would otherwise gather sections of the same name.
    zitemtree* empty = findsection(&doc, doc.rootsection, "OTHER");
    // Drops whatever message the search left, so that msgok() after the paint speaks of what
    // follows.
    clearmsg();
    if (empty == nullptr) empty = addsection(doc.rootsection, "OTHER", 29000);
    zenviron env;
    initenviron(&doc, empty, &env);
    paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
                 false);
    // Lines still held back have to reach the raster before a test reads its pixels.
    flushpolyline();
  }
  // Counts over the whole raster. The predicate is a plain function pointer, so a lambda that
  // captures something cannot be passed.
  int pixelsof(bool (*test)(qb::colorref)) const {
    int n = 0;
    for (int32_t y = 0; y < dc->height(); ++y)
      for (int32_t x = 0; x < dc->width(); ++x) n += test(dc->getpixel(x, y));
    return n;
  }
  // Both axes run over the same half-open range: (25, 75) looks at columns and rows 25 to 74, 2500
  // pixels. Callers choose the range a few pixels inside an outline to leave its ink out.
  int darkinside(int32_t a, int32_t b) const {
    int n = 0;
    for (int32_t y = a; y < b; ++y)
      for (int32_t x = a; x < b; ++x) n += dark(x, y);
    return n;
  }
};

// Limits rather than exact values leave room for the palette's rounding. Blue must be below 80
// here and above 200 in magenta(), so no pixel passes both tests.
bool reddish(qb::colorref c) { return qb::redof(c) > 200 && qb::greenof(c) < 80 && qb::blueof(c) < 80; }
bool magenta(qb::colorref c) { return qb::redof(c) > 200 && qb::greenof(c) < 80 && qb::blueof(c) > 200; }

TEST_F(MfgLayerTest, RubberPiecesTakeTheirTypeColourAndTheHighlightedElementMagenta) {
  // The names carry the data: the type section RT1 leads to the variable RUBT.R1.COLOR, and the 1
  // after the N of R1N1 is the element number matched by the highlight below.
  zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 10);
  zitemtree* type = addsection(rubber, "RT1", 11);
  square(addsection(type, "R1N1", 12), 20, 80);
  // A piece outside the window and a child naming no type draw nothing.
  square(addsection(type, "R2N2", 13), 300, 360);
  square(addsection(addsection(rubber, "XX", 14), "R1N3", 15), 30, 40);
  // Red is the low byte of the colour value, so 255 is full red.
  setvar("RUBT.R1.COLOR", 255.0f);
  view.plot.options.rubber1 = 1;
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  // Four sides of 60 make about 240 outline pixels; the limit of 200 allows for some loss at
  // corners and in rounding.
  EXPECT_GT(pixelsof(reddish), 200);
  EXPECT_EQ(darkinside(25, 75), 0) << "only the outline is drawn";

  // Names element 1, the piece R1N1. Its colour replaces the type's instead of being added to it,
  // hence no red pixel is left.
  doc.rubberhltelmt = 1;
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(pixelsof(reddish), 0);
  EXPECT_GT(pixelsof(magenta), 200);

  // Without the option the layer is not drawn before the walk.
  view.plot.options.rubber1 = 0;
  raster(100, 100);
  paintoverlays();
  EXPECT_EQ(darkpixels(), 0);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(MfgLayerTest, RubberElementNumbersAreWrittenInsideTheirPieces) {
  zitemtree* layout = addsection(doc.rootsection, "RLAYOUT", 10);
  zitemtree* sheet = addsection(layout, "S1RT1", 11);
  square(addsection(sheet, "R1N4", 12), 20, 80);
  square(addsection(sheet, "R1N0", 13), 85, 95);  // no element number: no label
  view.plot.options.rubber2 = 1;
  // A usable text size draws the label. Zero and NaN draw none and must leave no message either.
  // NaN needs its own case because ordinary comparisons with it are false.
  for (const auto& [size, drawn] : {std::pair{40.0f, true}, std::pair{0.0f, false},
                                     std::pair{std::numeric_limits<float>::quiet_NaN(), false}}) {
    view.plot.options.rubbertextsize = size;
    raster(100, 100);
    paintoverlays();
    ASSERT_TRUE(msgok()) << code();
    // The piece's sides are at 20 and 80, outside the counted range, so ink found here can come
    // from the label alone.
    EXPECT_EQ(darkinside(25, 75) > 0, drawn) << size;
    EXPECT_EQ(darkinside(86, 94), 0) << size;
  }
}

TEST_F(MfgLayerTest, StrippingRegionsFillInTheColourOfTheirKind) {
  // Kinds 2 and 8 share one colour, while 4 and 0 have their own. The regions drawn below are of
  // kind 4.
  EXPECT_EQ(strippingcolour(2), qb::rgbcolor(191, 255, 255));
  EXPECT_EQ(strippingcolour(8), qb::rgbcolor(191, 255, 255));
  EXPECT_EQ(strippingcolour(4), qb::rgbcolor(127, 255, 127));
  EXPECT_EQ(strippingcolour(0), qb::rgbcolor(255, 159, 159));
  raster(100, 100);
  // Listed as xmin, xmax, ymin, ymax. The first region lies on the 100 x 100 raster, the second
  // starts at x = 200, beyond its right edge.
  const float in[4] = {20, 80, 20, 80}, out[4] = {200, 260, 20, 80};
  for (const float* e : {in, out}) {
    zpathlist* r = newpathnode();
    r->kind = 4;
    // makerectitems takes two corners, so the extent's values are reordered: {200, 260, 20, 80}
    // becomes (200, 20) to (260, 80).
    r->items = makerectitems(e[0], e[2], e[1], e[3], 1);
    r->extent = {e[0], e[1], e[2], e[3]};
    appendpathlist(&view.wasteregions, r);
  }
  zoutdevice* ch = viewchannel(&view);
  // One of the two regions meets the channel's extent, and the result is 1.
  EXPECT_EQ(drawstrippingregions(&doc, &view, ch, &identity, &ch->extent2), 1);
  flushpolyline();
  // Sums green minus red over 4 x 4 pixels inside the region. The full colour (127, 255, 127)
  // would give 128 a pixel, white or grey gives 0; the average must pass 80, which tolerates a
  // mixed or rounded fill.
  int g = 0;
  for (int32_t y = 40; y < 44; ++y)
    for (int32_t x = 40; x < 44; ++x) g += qb::greenof(dc->getpixel(x, y)) - qb::redof(dc->getpixel(x, y));
  EXPECT_GT(g / 16, 80) << "the green of a male stripping region";
  EXPECT_FALSE(dark(5, 5));
  freepathlist(&view.wasteregions);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(MfgLayerTest, APaintBuildsTheRegionsOfALayoutOnly) {
  view.plot.options.stripoverlay = 1;
  // A list left in the view as if by an earlier paint. Painting a design has to drop it and leave
  // the pointer null, so the test does not free it itself.
  zpathlist* stale = newpathnode();
  stale->items = makerectitems(20, 20, 80, 80, 1);
  stale->extent = {20, 80, 20, 80};
  view.wasteregions = stale;
  raster(100, 100);
  paintoverlays();
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(view.wasteregions, nullptr) << "a design has no stripping regions";
  EXPECT_EQ(darkpixels(), 0);

  // A layout's sheet without one-ups is all waste.
  doc.docmode = 3;
  addsection(doc.rootsection, "L1", 20);
  square(addsection(doc.rootsection, "SHEET", 30), 10, 90, 14);
  raster(100, 100);
  paintoverlays();
  EXPECT_TRUE(msgok()) << code();
  EXPECT_NE(view.wasteregions, nullptr);
  // The range holds 60 x 60 = 3600 pixels. More than 3000 dark ones mean a filled area, which an
  // outline could not reach.
  EXPECT_GT(darkinside(20, 80), 3000);
  freepathlist(&view.wasteregions);
}

TEST_F(MfgLayerTest, ASplitDieGivesItsPiecesAsAreas) {
  zitemtree* die = addsection(doc.rootsection, "DIE", 10);
  // A board of 100 x 50 in rule 170. The line of rule 174 added later runs from edge to edge at x
  // = 50 and parts it into two squares of 50.
  const float edge[5][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    additemnode(&doc, line(i + 1, edge[i][0], edge[i][1], edge[i + 1][0], edge[i + 1][1], 170), die, nullptr);
  // A pointer that is not null and is never followed: it shows that diesareas resets the result
  // even when it finds no pieces and returns 0.
  zholesec* areas = reinterpret_cast<zholesec*>(1);
  EXPECT_EQ(diesareas(&doc, &areas), 0) << "an unsplit board";
  EXPECT_EQ(areas, nullptr);
  additemnode(&doc, line(5, 50, 0, 50, 50, 174), die, nullptr);
  ASSERT_EQ(diesareas(&doc, &areas), 2);
  ASSERT_EQ(countloops(areas), 2);
  // Sizes are compared rather than positions, so the order in which the two pieces are listed does
  // not matter.
  for (const zholesec* a = areas; a != nullptr; a = a->next) {
    zsize_tag e{};
    itemlistextent(a->items, &e);
    EXPECT_NEAR(e.xmax - e.xmin, 50, 1e-3);
    EXPECT_NEAR(e.ymax - e.ymin, 50, 1e-3);
  }
  CleanUpHoleSecStruct_impl(&areas);
  // Null for both the document and the result is accepted and gives 0 without a message.
  EXPECT_EQ(diesareas(nullptr, nullptr), 0);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(MfgLayerTest, BlankingGridPiecesShowTheirNumbers) {
  zitemtree* grid = addsection(addsection(doc.rootsection, "BLKFRAME", 10), "GRID", 11);
  zitemtree* piece = addsection(grid, "N7", 12);
  square(piece, 10, 90);
  view.plot.blkgridsize = 40;
  // The number is shown with the option on and a name of N and digits. Switching the option off,
  // or a name such as NX without a number, leaves the piece unlabelled.
  for (const auto& [on, name, drawn] : {std::tuple{1, "N7", true}, std::tuple{0, "N7", false},
                                        std::tuple{1, "NX", false}}) {
    // The name is a field of ten characters filled up with blanks, so it is blanked first and the
    // two letters are copied without a terminating zero.
    std::memset(piece->header->name, ' ', 10);
    std::memcpy(piece->header->name, name, 2);
    view.plot.options.blankinggrid = static_cast<uint8_t>(on);
    raster(100, 100);
    paintoverlays();
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(darkinside(12, 88) > 0, drawn) << on << name;
  }
}

TEST_F(MfgLayerTest, SectionPathsRunAlongItemsLongEnoughToCarryThem) {
  zcoord_tag p{}, t{};
  // Control points of a symmetric arch. At 0.5 the weights are 1, 3, 3, 1 over 8: x = (30 + 10) /
  // 8 = 5 and y = (30 + 30) / 8 = 7.5, with a level tangent. At 0 the tangent is three times the
  // first leg, (0, 30), so it is not scaled to unit length.
  const zcoord_tag b[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  bezierpointat(0.5f, b, &p, &t);
  EXPECT_NEAR(p.x, 5, 1e-5);
  EXPECT_NEAR(p.y, 7.5f, 1e-5);
  EXPECT_NEAR(t.y, 0, 1e-5);
  EXPECT_GT(t.x, 0);
  bezierpointat(0.0f, b, &p, &t);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_NEAR(t.y, 30, 1e-4);

  zplotoptions options{};
  options.pathlabels = 1;
  options.fullpath = 1;  // without full paths the labels are item numbers
  // A long line leftwards (the label turned upright), a short one.
  for (const auto& [x0, drawn] : {std::pair{90.0f, true}, std::pair{51.0f, false}}) {
    raster(100, 100);
    zitem* it = line(1, x0, 50, 50, 50);
    drawdecorations(&view, viewchannel(&view), &options, it, "BOX:LID", 7, 1);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    // Rows 49 to 51 hold the line itself and are skipped; ink elsewhere belongs to the label.
    int off = 0;
    for (int32_t y = 0; y < 100; ++y)
      if (y < 49 || y > 51)
        for (int32_t x = 0; x < 100; ++x) off += dark(x, y);
    EXPECT_EQ(off > 0, drawn) << x0;
    ideleteitem_impl(&it);
  }
  // Damaged geometry draws nothing.
  raster(100, 100);
  zitem* bad = line(1, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0);
  drawpathlabel(viewchannel(&view), bad, "A", 1);
  flushpolyline();
  EXPECT_EQ(darkpixels(), 0);
  ideleteitem_impl(&bad);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

TEST_F(MfgLayerTest, DieHolesOfASplitDieStayInsideTheirPiece) {
  doc.docmode = 3;
  // Gives the holes a radius of 10, so the circle about x = 46 would reach x = 56, 6 past the
  // split at 50.
  setvar("DPRS.WASEFR", 10.0f);
  zitemtree* die = addsection(doc.rootsection, "DIE", 10);
  const float edge[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    additemnode(&doc, line(i + 1, edge[i][0], edge[i][1], edge[i + 1][0], edge[i + 1][1], 170), die, nullptr);
  additemnode(&doc, line(5, 50, 0, 50, 60, 174), die, nullptr);
  additemnode(&doc, line(1, 0, 0, 100, 60, 1), addsection(die, "FIXED", 20), nullptr);
  // A hole group whose centre (46, 30) lies in the left piece, 4 from the
  // split: its circle is cut at the split.
  square(addsection(die, "RHOLE", 30), 44, 48);
  view.plot.options.dieoverlay = 1;
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  int left = 0, right = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const qb::colorref c = dc->getpixel(x, y);
      // White and other pixels with blue above 230 do not count as ink of a hole.
      if (c == qb::rgbcolor(255, 255, 255) || qb::blueof(c) > 230) continue;
      (x < 50 ? left : right) += 1;
    }
  // A full disc of radius 10 covers about 314 pixels. Some 79 of them would lie beyond the split,
  // which leaves about 235 on the left.
  EXPECT_GT(left, 150);
  EXPECT_LE(right, 4) << "the circle reaches 6 beyond the split but stays in its piece";

  // The hole groups of code 85 of the view's blanking overlay are holes too.
  auto* o = new zblankoverlay{};
  o->ngroups = 1;
  o->groups = new zblankgroup[1]{};
  // The extent runs from 73 to 77 and from 28 to 32, so the centre is (75, 30). A radius of 10
  // then spans x = 65 to 85, well clear of the split, and the group needs no items of its own.
  o->groups[0] = {85, 0, {73, 77, 28, 32}, nullptr};
  view.plot.blanking = o;
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  right = 0;
  // Starts at column 55 to keep clear of the split and of the first hole's edge there.
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 55; x < 100; ++x) right += dark(x, y);
  EXPECT_GT(right, 150);
  freeblankoverlay(&view.plot.blanking);
}

// A plot of named items shows the die holes among those items only.
TEST_F(MfgLayerTest, APlotOfNamedItemsShowsTheDieHolesAmongThem) {
  doc.docmode = 3;
  setvar("DPRS.WASEFR", 10.0f);
  zitemtree* die = addsection(doc.rootsection, "DIE", 10);
  const float edge[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    additemnode(&doc, line(i + 1, edge[i][0], edge[i][1], edge[i + 1][0], edge[i + 1][1], 170), die, nullptr);
  additemnode(&doc, line(5, 50, 0, 50, 60, 174), die, nullptr);
  additemnode(&doc, line(1, 0, 0, 100, 60, 1), addsection(die, "FIXED", 20), nullptr);
  // Hole groups about (25, 30) in the left piece and (75, 30) in the right.
  zitemtree* rhole = addsection(die, "RHOLE", 30);
  int number = 1;
  for (float cx : {25.0f, 75.0f}) {
    const float p[5][2] = {{cx - 2, 28}, {cx + 2, 28}, {cx + 2, 32}, {cx - 2, 32}, {cx - 2, 28}};
    for (int i = 0; i < 4; ++i)
      additemnode(&doc, line(number++, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1], 1), rhole, nullptr);
  }
  zitemtree* other = addsection(doc.rootsection, "OTHER", 29000);
  // The walk draws both items: the first keeps clear of the holes' rows.
  additemnode(&doc, line(1, 5, 2, 40, 4, 1), other, nullptr);
  // The middle of this line is (75, 30), the centre of the right hole. Naming this item therefore
  // picks that hole, while the first line passes more than 20 below the centre of the left one.
  additemnode(&doc, line(2, 60, 20, 90, 40, 1), other, nullptr);
  view.plot.options.dieoverlay = 1;
  zenviron env;
  initenviron(&doc, other, &env);
  // A null list stands for the whole section; otherwise the paint is limited to the items named.
  auto holes = [&](zselitemref* items) {
    raster(100, 100);
    paintsection(&view, viewchannel(&view), env, &filter, true, items, &identity, nullptr, &view.plot.options,
                 false);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    int left = 0, right = 0;
    // Rows 0 to 9 and 90 to 99 are left out because the first line, at y = 2 to 4, would add ink
    // to the left count.
    for (int32_t y = 10; y < 90; ++y)
      for (int32_t x = 0; x < 100; ++x) {
        const qb::colorref c = dc->getpixel(x, y);
        if (c == qb::rgbcolor(255, 255, 255) || qb::blueof(c) > 230) continue;
        (x < 50 ? left : right) += 1;
      }
    return std::pair<int, int>{left, right};
  };
  const auto all = holes(nullptr);
  EXPECT_GT(all.first, 150);
  EXPECT_GT(all.second, 150);
  const auto named = holes(makeselitemref(&env, 2));
  EXPECT_LE(named.first, 4) << "no hole outside the named item";
  // The named line itself is about 36 long and cannot reach 150 pixels, so the hole must be there
  // as well.
  EXPECT_GT(named.second, 150);
}

}  // namespace

namespace {

TEST_F(MfgLayerTest, DamagedLayersDrawNothingWrong) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  zitemtree* type = addsection(addsection(doc.rootsection, "RUBBER", 10), "RT1", 11);
  zitemtree* piece = addsection(type, "R1N1", 12);
  // One side ends at NaN and the next spans from 1e30 to -1e30: damaged geometry has to be passed
  // over without an error message.
  additemnode(&doc, line(1, 20, 20, nan, 80), piece, nullptr);
  additemnode(&doc, line(2, 1e30f, 20, 80, -1e30f), piece, nullptr);
  square(addsection(addsection(addsection(doc.rootsection, "BLKFRAME", 20), "GRID", 21), "N1", 22), 10, 90);
  view.plot.options.rubber1 = view.plot.options.rubber2 = view.plot.options.blankinggrid = 1;
  // The same huge, negative or NaN value serves as the text size of the rubber labels and of the
  // grid's numbers.
  for (const float size : {1e30f, -5.0f, nan}) {
    view.plot.options.rubbertextsize = size;
    view.plot.blkgridsize = size;
    raster(100, 100);
    paintoverlays();
    EXPECT_TRUE(msgok()) << size << " " << code();
  }
  zplotoptions options{};
  options.pathlabels = 1;
  // Lines of near endless length in both directions: placing their labels must come to an end and
  // leave no message.
  for (const float x : {1e30f, -1e30f}) {
    zitem* it = line(1, 0, 50, x, 50);
    drawdecorations(&view, viewchannel(&view), &options, it, "A:B", 3, 1);
    ideleteitem_impl(&it);
  }
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

// Adds an overlay of blanking bars to the layer fixture. The tests set its crossing and detail
// flags and paint again. Bars stand evenly about 50, so raster rows running downwards do not
// change which crossing a tested point meets.
class BlankingOverlayTest : public MfgLayerTest {
 protected:
  // Runs even when an ASSERT leaves the test early. The overlay is released before the base class
  // takes down the view that holds it.
  void TearDown() override {
    freeblankoverlay(&view.plot.blanking);
    MfgLayerTest::TearDown();
  }
  // Bars at x = 20, 50, 80 and y = 20, 50, 80 (code 0), the middle ones of
  // the codes given.
  zblankoverlay* overlay(int16_t hmiddle, int16_t vmiddle) {
    auto* o = new zblankoverlay{};
    o->nhbars = o->nvbars = 3;
    o->hbars = new zblankbar[3];
    o->vbars = new zblankbar[3];
    for (int i = 0; i < 3; ++i) {
      // Gives 20, 50 and 80. Bars are 2 wide and run from 10 to 90 the other way; the extents are
      // xmin, xmax, ymin, ymax, so the two kinds have their pairs swapped.
      const float c = 20.0f + 30.0f * i;
      o->hbars[i] = {static_cast<int16_t>(i == 1 ? hmiddle : 0), 10, 90, c - 1, c + 1};
      o->vbars[i] = {static_cast<int16_t>(i == 1 ? vmiddle : 0), c - 1, c + 1, 10, 90};
    }
    // The view keeps the overlay and the caller gets the same pointer to change its flags. Storing
    // does not free an earlier overlay, so a test that calls this twice frees the first one in
    // between.
    view.plot.blanking = o;
    return o;
  }
};

TEST_F(BlankingOverlayTest, CrossingsAtTheOuterBarsOrAtAll) {
  zblankoverlay* o = overlay(0, 0);
  // A crossing is drawn when at least one of its two bars is an outer one, which leaves out just
  // the middle one at (50, 50).
  o->outercrossings = 1;
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  EXPECT_TRUE(dark(20, 20));
  EXPECT_TRUE(dark(50, 20)) << "an outer horizontal bar crosses every vertical one";
  EXPECT_FALSE(dark(50, 50)) << "two inner bars";
  EXPECT_TRUE(dark(35, 20)) << "halfway along an outer bar";

  o->allcrossings = 1;
  raster(100, 100);
  paintoverlays();
  EXPECT_TRUE(dark(50, 50));

  // Bars of code 1 have no crossings.
  freeblankoverlay(&view.plot.blanking);
  o = overlay(1, 1);
  o->allcrossings = 1;
  raster(100, 100);
  paintoverlays();
  // One bar of code 1 is enough to suppress a crossing: at (50, 20) the horizontal bar is an outer
  // one of code 0. Where two bars of code 0 meet, as at (80, 80), the crossing stays.
  EXPECT_FALSE(dark(50, 50));
  EXPECT_FALSE(dark(50, 20));
  EXPECT_TRUE(dark(80, 80));
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(BlankingOverlayTest, DetailsShowCentreLinesAndHoleGroups) {
  zblankoverlay* o = overlay(85, 0);
  o->ngroups = 2;
  o->groups = new zblankgroup[2]{};
  o->groups[0] = {2, 0, {60, 70, 60, 70}, makerectitems(60, 60, 70, 70, 1)};
  o->groups[1] = {85, 0, {30, 34, 30, 34}, nullptr};
  raster(100, 100);
  paintoverlays();
  EXPECT_EQ(darkpixels(), 0) << "no crossings and no details asked";
  o->details = 1;
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  EXPECT_TRUE(dark(30, 50)) << "the centre line of a bar of code 85";
  // The side at y = 60 is looked for at row 60 and at its mirror, row 40, so the check does not
  // depend on which way the rows run.
  EXPECT_TRUE(dark(65, 60) || dark(65, 40)) << "a hole group of code 2";
  // Leaves out the group of code 2 although details are still on.
  o->skip24 = 1;
  raster(100, 100);
  paintoverlays();
  EXPECT_FALSE(dark(65, 60) || dark(65, 40));
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace

namespace {

TEST_F(MfgLayerTest, TheWalkLeavesOutTheRubberPiecesDrawnBeforeIt) {
  zitemtree* type = addsection(addsection(doc.rootsection, "RUBBER", 10), "RT1", 11);
  square(addsection(type, "R1N1", 12), 20, 80);
  setvar("RUBT.R1.COLOR", 255.0f);
  // Tells the walk's own drawing of a piece, in black, from the overlay's, in the type's red.
  auto black = [](qb::colorref c) { return qb::redof(c) < 60 && qb::greenof(c) < 60 && qb::blueof(c) < 60; };
  for (const bool before : {false, true}) {
    view.plot.options.rubber1 = before ? 1 : 0;
    raster(100, 100);
    zenviron env;
    // The environment starts at the root here, so unlike paintoverlays() the walk reaches the
    // rubber sections and could draw them a second time.
    initenviron(&doc, doc.rootsection, &env);
    paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
                 false);
    flushpolyline();
    ASSERT_TRUE(msgok()) << code();
    int n = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x) n += black(dc->getpixel(x, y));
    EXPECT_EQ(n > 0, !before) << before;
    EXPECT_EQ(pixelsof(reddish) > 0, before) << before;
  }
}

}  // namespace

namespace {

TEST(CounterShadeTest, ShadesDepthFactorsAndLookups) {
  // At a factor of 0.5 the plain shade keeps 0.3 of the colour: 200, 100, 0 become 60, 30, 0. The
  // inverted shade of black is 0.7 of 255, rounded to 179, and a NaN factor gives white.
  EXPECT_EQ(shadecolour(qb::rgbcolor(200, 100, 0), false, 0.5f), qb::rgbcolor(60, 30, 0));
  EXPECT_EQ(shadecolour(qb::rgbcolor(0, 0, 0), true, 0.5f), qb::rgbcolor(179, 179, 179));
  EXPECT_EQ(shadecolour(qb::rgbcolor(0, 0, 0), true, std::numeric_limits<float>::quiet_NaN()),
            qb::rgbcolor(255, 255, 255));
  // Key 4 occurs twice to show which value wins. An empty table, tried last, gives 0.
  const int keys[3] = {0, 4, 4};
  const float values[3] = {1, 2, 3};
  EXPECT_EQ(depthlookup(keys, values, 3, 4), 3.0f) << "the last equal key";
  EXPECT_EQ(depthlookup(keys, values, 3, 7), 1.0f) << "else the first value";
  EXPECT_EQ(depthlookup(keys, values, 0, 0), 0.0f);
  // The expected factors follow 0.5 + 0.75 x (depth - middle) / spread, where the spread is the
  // range of the depths, raised to at least 0.4 h and held to at most h. For 0 and 2 with h = 10
  // the spread is 4 and the factors are 0.5 -/+ 0.1875. For 0 and 8 with h = 3 it is 3, and the
  // factors leave the range 0 to 1 without being clamped.
  struct {
    std::vector<float> depths;
    float h;
    std::vector<float> factors;
  } cases[] = {
      {{0, 2}, 10, {0.3125f, 0.6875f}},  // 0.4 h spreads them
      {{0, 2}, 3, {0.125f, 0.875f}},     // the range spreads them
      {{0, 8}, 3, {-0.5f, 1.5f}},        // h is the most spread
      {{1, 1}, 0, {0.5f, 0.5f}},         // no range, no height: 0.005
      {{0, std::numeric_limits<float>::quiet_NaN()}, 10, {0.5f, 0.5f}},  // a damaged depth
  };
  for (const auto& c : cases) {
    std::vector<float> f(c.depths.size());
    depthfactors(c.depths.data(), static_cast<int>(c.depths.size()), c.h, f.data());
    for (size_t i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], c.factors[i], 1e-5f) << c.h << " " << i;
  }
}

TEST_F(MfgLayerTest, CounterPlateChannelsAreShadedByTheirDepth) {
  // Draws a closed box of rule 100 from y = 30 to 70. The subtype stored in its lines selects the
  // depth: subtype 1 matches CHWST1 and takes CDEP1, 2, while subtype 0 has depth 0.
  auto channel = [&](zitemtree* s, float x0, float x1, int16_t subtype, int first) {
    const float p[5][2] = {{x0, 30}, {x1, 30}, {x1, 70}, {x0, 70}, {x0, 30}};
    for (int i = 0; i < 4; ++i) {
      zitem* l = line(first + i, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1], 100);
      asline(l)->bridgeset = subtype;
      additemnode(&doc, l, s, nullptr);
    }
  };
  zitemtree* plate = addsection(doc.rootsection, "CP1", 101, 9);
  channel(plate, 10, 40, 0, 1);
  channel(plate, 60, 90, 1, 5);
  // Not a counter-plate section: class 0.
  channel(addsection(doc.rootsection, "CP2", 102, 0), 45, 55, 0, 1);
  setvar("CHGT", 10.0f);
  setvar("CNTP.CHWST1", 1.0f);
  setvar("CNTP.CDEP1", 2.0f);
  EXPECT_EQ(hascounterlayers(&doc, &view, 9), 1);
  {
    // A layer the view does not show does not count.
    zseldata saved;
    // The view's filter is set aside while one that selects number 102 alone, the section CP2,
    // hides the counter plate.
    iinitseldata_impl(&saved);
    icopyseldata_impl(&view.viewfilter, &saved);
    zselblock* b = allocselblock();
    b->kind = SELK_ITEMS;
    b->nextblock = nullptr;
    b->nextrange = nullptr;
    b->u.i.rangefrom = b->u.i.rangeto = 102;
    view.viewfilter.blocks = b;
    EXPECT_EQ(hascounterlayers(&doc, &view, 9), 0);
    // The temporary filter is released first. The assignment then hands the saved one back to the
    // view, so saved must not be released as well.
    idelseldata_impl(&view.viewfilter);
    view.viewfilter = saved;
  }
  // Row 50 crosses the middle of the boxes, and for a grey the red channel is enough.
  const auto grey = [&](int32_t x) { return qb::redof(dc->getpixel(x, 50)); };
  // Without a counter-plate type nothing is shaded.
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(darkpixels(), 0);

  setvar("CNTP.TYPE", 1.0f);
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  // Depths 0 and 2 over a 10 high channel: factors 0.3125 and 0.6875 of
  // the (black, so inverted) style colour; the screen's palette rounds them.
  EXPECT_LT(grey(25), 255);
  EXPECT_LT(grey(75), grey(25)) << "the deeper channel is darker";
  EXPECT_GT(grey(75), 0);
  EXPECT_EQ(grey(50), 255) << "the section of class 0";
  EXPECT_EQ(grey(5), 255);

  // A section of the print item's overlay only when listed, and only where
  // it meets the channel's extent.
  raster(100, 100);
  zoutdevice* ch = viewchannel(&view);
  // Moves the channels, at x = 10 to 90, to 1010 to 1090, far off the raster.
  const ztransform_tag away{1000, 0, 1, 0, 0, 1};
  drawcounterdepths(&doc, &view, ch, &away, 0, &view.plot.options);
  flushpolyline();
  EXPECT_EQ(darkpixels(), 0);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(MfgLayerTest, EachOneUpOfALayoutIsShadedInItsPlace) {
  zdoc_tag* design = addembeddoc(&doc, "BOX.QRD");
  // The design is built in memory, so its loaded flag, root and working environment are set by
  // hand before sections are added.
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  initenviron(design, design->rootsection, &design->workenv);
  zitemtree* plate = addsection(design->rootsection, "CP1", 101, 9);
  const float p[5][2] = {{0, 40}, {20, 40}, {20, 60}, {0, 60}, {0, 40}};
  for (int i = 0; i < 4; ++i)
    additemnode(design, line(1 + i, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1], 100), plate, nullptr);
  // setvar() writes to the layout's document, whereas this variable belongs to the design; the
  // prefix again has to be defined before the name.
  definevarbyname(design, "CNTP.");
  definevarbyname(design, "CNTP.TYPE");
  setrealvarbyname(design, "CNTP.TYPE", 1.0f);
  clearmsg();
  doc.docmode = 3;
  EXPECT_EQ(hascounterlayers(&doc, &view, 9), 0) << "no one-up layer yet";
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  // The box spans x = 0 to 20 in the design, so the copies land at 10 to 30 and 60 to 80. The
  // points read below are the middle of either copy, the gap between them and the margin.
  for (const float x : {10.0f, 60.0f}) {
    const ztransform_tag shift{x, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    zitemtree* oneup = newtreenode();
    oneup->kind = TREE_INCLUDE;
    // The file name ties the placement to the embedded design added above.
    makeincludeplacement(oneup, "BOX.QRD", &shift, &doc);
    oneup->firstnum = oneup->lastnum = static_cast<int16_t>(x < 30 ? 500 : 510);
    ijointree_impl(oneup, l1);
  }
  clearmsg();
  EXPECT_EQ(hascounterlayers(&doc, &view, 9), 1);
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  EXPECT_TRUE(dark(20, 50));
  EXPECT_TRUE(dark(70, 50));
  EXPECT_FALSE(dark(45, 50));
  EXPECT_FALSE(dark(5, 50));
}

}  // namespace

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"

namespace {

TEST_F(MfgLayerTest, BridgesOfARubberPieceShowAsGapsWithoutMarks) {
  zitemtree* piece = addsection(addsection(addsection(doc.rootsection, "RUBBER", 10), "RT1", 11), "R1N1", 12);
  // The left side runs down from (20, 80): a bridge of width 6 at its middle.
  static zbridgedata rec;
  std::memset(&rec, 0, sizeof rec);
  rec.kind = 3;
  rec.style = 1;
  rec.count = 1;
  rec.width = 6;
  // Measured along the side from its start: 30 down from y = 80 is y = 50, and a width of 6 opens
  // the gap from 47 to 53.
  rec.centres[0] = 30;
  const float p[5][2] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}};
  for (int i = 0; i < 4; ++i) {
    zitem* l = line(1 + i, p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]);
    if (i == 3) setitembridges(&rec, l);
    additemnode(&doc, l, piece, nullptr);
  }
  setvar("RUBT.R1.COLOR", 255.0f);
  view.plot.options.rubber1 = 1;
  raster(100, 100);
  paintoverlays();
  ASSERT_TRUE(msgok()) << code();
  // Counts red pixels in one row, with both end columns included.
  auto redrow = [&](int32_t y, int32_t x0, int32_t x1) {
    int n = 0;
    for (int32_t x = x0; x <= x1; ++x) n += reddish(dc->getpixel(x, y));
    return n;
  };
  EXPECT_GT(redrow(35, 18, 22), 0);
  EXPECT_EQ(redrow(50, 18, 22), 0) << "the gap";
  int across = 0;
  // Looks beside the line at x = 20, in columns 10 to 16 and 24 to 30, and leaves out 17 to 23 for
  // the line's own width. The rows reach 10 to either side of the gap's middle, where a mark would
  // stand.
  for (int32_t y = 40; y <= 60; ++y) across += redrow(y, 10, 16) + redrow(y, 24, 30);
  EXPECT_EQ(across, 0) << "no bridge mark across the side";
}

}  // namespace
