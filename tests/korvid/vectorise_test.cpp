// Vectorising images: thresholds, the outlines kept by size, the windowed
// fit of an outline, placement in world coordinates and the VECTORise verb.
#include "korvid/vectorise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../core/model/designfixture.h"
#include "core/graphics/images.h"
#include "korvid/runcommand.h"

namespace {

zimageitem* rgbimage(int32_t w, int32_t h) { return newimage(w, h, 24, 100, 2); }

void setrgb(zimageitem* image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = image->pixels + y * image->rowbytes + 3 * x;
  p[0] = r, p[1] = g, p[2] = b;
}

int count(const zitem* list) {
  int n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

int bitat(const zimageitem* image, int32_t x, int32_t y) {
  return (image->pixels[y * image->rowbytes + x / 8] >> (7 - x % 8)) & 1;
}

std::vector<zcoord_tag> circle(int n, float r) {
  std::vector<zcoord_tag> pts;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * 3.14159265358979 * k / n;
    pts.push_back(zcoord_tag{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  return pts;
}

TEST(Vectorise, FixedLevelsScaleToTheBitsAndTheColour) {
  zimageitem* image = rgbimage(2, 1);
  setrgb(image, 0, 0, 128, 128, 127);  // sum 383
  setrgb(image, 1, 0, 128, 127, 127);  // sum 382
  EXPECT_EQ(thresholdof(image, 0, 50.0f), 382);
  EXPECT_EQ(thresholdof(image, 1, 50.0f), 127);
  EXPECT_EQ(thresholdof(image, 4, 50.0f), 255);
  zimageitem* bits = thresholdimage(image, 0, 50.0f);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(imagebits(bits), 1);
  EXPECT_EQ(bitat(bits, 0, 0), 1);
  EXPECT_EQ(bitat(bits, 1, 0), 0);
  destroyimageitem(&bits);
  destroyimageitem(&image);
  zimageitem* grey = newimage(4, 1, 4, 100, 2);
  EXPECT_EQ(thresholdof(grey, 0, 50.0f), 7);
  destroyimageitem(&grey);
}

TEST(Vectorise, AutomaticLevelIsTheMiddleOfTheColoursRange) {
  zimageitem* image = rgbimage(20, 1);
  for (int x = 0; x < 20; ++x) setrgb(image, x, 0, static_cast<uint8_t>(10 + x * 10), 250, 0);
  EXPECT_EQ(thresholdof(image, 1, 0.0f), 105);
  zimageitem* bits = thresholdimage(image, 1, 0.0f);
  EXPECT_EQ(bitat(bits, 9, 0), 0);   // red 100
  EXPECT_EQ(bitat(bits, 10, 0), 1);  // red 110
  destroyimageitem(&bits);
  destroyimageitem(&image);
}

TEST(Vectorise, OutlinesAreKeptBySize) {
  zimageitem* bits = newimage(10, 10, 1, 100, 2);
  const std::vector<std::vector<zcoord_tag>> single = {{{0, 0}, {1, 0}, {1, -1}, {0, -1}}};
  int m = 0;
  float area = 0;
  outlinelimits(100.0f, 8.0f, &m, &area);
  EXPECT_EQ(m, 31);
  outlinelimits(100.0f, 1.0f, &m, &area);
  EXPECT_EQ(m, 12);
  zitem* kept = keepoutlines(single, bits, 0, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(count(kept), 4);  // closed by a fourth step
  // Placed on the image: 100 per inch from its top-left corner.
  const zgeomline& g = asline(kept->next)->geom;
  EXPECT_NEAR(g.startx, 0.254f, 1e-5);
  EXPECT_NEAR(g.endy, -0.254f, 1e-5);
  EXPECT_EQ(asline(kept)->typecode, 14);
  idelitemlist_impl(&kept);
  EXPECT_EQ(keepoutlines(single, bits, 0, 0.0f, 8.0f, 0.0f), nullptr);
  destroyimageitem(&bits);
}

TEST(Vectorise, GapDecidesWhetherArcsAreFitted) {
  EXPECT_FALSE(vectorisearcs(true, true, 0.05f));
  EXPECT_TRUE(vectorisearcs(false, true, 0.5f));
  EXPECT_TRUE(vectorisearcs(true, false, 2.0f));
  EXPECT_FALSE(vectorisearcs(false, false, 2.0f));
}

TEST(Vectorise, ShortOutlinesFitInWindowsOfFiveWithoutRefit) {
  std::vector<zfitpiece> pieces;
  int window = 0;
  bool refitted = true;
  fitoutlinepieces(circle(50, 12.0f), &pieces, &window, &refitted);
  EXPECT_EQ(window, 5);
  EXPECT_FALSE(refitted);
  EXPECT_FALSE(pieces.empty());
  fitoutlinepieces(circle(51, 12.0f), &pieces, &window, &refitted);
  EXPECT_EQ(window, 13);
  EXPECT_TRUE(refitted);
}

TEST(Vectorise, TheWindowedFitFollowsACircle) {
  std::vector<zfitpiece> pieces;
  fitwindows(circle(120, 30.0f), 13, &pieces);
  ASSERT_GE(pieces.size(), 10u);
  for (const zfitpiece& p : pieces) {
    EXPECT_NEAR(std::hypot(p.g.startx, p.g.starty), 30.0f, 0.6f);
    EXPECT_NEAR(std::hypot(p.g.endx, p.g.endy), 30.0f, 0.6f);
  }
  // Joined end to start around the outline.
  for (size_t k = 0; k < pieces.size(); ++k) {
    const zgeomline& a = pieces[k].g;
    const zgeomline& b = pieces[(k + 1) % pieces.size()].g;
    EXPECT_NEAR(a.endx, b.startx, 1e-3);
    EXPECT_NEAR(a.endy, b.starty, 1e-3);
  }
  // Fits of one run: a straight run is a line, a bent run an arc.
  std::vector<zcoord_tag> straight;
  for (int k = 0; k < 13; ++k) straight.push_back(zcoord_tag{static_cast<float>(k), 0.0f});
  zwindowfit f{};
  linefit(straight.data(), 13, &f);
  circlefit(straight.data(), 13, &f);
  EXPECT_FALSE(f.arcwon);
  EXPECT_NEAR(f.lineerror, 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(f.line.endx, 12.0f);
}

class VectoriseVerbTest : public DesignTest {
 protected:
  std::string run(const std::string& text) {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text.c_str(), code);
    return std::string(code, 6);
  }
};

TEST_F(VectoriseVerbTest, TheItemMustBeAnImage) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  EXPECT_EQ(run("VECTORISE"), "UIDMIS");
  EXPECT_EQ(run("VECTORISE :,1"), "UILDAT");
  zimageitem* image = rgbimage(8, 8);
  image->itemnum = 200;
  additemnode(&doc, image, doc.rootsection, nullptr);
}

TEST_F(VectoriseVerbTest, ABrightSquareBecomesOneOutline) {
  zimageitem* image = rgbimage(40, 40);
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) setrgb(image, x, y, 255, 255, 255);
  image->itemnum = 100;
  additemnode(&doc, image, doc.rootsection, nullptr);
  // The new section takes the number the command's ITEMREF gives.
  // Cut into unit steps for the fit, the square's outline has enough
  // points for SIZE 1; its four straight edges alone would not.
  ASSERT_EQ(run("VECTORISE :,1 LEVEL 50 SIZE 1 ARC ITEMREF 2"), "      ");
  zitemtree* vec = sec(":VEC2");
  ASSERT_NE(vec, nullptr);
  zitemtree* outline = sec(":VEC2:L1");
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(sec(":VEC2:L2"), nullptr);
  // The outline runs through the pixel positions 10 to 29: 19 pixels at
  // 100 dots an inch, 4.826 mm.
  EXPECT_NEAR(outline->extent.xmax - outline->extent.xmin, 4.826f, 0.1f);
  EXPECT_NEAR(outline->extent.ymax - outline->extent.ymin, 4.826f, 0.1f);
}

}  // namespace

namespace {

TEST_F(VectoriseVerbTest, SmoothKeepsARangeWholeUnlessItIsSimplified) {
  // Long enough pieces: a run shorter than 16/3 of the gap gets no fitting.
  for (int k = 0; k < 6; ++k) addline(doc.rootsection, 100 * (k + 1), 10.0f * k, 0, 10.0f * (k + 1), 0);
  const std::string code = run("SMOOTH (:,1..6)");
  if (code == "NOTIMP") {
    // The outline simplification is not there: nothing changed.
    EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{100, 200, 300, 400, 500, 600}));
  } else {
    EXPECT_EQ(code, "      ");
    EXPECT_LT(numbers(doc.rootsection).size(), 6u);  // collinear pieces merged
  }
  doc.loaded = 0;
  EXPECT_EQ(run("SMOOTH :,1"), "UWSCUR");
}

}  // namespace
