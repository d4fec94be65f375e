// The shared front-end helpers: empty designs, parametric lookups, and
// pictures loaded and recoloured.
#include "buildpaths.h"
#include "ui/common/util/fronthelpers.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstring>
#include <filesystem>

#include "app/kmapp.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "iface/stdmenus.h"
#include "ui/common/util/evaluation.h"

namespace fs = std::filesystem;

// Exercises small front-end helpers on a real design, on images and on plain rectangles. The first
// test sets up a design through the core's init calls, draws into it with command lines and
// destroys it at the end. The picture tests recolour images in memory, then save a PNG to the test
// output directory and load it into boxes of given sizes. The last one moves rectangles into a
// work area and asks some helpers about null arguments.
TEST(FrontHelpers, EmptyDesignsAndParametricLookups) {
  CKMApp app;
  zdoc_tag doc{};
  zview_tag view{};
  iinitdoc(&doc);
  iinitdocview(&doc, &view);
  icreatenewdes(&doc, &view);
  ASSERT_TRUE(RunCommandLine(&doc, &view, "FROM 0,0 TO 0.003,0.002"));
  // A line only 0.003 by 0.002 long still counts as nothing drawn; the line of length 100 changes
  // the answer.
  EXPECT_TRUE(HasNoDrawnItems(&doc, &view));
  ASSERT_TRUE(RunCommandLine(&doc, &view, "FROM 0,0 TO 100,0"));
  EXPECT_FALSE(HasNoDrawnItems(&doc, &view));

  iinitvqmenus(&doc);
  ASSERT_GT(iinsertvqmenu(&doc, 1, "Sizes", 0), 0);
  zstdvarinfo rec{};
  std::strcpy(rec.name, "LEN");
  iinsertvqvar(&doc, 1, 1, 1, &rec);
  // The starting -1 is no result of the lookup, so the checks below show that both numbers were
  // written.
  int menu = -1, var = -1;
  ASSERT_GE(inumbervqvars(&doc, 0, 1), 1);
  // Variable names match in any case, here "len" for LEN, while menu names must match exactly:
  // "SIZES" does not find "Sizes".
  EXPECT_TRUE(FindParametricVariable(&doc, "len", &menu, &var));
  EXPECT_EQ(menu, 1);
  EXPECT_EQ(var, 1);
  EXPECT_FALSE(FindParametricVariable(&doc, "NONE", &menu, &var));
  // A failed lookup sets the menu to 0 and does not leave the 1 found before.
  EXPECT_EQ(menu, 0);
  EXPECT_EQ(FindVQMenuByName(&doc, "Sizes"), 1);
  EXPECT_EQ(FindVQMenuByName(&doc, "SIZES"), 0);
  idestroydoc(&doc);
}

TEST(FrontHelpers, PicturesRecolouredByTheirDepth) {
  // A colorref keeps red in its lowest byte and blue in its third, the reverse of qRgb, so
  // 0x0000FF is red here.
  const qb::colorref red = 0x0000FF, blue = 0xFF0000;
  QImage mono(8, 8, QImage::Format_Mono);
  mono.fill(0);
  const QImage monobefore = mono;
  EXPECT_FALSE(ReplaceBitmapColour(mono, red, blue));
  EXPECT_EQ(mono, monobefore);

  QImage indexed(4, 4, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0)});
  indexed.fill(0);
  EXPECT_TRUE(ReplaceBitmapColour(indexed, red, blue));  // blue is not in the table
  EXPECT_EQ(indexed.pixelIndex(1, 1), 0);
  // Green is entry 1 of the table, so the pixels move from index 0 to index 1. With blue, which
  // has no entry, the call also returned true but the index stayed 0.
  EXPECT_TRUE(ReplaceBitmapColour(indexed, red, 0x00FF00));
  EXPECT_EQ(indexed.pixelIndex(1, 1), 1);

  for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_RGB555}) {
    QImage img(3, 3, f);
    img.fill(QColor(255, 0, 0));
    // One black pixel shows that colours other than the one replaced are left alone.
    img.setPixel(0, 0, qRgb(0, 0, 0));
    EXPECT_TRUE(ReplaceBitmapColour(img, red, blue)) << f;
    // 5 bits a component keep 248 of 255.
    EXPECT_GE(qBlue(img.pixel(1, 1)), 248) << f;
    EXPECT_EQ(qRed(img.pixel(1, 1)), 0) << f;
    // The mask drops the alpha byte, which differs between formats.
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0u) << f;
  }
}

