// Placed models drawn from material groups: parts of one look share a
// group, groups are cut into chunks that 16-bit indices can address, a
// selected part shows magenta, two-sided models get turned-round copies,
// and the groups go with their model but never with a copy of it.
#include "3d/render/solidbuffers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/displayrelease.h"
#include "3d/render/glcontext.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/textures.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "korvid/context.h"
#include "core/model/view.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

// n separate triangles in the plane z = 0, each with vertices of its own.
z3dmesh triangles(int n, uint32_t colour, float transparency = 0) {
  z3dmesh p;
  for (int k = 0; k < n; ++k) {
    const float x = static_cast<float>(k % 100), y = static_cast<float>(k / 100);
    for (float v : {x, y, 0.0f, x + 1, y, 0.0f, x, y + 1, 0.0f}) p.vertices.push_back(v);
    p.offsets.push_back(3 * k);
    for (int c = 0; c < 3; ++c) p.indices.push_back(3 * k + c);
  }
  p.offsets.push_back(3 * n);
  p.colour.base = colour;
  p.colour.ambient = colour;
  p.value1 = transparency;
  return p;
}

// One quadrilateral, its corners counter-clockwise seen from above.
z3dmesh quad() {
  z3dmesh p;
  p.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  p.indices = {0, 1, 2, 3};
  p.offsets = {0, 4};
  p.colour.base = 0x00123456u;
  return p;
}

class SolidBuffers : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    // Client memory: the chunks' vertices and indices stay readable.
    saved_ = gbufferobjects;
    gbufferobjects = 0;
  }
  void TearDown() override {
    gbufferobjects = saved_;
    RenderDocTest::TearDown();
  }
  // The model placed by a design of its own; the model's record.
  z3dmodel* place(std::vector<z3dmesh> parts, bool twosided = false) {
    z3dmodel m;
    m.meshes = std::move(parts);
    m.doublesided = twosided ? 1 : 0;
    state()->scene.models.push_back(std::move(m));
    design_ = design({});
    design_->model = static_cast<int32_t>(state()->scene.models.size());
    return &state()->scene.models.back();
  }
  std::vector<zsolidgroup>& build(z3dmodel* m) {
    makesolidbuffers(doc_, &view_->camera, 0, m);
    EXPECT_NE(solidbuffers(m), nullptr);
    return solidbuffers(m)->groups;
  }
  int saved_ = 0;
  zfolddesign* design_ = nullptr;
};

TEST_F(SolidBuffers, PartsOfOneLookShareAGroup) {
  struct {
    std::vector<uint32_t> colours;
    std::vector<float> transparency;
    std::vector<int> groups;  // of each part
  } cases[] = {
      {{0x00FF0000u, 0x00FF0000u}, {0, 0}, {0, 0}},
      {{0x00FF0000u, 0x0000FF00u}, {0, 0}, {0, 1}},
      {{0x00FF0000u, 0x00FF0000u}, {0, 50}, {0, 1}},  // another alpha
      // Only the last group is joined: the drawing order stays.
      {{0x00FF0000u, 0x0000FF00u, 0x00FF0000u}, {0, 0, 0}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<z3dmesh> parts;
    for (size_t k = 0; k < c.colours.size(); ++k) parts.push_back(triangles(2, c.colours[k], c.transparency[k]));
    z3dmodel* m = place(parts);
    std::vector<zsolidgroup>& g = build(m);
    ASSERT_EQ(g.size(), static_cast<size_t>(c.groups.back() + 1));
    for (size_t k = 0; k < c.groups.size(); ++k) {
      EXPECT_EQ(m->meshes[k].basegroup, c.groups[k]);
      EXPECT_EQ(m->meshes[k].backgroup, -1);
      EXPECT_FLOAT_EQ(g[static_cast<size_t>(c.groups[k])].alpha, 1 - c.transparency[k] / 100);
    }
    EXPECT_EQ(g[0].ntriangles, c.groups[1] == 0 ? 4 : 2);
  }
}

TEST_F(SolidBuffers, ChunksHoldAtMost8192Triangles) {
  z3dmodel* m = place({triangles(20000, 0x00808080u)});
  std::vector<zsolidgroup>& g = build(m);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].chunktriangles, (std::vector<int32_t>{8192, 8192, 3616}));
  ASSERT_EQ(g[0].chunks.size(), 3u);
  for (const zvertexbuffer& c : g[0].chunks) {
    ASSERT_LE(c.nvertices, kChunkVertices);
    for (uint16_t i : c.indices) ASSERT_LT(i, c.nvertices);
  }
  // Each chunk's vertices are its own, numbered from 0.
  EXPECT_EQ(g[0].chunks[2].nvertices, 3 * 3616);
}

