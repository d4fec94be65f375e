// The measuring showcase on the tube carton: a 3D dimension between two
// corners of its long panel, two kept cross sections, the colour of the selected carton, a texture
// width with nothing selected, the floor shadow and the print picture;
// written to measure.txt, the workspace saved beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <fstream>
#include <sstream>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/appearance.h"
#include "3d/render/boundingbox.h"
#include "3d/render/dims3d.h"
#include "3d/scene/selection.h"
#include "core/fold/foldscene.h"
#include "core/graphics/imagefiles.h"
#include "core/model/work.h"
#include "core/ws/wssave.h"
#include "core/ws/wsrestore.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "korvid/context.h"

namespace {

namespace fs = std::filesystem;

using MeasureShowcase = RenderDocTest;

// A flat point of a face where the folded face puts it.
void placed(const zfoldface* f, float x, float y, float out[3]) {
  const float* m = f->facetransform.m;
  for (int k = 0; k < 3; ++k) out[k] = m[k] * x + m[3 + k] * y + m[9 + k];
}

TEST_F(MeasureShowcase, TubeCarton) {
  const fs::path out = outdir();
  setcurview(view_);
  resetcamera3d(&view_->camera);
  view_->winwidth = 800;
  view_->winheight = 600;
  doc_->unitscale = 1.0f;
  zfolddesign* d = carton();
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  std::ostringstream m;

  // The bottom corners of the first 100 wide panel (flat x 15 to 115).
  const zfoldface* panel = d->facelist->next;
  float a[3], b[3];
  placed(panel, 15, 0, a);
  placed(panel, 115, 0, b);
  std::copy(a, a + 3, state()->pick1a);
  std::copy(a, a + 3, state()->pick1b);
  std::copy(b, b + 3, state()->pick2a);
  std::copy(b, b + 3, state()->pick2b);
  ASSERT_EQ(imake3dDimension_impl(nullptr, 1, 400, 100), 1);
  const z3ddim* dim = state()->dims3d.back();
  EXPECT_NEAR(dim->value, 100.0f, 1e-3);
  EXPECT_EQ(dim->number, 1);
  m << "dim\t" << std::lround(dim->value * 1000) / 1000.0 << "\n";
  m << "dimnumber\t" << dim->number << "\n";

  // Two cross sections drawn across the view and kept: each a design of
  // its own, named on from "CrossSection".
  isetcurrdocview(doc_, view_);
  definevarbyname(doc_, "FOLD.");
  definevarbyname(doc_, "FOLD.IDES.");
  setrealvarbyname(doc_, "FOLD.IDES.WIDTH", 40);
  setrealvarbyname(doc_, "FOLD.IDES.CAL", 1);
  clearmsg();
  std::string kept[2];
  for (int k = 0; k < 2; ++k) {
    int from[2] = {300, 250 + 100 * k};
    iCSecMoveTo_impl(from);
    zcoord_tag to{500.0f, 250.0f + 100.0f * k};
    ASSERT_GE(iCSecLine_impl(&to, 0, 0), 1) << k;
    char name[260] = "";
    ASSERT_EQ(iCSecFinish_impl(1, 0, 0, 0, name), 1) << k << " " << std::string(gwork->messagecode, 6);
    kept[k] = name;
  }
  EXPECT_EQ(kept[0], "CrossSection");
  EXPECT_EQ(kept[1], "CrossSection1");
  m << "csec1\t" << kept[0] << "\n";
  m << "csec2\t" << kept[1] << "\n";

  toggle3ddesign(doc_, d);
  z3dcolourpick c{0};
  EXPECT_EQ(iget3ddescolor_impl(0, 0, &c), 1);
  EXPECT_EQ(c.colour, 10506272u);
  m << "descolor\t" << c.colour << "\n";
  toggle3ddesign(doc_, d);
  const int texwidth = iget3DBoardTextureWidth_impl(1);
  EXPECT_EQ(texwidth, -1);
  m << "texwidth\t" << texwidth << "\n";

  // The box shown round the carton, and its floor shadow.
  EXPECT_EQ(iDisplayBoundingBox_impl(1), 1);
  z3dsize e{};
  ASSERT_EQ(igetBoundingBox_impl(&e), 1);
  m << "bbox\t" << std::lround(e.maxx - e.minx) << "x" << std::lround(e.maxy - e.miny) << "x"
    << std::lround(e.maxz - e.minz) << "\n";
  if (zshadowgrid* g = buildshadowgrid(doc_)) {
    int shaded = 0;
    for (uint8_t v : g->cells) shaded += v < 255 ? 1 : 0;
    m << "shadowgrid\t" << g->columns << "x" << g->rows << "\n";
    m << "shadowcells\t" << (shaded > 0 ? "some" : "none") << "\n";
    // The grid as a grey picture, row 0 (the floor's far side) on top.
    std::vector<uint8_t> rgba(g->cells.size() * 4);
    for (size_t i = 0; i < g->cells.size(); ++i) {
      rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = g->cells[i];
      rgba[4 * i + 3] = 255;
    }
    EXPECT_EQ(writepngrgba(g->columns, g->rows, -1, rgba.data(), (out / "shadow.png").string().c_str(), nullptr), 1);
  }
  clearmsg();
  std::ofstream(out / "measure.txt") << m.str();

  EXPECT_EQ(savefoldvars(0), 1);
  clearmsg();
  const fs::path q3d = out / "sections.Q3D";
  fs::remove(q3d);
  EXPECT_EQ(savedesignfile(doc_, q3d.string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  EXPECT_GT(fs::file_size(q3d), 0u);
  clearmsg();
  // The saved document holds the carton and the two inserts.
  zdoc_tag* back = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(back);
  EXPECT_EQ(restoredesignfile(back, q3d.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  float bases = -1;
  getrealvarbyname(back, "FOLD.NBASES", &bases);
  EXPECT_EQ(bases, 3.0f);
  freedoc(back);
  std::free(back);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
  setcurdoc(doc_);
  setcurview(nullptr);
}

}  // namespace
