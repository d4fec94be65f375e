// Visible edges of hand-built faces seen from above through pictures whose
// pixels carry the codes of the face parts they show, painted by the test.
#include "core/fold/visibleedges.h"

#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "core/fold/camera3d.h"
#include "core/fold/displaydata.h"
#include "core/fold/picture3d.h"
#include "core/geom/primitives.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

// Looking down from z = 100 without perspective: one pixel a unit, the
// scene's (0, 0) at the picture's middle, window y up.
z3dcamera topcamera(int w, int h) {
  z3dcamera c{};
  c.words[0] = w;
  c.words[1] = h;
  c.distance = h / 2.0f;
  c.viewangle = 1.5707964f;
  c.view = {{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 100, 0}};
  c.eye[2] = 100.0f;
  return c;
}

struct Picture {
  int w, h;
  std::vector<uint8_t> px;
  z3dcamera cam;
  Picture(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 3, 0), cam(topcamera(w_, h_)) {}
  zcodepicture view() const { return {w, h, 3 * w, px.data()}; }
  void put(int x, int y, int32_t code) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* q = &px[(static_cast<size_t>(y) * w + x) * 3];
    q[0] = code & 0xFF, q[1] = (code >> 8) & 0xFF, q[2] = (code >> 16) & 0xFF;
  }
  void pixel(float x, float y, float z, float out[2]) {
    const float p[3] = {x, y, z};
    projectpoint3d(&cam, p, out);
  }
  // Scene rectangle in z = 0.
  void fill(float x0, float y0, float x1, float y1, int32_t code) {
    float a[2], b[2];
    pixel(x0, y1, 0, a);
    pixel(x1, y0, 0, b);
    for (int y = static_cast<int>(std::lround(a[1])); y <= std::lround(b[1]); ++y)
      for (int x = static_cast<int>(std::lround(a[0])); x <= std::lround(b[0]); ++x) put(x, y, code);
  }
  // Every step-th pixel of the scene segment (every one for step 1).
  void line(const float p[3], const float q[3], int32_t code, int step = 1) {
    float a[2], b[2];
    projectpoint3d(&cam, p, a);
    projectpoint3d(&cam, q, b);
    const int n = static_cast<int>(std::ceil(std::hypot(b[0] - a[0], b[1] - a[1]))) + 1;
    for (int i = 0; i <= n; i += step)
      put(static_cast<int>(std::lround(a[0] + (b[0] - a[0]) * i / n)),
          static_cast<int>(std::lround(a[1] + (b[1] - a[1]) * i / n)), code);
  }
  void outlineof(const zedgeface& e) {
    for (const zedgecode& c : e.edges) {
      zcoord_tag s = itemstartpoint(c.item), t{};
      itemendpt(c.item, &t);
      const float p[3] = {s.x, s.y, 0}, q[3] = {t.x, t.y, 0};
      line(p, q, e.basecode + c.offset);
    }
  }
};

std::string nameof(const zitemtree* n) {
  std::string s(n->header->name, sizeof n->header->name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

struct Seg {
  float x0, y0, x1, y1;
};
std::vector<Seg> segs(const zitem* l) {
  std::vector<Seg> out;
  for (; l != nullptr; l = l->next) {
    const zgeomline& g = asline(l)->geom;
    out.push_back({g.startx, g.starty, g.endx, g.endy});
  }
  return out;
}

std::vector<std::vector<Seg>> chainsof(zitemtree* p) {
  std::vector<std::vector<Seg>> out;
  foreachsectionentry(p, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    EXPECT_EQ(nameof(n), "P" + std::to_string(out.size() + 1));
    EXPECT_EQ(n->header->classcode, 1000);
    std::vector<Seg> c;
    foreachsectionentry(n, [&](zitemtree* leaf) {
      if (leaf->item != nullptr && leaf->item->type == ITEM_LINE) {
        const zgeomline& g = asline(leaf->item)->geom;
        c.push_back({g.startx, g.starty, g.endx, g.endy});
        EXPECT_EQ(ashdr(leaf->item)->typecode, 1);
      }
    });
    out.push_back(c);
  });
  return out;
}

}  // namespace

