// Drawing on windows' retained pictures: the GDI pixel rules, exclusive-or
// drawing that a second call undoes, paint and client contexts, memory
// contexts, fonts, dashed pens and cursors.
#include <QCursor>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPixmap>
#include <functional>

#include "buildpaths.h"
#include "platform/qt/internal.h"
#include "platform/qt/qtdc.h"
#include "qt_fixture.h"
#include "tests/facility.h"

namespace {

using namespace qb;
using namespace qb::desk;
using qbtest::DeskTest;

const colorref kBlack = rgbcolor(0, 0, 0);
const colorref kWhite = rgbcolor(255, 255, 255);

int countcolor(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
  return n;
}

std::string outputpath(const char* name) {
  QDir().mkpath(QB_TEST_OUTPUT_DIR);
  return std::string(QB_TEST_OUTPUT_DIR) + "/" + name;
}

dcpen penof(colorref c, uint32_t style = kPenSolid, int width = 1) {
  dcpen p;
  p.color = c;
  p.style = style;
  p.width = width;
  return p;
}

class Drawing : public DeskTest {
 protected:
  void SetUp() override {
    windowclass c;
    c.name = "QbTestWhite";
    c.background = kWhite;
    registerclass(c);
  }
};

TEST_F(Drawing, ExclusiveOrTwiceLeavesThePictureAsItWas) {
  qbtest::Recorder w;
  ASSERT_TRUE(qbtest::makewindow(w, 160, 120, "QbTestWhite"));
  pumpmessages();
  {
    // Something to draw over: a few colours.
    ClientDC base(w);
    base->fillrect({10, 10, 90, 60}, rgbcolor(200, 30, 60));
    base->fillrect({50, 40, 150, 110}, rgbcolor(20, 160, 90));
  }
  QtDC label(60, 20, kBlack);
  label.settextcolor(rgbcolor(255, 128, 255));
  label.setbkmode(dcbkmode::transparent);
  label.textoututf8(2, 2, "尺寸 42");

  const dcpoint poly[5] = {{5, 5}, {120, 30}, {30, 100}, {150, 100}, {5, 5}};
  const dcpoint bez[4] = {{10, 110}, {40, 0}, {110, 150}, {150, 10}};
  const dcpoint drawn[5] = {{20, 20}, {100, 20}, {100, 90}, {60, 60}, {20, 90}};
  const uint8_t kinds[5] = {kPointMoveTo, kPointLineTo, kPointLineTo, kPointLineTo, kPointLineTo | kPointCloseFigure};
  struct Case {
    const char* what;
    std::function<void(QtDC&)> draw;
  } cases[] = {
      {"line", [](QtDC& dc) { dc.moveto(3, 7); dc.lineto(151, 97); }},
      {"polyline", [&](QtDC& dc) { dc.polyline(poly, 5); }},
      {"rectangle", [](QtDC& dc) { dc.rectangle(15, 12, 140, 101); }},
      {"ellipse", [](QtDC& dc) { dc.ellipse(20, 15, 130, 95); }},
      {"arc", [](QtDC& dc) { dc.arc(20, 15, 130, 95, 130, 55, 20, 55); }},
      {"polygon", [&](QtDC& dc) { dc.polygon(poly, 5, dcfillmode::alternate); }},
      {"bezier", [&](QtDC& dc) { dc.polybezier(bez, 4); }},
      {"angle arc", [](QtDC& dc) { dc.moveto(10, 10); dc.anglearc(80, 60, 40, 30.0f, 250.0f); }},
      {"poly-draw", [&](QtDC& dc) { dc.polydraw(drawn, kinds, 5); }},
      {"dotted line", [](QtDC& dc) { dc.selectpen(penof(rgbcolor(255, 255, 0), kPenDot)); dc.moveto(0, 50); dc.lineto(160, 52); }},
      {"wide pen", [](QtDC& dc) {
         dc.selectpen(penof(rgbcolor(0, 0, 255), kPenGeometric | kPenCapRound, 5));
         dc.moveto(10, 100); dc.lineto(150, 20);
       }},
      {"SRCINVERT blit", [&](QtDC& dc) { dc.bitblt(30, 40, 60, 20, &label, 0, 0, kBlitSrcInvert); }},
      {"text", [](QtDC& dc) {
         dcfont f;
         f.height = -14;
         f.face = "MS Shell Dlg";
         dc.selectfont(f);
         dc.settextcolor(rgbcolor(255, 128, 255));
         dc.setbkmode(dcbkmode::transparent);
         dc.textoututf8(12, 30, "设计检查 Check");
       }},
  };
  for (const Case& c : cases) {
    const QImage before = w.picture().copy();
    for (int pass = 0; pass < 2; ++pass) {
      ClientDC dc(w);
      dc->setrop(dcrop::exclusiveor);
      dc->selectpen(penof(rgbcolor(255, 128, 255)));
      dcbrush b;
      b.color = rgbcolor(0, 255, 255);
      dc->selectbrush(b);
      c.draw(dc.dc());
      if (pass == 0) {
        EXPECT_NE(w.picture(), before) << c.what << " drew nothing";
      }
    }
    EXPECT_EQ(w.picture(), before) << c.what;
  }
}

TEST_F(Drawing, ScreenshotsFollowThePixelRules) {
  qbtest::Recorder w;
  ASSERT_TRUE(qbtest::makewindow(w, 320, 240, "QbTestWhite"));
  pumpmessages();
  {
    ClientDC dc(w);
    dc->selectpen(penof(kBlack));
    dcbrush hollow;
    hollow.kind = dcbrushkind::hollow;
    dc->selectbrush(hollow);
    dc->rectangle(20, 20, 300, 220);
  }
  auto xorline = [&] {
    ClientDC dc(w);
    dc->setrop(dcrop::exclusiveor);
    dc->selectpen(penof(kWhite));
    dc->moveto(40, 120);
    dc->lineto(280, 120);
  };
  xorline();
  xorline();
  const std::string surface = outputpath("surface.png");
  ASSERT_TRUE(w.picture().save(QString::fromStdString(surface)));
  // The file holds what the window shows.
  QImage saved(QString::fromStdString(surface));
  ASSERT_EQ(saved.size(), QSize(320, 240));
  EXPECT_EQ(countcolor(saved, 0x000000), 956);
  EXPECT_EQ(countcolor(saved, 0xFFFFFF), 320 * 240 - 956);
  xorline();
  const std::string once = outputpath("xor-once.png");
  ASSERT_TRUE(w.picture().save(QString::fromStdString(once)));
  EXPECT_EQ(countcolor(QImage(QString::fromStdString(once)), 0x000000), 1196);
  // The line leaves out its last pixel.
  EXPECT_EQ(w.picture().pixel(279, 120) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(w.picture().pixel(280, 120) & 0xFFFFFF, 0xFFFFFFu);
}

// Paints in its paint context only what the paint asks for.
class Painter : public qbtest::Recorder {
 public:
  static const MessageMap* classmap() {
    static const MessageEntry entries[] = {onplain<&Painter::paint>(kMsgPaint)};
    static const MessageMap map{Window::classmap(), entries};
    return &map;
  }
  const MessageMap* messagemap() const override { return classmap(); }
  void paint() {
    PaintDC dc(*this);
    painted = dc.paintrect();
    dcbrush b;
    b.color = rgbcolor(0, 0, 255);
    dc->selectbrush(b);
    dc->selectpen(penof(rgbcolor(0, 0, 255)));
    dc->rectangle(0, 0, 100, 100);
  }
  winrect painted;
};

TEST_F(Drawing, PaintContextsDrawTheInvalidPartAndTheWidgetShowsThePicture) {
  Painter w;
  ASSERT_TRUE(qbtest::makewindow(w, 100, 100, "QbTestWhite"));
  pumpmessages();
  EXPECT_EQ(w.painted.right, 100);
  EXPECT_EQ(countcolor(w.picture(), 0x0000FF), 100 * 100);
  {
    ClientDC dc(w);
    dc->fillrect({0, 0, 100, 100}, kWhite);
  }
  winrect part{10, 20, 30, 40};
  w.invalidaterect(&part, false);
  pumpmessages();
  EXPECT_EQ(w.painted.left, 10);
  EXPECT_EQ(w.painted.bottom, 40);
  // Only the invalid part was painted; erasing was not asked for.
  EXPECT_EQ(countcolor(w.picture(), 0x0000FF), 20 * 20);
  EXPECT_TRUE(w.only({kMsgEraseBackground}).size() == 1u);  // the first paint only
  // The widget's paint copies the picture.
  const QImage shown = w.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, w.picture());
}

// A child made visible inside a parent not yet shown (a dialog's plot window
// made while the dialog initialises) paints its first picture, whether it
// is made visible or shown afterwards.
TEST_F(Drawing, AChildMadeInsideAHiddenParentPaintsItsFirstPicture) {
  qbtest::Recorder parent;
  createparams pp;
  pp.classname = "QbTestWhite";
  pp.style = kStylePopup;
  pp.rect = {10, 10, 210, 210};
  ASSERT_TRUE(parent.create(pp));
  Painter visible, shownlater;
  createparams cp;
  cp.classname = "QbTestWhite";
  cp.parent = &parent;
  cp.style = kStyleChild | kStyleVisible;
  cp.rect = {0, 0, 100, 100};
  ASSERT_TRUE(visible.create(cp));
  cp.style = kStyleChild;
  cp.rect = {100, 100, 200, 200};
  ASSERT_TRUE(shownlater.create(cp));
  shownlater.showwindow(kShow);
  parent.showwindow(kShow);
  pumpmessages();
  for (Painter* w : {&visible, &shownlater}) {
    EXPECT_EQ(w->painted.right, 100);
    EXPECT_EQ(countcolor(w->picture(), 0x0000FF), 100 * 100);
  }
}

// A picture drawn elsewhere becomes the window's without a copy: shown on
// the widget, drawn on by the window's contexts, and the old one handed back
// untouched; one of another size or layout changes nothing.
TEST_F(Drawing, AWindowTakesAPictureOfItsSizeAsItsOwn) {
  qbtest::Recorder w;
  ASSERT_TRUE(qbtest::makewindow(w, 100, 80, "QbTestWhite"));
  pumpmessages();
  {
    ClientDC dc(w);
    dc->fillrect({0, 0, 100, 80}, kWhite);
  }
  const QImage old = w.picture().copy();
  for (auto wrong : {makebitmap(100, 81, kBlack), makebitmap(99, 80, kBlack),
                     std::make_shared<rastersurface>(100, 80, pixelformat::rgb24, kBlack)}) {
    bitmap given = wrong;
    EXPECT_FALSE(w.swappicture(given));
    EXPECT_EQ(given, wrong);
    EXPECT_EQ(w.picture(), old);
  }
  bitmap drawn = makebitmap(100, 80, kWhite);
  {
    QtDC dc(drawn);
    dc.fillrect({10, 10, 30, 20}, rgbcolor(0, 0, 255));
  }
  const rastersurface* made = drawn.get();
  ASSERT_TRUE(w.swappicture(drawn));
  ASSERT_NE(drawn, nullptr);
  EXPECT_NE(drawn.get(), made);
  EXPECT_EQ(QtDC(drawn).image(), old);
  pumpmessages();
  EXPECT_EQ(countcolor(w.picture(), 0x0000FF), 20 * 10);
  EXPECT_EQ(w.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32), w.picture());
  // The window draws on the picture it took, not on the one it gave back.
  {
    ClientDC dc(w);
    dc->fillrect({50, 50, 60, 60}, rgbcolor(0, 0, 255));
  }
  EXPECT_EQ(countcolor(w.picture(), 0x0000FF), 20 * 10 + 10 * 10);
  EXPECT_EQ(QtDC(drawn).image(), old);
}

