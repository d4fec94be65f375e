// Section painting: the window search for sections reaching far beyond the
// window, and colour sections drawing in their print colour.
#include <cstring>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/textitems.h"
#include "core/style/bridgemarks.h"
#include "core/style/dimdraw.h"
#include "core/style/dimfields.h"
#include "core/style/dimsettings.h"
#include "core/style/doccolours.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "korvid/screendraw.h"
#include "plot/paint.h"
#include "plotfixture.h"

namespace {

const ztransform_tag identity{0, 0, 1, 0, 0, 1};

class PaintTest : public PlotTest {
 protected:
  // Paints a section holding a line inside the view and one ending `widths`
  // window widths right of it; returns the items the walk met.
  int paintreaching(float widths) {
    raster(100, 100);
    zoutdevice* ch = viewchannel(&view);
    const float w = ch->extent.xmax - ch->extent.xmin;
    zitemtree* s = addsection(doc.rootsection, "FAR", 10 + static_cast<int>(widths));
    additemnode(&doc, line(1, 10, 50, 60, 50), s, nullptr);
    const float end = ch->extent.xmax + widths * w;
    additemnode(&doc, line(2, end - 10, 50, end, 50), s, nullptr);
    zenviron env;
    initenviron(&doc, s, &env);
    idelseldata_impl(&filter);
    iinitseldata_impl(&filter);
    const int count =
        paintsection(&view, ch, env, &filter, false, nullptr, &identity, nullptr, &view.plot.options, false);
    flushpolyline();
    return count;
  }
};

TEST_F(PaintTest, OnlySectionsReachingBeyondEightWindowsAreSearchedByWindow) {
  const int near = paintreaching(7.5f);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_TRUE(dark(30, 50));
  const int far = paintreaching(9.0f);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_TRUE(dark(30, 50));
  // Drawn whole, the far line is met too; searched by window, it is not.
  EXPECT_EQ(near - far, 1);
}

TEST_F(PaintTest, AColourSectionDrawsInItsPrintColourUntilItEnds) {
  for (int n = 1; n <= 5; ++n) {
    zcolourentry e{};
    e.magenta = n == 5 ? 100.0f : 0.0f;
    e.cyan = n == 5 ? 0.0f : 100.0f;
    writecolourentry(&doc, n, &e);
  }
  raster(100, 60);
  zitemtree* top = addsection(doc.rootsection, "TOP", 1);
  zitemtree* coloured = addsection(top, "C5", 2, 1005);
  additemnode(&doc, line(1, 10, 20, 90, 20), coloured, nullptr);
  zitemtree* after = addsection(top, "PLAIN", 3);
  additemnode(&doc, line(2, 10, 40, 90, 40), after, nullptr);
  zenviron env;
  initenviron(&doc, top, &env);
  paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
               false);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  // The screen shows the print colour through its palette: magenta there,
  // the pen's own colour after the section.
  auto magenta = [&](int32_t x, int32_t y) {
    const qb::colorref c = dc->getpixel(x, y);
    return qb::redof(c) > 200 && qb::greenof(c) < 60 && qb::blueof(c) > 60;
  };
  // Rows count down from the top: y 20 is row 40, y 40 row 20.
  EXPECT_TRUE(magenta(50, 40));
  EXPECT_TRUE(dark(50, 20));
  EXPECT_FALSE(magenta(50, 20));
}