namespace {

// A face drawn with both surfaces: the first at z = 0 over the points (x, y
// pairs: the outline's corners, then any further ones such as a bend
// line's ends), the second depth below and moved by (dx, dy). The face
// lets go of it when it goes.
struct TwoSurfaces {
  std::vector<float> points;
  std::vector<float> positions;  // x, y, z: every point on the first surface, then on the second
  zfacemesh mesh;
  zfacenode node;
  zfoldface* face;
  TwoSurfaces(zfoldface* f, std::vector<float> pts, int outlinepoints, float depth, float dx = 0, float dy = 0)
      : points(std::move(pts)), face(f) {
    const int n = static_cast<int>(points.size() / 2);
    for (int i = 0; i < 2 * n; ++i) {
      const bool second = i >= n;
      positions.push_back(points[2 * (i % n)] + (second ? dx : 0.0f));
      positions.push_back(points[2 * (i % n) + 1] + (second ? dy : 0.0f));
      positions.push_back(second ? -depth : 0.0f);
    }
    mesh.npoints = n;
    mesh.nvertices = 2 * n;
    mesh.noutlinepoints = outlinepoints;
    mesh.points = points.data();
    node.positions = positions.data();
    f->mesh = &mesh;
    f->curnode = &node;
  }
  TwoSurfaces(const TwoSurfaces&) = delete;
  TwoSurfaces& operator=(const TwoSurfaces&) = delete;
  ~TwoSurfaces() {
    face->mesh = nullptr;
    face->curnode = nullptr;
  }
};

}  // namespace

class VisibleEdges : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    pixeldisc(&disc_);
  }
  // Whether some chain of the edges runs from the pixel of one scene point
  // to that of the other (or back, when either way will do).
  static bool holdsrun(zitemtree* p, Picture& pic, const float from[3], const float to[3],
                       bool eitherway = false) {
    float a[2], b[2];
    projectpoint3d(&pic.cam, from, a);
    projectpoint3d(&pic.cam, to, b);
    bool found = false;
    if (p != nullptr)
      for (const auto& c : chainsof(p))
        for (const Seg& g : c)
          for (bool turned : {false, true}) {
            if (turned && !eitherway) continue;
            const float x0 = turned ? g.x1 : g.x0, x1 = turned ? g.x0 : g.x1;
            found = found || (std::fabs(x0 - a[0]) < 1e-3f && std::fabs(x1 - b[0]) < 1e-3f &&
                              std::fabs(std::fabs(g.y1 - g.y0) - std::fabs(b[1] - a[1])) < 1e-3f);
          }
    return found;
  }
  zpixeldisc disc_;
  zedgeface entry(zfolddesign* d, zfoldface* f, int32_t base) {
    zedgeface e;
    e.face = f;
    e.design = d;
    e.basecode = base;
    e.edges = outlineedgecodes(f);
    return e;
  }
};

TEST_F(VisibleEdges, DiscIsNearestFirst) {
  zpixeldisc d;
  ASSERT_EQ(pixeldisc(&d), 21);
  EXPECT_EQ(d.dy[0], 0);
  EXPECT_EQ(d.dx[0], 0);
  // Rows from -3 upward among equals: (-1, 0) before (0, -1).
  EXPECT_EQ(d.dy[1], -1);
  EXPECT_EQ(d.dx[1], 0);
  for (int k = 1; k < d.size; ++k)
    EXPECT_LE(d.dy[k - 1] * d.dy[k - 1] + d.dx[k - 1] * d.dx[k - 1], d.dy[k] * d.dy[k] + d.dx[k] * d.dx[k]);
}

