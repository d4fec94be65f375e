// Overlays of manufacturing documents: counter channel widths and outlines,
// die holes, rule-path end glyphs, rubber sheet counts and one-up labels.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/varstore.h"
#include "core/mfg/rulepathlayer.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "plot/mfgoverlays.h"
#include "plot/paint.h"
#include "plot/plotoptions.h"
#include "plotfixture.h"

namespace {

// Checks manufacturing overlays in two ways: helpers that return widths, radii, centres and sizes
// are compared with hand-worked numbers, and drawing calls are judged by the pixels they leave on
// a small raster. Drawing tests share the fixture's document, view and filter, and follow one
// order: raster, build sections and their environment, paint, flush, then read pixels. Process
// variables reach the code under test through the document, so they are set before the call that
// uses them.
const ztransform_tag identity{0, 0, 1, 0, 0, 1};

class MfgOverlayTest : public PlotTest {
 protected:
  // Each dotted prefix is defined before the full name, so "RUBS.S1.NSHEET" first defines "RUBS."
  // and then "RUBS.S1.". Repeated calls with one name are normal here, as the loops below do it.
  // The closing clearmsg drops any code these calls leave, so a later msgok reflects only the code
  // under test.
  void setvar(const std::string& name, float v) {
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
      definevarbyname(&doc, name.substr(0, dot + 1).c_str());
    definevarbyname(&doc, name.c_str());
    setrealvarbyname(&doc, name.c_str(), v);
    clearmsg();
  }
  // A 100 x 100 raster with a horizontal channel of the rule across it at
  // y = 50, painted with counter channels as outlines.
  void paintchannel(int16_t rule) {
    raster(100, 100);
    zitemtree* s = addsection(doc.rootsection, "CH", 10);
    additemnode(&doc, line(1, 10, 50, 50, 50, rule), s, nullptr);
    // This line starts at (50, 50), where the first ends, so the two form one chain from x = 10 to
    // x = 90.
    additemnode(&doc, line(2, 50, 50, 90, 50, rule), s, nullptr);
    zenviron env;
    // The environment is taken from the section just added, so a second call in one test paints
    // its own channel although the earlier section is still in the document.
    initenviron(&doc, s, &env);
    view.plot.options.counteroutline = 1;
    paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
                 false);
    flushpolyline();
  }
  // Rows count down from the top while y counts up, so on a raster 100 high y = 58 is row 42. Dark
  // pixels add as 0 or 1.
  int darkrow(int32_t y) const {
    int n = 0;
    for (int32_t x = 0; x < dc->width(); ++x) n += dark(x, y);
    return n;
  }
};

