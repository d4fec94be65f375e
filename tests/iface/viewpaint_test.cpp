// The window box of a paint, the plot extent of a view with and without
// its temporary dimensions, and paints into the window a desktop view lends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/fold/foldscene.h"
#include "core/model/plothints.h"
#include "core/model/selitems.h"
#include "iface/plothints.h"
#include "iface/viewpaint.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "tests/core/model/designfixture.h"

namespace {

TEST(IfaceViewPaint, WindowBoxOfAPixelRectangleOrTheWholeWindow) {
  zwnddata_tag window{};
  window.width = 200;
  window.height = 100;
  const float rect[4] = {10, 20, 110, 70};  // left, top, right, bottom
  setviewwindowbox(nullptr, &window, rect);
  EXPECT_NEAR(window.visxmin, 2.32f, 1e-4f);
  EXPECT_NEAR(window.visxmax, 32.48f, 1e-4f);
  EXPECT_NEAR(window.visymin, 8.41f, 1e-4f);
  EXPECT_NEAR(window.visymax, 23.49f, 1e-4f);
  setviewwindowbox(nullptr, &window, nullptr);
  EXPECT_FLOAT_EQ(window.visxmin, 0.0f);
  EXPECT_NEAR(window.visxmax, 58.0f, 1e-4f);
  EXPECT_NEAR(window.visymax, 29.0f, 1e-4f);
  setviewwindowbox(nullptr, nullptr, rect);  // nothing to set
  // A view takes the window's size in pixels, whatever part is painted.
  zview_tag view{};
  setviewwindowbox(&view, &window, rect);
  EXPECT_EQ(view.winwidth, 200);
  EXPECT_EQ(view.winheight, 100);
}

class IfacePlotExtent : public DesignTest {};

TEST_F(IfacePlotExtent, TemporaryDimensionsCountOnlyWhileShown) {
  // The view works in a section of its own; the temporary dimensions lie
  // beside it below the root.
  zitemtree* work = addsection(doc.rootsection, "S", 100);
  addline(work, 100, 0, 0, 10, 5);
  initenviron(&doc, work, &view.workenv);
  zitemtree* temp = addsection(doc.rootsection, "TEMPDIMS", 29300);
  addline(temp, 100, 50, 40, 60, 45);
  zsize_tag e{};
  view.plot.tempdims = 0;
  ASSERT_EQ(igetplotsize(&doc, &view, &e), 1);
  EXPECT_FLOAT_EQ(e.xmax, 10.0f);
  view.plot.tempdims = 1;
  ASSERT_EQ(igetplotsize(&doc, &view, &e), 1);
  EXPECT_FLOAT_EQ(e.xmax, 60.0f);
  EXPECT_FLOAT_EQ(e.ymax, 45.0f);
  EXPECT_FLOAT_EQ(e.xmin, 0.0f);
}

TEST_F(IfacePlotExtent, DeletingTheTemporaryDimensionsEndsTheirShowing) {
  zitemtree* temp = addsection(doc.rootsection, "TEMPDIMS", 29300);
  addline(temp, 100, 50, 40, 60, 45);
  view.plot.tempdims = 1;
  zplothints hints;
  iinitplothints(&hints);
  ideletetempdims(&doc, &view, &hints);
  EXPECT_EQ(sec(":TEMPDIMS"), nullptr);
  EXPECT_EQ(view.plot.tempdims, 0);
  ASSERT_NE(hints.extents, nullptr);
  EXPECT_FLOAT_EQ(hints.extents->box.xmax, 60.0f);
  iclearplothints(&hints);
}

TEST_F(IfacePlotExtent, FitsTheBoxTogetherWithWhatTheViewShows) {
  zwnddata_tag window{};
  window.width = 120;
  window.height = 80;
  const float box[4] = {100, 110, 0, 5};
  auto inside = [&](float x, float y) {
    const ztransform_tag& t = window.transform;
    const float wx = t.tx + t.m11 * x + t.m21 * y, wy = t.ty + t.m12 * x + t.m22 * y;
    return wx >= -1e-3f && wx <= 120 * 0.29f + 1e-3f && wy >= -1e-3f && wy <= 80 * 0.29f + 1e-3f;
  };
  // Nothing shown: the box alone.
  EXPECT_EQ(iscaletofitrect5(&doc, &view, &window, box), 0);
  EXPECT_TRUE(inside(110, 5));
  EXPECT_TRUE(inside(100, 0));
  setcurdoc(&doc);
  setcurview(&view);
  addline(doc.rootsection, 100, -50, 0, 0, 0);
  EXPECT_EQ(iscaletofitrect5(&doc, &view, &window, box), 1);
  EXPECT_TRUE(inside(-50, 0));
  EXPECT_TRUE(inside(110, 5));
  EXPECT_EQ(iscaletofitrect5(&doc, &view, &window, nullptr), 0);
  setcurdoc(&doc);
  setcurview(&view);
}

// A 3D document whose view works in ":FOLDED" paints its scene (none
// here: the document has no 3D designs), or in the
// flat display mode the flat design; the 3D flag asks for the 2D paint.
TEST_F(IfacePlotExtent, ThreeDDocumentsPaintByDisplayModeAndFlag) {
  struct row {
    int32_t displaymode;
    int flat3d;
    int result;
    const char* code;
    bool ink;
  };
  for (const row& r : {row{0, 0, 0, "      ", false}, row{2, 0, 0, "      ", true}, row{0, 1, 1, "      ", true}}) {
    newfolddocument(&doc, false);
    zitemtree* folded = sec(":FOLDED");
    ASSERT_NE(folded, nullptr);
    addline(folded, 100, 0, 0, 100, 50);
    initenviron(&doc, folded, &view.workenv);
    doc.foldmodel->displaymode = r.displaymode;
    doc.foldmodel->paintstatus[0] = 1;
    doc.foldmodel->paintstatus[1] = 0;
    doc.foldmodel->viewmode = 3;
    qb::RasterDC dc(120, 80, qb::rgbcolor(255, 255, 255));
    zwnddata_tag window{};
    window.dc = &dc;
    window.width = 120;
    window.height = 80;
    iscaletofit(&doc, &view, &window, 5.0f);
    std::memcpy(gifacemsg, "      ", 7);
    EXPECT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, r.flat3d), r.result);
    EXPECT_EQ(std::string(gifacemsg, 6), r.code);
    int ink = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) ink += dc.getpixel(x, y) != qb::rgbcolor(255, 255, 255);
    EXPECT_EQ(ink > 0, r.ink) << r.displaymode << " " << r.flat3d;
    // A paint of the 3D way hands the repaint request on.
    const bool threed = r.flat3d == 0;
    EXPECT_EQ(doc.foldmodel->paintstatus[0], threed ? 0 : 1);
    EXPECT_EQ(doc.foldmodel->paintstatus[1], threed ? 1 : 0);
    EXPECT_EQ(doc.foldmodel->viewmode, threed ? 0 : 3);
    setcurdoc(&doc);
    setcurview(&view);
  }
}

}  // namespace

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/plothints.h"
#include "core/lang/vocabids.h"
#include "core/model/textitems.h"
#include "korvid/screentext.h"
#include "iface/plothelpers.h"
#include "iface/printgraphics.h"
#include "platform/base/rasterdc.h"

