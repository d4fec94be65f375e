// The screen driver, its palette, the stroke font and screen text, drawn on
// the in-memory raster.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "core/style/plotstyles.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/palette.h"
#include "korvid/screendraw.h"
#include "korvid/screenfonts.h"
#include "korvid/screentext.h"
#include "korvid/strokefont.h"
#include "platform/base/rasterdc.h"

using qb::colorref;
using qb::RasterDC;

namespace {

int changedpixels(const RasterDC& a, const RasterDC& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.getpixel(x, y) != b.getpixel(x, y);
  return n;
}

class ScreenDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = std::make_unique<RasterDC>(64, 64);
    blank_ = std::make_unique<RasterDC>(64, 64);
    setoutputtarget(nullptr, dc_.get());
    resetpen();
    setdash(0);  // resetpen leaves lines dashed until a dash is chosen
    resetbrushmode();
    resetcolors();
    // The marker colour follows the background, whose default depends on
    // whether a desktop is running: earlier tests may have changed that.
    setbackgroundcolorvalue(qb::rgbcolor(255, 255, 255));
  }
  void TearDown() override {
    flushdrawing();
    resetbackgroundcolor();
    setoutputtarget(nullptr, nullptr);
  }
  std::unique_ptr<RasterDC> dc_, blank_;
};

}  // namespace

TEST_F(ScreenDrawTest, DotFillsFourByFourInTheColourNumber) {
  setcolornum(31);  // 1 x 25 + 1 x 5 + 1: every level 64
  drawdot(10, 10);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool inside = x >= 8 && x <= 11 && y >= 8 && y <= 11;
      EXPECT_EQ(dc_->getpixel(x, y), inside ? qb::rgbcolor(64, 64, 64) : qb::rgbcolor(255, 255, 255))
          << x << "," << y;
    }
}

TEST_F(ScreenDrawTest, PolylineBufferJoinsContinuingSegments) {
  setcolornum(0);
  addpolysegment(5, 20, 5, 20);  // an isolated point
  flushdrawing();
  EXPECT_EQ(changedpixels(*dc_, *blank_), 1);

  // Continuing segments make one polyline: the joint is drawn, the end not.
  RasterDC before = *dc_;
  addpolysegment(10, 30, 20, 30);
  addpolysegment(20, 30, 20, 40);
  flushdrawing();
  EXPECT_EQ(changedpixels(*dc_, before), 20);
  EXPECT_EQ(dc_->getpixel(20, 30), 0u);
  EXPECT_EQ(dc_->getpixel(20, 40), qb::rgbcolor(255, 255, 255));
  // A segment that does not continue starts a new polyline.
  before = *dc_;
  addpolysegment(30, 5, 40, 5);
  addpolysegment(30, 8, 40, 8);
  flushdrawing();
  EXPECT_EQ(changedpixels(*dc_, before), 20);
}

TEST_F(ScreenDrawTest, MarkerTypesWithoutShapesDrawNothing) {
  for (int type : {0, 4, 5, 9, 28, -1}) {
    drawmarker(30, 30, type);
    EXPECT_EQ(changedpixels(*dc_, *blank_), 0) << type;
  }
  drawmarker(30, 30, 14);  // plus: 7 + 7 pixels sharing the centre
  EXPECT_EQ(changedpixels(*dc_, *blank_), 13);
  RasterDC before = *dc_;
  drawmarker(10, 10, 1);  // filled square x-2..x+2
  EXPECT_EQ(changedpixels(*dc_, before), 25);
}

TEST_F(ScreenDrawTest, ResetPenDrawsDashedUntilADashIsChosen) {
  resetpen();
  setcolornum(0);
  addpolysegment(0, 5, 24, 5);  // pattern 1: 6 on, 6 off from the origin
  flushdrawing();
  for (int x = 0; x < 24; ++x)
    EXPECT_EQ(dc_->getpixel(x, 5), (x % 12) < 6 ? 0u : qb::rgbcolor(255, 255, 255)) << x;
}

