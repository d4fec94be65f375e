/*
 * Checks the arithmetic that cuts a drawing into sheets, and the command text built from it. A
 * layout holds paper, margins, plot area, scale and stretch; from it come the page count, the part
 * of the drawing each page shows and the point on the paper where that part is placed. The plot
 * command joins these with the options in commandparts. Rectangles are written left, right, top,
 * bottom, and the usual A4 sheet leaves 200 by 287 mm for drawing.
 */
#include "app/print/printlayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qb::print {
namespace {

// A4 with 5 mm margins all round: 200 x 287 mm of printable paper.
layout a4(float width, float height) {
  layout l;
  l.paperSize = {210, 297};
  l.margins = {5, 5, 5, 5};
  l.plotArea = {0, width, height, 0};
  return l;
}

// A size that fills the paper exactly, 200 by 287, needs no further page, while half a millimetre
// more adds one. The two directions are counted separately: 390 by 300 gives two by two.
TEST(PrintLayout, PagesFollowTheFloatingRemainder) {
  struct {
    float width, height;
    int across, up;
  } cases[] = {
      {190, 150, 1, 1}, {200, 287, 1, 1}, {200.5f, 150, 2, 1}, {390, 150, 2, 1}, {390, 300, 2, 2},
  };
  for (const auto& c : cases) {
    const pagecount p = layoutpages(a4(c.width, c.height));
    EXPECT_EQ(p.across, c.across) << c.width;
    EXPECT_EQ(p.up, c.up) << c.height;
  }
}

TEST(PrintLayout, SettingsThatCannotPrintGiveNoPagesAndAnEmptyRectangle) {
  layout l = a4(390, 150);
  // NAN compares false with everything, so a plain "too small" test would let it through; it has
  // to be refused like the small scales.
  for (float s : {0.0009f, 0.0f, -1.0f, NAN}) {
    l.scale = s;
    EXPECT_EQ(pagerect(l, 1, 1), frect{}) << s;
  }
  l = a4(390, 150);
  l.vStretch = 0.0009f;
  EXPECT_EQ(pagerect(l, 1, 1), frect{});
  l = a4(390, 150);
  l.hStretch = 0.009f;
  EXPECT_EQ(pagerect(l, 1, 1), frect{});

  layout bad = a4(390, 150);
  // This would be about 2e30 pages, far more than an int can hold, so the count has to be refused
  // before it is converted.
  bad.scale = 1e30f;
  EXPECT_EQ(layoutpages(bad).total(), 0);
  bad = a4(390, 150);
  bad.paperSize = {0, 0};
  EXPECT_EQ(layoutpages(bad).total(), 0);
  EXPECT_EQ(pagerect(bad, 1, 1), frect{});
  bad = a4(390, 150);
  // Left and right margins add up to 300 mm on paper 210 mm wide, which leaves a negative
  // printable width.
  bad.margins = {150, 150, 5, 5};
  EXPECT_EQ(layoutpages(bad).total(), 0);
  bad = a4(390, 150);
  bad.paperSize = {-210, 1e38f};
  EXPECT_EQ(layoutpages(bad).total(), 0);
}

TEST(PrintLayout, PagesCutThePlotAreaAndLandOnTheMarginCorner) {
  layout l = a4(390, 150);
  l.hJustification = 0;
  l.vJustification = 0;
  EXPECT_EQ(pagerect(l, 1, 1), (frect{0, 200, 150, 0}));
  // The last page is cut at the edge of the plot area: it shows 190 mm, not the full 200.
  EXPECT_EQ(pagerect(l, 2, 1), (frect{200, 390, 150, 0}));
  // The page's lower left corner goes to the left and bottom margins, not to the corner of the
  // paper.
  const fpoint at = placementorigin(l, fpoint{200, 0});
  EXPECT_FLOAT_EQ(at.x, 5);
  EXPECT_FLOAT_EQ(at.y, 5);
}

TEST(PrintLayout, MirroringPutsTheDesignOnTheOtherSideOfThePlacement) {
  layout l = a4(100, 50);
  const frect plain = printedrect(l);
  l.mirrored = true;
  const frect mirrored = printedrect(l);
  EXPECT_FLOAT_EQ(mirrored.left, -plain.right);
  EXPECT_FLOAT_EQ(mirrored.right, -plain.left);
  l.mirrored = false;
  l.rotated = true;
  // The quarter turn is counterclockwise about the origin, taking x, y to -y, x: 100 wide and 50
  // high becomes -50 to 0 across and 0 to 100 up.
  EXPECT_EQ(printedrect(l), (frect{-50, 0, 100, 0}));
}

// Pages run up a column before moving to the next, so the page is (column - 1) * up + row. Page 7
// with three up is 2 * 3 + 1: column 3, row 1.
TEST(PrintLayout, PagesCountRowsFastest) {
  struct {
    int page, up, column, row;
  } cases[] = {{1, 3, 1, 1}, {3, 3, 1, 3}, {4, 3, 2, 1}, {7, 3, 3, 1}, {3, 1, 3, 1}};
  for (const auto& c : cases) {
    int i = 0, j = 0;
    pageposition(c.page, c.up, &i, &j);
    EXPECT_EQ(i, c.column) << c.page;
    EXPECT_EQ(j, c.row) << c.page;
  }
}

TEST(PrintLayout, CommandTexts) {
  layout l = a4(390, 150);
  EXPECT_EQ(transformtext(l), " scale 1.00000");
  l.rotated = true;
  // Stretch is written once a factor differs from 1, and then with both factors. Rotation comes
  // first and scale last.
  l.vStretch = 2;
  EXPECT_EQ(transformtext(l), " rot 90 stretch 1.00000 2.00000 scale 1.00000");

  l = a4(390, 150);
  l.hJustification = l.vJustification = 0;
  EXPECT_EQ(placementtext(l, 2, 1),
            " from 200.0000*#m 0.0000*#m  pos 5.0000*#m 5.0000*#m  win 199.5000*#m -0.5000*#m 390.5000*#m "
            "150.5000*#m ")
      << "the window half a millimetre of paper beyond the page's part, so that the lines on its edges are plotted";
  // At 25.4 mm to the unit, lengths are written with the inch suffix and five decimals instead of
  // four.
  l.unitScale = 25.4f;
  l.plotArea = {0, 10, 5, 0};
  const std::string inch = placementtext(l, 1, 1);
  EXPECT_NE(inch.find(" from 0.00000*#i 0.00000*#i "), std::string::npos) << inch;
  EXPECT_EQ(inch.find("*#m"), std::string::npos);

  commandparts parts;
  parts.selection = "ALL";
  parts.styleName = "scale";
  parts.construction = true;
  parts.outputFile = "My Box.PDF";
  const std::string c = plotcommand(a4(390, 150), parts, 1, 1);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the command.
  EXPECT_EQ(c.rfind("plot prtman ALL  scale 1.00000  from ", 0), 0u) << c;
  EXPECT_NE(c.find(" sty \"scale\" CON OUT \"My Box.PDF\""), std::string::npos) << c;
  EXPECT_EQ(c.find("DEVSIZE"), std::string::npos) << "a system printer is not told the paper";

  // A stored PDF plot device is told the whole paper, after the window.
  parts = commandparts{};
  parts.devicePaper = true;
  layout paper = a4(390, 150);
  paper.paperStart = {10, 20};
  const std::string d = plotcommand(paper, parts, 1, 1);
  // The paper is given by two corners: start 10, 20 and start plus size, 10 + 210 and 20 + 297.
  EXPECT_NE(d.find("*#m  DEVSIZE 10.000000 20.000000 220.000000 317.000000 "), std::string::npos) << d;
}

TEST(PrintLayout, TheCommandBoxShowsThePageAsked) {
  const layout l = a4(390, 300);  // two across, two up
  const commandparts parts;
  // With two up, page 3 is the first of the second column. Page 0 below falls back to the first
  // page.
  EXPECT_EQ(pagecommand(l, parts, 3), plotcommand(l, parts, 2, 1));
  EXPECT_EQ(pagecommand(l, parts, 0), plotcommand(l, parts, 1, 1));
}

TEST(PrintLayout, InsertedNamesStayOneWord) {
  EXPECT_EQ(commandword("BOX.PDF"), "\"BOX.PDF\"");
  EXPECT_EQ(commandword("My \"Box\".PDF"), "\"My \"\"Box\"\".PDF\"");
  // A text that is too long gives nothing at all; a shortened name would point to another file.
  EXPECT_EQ(commandword(std::string(5000, 'a')), "");
  // Paths have no quoted form: they go in as they are, or not at all.
  EXPECT_EQ(sectionword(":A:B2"), ":A:B2");
  for (const char* bad : {"", ":A;NEW X", ":A B", ":\"A\"", ":A!B"}) EXPECT_EQ(sectionword(bad), "") << bad;
}

// A number already at the end is replaced, so BOX_12 becomes BOX_13, but the 123 in BOX_123 stays
// part of the name. Names with no extension, or with nothing before it, come back unchanged.
TEST(PrintLayout, LaterPagesNumberTheirFiles) {
  struct {
    const char* name;
    int page;
    const char* out;
  } cases[] = {
      {"BOX.PDF", 2, "BOX_2.PDF"},         {"BOX_2.PDF", 3, "BOX_3.PDF"},     {"PART.A.PDF", 2, "PART.A_2.PDF"},
      {"BOX_123.PDF", 4, "BOX_123_4.PDF"}, {"BOX", 2, "BOX"},                 {".PDF", 2, ".PDF"},
      {"/tmp/A_B/BOX_12.PDF", 13, "/tmp/A_B/BOX_13.PDF"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberfilename(c.name, c.page), c.out) << c.name;
}

}  // namespace
}  // namespace qb::print

