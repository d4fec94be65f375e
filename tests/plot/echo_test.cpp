// Echo of new items on a shown view, taking them off again, the repaint of
// damaged areas and the grips of extended items.
#include <algorithm>
#include <cmath>

#include "core/model/environ.h"
#include "core/model/itemrefs.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/style/rulegeom.h"
#include "korvid/echo.h"
#include "korvid/refresh.h"
#include "korvid/runcommand.h"
#include "korvid/viewdraw.h"
#include "core/graphics/highlight.h"
#include "core/style/doccolours.h"
#include "plot/echoview.h"
#include "plot/plotoptions.h"
#include "core/geom/transform.h"
#include "plotfixture.h"

namespace {

class EchoTest : public PlotTest {
 protected:
  // Taking an item off draws it in pen 0, the colour of the screen's own
  // (black) background.
  void SetUp() override {
    PlotTest::SetUp();
    setbackgroundcolorvalue(qb::rgbcolor(0, 0, 0));
  }
  void TearDown() override {
    resetbackgroundcolor();
    PlotTest::TearDown();
  }
  void show(bool shown) {
    raster(100, 60);
    gwork->devicekind = 1;
    newscreendevicefor(&view);
    viewscreenstate(&view)->wnd.shown = shown ? 1 : 0;
    icopyenviron_impl(&doc.workenv, &view.dispenv);
    clearoutput();
  }
  // Pixels other than the screen's background.
  int inked() const { return pixelsnot(backgroundcolor()); }
};

TEST_F(EchoTest, NewItemsShowOnlyOnAShownViewAndCanBeTakenOff) {
  zitem* l = line(100, 1, 5, 20, 5);
  show(false);
  echoitem(l);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(inked(), 0);
  show(true);
  echoitem(l);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_GT(inked(), 50);
  eraseenvitem(&view.workenv, l);
  EXPECT_EQ(inked(), 0);
  idelitemlist_impl(&l);
}

// The view's decorations come with an echoed line, and go with it when it
// is taken off: no dot or arrow is left behind.
TEST_F(EchoTest, ALineTakenOffTakesItsDecorationsAlong) {
  show(true);
  view.plot.decorationsshown = 1;
  view.plot.options.arrows = 1;
  view.plot.options.endpoints = 1;
  view.plot.options.midpoints = 1;
  zitem* l = line(100, 3, 5, 20, 5);
  echoitem(l);
  EXPECT_TRUE(msgok()) << code();
  const int withdecorations = inked();
  view.plot.decorationsshown = 0;
  clearoutput();
  echoitem(l);
  EXPECT_GT(withdecorations, inked());
  clearoutput();
  view.plot.decorationsshown = 1;
  echoitem(l);
  eraseenvitem(&view.workenv, l);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(inked(), 0);
  idelitemlist_impl(&l);
}

// At the view's own level an echo shows only what the view's filter lets
// through: a repaint would leave the rest out again.
TEST_F(EchoTest, NewItemsTheViewFiltersOutAreNotShown) {
  zitem* l = line(100, 1, 5, 20, 5);
  show(true);
  view.viewfilter.kindflags[0] = 0;  // no straight lines
  echoitem(l);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(inked(), 0);
  view.viewfilter.kindflags[0] = 1;
  echoitem(l);
  EXPECT_GT(inked(), 50);
  idelitemlist_impl(&l);
}

TEST_F(EchoTest, EmptyDamageOnlyClearsTheFlag) {
  show(true);
  addline(doc.rootsection, 100, 1, 5, 20, 5);
  gwork->refreshopen = 1;
  gwork->refresharea = zsize_tag{1e30f, -1e30f, 1e30f, -1e30f};
  repaintdamaged();
  EXPECT_EQ(gwork->refreshopen, 0);
  EXPECT_EQ(inked(), 0);
  // Damage over the line repaints it.
  gwork->refreshopen = 1;
  gwork->refresharea = zsize_tag{0, 10, 0, 10};
  repaintdamaged();
  EXPECT_EQ(gwork->refreshopen, 0);
  EXPECT_GT(inked(), 10);
}

TEST_F(EchoTest, DamageSnapsToWholePixelsInsideTheView) {
  const zdamagerect left = snapdamage(zsize_tag{0, 2.9f, 0, 2.9f}, 100, 60, 3);
  EXPECT_EQ(left.left, 0);
  EXPECT_EQ(left.bottom, 60);
  EXPECT_GE(left.right, 11);
  const zdamagerect mid = snapdamage(zsize_tag{5.8f, 8.7f, 5.8f, 8.7f}, 100, 60, 0);
  EXPECT_EQ(mid.left, 19);
  EXPECT_EQ(mid.right, 31);
  EXPECT_LE(mid.extent.xmin, 5.8f);
  EXPECT_GE(mid.extent.xmax, 8.7f);
}

TEST_F(EchoTest, ArcGripsHaveAnApexJoinedToTheEndsOnlyBelow162Degrees) {
  auto grips = [](float degrees) {
    const float sweep = degrees * static_cast<float>(M_PI) / 180;
    zgeomline g{};
    g.radius = 10;
    g.sweep = sweep;
    g.startx = 10;
    g.endx = 10 * std::cos(sweep);
    g.endy = 10 * std::sin(sweep);
    g.length = 10 * sweep;
    zcoord_tag p[9];
    int k[9];
    const int n = extendlinegrips(g, p, k);
    return k[n - 1] == 15 ? n : -n;
  };
  EXPECT_EQ(grips(150), 9);
  EXPECT_EQ(grips(170), -8);
  // Drawn, the apex is joined to both ends: a quarter arc from (10, 0) to
  // (0, 10) has its apex at (10, 10), on the line x = 10 above its start.
  show(true);
  zlineitem* arc = newlinexy(10, 0, 0, 10);
  arc->geom.radius = 10;
  arc->geom.sweep = static_cast<float>(M_PI) / 2;
  arc->geom.centrex = arc->geom.centrey = 0;
  arc->geom.length = 5 * static_cast<float>(M_PI);
  arc->itemnum = 100;
  iadd_extend_item_impl(arc, &view.workenv);
  iplotextitem_impl(&view.disptrans1);
  EXPECT_TRUE(msgok()) << code();
  int32_t x = 0, y = 0;
  worldtoscreen(&view, {10, 5}, &x, &y);
  EXPECT_TRUE(dc->getpixel(x, y) != backgroundcolor() || dc->getpixel(x - 1, y) != backgroundcolor() ||
              dc->getpixel(x + 1, y) != backgroundcolor());
  zitem* item = arc;
  ideleteitem_impl(&item);
  const zgeomline straight = straightline({0, 0}, {4, 0});
  zcoord_tag p[9];
  int k[9];
  ASSERT_EQ(extendlinegrips(straight, p, k), 3);
  EXPECT_FLOAT_EQ(p[2].x, 2.0f);
}

}  // namespace