TEST_F(VisibleEdges, EdgeRunsFollowWhatThePictureShows) {
  const float a[3] = {-40, 0, 0}, b[3] = {40, 0, 0};
  const int32_t codes[2] = {7, 8};
  struct Case {
    const char* what;
    float from, to;          // painted part of the segment (scene x)
    int32_t code;
    std::vector<Seg> runs;   // expected, window coordinates
  };
  const std::vector<Case> cases = {
      {"whole length, to its exact ends", -40, 40, 8, {{60, 100, 140, 100}}},
      {"painted 0.4 pixel short of its ends", -39.6f, 39.6f, 7, {{60, 100, 140, 100}}},
      {"hidden", 0, 0, 0, {}},
      {"other code only", -40, 40, 9, {}},
      {"left half: the disc reaches two pixels past", -40, 0, 7, {{60, 100, 102, 100}}},
  };
  for (const Case& k : cases) {
    Picture pic(200, 200);
    if (k.code != 0) {
      const float p[3] = {k.from, 0, 0}, q[3] = {k.to, 0, 0};
      pic.line(p, q, k.code);
    }
    zitem* out = nullptr;
    edgevisibility(&pic.cam, pic.view(), a, b, codes, 2, disc_, 1, &out);
    const std::vector<Seg> got = segs(out);
    ASSERT_EQ(got.size(), k.runs.size()) << k.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_FLOAT_EQ(got[i].x0, k.runs[i].x0) << k.what;
      EXPECT_FLOAT_EQ(got[i].x1, k.runs[i].x1) << k.what;
      EXPECT_FLOAT_EQ(got[i].y0, k.runs[i].y0) << k.what;
    }
    idelitemlist_impl(&out);
  }
  // A segment far off the picture is not walked at all.
  Picture pic(200, 200);
  const float far0[3] = {-1e7f, 500, 0}, far1[3] = {1e7f, 500, 0};
  zitem* out = nullptr;
  edgevisibility(&pic.cam, pic.view(), far0, far1, codes, 2, disc_, 1, &out);
  EXPECT_EQ(out, nullptr);
}

TEST_F(VisibleEdges, FaceOutlineAsOneChainAndCoveredPartsLeftOut) {
  zfolddesign* d = design({square(0, 0, 40)});
  zfoldface* f = d->facelist;
  {
    Picture pic(200, 200);
    const zedgeface e = entry(d, f, 10);
    pic.fill(0, 0, 40, 40, 10);
    pic.outlineof(e);
    zitemtree* p = visibleedges(doc_, {e}, state(), &pic.cam, pic.view());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(nameof(p), "P");
    const auto chains = chainsof(p);
    ASSERT_EQ(chains.size(), 1u);
    ASSERT_EQ(chains[0].size(), 4u);
    for (const Seg& s : chains[0])
      for (float v : {s.x0, s.y0, s.x1, s.y1}) EXPECT_TRUE(v == 100.0f || v == 140.0f) << v;
    ideletetree_impl(&p);
  }
  {
    // A face in front covers everything right of x = 20.
    Picture pic(200, 200);
    const zedgeface e = entry(d, f, 10);
    pic.fill(0, 0, 40, 40, 10);
    pic.outlineof(e);
    pic.fill(20, -10, 60, 50, 99);
    zitemtree* p = visibleedges(doc_, {e}, state(), &pic.cam, pic.view());
    ASSERT_NE(p, nullptr);
    float right = 0;
    int items = 0;
    for (const auto& c : chainsof(p))
      for (const Seg& s : c) {
        right = std::max({right, s.x0, s.x1});
        ++items;
      }
    EXPECT_EQ(items, 3);                 // the right edge is gone
    EXPECT_NEAR(right, 121.0f, 0.01f);  // two pixels past the last shown one, x = 19
    ideletetree_impl(&p);
  }
  {
    Picture pic(200, 200);  // nothing drawn: nothing visible
    EXPECT_EQ(visibleedges(doc_, {entry(d, f, 10)}, state(), &pic.cam, pic.view()), nullptr);
  }
  EXPECT_TRUE(msgok());
}

