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

namespace {

using VectorDesign = RenderDocTest;

TEST_F(VectorDesign, TheViewIsSavedAsEdgesAndDimensionsAreNotDropped) {
  ensurecapabilities();
  if (renderstate().caps.glprobed == 0) GTEST_SKIP() << "no EGL";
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

  // The view's 3D dimensions belong in the drawing: while they cannot be
  // drawn into it, no drawing is written without them.
  z3ddim* dim = new z3ddim{};
  dim->end[0] = 100.0f;
  state()->dims3d.push_back(dim);
  EXPECT_EQ(iOutputVectorDesign_impl(doc_, view_, 0, path.c_str()), 0);
  EXPECT_TRUE(msgis("NOTIMP"));
  clearmsg();
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f != nullptr) std::fclose(f);
  std::remove(path.c_str());
}

}  // namespace