namespace {

TEST_F(EchoTest, ExtentOfGivenItemsOrOfWhatTheViewShows) {
  zitem* list = line(1, 0, 0, 10, 5);
  list->next = line(2, -3, 2, 4, 8);
  zsize_tag e;
  icalcselitemsize_impl(list, &e);
  EXPECT_FLOAT_EQ(e.xmin, -3.0f);
  EXPECT_FLOAT_EQ(e.xmax, 10.0f);
  EXPECT_FLOAT_EQ(e.ymin, 0.0f);
  EXPECT_FLOAT_EQ(e.ymax, 8.0f);
  idelitemlist_impl(&list);
  addline(doc.rootsection, 100, 1, 1, 20, 30);
  icopyenviron_impl(&doc.workenv, &view.dispenv);
  icalcselitemsize_impl(static_cast<const zitem*>(nullptr), &e);
  EXPECT_FLOAT_EQ(e.xmax, 20.0f);
  EXPECT_FLOAT_EQ(e.ymax, 30.0f);
  // A selection's entries name the items measured.
  addline(doc.rootsection, 200, -5, -6, 2, 3);
  zselitemref* entries = makeselitemref(&doc.workenv, 200);
  zsize_tag out;
  icalcselitemsize_impl(entries, &out);
  EXPECT_FLOAT_EQ(out.xmin, -5.0f);
  EXPECT_FLOAT_EQ(out.ymin, -6.0f);
  EXPECT_FLOAT_EQ(out.xmax, 2.0f);
  EXPECT_FLOAT_EQ(out.ymax, 3.0f);
  idelselitemlst_impl(&entries);
  icalcselitemsize_impl(entries, &out);
  EXPECT_FLOAT_EQ(out.xmax, 20.0f);
  // A layer the view's item numbers leave out is not shown, nor measured.
  zitemtree* hidden = addsection(doc.rootsection, "H", 300);
  addline(hidden, 100, 1, 1, 50, 60);
  appendselrange(&view.viewfilter, SELK_ITEMS, 100, 200);
  icalcselitemsize_impl(static_cast<const zitem*>(nullptr), &e);
  EXPECT_FLOAT_EQ(e.xmax, 20.0f);
  EXPECT_FLOAT_EQ(e.ymax, 30.0f);
}

}  // namespace

