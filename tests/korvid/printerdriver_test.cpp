// The printer plot driver on a raster page: opening by name, the print
// dialog, pens and dashes, CMYK colours, paths, texts and bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/plotdevice.h"
#include "platform/base/printerdc.h"
#include "platform/base/windowhost.h"

namespace {

// Texts of the boxes shown during a test. The hook only appends, so SetUp has to empty the string
// or a test would see what an earlier one left.
std::string boxes;
void capturebox(const std::string& text, const std::string& caption, qb::messageicon) {
  boxes += caption + ": " + text + "\n";
}

// The initialiser leaves the remaining fields at zero; a straight line carries radius -1, and its
// length has to be filled in by hand because no geometry routine is called here.
zgeomline line(float x0, float y0, float x1, float y1) {
  zgeomline g{};
  g.radius = -1.0f;
  g.startx = x0, g.starty = y0, g.endx = x1, g.endy = y1;
  g.length = std::hypot(x1 - x0, y1 - y0);
  return g;
}

// A printer of 100 x 50 mm at 254 dpi: 10 pixels a millimetre.
class PrinterDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 254 dots per inch over 25.4 mm gives the 10 pixels, so the raster is 1000 x 500. The
    // settings below hold a plain pointer to this page, while page_ keeps the ownership.
    page_ = std::make_unique<qb::RasterPrinterDC>(100.0f, 50.0f, 254, 254);
    // The document is already started when the driver gets the page, unlike the dialog case
    // further down, where the driver starts and names the job itself.
    page_->startdoc("front end", "");
    settings_ = zprintdlg{page_.get(), 1, 0};
    isetprintdlg_impl(&settings_, "");
    boxes.clear();
    qb::setmessageboxhook(capturebox);
  }
  void TearDown() override {
    // The device goes first, while the page and the settings it was opened with still exist. Tests
    // that use a local device leave device_ null and skip this.
    if (device_ != nullptr) closeplotdevice(&device_, code_);
    isetprintdlg_impl(nullptr, nullptr);
    // The dialog and the box hook outlive the fixture, so one left in place would still act in the
    // next test.
    setprintdialog(nullptr);
    qb::setmessageboxhook(nullptr);
  }
  void open(const char* name = "PRTMAN") {
    zsize_tag extent{};
    int flag = 0;
    opendriverdevice(name, &device_, &extent, &flag, code_);
    // A failed ASSERT leaves this helper, not the test that called it; the test would go on with a
    // null device_.
    ASSERT_NE(device_, nullptr) << std::string(code_, 6);
    EXPECT_FLOAT_EQ(extent.xmax, 100.0f);
    EXPECT_EQ(flag, 1);
  }
  // Pixels of the page at a point in millimetres.
  qb::colorref at(float x, float y) {
    // The driver's own conversion is used, so the tests need not know which way the raster counts
    // its rows. A device must be open.
    const qb::dcpoint p = printerpoint(printerof(device_), x, y);
    return page_->getpixel(p.x, p.y);
  }
  std::unique_ptr<qb::RasterPrinterDC> page_;
  zprintdlg settings_{};
  zplotdevice* device_ = nullptr;
  // Six blanks and a terminator: a blank code means no error, and the tests compare exactly six
  // characters.
  char code_[7] = "      ";
};

TEST_F(PrinterDriverTest, DriverNamesMatchByAbbreviationWithAUnit) {
  struct Case {
    const char* name;
    const char* code;
    int unit;
  } cases[] = {{"PRT", "      ", 1}, {"prtman", "      ", 1}, {"PRTMAN2", "      ", 2}, {"PR", "UDVNAM", 0},
               {"PRTMANX", "UDVNAM", 0}};
  for (const Case& c : cases) {
    zplotdevice* d = nullptr;
    // Blanked for each name, so that a "UDVNAM" from one case cannot show up in the next.
    char code[7] = "      ";
    opendriverdevice(c.name, &d, nullptr, nullptr, code);
    EXPECT_EQ(std::string(code, 6), c.code) << c.name;
    // A refused name leaves d null, so the unit 0 in those rows is never compared.
    if (d != nullptr) {
      EXPECT_EQ(printerof(d)->unit, c.unit) << c.name;
      closeplotdevice(&d, code);
    }
  }
}