// A highlight does not clip, so it leaves out the pictures of a clip area
// (a section of code 992); a picture elsewhere is highlighted by its frame.
TEST_F(PaintTest, AHighlightLeavesOutThePicturesOfAClipArea) {
  // The highlight pen is the screen's light pen: drawn on black.
  setbackgroundcolorvalue(qb::rgbcolor(0, 0, 0));
  struct Restore {
    ~Restore() {
      resetbackgroundcolor();
      gwork->highlightdrawing = 0;
    }
  } restore;
  raster(100, 60);
  clearoutput();
  auto picture = [](float x) {
    zimageitem* im = newimage(4, 4, 24, 100, 2);
    setimagecorners(im, 20, 20);
    for (zcoord_tag& c : im->corners) c = {c.x + x, c.y + 30};
    return reinterpret_cast<zitem*>(im);
  };
  zitemtree* top = addsection(doc.rootsection, "TOP", 1);
  zitemtree* area = addsection(top, "CA", 2, 992);
  additemnode(&doc, picture(10), area, nullptr);
  zitemtree* plain = addsection(top, "PLAIN", 3);
  additemnode(&doc, picture(60), plain, nullptr);
  zenviron env;
  initenviron(&doc, top, &env);
  gwork->highlightdrawing = 1;
  paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
               false);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  const qb::colorref black = qb::rgbcolor(0, 0, 0);
  auto ink = [&](int32_t from, int32_t to) {
    int n = 0;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = from; x < to; ++x) n += dc->getpixel(x, y) != black;
    return n;
  };
  EXPECT_EQ(ink(0, 45), 0);
  EXPECT_GT(ink(50, 100), 20);
}

// A horizontal distance dimension from x1 to x2 whose dimension line runs at
// height y, its extension lines down to y - 30; arrowheads outside the
// extension lines when outside.
zdimitem* distancedim(zdoc_tag* doc, float x1, float x2, float y, int number, bool outside) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM1);
  auto* d = static_cast<zdimitem*>(item);
  d->itemnum = static_cast<uint16_t>(number);
  d->typecode = 20;
  d->pts.kind = ITEM_DIM1;
  d->pts.a = {x1, y};
  d->pts.b = {x2, y};
  d->pts.g = {x1, y - 30};
  d->pts.h = {x2, y - 30};
  d->pts.e1 = d->pts.e2 = outside ? -3.0f : (x2 - x1) / 2 - 3;
  d->value = x2 - x1;
  d->cell = ztextcell{4.0f, 0.0f, 0.0f, (x1 + x2) / 2, y + 2, 8.0f, 4.0f};
  applydimformat(doc, 'D', 0, 0, d);
  additemnode(doc, d, doc->rootsection, nullptr);
  return d;
}

TEST_F(PaintTest, EachPaintIsOneDimensionPass) {
  distancedim(&doc, 20, 60, 50, 100, false);
  int first = 0;
  for (int pass = 0; pass < 2; ++pass) {
    raster(100, 100);
    paintsection(&view, viewchannel(&view), doc.workenv, &filter, false, nullptr, &identity, nullptr,
                 &view.plot.options, false);
    flushpolyline();
    ASSERT_TRUE(msgok()) << code();
    // The extension lines stand at x 20 and 60 below the dimension line
    // (rows count down from the top: y 35 is row 65).
    EXPECT_TRUE(dark(20, 65)) << pass;
    EXPECT_TRUE(dark(60, 65)) << pass;
    if (pass == 0) first = darkpixels();
    else EXPECT_EQ(darkpixels(), first);
    // What the pass kept goes with it.
    EXPECT_EQ(doc.dimpass, nullptr);
  }
}

TEST_F(PaintTest, ChainedDimensionsMeetInADotWhenTheirHeadsAreOutside) {
  const struct {
    bool outside;
    uint16_t first, second;
  } cases[] = {{true, kMarkNoHeadP2 | kMarkDotP2, kMarkNoHeadP1}, {false, 0, 0}};
  float y = 40;
  int number = 100;
  for (const auto& c : cases) {
    zdimitem* a = distancedim(&doc, 10, 40, y, number, c.outside);
    zdimitem* b = distancedim(&doc, 40, 80, y, number + 100, c.outside);
    y += 40;
    number += 200;
    raster(100, 100);
    paintsection(&view, viewchannel(&view), doc.workenv, &filter, false, nullptr, &identity, nullptr,
                 &view.plot.options, false);
    flushpolyline();
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(a->flags, c.first) << c.outside;
    EXPECT_EQ(b->flags, c.second) << c.outside;
  }
}