TEST_F(ScreenDrawTest, XorDrawingTwiceRestores) {
  dc_->fillrect({0, 0, 32, 64}, qb::rgbcolor(0, 0, 128));
  RasterDC before = *dc_;
  setxordrawing(1);
  for (int pass = 0; pass < 2; ++pass) {
    resetpen();
    setdash(0);
    setcolornum(124);
    setlinewidth(1.2f);  // about 4 pixels
    addpolysegment(2, 2, 50, 40);
    addpolysegment(50, 40, 10, 60);
    resetpen();
    setdash(1);
    setcolornum(60);
    addpolysegment(3, 50, 60, 50);
    flushdrawing();
    // The first pass really drew: the second has something to take back.
    if (pass == 0) {
      EXPECT_GT(changedpixels(*dc_, before), 100);
    }
  }
  setxordrawing(0);
  EXPECT_EQ(changedpixels(*dc_, before), 0);
}

TEST_F(ScreenDrawTest, DashesKeepTheirPhaseAcrossSegments) {
  // Pattern 3 (3 on, 3 off) from the origin 0: a segment starting at 4 is
  // one pixel into a gap.
  setdashorigin(0, 0);
  zdashop ops[32];
  int n = dashsegment(4, 7, 13, 7, 3, ops, 32);
  ASSERT_GE(n, 4);
  EXPECT_EQ(ops[0].kind, 0);
  EXPECT_EQ(ops[0].x, 4);
  EXPECT_EQ(ops[1].x, 6);  // rest of the gap
  EXPECT_EQ(ops[1].kind, 0);
  EXPECT_EQ(ops[2].x, 9);  // a dash
  EXPECT_EQ(ops[2].kind, 1);
  EXPECT_EQ(ops[n - 1].x, 13);
  // Steep segments run along y; the ends are ordered.
  n = dashsegment(0, 20, 1, 8, 1, ops, 32);
  ASSERT_GE(n, 2);
  EXPECT_EQ(ops[0].y, 8);
  EXPECT_EQ(ops[n - 1].y, 20);
  // Too little room: nothing.
  EXPECT_EQ(dashsegment(0, 0, 1000, 0, 3, ops, 32), 0);
}

TEST_F(ScreenDrawTest, WidthChangeWithNothingPendingWaitsForTheNextColour) {
  setcolornum(0);
  setlinewidth(2.9f);  // 10 pixels, nothing pending: the pen stays
  EXPECT_EQ(dc_->pen().width, 1);
  setcolornum(124);
  EXPECT_EQ(dc_->pen().width, 10);
}

TEST_F(ScreenDrawTest, PolygonWithOnePointFillsNothing) {
  setcolornum(0);
  beginpolygon();
  addpolysegment(5, 5, 5, 5);
  fillpolygon();
  EXPECT_EQ(changedpixels(*dc_, *blank_), 0);
  beginpolygon();
  addpolysegment(10, 10, 20, 10);
  addpolysegment(20, 10, 20, 20);
  addpolysegment(20, 20, 10, 20);
  fillpolygon();
  EXPECT_EQ(changedpixels(*dc_, *blank_), 100);
  // Back in line mode.
  RasterDC before = *dc_;
  addpolysegment(30, 30, 35, 30);
  flushdrawing();
  EXPECT_EQ(changedpixels(*dc_, before), 5);
}

TEST_F(ScreenDrawTest, ScanLinesAndPalettes) {
  const uint8_t row[6] = {10, 20, 30, 200, 100, 0};
  drawrgbscanline(3, 4, row, 2);
  EXPECT_EQ(dc_->getpixel(4, 3), qb::rgbcolor(10, 20, 30));
  EXPECT_EQ(dc_->getpixel(5, 3), qb::rgbcolor(200, 100, 0));

  colorref pal[256];
  newrgb332palette(pal);
  EXPECT_EQ(pal[255], qb::rgbcolor(224, 224, 192));
  EXPECT_EQ(pal[9], qb::rgbcolor(32, 32, 0));

  zdibsection* dib = newdibsection(3, 2, 16);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib->stride, 8);
  EXPECT_EQ(dib->masks[0], 0x7C00u);
  EXPECT_NE(dibsectionbits(dib), nullptr);
  freedibsection(dib);
  EXPECT_EQ(newdibsection(3, 2, 24), nullptr);
  zscanlineheader* h = newscanlineheader(5, 1, 8);
  EXPECT_EQ(h->size, 40u);
  EXPECT_EQ(h->clrused, 125u);
  delete h;
}