TEST_F(PrinterDriverTest, WithoutSettingsOrADialogThePrintIsCancelled) {
  // Takes away the settings SetUp gave; with no dialog set either, the driver has nowhere to get a
  // printer from.
  isetprintdlg_impl(nullptr, nullptr);
  zplotdevice* d = nullptr;
  opendriverdevice("PRTMAN", &d, nullptr, nullptr, code_);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(std::string(code_, 6), "UDVCAN");
  // A dialog that gives a printer: the driver owns and ends the job.
  static qb::RasterPrinterDC* made = nullptr;
  // The lambda has no capture and reaches the new page through the static made.
  setprintdialog([](zprintdlg* r) {
    made = new qb::RasterPrinterDC(50.0f, 50.0f, 100, 100);
    r->dc = made;
    return true;
  });
  isetprintdlg_impl(nullptr, nullptr);
  opendriverdevice("PRT", &d, nullptr, nullptr, code_);
  ASSERT_NE(d, nullptr);
  // These checks must come before the close: the driver owns the page, so made is not to be used
  // afterwards.
  EXPECT_EQ(made->docname(), "PlenorCAD Plot");
  EXPECT_TRUE(made->inpage());
  closeplotdevice(&d, code_);
  // A dialog whose printer cannot start a page: "PMPERR", nothing open.
  setprintdialog([](zprintdlg* r) {
    auto* p = new qb::RasterPrinterDC(50.0f, 50.0f, 100, 100);
    p->setfault(qb::RasterPrinterDC::fault::startpage);
    r->dc = p;
    return true;
  });
  opendriverdevice("PRT", &d, nullptr, nullptr, code_);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(std::string(code_, 6), "PMPERR");
}

TEST_F(PrinterDriverTest, InquiriesAnswerForThePrinter) {
  open();
  int16_t v = 0;
  plotdeviceinquireint(device_, 1411, &v);
  EXPECT_EQ(v, 2);
  plotdeviceinquireint(device_, 1001, &v);
  EXPECT_EQ(v, 1);
  float r = 0;
  plotdeviceinquirereal(device_, 1413, &r);
  EXPECT_NEAR(r, 0.1f, 0.001f);
  plotdeviceinquirereal(device_, 1012, &r);
  EXPECT_EQ(r, -1.0f);
  plotdevicecontrol(device_, 5, code_);
  EXPECT_EQ(std::string(code_, 6), "UDVCTL");
  // A record with no printer behind it gets -1 as the answer.
  zplotdevice none{0, nullptr};
  EXPECT_EQ(plotdevicesetint(&none, 1100, 1), -1);
}

TEST_F(PrinterDriverTest, PenTensPickTheColourAndUnitsTheDashes) {
  open();
  plotdevicepenwidth(device_, 0.05f);  // one pixel
  const zgeomline g = line(10, 10, 15, 10);
  // Code 23 splits into 23 / 10 = 2, the pen, and 23 % 10 = 3, the line type.
  plotdeviceitem(device_, &g, 23, code_);
  ASSERT_EQ(code_[0], ' ');
  const qb::colorref pen2 = plotpencolour(2);
  EXPECT_EQ(pen2, qb::rgbcolor(0, 0, 255));
  // Line type 3: 1 mm dashes with 1 mm gaps from the start.
  EXPECT_EQ(at(10.5f, 10), pen2);
  // The samples lie in the middle of a dash or gap, here the gap from 11 to 12 mm, so rounding at
  // the edges cannot change the result.
  EXPECT_EQ(at(11.5f, 10), qb::rgbcolor(255, 255, 255));
  EXPECT_EQ(at(12.5f, 10), pen2);
  EXPECT_EQ(at(13.5f, 10), qb::rgbcolor(255, 255, 255));
}

