// Printed cartons drawn with their print: the render record built in the
// frame, its textures made once and shared, texture pairs into the print
// pictures, the release of a side, and board pictures loaded from files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/foldmodelservices.h"
#include "3d/render/glcontext.h"
#include "3d/render/pipeline.h"
#include "3d/render/printimages.h"
#include "3d/render/recordgraphics.h"
#include "3d/render/textures.h"
#include "3d/scene/boardsettings.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/fold/renderrecord.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/itemextent.h"
#include "korvid/context.h"
#include "tests/facility.h"

namespace {

class RecordGraphics : public RenderDocTest {
 protected:
  bool haveegl() {
    ensurecapabilities();
    return renderstate().caps.glprobed != 0;
  }
  // The showcase carton with a frame of nested boxes printed on the
  // outside of its narrow panels: few enough printed faces for the side to
  // be packed, dark enough to show at any texel size.
  zfolddesign* printedcarton() {
    zfolddesign* d = carton();
    const float widths[] = {15, 100, 60, 100, 60};
    float x0 = 0;
    int k = 0;
    for (zfoldface* f = d->facelist; f != nullptr && k < 5; f = f->next, ++k) {
      const float x1 = x0 + widths[k];
      if (widths[k] == 60)
        for (float i = 4.0f; i < 16.0f; i += 0.5f) printbox(f, 0, x0 + i, i, x1 - i, 40.0f - i, 1);
      x0 = x1;
    }
    return d;
  }
  zimageitem* frame() { return offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage); }
};

TEST_F(RecordGraphics, APrintedCartonIsDrawnWithItsPrintAndItsTexturesAreKept) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = printedcarton();
  state()->graphflag = 0;
  zimageitem* plain = frame();
  ASSERT_NE(plain, nullptr);
  // Plain drawing builds no record.
  EXPECT_EQ(d->renderrecord, nullptr);
  state()->graphflag = 1;
  const int64_t before = recordtexturesmade();
  zimageitem* printed = frame();
  ASSERT_NE(printed, nullptr);
  writepng(printed, outdir() / "carton-printed.png");
  ASSERT_NE(d->renderrecord, nullptr);
  ASSERT_NE(d->renderrecord->images[0], nullptr);
  // The atlas holds each printed panel in its strip as it was printed:
  // the frame as far from the strip's left end as from its right.
  const auto* atlas = static_cast<const zimageitem*>(d->renderrecord->images[0]);
  auto shade = [&](int r, int c) {
    uint8_t p[3];
    getimagepixel(atlas, r, c, p);
    return p[0] + p[1] + p[2];
  };
  int gap = 0;
  while (gap < atlas->width && shade(atlas->height / 2, gap) != 3 * 255) ++gap;
  int first = -1, last = -1;
  for (int c = 0; c < gap; ++c)
    if (shade(atlas->height / 2, c) < 100) last = c, first = first < 0 ? c : first;
  ASSERT_GE(first, 0);
  EXPECT_NEAR(first, gap - 1 - last, 3);
  EXPECT_EQ(d->renderrecord->images[1], nullptr);
  ASSERT_NE(d->renderrecord->sets[0].texture, nullptr);
  EXPECT_EQ(d->renderrecord->sets[1].texture, nullptr);
  // The print darkens the panels seen from outside, and only darkens.
  int dark = 0;
  const int changed = differing(printed, plain, &dark);
  EXPECT_GT(changed, 2000);
  EXPECT_GT(dark, changed * 9 / 10);
  // A second frame makes no texture again and draws the same picture.
  const int64_t made = recordtexturesmade();
  EXPECT_GT(made, before);
  zimageitem* again = frame();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(recordtexturesmade(), made);
  EXPECT_EQ(differing(again, printed, &dark), 0);
  // A highlighted design keeps its plain magenta.
  d->selected = 1;
  zimageitem* selprinted = frame();
  state()->graphflag = 0;
  zimageitem* selplain = frame();
  d->selected = 0;
  state()->graphflag = 1;
  ASSERT_NE(selprinted, nullptr);
  ASSERT_NE(selplain, nullptr);
  EXPECT_EQ(differing(selprinted, selplain, &dark), 0);
  // A side released goes with its picture and texture; the next frame
  // makes both again.
  releasedesignside(doc_, d, 1);
  EXPECT_EQ(d->renderrecord->images[0], nullptr);
  EXPECT_EQ(d->renderrecord->sets[0].texture, nullptr);
  zimageitem* renewed = frame();
  ASSERT_NE(renewed, nullptr);
  EXPECT_NE(d->renderrecord->images[0], nullptr);
  EXPECT_GT(recordtexturesmade(), made);
  EXPECT_EQ(differing(renewed, printed, &dark), 0);
  // A context that goes takes the names; the handles stay until rebuilt.
  release3dcontext();
  ASSERT_NE(d->renderrecord->sets[0].texture, nullptr);
  EXPECT_EQ(static_cast<ztexture*>(d->renderrecord->sets[0].texture)->name, 0u);
  zimageitem* fresh = frame();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(static_cast<ztexture*>(d->renderrecord->sets[0].texture)->name, 0u);
  EXPECT_EQ(differing(fresh, printed, &dark), 0);
  for (zimageitem* im : {plain, printed, again, selprinted, selplain, renewed, fresh}) destroyimageitem(&im);
}