// The walker alone (as a redraw of one section walks) makes its own
// dimension pass and lets it go when it returns.
TEST_F(PaintTest, AWalkOnItsOwnChainsItsDimensions) {
  zdimitem* a = distancedim(&doc, 10, 40, 40, 100, true);
  zdimitem* b = distancedim(&doc, 40, 80, 40, 200, true);
  raster(100, 100);
  drawsectionitems(&doc, &view, viewchannel(&view), &doc.workenv, &filter, nullptr, 1, &identity, nullptr, false,
                   &view.plot.options, false, 0, nullptr, false);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(a->flags, kMarkNoHeadP2 | kMarkDotP2);
  EXPECT_EQ(b->flags, kMarkNoHeadP1);
  EXPECT_EQ(doc.dimpass, nullptr);
}

TEST_F(PaintTest, TextsDrawAsStrokeText) {
  raster(120, 60);
  zitem* text = nullptr;
  newtextitem(nullptr, 0.0f, 1.0f, "HELLO", 5, zcoord_tag{10, 20}, ztextsas{20, 0, 0}, 20, &text);
  additemnode(&doc, text, doc.rootsection, nullptr);
  paintsection(&view, viewchannel(&view), doc.workenv, &filter, false, nullptr, &identity, nullptr,
               &view.plot.options, false);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  // Ink only in the band the text stands in (rows 20..40 from the bottom).
  int inside = 0, outside = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 120; ++x) (y >= 15 && y <= 42 ? inside : outside) += dark(x, y);
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}

TEST_F(PaintTest, BridgedLinesCarryTheViewsNickMarksWhileItsNickStyleIsOn) {
  // A horizontal cut with one bridge at x 50; the view's only mark style
  // draws a tick 20 units long across it.
  static zbridgedata bridge;
  std::memset(&bridge, 0, sizeof bridge);
  bridge.kind = 3;
  bridge.count = 1;
  bridge.centres[0] = 40.0f;
  bridge.width = 0.5f;
  struct Case {
    uint8_t nickstyle;
    int16_t marks;
    bool ticked;
  };
  zitemtree* top = addsection(doc.rootsection, "NICKS", 1);
  zitem* cut = line(1, 10, 50, 90, 50);
  setitembridges(&bridge, cut);
  asline(cut)->bridgekind = 3;
  additemnode(&doc, cut, top, nullptr);
  const Case cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
  for (const Case& c : cases) {
    raster(100, 100);
    view.nickmarks = znickmarking{};
    view.nickmarks.count = c.marks;
    view.nickmarks.styles[0] = zbridgemarkstyle{1e6f, 1, -10.0f, 10.0f, 0, 0, 0, {}, 0, nullptr};
    view.plot.dialogopts[kPlotOptionNickStyle] = c.nickstyle;
    zenviron env;
    initenviron(&doc, top, &env);
    paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
                 false);
    flushpolyline();
    ASSERT_TRUE(msgok()) << code();
    EXPECT_TRUE(dark(30, 50)) << int(c.nickstyle) << c.marks;
    // Rows count down from the top: y 45 is row 55.
    EXPECT_EQ(dark(50, 55), c.ticked) << int(c.nickstyle) << c.marks;
    EXPECT_EQ(dark(50, 45), c.ticked) << int(c.nickstyle) << c.marks;
  }
  view.nickmarks.count = 0;
  view.plot.dialogopts[kPlotOptionNickStyle] = 0;
}

}  // namespace