TEST_F(Drawing, ScrollingMovesThePictureAndInvalidatesTheUncoveredStrip) {
  Painter w;
  ASSERT_TRUE(qbtest::makewindow(w, 100, 100, "QbTestWhite"));
  pumpmessages();
  {
    ClientDC dc(w);
    dc->fillrect({0, 0, 100, 100}, kWhite);
    dc->setpixel(50, 50, kBlack);
  }
  w.scrollwindow(10, -5);
  EXPECT_EQ(w.picture().pixel(60, 45) & 0xFFFFFF, 0u);
  winrect r;
  ASSERT_TRUE(w.getupdaterect(&r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 100);
}

// The faces a design names are drawn in the families Debian installs for
// them, and a face nobody has in the sans serif that carries Chinese and
// Latin alike: a text in any face leaves ink in its own box and nowhere else.
TEST_F(Drawing, DesignFacesAreDrawnInInstalledFamiliesAndLeaveInkInTheirBox) {
  QB_NEED(QFontDatabase::hasFamily("Liberation Sans"), "fonts-liberation2 (Liberation Sans)");
  QB_NEED(QFontDatabase::hasFamily("WenQuanYi Zen Hei"), "fonts-wqy-zenhei (WenQuanYi Zen Hei)");
  struct {
    const char* face;
    const char* family;
  } const faces[] = {
      {"Arial", "Liberation Sans"},          {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},    {"宋体", "WenQuanYi Zen Hei"},
      {"Liberation Sans", "Liberation Sans"}, {"No Such Face", "WenQuanYi Zen Hei"},
      {"", "WenQuanYi Zen Hei"},
  };
  // "ABC设计" in the core's code page.
  const char text[] = "ABC\xC9\xE8\xBC\xC6";
  for (const auto& c : faces) {
    SCOPED_TRACE(c.face);
    EXPECT_EQ(mapfontface(c.face), c.family);
    QtDC dc(300, 100);
    dcfont f;
    f.face = c.face;
    f.height = 40;
    dc.selectfont(f);
    dc.settextcolor(kBlack);
    dc.setbkmode(dcbkmode::transparent);
    dc.settextalign(dcalign::baseline);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(dc.textextent(text, 7, &w, &h));
    EXPECT_GT(w, 60);
    const dctextmetrics m = dc.textmetrics();
    dc.textout(20, 70, text, 7);
    const QImage img = dc.image();
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        if ((img.pixel(x, y) & 0xFFFFFF) != 0) continue;
        const bool in = x >= 19 && x <= 20 + w + 1 && y >= 70 - m.ascent - 1 && y <= 70 + m.descent + 1;
        ++(in ? inside : outside);
      }
    EXPECT_GT(inside, 150);
    EXPECT_EQ(outside, 0);
  }
}

