// Faces as lines: which outline items are drawn, where fold lines go, the
// pieces of curves, and the colour of a line against the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/camera.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "3d/render/glcontext.h"
#include "3d/render/wireframe.h"
#include "3d/render/d3dpath.h"
#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/matrix3d.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "core/fold/foldscene.h"
#include "core/geom/listhelpers.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/style/plotstyles.h"
#include "tests/facility.h"

namespace {

zitem* line(float x0, float y0, float x1, float y1, int code, zitem* next = nullptr) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = static_cast<int16_t>(code);
  l->next = next;
  return l;
}

std::vector<int> codes(const zitem* list) {
  std::vector<int> out;
  for (const zitem* i = list; i != nullptr; i = i->next) out.push_back(static_cast<const zitemhdr*>(i)->typecode);
  return out;
}

TEST(RenderWireFrame, OutlineAndFoldLists) {
  int fold = 0;
  for (int c = 2; c < 300 && fold == 0; ++c)
    if (isfoldtype(c) != 0) fold = c;
  ASSERT_NE(fold, 0);
  zfoldface face;
  // Only rule types that are not drawn: nothing.
  face.outlineitems = line(0, 0, 1, 0, 99, line(1, 0, 1, 1, 101, line(1, 1, 0, 0, 102)));
  zitem* outline = nullptr;
  zitem* creases = nullptr;
  wireframelists(&face, true, &outline, &creases);
  EXPECT_EQ(outline, nullptr);
  EXPECT_EQ(creases, nullptr);
  idelitemlist_impl(&face.outlineitems);

  face.outlineitems = line(0, 0, 10, 0, 1, line(10, 0, 10, 5, fold, line(10, 5, 0, 0, 99)));
  wireframelists(&face, true, &outline, &creases);
  EXPECT_EQ(codes(outline), std::vector<int>({1}));
  EXPECT_EQ(codes(creases), std::vector<int>({fold}));
  idelitemlist_impl(&outline);
  idelitemlist_impl(&creases);
  // Fold lines not shown: they stay with the outline.
  wireframelists(&face, false, &outline, &creases);
  EXPECT_EQ(codes(outline), std::vector<int>({1, fold}));
  EXPECT_EQ(creases, nullptr);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&face.outlineitems);

  // A half circle of radius 10 (length 31.4) in pieces of at most 4.
  zlineitem* arc = newlinexy(10, 0, -10, 0);
  arc->geom.radius = 10;
  arc->geom.centrex = 0;
  arc->geom.centrey = 0;
  arc->geom.sweep = 3.14159265f;
  arc->typecode = 1;
  face.outlineitems = arc;
  wireframelists(&face, false, &outline, &creases);
  int n = 0;
  float lastx = 10, lasty = 0;
  for (const zitem* i = outline; i != nullptr; i = i->next, ++n) {
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    EXPECT_LE(std::hypot(g.endx - g.startx, g.endy - g.starty), 4.0f + 1e-4f);
    EXPECT_NEAR(g.startx, lastx, 1e-4f);
    EXPECT_NEAR(g.starty, lasty, 1e-4f);
    EXPECT_NEAR(std::hypot(g.endx, g.endy), 10.0f, 1e-3f);
    lastx = g.endx, lasty = g.endy;
  }
  EXPECT_EQ(n, 8);
  EXPECT_FLOAT_EQ(lastx, -10.0f);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&face.outlineitems);
}

using RenderWireColour = RenderDocTest;

TEST_F(RenderWireColour, ALineInTheBackgroundColourStaysVisible) {
  zitem* l = line(0, 0, 1, 0, 2);
  const uint32_t plot = static_cast<uint32_t>(igetplotstylecolor_impl(view_, 2)) & 0xFFFFFFu;
  view_->camera.background = plot ^ 0x101010u;
  EXPECT_EQ(wirelinecolour(view_, l), plot);
  view_->camera.background = plot;
  EXPECT_EQ(wirelinecolour(view_, l), plot == 0xFFFFFFu ? 0u : 0xFFFFFFu);
  EXPECT_EQ(wirelinecolour(nullptr, l), 0u);
  idelitemlist_impl(&l);
}