TEST_F(SolidBuffers, PolygonsAreFannedFromTheirFirstCorner) {
  z3dmodel* m = place({quad()});
  const zvertexbuffer& c = build(m)[0].chunks.at(0);
  EXPECT_EQ(c.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  // Positions in the rendering frame (x, z, -y) after the normal: the
  // third corner (1, 1, 0) lies at (1, 0, -1), facing up (0, 1, 0).
  ASSERT_EQ(c.vertices.size(), 4u * 24);
  float v[6];
  std::memcpy(v, c.vertices.data() + 2 * 24, sizeof v);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  EXPECT_FLOAT_EQ(v[3], 1.0f);
  EXPECT_FLOAT_EQ(v[5], -1.0f);
}

TEST_F(SolidBuffers, DamagedPolygonsAreSkipped) {
  // A part read from a damaged file: offsets running backwards or past its
  // indices, a corner that names no vertex. Only the sound quad is drawn.
  z3dmesh p = quad();
  p.indices = {0, 1, 2, 3, 0, 1, 99};
  p.offsets = {0, 4, 7, -2, 50};
  z3dmodel* m = place({p});
  std::vector<zsolidgroup>& g = build(m);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].ntriangles, 2);
}

TEST_F(SolidBuffers, DegenerateTrianglesAddNothing) {
  const zvertex vs[3] = {};
  const uint32_t tris[6] = {0, 0, 1, 0, 1, 2};
  int32_t map[3] = {-1, -1, -1};
  uint8_t done[2] = {0, 0};
  zvertex cv[3];
  uint16_t ci[6];
  int32_t ni = 0, nv = 0;
  EXPECT_EQ(nextunpacked(0, 2, done), 0);
  packtriangle(vs, tris, 0, map, done, cv, ci, &ni, &nv);
  EXPECT_EQ(ni, 0);
  EXPECT_EQ(nextunpacked(0, 2, done), 1);
  packtriangle(vs, tris, 1, map, done, cv, ci, &ni, &nv);
  EXPECT_EQ(ni, 3);
  EXPECT_EQ(nv, 3);
  EXPECT_EQ(nextunpacked(0, 2, done), -1);
}

TEST_F(SolidBuffers, ASelectedPartIsMagentaAndOpaque) {
  z3dmodel* m = place({triangles(1, 0x00FF0000u, 50), triangles(1, 0x00FF0000u, 50), triangles(1, 0x0000FF00u)});
  zselnode3d sel;
  sel.design = design_;
  sel.second = &m->meshes[1];
  state()->designselection = &sel;
  std::vector<zsolidgroup>& g = build(m);
  state()->designselection = nullptr;
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(m->meshes[1].basegroup, 1);
  EXPECT_EQ(g[1].diffuse, 0x00FF00FFu);
  EXPECT_EQ(g[1].selected, 1);
  EXPECT_FLOAT_EQ(g[1].alpha, 1.0f);
  EXPECT_FLOAT_EQ(g[0].alpha, 0.5f);
  EXPECT_EQ(m->meshes[2].basegroup, 2);
}

TEST_F(SolidBuffers, TwoSidedModelsGetTurnedRoundCopies) {
  z3dmodel* m = place({triangles(1, 0x00FF0000u), triangles(1, 0x0000FF00u)}, true);
  std::vector<zsolidgroup>& g = build(m);
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(m->meshes[0].backgroup, 2);
  EXPECT_EQ(m->meshes[1].backgroup, 3);
  EXPECT_EQ(g[2].diffuse, g[0].diffuse);
  EXPECT_EQ(g[2].back, 1);
  const zvertexbuffer& front = g[0].chunks.at(0);
  const zvertexbuffer& back = g[2].chunks.at(0);
  // Wound the other way, with the normal turned round.
  EXPECT_EQ(front.indices, (std::vector<uint16_t>{0, 1, 2}));
  EXPECT_EQ(back.indices, (std::vector<uint16_t>{0, 1, 2}));
  float f[6], b[6];
  std::memcpy(f, front.vertices.data() + 24, sizeof f);
  std::memcpy(b, back.vertices.data() + 2 * 24, sizeof b);
  EXPECT_FLOAT_EQ(f[1], 1.0f);
  EXPECT_FLOAT_EQ(b[1], -1.0f);
  EXPECT_FLOAT_EQ(b[3], f[3]);  // the same corner, last in the back copy
  EXPECT_FLOAT_EQ(b[5], f[5]);
}

