// The painted extent of a section and a text variable read straight from a
// design file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/lang/varstore.h"
#include "core/model/itemextent.h"
#include "core/ws/wssave.h"
#include "designfixture.h"

namespace {

using SectionPaintTest = DesignTest;

// The section measures 0 to 10 by 0 to 5. With stroke 1 the painted extent becomes -0.5 to 10.5 in
// x, so the full stroke width is added on each side, not half of it.
TEST_F(SectionPaintTest, StrokedSectionsAreWidenedByTheirStroke) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  addline(a, 100, 0, 0, 10, 5);
  a = sec("A");
  zplacement placement{};
  struct Case {
    int16_t stroke;
    bool include;
    float grow;
  } cases[] = {{1, false, 0.5f}, {21, false, 0.5f}, {20, false, 0}, {0, false, 0}, {-3, false, 0}, {1, true, 0}};
  for (const Case& c : cases) {
    a->header->stroke = c.stroke;
    a->header->strokewidth = 0.5f;
    a->header->placement = c.include ? &placement : nullptr;
    zsize_tag e{};
    sectionpaintextent(a, &e);
    EXPECT_FLOAT_EQ(e.xmin, a->extent.xmin - c.grow) << c.stroke;
    EXPECT_FLOAT_EQ(e.ymin, a->extent.ymin - c.grow) << c.stroke;
    EXPECT_FLOAT_EQ(e.xmax, a->extent.xmax + c.grow) << c.stroke;
    EXPECT_FLOAT_EQ(e.ymax, a->extent.ymax + c.grow) << c.stroke;
  }
  // The placement is a local variable, so the header must let go of it before the test ends and
  // the tree is taken down.
  a->header->placement = nullptr;
  EXPECT_FLOAT_EQ(a->extent.xmax, 10.0f);
  // An empty stroked section stays empty.
  zitemtree* b = addsection(doc.rootsection, "B", 200, 0, 1);
  b->header->strokewidth = 0.5f;
  zsize_tag e{};
  sectionpaintextent(sec("B"), &e);
  // An empty extent is an inverted box, and widening it by 0.5 must not turn it into one that
  // seems to hold something.
  EXPECT_GT(e.xmin, e.xmax);
  EXPECT_TRUE(msgok());
}

TEST_F(SectionPaintTest, TextVariableOfADesignFile) {
  // The process number keeps test runs that share the temporary directory apart.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                    ("wstextvar_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "vars.des").string();
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  ASSERT_EQ(settextvarbyname(&doc, "NOTE$", "corner flap"), 1);
  ASSERT_EQ(setrealvarbyname(&doc, "WIDTH", 12.5f), 1);
  const std::string longtext(3000, 'x');
  ASSERT_EQ(settextvarbyname(&doc, "LONG$", longtext.c_str()), 1);
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
  ASSERT_TRUE(msgok());
  struct Case {
    const char* name;
    int found;
    std::string text;
  } cases[] = {{"NOTE$", 1, "corner flap"}, {"LONG$", 1, longtext}, {"OTHER$", 0, ""}};
  for (const Case& c : cases) {
    // The buffer is filled with a visible character, so a missing end mark would show up as extra
    // text in the comparison.
    std::string out(kVarTextSize, '?');
    EXPECT_EQ(igetiwstextvar_impl(file.c_str(), c.name, out.data()), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(std::string(out.c_str()), c.text) << c.name;
    }
    EXPECT_TRUE(msgok()) << c.name;
  }
  // The current design is left alone.
  char text[64];
  EXPECT_EQ(gettextvarbyname(&doc, "NOTE$", text, 63), 1);
  EXPECT_EQ(getcurdoc(), &doc);
  char out[kVarTextSize];
  // An absent file and an absent variable both give 0; only the file also leaves a message, which
  // is how a caller can tell them apart.
  EXPECT_EQ(igetiwstextvar_impl((dir / "absent.des").string().c_str(), "NOTE$", out), 0);
  EXPECT_FALSE(msgok());
  clearmsg();
  std::filesystem::remove_all(dir);
}

}  // namespace