TEST_F(MfgOverlayTest, ChannelWidthsComeFromTheProcessVariablesWithoutTheCounterPlateSet) {
  setvar("BAS1", 2.0f);
  setvar("DEP1", 1.0f);
  setvar("TAP1", 45.0f);
  setvar("TW3", 0.7f);
  // Starting at -1 shows that the call writes its result. The expected 4 agrees with BAS1 + 2 ·
  // DEP1 · tan(TAP1) = 2 + 2 · 1 · 1.
  float w = -1;
  counterwidth(&doc, 1, &w);
  EXPECT_NEAR(w, 4.0f, 1e-5f);
  // w still holds 4 here, so the 0 expected next proves that a channel without variables
  // overwrites the output instead of leaving it alone.
  counterwidth(&doc, 10, &w);
  EXPECT_EQ(w, 0.0f) << "channel 10 has none of its variables";
  EXPECT_TRUE(msgok()) << code();
  float half[10];
  // Entry i belongs to rule type 100 + i, and the second argument scales every width: 4 · 2 = 8
  // for type 100 and 0.7 · 2 = 1.4 for type 102.
  counterhalfwidths(&doc, 2.0f, half);
  EXPECT_NEAR(half[0], 8.0f, 1e-5f) << "rule type 100: channel 1 times the scale";
  EXPECT_NEAR(half[2], 1.4f, 1e-5f) << "rule type 102: TW3";
  for (int i : {1, 3, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(half[i], 0.0f) << 100 + i;
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(MfgOverlayTest, ChannelWidthsOfACounterPlateSet) {
  setvar("CNTP.MAXCD", 0.3f);
  setvar("CRECHD", 0.5f);
  setvar("CHWWG", 3.0f);
  setvar("CHWXG", 2.0f);
  setvar("CHAMFD", 1.0f);
  setvar("CHGT", 1.0f);
  setvar("CNTP.TAP", 90.0f);
  setvar("CNTP.TAC", 90.0f);
  float half[10];
  // With scale 1 the entries show the variables directly: 3 matches CHWWG and 2 matches CHWXG.
  // Entry 3 takes half the 90 degree taper, so tan(45) · 2 · 1 = 2.
  counterhalfwidths(&doc, 1.0f, half);
  EXPECT_NEAR(half[0], 3.0f, 1e-5f);
  EXPECT_NEAR(half[1], 2.0f, 1e-5f);
  EXPECT_EQ(half[2], 0.0f);
  EXPECT_NEAR(half[3], 2.0f, 1e-5f) << "tan(45) 2 CHGT";
  EXPECT_NEAR(half[4], 0.3f, 1e-5f) << "limited by CNTP.MAXCD";
  EXPECT_NEAR(half[5], 3.0f, 1e-5f);
  EXPECT_EQ(half[7], 0.0f);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(MfgOverlayTest, AChannelOfNoWidthPlotsItsLinesAWideOneItsOutline) {
  // BAS1 alone gives channel 1 a width of 8, so for rule type 100 the outline runs 8 units either
  // side of y = 50, on rows 42 and 58.
  setvar("BAS1", 8.0f);
  paintchannel(107);
  ASSERT_TRUE(msgok()) << code();
  EXPECT_GT(darkrow(50), 60) << "rule type 107 has half width 0";
  EXPECT_EQ(darkrow(42) + darkrow(58), 0);

  paintchannel(100);
  ASSERT_TRUE(msgok()) << code();
  // The round ends cross the centre line near x = 10 - 8 = 2 and x = 90 + 8 = 98. That gives a few
  // dark pixels, while a drawn centre line would give about 80.
  EXPECT_EQ(darkrow(50) > 0 && darkrow(50) < 10, true) << "only the round ends cross the centre line";
  EXPECT_GT(darkrow(42), 60);
  EXPECT_GT(darkrow(58), 60);
}

TEST_F(MfgOverlayTest, DieHolesTakeTheirRadiusAndCentres) {
  // With the variable undefined the radius falls back to 152.4. A value as small as 0.05 is passed
  // over in the same way, while 6 is taken as it stands.
  EXPECT_EQ(dieholeradius(&doc), 152.4f);
  setvar("DPRS.WASEFR", 0.05f);
  EXPECT_EQ(dieholeradius(&doc), 152.4f);
  setvar("DPRS.WASEFR", 6.0f);
  EXPECT_EQ(dieholeradius(&doc), 6.0f);
  // A closed square, an open chain and a line of rule type 18.
  zitem* lines = nullptr;
  const float sq[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  for (int i = 0; i < 4; ++i) appenditem(&lines, line(0, sq[i][0], sq[i][1], sq[i + 1][0], sq[i + 1][1]));
  appenditem(&lines, line(0, 50, 0, 60, 0));
  appenditem(&lines, line(0, 60, 0, 60, 5));
  appenditem(&lines, line(0, 80, 0, 80, 10, 18));
  zcoord_tag centres[4];
  // Only the closed square yields a centre, the middle of its 0 to 10 sides. The array has room
  // for four, so a centre wrongly taken from the open chain or the type 18 line would show in the
  // count.
  ASSERT_EQ(dieholecentres(lines, centres, 4), 1);
  EXPECT_NEAR(centres[0].x, 5, 1e-4);
  EXPECT_NEAR(centres[0].y, 5, 1e-4);
  // These lines were never added to the document, so the test has to free the list itself.
  idelitemlist_impl(&lines);
  EXPECT_TRUE(msgok()) << code();
}

TEST_F(MfgOverlayTest, AFilledAreaTakesItsColour) {
  raster(40, 40);
  zitem* square = nullptr;
  const float sq[5][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
  for (int i = 0; i < 4; ++i) appenditem(&square, line(0, sq[i][0], sq[i][1], sq[i + 1][0], sq[i + 1][1]));
  fillpolygons(&view, viewchannel(&view), kDieHoleColour, square);
  // The screen dithers RGB fills: a 4 x 4 cell averages to the colour.
  int r = 0, g = 0, b = 0;
  // The cell from 16 to 19 lies well inside the square, clear of its edges at 10 and 30. Its 16
  // pixels are summed per colour component and divided by 16.
  for (int32_t y = 16; y < 20; ++y)
    for (int32_t x = 16; x < 20; ++x) {
      r += qb::redof(dc->getpixel(x, y));
      g += qb::greenof(dc->getpixel(x, y));
      b += qb::blueof(dc->getpixel(x, y));
    }
  EXPECT_NEAR(r / 16, 255, 16);
  EXPECT_NEAR(g / 16, 220, 16);
  EXPECT_NEAR(b / 16, 192, 16);
  EXPECT_EQ(dc->getpixel(5, 5), qb::rgbcolor(255, 255, 255));
  idelitemlist_impl(&square);
}

TEST_F(MfgOverlayTest, TheStartKiteIsScaledToScreenPixelsAndTurned) {
  zcoord_tag q[4];
  // At angle 0 the corners are plain offsets from the given point: the point itself, (0.87,
  // -0.87), the tip at (3.19, 0) and (0.87, 0.87).
  endglyphpoints({10, 10}, 0.0f, kPathStartGlyph, q);
  const float want[4][2] = {{10, 10}, {10.87f, 9.13f}, {13.19f, 10}, {10.87f, 10.87f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(q[i].x, want[i][0], 1e-4) << i;
    EXPECT_NEAR(q[i].y, want[i][1], 1e-4) << i;
  }
  // A quarter turn in radians carries the tip from (3.19, 0) to (0, 3.19), which fixes the sense
  // of rotation as anticlockwise.
  endglyphpoints({0, 0}, 1.5707964f, kPathStartGlyph, q);
  EXPECT_NEAR(q[2].x, 0.0f, 1e-4);
  EXPECT_NEAR(q[2].y, 3.19f, 1e-4) << "the tip points along the direction";
  EXPECT_EQ(kPathStartColour, qb::rgbcolor(0, 191, 0));
}

TEST_F(MfgOverlayTest, RubberSheetCountsShowOnlyAboveOne) {
  zitemtree* layout = addsection(doc.rootsection, "RLAYOUT", 10);
  // The S1 in the section's name ties it to the variable RUBS.S1.NSHEET set in the loop.
  zitemtree* sheet = addsection(layout, "S1RT0", 11);
  additemnode(&doc, line(12, 10, 10, 90, 90), sheet, nullptr);
  view.plot.options.rubbertextsize = 40.0f;
  for (const auto& [count, drawn] : {std::pair{1.0f, false}, std::pair{3.0f, true}}) {
    raster(100, 100);
    setvar("RUBS.S1.NSHEET", count);
    // Only the counts are drawn by this call, not the sheet's own diagonal line, so any dark pixel
    // belongs to a label and a count of 1 must leave the raster blank.
    drawrubbersheetcounts(&doc, &view, viewchannel(&view), &identity, &view.plot.options);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(darkpixels() > 0, drawn) << count;
  }
}

TEST_F(MfgOverlayTest, OneUpLabelsStayInsideTheWindowAndReadableOnTheScreen) {
  // A wide one-up of few letters: the height is eased, then kept within the
  // label size; a narrow one on the screen never goes below 3.19.
  EXPECT_NEAR(oneuplabelsize(100, 4, 0.7f, 0, 2000, 0, 1, false), 100 / 5.0f / 0.7f, 1e-3);
  EXPECT_NEAR(oneuplabelsize(100, 4, 0.7f, 0, 100, 0, 1, false), 0.4f * 100 / 5 / 0.7f + 0.6f * 1.6f, 1e-3);
  EXPECT_NEAR(oneuplabelsize(100, 4, 0.7f, 0, 2000, 5, 2, false), 10.0f, 1e-3);
  // Ten letters in a width of 2 would give only 2 / 11 / 0.7 = 0.26, so the screen minimum of 3.19
  // takes over.
  EXPECT_NEAR(oneuplabelsize(2, 10, 0.7f, 0, 1000, 0, 1, true), 3.19f, 1e-5);

  zplotoptions options{};
  options.labelmode = 1;
  zitem* ref = newsectionitem();
  zsectionitem* s = assection(ref);
  s->include = 1;
  std::strcpy(s->u.filename, "CARTON.QRD");
  // The extent is 60 wide in a window of 100: from x = 20 it ends at 80 and fits, from x = 70 it
  // ends at 130 and the label is dropped.
  for (const auto& [x0, drawn] : {std::pair{20.0f, true}, std::pair{70.0f, false}}) {
    raster(100, 100);
    zoutdevice* ch = viewchannel(&view);
    s->extent = {x0, x0 + 60, 40, 60};
    drawoneuplabel(&doc, ch, nullptr, nullptr, &options, ref, &ch->extent);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(darkpixels() > 0, drawn) << x0;
  }
  // The reference item stays outside the document throughout, so it is deleted here.
  ideleteitem_impl(&ref);
}

// A one-up whose design is at hand is labelled over what of the design
// passes the filter, placed by its reference; nothing passing, no label.
TEST_F(MfgOverlayTest, OneUpLabelsCoverTheFilteredDesign) {
  zdoc_tag* design = addembeddoc(&doc, "TRAY.QRD");
  design->loaded = 1;
  design->rootsection = newnamedtreenode("");
  initenviron(design, design->rootsection, &design->workenv);
  // The design holds one line spanning 60 by 20, in a section of class 5. That class decides
  // whether the filter below lets it through.
  additemnode(design, line(100, 0, 0, 60, 20), addsection(design->rootsection, "BODY", 101, 5), nullptr);
  zplotoptions options{};
  options.labelmode = 1;
  zitem* ref = newsectionitem();
  zsectionitem* s = assection(ref);
  s->include = 1;
  std::strcpy(s->u.filename, "TRAY.QRD");
  s->extent = {500, 560, 500, 520};  // stale: outside the window
  // The placement moves the design by (20, 40), so it covers x 20 to 80 and y 40 to 60, inside the
  // window. A label can therefore appear only if the extent is worked out from the design rather
  // than read from the reference.
  s->placement = ztransform_tag{20, 40, 1, 0, 0, 1};
  zseldata other{};
  iinitseldata_impl(&other);
  // Classes 6 to 9 leave out the design's class 5, so under this filter nothing remains to label.
  appendselrange(&other, SELK_CLASSES, 6, 9);
  // The loop's filter hides the fixture's member of the same name. A null filter lets the whole
  // design pass.
  for (const auto& [filter, drawn] : {std::pair{static_cast<zseldata*>(nullptr), true}, std::pair{&other, false}}) {
    raster(100, 100);
    zoutdevice* ch = viewchannel(&view);
    drawoneuplabel(&doc, ch, filter, nullptr, &options, ref, &ch->extent);
    flushpolyline();
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(darkpixels() > 0, drawn) << (filter != nullptr);
  }
  idelseldata_impl(&other);
  ideleteitem_impl(&ref);
}

}  // namespace

namespace {

TEST_F(MfgOverlayTest, APaintMarksTheEndsOfEachRulePath) {
  raster(100, 100);
  zitemtree* rulepath = addsection(doc.rootsection, "RULEPATH", 10);
  zitemtree* rule = addsection(rulepath, "RULE", 11);
  zitemtree* path = addsection(rule, "P1", 12, kRulePathClass);
  additemnode(&doc, line(13, 20, 50, 80, 50), path, nullptr);
  // A lead hole's group beside the path is no path: its circle gets no marks.
  zlineitem* hole = static_cast<zlineitem*>(line(100, 53, 20, 53, 20));
  // The line becomes a circle of radius 3 about (50, 20), which lies between the two x bands
  // counted below, so marks on it would count as elsewhere.
  circlegeomline(&hole->geom, 50, 20, 3);
  additemnode(&doc, hole, addsection(rule, "G14", 14), nullptr);
  // The marks alone: the path's section is not part of the painted one.
  zitemtree* empty = addsection(doc.rootsection, "OTHER", 20);
  zenviron env;
  initenviron(&doc, empty, &env);
  view.plot.options.rulepathends = 1;
  paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
               false);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  int nearstart = 0, nearend = 0, elsewhere = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      if (!dark(x, y)) continue;
      // The path runs from x = 20 to x = 80. Each band reaches from 3 units to one side of an end
      // to 5 on the other, enough for a mark 3.19 long.
      if (x >= 17 && x <= 25) ++nearstart;
      else if (x >= 75 && x <= 83) ++nearend;
      else ++elsewhere;
    }
  EXPECT_GT(nearstart, 0);
  EXPECT_GT(nearend, 0);
  EXPECT_EQ(elsewhere, 0);
  // The view's item numbers are the layers it shows: RULEPATH left out of
  // them, its ends are not marked.
  raster(100, 100);
  // RULEPATH is item 10, so a selection of item 20 alone keeps the painted section but not the
  // rule path layer.
  appendselrange(&filter, SELK_ITEMS, 20, 20);
  paintsection(&view, viewchannel(&view), env, &filter, false, nullptr, &identity, nullptr, &view.plot.options,
               false);
  flushpolyline();
  ASSERT_TRUE(msgok()) << code();
  EXPECT_EQ(darkpixels(), 0);
  // A section below the view's level drawn again (an echo) shows the marks
  // only while the view's item numbers keep the layer.
  zitemtree* inner = addsection(empty, "IN", 21);
  // This line covers x 40 to 60, away from both ends of the path, so its ink cannot be taken for
  // marks in the count below.
  additemnode(&doc, line(22, 40, 80, 60, 80), inner, nullptr);
  zenviron below;
  initenviron(&doc, inner, &below);
  // The redraw call is handed no transform, so the view's own is set to identity to keep
  // coordinates and pixels in step.
  view.disptrans1 = identity;
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    raster(100, 100);
    // The block is removed on every pass, so the first runs without an item selection and the
    // second holds just the one added here. It is removed again after the loop.
    removeselblock(&view.viewfilter, SELK_ITEMS);
    if (hidden) appendselrange(&view.viewfilter, SELK_ITEMS, 20, 20);
    redrawenviron(2, false, &below);
    ASSERT_TRUE(msgok()) << code();
    int marks = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x) marks += dark(x, y) && (x <= 25 || x >= 75);
    EXPECT_EQ(marks > 0, !hidden);
  }
  removeselblock(&view.viewfilter, SELK_ITEMS);
}

}  // namespace

namespace {

TEST_F(MfgOverlayTest, DamagedVariablesDrawNoNonsense) {
  // Huge values of either sign and a NaN go through the same variables as real settings. A NaN
  // compares false with everything, so a plain range test can let it slip through.
  for (const float v : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    setvar("BAS1", v);
    setvar("DPRS.WASEFR", v);
    paintchannel(100);
    EXPECT_TRUE(msgok()) << v << " " << code();
    // The radius must come out finite even though the variable behind it holds a NaN on the last
    // pass.
    const float r = dieholeradius(&doc);
    EXPECT_TRUE(std::isfinite(r)) << v;
    float w = 0;
    counterwidth(&doc, 1, &w);
    (void)w;
  }
  view.plot.options.rubbertextsize = 1e30f;
  drawrubbersheetcounts(&doc, &view, viewchannel(&view), &identity, &view.plot.options);
  EXPECT_TRUE(msgok()) << code();
}

}  // namespace