TEST(RenderWireFrame, TheOutlineIsWhiteOnABlackBackground) {
  // The camera's background in its low three bytes; the top one is no colour.
  const uint32_t cases[][2] = {{0xFFFFFFu, 0u}, {0x808080u, 0u}, {0u, 0xFFFFFFu}, {0xFF000000u, 0xFFFFFFu}};
  for (const auto& [background, outline] : cases) EXPECT_EQ(wireoutlinecolour(background), outline) << std::hex << background;
}

}  // namespace

namespace {

TEST(RenderWireFrame, PlacedModelLineColours) {
  const struct {
    uint32_t part;
    bool hidden, magenta;
    uint32_t drawn;
  } cases[] = {
      {0x00102030u, false, false, 0x00102030u},
      {0x00FFFFFFu, false, false, 0x00C8C8C8u},  // white would vanish on white
      {0x00102030u, true, false, 0x00BFBFBFu},
      {0x00102030u, true, true, 0x00FF00FFu},
  };
  for (const auto& c : cases) EXPECT_EQ(wiresolidcolour(c.part, c.hidden, c.magenta), c.drawn);
}

using RenderWireFrameSolid = RenderDocTest;

// The wire frame of a placed model shows its polygons' outlines, not the
// triangles they are drawn with.
TEST_F(RenderWireFrameSolid, PolygonsAreClosedLoops) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  z3dmesh p;
  p.vertices = {0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 100, 0};
  p.indices = {0, 1, 2, 3};
  p.offsets = {0, 4};
  p.colour.base = 0x000000FFu;
  // A blue polygon with a corner that is not a number is left out.
  z3dmesh bad = p;
  bad.vertices[4] = std::nanf("");
  bad.colour.base = 0x00FF0000u;
  z3dmodel m;
  m.meshes.push_back(std::move(p));
  m.meshes.push_back(std::move(bad));
  state()->scene.models.push_back(std::move(m));
  design({})->model = static_cast<int32_t>(state()->scene.models.size());
  window800();
  view_->fitstate = 1;
  state()->viewmode = 1;
  zimageitem* im = offscreen3dimage(doc_, view_, 200, 200, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  int red = 0, blue = 0;
  for (int r = 0; r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t px[3];
      getimagepixel(im, r, c, px);
      red += px[0] > 200 && px[1] < 60 && px[2] < 60;
      blue += px[2] > 200 && px[0] < 60 && px[1] < 60;
    }
  EXPECT_EQ(blue, 0);
  // Four sides' worth of red pixels, and about the middle (where the
  // diagonal the triangles share runs) only white.
  EXPECT_GT(red, 200);
  int inner = 0;
  for (int r = 95; r <= 105; ++r)
    for (int c = 95; c <= 105; ++c) {
      uint8_t px[3];
      getimagepixel(im, r, c, px);
      inner += (px[0] & px[1] & px[2]) != 255;
    }
  EXPECT_EQ(inner, 0);
  destroyimageitem(&im);
}

// On the Direct3D path a placed model goes out as line lists, one per
// colour, each polygon edge a pair of vertices; past the frame's vertex
// bound nothing more is drawn.
TEST_F(RenderWireFrameSolid, TheDirect3DPathDrawsLineListsPerColour) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  ASSERT_TRUE(createglcontext());
  z3dmodel m;
  for (uint32_t colour : {0x000000FFu, 0x000000FFu, 0x00FF0000u}) {
    z3dmesh p;
    p.vertices = {0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 100, 0};
    p.indices = {0, 1, 2, 3};
    p.offsets = {0, 4};
    p.colour.base = colour;
    m.meshes.push_back(std::move(p));
  }
  state()->scene.models.push_back(std::move(m));
  zfolddesign* d = design({});
  d->model = static_cast<int32_t>(state()->scene.models.size());
  window800();
  zd3dstate& d3d = renderstate().d3d;
  const int device = d3d.device;
  d3d.device = 1;
  d3dbeginframe();
  drawWireFrameSolid(doc_, &view_->camera, d, false, false);
  // The two red parts in one list of 16 vertices, then the blue one's 8.
  EXPECT_EQ(d3d.linecount, 16);
  EXPECT_EQ(d3d.lastlinecount, 8);
  d3d.linecount = 900000;
  d3d.lastlinecount = 0;
  drawWireFrameSolid(doc_, &view_->camera, d, false, false);
  EXPECT_EQ(d3d.lastlinecount, 0);
  d3d.device = device;
  d3dbeginframe();
}

}  // namespace

