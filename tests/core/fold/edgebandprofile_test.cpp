// The cross-section of an edge band read from the design its rule names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/fold/edgefolds.h"
#include "core/fold/surfaces3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "core/ws/wssave.h"
#include "tests/core/model/designfixture.h"

namespace {

// Each test writes its profile design to a directory of its own, and the loader under test reaches
// that file through the rule's variables in doc.
class EdgeBandProfile : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    // The process id and test name keep tests running at the same time from sharing, or removing,
    // each other's files.
    dir_ = ::testing::TempDir() + "edgeband_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    DesignTest::TearDown();
  }
  // Defines each dotted prefix before the full name: TYPES.TP3.COLOR gives "TYPES.", then
  // "TYPES.TP3.", then the whole. The message is cleared last, so a later msgok() doesn't report
  // on this setup.
  void define(const std::string& name) {
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
      definevarbyname(&doc, name.substr(0, dot + 1).c_str());
    definevarbyname(&doc, name.c_str());
    clearmsg();
  }
  // A profile design of the outlines (each a closed polygon), saved and
  // named by rule 3 with colour 255.
  void profile(const std::vector<std::vector<zcoord_tag>>& outlines) {
    zdoc_tag p;
    initdoc(&p);
    p.loaded = 1;
    p.rootsection = newnamedtreenode("");
    int number = 100;
    for (const auto& o : outlines)
      for (size_t i = 0; i < o.size(); ++i) {
        // The modulo joins the last point back to the first, which closes the polygon.
        const zcoord_tag a = o[i], b = o[(i + 1) % o.size()];
        zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
        l->typecode = 1;
        // Numbering runs on across the outlines, so no two lines in the file share an item number.
        l->itemnum = static_cast<uint16_t>(number++);
        additemnode(&p, l, p.rootsection, nullptr);
      }
    const std::string file = dir_ + "/BAND.QRD";
    ASSERT_EQ(savedesignfile(&p, file.c_str(), 0), 1);
    freedoc(&p);
    setcurdoc(&doc);
    define("TYPES.TP3.WNAME$");
    settextvarbyname(&doc, "TYPES.TP3.WNAME$", file.c_str());
    define("TYPES.TP3.COLOR");
    setrealvarbyname(&doc, "TYPES.TP3.COLOR", 255.0f);
    clearmsg();
  }
  std::string dir_;
};

TEST_F(EdgeBandProfile, RectangleOnItsBaseCentredWithFourCorners) {
  // Drawn clockwise, 10 wide and 4 high on y = 2.
  profile({{{20, 2}, {20, 6}, {30, 6}, {30, 2}}});
  // Starts at a value the rule doesn't hold, so 255 can only come from the loader.
  int32_t colour = -1;
  zitem* loop = loadedgebandprofile(&doc, 3, &colour);
  EXPECT_TRUE(msgok());
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(colour, 255);
  EXPECT_GT(calcchainarea(loop), 0);
  int n = 0;
  float xmin = 1e9f, xmax = -1e9f, ymin = 1e9f, ymax = -1e9f;
  for (const zitem* i = loop; i != nullptr; i = i->next, ++n) {
    // Start points are enough for the extents, since in a closed loop every corner starts one
    // line.
    const zcoord_tag s = itemstart(i);
    xmin = std::fmin(xmin, s.x), xmax = std::fmax(xmax, s.x);
    ymin = std::fmin(ymin, s.y), ymax = std::fmax(ymax, s.y);
    EXPECT_EQ(asline(i)->bridgeset, 1) << n;
  }
  EXPECT_EQ(n, 4);
  // The middle, x = 25, moves to 0, so 20..30 becomes -5..5; the base at y = 2 drops to 0, so 2..6
  // becomes 0..4.
  EXPECT_NEAR(xmin, -5, 1e-4);
  EXPECT_NEAR(xmax, 5, 1e-4);
  EXPECT_NEAR(ymin, 0, 1e-4);
  EXPECT_NEAR(ymax, 4, 1e-4);
  idelitemlist_impl(&loop);
}

TEST_F(EdgeBandProfile, NoneForTwoOutlinesAnEmptyNameOrNoRule) {
  profile({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{5, 0}, {6, 0}, {6, 1}, {5, 1}}});
  int32_t colour = -1;
  EXPECT_EQ(loadedgebandprofile(&doc, 3, &colour), nullptr);
  // The colour is still delivered when the outlines give no profile.
  EXPECT_EQ(colour, 255);
  EXPECT_EQ(loadedgebandprofile(&doc, 0, &colour), nullptr);
  // Rule 0 overwrites the 255 left by the call before.
  EXPECT_EQ(colour, 0);
  EXPECT_EQ(loadedgebandprofile(&doc, 4, &colour), nullptr);
  settextvarbyname(&doc, "TYPES.TP3.WNAME$", "");
  EXPECT_EQ(loadedgebandprofile(&doc, 3, &colour), nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