// A paint never starts on a pending failure: nothing is drawn, nothing is
// counted and the code stays for the command that left it. A paint made
// while SAVe runs marks the command as a plot for the rest of it.
TEST_F(PaintTest, APendingCodeStopsThePaintAndASaveBecomesAPlot) {
  raster(100, 100);
  zitemtree* s = addsection(doc.rootsection, "S", 1);
  additemnode(&doc, line(1, 10, 50, 90, 50), s, nullptr);
  zenviron env;
  initenviron(&doc, s, &env);
  zoutdevice* ch = viewchannel(&view);
  setmsg("UFAINC");
  EXPECT_EQ(paintsection(&view, ch, env, &filter, false, nullptr, &identity, nullptr, &view.plot.options, false), 0);
  flushpolyline();
  EXPECT_EQ(code(), "UFAINC");
  EXPECT_EQ(darkpixels(), 0);
  clearmsg();
  const int16_t saved = gwork->parsedcmd.cmdcode;
  gwork->parsedcmd.cmdcode = VERB_SAVE;
  EXPECT_GT(paintsection(&view, ch, env, &filter, false, nullptr, &identity, nullptr, &view.plot.options, false), 0);
  flushpolyline();
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_PLOT);
  gwork->parsedcmd.cmdcode = saved;
  ASSERT_TRUE(msgok()) << code();
  EXPECT_TRUE(dark(50, 50));
}

// Only a channel that asks for clipping gets a clip extent of its own; one
// whose clip flag is clear is clipped by nothing (the whole plane).
TEST_F(PaintTest, AChannelWithoutItsClipFlagIsClippedByNothing) {
  raster(100, 100);
  zitemtree* s = addsection(doc.rootsection, "S", 1);
  additemnode(&doc, line(1, 10, 50, 90, 50), s, nullptr);
  zenviron env;
  initenviron(&doc, s, &env);
  zoutdevice* ch = viewchannel(&view);
  for (const int flag : {0, 1}) {
    ch->flags[1] = static_cast<int16_t>(flag);
    idelseldata_impl(&filter);
    iinitseldata_impl(&filter);
    paintsection(&view, ch, env, &filter, false, nullptr, &identity, nullptr, &view.plot.options, false);
    flushpolyline();
    ASSERT_TRUE(msgok()) << code();
    if (flag == 0) {
      EXPECT_FLOAT_EQ(ch->extent2.xmin, -1e11f);
      EXPECT_FLOAT_EQ(ch->extent2.ymax, 1e11f);
    } else {
      EXPECT_FLOAT_EQ(ch->extent2.xmin, ch->extent.xmin);
      EXPECT_FLOAT_EQ(ch->extent2.ymax, ch->extent.ymax);
    }
  }
}

// The cursor marker stands in the working section: a plot of the section
// holding it shows the cursor, a plot of a section beside it does not.
TEST_F(PaintTest, TheCursorShowsOnlyInAPaintOfTheSectionHoldingTheWorkingOne) {
  zitemtree* beside = addsection(doc.rootsection, "BESIDE", 1);
  auto cursorink = [&](zitemtree* painted) {
    raster(100, 100);
    zenviron env;
    initenviron(&doc, painted, &env);
    idelseldata_impl(&filter);
    iinitseldata_impl(&filter);
    view.plot.options.cursormarker = 1;
    view.plot.cursormoved = 0;
    view.plot.cursor = {50, 50};
    view.plot.cursorangle = 1e10f;
    paintsection(&view, viewchannel(&view), env, &filter, true, nullptr, &identity, nullptr, &view.plot.options,
                 false);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    return darkpixels();
  };
  EXPECT_GT(cursorink(doc.rootsection), 0);
  EXPECT_EQ(cursorink(beside), 0);
}

// The decorations a view's options ask for are drawn whichever way the
// options were set: the end points of a line show as dots at its ends.
TEST_F(PaintTest, EndPointsOfTheViewsOptionsAreDrawn) {
  zitemtree* s = addsection(doc.rootsection, "S", 1);
  additemnode(&doc, line(1, 20, 50, 80, 50), s, nullptr);
  zenviron env;
  initenviron(&doc, s, &env);
  for (const uint8_t on : {0, 1}) {
    raster(100, 100);
    idelseldata_impl(&filter);
    iinitseldata_impl(&filter);
    view.plot.options.endpoints = on;
    view.plot.options.decorations = 0;
    paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
                 false);
    flushpolyline();
    ASSERT_TRUE(msgok()) << code();
    // A dot reaches two pixels beyond the line's ends, in the line's pen.
    EXPECT_EQ(dark(81, 51), on != 0) << int(on);
    EXPECT_EQ(dark(18, 48), on != 0) << int(on);
    EXPECT_TRUE(dark(20, 50));
  }
}