TEST_F(VisibleEdges, CrossingFacesMeetAlongALineParallelOnesNever) {
  zfolddesign* d = design({square(0, 0, 40), square(-10, 0, 20), square(0, 0, 40)});
  zfoldface* flat = d->facelist;
  zfoldface* upright = flat->next;
  zfoldface* above = upright->next;
  // Upright: the plane x = 20, its flat x running down the scene's z.
  upright->facetransform = {{0, 0, -1, 0, 1, 0, 1, 0, 0, 20, 0, 0}};
  above->facetransform.m[11] = 5.0f;
  Picture pic(200, 200);
  const float p[3] = {20, 0, 0}, q[3] = {20, 20, 0};
  pic.line(p, q, 10);
  zitem* out = nullptr;
  faceintersection(d, d, flat, upright, &pic.cam, pic.view(), 10, 20, disc_, &out);
  const std::vector<Seg> got = segs(out);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(std::min(got[0].y0, got[0].y1), 100, 1e-3);
  EXPECT_NEAR(std::max(got[0].y0, got[0].y1), 120, 1e-3);
  EXPECT_NEAR(got[0].x0, 120, 1e-3);
  idelitemlist_impl(&out);
  faceintersection(d, d, flat, above, &pic.cam, pic.view(), 10, 30, disc_, &out);
  EXPECT_EQ(out, nullptr);
  // Through the table: the same one run; two faces joined by a fold are
  // never tested.
  std::vector<zedgeface> table = {entry(d, flat, 10), entry(d, upright, 20), entry(d, above, 30)};
  EXPECT_EQ(intersectionedges(table, &pic.cam, pic.view(), disc_, &out), 1);
  idelitemlist_impl(&out);
  fold(d, flat, upright, 20, 0, 20, 20, 0);
  EXPECT_EQ(intersectionedges(table, &pic.cam, pic.view(), disc_, &out), 0);
  EXPECT_EQ(out, nullptr);
}

// The picture is drawn with each design at its placement: the edges have
// to be walked there too, not where the design was made.
TEST_F(VisibleEdges, AMovedAndTurnedDesignIsWalkedWhereItIsPlaced) {
  zfolddesign* d = design({square(0, 0, 40)});
  zfoldface* f = d->facelist;
  // A quarter turn about z, then 30 along x and -20 along y: the square
  // covers x -10..30, y -20..20 in the scene.
  d->transform = {{0, 1, 0, -1, 0, 0, 0, 0, 1, 30, -20, 0}};
  Picture pic(200, 200);
  const zedgeface e = entry(d, f, 10);
  pic.fill(-10, -20, 30, 20, 10);
  for (const zedgecode& c : e.edges) {
    zcoord_tag s = itemstartpoint(c.item), t{};
    itemendpt(c.item, &t);
    const float p[3] = {30 - s.y, s.x - 20, 0}, q[3] = {30 - t.y, t.x - 20, 0};
    pic.line(p, q, e.basecode + c.offset);
  }
  zitemtree* p = visibleedges(doc_, {e}, state(), &pic.cam, pic.view());
  ASSERT_NE(p, nullptr);
  const auto chains = chainsof(p);
  ASSERT_EQ(chains.size(), 1u);
  ASSERT_EQ(chains[0].size(), 4u);
  for (const Seg& g : chains[0]) {
    for (float x : {g.x0, g.x1}) EXPECT_TRUE(x == 90.0f || x == 130.0f) << x;
    for (float y : {g.y0, g.y1}) EXPECT_TRUE(y == 80.0f || y == 120.0f) << y;
  }
  ideletetree_impl(&p);

  // Two designs whose faces cross only through the second one's placement:
  // its upright face, made at x = 0, is moved to x = 20 over the first.
  zfolddesign* flat = design({square(0, 0, 40)});
  zfolddesign* moved = design({square(-10, 0, 20)});
  moved->facelist->facetransform = {{0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 0}};
  moved->transform = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 20, 0, 0}};
  Picture cross(200, 200);
  const float a[3] = {20, 0, 0}, b[3] = {20, 20, 0};
  cross.line(a, b, 10);
  zitem* out = nullptr;
  faceintersection(flat, moved, flat->facelist, moved->facelist, &cross.cam, cross.view(), 10, 20, disc_, &out);
  const std::vector<Seg> got = segs(out);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].x0, 120, 1e-3);
  EXPECT_NEAR(got[0].x1, 120, 1e-3);
  EXPECT_NEAR(std::min(got[0].y0, got[0].y1), 100, 1e-3);
  EXPECT_NEAR(std::max(got[0].y0, got[0].y1), 120, 1e-3);
  idelitemlist_impl(&out);
}