namespace {

// A window the way a desktop view lends it: its own raster and transform,
// and no command-layer screen behind the view.
class IfaceExtendItems : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    addline(doc.rootsection, 100, 0, 0, 100, 50);
    iinitplothints_impl(&hints);
    fresh();
    ASSERT_EQ(iscaletofit(&doc, &view, &window, 5.0f), 1);
  }
  void fresh() {
    dc = std::make_unique<qb::RasterDC>(200, 120, qb::rgbcolor(255, 255, 255));
    window.dc = dc.get();
    window.width = 200;
    window.height = 120;
  }
  // The pixel a design point lands on.
  void pixel(float x, float y, int* px, int* py) const {
    const ztransform_tag& t = window.transform;
    *px = static_cast<int>(std::lround((t.tx + t.m11 * x + t.m12 * y) / 0.29f));
    *py = window.height - static_cast<int>(std::lround((t.ty + t.m21 * x + t.m22 * y) / 0.29f));
  }
  // Dark pixels within two of the design point.
  int darknear(float x, float y) const {
    int px, py, n = 0;
    pixel(x, y, &px, &py);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int u = px + dx, v = py + dy;
        if (u >= 0 && v >= 0 && u < dc->width() && v < dc->height())
          n += dc->getpixel(u, v) != qb::rgbcolor(255, 255, 255);
      }
    return n;
  }
  int darkpixels() const {
    int n = 0;
    for (int y = 0; y < dc->height(); ++y)
      for (int x = 0; x < dc->width(); ++x) n += dc->getpixel(x, y) != qb::rgbcolor(255, 255, 255);
    return n;
  }
  void TearDown() override {
    iclearplothints_impl(&hints);
    DesignTest::TearDown();
  }
  std::unique_ptr<qb::RasterDC> dc;
  zwnddata_tag window{};
  zplothints hints{};
};

