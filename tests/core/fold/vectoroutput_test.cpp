/*
 * Checks how a picture's size follows from its proportions, and that an edge tree saved to a file
 * reads back mirrored in y while the open document keeps its tree and name. The process id in the
 * path keeps parallel runs apart, and the compare call needs the file the first save wrote.
 */
#include "core/fold/vectoroutput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/fold/modelediting.h"
#include "core/fold/tempdesigns.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

TEST(EdgeDesign, PictureSizesShare4000PixelsAndStayWithin2400) {
  // Sharing 4000 by proportion would make 200 x 100 about 2667 wide; held to 2400, its height
  // follows the ratio to 1200.
  struct Case {
    float w, h;
    int W, H;
  } cases[] = {{200, 100, 2400, 1200}, {50, 50, 2000, 2000}, {100, 200, 1200, 2400}, {0, 0, 0, 0}, {300, 200, 2400, 1600}};
  for (const Case& c : cases) {
    // Starting from -1 proves that an empty size writes zeros.
    int W = -1, H = -1;
    vectorpicturesize(c.w, c.h, &W, &H);
    EXPECT_EQ(W, c.W) << c.w << " x " << c.h;
    EXPECT_EQ(H, c.H) << c.w << " x " << c.h;
  }
}

class EdgeDesignTest : public FoldDocTest {
 protected:
  void TearDown() override {
    std::remove(path_.c_str());
    FoldDocTest::TearDown();
  }
  zitemtree* edges() {
    zitemtree* tree = nullptr;
    treeadditems(doc_, foldtest::outline({{0, 10}, {40, 10}, {40, 30}, {0, 30}}), 1, &tree);
    return tree;
  }
  std::string path_ = "/tmp/vectoroutput_test_" + std::to_string(getpid()) + ".QRD";
};

TEST_F(EdgeDesignTest, TheEdgeDesignIsSavedUpsideDownUnderEdges) {
  zitemtree* root = doc_->rootsection;
  std::snprintf(doc_->docfilename, sizeof doc_->docfilename, "%s", "SCENE.Q3D");
  ASSERT_EQ(writeedgedesign(doc_, edges(), 0, path_.c_str()), 1);
  EXPECT_EQ(doc_->rootsection, root);
  EXPECT_STREQ(doc_->docfilename, "SCENE.Q3D");
  zdoc_tag* saved = opendesigndoc(nullptr, path_.c_str(), nullptr);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->foldmodel, nullptr);
  zitemtree* e = findsubsection(saved->rootsection, "EDGES");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->firstnum, 100);
  // The outline's y range of 10 to 30 is negated, so its upper edge becomes the minimum.
  EXPECT_FLOAT_EQ(e->extent.ymin, -30.0f);
  EXPECT_FLOAT_EQ(e->extent.ymax, -10.0f);
  EXPECT_FLOAT_EQ(e->extent.xmax, 40.0f);
  destroydoc(saved);
  // destroydoc leaves the document's own block to be freed here.
  std::free(saved);
  // Compared with the file it was saved as, it matches.
  EXPECT_EQ(writeedgedesign(doc_, edges(), 1, path_.c_str()), 1);
  EXPECT_EQ(writeedgedesign(doc_, edges(), 1, "/nonexistent/none.QRD"), 0);
  EXPECT_EQ(writeedgedesign(doc_, nullptr, 0, path_.c_str()), 0);
  EXPECT_TRUE(msgok());
}