TEST_F(VisibleEdges, TooManyCrossingRunsAreAllDroppedOutlinesStay) {
  // A long strip crossed by upright faces along y = 2, 4, 6, 8, whose
  // crossing lines the picture shows in dots every 8 pixels: each dot a run.
  for (const float half : {400.0f, 4100.0f}) {
    std::vector<zitem*> outlines = {outline({{-half, 0}, {half, 0}, {half, 10}, {-half, 10}})};
    for (int k = 0; k < 4; ++k) outlines.push_back(outline({{-5, -half}, {5, -half}, {5, half}, {-5, half}}));
    zfolddesign* d = design({outlines[0], outlines[1], outlines[2], outlines[3], outlines[4]});
    std::vector<zedgeface> table;
    int k = 0;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k) {
      if (k > 0) f->facetransform = {{0, 0, -1, 1, 0, 0, 0, -1, 0, 0, 2.0f * k, 0}};
      table.push_back(entry(d, f, 10 * (k + 1)));
    }
    Picture pic(static_cast<int>(2 * half) + 200, 200);
    const float s[3] = {-half, 0, 0}, t[3] = {half, 0, 0};
    pic.line(s, t, 11);  // the strip's lower edge
    for (int c = 1; c <= 4; ++c) {
      const float a[3] = {-half, 2.0f * c, 0}, b[3] = {half, 2.0f * c, 0};
      pic.line(a, b, 10, 8);
    }
    zitem* crossings = nullptr;
    const int runs = intersectionedges(table, &pic.cam, pic.view(), disc_, &crossings);
    idelitemlist_impl(&crossings);
    zitemtree* p = visibleedges(doc_, table, state(), &pic.cam, pic.view());
    ASSERT_NE(p, nullptr);
    const auto chains = chainsof(p);
    bool lower = false;
    for (const auto& c : chains)
      for (const Seg& g : c) lower = lower || (g.y0 == 100 && g.y1 == 100 && std::fabs(g.x1 - g.x0) > half);
    EXPECT_TRUE(lower) << half;
    if (half < 1000) {
      EXPECT_LT(runs, kMaxIntersectionRuns);
      EXPECT_GT(runs, 300);
      // Every run is kept (runs meeting end to end join one chain).
      EXPECT_GT(static_cast<int>(chains.size()), 300);
      EXPECT_LE(static_cast<int>(chains.size()), runs + 1);
    } else {
      EXPECT_GT(runs, kMaxIntersectionRuns);
      EXPECT_EQ(chains.size(), 1u);
    }
    ideletetree_impl(&p);
  }
}

namespace {

// A chain of straight items through the points.
zitemgroup* chain(const std::vector<std::pair<float, float>>& v) {
  zitemgroup* g = allocitemgroup();
  zitem** tail = &g->items;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const zcoord_tag p{v[i].first, v[i].second}, q{v[i + 1].first, v[i + 1].second};
    zlineitem* l = newlineitem(&p, &q);
    *tail = l;
    tail = &l->next;
  }
  g->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(g->items, &g->extent);
  return g;
}

}  // namespace