TEST_F(IfaceExtendItems, AnExtendedItemIsDrawnOnceInPlaceOnAViewWithoutAScreenAndCanBeTakenOff) {
  ASSERT_EQ(view.screenstate, nullptr) << "a desktop view has no command-layer screen";
  zitem* picked = line(100, 0, 50, 100, 0);
  iadd_extend_item(&doc, &view, &hints, picked, &doc.workenv);
  idelitemlist_impl(&picked);
  ASSERT_NE(view.extlist1, nullptr);
  EXPECT_EQ(view.extlist1->envnode, doc.rootsection);
  EXPECT_EQ(view.extlist1->pathnode, nullptr);
  iplotextitem(&doc, &view, &window, nullptr);
  // Both ends and the middle of the picked line, where the window puts them.
  EXPECT_GT(darknear(0, 50), 0);
  EXPECT_GT(darknear(50, 25), 0);
  EXPECT_GT(darknear(100, 0), 0);
  EXPECT_GT(darknear(102, -1), 0) << "extended beyond its end, across the window";
  // Nothing away from it: the line and its grips only, mapped once.
  int ax, ay, bx, by;
  pixel(0, 50, &ax, &ay);
  pixel(100, 0, &bx, &by);
  const double len = std::hypot(bx - ax, by - ay);
  int stray = 0;
  for (int y = 0; y < dc->height(); ++y)
    for (int x = 0; x < dc->width(); ++x)
      if (dc->getpixel(x, y) != qb::rgbcolor(255, 255, 255))
        stray += std::fabs((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / len > 8;
  EXPECT_EQ(stray, 0);
  EXPECT_GT(darkpixels(), 100);

  // An expired item is no longer drawn.
  fresh();
  view.extlist1->age = -1;
  iplotextitem(&doc, &view, &window, nullptr);
  EXPECT_EQ(darkpixels(), 0);
  view.extlist1->age = 0;
  // The second list is drawn as well.
  setcurview(&view);
  zextendrec* second = nullptr;
  newextendselrec(&second);
  second->item = line(0, 50, 0, 50, 50);
  fresh();
  view.extlist1->age = -1;
  iplotextitem(&doc, &view, &window, nullptr);
  EXPECT_GT(darknear(50, 10), 0);
  freeextendlist(&view.extlist2);
  // A section marked as standing for its sheet takes the sheet's box, not
  // its own; without a sheet it marks nothing.
  zitem* placed = newsectionitem();
  assection(placed)->extent = zsize_tag{20, 30, 10, 20};
  for (const bool withsheet : {false, true}) {
    if (withsheet) addsection(doc.rootsection, "SHEET", 300)->extent = zsize_tag{0, 100, 0, 50};
    for (const int32_t kind : {20, 0}) {
      setcurview(&view);
      newextendselrec(&second);
      second->item = icopyitem_impl(placed);
      second->mode = kind;
      fresh();
      iplotextitem(&doc, &view, &window, nullptr);
      const bool sheetbox = darknear(0, 0) > 0 && darknear(100, 50) > 0 && darknear(50, 25) > 0;
      const bool ownbox = darknear(20, 10) > 0 && darknear(30, 20) > 0;
      EXPECT_EQ(sheetbox, withsheet && kind == 20) << withsheet << " " << kind;
      EXPECT_EQ(ownbox, kind != 20) << withsheet << " " << kind;
      freeextendlist(&view.extlist2);
    }
  }
  ideleteitem_impl(&placed);
  view.extlist1->age = 0;

  // Deleting it by number in another section leaves it; in its own, takes it.
  zitemtree* other = addsection(doc.rootsection, "B", 200);
  zenviron elsewhere;
  initenviron(&doc, other, &elsewhere);
  EXPECT_FALSE(idelextenditem(&doc, &view, &elsewhere, 100));
  EXPECT_FALSE(idelextenditem(&doc, &view, &doc.workenv, 200));
  EXPECT_TRUE(idelextenditem(&doc, &view, &doc.workenv, 100));
  EXPECT_EQ(view.extlist1, nullptr);
  // A line record stays; while there is one, expired records go with any
  // deletion, and that counts.
  setcurview(&view);
  zextendrec* lineonly = nullptr;
  newextendrec(&lineonly);
  lineonly->lineflag = 1;
  lineonly->number = 100;
  zextendrec* expired = nullptr;
  newextendrec(&expired);
  expired->age = -1;
  expired->number = 7;
  EXPECT_TRUE(idelextenditem(&doc, &view, &doc.workenv, 100));
  ASSERT_EQ(view.extlist1, lineonly);
  EXPECT_EQ(lineonly->next, nullptr);
  EXPECT_FALSE(idelextenditem(&doc, &view, &doc.workenv, 100));
  freeextendlist(&view.extlist1);
  fresh();
  iplotextitem(&doc, &view, &window, nullptr);
  EXPECT_EQ(darkpixels(), 0);
}

// A view's repaint is no plot command: the keywords of the last command
// parsed (a bitmap plot here) do not send it anywhere but the window.
TEST_F(IfaceExtendItems, ARepaintIgnoresTheLastCommandsPlotKeywords) {
  gwork->parsedcmd.cmdcode = VERB_PLOT;
  closekeyword(KEY_BITMAP);
  fresh();
  EXPECT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, 0), 1);
  EXPECT_GT(darknear(50, 25), 0);
  clearcmdstate();
}