TEST_F(PrinterDriverTest, CmykColoursMixTheCubeCorners) {
  open();
  zprinterdevice* p = printerof(device_);
  // Full magenta and yellow without cyan or black is the red corner.
  plotdevicecmyk(device_, 0, 100, 100, 0);
  EXPECT_EQ(p->cmykrgb, qb::rgbcolor(255, 0, 0));
  plotdevicecmyk(device_, 0, 0, 0, 100);
  EXPECT_EQ(p->cmykrgb, qb::rgbcolor(0, 0, 0));
  plotdevicesetreal(device_, 1018, 0);
  EXPECT_EQ(p->cmykset, 0);
}

TEST_F(PrinterDriverTest, AFillPathOfThreeLinesIsOneFilledFigure) {
  open();
  plotdevicecmyk(device_, 0, 100, 100, 0);
  plotdevicefillpath(device_, 1);
  // The lines run end to end and return to (10,10), so they close a triangle.
  const zgeomline a = line(10, 10, 40, 10), b = line(40, 10, 25, 40), c = line(25, 40, 10, 10);
  for (const zgeomline* g : {&a, &b, &c}) plotdeviceitem(device_, g, 10, code_);
  plotdevicefillpath(device_, 0);
  // At y = 20 the sides stand at x = 15 and x = 35, so ink at x = 25 can come only from the fill.
  // It is the CMYK red, not the colour of pen 1.
  EXPECT_EQ(at(25, 20), qb::rgbcolor(255, 0, 0));
  EXPECT_EQ(at(5, 5), qb::rgbcolor(255, 255, 255));
  // The next item is drawn with no path, in the pen colour again.
  EXPECT_EQ(printerof(device_)->pathmode, 1);
  EXPECT_EQ(printerof(device_)->cmykset, 0);
  // Well to the right of the triangle, which ends at x = 40, so the colour found is this line's
  // own.
  const zgeomline d = line(50, 30, 60, 30);
  plotdeviceitem(device_, &d, 10, code_);
  EXPECT_EQ(at(55, 30), plotpencolour(1));
}

TEST_F(PrinterDriverTest, TextsWithoutAFaceUseTheStrokeFont) {
  open();
  plotdevicetext(device_, "H", 1, zcoord_tag{20, 20}, 5.0f, 0.0f, 10, code_);
  EXPECT_EQ(page_->page().textoutcount(), 0);
  int inked = 0;
  // Strokes leave no text call to count, so the whole page is searched for ink, wherever the
  // letter falls.
  for (int y = 0; y < page_->height(); ++y)
    for (int x = 0; x < page_->width(); ++x) inked += page_->getpixel(x, y) != qb::rgbcolor(255, 255, 255);
  EXPECT_GT(inked, 10);
  plotdevicesetfont(device_, 1020, "Arial", 0);
  plotdevicetext(device_, "H", 1, zcoord_tag{20, 20}, 5.0f, 0.0f, 10, code_);
  EXPECT_EQ(page_->page().textoutcount(), 1);
  // A text of height zero is not put out: the running count stays at 1.
  plotdevicetext(device_, "H", 1, zcoord_tag{20, 20}, 0.0f, 0.0f, 10, code_);
  EXPECT_EQ(page_->page().textoutcount(), 1);
}

TEST(PrinterBitmaps, OrientationIsTheNearestQuarterTurn) {
  zimageitem* image = newimage(2, 2, 24, 100, 2);
  struct Case {
    double degrees;
    int orientation;
  } cases[] = {{0, 0}, {30, 0}, {50, 1}, {90, 1}, {180, 2}, {-90, 3}, {-50, 3}};
  // The angle is given through the cosine in m11 and the sine in m21. 50 degrees is nearer to 90
  // than to 0 and gives 1; -50 goes to -90, which counts as 3.
  for (const Case& c : cases) {
    const double a = c.degrees * 3.14159265358979 / 180.0;
    image->trans.m11 = static_cast<float>(std::cos(a));
    image->trans.m21 = static_cast<float>(std::sin(a));
    EXPECT_EQ(bitmaporientation(image), c.orientation) << c.degrees;
  }
  destroyimageitem(&image);
}

