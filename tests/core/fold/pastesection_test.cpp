/*
 * Builds sections from a small folded document through a view and looks inside them for item 100,
 * the picture, and item 200, the edges. The tests that expect a section set the viewmode first,
 * since it decides which of the two items appear. A section from make3dimagesec is deleted by its
 * caller, while the paste section stays with the core and has its own delete call.
 */
#include <cstdlib>

#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/modelediting.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/ws/tempdocs.h"
#include "foldfixture.h"
#include "tests/facility.h"

using foldtest::square;

class PasteSectionTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    iinitview_impl(&view_);
  }
  void TearDown() override {
    freeview(&view_);
    FoldDocTest::TearDown();
  }
  zview_tag view_{};
};

TEST_F(PasteSectionTest, EdgesOnlyViewGivesNoPictureAndTheWholeSection) {
  design({square(0, 0, 10)});
  state()->viewmode = 1;
  zitemtree* section = nullptr;
  // Starts at -1, so the 1 read back must have been written by the call.
  int mode = -1;
  make3dimagesec(doc_, &view_, 0, &section, &mode);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(mode, 1);
  zitemtree* picture = nullptr;
  finditembynum(section, 100, &picture);
  EXPECT_EQ(picture, nullptr);
  ideletetree_impl(&section);
  clearmsg();

  // The paste section of such a view is the whole section, kept by the
  // core until it is deleted.
  zitemtree* pasted = iMake3DPasteSec_impl(doc_, &view_);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted, get3dpastesection());
  iDelete3DPasteSec_impl();
  EXPECT_EQ(get3dpastesection(), nullptr);
  clearmsg();
}

TEST_F(PasteSectionTest, BadCallsMakeNothing) {
  // A non-null dummy: the call must overwrite the output with null even when it fails, so that a
  // caller is not left with a stale pointer.
  zitemtree* section = reinterpret_cast<zitemtree*>(1);
  make3dimagesec(doc_, nullptr, 0, &section, nullptr);
  EXPECT_EQ(section, nullptr);
  make3dimagesec(nullptr, &view_, 0, &section, nullptr);
  EXPECT_EQ(section, nullptr);
  EXPECT_EQ(iMake3DPasteSec_impl(nullptr, &view_), nullptr);
  EXPECT_TRUE(msgok());
}

// The screen's section draws the 3D dimensions into its edges; a print
// takes no edges.
TEST_F(PasteSectionTest, DimensionsGoWithTheEdgesAndAPrintHasNone) {
  zfolddesign* d = design({square(0, 0, 10)});
  // Stands the square up in the plane y = 50, so flat (10, 10) lands at scene (10, 50, 10).
  d->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
  view_.camera.words[0] = view_.camera.words[1] = 100;
  view_.camera.distance = 100.0f;
  view_.camera.viewangle = 1.5707964f;
  view_.camera.view = kIdentity3d;
  state()->viewmode = 1;
  auto* dim = new z3ddim{};
  dim->start[0] = dim->exts[0] = 0.0f;
  dim->end[0] = dim->exte[0] = 10.0f;
  // Puts the dimension in the plane of the face, spanning the 10 units that its value states.
  for (float* p : {dim->start, dim->end, dim->exts, dim->exte}) p[1] = 50.0f;
  dim->value = 10.0f;
  state()->dims3d.push_back(dim);
  zitemtree* section = nullptr;
  make3dimagesec(doc_, &view_, 0, &section, nullptr);
  ASSERT_NE(section, nullptr);
  zitemtree* edges = nullptr;
  finditembynum(section, 200, &edges);
  ASSERT_NE(edges, nullptr);
  EXPECT_NE(findsubsection(edges, "DIMS"), nullptr);
  ideletetree_impl(&section);
  clearmsg();
  make3dimagesec(doc_, &view_, 1, &section, nullptr);
  ASSERT_NE(section, nullptr);
  // The old pointer leads into the section just deleted; clearing it makes the check rest on this
  // lookup alone.
  edges = nullptr;
  finditembynum(section, 200, &edges);
  EXPECT_EQ(edges, nullptr);
  ideletetree_impl(&section);
  clearmsg();
}

// The picture is of the document's folded section: a document that has
// none gets the edges alone.
TEST_F(PasteSectionTest, ThePictureNeedsTheFoldedSection) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  zfolddesign* d = design({square(0, 0, 10)});
  d->facelist->facetransform = {{1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 50, 0}};
  view_.camera.words[0] = view_.camera.words[1] = 100;
  view_.camera.distance = 100.0f;
  view_.camera.viewangle = 1.5707964f;
  view_.camera.view = kIdentity3d;
  state()->viewmode = 2;
  // After the delete, image and e are only compared with null, not followed. A null section
  // reports neither part.
  auto picture = [&](bool* edges) {
    zitemtree* section = nullptr;
    make3dimagesec(doc_, &view_, 0, &section, nullptr);
    zitemtree* image = nullptr;
    zitemtree* e = nullptr;
    if (section != nullptr) {
      finditembynum(section, 100, &image);
      finditembynum(section, 200, &e);
      ideletetree_impl(&section);
    }
    clearmsg();
    *edges = e != nullptr;
    return image != nullptr;
  };
  bool edges = false;
  EXPECT_TRUE(picture(&edges));
  EXPECT_TRUE(edges);
  // Nothing else changes between the two calls, so the lost picture comes from this deletion
  // alone.
  deletedocsection(doc_, "FOLDED");
  clearmsg();
  EXPECT_FALSE(picture(&edges));
  EXPECT_TRUE(edges);
}