// View mode 3 takes the ambient halfway to white from the diffuse colour,
// for printed parts after their grey modulation as for plain ones.
TEST_F(SolidBuffers, ViewModeThreeLightensPrintedAndPlainParts) {
  state()->outofmemory = 1;  // no textures: only the groups are looked at
  state()->viewmode = 3;
  zimageitem* im = newimage(4, 4, 24, 72, 0);
  ASSERT_NE(im, nullptr);
  im->fourcorner = 1;
  im->corners[1] = {10, 0};
  im->corners[2] = {0, 10};
  im->corners[3] = {10, 10};
  z3dmesh printed = quad();
  printed.texcoords = {0, 0, 10, 0, 10, 10, 0, 10};
  printed.textureimage = im;
  printed.colour.base = 0x00402010u;
  printed.colour.ambient = 0x00804020u;
  z3dmodel* m = place({printed, triangles(1, 0x00204080u)});
  std::vector<zsolidgroup>& g = build(m);
  ASSERT_EQ(g.size(), 2u);
  ASSERT_EQ(g[0].image, im);
  // Darker diffuse than ambient: diffuse grey, ambient white, then the
  // ambient halfway from that grey to white.
  EXPECT_EQ(g[0].ambient, lightenambient(g[0].diffuse));
  EXPECT_NE(g[0].diffuse, 0x00FFFFFFu);
  EXPECT_EQ(g[1].ambient, lightenambient(0x00204080u));
  state()->viewmode = 0;
  freevertexbuffers(m);
  state()->outofmemory = 0;
  destroyimageitem(&im);
}

TEST_F(SolidBuffers, SeeThroughPrintGetsABackGroupAndTheFirstGroupGoesLast) {
  state()->outofmemory = 1;  // no textures: only the groups are looked at
  zimageitem* im = newimage(4, 4, 24, 72, 0);
  ASSERT_NE(im, nullptr);
  im->fourcorner = 1;
  im->corners[0] = {0, 0};
  im->corners[1] = {10, 0};
  im->corners[2] = {0, 10};
  im->corners[3] = {10, 10};
  // A printed quad, half see-through, whose last texture point lies off
  // the image; its print group keeps texture points inside.
  z3dmesh printed = quad();
  printed.texcoords = {0, 0, 10, 0, 10, 10, -5, 20};
  printed.textureimage = im;
  printed.value1 = 50;
  printed.printgroup = 1;
  z3dmodel* m = place({printed, triangles(1, 0x00FF0000u)});
  m->printgroups.push_back(zmodelgroup{});
  m->printgroups[0].mode = 1;
  std::vector<zsolidgroup>& g = build(m);
  // Built as print, plain, print's back; drawn plain, back, print.
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(m->meshes[0].basegroup, 2);
  EXPECT_EQ(m->meshes[0].backgroup, 1);
  EXPECT_EQ(m->meshes[1].basegroup, 0);
  EXPECT_EQ(g[1].back, 1);
  EXPECT_EQ(g[2].image, im);
  EXPECT_FLOAT_EQ(g[1].alpha, 0.5f);
  // The print's colour comes from the texture: diffuse white.
  EXPECT_EQ(g[2].diffuse, 0x00FFFFFFu);
  // Texture pairs lead each vertex: (10, 0) is the image's lower right,
  // (-5, 20) is kept at its upper left.
  const zvertexbuffer& c = g[2].chunks.at(0);
  ASSERT_EQ(c.vertices.size(), 4u * 32);
  float uv[2];
  std::memcpy(uv, c.vertices.data() + 32, sizeof uv);
  EXPECT_FLOAT_EQ(uv[0], 1.0f);
  EXPECT_FLOAT_EQ(uv[1], 1.0f);
  std::memcpy(uv, c.vertices.data() + 3 * 32, sizeof uv);
  EXPECT_FLOAT_EQ(uv[0], 0.0f);
  EXPECT_FLOAT_EQ(uv[1], 0.0f);
  freevertexbuffers(m);
  state()->outofmemory = 0;
  destroyimageitem(&im);
}