TEST_F(RecordGraphics, WithOpenGLOffThePrintedCartonIsDrawnFromItsOwnRecordsAlike) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = printedcarton();
  state()->graphflag = 1;
  zimageitem* pictures[2] = {nullptr, nullptr};
  for (int gl : {1, 0}) {
    setuseopengl(gl);
    pictures[gl] = frame();
    ASSERT_NE(pictures[gl], nullptr) << gl;
    EXPECT_TRUE(hascartonbuffer(d)) << gl;
    EXPECT_EQ(cartonfromrecords(d), gl == 0);
  }
  setuseopengl(1);
  int dark = 0;
  EXPECT_EQ(differing(pictures[0], pictures[1], &dark), 0);
  // Back with OpenGL the shared buffers are made again.
  zimageitem* again = frame();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(cartonfromrecords(d));
  for (zimageitem* im : {pictures[0], pictures[1], again}) destroyimageitem(&im);
}

TEST_F(RecordGraphics, ANewTextureLevelMakesThePrintImagesAgainUnlessFinerOnesAreKept) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = printedcarton();
  state()->graphflag = 1;
  state()->graphicres = 1;
  zimageitem* f = frame();
  ASSERT_NE(f, nullptr);
  destroyimageitem(&f);
  ASSERT_NE(d->renderrecord, nullptr);
  auto outside = [&] { return static_cast<const zimageitem*>(d->renderrecord->images[0]); };
  ASSERT_NE(outside(), nullptr);
  const int coarse = outside()->width * outside()->height;
  setcurdoc(doc_);
  // Up: made again, finer.
  EXPECT_EQ(iSet3DGraphicRes_impl(3), 1);
  ASSERT_NE(outside(), nullptr);
  const zimageitem* fine = outside();
  EXPECT_GT(fine->width * fine->height, coarse);
  EXPECT_EQ(state()->printimagesbuilt, 1);
  // Down once: the finer pictures stay; down again: made at the level.
  EXPECT_EQ(iSet3DGraphicRes_impl(2), 1);
  EXPECT_EQ(outside(), fine);
  EXPECT_EQ(state()->printimagesbuilt, 0);
  EXPECT_EQ(iSet3DGraphicRes_impl(1), 1);
  ASSERT_NE(outside(), nullptr);
  EXPECT_EQ(outside()->width * outside()->height, coarse);
  // The frame draws from them without making its own.
  f = frame();
  ASSERT_NE(f, nullptr);
  destroyimageitem(&f);
  EXPECT_EQ(outside()->width * outside()->height, coarse);
  clearmsg();
}

TEST_F(RecordGraphics, FacesDrawnOneByOneShowThePrintToo) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = printedcarton();
  // See-through designs are drawn face by face from display lists.
  d->transparency = 50.0f;
  state()->graphflag = 0;
  zimageitem* plain = frame();
  state()->graphflag = 1;
  const int64_t facetextures = facetexturesmade();
  zimageitem* printed = frame();
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(printed, nullptr);
  writepng(printed, outdir() / "carton-printed-faces.png");
  // Each printed face drawn alone has a picture of its own print over its
  // flat extent, with a texture of its own; plain faces and sides none.
  int own = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    EXPECT_EQ(f->printimages[1], nullptr);
    const zimageitem* im = f->printimages[0];
    if (im == nullptr) continue;
    ++own;
    zsize_tag e{};
    imageextent(im, &e);
    zsize_tag fe{1e30f, -1e30f, 1e30f, -1e30f};
    itemlistextent(f->outlineitems, &fe);
    EXPECT_LE(e.xmin, fe.xmin + 0.01f);
    EXPECT_GE(e.xmax, fe.xmax - 0.01f);
    int inked = 0;
    for (int r = 0; r < im->height; r += 2)
      for (int c = 0; c < im->width; c += 2) {
        uint8_t p[3];
        getimagepixel(im, r, c, p);
        inked += p[0] + p[1] + p[2] < 100 ? 1 : 0;
      }
    EXPECT_GT(inked, 20);
  }
  EXPECT_EQ(own, 2);
  EXPECT_EQ(facetexturesmade() - facetextures, 2);
  int dark = 0;
  const int changed = differing(printed, plain, &dark);
  EXPECT_GT(changed, 2000);
  EXPECT_GT(dark, changed * 9 / 10);
  // The lists are made once with their pairs: the next frame makes none.
  const int64_t lists = facelistsbuilt();
  zimageitem* again = frame();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(facelistsbuilt(), lists);
  EXPECT_EQ(differing(again, printed, &dark), 0);
  // Released lists keep the textures: drawn again, lists are rebuilt and no
  // texture is made.
  const int64_t textures = recordtexturesmade();
  releasefacelists(d);
  zimageitem* rebuilt = frame();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_GT(facelistsbuilt(), lists);
  EXPECT_EQ(recordtexturesmade(), textures);
  EXPECT_EQ(facetexturesmade() - facetextures, 2);
  EXPECT_EQ(differing(rebuilt, printed, &dark), 0);
  for (zimageitem* im : {plain, printed, again, rebuilt}) destroyimageitem(&im);
}