namespace qb::print {
namespace {

// Orientation 1 turns the page and 0 does not; -1 leaves it to the printer's own setting. Without
// a system printer, even 1 with 1 does not turn it.
TEST(PrintLayout, RotationFollowsThePrinterAndTheDialog) {
  struct {
    bool system;
    int printer, orientation;
    bool rotated;
  } cases[] = {
      {true, 1, 1, true},  {true, 1, 0, false}, {true, 1, -1, true}, {true, 2, 1, true},
      {true, 2, 0, false}, {true, 0, 1, true},  {true, 0, -1, false}, {false, 1, 1, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isrotated(c.system, c.printer, c.orientation), c.rotated) << c.printer;
  EXPECT_FALSE(ismirrored(kSideOutside, 1));
  EXPECT_TRUE(ismirrored(kSideInside, 1));
  EXPECT_FALSE(ismirrored(-1, 0));
}

TEST(PrintLayout, ScaleChoicesSetTheScaleAndThePages) {
  layout l = a4(390, 150);
  int pages = 9;
  // The width decides the fit: 200 / 390 is about 0.51, which makes the height about 77 mm of the
  // 287 available. The call writes the scale back into the layout, so each later step sets it
  // anew.
  fpoint size = outputsize(l, scalechoice::fit, &pages);
  EXPECT_EQ(pages, 1);
  EXPECT_FLOAT_EQ(l.scale, 200.0f / 390.0f);
  EXPECT_NEAR(size.x, 200, 1e-3);
  l.scale = 3;
  size = outputsize(l, scalechoice::fullsize, &pages);
  EXPECT_EQ(pages, 2);
  EXPECT_FLOAT_EQ(l.scale, 1);
  EXPECT_FLOAT_EQ(size.x, 390);
  l.scale = 2;
  outputsize(l, scalechoice::given, &pages);
  EXPECT_EQ(pages, 8) << "780 x 300 mm: four across, two up";
  pages = 4;
  // This choice leaves the page count as the caller had it and returns a zero size.
  size = outputsize(l, scalechoice::none, &pages);
  EXPECT_EQ(pages, 4);
  EXPECT_FLOAT_EQ(size.x, 0);

  layout empty = a4(0, 0);
  outputsize(empty, scalechoice::fit, &pages);
  EXPECT_FLOAT_EQ(empty.scale, 1) << "nothing to fit keeps the scale";
}

}  // namespace
}  // namespace qb::print

namespace qb::print {
namespace {

TEST(PreviewFrame, ThePaperFramesThePageAndAMirrorPutsItOnTheOtherSide) {
  layout l;
  l.paperSize = {210, 297};
  l.margins = {5, 5, 5, 5};
  l.plotArea = {0, 100, 50, 0};
  frect page;
  const frect f = previewframe(l, 1, 1, &page);
  EXPECT_EQ(page, (frect{0, 100, 50, 0}));
  EXPECT_FLOAT_EQ(f.right - f.left, 210);
  EXPECT_FLOAT_EQ(f.top - f.bottom, 297);
  EXPECT_LT(f.left, page.left);
  EXPECT_GT(f.right, page.right);
  l.mirrored = true;
  const frect m = previewframe(l, 1, 1, &page);
  // A mirrored frame has left greater than right, so its width is negative; code that uses it must
  // not expect ordered edges.
  EXPECT_FLOAT_EQ(m.right - m.left, -210) << "the frame runs the other way from the placement point";
  EXPECT_GT(m.left, 0);
  l.scale = 0.0005f;
  EXPECT_EQ(previewframe(l, 1, 1, &page), frect{});
  // The page rectangle is emptied too, so the one from the call before does not linger.
  EXPECT_EQ(page, frect{});
  l.scale = 1;
  l.unitScale = 25.4f;
  l.plotArea = {0, 4, 2, 0};
  l.mirrored = false;
  const frect inch = previewframe(l, 1, 1, &page);
  EXPECT_FLOAT_EQ(page.right, 4 * 25.4f) << "world units";
  EXPECT_NEAR(inch.right - inch.left, 210, 1e-3);
}

}  // namespace
}  // namespace qb::print