TEST_F(SolidBuffers, GroupsGoWithTheirModelButNotWithACopy) {
  z3dmodel* m = place({triangles(2, 0x00FF0000u)});
  build(m);
  // A copy of the model (another document's, an undo record's) starts
  // without groups; the original keeps its own.
  z3dmodel copy = *m;
  EXPECT_EQ(solidbuffers(&copy), nullptr);
  EXPECT_NE(solidbuffers(m), nullptr);
  z3dmodel moved = std::move(copy);
  EXPECT_EQ(solidbuffers(&moved), nullptr);
  // Built again only once released; the parts keep their groups meanwhile.
  zsolidbuffers* before = solidbuffers(m);
  makesolidbuffers(doc_, &view_->camera, 0, m);
  EXPECT_EQ(solidbuffers(m), before);
  freevertexbuffers(m);
  EXPECT_EQ(solidbuffers(m), nullptr);
  EXPECT_EQ(m->meshes[0].basegroup, 0);
  build(m);
  freesolidbuffers(doc_);
  EXPECT_EQ(solidbuffers(&state()->scene.models.back()), nullptr);
  // With the solids left alone, a model design's groups stay.
  build(m);
  releasedesigndisplay(doc_, view_, design_, 0);
  EXPECT_NE(solidbuffers(m), nullptr);
  releasedesigndisplay(doc_, view_, design_, 1);
  EXPECT_EQ(solidbuffers(m), nullptr);
}

// A square of side 100 in one colour.
z3dmesh square(uint32_t colour) {
  z3dmesh p = quad();
  for (float& v : p.vertices) v *= 100.0f;
  p.colour.base = colour;
  p.colour.ambient = colour;
  return p;
}

// A 4 x 4 picture laid over that square, and the square printed with it.
zimageitem* squarepicture() {
  zimageitem* im = newimage(4, 4, 24, 72, 0);
  if (im == nullptr) return nullptr;
  std::memset(im->pixels, 200, static_cast<size_t>(im->rowbytes) * 4);
  im->fourcorner = 1;
  im->corners[0] = {0, 0};
  im->corners[1] = {100, 0};
  im->corners[2] = {0, 100};
  im->corners[3] = {100, 100};
  return im;
}
z3dmesh printedsquare(zimageitem* picture) {
  z3dmesh printed = square(0x00808080u);
  printed.texcoords = {0, 0, 100, 0, 100, 100, 0, 100};
  printed.textureimage = picture;
  return printed;
}

TEST_F(SolidBuffers, AFrameBuildsAPlacedModelsGroupsAndDrawsThem) {
  QB_NEED(createglcontext(), "an EGL display (Mesa)");
  z3dmodel* m = place({square(0x000000FFu)}, true);
  // Drawn from buffer objects and from client memory alike.
  for (int objects : {1, 0}) {
    gbufferobjects = objects;
    freevertexbuffers(m);
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr) << objects;
    ASSERT_NE(solidbuffers(m), nullptr) << objects;
    EXPECT_EQ(solidbuffers(m)->groups.size(), 2u);
    // The square fills much of the fitted picture in shades of its red.
    int red = 0;
    for (int r = 0; r < im->height; ++r)
      for (int c = 0; c < im->width; ++c) {
        uint8_t p[3];
        getimagepixel(im, r, c, p);
        red += p[0] > 40 && p[1] < 20 && p[2] < 20;
      }
    EXPECT_GT(red, im->width * im->height / 10) << objects;
    destroyimageitem(&im);
  }
}

TEST_F(SolidBuffers, ASeeThroughViewHalvesEachGroupsOwnOpacity) {
  QB_NEED(createglcontext(), "an EGL display (Mesa)");
  // A red square 40 % see-through of its own: 0.6 opaque, 0.3 in a
  // see-through view. Over white a pixel keeps 1 - alpha of the white in
  // its green.
  z3dmesh part = square(0x000000FFu);
  part.value1 = 40.0f;
  place({part});
  // A fitted view: the second image of the same size reuses the first's
  // fit, and must keep the view's own see-through switch.
  window800();
  view_->camera.distance = 300.0f;
  view_->fitstate = 1;
  auto green = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    EXPECT_NE(im, nullptr);
    if (im == nullptr) return -1;
    uint8_t p[3] = {0, 0, 0};
    getimagepixel(im, 60, 80, p);
    destroyimageitem(&im);
    return static_cast<int>(p[1]);
  };
  EXPECT_NEAR(green(), 0.4 * 255, 8);
  view_->camera.transparency = 1;
  EXPECT_NEAR(green(), 0.7 * 255, 8);
  view_->camera.transparency = 0;
}