TEST_F(ScreenDrawTest, StyledLineSamples) {
  // Style 3 shorter than one period is a solid bar.
  iDrawStyledLine_impl(dc_.get(), 1, 3, 2, 10, 10, 5);
  EXPECT_EQ(changedpixels(*dc_, *blank_), 10);
  for (int x = 10; x < 15; ++x) EXPECT_EQ(dc_->getpixel(x, 9), 0u) << x;
  // Style 1 over two periods: dashes of 6 in each period of 12.
  RasterDC d(64, 64);
  iDrawStyledLine_impl(&d, 1, 1, 1, 0, 5, 24);
  for (int x = 0; x < 24; ++x)
    EXPECT_EQ(d.getpixel(x, 5), (x % 12) < 6 ? 0u : qb::rgbcolor(255, 255, 255)) << x;
}

TEST(StrokeFont, AxesAndGlyphs) {
  zcoord_tag adv, up;
  strokecharaxes(2, 0, 0, &adv, &up);
  EXPECT_FLOAT_EQ(adv.x, 2);
  EXPECT_FLOAT_EQ(adv.y, 0);
  EXPECT_FLOAT_EQ(up.x, 0);
  EXPECT_FLOAT_EQ(up.y, 2);

  zitem* list = nullptr;
  drawstrokechar(' ', 1, {0, 0}, adv, up, &list);
  EXPECT_EQ(list, nullptr);
  auto count = [](const zitem* l) {
    int n = 0;
    for (; l != nullptr; l = l->next) ++n;
    return n;
  };
  zitem* star = nullptr;
  drawstrokechar('*', 3, {0, 0}, adv, up, &star);
  drawstrokechar(7, 3, {0, 0}, adv, up, &list);
  ASSERT_GT(count(star), 0);
  ASSERT_EQ(count(list), count(star));
  // Position 3 places the cell two advances on.
  const zgeomline& g = static_cast<zlineitem*>(list)->geom;
  EXPECT_GE(g.startx, 4.0f);
  EXPECT_LE(g.startx, 6.0f);
  idelitemlist_impl(&list);
  idelitemlist_impl(&star);

  // Table layout: 95 glyphs, the seven blank ones, every entry used once.
  int withstrokes = 0;
  std::set<int> used;
  for (int c = 32; c <= 126; ++c) {
    int i = kStrokeGlyphIndex[c - 32];
    if (i == 0) {
      EXPECT_NE(std::strchr(" \\`{}|~", c), nullptr) << c;
      continue;
    }
    ++withstrokes;
    for (;; ++i) {
      ASSERT_LT(i, kStrokeTableSize);
      EXPECT_TRUE(used.insert(i).second) << c;
      if (kStrokeTable[i].w1 & 0x80) break;
    }
  }
  EXPECT_EQ(withstrokes, 88);
  EXPECT_EQ((int)used.size(), kStrokeTableSize - 1);
}

TEST(StrokeFont, ArcsBendOrRunStraightAlongTheirChord) {
  zcoord_tag adv{16, 0}, up{0, 16};
  zitem* list = nullptr;
  // From (0, 0) arc to (8, 0) starting straight up (tangent code 4): a half circle.
  const zstrokeentry half[2] = {{0x10, 0x000}, {0x10 | 0x40 | 0x80, 0x084}};
  strokeglyph(half, {0, 0}, adv, up, &list);
  ASSERT_NE(list, nullptr);
  const zgeomline& g = static_cast<zlineitem*>(list)->geom;
  EXPECT_NEAR(g.radius, 4.0f, 1e-5);
  EXPECT_NEAR(g.centrex, 4.0f, 1e-5);
  EXPECT_NEAR(g.sweep, -3.14159265f, 1e-5);  // clockwise over the top
  idelitemlist_impl(&list);
  // The same end tangent-coded (pen code 3) runs from the current point too.
  const zstrokeentry back[2] = {{0x10, 0x000}, {0x10 | 0x60 | 0x80, 0x08C}};
  strokeglyph(back, {0, 0}, adv, up, &list);
  const zgeomline& b = static_cast<zlineitem*>(list)->geom;
  EXPECT_NEAR(b.startx, 0.0f, 1e-5);
  EXPECT_NEAR(b.endx, 8.0f, 1e-5);
  EXPECT_NEAR(b.sweep, -3.14159265f, 1e-5);
  idelitemlist_impl(&list);
  // Tangent along the chord (code 0): a straight line.
  const zstrokeentry flat[2] = {{0x10, 0x000}, {0x10 | 0x40 | 0x80, 0x080}};
  strokeglyph(flat, {0, 0}, adv, up, &list);
  EXPECT_LT(static_cast<zlineitem*>(list)->geom.radius, 0);
  idelitemlist_impl(&list);
}