TEST_F(VisibleEdges, ChainsMeetingAtTheirEndsJoin) {
  struct Case {
    const char* what;
    int mode;
    std::vector<std::vector<std::pair<float, float>>> chains;
    std::vector<std::vector<Seg>> expect;  // the groups left with items, in list order
  };
  const std::vector<Case> cases = {
      {"end to start, the gap closed", 1,
       {{{0, 0}, {10, 0}}, {{10.05f, 0}, {20, 0}}},
       {{{0, 0, 10, 0}, {10, 0, 20, 0}}}},
      {"end to end: the second turned round", 2,
       {{{0, 0}, {10, 0}}, {{20, 5}, {10, 0}}},
       {{{0, 0, 10, 0}, {10, 0, 20, 5}}}},
      {"a chain ahead of the first joins it from behind", 1,
       {{{10, 0}, {20, 0}}, {{0, 0}, {10, 0}}},
       {{{0, 0, 10, 0}, {10, 0, 20, 0}}}},
      {"mode 1 goes on unturned before a nearer turned chain", 1,
       {{{0, 0}, {10, 0}}, {{10, 3}, {10, 0}}, {{10.06f, 0}, {10, -3}}},
       {{{0, 0, 10, 0}, {10, 0, 10, -3}}, {{10, 3, 10, 0}}}},
      {"mode 2 takes the nearest either way", 2,
       {{{0, 0}, {10, 0}}, {{10, 3}, {10, 0}}, {{10.06f, 0}, {10, -3}}},
       {{{0, 0, 10, 0}, {10, 0, 10, 3}}, {{10.06f, 0, 10, -3}}}},
      {"apart by more than the tolerance", 1, {{{0, 0}, {10, 0}}, {{10.2f, 0}, {20, 0}}},
       {{{0, 0, 10, 0}}, {{10.2f, 0, 20, 0}}}},
      {"a closed chain does not join itself", 1, {{{0, 0}, {10, 0}, {0, 0}}}, {{{0, 0, 10, 0}, {10, 0, 0, 0}}}},
  };
  for (const Case& k : cases) {
    zitemgroup* list = nullptr;
    for (const auto& c : k.chains) appenditemgroup(chain(c), &list);
    joinedgechains(list, k.mode, 0.1f);
    std::vector<std::vector<Seg>> got;
    for (zitemgroup* g = list; g != nullptr; g = g->next)
      if (g->items != nullptr) got.push_back(segs(g->items));
    ASSERT_EQ(got.size(), k.expect.size()) << k.what;
    for (size_t c = 0; c < got.size(); ++c) {
      ASSERT_EQ(got[c].size(), k.expect[c].size()) << k.what;
      for (size_t i = 0; i < got[c].size(); ++i) {
        EXPECT_NEAR(got[c][i].x0, k.expect[c][i].x0, 1e-4) << k.what;
        EXPECT_NEAR(got[c][i].y0, k.expect[c][i].y0, 1e-4) << k.what;
        EXPECT_NEAR(got[c][i].x1, k.expect[c][i].x1, 1e-4) << k.what;
        EXPECT_NEAR(got[c][i].y1, k.expect[c][i].y1, 1e-4) << k.what;
      }
    }
    if (k.chains.size() == 2 && k.expect.size() == 1) {
      // The joined chain's extent covers both.
      const zitemgroup* g = list->items != nullptr ? list : list->next;
      EXPECT_LE(g->extent.xmin, 0.0f) << k.what;
      EXPECT_GE(g->extent.xmax, 20.0f) << k.what;
    }
    freeitemgroups(list);
  }
}

TEST_F(VisibleEdges, ThickFacesCrossWhereTheirNearSurfacesDo) {
  zfolddesign* d = design({square(0, 0, 40), square(-10, 0, 20)});
  d->reals3[1] = 2.0f;  // caliper
  zfoldface* flat = d->facelist;
  zfoldface* upright = flat->next;
  upright->facetransform = {{0, 0, -1, 0, 1, 0, 1, 0, 0, 20, 0, 0}};
  // Both surfaces drawn: twice the vertices of the outline's points.
  zfacemesh thick;
  thick.npoints = 4;
  thick.nvertices = 8;
  flat->mesh = &thick;
  // The eye is above and left of x = 20: the near surfaces are z = 1 and
  // x = 19. The picture shows their crossing in the flat face's second
  // surface code.
  Picture pic(200, 200);
  const float p[3] = {19, 0, 1}, q[3] = {19, 20, 1};
  pic.line(p, q, 11);
  zitem* out = nullptr;
  faceintersection(d, d, flat, upright, &pic.cam, pic.view(), 10, 20, disc_, &out);
  const std::vector<Seg> got = segs(out);
  float a[2], b[2];
  pic.pixel(19, 0, 1, a);
  pic.pixel(19, 20, 1, b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].x0, a[0], 1e-3);
  EXPECT_NEAR(std::min(got[0].y0, got[0].y1), 200 - std::max(a[1], b[1]), 1e-3);
  EXPECT_NEAR(std::max(got[0].y0, got[0].y1), 200 - std::min(a[1], b[1]), 1e-3);
  idelitemlist_impl(&out);
  // Without the thickness the second surface's code does not count.
  flat->mesh = nullptr;
  faceintersection(d, d, flat, upright, &pic.cam, pic.view(), 10, 20, disc_, &out);
  EXPECT_EQ(out, nullptr);
  // A bent face takes no part in the table's crossings; an unbent thick one does.
  flat->mesh = &thick;
  std::vector<zedgeface> table = {entry(d, flat, 10), entry(d, upright, 20)};
  EXPECT_EQ(intersectionedges(table, &pic.cam, pic.view(), disc_, &out), 1);
  idelitemlist_impl(&out);
  flat->mesh = nullptr;
}