namespace {

// A colour code (1000 + print colour) draws the echo in that print colour;
// an ordinary rule keeps its pen.
TEST_F(EchoTest, AnItemWithAColourCodeIsEchoedInItsPrintColour) {
  for (int n = 1; n <= 5; ++n) {
    zcolourentry e{};
    e.magenta = n == 5 ? 100.0f : 0.0f;
    e.cyan = n == 5 ? 0.0f : 100.0f;
    writecolourentry(&doc, n, &e);
  }
  // The screen shows the print colour through its palette: near magenta.
  auto fivepixels = [&] {
    int n = 0;
    for (int32_t y = 0; y < dc->height(); ++y)
      for (int32_t x = 0; x < dc->width(); ++x) {
        const qb::colorref c = dc->getpixel(x, y);
        n += qb::redof(c) > 200 && qb::greenof(c) < 60 && qb::blueof(c) > 60;
      }
    return n;
  };
  show(true);
  for (int rule : {1005, 500}) {
    clearoutput();
    zitem* l = line(100, 1, 5, 20, 5, static_cast<int16_t>(rule));
    echoitem(l);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_GT(inked(), 20) << rule;
    if (rule == 1005) EXPECT_EQ(fivepixels(), inked());
    else EXPECT_LT(fivepixels(), inked() / 2);
    idelitemlist_impl(&l);
  }
  // The colour does not outlast the echo.
  EXPECT_EQ(gwork->penchangesheld, 0);
}

// The temporary display becomes the items of one section (or the one item
// a leaf holds), drawn at once; a list shown before goes.
TEST_F(EchoTest, TheTemporaryListBecomesOneSectionsItems) {
  zitemtree* s = addsection(doc.rootsection, "S", 300);
  addline(s, 100, 1, 5, 20, 5);
  addline(s, 200, 1, 10, 20, 10);
  show(true);
  addrefreshitem(line(0, 1, 15, 20, 15));
  zenviron env;
  initenviron(&doc, s, &env);
  settemplist(true, &env);
  EXPECT_TRUE(msgok()) << code();
  ASSERT_EQ(gwork->refreshlistcount, 1);
  int n = 0;
  for (const zitem* it = gwork->refreshlists[0]; it != nullptr; it = it->next) {
    EXPECT_EQ(it->type, ITEM_LINE);
    ++n;
  }
  EXPECT_EQ(n, 2);
  EXPECT_GT(inked(), 50);
  zitemtree* leaf = nullptr;
  finditembynum(s, 200, &leaf);
  ASSERT_NE(leaf, nullptr);
  env.node = leaf;
  settemplist(false, &env);
  ASSERT_EQ(gwork->refreshlistcount, 1);
  ASSERT_NE(gwork->refreshlists[0], nullptr);
  EXPECT_EQ(gwork->refreshlists[0]->next, nullptr);
  EXPECT_EQ(asline(gwork->refreshlists[0])->itemnum, 200);
  iclearrefreshlists();
}

// Redrawn transients show the extended items; a line record is no item
// and is passed over.
TEST_F(EchoTest, TransientsShowTheExtendedItemsButNotLineRecords) {
  show(true);
  zextendrec* record = nullptr;
  newextendrec(&record);
  record->lineflag = 1;
  record->line = straightline({1, 10}, {20, 10});
  zitem* l = line(100, 1, 5, 20, 5);
  iadd_extend_item_impl(l, &view.workenv);
  ASSERT_NE(view.extlist1, nullptr);
  redrawtransients();
  EXPECT_TRUE(msgok()) << code();
  int32_t x = 0, y = 0, ylinerecord = 0;
  worldtoscreen(&view, {10, 5}, &x, &y);
  worldtoscreen(&view, {10, 10}, &x, &ylinerecord);
  int atitem = 0, atrecord = 0;
  for (int32_t dy = -2; dy <= 2; ++dy) {
    atitem += dc->getpixel(x, y + dy) != backgroundcolor();
    atrecord += dc->getpixel(x, ylinerecord + dy) != backgroundcolor();
  }
  EXPECT_GT(atitem, 0);
  EXPECT_EQ(atrecord, 0);
  idelitemlist_impl(&l);
}

// The view's points show as dots and its symbol at its pixel size, over
// the picture, whenever the transients are drawn again.
TEST_F(EchoTest, TransientsShowTheViewsPointsAndItsSymbol) {
  show(true);
  auto* point = new zplotpoint{{40, 30}, nullptr};
  view.plot.points = point;
  // A symbol one unit long drawn 20 pixels a unit: from 20 to 40 pixels
  // right of the origin, one unit (20 pixels) up.
  view.plot.symbol = line(1, 1, 1, 2, 1);
  view.plot.symbolx = view.plot.symboly = 20;
  redrawtransients();
  EXPECT_TRUE(msgok()) << code();
  int32_t x = 0, y = 0;
  worldtoscreen(&view, {40, 30}, &x, &y);
  EXPECT_NE(dc->getpixel(x, y), backgroundcolor());
  zcoord_tag origin{};
  transpoint(0, 0, &view.disptrans1, &origin);
  int32_t ox = 0, oy = 0;
  worldtoscreen(&view, origin, &ox, &oy);
  auto inkedat = [&](int32_t px, int32_t py) {
    int n = 0;
    for (int32_t dy = -1; dy <= 1; ++dy) n += dc->getpixel(px, py + dy) != backgroundcolor();
    return n > 0;
  };
  EXPECT_TRUE(inkedat(ox + 30, oy - 20));
  EXPECT_FALSE(inkedat(ox + 50, oy - 20));
  EXPECT_FALSE(inkedat(ox + 30, oy - 40));
  // Not shown, nothing of them is drawn.
  show(false);
  redrawtransients();
  EXPECT_EQ(inked(), 0);
  delete view.plot.points;
  view.plot.points = nullptr;
  idelitemlist_impl(&view.plot.symbol);
}

// An item reshaped in place leaves no trace of its old shape on a shown
// view, and its new shape is drawn at once.
TEST_F(EchoTest, ReshapedItemsAreRedrawnInPlace) {
  const int gui = getguirunning();
  isetguirunning_impl(0);
  show(true);
  doc.loaded = 1;
  // Ink at a design point or a pixel next to it.
  auto inkednear = [&](zcoord_tag p) {
    zcoord_tag s{};
    transpoint(p.x, p.y, &view.disptrans1, &s);
    int32_t x = 0, y = 0;
    worldtoscreen(&view, s, &x, &y);
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t px = x + dx, py = y + dy;
        if (px >= 0 && px < 100 && py >= 0 && py < 60 && dc->getpixel(px, py) != backgroundcolor()) return true;
      }
    return false;
  };
  auto run = [&](const char* command) {
    char result[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, command, result);
    setcurdoc(&doc);
    setcurview(&view);
    return std::string(result, 6);
  };
  for (int number : {100, 200}) {
    const float x = number == 100 ? 0.0f : 12.0f, y = number == 100 ? 10.0f : 4.0f;
    zitem* shown = line(number, x, y, x + 10, y);
    echoitem(shown);
    idelitemlist_impl(&shown);
    addline(doc.rootsection, number, x, y, x + 10, y);
  }
  struct {
    const char* command;
    zcoord_tag gone, drawn;
  } cases[] = {
      {"ADJUSTARC 1 RADIUS 5", {5.0f, 10.0f}, {5.0f, 5.0f}},
      {"ADJUSTBEZ 2 CONTROL1 17,14", {17.0f, 4.0f}, {17.56f, 7.75f}},
      // The chord comes back over the half circle it replaces.
      {"STRAIGHT 1", {5.0f, 5.0f}, {5.0f, 10.0f}},
      {"ALIGNHOR 1 POSITION 0,7", {5.0f, 10.0f}, {5.0f, 7.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(inkednear(c.gone));
    ASSERT_FALSE(inkednear(c.drawn));
    ASSERT_EQ(run(c.command), "      ");
    EXPECT_FALSE(inkednear(c.gone));
    EXPECT_TRUE(inkednear(c.drawn));
  }
  doc.loaded = 0;
  isetguirunning_impl(gui);
}

// A tangent circle taken from a placed working section is trimmed where it
// shows: the part cut off goes from the screen, not a copy placed twice.
TEST_F(EchoTest, ATrimmedCircleOfAPlacedSectionGoesWhereItShows) {
  const int gui = getguirunning();
  isetguirunning_impl(0);
  show(true);
  doc.loaded = 1;
  view.workenv.hastransform = 1;
  view.workenv.transform = ztransform_tag{5, 0, 1, 0, 0, 1};
  icopyenviron_impl(&view.workenv, &view.dispenv);
  view.curitem = 150;
  auto inkednear = [&](zcoord_tag p) {
    zcoord_tag s{};
    transpoint(p.x, p.y, &view.disptrans1, &s);
    int32_t x = 0, y = 0;
    worldtoscreen(&view, s, &x, &y);
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t px = x + dx, py = y + dy;
        if (px >= 0 && px < 100 && py >= 0 && py < 60 && dc->getpixel(px, py) != backgroundcolor()) return true;
      }
    return false;
  };
  // The lower half of the circle about (5, 10) of the section, (10, 10) as shown.
  zitem* arc = line(100, 0, 10, 10, 10);
  zgeomline& g = asline(arc)->geom;
  g.radius = 5;
  g.centrex = 5;
  g.centrey = 10;
  g.sweep = 3.1415927f;
  g.length = 15.707964f;
  echoitem(arc);
  additemnode(&doc, arc, doc.rootsection, nullptr);
  auto oncircle = [](float degrees) {
    const float a = degrees * 0.01745329f;
    return zcoord_tag{10 + 5 * std::cos(a), 10 + 5 * std::sin(a)};
  };
  ASSERT_TRUE(inkednear(oncircle(200)));
  char result[7] = "      ";
  // The line from the origin reaches the circle at about 294 degrees.
  iruncommand_impl(&doc, &view, nullptr, "FROM 0,0 TCN 1", result);
  setcurdoc(&doc);
  setcurview(&view);
  ASSERT_EQ(std::string(result, 6), "      ");
  EXPECT_FALSE(inkednear(oncircle(200)));
  EXPECT_TRUE(inkednear(oncircle(330)));
  doc.loaded = 0;
  isetguirunning_impl(gui);
}

// A plot on the screen paints the picture afresh; the view's points come
// back over it with the other transients.
TEST_F(EchoTest, AScreenPlotDrawsTheTransientsAgain) {
  // Without the window front end the command draws on the view itself.
  const int gui = getguirunning();
  isetguirunning_impl(0);
  show(true);
  doc.loaded = 1;
  addline(doc.rootsection, 100, 0, 0, 100, 0);
  char result[7] = "      ";
  auto plot = [&] {
    iruncommand_impl(&doc, &view, nullptr, "PLOT", result);
    setcurdoc(&doc);
    setcurview(&view);
    return std::string(result, 6);
  };
  ASSERT_EQ(plot(), "      ");
  // A point of the design in the middle of the plotted window.
  ztransform_tag back;
  const ztransform_tag& t = view.disptrans1;
  inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &back);
  zcoord_tag middle{};
  transpoint(50 * 0.29f, 40 * 0.29f, &back, &middle);
  auto inked = [&] {
    zcoord_tag p{};
    transpoint(middle.x, middle.y, &view.disptrans1, &p);
    int32_t x = 0, y = 0;
    worldtoscreen(&view, p, &x, &y);
    EXPECT_TRUE(x >= 0 && x < 100 && y >= 0 && y < 60) << x << "," << y;
    return dc->getpixel(x, y) != backgroundcolor();
  };
  EXPECT_FALSE(inked()) << "nothing of the design lies there";
  view.plot.points = new zplotpoint{middle, nullptr};
  ASSERT_EQ(plot(), "      ");
  EXPECT_TRUE(inked());
  delete view.plot.points;
  view.plot.points = nullptr;
  doc.loaded = 0;
  isetguirunning_impl(gui);
}