TEST(PrinterBitmaps, PartsAndTurnsOfTheSourcePixels) {
  // A 10 x 4 grey image whose pixel value is 10 x row + column.
  zimageitem* image = newimage(10, 4, 8, 100, 2);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 10; ++c) image->pixels[r * 10 + c] = static_cast<uint8_t>(10 * r + c);
  qb::dibinfo info;
  std::vector<uint8_t> rows;
  // Columns 5 to 9 of rows 2 and 3, both ends included: 5 x 2 pixels, starting with 10 x 2 + 5 =
  // 25.
  ASSERT_TRUE(buildplotbitmap(image, 0, 5, 9, 2, 3, 10.0, &info, &rows));
  EXPECT_EQ(info.width, 5);
  // A negative height marks a DIB stored from the top row down.
  EXPECT_EQ(info.height, -2);
  EXPECT_EQ(info.bitcount, 8);
  ASSERT_EQ(info.colours.size(), 256u);
  EXPECT_EQ(rows[0], 25);
  EXPECT_EQ(rows[4], 29);
  EXPECT_EQ(rows[8], 35);  // second row after 8 bytes (5 padded to 8)
  ASSERT_TRUE(buildplotbitmap(image, 2, 0, 9, 0, 3, 10.0, &info, &rows));
  EXPECT_EQ(rows[0], 39);  // last row and last column first
  // A quarter turn swaps the sides: 10 x 4 becomes 4 wide and 10 high.
  ASSERT_TRUE(buildplotbitmap(image, 1, 0, 9, 0, 3, 10.0, &info, &rows));
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, -10);
  destroyimageitem(&image);
  // A monochrome image 10 pixels wide: rows of 4 bytes, the last six bits 0.
  zimageitem* mono = newimage(10, 1, 1, 100, 0);
  mono->pixels[0] = 0xFF;
  // 0xC0 has its top two bits set, pixels 9 and 10 of the row.
  mono->pixels[1] = 0xC0;
  ASSERT_TRUE(buildplotbitmap(mono, 0, 0, 9, 0, 0, 10.0, &info, &rows));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], 0xFF);
  EXPECT_EQ(rows[1], 0xC0);
  EXPECT_EQ(rows[2], 0);
  // A clear bit is white.
  EXPECT_EQ(info.colours[0], qb::rgbcolor(255, 255, 255));
  destroyimageitem(&mono);
}

TEST_F(PrinterDriverTest, WideImagesPlotWhole) {
  open();
  // 9,000 colour pixels a row: beyond a fixed buffer of 24,000 bytes.
  zimageitem* image = newimage(9000, 2, 24, 100, 2);
  // Only the first row is written, bytes 0 to 26,999; the second keeps red 0, which tells the rows
  // apart below.
  for (int c = 0; c < 9000; ++c) image->pixels[3 * c] = 200;  // red everywhere
  plotdevicebitmap(device_, image, 0, 99, 0, 9, 0, 8999, 0, 1);
  EXPECT_TRUE(boxes.empty()) << boxes;
  // One stretch for the whole image, not several strips.
  EXPECT_EQ(page_->stretchcount(), 1);
  // The image fills the bottom ten raster rows, five for each source row. Column 99 is its right
  // edge, where a row cut short would show.
  EXPECT_EQ(qb::redof(page_->getpixel(99, page_->height() - 10)), 200);  // the first row on top
  EXPECT_EQ(qb::redof(page_->getpixel(99, page_->height() - 1)), 0);
  destroyimageitem(&image);
}

}  // namespace