TEST_F(VisibleEdges, ThickFacesShowBendLinesAndTheirSecondSurface) {
  zfolddesign* d = design({square(0, 0, 40)});
  zfoldface* f = d->facelist;
  // The outline's corners, then a bend line's two ends; the second surface
  // lies 2 below the first.
  TwoSurfaces board(f, {0, 0, 40, 0, 40, 40, 0, 40, 20, 0, 20, 40}, 4, 2.0f);
  int32_t creases[3] = {4, 5, 2};
  board.mesh.creases = creases;
  board.mesh.ncreases = 1;
  zedgeface e = entry(d, f, 10);
  e.surfacestep = 100;
  struct Case {
    const char* what;
    float from[3], to[3];
    int32_t code;
  };
  // The bend line takes the codes of the edge nearest its middle (the
  // first of four equally near: the lower edge, code 11); the left edge
  // (code 14) is seen on the second surface only.
  const Case cases[] = {
      {"bend line", {20, 0, 0}, {20, 40, 0}, 11},
      {"left cut on the second surface", {0, 40, -2}, {0, 0, -2}, 114},
  };
  for (const Case& k : cases) {
    Picture pic(200, 200);
    pic.line(k.from, k.to, k.code);
    zitemtree* p = visibleedges(doc_, {e}, state(), &pic.cam, pic.view());
    ASSERT_NE(p, nullptr) << k.what;
    EXPECT_TRUE(holdsrun(p, pic, k.from, k.to)) << k.what;
    ideletetree_impl(&p);
  }
  // Without the second surface coded apart its cut is not sought.
  e.surfacestep = 0;
  Picture pic(200, 200);
  pic.line(cases[1].from, cases[1].to, 114);
  EXPECT_EQ(visibleedges(doc_, {e}, state(), &pic.cam, pic.view()), nullptr);
}

TEST_F(VisibleEdges, ATearEdgeShowsOnlyWhereNoFaceCarriesTheBoardOn) {
  zfolddesign* d = design({square(0, 0, 40)});
  zfoldface* f = d->facelist;
  d->reals3[1] = 0.5f;
  // A face drawn with both surfaces whose left edge (code 14) is a tear.
  const TwoSurfaces board(f, {0, 0, 40, 0, 40, 40, 0, 40}, 4, 0.5f);
  zedgeface e = entry(d, f, 10);
  ASSERT_EQ(e.edges.size(), 4u);
  ashdr(const_cast<zitem*>(e.edges[3].item))->typecode = 105;
  e.edges[3].kind = 105;
  const float from[3] = {0, 40, 0}, to[3] = {0, 0, 0};
  auto shown = [&] {
    Picture pic(200, 200);
    pic.line(from, to, 14);
    float a[2], b[2];
    projectpoint3d(&pic.cam, from, a);
    projectpoint3d(&pic.cam, to, b);
    zitemtree* p = visibleedges(doc_, {e}, state(), &pic.cam, pic.view());
    // The corners' neighbours see a few pixels of it; the edge itself runs
    // end to end.
    bool whole = false;
    if (p != nullptr)
      for (const auto& c : chainsof(p))
        for (const Seg& g : c) whole = whole || std::fabs(std::fabs(g.y1 - g.y0) - std::fabs(b[1] - a[1])) < 1e-3f;
    if (p != nullptr) ideletetree_impl(&p);
    return whole;
  };
  EXPECT_TRUE(shown()) << "alone";
  // The piece beyond the bridge, still in place: the board goes on.
  zfolddesign* beyond = design({square(-40, 0, 40)});
  EXPECT_FALSE(shown()) << "a neighbour along it";
  // Torn away, it no longer covers the edge; hidden, it never does.
  beyond->facelist->facetransform.m[11] = 30.0f;
  EXPECT_TRUE(shown()) << "the neighbour moved off";
  beyond->facelist->facetransform.m[11] = 0.0f;
  beyond->invisible = 1;
  EXPECT_TRUE(shown()) << "the neighbour hidden";
}

