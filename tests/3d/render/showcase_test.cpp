// The showcase: a tube carton drawn by the console, turned into a 3D
// design, folded to a tube and pictured off screen small and in tiles; an
// empty 3D document gives no picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "buildpaths.h"
#include "../renderfixture.h"
#include "3d/render/glcontext.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/surfaces3d.h"
#include "core/graphics/imagefiles.h"
#include "core/ws/wsrestore.h"
#include "tests/facility.h"

namespace {

namespace fs = std::filesystem;

using RenderShowcase = RenderDocTest;

// Four panels 100, 60, 100, 60 wide and 40 high after a 15 glue flap, with
// a crease between each two.
std::string tubecommands() {
  const float xs[] = {0, 15, 115, 175, 275, 335};
  const float h = 40;
  std::ostringstream o;
  o << "FROM 15,0 TO 0,5\nFROM 0,5 TO 0,35\nFROM 0,35 TO 15,40\n";
  o << "FROM 15,0 TO 335,0\nFROM 335,0 TO 335,40\nFROM 335,40 TO 15,40\n";
  for (int i = 1; i <= 4; ++i) o << "FROM " << xs[i] << ",0 TO " << xs[i] << ',' << h << " TYPE 2\n";
  return o.str();
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(RenderShowcase, TubeCartonByCommand) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  const fs::path out = outdir();
  // An empty 3D document: no picture.
  zimageitem* none = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  EXPECT_EQ(none, nullptr);
  std::ofstream(out / "empty.txt") << (none == nullptr ? "none" : "image") << "\n";

  const fs::path dir = fs::path(::testing::TempDir()) / ("render3dtube_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "tube.cmd") << tubecommands();
  const fs::path file = dir / "TUBE.QRD";
  const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                          file.string() + "' tube.cmd >out 2>err";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(dir / "err");

  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  ASSERT_EQ(restoredesignfile(flat, file.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  setcurdoc(doc_);
  clearmsg();
  float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
  int code = -1, images = 0;
  char partflag = 0;
  zitem* errors = nullptr;
  zitem* r24 = nullptr;
  zitem* r3 = nullptr;
  zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat, 0, 0, 0.0f, settings, &code, &errors, &r24,
                                     &r3, &partflag, &images);
  ASSERT_EQ(code, 0);
  ASSERT_NE(d, nullptr);
  int faces = 0, folds = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) ++faces;
  EXPECT_EQ(faces, 5);
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    f->angle = 1.5707964f;
    ++folds;
  }
  EXPECT_EQ(folds, 4);
  refolddesignfaces(doc_, d);
  setmaterialfromcolour(&d->outside, 0x00A05020u, 0.0f);
  clearmsg();

  zimageitem* im = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  writepng(im, out / "carton.png");
  const double ink = inked(im);
  EXPECT_GT(ink, 0.08);
  doc_->foldmodel->outofmemory = 1;
  zimageitem* big = offscreen3dimage(doc_, view_, 3200, 2400, nullptr, kRenderImage);
  doc_->foldmodel->outofmemory = 0;
  ASSERT_NE(big, nullptr);
  writepng(big, out / "carton-big.png");
  const ztilegrid g = renderstate().lasttiles;
  std::ofstream(out / "tiles.txt") << g.columns << ' ' << g.rows << ' ' << g.lastwidth << ' ' << g.lastheight << "\n";
  EXPECT_EQ(slurp(out / "tiles.txt"), "4 3 128 352\n");
  EXPECT_NEAR(inked(big), ink, 0.01);

  // With OpenGL off the Direct3D path draws the same pictures, whole and
  // in tiles, and keeps its device while window and size stay.
  setuseopengl(0);
  zimageitem* d3d = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(gwork->messagecode[0], ' ');
  writepng(d3d, out / "carton-d3d.png");
  EXPECT_EQ(renderstate().caps.d3dprobed, 1);
  EXPECT_EQ(renderstate().caps.d3dformat, 22);
  const int made = renderstate().d3d.devicesmade;
  zimageitem* again = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  EXPECT_EQ(renderstate().d3d.devicesmade, made);
  // A device made for a new size starts without the print textures, and
  // a shortage of graphics memory would keep them from being made again:
  // the device for the size is made first.
  zimageitem* warm = offscreen3dimage(doc_, view_, 3200, 2400, nullptr, kRenderImage);
  doc_->foldmodel->outofmemory = 1;
  zimageitem* bigd3d = offscreen3dimage(doc_, view_, 3200, 2400, nullptr, kRenderImage);
  doc_->foldmodel->outofmemory = 0;
  setuseopengl(1);
  auto same = [](const zimageitem* a, const zimageitem* b) {
    if (a == nullptr || b == nullptr || a->width != b->width || a->height != b->height) return false;
    for (int r = 0; r < a->height; ++r)
      for (int c = 0; c < a->width; ++c) {
        uint8_t p[3], q[3];
        getimagepixel(a, r, c, p);
        getimagepixel(b, r, c, q);
        if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) return false;
      }
    return true;
  };
  EXPECT_TRUE(same(im, d3d));
  EXPECT_TRUE(same(d3d, again));
  EXPECT_TRUE(same(big, bigd3d));
  // The wire frame: the outline in black and the creases, no board fill.
  doc_->foldmodel->viewmode = 1;
  zimageitem* wire = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  doc_->foldmodel->viewmode = 0;
  ASSERT_NE(wire, nullptr);
  writepng(wire, out / "carton-wire.png");
  int black = 0, board = 0;
  for (int r = 0; r < wire->height; ++r)
    for (int c = 0; c < wire->width; ++c) {
      uint8_t p[3];
      getimagepixel(wire, r, c, p);
      black += p[0] < 40 && p[1] < 40 && p[2] < 40 ? 1 : 0;
      board += p[0] > 0x10 && p[0] < 0x30 && p[1] > 0x40 && p[1] < 0x60 && p[2] > 0x90 && p[2] < 0xB0 ? 1 : 0;
    }
  EXPECT_GT(black, 800);
  EXPECT_LT(board, 50);
  EXPECT_LT(inked(wire), ink / 2);
  destroyimageitem(&wire);
  // Hidden, with the shadow setting leaving visibility to the hidden flag:
  // the picture is all background.
  d->invisible = 1;
  doc_->foldmodel->shadowmode = -1;
  zimageitem* hidden = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  d->invisible = 0;
  doc_->foldmodel->shadowmode = 0;
  ASSERT_NE(hidden, nullptr);
  writepng(hidden, out / "hidden.png");
  EXPECT_EQ(inked(hidden), 0.0);
  destroyimageitem(&hidden);
  destroyimageitem(&d3d);
  destroyimageitem(&again);
  destroyimageitem(&bigd3d);
  destroyimageitem(&warm);
  destroyimageitem(&im);
  destroyimageitem(&big);
  idelitemlist_impl(&errors);
  idelitemlist_impl(&r24);
  idelitemlist_impl(&r3);
  close3dcontextfor(doc_);
  discardnewdesigns(doc_);
  setcurdoc(doc_);
  freedoc(flat);
  std::free(flat);
  fs::remove_all(dir);
}

}  // namespace