TEST_F(RecordGraphics, WithOpenGLOffFacesDrawnOneByOneShowTheirOwnPrintAlike) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = printedcarton();
  d->transparency = 50.0f;
  state()->graphflag = 1;
  zimageitem* pictures[2] = {nullptr, nullptr};
  int64_t made[2] = {0, 0};
  for (int gl : {1, 0}) {
    setuseopengl(gl);
    const int64_t before = facetexturesmade();
    pictures[gl] = frame();
    made[gl] = facetexturesmade() - before;
    ASSERT_NE(pictures[gl], nullptr) << gl;
    EXPECT_EQ(facesfromrecords(d), gl == 0 ? 5 : 0) << gl;
  }
  // Each setting starts on a context of its own: the faces' two pictures
  // get their textures on both.
  EXPECT_EQ(made[1], 2);
  EXPECT_EQ(made[0], 2);
  state()->graphflag = 0;
  setuseopengl(0);
  zimageitem* plain = frame();
  setuseopengl(1);
  ASSERT_NE(plain, nullptr);
  int dark = 0;
  EXPECT_EQ(differing(pictures[0], pictures[1], &dark), 0);
  const int changed = differing(pictures[0], plain, &dark);
  EXPECT_GT(changed, 2000);
  EXPECT_GT(dark, changed * 9 / 10);
  writepng(pictures[0], outdir() / "carton-printed-faces-d3d.png");
  // Back with OpenGL the faces take display lists again.
  state()->graphflag = 1;
  zimageitem* again = frame();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(facesfromrecords(d), 0);
  EXPECT_EQ(differing(again, pictures[1], &dark), 0);
  for (zimageitem* im : {pictures[0], pictures[1], plain, again}) destroyimageitem(&im);
}

TEST_F(RecordGraphics, AFacesOwnTexturesGoWithItsPictures) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = printedcarton();
  d->transparency = 50.0f;
  flatpanels(300);  // the scene keeps a design when the carton goes
  state()->graphflag = 1;
  auto draw = [&] {
    zimageitem* im = frame();
    ASSERT_NE(im, nullptr);
    destroyimageitem(&im);
  };
  const int64_t made = facetexturesmade();
  draw();
  EXPECT_EQ(facetexturesheld(), 2);
  EXPECT_EQ(facetexturesmade() - made, 2);
  // A finer picture in a face's place: the next frame makes its texture,
  // the old picture's went with it.
  zfoldface* printed = d->facelist;
  while (printed != nullptr && printed->printimages[0] == nullptr) printed = printed->next;
  ASSERT_NE(printed, nullptr);
  const zimageitem* old = printed->printimages[0];
  const int oldwidth = old->width;
  buildfaceprintimages(doc_, d, printed, 3);
  ASSERT_GT(printed->printimages[0]->width, oldwidth);
  draw();
  EXPECT_EQ(facetexturesmade() - made, 3);
  EXPECT_EQ(facetexturesheld(), 2);
  // Faces freed with their design take their textures.
  deletedesign(doc_, d, nullptr);
  draw();
  EXPECT_EQ(facetexturesheld(), 0);
}