TEST_F(ScreenDrawTest, TextBelowOnePixelDrawsNothing) {
  zview_tag view{};
  drawtext(&view, 20, 20, 999, "A", 1, 0);
  EXPECT_EQ(changedpixels(*dc_, *blank_), 0);
  // Without a view the design font is scaled and drawn in strokes.
  drawtext(nullptr, 10, 40, 20000, "AB", 2, 0);
  EXPECT_GT(changedpixels(*dc_, *blank_), 10);
  view.screenstate = nullptr;
}

// A design text takes the colour the current view's pen map gives text
// items (a colour of 100 and above a cube colour, a smaller one a pen),
// and the screen table's text colour without a pen map.
TEST_F(ScreenDrawTest, DesignTextsTakeTheColourOfThePenMap) {
  zview_tag* const saved = getcurview();
  zview_tag view{};
  setcurview(&view);
  zplotstyle* style = nullptr;
  newstyle(&style);
  struct Case {
    int32_t colour;  // of the pen map's text entry; -1 no pen map
    int number;      // the colour number the text is drawn in
  } cases[] = {{104, 4}, {5, pencolourcode(5)}, {-1, pencolornumber(3)}};
  for (const Case& c : cases) {
    if (c.colour >= 0) {
      freestyle(&style);
      newstyle(&style);
      iaddpensel_impl(style, nullptr, 20, 1, 0, c.colour, 0);
    }
    view.viewoptions.plotstyle = c.colour >= 0 ? style : nullptr;
    dc_ = std::make_unique<RasterDC>(64, 64);
    setoutputtarget(nullptr, dc_.get());
    resetcolors();
    drawtext(nullptr, 10, 40, 20000, "AB", 2, 0);
    flushdrawing();
    std::set<colorref> inks;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (dc_->getpixel(x, y) != blank_->getpixel(x, y)) inks.insert(dc_->getpixel(x, y));
    EXPECT_EQ(inks, std::set<colorref>{cubecolorref(c.number)}) << c.colour;
  }
  view.viewoptions.plotstyle = nullptr;
  freestyle(&style);
  setcurview(saved);
}

// The font choice marks the view's screen state when it has one (the
// console's); a view without one (the desktop's) is not given one: the
// choice waits in the driver for the next text, which draws it scaled.
TEST_F(ScreenDrawTest, AFontChoiceReachesTheNextTextWithOrWithoutAScreenState) {
  zview_tag desktop{}, console{};
  viewscreenstate(&console);
  zview_tag* const saved = getcurview();
  for (zview_tag* v : {&desktop, &console}) {
    dc_ = std::make_unique<RasterDC>(64, 64);
    setoutputtarget(nullptr, dc_.get());
    setcurview(v);
    settextfont(nullptr, "NoSuchFace", 3, 0);
    EXPECT_EQ(textfontmode(v), 1);
    EXPECT_EQ(gtextfont.font.face, "NoSuchFace");
    EXPECT_EQ(gtextfont.font.weight, 700);
    EXPECT_EQ(desktop.screenstate, nullptr);
    drawtext(v, 10, 40, 20000, "AB", 2, 0);
    EXPECT_GT(changedpixels(*dc_, *blank_), 10) << (v == &desktop ? "desktop" : "console");
    EXPECT_EQ(textfontmode(v), 0);
    EXPECT_EQ(desktop.screenstate, nullptr);
  }
  setcurview(saved);
  console.screenstate = nullptr;
}