// Selected, the model is magenta and solid; in a see-through view it keeps
// its own colour at half its opacity.
TEST_F(SolidBuffers, ASelectedModelInASeeThroughViewKeepsItsOwnColour) {
  QB_NEED(createglcontext(), "an EGL display (Mesa)");
  place({square(0x000000FFu)});
  window800();
  view_->camera.distance = 300.0f;
  view_->fitstate = 1;
  design_->selected = 1;
  auto centre = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    uint32_t c = 0;
    EXPECT_NE(im, nullptr);
    if (im == nullptr) return c;
    uint8_t p[3] = {0, 0, 0};
    getimagepixel(im, 60, 80, p);
    destroyimageitem(&im);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
  };
  const uint32_t selected = centre();
  EXPECT_GT(static_cast<int>((selected >> 16) & 0xFF), 40);  // magenta's blue
  EXPECT_LT(static_cast<int>((selected >> 8) & 0xFF), 20);
  view_->camera.transparency = 1;
  const uint32_t seethrough = centre();
  view_->camera.transparency = 0;
  design_->selected = 0;
  // Red at half opacity over white: green and blue alike, red above them.
  const int r = static_cast<int>(seethrough & 0xFF), g = static_cast<int>((seethrough >> 8) & 0xFF),
            b = static_cast<int>((seethrough >> 16) & 0xFF);
  EXPECT_NEAR(g, b, 8);
  EXPECT_GT(r, g + 40);
  EXPECT_NEAR(g, 0.5 * 255, 12);
}

TEST_F(SolidBuffers, AHiddenModelShownAnywayIsAFaintGhostInItsOwnColour) {
  QB_NEED(createglcontext(), "an EGL display (Mesa)");
  place({square(0x000000FFu)});
  window800();
  view_->camera.distance = 300.0f;
  view_->fitstate = 1;
  design_->invisible = 1;
  state()->showinvisible = 1;
  qb::RasterDC dc(160, 120, qb::rgbcolor(255, 255, 255));
  paintwindow(&dc, 160, 120);
  // A tenth of red over the white: green and blue keep nine tenths, red
  // stays above them (a grey ghost would leave the three alike).
  const uint32_t c = dc.getpixel(80, 60);
  const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF), b = static_cast<int>((c >> 16) & 0xFF);
  EXPECT_NEAR(g, 0.9 * 255, 8);
  EXPECT_NEAR(b, 0.9 * 255, 8);
  EXPECT_GT(r, g + 8);
}

TEST_F(SolidBuffers, WithOpenGLOffTheModelIsDrawnFromItsOwnRecordsAlike) {
  QB_NEED(createglcontext(), "an EGL display (Mesa)");
  z3dmodel* m = place({square(0x000000FFu)}, true);
  gbufferobjects = 1;
  std::vector<uint8_t> pictures[2];
  for (int gl : {1, 0}) {
    setuseopengl(gl);
    freevertexbuffers(m);
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr) << gl;
    ASSERT_NE(solidbuffers(m), nullptr);
    for (const zsolidgroup& g : solidbuffers(m)->groups)
      for (const zvertexbuffer& c : g.chunks) {
        EXPECT_EQ(c.records, gl == 0 ? 1 : 0);
        EXPECT_EQ(c.locked, 0);
        // The device is there while the frame draws: buffer objects.
        EXPECT_NE(c.vbo, 0u);
      }
    for (int r = 0; r < im->height; ++r)
      for (int col = 0; col < im->width; ++col) {
        uint8_t px[3];
        getimagepixel(im, r, col, px);
        pictures[gl].insert(pictures[gl].end(), px, px + 3);
      }
    destroyimageitem(&im);
  }
  setuseopengl(1);
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  int differ = 0;
  for (size_t k = 0; k < pictures[0].size(); ++k) differ += std::abs(pictures[0][k] - pictures[1][k]) > 2;
  EXPECT_EQ(differ, 0);
}