TEST_F(VisibleEdges, SilhouetteIsTheEdgeSeenSquareOn) {
  // A thick face of kind-14 edges standing in the plane x = at, flat (x, y)
  // at scene (at, y, -x): seen from (0, 0, 100) nearly edge on when at is
  // small. Of its edges the right one (flat x = 10, scene z = -10, code
  // 12) is nearest square to the line of sight.
  struct Case {
    float at;
    bool seen;
  };
  for (const Case k : {Case{1.0f, true}, Case{10.0f, false}}) {
    zfolddesign* d = design({outline({{-10, 0}, {10, 0}, {10, 20}, {-10, 20}}, 14)});
    zfoldface* f = d->facelist;
    f->facetransform = {{0, 0, -1, 0, 1, 0, 1, 0, 0, k.at, 0, 0}};
    zfacemesh thick;
    thick.npoints = 4;
    thick.nvertices = 8;
    f->mesh = &thick;
    const zedgeface e = entry(d, f, 10);
    Picture pic(200, 200);
    const float p[3] = {k.at, 0, -10}, q[3] = {k.at, 20, -10};
    pic.line(p, q, 12);
    zitem* out = nullptr;
    silhouetteedge(e, &pic.cam, pic.view(), disc_, &out);
    const std::vector<Seg> got = segs(out);
    if (k.seen) {
      float a[2], b[2];
      pic.pixel(p[0], p[1], p[2], a);
      pic.pixel(q[0], q[1], q[2], b);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_NEAR(got[0].x0, a[0], 1e-3);
      EXPECT_NEAR(std::fabs(got[0].y1 - got[0].y0), std::fabs(b[1] - a[1]), 1e-3);
      EXPECT_EQ(ashdr(out)->typecode, 1);
    } else {
      EXPECT_TRUE(got.empty());
    }
    idelitemlist_impl(&out);
    // A flat face has no silhouette.
    f->mesh = nullptr;
    silhouetteedge(e, &pic.cam, pic.view(), disc_, &out);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(VisibleEdges, BoardCornersAreWalkedAcrossTheBoard) {
  // Corners where the outline turns by 30 degrees or more; not where a
  // straight side is split, nor at a turn of 20 degrees.
  {
    zfolddesign* d = design({outline({{0, 0}, {20, 0}, {40, 0}, {40, 40}, {0, 40}}),
                             outline({{0, 0}, {20, 0}, {38.794f, 6.840f}, {0, 40}})});
    std::vector<int> flags;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (const zedgecode& c : outlineedgecodes(f)) flags.push_back(c.flag);
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 1, 1, 1, 1, 0, 1, 1}));
  }
  zfolddesign* d = design({square(0, 0, 40)});
  zfoldface* f = d->facelist;
  // The second surface drawn 2 below the first and off to the side, so
  // that the line across the board shows from above.
  const TwoSurfaces board(f, {0, 0, 40, 0, 40, 40, 0, 40}, 4, 2.0f, -6.0f, -8.0f);
  zedgeface e = entry(d, f, 10);
  ASSERT_EQ(e.edges.size(), 4u);
  e.surfacestep = 100;
  const float from[3] = {40, 0, 0}, to[3] = {34, -8, -2};
  // The corner at the start of the right edge (code 12) and the end of the
  // lower one (11): either wall's code on either surface shows it.
  auto across = [&](int32_t code) {
    Picture pic(200, 200);
    pic.line(from, to, code);
    zitemtree* p = visibleedges(doc_, {e}, state(), &pic.cam, pic.view());
    const bool found = holdsrun(p, pic, from, to, true);
    ideletetree_impl(&p);
    return found;
  };
  const struct {
    int32_t code;
    bool seen;
  } cases[] = {{12, true}, {11, true}, {112, true}, {111, true}, {13, false}, {10, false}};
  for (const auto& c : cases) EXPECT_EQ(across(c.code), c.seen) << c.code;
  // Not at an edge start that is no corner, nor without the second
  // surface coded apart.
  e.edges[1].flag = 0;
  EXPECT_FALSE(across(12));
  e.edges[1].flag = 1;
  e.surfacestep = 0;
  EXPECT_FALSE(across(12));
}