TEST_F(Drawing, DialogFacesAreACjkSansAndTextsMeasureByIt) {
  dcfont f;
  f.height = -11;
  f.face = "MS Shell Dlg";
  EXPECT_EQ(QFontInfo(qfontof(f)).family().toStdString(), "WenQuanYi Zen Hei");
  QtDC dc(200, 40);
  dc.selectfont(f);
  int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  ASSERT_TRUE(dc.textextentutf8("设计", &w1, &h1));
  ASSERT_TRUE(dc.textextentutf8("设计检查", &w2, &h2));
  EXPECT_GT(w1, 0);
  EXPECT_EQ(w2, 2 * w1);
  EXPECT_EQ(h1, dc.textmetrics().height);
  EXPECT_TRUE(dc.hasfontengine());
  EXPECT_FALSE(dc.enumfonts("MS Shell Dlg", 134).empty());
  // The core's texts are in its code page: "设计" in GBK is C9 E8 BC C6.
  const char gbk[] = "\xC9\xE8\xBC\xC6";
  int32_t w3 = 0, h3 = 0;
  ASSERT_TRUE(dc.textextent(gbk, 4, &w3, &h3));
  EXPECT_EQ(w3, w1);
  // Glyphs are drawn without antialiasing: only the text colour appears.
  dc.settextcolor(kBlack);
  dc.setbkmode(dcbkmode::transparent);
  dc.textout(2, 2, gbk, 4);
  const QImage img = dc.image();
  const int black = countcolor(img, 0x000000), white = countcolor(img, 0xFFFFFF);
  EXPECT_GT(black, 20);
  EXPECT_EQ(black + white, 200 * 40);
}

TEST_F(Drawing, CursorsComeFromTheSystemAndTheResources) {
  EXPECT_EQ(Cursor::load(kCursorArrow).kind(), Cursor::shape::arrow);
  EXPECT_EQ(Cursor::load(kCursorSizeAll).kind(), Cursor::shape::sizeall);
  const Cursor blocked = Cursor::load(1033);
  ASSERT_EQ(blocked.kind(), Cursor::shape::resource);
  const QCursor q = blocked.qcursor();
  EXPECT_FALSE(q.pixmap().isNull());
  EXPECT_EQ(q.hotSpot(), QPoint(15, 15));
  EXPECT_TRUE(Cursor::load(4242).isnone());
  const Cursor before = setcursor(blocked);
  EXPECT_EQ(currentcursor(), blocked);
  setcursor(before);
}

}  // namespace
