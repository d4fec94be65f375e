#include "platform/qt/pdfprinterdc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <cstring>
#include "tests/facility.h"

namespace {

std::string readall(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int pagesof(const std::string& pdf) {
  int n = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++n;
  return n;
}

std::filesystem::path outfolder() {
  const std::filesystem::path p = std::filesystem::path(::testing::TempDir()) / "pdfprinterdc";
  std::filesystem::create_directories(p);
  return p;
}

TEST(PdfPrinterDC, DocumentAndPageBrackets) {
  const std::string path = (outfolder() / "brackets.pdf").string();
  qb::desk::PdfPrinterDC dc(210, 297, 300, path);
  EXPECT_EQ(dc.width(), 2480);
  EXPECT_EQ(dc.height(), 3508);
  EXPECT_FALSE(dc.startpage()) << "no page outside a document";
  ASSERT_TRUE(dc.startdoc("Quorbyx Plot", ""));
  EXPECT_FALSE(dc.startdoc("again", ""));
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(dc.startpage());
    EXPECT_FALSE(dc.startpage());
    dc.moveto(10, 10);
    dc.lineto(100, 100);
    EXPECT_TRUE(dc.endpage());
  }
  EXPECT_TRUE(dc.enddoc());
  EXPECT_EQ(dc.pagecount(), 3);
  EXPECT_EQ(pagesof(readall(path)), 3);

  // A document without a page is no print.
  qb::desk::PdfPrinterDC empty(210, 297, 300, (outfolder() / "empty.pdf").string());
  ASSERT_TRUE(empty.startdoc("Quorbyx Plot", ""));
  EXPECT_FALSE(empty.enddoc());
}

// The page as the PDF shows it, rendered by an outside renderer when the
// machine has one.
TEST(PdfPrinterDC, FillsAndBitmapsLandWhereTheyWereDrawn) {
  const QString gs = QStandardPaths::findExecutable("gs");
  QB_NEED(!gs.isEmpty(), "Ghostscript (gs), to render PDF");
  const std::filesystem::path pdf = outfolder() / "picture.pdf";
  const std::filesystem::path png = outfolder() / "picture.png";
  // A page of 100 x 100 mm at 254 pixels per inch: 1,000 pixels square.
  qb::desk::PdfPrinterDC dc(100, 100, 254, pdf.string());
  ASSERT_TRUE(dc.startdoc("Quorbyx Plot", ""));
  ASSERT_TRUE(dc.startpage());
  qb::dcbrush black;
  black.color = qb::rgbcolor(0, 0, 0);
  dc.selectbrush(black);
  qb::dcpen none;
  none.style = qb::kPenNull;
  dc.selectpen(none);
  dc.beginpath();
  dc.moveto(100, 100);
  dc.lineto(400, 100);
  dc.lineto(400, 400);
  dc.lineto(100, 400);
  dc.closefigure();
  dc.endpath();
  dc.fillpath();
  // A 2 x 2 bitmap, bottom row first: red, green below blue, white.
  qb::dibinfo info;
  info.width = 2;
  info.height = 2;
  const uint8_t bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  ASSERT_TRUE(dc.stretchdib(600, 600, 300, 300, 0, 0, 2, 2, info, bits, 0x00CC0020));
  ASSERT_TRUE(dc.endpage());
  ASSERT_TRUE(dc.enddoc());

  QProcess p;
  p.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", "-r25.4",
               QString::fromStdString("-sOutputFile=" + png.string()), QString::fromStdString(pdf.string())});
  ASSERT_TRUE(p.waitForFinished(60000));
  QImage image(QString::fromStdString(png.string()));
  ASSERT_EQ(image.width(), 100);
  ASSERT_EQ(image.height(), 100);
  EXPECT_EQ(image.pixelColor(25, 25), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 255, 255));
  // Top row of the bitmap: blue, white; bottom row: red, green.
  EXPECT_EQ(image.pixelColor(67, 67), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(83, 67), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(67, 83), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(83, 83), QColor(0, 255, 0));
}

// Texts on the page in the desktop's fonts: a design's Latin face, a
// Chinese one and a face nobody has all print, each inside the box the page
// measures it by, at the height it was asked for.
TEST(PdfPrinterDC, TextsPrintInsideTheBoxesThePageMeasures) {
  const QString gs = QStandardPaths::findExecutable("gs");
  QB_NEED(!gs.isEmpty(), "Ghostscript (gs), to render PDF");
  const std::filesystem::path pdf = outfolder() / "texts.pdf";
  const std::filesystem::path png = outfolder() / "texts.png";
  // 100 x 100 mm at 254 pixels per inch: ten pixels a millimetre.
  qb::desk::PdfPrinterDC dc(100, 100, 254, pdf.string());
  EXPECT_TRUE(dc.hasfontengine());
  EXPECT_FALSE(dc.enumfonts("Arial", 1).empty());
  ASSERT_TRUE(dc.startdoc("Quorbyx Plot", ""));
  ASSERT_TRUE(dc.startpage());
  dc.settextcolor(qb::rgbcolor(0, 0, 0));
  dc.setbkmode(qb::dcbkmode::transparent);
  dc.settextalign(qb::dcalign::baseline);
  struct line {
    const char* face;
    const char* text;
    int baseline;
    qb::dcrect box;
  };
  // "ABC", "设计" in the core's code page, "80".
  line lines[] = {{"Arial", "ABC", 200, {}}, {"\xCB\xCE\xCC\xE5", "\xC9\xE8\xBC\xC6", 500, {}},
                  {"No Such Face", "80", 800, {}}};
  for (line& l : lines) {
    qb::dcfont f;
    f.face = l.face;
    f.height = 100;  // a cell of 10 mm
    dc.selectfont(f);
    const int n = static_cast<int>(std::strlen(l.text));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(dc.textextent(l.text, n, &w, &h));
    const qb::dctextmetrics m = dc.textmetrics();
    EXPECT_NEAR(m.height, 100, 2) << l.face;
    EXPECT_GE(w, n * 30) << l.face;
    l.box = qb::dcrect{100, l.baseline - m.ascent, 100 + w, l.baseline + m.descent};
    dc.textout(100, l.baseline, l.text, n);
  }
  ASSERT_TRUE(dc.endpage());
  ASSERT_TRUE(dc.enddoc());

  QProcess p;
  p.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pnggray", "-r127",
               QString::fromStdString("-sOutputFile=" + png.string()), QString::fromStdString(pdf.string())});
  ASSERT_TRUE(p.waitForFinished(60000));
  QImage image(QString::fromStdString(png.string()));
  ASSERT_GT(image.width(), 490);
  // The page's pixels at 127 pixels per inch, a pixel of slack.
  const double k = image.width() / 1000.0;
  auto inbox = [k](int x, int y, const qb::dcrect& b) {
    return x >= b.left * k - 1 && x <= b.right * k + 1 && y >= b.top * k - 1 && y <= b.bottom * k + 1;
  };
  for (const line& l : lines) {
    int inside = 0, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) > 128 || !inbox(x, y, l.box)) continue;
        ++inside;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    EXPECT_GT(inside, 300) << l.face;
    // Capitals, digits and Chinese characters stand at least 5 mm high.
    EXPECT_GE(bottom - top, 25) << l.face;
  }
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) > 128) continue;
      bool in = false;
      for (const line& l : lines) in = in || inbox(x, y, l.box);
      if (!in) ++ink;
    }
  EXPECT_EQ(ink, 0);
}

}  // namespace