TEST_F(RecordGraphics, ShortOfGraphicsMemoryThePrintIsShownThroughTexturesMadeForOneDraw) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = printedcarton();
  state()->graphflag = 0;
  zimageitem* plain = frame();
  state()->graphflag = 1;
  // The print pictures are there, no texture is kept: short of memory each
  // draw makes its own and lets it go.
  ASSERT_NE(drawingrecord(doc_, d), nullptr);
  buildprintimages(doc_, d, 1);
  ASSERT_NE(d->renderrecord->images[0], nullptr);
  ASSERT_EQ(d->renderrecord->sets[0].texture, nullptr);
  state()->outofmemory = 1;
  zimageitem* scarce = frame();
  EXPECT_EQ(d->renderrecord->sets[0].texture, nullptr);
  state()->outofmemory = 0;
  zimageitem* printed = frame();
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(scarce, nullptr);
  ASSERT_NE(printed, nullptr);
  int dark = 0;
  EXPECT_GT(differing(scarce, plain, &dark), 0);
  EXPECT_EQ(differing(scarce, printed, &dark), 0);
  // Without the pictures, short of memory, the carton is drawn plain.
  releasedesignside(doc_, d, 1);
  releasedesignside(doc_, d, 2);
  state()->outofmemory = 1;
  zimageitem* none = frame();
  state()->outofmemory = 0;
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(differing(none, plain, &dark), 0);
  for (zimageitem* im : {plain, scarce, printed, none}) destroyimageitem(&im);
}

TEST(RecordTexturePairs, FollowThePicturePlacementOrTheAtlas) {
  zrenderrecord r;
  float s = -1, t = -1;
  EXPECT_FALSE(recordtexcoord(&r, 0, 0, 10, 10, &s, &t));
  zimageitem* out = newimage(8, 4, 24, 100, 2);
  out->fourcorner = 1;
  out->corners[0] = {10, 0};
  out->corners[1] = {110, 0};
  out->corners[2] = {10, 50};
  out->corners[3] = {110, 50};
  r.images[0] = out;
  r.images[1] = out;
  struct row {
    int side;
    float x, y, s, t;
  } rows[] = {
      {0, 110, 50, 0.0f, 0.0f},   // the outside is seen mirrored
      {0, 10, 0, 1.0f, 1.0f},
      {1, 110, 50, 1.0f, 0.0f},
      {1, 60, 25, 0.5f, 0.5f},
  };
  for (const row& w : rows) {
    ASSERT_TRUE(recordtexcoord(&r, w.side, 0, w.x, w.y, &s, &t));
    EXPECT_FLOAT_EQ(s, w.s) << w.side << " " << w.x;
    EXPECT_FLOAT_EQ(t, w.t) << w.side << " " << w.y;
  }
  // A packed side takes the pair of the point's number; none past the end.
  r.atlascoords[0] = new float[4]{0.25f, 0.75f, 0.5f, 0.125f};
  r.natlascoords[0] = 2;
  ASSERT_TRUE(recordtexcoord(&r, 0, 1, 999, 999, &s, &t));
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t, 0.125f);
  EXPECT_FALSE(recordtexcoord(&r, 0, 2, 0, 0, &s, &t));
  EXPECT_FALSE(recordtexcoord(&r, 0, -1, 0, 0, &s, &t));
  EXPECT_FALSE(recordtexcoord(&r, 2, 0, 0, 0, &s, &t));
  r.images[1] = nullptr;
  freerenderrecord(&r, true);
  EXPECT_EQ(r.images[0], nullptr);
}

TEST_F(RecordGraphics, BoardPicturesLoadFromFilesAndBadFilesLeaveTheSidePlain) {
  zfolddesign* d = carton();
  zitemtree* section = newnamedtreenode("D1");
  d->facesection = section;
  const std::filesystem::path dir = outdir();
  const std::string good = (dir / "board-in.png").string();
  std::vector<uint8_t> rgba(16 * 8 * 4, 200);
  ASSERT_EQ(writepngrgba(16, 8, -1, rgba.data(), good.c_str(), nullptr), 1);
  const std::string bad = (dir / "board-bad.png").string();
  std::ofstream(bad, std::ios::binary) << "\x89PNG\r\n\x1a\n not a picture";
  struct row {
    const char* what;
    std::string path;
    int which, result;
  } rows[] = {
      {"a missing file", (dir / "no-such-board.png").string(), 1, 0},
      {"a damaged file", bad, 1, 0},
      {"no side", good, 4, 0},
      {"the outside", good, 1, 1},
      {"the edge", good, 3, 1},
  };
  for (const row& r : rows) {
    EXPECT_EQ(loadboardpicture(doc_, d, r.which, r.path.c_str()), r.result) << r.what;
    clearmsg();
  }
  EXPECT_NE(boardtextureimage(d, 1), nullptr);
  EXPECT_EQ(boardtextureimage(d, 2), nullptr);
  EXPECT_NE(boardtextureimage(d, 3), nullptr);
  EXPECT_EQ(loadboardpicture(doc_, d, 1, nullptr), 0);
  d->facesection = nullptr;
  ideletetree_impl(&section);
}