TEST(FrontHelpers, PicturesLoadedIntoABox) {
  CKMApp app;
  const fs::path dir = fs::path(QB_TEST_OUTPUT_DIR);
  fs::create_directories(dir);
  QImage src(20, 10, QImage::Format_RGB32);
  src.fill(qRgb(0, 0, 0));
  const std::string file = (dir / "helper-pic.png").string();
  ASSERT_TRUE(src.save(QString::fromStdString(file)));
  QImage out;
  // As wide as the picture: its own size even though the heights differ.
  qb::winsize same{20, 30};
  ASSERT_TRUE(LoadImageFileToBitmap(file, &out, &same));
  EXPECT_EQ(out.size(), QSize(20, 10));
  // The box is wider than the picture, so the result takes the size of the box: grey 192 at the
  // corner, the picture's black at the centre (20, 15).
  qb::winsize big{40, 30};
  ASSERT_TRUE(LoadImageFileToBitmap(file, &out, &big));
  EXPECT_EQ(out.size(), QSize(40, 30));
  EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF);
  EXPECT_EQ(out.pixel(20, 15) & 0xFFFFFF, 0u);
  EXPECT_FALSE(LoadImageFileToBitmap((dir / "no-such.png").string(), &out, nullptr));
  const fs::path junk = dir / "junk.png";
  { FILE* f = std::fopen(junk.c_str(), "wb"); std::fputs("\x89PNG garbage", f); std::fclose(f); }
  // The file opens with the first bytes of a PNG but cannot be decoded, so loading must fail even
  // though the file exists.
  EXPECT_FALSE(LoadImageFileToBitmap(junk.string(), &out, nullptr));

  int flags[3];
  TrueTypeStyleFlags(true, false, flags);
  // The three flags are read as decimal digits, so one number checks them all: 0, 1, 0 gives 10.
  EXPECT_EQ(flags[0] * 100 + flags[1] * 10 + flags[2], 10);
  TrueTypeStyleFlags(false, true, flags);
  EXPECT_EQ(flags[0] * 100 + flags[1] * 10 + flags[2], 1);
}

TEST(FrontHelpers, RectanglesKeptInsideTheWorkArea) {
  const qb::winrect area{0, 0, 800, 600};
  struct Case {
    qb::winrect in, out;
    bool inside;
  } cases[] = {
      {{10, 10, 110, 60}, {10, 10, 110, 60}, true},
      {{-30, 20, 70, 70}, {0, 20, 100, 70}, false},         // left edge brought in
      {{750, 20, 850, 70}, {700, 20, 800, 70}, false},      // right edge brought in
      {{-30, 580, 70, 630}, {0, 550, 100, 600}, false},     // both directions, each on its own
      {{-10, -10, 900, 100}, {-110, 0, 800, 110}, false},   // wider than the area: the right edge meets
  };
  for (const Case& c : cases) {
    qb::winrect r = c.in;
    // The result tells whether the rectangle was inside already. Moving keeps its size: the last
    // case is 910 wide, so with its right edge at 800 its left edge lies at 800 - 910 = -110.
    EXPECT_EQ(FitRectIntoArea(area, &r), c.inside) << c.in.left << "," << c.in.top;
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
  int platform = 0, major = -1, minor = -1;
  GetOsVersion(&platform, &major, &minor);
  EXPECT_EQ(platform, 2);
  EXPECT_GT(major, 0);
  EXPECT_FALSE(HasParametricPrompts(nullptr));
  EXPECT_FALSE(GetCoreSelectState(nullptr));
}