TEST_F(EchoTest, TemporaryListsAreDrawnOnlyOnAShownView) {
  // Through the command layer's refresh list, which draws them at once.
  show(false);
  addrefreshitem(line(0, 1, 5, 20, 5));
  redrawtemplists(1);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(inked(), 0);
  show(true);
  doc.displayed = 1;
  addrefreshitem(line(0, 1, 30, 20, 30));
  EXPECT_TRUE(msgok()) << code();
  const int both = inked();
  EXPECT_GT(both, 50);
  clearoutput();
  redrawtemplists(0);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(inked(), both) << "both lines again, without highlight";
  iclearrefreshlists();
  clearoutput();
  redrawtemplists(1);
  EXPECT_EQ(inked(), 0);
  doc.displayed = 0;
}

}  // namespace

namespace {

TEST_F(EchoTest, SelectedItemsAreHighlightedOnlyOnAShownView) {
  zitem* l = line(100, 1, 5, 20, 5);
  show(false);
  highlightitems(l);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(inked(), 0);
  show(true);
  highlightnewitems(l);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_GT(inked(), 50);
  clearoutput();
  highlightitems(nullptr);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(inked(), 0);
  idelitemlist_impl(&l);
}

}  // namespace

namespace {

class EchoSectionTest : public EchoTest {
 protected:
  // Pixels other than the background in the rows of a design y (± 5 rows).
  int inkedat(float y) const {
    const int32_t row = dc->height() - static_cast<int32_t>(y / 0.29f);
    int n = 0;
    for (int32_t r = std::max(0, row - 5); r < std::min(dc->height(), row + 5); ++r)
      for (int32_t x = 0; x < dc->width(); ++x) n += dc->getpixel(x, r) != backgroundcolor();
    return n;
  }
  zitem* sectionitem(zitemtree* node) { return sectionitemfromnode(node); }
};

// A section echoed draws the section its number names, and only while the
// view shows it: its number in the view's item blocks, above the depth limit.
TEST_F(EchoSectionTest, ASectionItemDrawsTheSectionItNames) {
  zitemtree* a = addsection(doc.rootsection, "A", 300);
  zitemtree* b = addsection(doc.rootsection, "B", 400);
  addline(a, 100, 1, 5, 20, 5);
  addline(b, 100, 1, 12, 20, 12);
  show(true);
  zitem* sa = sectionitem(a);
  echoitem(sa);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_GT(inkedat(5), 20);
  EXPECT_EQ(inkedat(12), 0);
  // Hidden by the view's item blocks: nothing.
  clearoutput();
  appendselrange(&view.viewfilter, SELK_ITEMS, 400, 400);
  echoitem(sa);
  EXPECT_EQ(inked(), 0);
  // Below the view's depth limit: nothing either.
  removeselblock(&view.viewfilter, SELK_ITEMS);
  view.viewfilter.level = 2;
  echoitem(sa);
  EXPECT_EQ(inked(), 0);
  view.viewfilter.level = 0;
  // A blank section item stands for the working section: every section drawn.
  zitem* blank = newsectionitem();
  echoitem(blank);
  EXPECT_GT(inkedat(5), 20);
  EXPECT_GT(inkedat(12), 20);
  ideleteitem_impl(&blank);
  ideleteitem_impl(&sa);
}

// The view's item numbers name the layers it shows: every repaint walks
// only those (a plain one as well as one of a damaged area), while a section
// placed inside a shown layer is drawn whole, whatever its items' numbers.
TEST_F(EchoSectionTest, RepaintsDrawOnlyTheLayersInTheViewsItemNumbers) {
  zitemtree* a = addsection(doc.rootsection, "A", 300);
  zitemtree* b = addsection(doc.rootsection, "B", 400);
  addline(a, 100, 1, 5, 20, 5);
  addline(b, 100, 1, 12, 20, 12);
  // The decorations pass leaves the hidden layer alone as well.
  view.plot.options.decorations = 1;
  view.plot.options.arrows = 1;
  struct Repaint {
    const char* name;
    void (*run)(zview_tag*);
  };
  const Repaint repaints[] = {
      {"whole view", [](zview_tag* v) { redrawdocviews(&v->dispenv, 0); }},
      {"damaged area",
       [](zview_tag*) {
         gwork->refreshopen = 1;
         gwork->refresharea = zsize_tag{0, 25, 0, 15};
         repaintdamaged();
       }},
  };
  for (const Repaint& r : repaints) {
    SCOPED_TRACE(r.name);
    removeselblock(&view.viewfilter, SELK_ITEMS);
    show(true);
    r.run(&view);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_GT(inkedat(5), 20);
    EXPECT_GT(inkedat(12), 20);
    appendselrange(&view.viewfilter, SELK_ITEMS, 400, 400);
    show(true);
    r.run(&view);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_EQ(inkedat(5), 0);
    EXPECT_GT(inkedat(12), 20);
  }
  // Placed into a shown layer: its line (number 100, not among the view's
  // numbers) is drawn; placed into a hidden one, nothing is.
  zitemtree* placed = addsection(b, "P", 500);
  addline(placed, 100, 1, 12, 20, 12);
  zitemtree* hidden = addsection(a, "Q", 500);
  addline(hidden, 100, 1, 5, 20, 5);
  show(true);
  zenviron env;
  initenviron(&doc, placed, &env);
  echosection(&env, 0);
  EXPECT_GT(inkedat(12), 20);
  initenviron(&doc, hidden, &env);
  echosection(&env, 0);
  EXPECT_EQ(inkedat(5), 0);
}

// A section holding the working one is echoed as the working section is
// repainted: with the view's own depth limit, not one level deeper.
TEST_F(EchoSectionTest, ASectionHoldingTheWorkingOneKeepsTheViewsDepthLimit) {
  zitemtree* w = addsection(doc.rootsection, "W", 300);
  addline(w, 100, 1, 5, 20, 5);
  zitemtree* inner = addsection(w, "S", 200);
  addline(inner, 100, 1, 12, 20, 12);
  const zenviron top = doc.workenv;
  initenviron(&doc, w, &view.workenv);
  view.viewfilter.level = 1;
  struct {
    const char* name;
    const zenviron* env;
  } cases[] = {{"the working section", &view.workenv}, {"the section holding it", &top}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show(true);
    echosection(c.env, 0);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_GT(inkedat(5), 20);
    EXPECT_EQ(inkedat(12), 0);
  }
  view.viewfilter.level = 0;
  view.workenv = top;
}

// An item of a colour section is echoed in the section's print colour, as
// the repaint draws it; the item's own rule keeps its pen elsewhere.
TEST_F(EchoSectionTest, AnItemOfAColourSectionTakesItsColour) {
  for (int n = 1; n <= 5; ++n) {
    zcolourentry e{};
    e.magenta = n == 5 ? 100.0f : 0.0f;
    e.cyan = n == 5 ? 0.0f : 100.0f;
    writecolourentry(&doc, n, &e);
  }
  auto fivepixels = [&] {
    int n = 0;
    for (int32_t y = 0; y < dc->height(); ++y)
      for (int32_t x = 0; x < dc->width(); ++x) {
        const qb::colorref c = dc->getpixel(x, y);
        n += qb::redof(c) > 200 && qb::greenof(c) < 60 && qb::blueof(c) > 60;
      }
    return n;
  };
  zitemtree* coloured = addsection(doc.rootsection, "C", 300, 1005);
  zitemtree* inner = addsection(coloured, "D", 100);
  show(true);
  zitem* l = line(100, 1, 5, 20, 5, 100);
  for (zitemtree* at : {inner, doc.rootsection}) {
    clearoutput();
    initenviron(&doc, at, &view.workenv);
    echoitem(l);
    EXPECT_TRUE(msgok()) << code();
    EXPECT_GT(inked(), 20);
    if (at == inner) EXPECT_EQ(fivepixels(), inked());
    else EXPECT_LT(fivepixels(), inked() / 2);
  }
  idelitemlist_impl(&l);
}

// An extended placed one-up shows its grips on the box of its clip group
// (what it shows of the placed design), not on the whole design's extent.
TEST_F(EchoSectionTest, APlacedOneUpHasItsGripsOnItsClipGroup) {
  zdoc_tag inner{};
  initdoc(&inner);
  inner.loaded = 1;
  inner.rootsection = newnamedtreenode("");
  zitemtree* clip = addsection(inner.rootsection, "CLIP", 100, 991);
  additemnode(&inner, line(1, 5, 4, 15, 4), clip, nullptr);
  additemnode(&inner, line(2, 15, 4, 15, 12), clip, nullptr);
  zitemtree* design = addsection(inner.rootsection, "D", 200);
  additemnode(&inner, line(1, 1, 1, 25, 1), design, nullptr);
  additemnode(&inner, line(2, 25, 1, 25, 16), design, nullptr);
  zplacement placement{ztransform_tag{0, 0, 1, 0, 0, 1}, &inner};
  zitemtree* oneup = addsection(doc.rootsection, "ONEUP", 300);
  oneup->header->placement = &placement;
  oneup->extent = inner.rootsection->extent;
  show(true);
  zitem* item = sectionitem(oneup);
  iadd_extend_item_impl(item, &view.workenv);
  ASSERT_NE(view.extlist1, nullptr);
  iplotextitem_impl(&view.disptrans1);
  EXPECT_TRUE(msgok()) << code();
  auto inkednear = [&](float x, float y) {
    int32_t px = 0, py = 0;
    worldtoscreen(&view, {x, y}, &px, &py);
    // The grip marks are hollow: their outline lies a few pixels out.
    for (int32_t dy = -3; dy <= 3; ++dy)
      for (int32_t dx = -3; dx <= 3; ++dx)
        if (px + dx >= 0 && py + dy >= 0 && px + dx < dc->width() && py + dy < dc->height() &&
            dc->getpixel(px + dx, py + dy) != backgroundcolor())
          return true;
    return false;
  };
  EXPECT_TRUE(inkednear(5, 4));
  EXPECT_TRUE(inkednear(15, 12));
  EXPECT_TRUE(inkednear(10, 8));
  EXPECT_FALSE(inkednear(25, 16));
  EXPECT_FALSE(inkednear(13, 8.5f));
  oneup->header->placement = nullptr;
  ideleteitem_impl(&item);
  freedoc(&inner);
}

// Taking a line off the view first takes away the view's extended items.
TEST_F(EchoSectionTest, ErasingALineDropsTheExtendedItems) {
  show(true);
  zitem* l = line(100, 1, 5, 20, 5);
  iadd_extend_item_impl(l, &view.workenv);
  ASSERT_NE(view.extlist1, nullptr);
  eraseenvitem(&view.workenv, l);
  EXPECT_EQ(view.extlist1, nullptr);
  EXPECT_TRUE(msgok()) << code();
  idelitemlist_impl(&l);
}

}  // namespace
