// The graphic resolution a 3D document's printed graphics need.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../renderfixture.h"
#include "3d/render/graphicres.h"
#include "core/fold/render3d.h"
#include "core/geom/geomtypes.h"
#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

TEST(RenderGraphicRes, PixelAndTexelSizes) {
  auto* im = static_cast<zimageitem*>(std::calloc(1, sizeof(zimageitem)));
  im->width = 600;
  im->height = 400;
  const float c[4][2] = {{0, 0}, {60, 0}, {60, 40}, {0, 40}};
  for (int i = 0; i < 4; ++i) {
    im->corners[i].x = c[i][0];
    im->corners[i].y = c[i][1];
  }
  EXPECT_FLOAT_EQ(imagepixelsize(im), 0.1f);
  // A small unlinked image is its own texture at the low levels only.
  bool used = false;
  EXPECT_FLOAT_EQ(texelsize(nullptr, nullptr, im, 1, &used), 0.1f);
  EXPECT_TRUE(used);
  EXPECT_EQ(texelsize(nullptr, nullptr, im, 2, &used), 0.0f);  // no design extent to share out
  EXPECT_FALSE(used);
  EXPECT_FALSE(imagefilefound(nullptr, im));
  std::free(im);

  const zsize_tag e{0, 800, 0, 400};
  const float per[5] = {800, 800, 1100, 1900, 2600};
  for (int level = 0; level <= 4; ++level) EXPECT_FLOAT_EQ(extenttexelsize(e, level), 800 / per[level]) << level;
  // 800 x 400 at level 1: 2048 x 512 texels fill the budget of 2^20.
  EXPECT_NEAR(budgettexelsize(800, 400, 1), 0.7 * 800 / 2048.2, 1e-4);
  // Finer levels give smaller texels.
  EXPECT_LT(budgettexelsize(800, 400, 4), budgettexelsize(800, 400, 3));
  // Any level other than 2 to 4 has the first level's budget.
  EXPECT_EQ(budgettexelsize(800, 400, 9), budgettexelsize(800, 400, 1));
  EXPECT_EQ(budgettexelsize(800, 400, 0), budgettexelsize(800, 400, 1));
  EXPECT_EQ(budgettexelsize(0, 400, 2), 0.0f);
}

using RenderGraphicResDoc = RenderDocTest;

TEST_F(RenderGraphicResDoc, PlainCartonNeedsNoDetailAndIsCached) {
  carton();
  EXPECT_EQ(iMax3dGraphicRes_impl(doc_), 0);
  EXPECT_EQ(state()->graphicresdone, 1);
  state()->graphicres = 3;
  EXPECT_EQ(iMax3dGraphicRes_impl(doc_), 3);
  EXPECT_EQ(iMax3dGraphicRes_impl(nullptr), 0);
}

// A placed model's print group holding a group of graphics classes needs
// the finest level; the design carrying the model is not weighed as a
// folded design.
TEST_F(RenderGraphicResDoc, APlacedModelsGraphicsGroupNeedsTheFinestLevel) {
  carton();
  zitemtree* group = newnamedtreenode("G1");
  addsectionnode(group, "G1", 1, nullptr);
  zitemtree* graphics = newnamedtreenode("D1");
  addsectionnode(graphics, "D1", 1, group);
  graphics->header->parentnode = group;
  additemnode(doc_, newlinexy(0, 0, 10, 0), graphics, nullptr);
  z3dmodel model;
  zmodelgroup g;
  g.section = group;
  model.printgroups.push_back(g);
  state()->scene.models.push_back(model);
  for (int code : {999, 1500}) {
    graphics->header->classcode = static_cast<int16_t>(code);
    state()->graphicresdone = 0;
    EXPECT_EQ(iMax3dGraphicRes_impl(doc_), code == 1500 ? 4 : 0) << code;
  }
  state()->scene.models.clear();
  ideletetree_impl(&group);
}

}  // namespace