TEST_F(SolidBuffers, TexturesMissingFromGroupsAreMadeOnALaterFrame) {
  QB_NEED(createglcontext(), "an EGL display (Mesa)");
  zimageitem* im = squarepicture();
  ASSERT_NE(im, nullptr);
  z3dmodel* m = place({printedsquare(im)});
  // Built while graphics memory was short: the groups have no texture.
  state()->outofmemory = 1;
  build(m);
  state()->outofmemory = 0;
  ASSERT_EQ(solidbuffers(m)->groups.at(0).texture, nullptr);
  // Printed graphics switched off, or the carrying design hidden: nothing
  // to make.
  state()->graphflag = 0;
  EXPECT_FALSE(solidneedstextures(doc_, m));
  state()->graphflag = 1;
  design_->invisible = 1;
  EXPECT_FALSE(solidneedstextures(doc_, m));
  design_->invisible = 0;
  EXPECT_TRUE(solidneedstextures(doc_, m));
  zimageitem* frame = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
  ASSERT_NE(frame, nullptr);
  destroyimageitem(&frame);
  const zsolidgroup& g = solidbuffers(m)->groups.at(0);
  EXPECT_NE(g.texture, nullptr);
  EXPECT_EQ(g.image, im);
  freevertexbuffers(m);
  destroyimageitem(&im);
}

TEST_F(SolidBuffers, ReleasesOfDisplayDataReachPlacedModels) {
  QB_NEED(createglcontext(), "an EGL display (Mesa)");
  zimageitem* im = squarepicture();
  ASSERT_NE(im, nullptr);
  z3dmodel* m = place({square(0x000000FFu), printedsquare(im)});
  auto frame = [&] {
    zimageitem* f = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    ASSERT_NE(f, nullptr);
    destroyimageitem(&f);
  };
  frame();
  zsolidbuffers* before = solidbuffers(m);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(before->groups.at(1).texture, nullptr);
  // The document's graphics: the groups stay, their textures go and come
  // back with the next frame.
  const int64_t made = texturesmade();
  freedocumentgraphics(doc_);
  EXPECT_EQ(solidbuffers(m), before);
  EXPECT_EQ(before->groups.at(1).texture, nullptr);
  frame();
  EXPECT_EQ(solidbuffers(m), before);
  EXPECT_NE(before->groups.at(1).texture, nullptr);
  EXPECT_EQ(texturesmade(), made + 1);
  // The design's face graphics: the groups go, the parts keep their group
  // numbers until the next build.
  releasefacenodes(design_, doc_);
  EXPECT_EQ(solidbuffers(m), nullptr);
  EXPECT_EQ(m->meshes[1].basegroup, 1);
  frame();
  EXPECT_NE(solidbuffers(m), nullptr);
  freevertexbuffers(m);
  destroyimageitem(&im);
}

}  // namespace

namespace {

// Printed graphics switched off, a printed model shows its plain colour,
// also while graphics memory is short and its print would otherwise be
// made into a texture for the one draw.
TEST_F(SolidBuffers, WithPrintedGraphicsOffAModelShowsNoPrint) {
  QB_NEED(createglcontext(), "an EGL display (Mesa)");
  zimageitem* im = squarepicture();
  ASSERT_NE(im, nullptr);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      uint8_t* p = im->pixels + r * im->rowbytes + 3 * c;
      p[0] = p[2] = 0;
      p[1] = 220;
    }
  place({printedsquare(im)});
  window800();
  view_->camera.distance = 300.0f;
  view_->fitstate = 1;
  auto green = [&] {
    zimageitem* frame = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) return false;
    uint8_t p[3] = {0, 0, 0};
    getimagepixel(frame, 60, 80, p);
    destroyimageitem(&frame);
    return p[1] > p[0] + 40 && p[1] > p[2] + 40;
  };
  for (int16_t shortofmemory : {0, 1}) {
    state()->outofmemory = shortofmemory;
    state()->graphflag = 1;
    EXPECT_TRUE(green()) << "printed, short of memory " << shortofmemory;
    state()->graphflag = 0;
    EXPECT_FALSE(green()) << "plain, short of memory " << shortofmemory;
  }
  state()->outofmemory = 0;
  state()->graphflag = 1;
  freevertexbuffers(&state()->scene.models.back());
  destroyimageitem(&im);
}

}  // namespace