// A board-edge picture is drawn on the walls of a thick board: a red
// picture turns the edges red, drawn as a whole carton and face by face
// (a see-through design).
TEST_F(RecordGraphics, TheBoardEdgePictureShowsOnTheWalls) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = tube({15, 100, 60, 100, 60}, 40, 1.5707964f, 6.0f);
  state()->graphflag = 1;
  const float looks[] = {0.0f, 0.5f};
  int before[2];
  for (int k = 0; k < 2; ++k) {
    d->transparency = looks[k];
    zimageitem* plain = frame();
    ASSERT_NE(plain, nullptr);
    before[k] = reddishpixels(plain);
    destroyimageitem(&plain);
  }
  zitemtree* section = newnamedtreenode("D1");
  d->facesection = section;
  const std::string red = (outdir() / "board-edge-red.png").string();
  std::vector<uint8_t> rgba(16 * 8 * 4, 0);
  for (size_t k = 0; k < rgba.size(); k += 4) rgba[k] = 255, rgba[k + 3] = 255;
  ASSERT_EQ(writepngrgba(16, 8, -1, rgba.data(), red.c_str(), nullptr), 1);
  ASSERT_EQ(loadboardpicture(doc_, d, 3, red.c_str()), 1);
  for (int k = 0; k < 2; ++k) {
    d->transparency = looks[k];
    zimageitem* edged = frame();
    ASSERT_NE(edged, nullptr);
    if (k == 0) writepng(edged, outdir() / "carton-edge-picture.png");
    ASSERT_NE(d->renderrecord, nullptr);
    EXPECT_NE(d->renderrecord->edgeimage, nullptr);
    EXPECT_NE(d->renderrecord->sets[2].texture, nullptr);
    EXPECT_GT(reddishpixels(edged), before[k] + 500) << k;
    destroyimageitem(&edged);
  }
  d->transparency = 0.0f;
  releasedesignside(doc_, d, 3);
  d->facesection = nullptr;
  ideletetree_impl(&section);
}
}  // namespace

namespace {
// The edge is drawn with the inside's liners: renewing that side renews the
// edge picture too, while the outside leaves it.
TEST_F(RecordGraphics, TheInsideReleasedTakesTheBoardEdgePictureWithIt) {
  zfolddesign* d = carton();
  zitemtree* section = newnamedtreenode("D1");
  d->facesection = section;
  const std::string red = (outdir() / "board-edge-inside.png").string();
  std::vector<uint8_t> rgba(16 * 8 * 4, 255);
  ASSERT_EQ(writepngrgba(16, 8, -1, rgba.data(), red.c_str(), nullptr), 1);
  ASSERT_EQ(loadboardpicture(doc_, d, 3, red.c_str()), 1);
  buildrenderrecord(doc_, d);
  ASSERT_NE(d->renderrecord, nullptr);
  ASSERT_NE(buildedgeimage(doc_, 0, d), nullptr);
  ASSERT_NE(d->renderrecord->edgeimage, nullptr);
  releasedesignside(doc_, d, 1);
  EXPECT_NE(d->renderrecord->edgeimage, nullptr);
  releasedesignside(doc_, d, 2);
  EXPECT_EQ(d->renderrecord->edgeimage, nullptr);
  EXPECT_NE(buildedgeimage(doc_, 0, d), nullptr);
  releasedesignside(doc_, d, 3);
  EXPECT_EQ(d->renderrecord->edgeimage, nullptr);
  d->facesection = nullptr;
  ideletetree_impl(&section);
}
}  // namespace

namespace {
// A design's graphics let go take its master's print pictures of both
// sides with them; the next build makes them again.
TEST_F(RecordGraphics, FreeingADesignsGraphicsTakesItsPrintPictures) {
  zfolddesign* d = printedcarton();
  buildrenderrecord(doc_, d);
  ASSERT_NE(d->renderrecord, nullptr);
  buildprintimages(doc_, d, 1);
  ASSERT_NE(d->renderrecord->images[0], nullptr);
  freedesigngraphics(doc_, d);
  EXPECT_EQ(d->renderrecord->images[0], nullptr);
  EXPECT_EQ(d->renderrecord->atlascoords[0], nullptr);
  EXPECT_EQ(d->renderrecord->sets[0].texture, nullptr);
  buildprintimages(doc_, d, 1);
  EXPECT_NE(d->renderrecord->images[0], nullptr);
}
}  // namespace