TEST(DisplayPalette, DocumentsWithoutColourTypesAndTheFifthDocument) {
  zdoc_tag docs[5];
  for (auto& d : docs) {
    std::memset(&d, 0, sizeof d);
    initdoc(&d);
  }
  zpalettebuild record;
  newpalettestart(0, nullptr, &record);
  EXPECT_EQ(record.colourcount, 125);
  EXPECT_EQ(record.colours[31], qb::rgbcolor(64, 64, 64));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(addpalettedoc(&docs[i], nullptr, &record), i);
  EXPECT_EQ(addpalettedoc(&docs[2], nullptr, &record), 2);  // already registered
  EXPECT_EQ(doccolourmap(&docs[4])->hasmap, 0);
  int changed = -1;
  zpalette* pal = buildpalette(&record, &changed);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(pal->size, 125);
  for (auto& d : docs) {
    zdoccolourmap* m = doccolourmap(&d);
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(m->hasmap, 0);
    EXPECT_EQ(m->index[1], 255);
  }
  // A rebuild adding nothing beyond the cube keeps the palette.
  zpalettebuild again;
  newpalettestart(0, nullptr, &again);
  addpalettedoc(&docs[0], nullptr, &again);
  EXPECT_EQ(buildpalette(&again, &changed), pal);
  for (auto& d : docs) {
    forgetdoccolourmap(&d);
    freedoc(&d);
  }
}

TEST(DisplayPalette, ALayoutTakesInItsDesignsAndAFreedDocumentLeavesNoMap) {
  // Only a layout (by its mode, whatever its life-cycle state) includes the
  // designs of its one-ups.
  const struct {
    int32_t mode, kind;
    uint8_t class8;
  } cases[] = {{3, 0, 1}, {3, 1, 1}, {0, 3, 0}, {5, 3, 0}};
  for (const auto& c : cases) {
    zdoc_tag d;
    std::memset(&d, 0, sizeof d);
    initdoc(&d);
    d.docmode = c.mode;
    d.dockind = c.kind;
    zpalettebuild record;
    newpalettestart(0, nullptr, &record);
    ASSERT_EQ(addpalettedoc(&d, nullptr, &record), 0);
    EXPECT_EQ(record.slots[0].class8, c.class8) << c.mode << " " << c.kind;
    // Freed, the document's map goes with it.
    doccolourmap(&d)->count = 7;
    doccolourmap(&d)->hasmap = 1;
    freedoc(&d);
    EXPECT_EQ(doccolourmap(&d)->count, 0);
    EXPECT_EQ(doccolourmap(&d)->hasmap, 0);
    forgetdoccolourmap(&d);
  }
}

TEST(ScreenFonts, SizesAreTheCurrentFontHeightAndTwenty) {
  const qb::dcfont saved = gtextfont.font;
  for (int height : {-14, 0, 22}) {
    gtextfont.font.height = height;
    float a = -1.0f, b = -1.0f;
    screenfontsizes(&a, &b);
    EXPECT_FLOAT_EQ(a, static_cast<float>(height < 0 ? -height : height));
    EXPECT_FLOAT_EQ(b, 20.0f);
  }
  gtextfont.font = saved;
  EXPECT_TRUE(msgok());
}

namespace {

// A view's screen state, and the plot it shows, go back to their pools when
// the view goes: a long session opening and closing views keeps no dead
// records. A copy of the view, or a view from before the core was ended, has
// nothing to give back.
TEST(ScreenStates, AViewGivesItsStateAndPlotBackWhenItGoes) {
  zview_tag view{};
  zscreenstate* s = viewscreenstate(&view);
  ASSERT_NE(s, nullptr);
  newoutdevice(&s->plotrecord);
  const int pooled = pooledoutdevices();
  zview_tag copy = view;
  releasescreenstate(&copy);
  EXPECT_EQ(copy.screenstate, nullptr);
  EXPECT_EQ(pooledoutdevices(), pooled);
  ASSERT_EQ(view.screenstate, s);
  releasescreenstate(&view);
  EXPECT_EQ(view.screenstate, nullptr);
  EXPECT_EQ(pooledoutdevices(), pooled + 1);
  zview_tag next{};
  EXPECT_EQ(viewscreenstate(&next), s);
  EXPECT_EQ(s->plotrecord, nullptr);
  releasescreenstate(&next);
  // A record that is no longer the pool's is left alone.
  zscreenstate stale{};
  stale.owner = &next;
  next.screenstate = &stale;
  releasescreenstate(&next);
  EXPECT_EQ(next.screenstate, nullptr);
  EXPECT_EQ(viewscreenstate(&next), s);
  releasescreenstate(&next);
}

}  // namespace
