// The 3D view written out as a flat design of its visible edges.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/tempdesigns.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "tests/facility.h"

namespace {

using VectorDesign = RenderDocTest;

TEST_F(VectorDesign, TheViewIsSavedAsEdgesWithItsDimensions) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  state()->viewmode = 2;
  state()->graphflag = 1;
  const std::string path = "/tmp/vectordesign_test_" + std::to_string(getpid()) + ".QRD";
  ASSERT_EQ(iOutputVectorDesign_impl(doc_, view_, 0, path.c_str()), 1);
  EXPECT_TRUE(msgok());
  zdoc_tag* saved = opendesigndoc(nullptr, path.c_str(), nullptr);
  ASSERT_NE(saved, nullptr);
  EXPECT_NE(findsubsection(saved->rootsection, "EDGES"), nullptr);
  destroydoc(saved);
  std::free(saved);
  std::remove(path.c_str());

  // The view's 3D dimensions go into the drawing as a section of the edges,
  // upside down like them.
  z3ddim* dim = new z3ddim{};
  dim->end[0] = 100.0f;
  dim->exts[1] = dim->exte[1] = -10.0f;
  dim->exte[0] = 100.0f;
  dim->size = 5.0f;
  dim->value = 100.0f;
  state()->dims3d.push_back(dim);
  ASSERT_EQ(iOutputVectorDesign_impl(doc_, view_, 0, path.c_str()), 1);
  EXPECT_TRUE(msgok());
  saved = opendesigndoc(nullptr, path.c_str(), nullptr);
  ASSERT_NE(saved, nullptr);
  zitemtree* edges = findsubsection(saved->rootsection, "EDGES");
  ASSERT_NE(edges, nullptr);
  zitemtree* dims = findsubsection(edges, "DIMS");
  ASSERT_NE(dims, nullptr);
  EXPECT_GT(dims->firstnum, 100 - 1);
  zitemtree* d1 = findsubsection(dims, "D1");
  ASSERT_NE(d1, nullptr);
  // Every item of the drawing lies at negated picture rows.
  EXPECT_LE(d1->extent.ymax, 0.0f);
  EXPECT_LE(edges->extent.ymax, 0.0f);
  destroydoc(saved);
  std::free(saved);
  std::remove(path.c_str());
}

}  // namespace
