// Report windows whose source is a 3D document: the folded carton's view
// rendered as a picture and placed into the window's rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/lang/longstr.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/windowplacement.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "tests/3d/renderfixture.h"
#include "tests/facility.h"

namespace {

// Places a 3D document into report windows and inspects the tree that results. The window() helper
// builds the file window, and placed() puts it into a new tree, runs the placement with the
// fixture's document as file 1 and keeps the scale used in scale_. Tests call carton() and
// window800() before placed(), since the picture is rendered during the placement. A shaded view
// ends up as an image item, a view of edges as a section, and an empty document as nothing.
bool haveegl() {
  ensurecapabilities();
  return renderstate().caps.glprobed != 0;
}

class ReportFolded : public RenderDocTest {
 protected:
  // A kind-2 window of file 1 fitting its content, centred.
  zfilewinitem* window(int number, zcoord_tag lo, zcoord_tag hi) {
    zitem* i = nullptr;
    allocitem(&i, ITEM_FILEWIN);
    zfilewinitem* w = asfilewin(i);
    w->itemnum = static_cast<uint16_t>(number);
    w->filetype = 2;
    w->filenum = 1;
    // Scale 0 asks for the largest scale at which the content fits the window.
    w->scale = 0;
    w->anchor = 0;
    w->corner1 = lo;
    w->corner2 = hi;
    return w;
  }
  // The report tree with the window placed from the carton's document.
  zitemtree* placed(zfilewinitem* w, const char* filename, int stateflag) {
    zitemtree* tree = newnamedtreenode("");
    additemnode(doc_, w, tree, nullptr);
    zreportsource s;
    s.doc = doc_;
    s.view = view_;
    std::snprintf(s.filename, sizeof s.filename, "%s", filename);
    std::vector<zreportsource*> sources{&s};
    zwindowrun run;
    run.report = tree;
    run.sources = &sources;
    run.stateflag = stateflag;
    // The arrays have 100 entries. The scales start at 1, so an entry the run does not set reads
    // as unscaled; the others start at 0.
    float winx[100], oneupx[100], sides[100] = {}, grains[100] = {}, dsides[100] = {};
    std::fill(std::begin(winx), std::end(winx), 1.0f);
    std::fill(std::begin(oneupx), std::end(oneupx), 1.0f);
    const zwindowarrays arrays{winx, oneupx, sides, grains, dsides};
    // The return value is the enlargement of the whole report, 1 here because no window asks for
    // full size.
    EXPECT_FLOAT_EQ(placereportwindows(run, arrays), 1.0f);
    // File 1 has its scale at index 0.
    scale_ = winx[0];
    return tree;
  }
  // Searches depth first, left before right, and does not enter includes. Returns null when no
  // leaf holds an image.
  static zimageitem* firstimage(zitemtree* n) {
    if (n == nullptr || n->kind == TREE_INCLUDE) return nullptr;
    if (n->kind == TREE_LEAF) return n->item != nullptr && n->item->type == ITEM_IMAGE ? asimage(n->item) : nullptr;
    zimageitem* l = firstimage(n->left);
    return l != nullptr ? l : firstimage(n->right);
  }
  float scale_ = 0;
};

TEST_F(ReportFolded, TheCartonsViewIsRenderedAndFittedIntoTheWindow) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  window800();
  zitemtree* tree = placed(window(300, {10, 10}, {110, 60}), "", 0);
  zimageitem* image = firstimage(tree);
  ASSERT_NE(image, nullptr);
  // The view's 4 : 3 within 2,000 by 2,400 pixels, at 150 per inch.
  EXPECT_EQ(image->width, 2000);
  EXPECT_EQ(image->height, 1500);
  EXPECT_EQ(image->xres, 150);
  // Between 5 and 95 percent of the picture must be drawn on: a blank picture and a wholly filled
  // one both fail.
  EXPECT_GT(inked(image), 0.05);
  EXPECT_LT(inked(image), 0.95);
  // 1500 pixels are 254 long: the height decides the fit, and the picture
  // sits at the window's top left.
  EXPECT_NEAR(scale_, 50.0f / 254.0f, 1e-4f);
  zsize_tag e{};
  iitemextent_impl(image, &e);
  EXPECT_NEAR(e.xmin, 10.0f, 1e-2f);
  EXPECT_NEAR(e.ymin, 10.0f, 1e-2f);
  EXPECT_NEAR(e.ymax, 60.0f, 1e-2f);
  // The height takes the full 50 and the width follows the proportion, 2000 / 1500 * 50 = 66.67,
  // so the right edge lies at 76.67 and the rest of the window stays free.
  EXPECT_NEAR(e.xmax, 10.0f + 2000.0f / 1500.0f * 50.0f, 1e-2f);
  // The source has no file name, so the image carries no source code and, unlike in the next test,
  // no name is checked.
  EXPECT_EQ(image->sourcecode, 0);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportFolded, AFileSourceWithTheViewStateTakesTheWindowsProportionAndIsCentred) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  window800();
  // A window of 100 by 25 is 4 : 1. With the state flag set the picture takes that proportion, so
  // 2000 pixels of width give 500 of height in place of the view's own 1500.
  zitemtree* tree = placed(window(300, {0, 0}, {100, 25}), "CARTON.Q3D", 1);
  zimageitem* image = firstimage(tree);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 2000);
  EXPECT_EQ(image->height, 500);
  EXPECT_EQ(image->sourcecode, 4);
  ASSERT_NE(image->name, nullptr);
  char name[32] = {};
  copylongtext(image->name, name, sizeof name);
  EXPECT_STREQ(name, "CARTON.Q3D");
  // Same proportion as the window: it fills it exactly, centred.
  zsize_tag e{};
  iitemextent_impl(image, &e);
  EXPECT_NEAR(e.xmin, 0.0f, 1e-2f);
  EXPECT_NEAR(e.xmax, 100.0f, 1e-2f);
  EXPECT_NEAR(e.ymin, 0.0f, 1e-2f);
  EXPECT_NEAR(e.ymax, 25.0f, 1e-2f);
  EXPECT_GT(inked(image), 0.05);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportFolded, AViewOfEdgesShowsItsPictureSectionInsideTheWindow) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  window800();
  // In this view mode the result is line work, so no image may appear and the tree holds a section
  // instead.
  state()->viewmode = 1;
  zitemtree* tree = placed(window(300, {10, 10}, {110, 60}), "", 0);
  EXPECT_EQ(firstimage(tree), nullptr);
  ASSERT_NE(tree->left, nullptr);
  // Fitted and aligned to the top left.
  EXPECT_NEAR(tree->extent.xmin, 10.0f, 1e-2f);
  EXPECT_NEAR(tree->extent.ymax, 60.0f, 1e-2f);
  // The proportion of the line work is not fixed here, so the right and lower edges need only stay
  // inside the window.
  EXPECT_LE(tree->extent.xmax, 110.01f);
  EXPECT_GE(tree->extent.ymin, 9.99f);
  EXPECT_GT(scale_, 0.0f);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

TEST_F(ReportFolded, NothingToRenderLeavesTheWindowEmpty) {
  window800();
  // No carton was built, so the window is removed and nothing put in its place; this counts as a
  // normal result and leaves no error message.
  zitemtree* tree = placed(window(300, {0, 0}, {100, 50}), "", 0);
  EXPECT_EQ(firstimage(tree), nullptr);
  EXPECT_EQ(tree->left, nullptr);
  ideletetree_impl(&tree);
  EXPECT_TRUE(msgok());
}

}  // namespace