// A repaint between a failed command and the front end's look at its
// message, or asked for while a command is running, leaves both codes as
// they were.
TEST_F(IfaceExtendItems, ARepaintKeepsTheMessageCodes) {
  std::memcpy(gifacemsg, "UILNEX", 7);
  std::memcpy(gwork->messagecode, "UILDAT", 6);
  fresh();
  EXPECT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, 0), 1);
  EXPECT_EQ(std::string(gifacemsg, 6), "UILNEX");
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UILDAT");
  clearmsg();
  std::memcpy(gifacemsg, "      ", 7);
}

// A text on a desktop view is drawn with the font the plot layer chose, on
// the raster the window lends, level or turned, and the view is still
// without a command-layer screen afterwards.
TEST_F(IfaceExtendItems, TextsAreDrawnInTheirFontIntoTheLentWindowWithoutGivingTheViewAScreen) {
  const struct {
    float x, y, degrees;
  } cases[] = {{10, 40, 0}, {85, 2, 90}};
  constexpr float kSize = 6.0f, kRun = 30.0f;
  fresh();
  ASSERT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, 0), 1);
  // Each paint is compared with the one before it, without the new text.
  std::unique_ptr<qb::RasterDC> before = std::move(dc);
  for (const auto& c : cases) {
    const float a = c.degrees * static_cast<float>(M_PI) / 180;
    zitem* text = nullptr;
    newtextitem(nullptr, 0.0f, 1.0f, "HELLO", 5, zcoord_tag{c.x, c.y}, ztextsas{kSize, a, 0}, 20, &text);
    additemnode(&doc, text, doc.rootsection, nullptr);
    fresh();
    clearmsg();
    ASSERT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, 0), 1) << c.degrees;
    EXPECT_EQ(view.screenstate, nullptr) << c.degrees;
    EXPECT_EQ(gtextfont.chosen, 0) << "the chosen font went to its text";
    EXPECT_EQ(gtextfont.font.face, "Arial") << "no system font in the design: the stand-in face";
    // The text's pixels: new ink over the paint before, all of it within
    // the run and height of the text along its angle (the lines drawn after
    // it keep their own colour).
    const float ca = std::cos(a), sa = std::sin(a);
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const float u : {-1.0f, kRun})
      for (const float v : {-2.0f, kSize + 1}) {
        const float p[2] = {c.x + u * ca - v * sa, c.y + u * sa + v * ca};
        for (int k = 0; k < 2; ++k) {
          lo[k] = std::min(lo[k], p[k]);
          hi[k] = std::max(hi[k], p[k]);
        }
      }
    int x0, y0, x1, y1;
    pixel(lo[0], hi[1], &x0, &y0);
    pixel(hi[0], lo[1], &x1, &y1);
    int inside = 0, outside = 0;
    for (int y = 0; y < dc->height(); ++y)
      for (int x = 0; x < dc->width(); ++x)
        if (dc->getpixel(x, y) != before->getpixel(x, y))
          (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? inside : outside) += 1;
    EXPECT_GT(inside, 20) << c.degrees;
    EXPECT_EQ(outside, 0) << c.degrees;
    before = std::move(dc);
  }
}