// With the end marker asked for, the last line or curve drawn gets a marker
// at its end, turned along its end tangent.
TEST_F(PaintTest, TheEndMarkerFollowsTheLastLineOrCurveDrawn) {
  for (const bool bezier : {false, true}) {
    SCOPED_TRACE(bezier ? "a curve" : "a line");
    zitemtree* top = addsection(doc.rootsection, bezier ? "CURVE" : "LINE", bezier ? 2 : 1);
    zitem* last = nullptr;
    if (bezier) {
      allocitem(&last, ITEM_BEZIER);
      const zcoord_tag p[4] = {{10, 20}, {40, 20}, {60, 40}, {60, 60}};
      for (int k = 0; k < 4; ++k) asbezier(last)->p[k] = p[k];
      ashdr(last)->typecode = 1;
    } else {
      last = line(1, 60, 20, 60, 60);
    }
    additemnode(&doc, last, top, nullptr);
    int drawn[2] = {};
    for (const bool marker : {false, true}) {
      raster(100, 100);
      zenviron env;
      initenviron(&doc, top, &env);
      paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
                   marker);
      flushpolyline();
      ASSERT_TRUE(msgok()) << code();
      drawn[marker ? 1 : 0] = darkpixels();
    }
    EXPECT_GT(drawn[1], drawn[0] + 4);
  }
}

// The view's nick-gap display leaves a rule's nicks open; without it, with
// all bridges shown or in a highlight the rule is drawn through them.
TEST_F(PaintTest, TheNickGapDisplayOpensTheNicksOfARule) {
  static zbridgedata nicks;
  std::memset(&nicks, 0, sizeof nicks);
  nicks.kind = 3;
  nicks.nickcount = 1;
  nicks.nickcentres[0] = 40.0f;
  nicks.nickwidth = 6.0f;
  zitemtree* top = addsection(doc.rootsection, "NICKED", 1);
  zitem* cut = line(1, 10, 50, 90, 50);
  setitembridges(&nicks, cut);
  asline(cut)->bridgekind = 3;
  additemnode(&doc, cut, top, nullptr);
  // The crease cut-return display belongs to the same bridge bits: either
  // bit cuts the search's rules at their nicks.
  struct Case {
    uint8_t nickgaps, cutreturn, allbridges, highlight;
    bool open;
  } cases[] = {{1, 0, 0, 0, true},  {0, 0, 0, 0, false}, {1, 0, 1, 0, false},
               {1, 0, 0, 1, false}, {0, 1, 0, 0, true},  {0, 1, 1, 0, false}};
  for (const Case& c : cases) {
    raster(100, 100);
    view.plot.options.bridgeopt1 = c.nickgaps;
    view.plot.options.bridgeopt2 = c.cutreturn;
    view.plot.options.allbridges = c.allbridges;
    gwork->highlightdrawing = c.highlight;
    zenviron env;
    initenviron(&doc, top, &env);
    paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
                 false);
    flushpolyline();
    gwork->highlightdrawing = 0;
    ASSERT_TRUE(msgok()) << code();
    const std::string trace = std::to_string(c.nickgaps) + std::to_string(c.cutreturn) +
                              std::to_string(c.allbridges) + std::to_string(c.highlight);
    EXPECT_TRUE(dark(20, 50)) << trace;
    EXPECT_EQ(!dark(50, 50), c.open) << trace;
  }
  view.plot.options.bridgeopt1 = 0;
  view.plot.options.bridgeopt2 = 0;
  view.plot.options.allbridges = 0;
}
