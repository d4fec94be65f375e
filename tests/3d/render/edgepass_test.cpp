// The edge tree of a view: the carton drawn white with its outline chains
// in group colours, read back and analysed into visible line pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>
#include <string>

#include "../renderfixture.h"
#include "3d/render/edgepass.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"

namespace {

using RenderEdgePass = RenderDocTest;

struct treecount {
  int layers = 0, subsections = 0, lines = 0;
  std::vector<zgeomline> geoms;
  std::string firstlayer, firstsub;
};

void walk(zitemtree* n, int depth, treecount* c) {
  foreachsectionentry(n, [&](zitemtree* e) {
    if (e->kind == TREE_LEAF) {
      if (e->item != nullptr && e->item->type == ITEM_LINE) {
        ++c->lines;
        c->geoms.push_back(static_cast<const zlineitem*>(e->item)->geom);
      }
      return;
    }
    if (e->header == nullptr) return;
    const std::string name(e->header->name, 3);
    if (depth == 0) {
      if (c->layers++ == 0) c->firstlayer = name;
    } else if (c->subsections++ == 0) {
      c->firstsub = name;
    }
    walk(e, depth + 1, c);
  });
}

TEST_F(RenderEdgePass, VisibleEdgesOfTheCarton) {
  ensurecapabilities();
  if (renderstate().caps.glprobed == 0) GTEST_SKIP() << "no EGL";
  carton();
  window800();
  const int16_t mode = 2;
  state()->viewmode = mode;
  state()->graphflag = 1;
  const uint32_t background = view_->camera.background;
  std::ofstream out(outdir() / "edges.txt");
  const struct {
    int w, h, iw, ih;
  } windows[] = {{1000, 500, 2400, 1200}, {300, 900, 800, 2400}};
  for (const auto& k : windows) {
    view_->winwidth = k.w;
    view_->winheight = k.h;
    int w = 0, h = 0;
    // The camera fitted to the window's shape.
    resetcamera3d(&view_->camera);
    view_->camera.viewangle = 0.0f;
    zitemtree* tree = calcedgetree(doc_, view_, &w, &h);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(w, k.iw);
    EXPECT_EQ(h, k.ih);
    ASSERT_NE(tree->header, nullptr);
    EXPECT_EQ(tree->header->name[0], 'L');
    treecount c;
    walk(tree, 0, &c);
    out << w << ' ' << h << ' ' << c.lines << "\n";
    EXPECT_EQ(c.layers, 1);
    EXPECT_EQ(c.firstlayer, "L1 ");
    EXPECT_EQ(c.firstsub, "D1 ");
    // The five faces' outlines, some hidden: more than one face's worth,
    // fewer than all of them whole.
    EXPECT_GE(c.subsections, 2);
    EXPECT_GT(c.lines, 4);
    // In the picture, and a fold both its faces drew kept once; rule 1.
    for (size_t i = 0; i < c.geoms.size(); ++i) {
      const zgeomline& a = c.geoms[i];
      EXPECT_TRUE(a.startx >= -4 && a.startx <= w + 4 && a.starty >= -4 && a.starty <= h + 4);
      for (size_t j = i + 1; j < c.geoms.size(); ++j) {
        const zgeomline& b = c.geoms[j];
        const bool same = std::hypot(a.startx - b.startx, a.starty - b.starty) < 0.1f &&
                          std::hypot(a.endx - b.endx, a.endy - b.endy) < 0.1f;
        const bool reversed = std::hypot(a.startx - b.endx, a.starty - b.endy) < 0.1f &&
                              std::hypot(a.endx - b.startx, a.endy - b.starty) < 0.1f;
        EXPECT_FALSE(same || reversed) << i << " " << j;
      }
    }
    ideletetree_impl(&tree);
  }
  // The settings and the camera are as they were.
  EXPECT_EQ(state()->viewmode, mode);
  EXPECT_EQ(state()->graphflag, 1);
  EXPECT_EQ(state()->edgepass, 0);
  EXPECT_EQ(view_->camera.background, background);
  EXPECT_TRUE(edgepassgroups().empty());
  // Every design hidden, or a window of no size: no tree.
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) d->invisible = 1;
  EXPECT_EQ(calcedgetree(doc_, view_, nullptr, nullptr), nullptr);
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) d->invisible = 0;
  int w = 5, h = 5;
  view_->winwidth = 0;
  view_->winheight = 0;
  EXPECT_EQ(calcedgetree(doc_, view_, &w, &h), nullptr);
  EXPECT_EQ(w, 0);
  view_->winwidth = 1;
  view_->winheight = 0;
  EXPECT_EQ(iCalcEdgesBitmap_impl(doc_, view_), nullptr);
  clearmsg();
}

}  // namespace

namespace {

TEST(FaceIdentities, TheCounterStartsAgainBeforeItCouldNameWhite) {
  EXPECT_EQ(nextidentity(10, 3), 13);
  EXPECT_EQ(nextidentity(kLastIdentity - 3, 3), kLastIdentity);
  EXPECT_EQ(nextidentity(kLastIdentity - 2, 3), 0);
  EXPECT_EQ(nextidentity(0x7FFFFFF0, 100), 0);
}

TEST_F(RenderEdgePass, TheFaceIdentityPassDrawsEachPartOfAFaceInItsOwnColour) {
  ensurecapabilities();
  if (renderstate().caps.glprobed == 0) GTEST_SKIP() << "no EGL";
  carton();
  window800();
  state()->edgepass = 2;
  zimageitem* im = offscreen3dimage(doc_, view_, 600, 400, nullptr, kRenderImage);
  state()->edgepass = 0;
  ASSERT_NE(im, nullptr);
  // Every face once, in drawing order, its parts counted on from the last.
  const std::vector<zfaceidentity>& table = faceidentitytable();
  ASSERT_EQ(table.size(), 5u);
  int32_t next = 0;
  for (const zfaceidentity& e : table) {
    EXPECT_EQ(e.first, next);
    EXPECT_GT(e.parts, 2);  // the two sides and the board's edges
    next += e.parts;
  }
  EXPECT_EQ(faceidentitycounter(), next);
  // The picture holds only white and those identities, several of them,
  // each face's outside among them.
  std::vector<int> seen(static_cast<size_t>(next), 0);
  int strange = 0;
  for (int r = 0; r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t p[3];
      getimagepixel(im, r, c, p);
      const int32_t id = p[0] | (p[1] << 8) | (p[2] << 16);
      if (id == 0xFFFFFF) continue;
      if (id < next) ++seen[id];
      else ++strange;
    }
  EXPECT_EQ(strange, 0);
  int shown = 0;
  for (int n : seen) shown += n > 50 ? 1 : 0;
  EXPECT_GE(shown, 4);
  writepng(im, outdir() / "face-identities.png");
  destroyimageitem(&im);
}

}  // namespace