// A plot command gives the view it runs in a screen of its own, sized for
// no window; a later paint through a desktop window still draws where that
// window puts the design, inside the clip its caller set, and both the
// screen's size and the caller's clip are as they were afterwards.
TEST_F(IfaceExtendItems, AViewWithAScreenOfItsOwnPaintsInTheLentWindowInsideTheCallersClip) {
  zscreenstate* screen = viewscreenstate(&view);
  ASSERT_NE(screen, nullptr);
  screen->wnd.width = 0;
  screen->wnd.height = 0;
  fresh();
  ASSERT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, 0), 1);
  EXPECT_GT(darknear(0, 0), 0);
  EXPECT_GT(darknear(50, 25), 0);
  EXPECT_GT(darknear(100, 50), 0);
  EXPECT_EQ(screen->wnd.width, 0);
  EXPECT_EQ(screen->wnd.height, 0);

  // The caller's clip ends half-way along the line.
  fresh();
  int mx, my;
  pixel(50, 25, &mx, &my);
  const qb::dcrect left{0, 0, mx, window.height};
  dc->setcliprect(&left);
  ASSERT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, 0), 1);
  EXPECT_GT(darknear(25, 12.5f), 0);
  EXPECT_EQ(darknear(75, 37.5f), 0) << "drawn beyond the caller's clip";
  ASSERT_NE(dc->cliprect(), nullptr);
  EXPECT_EQ(dc->cliprect()->right, mx);
  releasescreenstate(&view);
}

TEST_F(IfaceExtendItems, APooledRecordForgetsWhereItsLastItemWasPicked) {
  zitem* picked = line(100, 0, 0, 10, 0);
  iadd_extend_item(&doc, &view, &hints, picked, &doc.workenv);
  idelitemlist_impl(&picked);
  ASSERT_NE(view.extlist1, nullptr);
  view.extlist1->age = -5;
  view.extlist1->lineflag = 1;
  freeextendlist(&view.extlist1);
  setcurview(&view);
  zextendrec* again = nullptr;
  newextendrec(&again);
  ASSERT_EQ(view.extlist1, again);
  EXPECT_EQ(again->envnode, nullptr);
  EXPECT_EQ(again->pathnode, nullptr);
  EXPECT_EQ(again->age, 0);
  EXPECT_EQ(again->lineflag, 0);
  freeextendlist(&view.extlist1);
  // No view, no item: nothing is added.
  iadd_extend_item(&doc, &view, &hints, nullptr, &doc.workenv);
  EXPECT_EQ(view.extlist1, nullptr);
}

}  // namespace

namespace {

// A selection is marked by painting its items alone, in another colour than
// the design's, over what the window shows.
TEST_F(IfaceExtendItems, AHighlightPaintsOnlyTheGivenItemsInTheHighlightColour) {
  addline(doc.rootsection, 200, 0, 50, 100, 0);
  ASSERT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, 0), 1);
  int px, py;
  pixel(25, 37.5f, &px, &py);  // on the second line only
  ASSERT_GT(darknear(25, 37.5f), 0);
  const auto white = qb::rgbcolor(255, 255, 255);
  auto normal = white;
  for (int dy = -2; dy <= 2 && normal == white; ++dy)
    for (int dx = -2; dx <= 2 && normal == white; ++dx) normal = dc->getpixel(px + dx, py + dy);

  fresh();
  zitem* picked = line(200, 0, 50, 100, 0);
  EXPECT_EQ(ipaintarea(&doc, &view, &window, 1, nullptr, picked, nullptr, 1, 0), 1);
  EXPECT_GT(darknear(25, 37.5f), 0);
  EXPECT_EQ(darknear(25, 12.5f), 0) << "the other line is not repainted";
  bool othercolour = false;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const auto c = dc->getpixel(px + dx, py + dy);
      othercolour |= c != white && c != normal;
    }
  EXPECT_TRUE(othercolour);
  ASSERT_NE(picked, nullptr) << "the caller keeps its items";

  // A plain paint given items paints them alone, in the design's colour.
  fresh();
  EXPECT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, picked, nullptr, 1, 0), 1);
  EXPECT_GT(darknear(25, 37.5f), 0);
  EXPECT_EQ(darknear(25, 12.5f), 0) << "the other line is not painted";
  bool samecolour = false;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) samecolour |= dc->getpixel(px + dx, py + dy) == normal;
  EXPECT_TRUE(samecolour);
  idelitemlist_impl(&picked);
  EXPECT_EQ(ipaintarea(&doc, &view, &window, 1, nullptr, nullptr, nullptr, 1, 0), 0);

  // A paint that does not keep the filter's graphics mode still paints and
  // gives the mode back.
  view.viewfilter.graphicsmode = 1;
  fresh();
  EXPECT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 0, 0), 1);
  EXPECT_GT(darknear(25, 37.5f), 0);
  EXPECT_EQ(view.viewfilter.graphicsmode, 1);
  view.viewfilter.graphicsmode = 0;
}

}  // namespace