namespace {

// A thick face of the given outline: the outside at height 0, the inside
// at 1, a wall for each listed edge (from point k to the next).
struct thickface {
  std::vector<float> points, positions;
  std::vector<int32_t> indices, primitives, creases;
  zfacemesh mesh;
  zfacenode node;
  thickface(const std::vector<std::pair<float, float>>& outline, const std::vector<int>& walls,
            const std::vector<int32_t>& creaselist = {}) {
    const int n = static_cast<int>(outline.size());
    for (int h = 0; h < 2; ++h)
      for (const auto& [x, y] : outline) {
        positions.insert(positions.end(), {x, y, static_cast<float>(h)});
        if (h == 0) points.insert(points.end(), {x, y});
      }
    for (int k : walls) {
      primitives.insert(primitives.end(), {static_cast<int32_t>(indices.size()), 2});
      indices.insert(indices.end(), {k, (k + 1) % n, n + (k + 1) % n, n + k});
    }
    primitives.insert(primitives.end(), {static_cast<int32_t>(indices.size()), 0});
    creases = creaselist;
    mesh.npoints = static_cast<uint16_t>(n);
    mesh.nvertices = static_cast<uint16_t>(2 * n);
    mesh.nprimitives = static_cast<uint16_t>(walls.size());
    mesh.points = points.data();
    mesh.indices = indices.data();
    mesh.nindices = static_cast<int32_t>(indices.size());
    mesh.primitives = primitives.data();
    mesh.creases = creases.empty() ? nullptr : creases.data();
    mesh.ncreases = static_cast<uint16_t>(creases.size() / 3);
    node.mesh = &mesh;
    node.positions = positions.data();
  }
};

bool joins(const zwireline& l, float x, float y) {
  return std::fabs(l.a[0] - x) < 1e-4f && std::fabs(l.a[1] - y) < 1e-4f && std::fabs(l.a[2]) < 1e-4f &&
         std::fabs(l.b[0] - x) < 1e-4f && std::fabs(l.b[1] - y) < 1e-4f && std::fabs(l.b[2] - 1.0f) < 1e-4f;
}

// Without a camera: both surfaces of every board edge, a thickness line at
// each real corner between consecutive board edges (the outline's closing
// corner too), none at a smooth one, then the creases on both surfaces.
TEST(RenderWireFrame, ThickFaceBoardLines) {
  const std::vector<std::pair<float, float>> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<std::pair<float, float>> smooth = {{0, 0}, {10, 0}, {20, 0.1f}, {10, 10}};
  const struct {
    const char* name;
    std::vector<std::pair<float, float>> outline;
    std::vector<int> walls;
    std::vector<std::pair<float, float>> corners;
  } cases[] = {
      {"closed square", square, {0, 1, 2, 3}, {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"open run", square, {0, 1, 2}, {{10, 0}, {10, 10}}},
      {"two runs", square, {0, 2}, {}},
      {"one edge", square, {3}, {}},
      {"smooth corner", smooth, {0, 1, 2, 3}, {{20, 0.1f}, {10, 10}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    thickface f(c.outline, c.walls, {0, 2, 5});
    std::vector<zwireline> outline, creases;
    thickwirelines(&f.node, kIdentity3d, nullptr, &outline, &creases);
    ASSERT_EQ(outline.size(), 2 * c.walls.size());
    for (size_t k = 0; k < outline.size(); ++k) EXPECT_FLOAT_EQ(outline[k].a[2], k % 2 == 0 ? 0.0f : 1.0f);
    ASSERT_EQ(creases.size(), c.corners.size() + 2);
    for (size_t k = 0; k < c.corners.size(); ++k) {
      EXPECT_TRUE(joins(creases[k], c.corners[k].first, c.corners[k].second)) << k;
      EXPECT_EQ(creases[k].type, 1);
    }
    const zwireline& out = creases[c.corners.size()];
    const zwireline& in = creases[c.corners.size() + 1];
    EXPECT_EQ(out.type, 5);
    EXPECT_EQ(in.type, 5);
    EXPECT_FLOAT_EQ(out.b[0], c.outline[2].first);
    EXPECT_FLOAT_EQ(out.a[2], 0.0f);
    EXPECT_FLOAT_EQ(in.a[2], 1.0f);
  }
  // Damaged wall indices and a mesh without its inside are left alone.
  thickface bad(square, {0, 1});
  bad.indices[1] = 99;
  bad.indices[6] = 1;
  std::vector<zwireline> outline, creases;
  thickwirelines(&bad.node, kIdentity3d, nullptr, &outline, &creases);
  EXPECT_EQ(outline.size(), 0u);
  bad.mesh.nvertices = 4;
  thickwirelines(&bad.node, kIdentity3d, nullptr, &outline, &creases);
  EXPECT_TRUE(outline.empty() && creases.empty());
}

// A round board (64 smooth corners) shows its thickness only where its rim
// turns away from the eye: two lines seen from the side, none from above,
// none without a camera; they reach a little past both surfaces.
TEST(RenderWireFrame, ThickRimOnlyAtTheSilhouette) {
  std::vector<std::pair<float, float>> rim;
  std::vector<int> walls;
  for (int k = 0; k < 64; ++k) {
    const double a = 2 * 3.14159265358979 * k / 64;
    rim.emplace_back(static_cast<float>(50 * std::cos(a)), static_cast<float>(50 * std::sin(a)));
    walls.push_back(k);
  }
  thickface f(rim, walls);
  auto camera = [](float elevation) {
    z3dcamera c;
    resetcamera3d(&c);
    c.words[0] = 400, c.words[1] = 300;
    c.perspective = 0;
    c.distance = 500;
    c.azimuth = 0;
    c.roll = 0;
    c.elevation = elevation;
    c.eye[0] = 0;
    c.eye[1] = -500 * std::cos(elevation);
    c.eye[2] = 0.5f + 500 * std::sin(elevation);
    setviewmatrix(&c);
    return c;
  };
  std::vector<zwireline> outline, creases;
  thickwirelines(&f.node, kIdentity3d, nullptr, &outline, &creases);
  EXPECT_EQ(outline.size(), 128u);
  EXPECT_TRUE(creases.empty());
  const z3dcamera side = camera(0.0f);
  thickwirelines(&f.node, kIdentity3d, &side, &outline, &creases);
  ASSERT_EQ(creases.size(), 2u);
  for (const zwireline& l : creases) {
    EXPECT_NEAR(std::fabs(l.a[0]), 50.0f, 1.0f) << l.a[1];
    EXPECT_LT(l.a[2], 0.0f);
    EXPECT_GT(l.b[2], 1.0f);
  }
  const z3dcamera above = camera(1.5707964f);
  thickwirelines(&f.node, kIdentity3d, &above, &outline, &creases);
  EXPECT_TRUE(creases.empty());
}

}  // namespace

namespace {

using RenderThickWireFrame = RenderDocTest;

// The dark pixels and their extent (left, top, right, bottom).
int darkpixels(zimageitem* im, int box[4]) {
  int n = 0;
  box[0] = box[1] = 1 << 20;
  box[2] = box[3] = -1;
  for (int r = 0; r < im->height; ++r)
    for (int c = 0; c < im->width; ++c) {
      uint8_t px[3];
      getimagepixel(im, r, c, px);
      if (px[0] >= 100 || px[1] >= 100 || px[2] >= 100) continue;
      ++n;
      box[0] = std::min(box[0], c), box[1] = std::min(box[1], r);
      box[2] = std::max(box[2], c), box[3] = std::max(box[3], r);
    }
  return n;
}

// With the thickness shown a board's wire frame has both surfaces and the
// corner lines between them; thin, one outline per face.
TEST_F(RenderThickWireFrame, BothSurfacesAndCornersOfTheBoard) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  tube({100, 60, 100, 60}, 40, 1.5707964f, 4.0f);
  window800();
  view_->fitstate = 1;
  state()->viewmode = 1;
  int dark[2] = {0, 0}, box[2][4];
  for (int thick = 0; thick < 2; ++thick) {
    state()->thickflag = static_cast<int16_t>(thick);
    rebuildall3d(doc_, true);
    zimageitem* im = offscreen3dimage(doc_, view_, 400, 300, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr);
    dark[thick] = darkpixels(im, box[thick]);
    writepng(im, outdir() / (thick == 1 ? "carton-thick-wire.png" : "carton-thin-wire.png"));
    destroyimageitem(&im);
  }
  EXPECT_GT(dark[0], 200);
  EXPECT_GT(dark[1], dark[0] * 3 / 2);
  // The same folded tube: the board's lines lie where the thin outline
  // does, give or take the caliper.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[1][k], box[0][k], 12) << k;
}

}  // namespace
