// The edge tree of a view: the carton drawn white with its outline chains
// in group colours, read back and analysed into visible line pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>
#include <string>

#include "../renderfixture.h"
#include "3d/render/displayrelease.h"
#include "3d/render/edgepass.h"
#include "3d/render/foldmodelservices.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "tests/facility.h"

namespace {

using RenderEdgePass = RenderDocTest;
double totallength(zitemtree* tree);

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
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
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
  // A selected design, even one being dragged, gives the edges it gives
  // unselected, and keeps its selection and marks.
  auto lines = [&] {
    int w = 0, h = 0;
    zitemtree* tree = calcedgetree(doc_, view_, &w, &h);
    treecount c;
    if (tree != nullptr) walk(tree, 0, &c);
    ideletetree_impl(&tree);
    return c.lines;
  };
  const int plain = lines();
  zfolddesign* d = state()->designlist;
  zselnode3d sel;
  sel.design = d;
  state()->designselection = &sel;
  d->selected = 1;
  d->moving = 1;
  const uint32_t light = state()->lightcolour[0];
  EXPECT_EQ(lines(), plain);
  EXPECT_EQ(state()->designselection, &sel);
  EXPECT_EQ(d->selected, 1);
  EXPECT_EQ(d->moving, 1);
  EXPECT_EQ(state()->lightcolour[0], light);
  state()->designselection = nullptr;
  d->selected = d->moving = 0;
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

// The alternative edges: the faces drawn in their codes and walked edge
// by edge. They lie where the group analysis finds the outlines, in the
// same pixels of the same picture, and the settings come back.
// In a wire frame every edge counts as seen, unless a window asks which
// of them its picture shows.
TEST_F(RenderEdgePass, AWireFrameKeepsEveryEdgeUnlessAWindowAsks) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  state()->viewmode = 1;
  auto lines = [&](const zwnddata_tag* wnd) {
    resetcamera3d(&view_->camera);
    view_->camera.viewangle = 0.0f;
    int w = 0, h = 0;
    zitemtree* tree = calcedgetree(doc_, view_, &w, &h, wnd);
    treecount c;
    if (tree != nullptr) walk(tree, 0, &c);
    ideletetree_impl(&tree);
    return c.lines;
  };
  zwnddata_tag wnd{};
  wnd.width = view_->winwidth;
  wnd.height = view_->winheight;
  const int all = lines(nullptr), seen = lines(&wnd);
  EXPECT_GT(seen, 0);
  EXPECT_LT(seen, all);
  EXPECT_EQ(state()->viewmode, 1);
}

TEST_F(RenderEdgePass, AlternativeEdgesLieOnTheOutlinesTheGroupsFind) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  state()->viewmode = 2;
  view_->winwidth = 1000;
  view_->winheight = 500;
  resetcamera3d(&view_->camera);
  view_->camera.viewangle = 0.0f;
  // Thick boards show both surfaces apart; thin ones only their outside.
  for (int16_t thick : {1, 0}) {
    state()->thickflag = thick;
    rebuildgraphics(doc_);
    int w = 0, h = 0;
    zitemtree* groups = calcedgetree(doc_, view_, &w, &h);
    ASSERT_NE(groups, nullptr);
    state()->alternateedges = 1;
    int aw = 0, ah = 0;
    zitemtree* alt = calcedgetree(doc_, view_, &aw, &ah);
    state()->alternateedges = 0;
    ASSERT_NE(alt, nullptr) << thick;
    EXPECT_EQ(aw, w);
    EXPECT_EQ(ah, h);
    EXPECT_EQ(alt->header->name[0], 'P');
    EXPECT_EQ(state()->edgepass, 0);
    EXPECT_TRUE(faceidentitytable().empty());
    treecount a, g;
    walk(alt, 0, &a);
    walk(groups, 0, &g);
    ASSERT_GT(a.lines, 4) << thick;
    auto near = [&](float x, float y) {
      for (const zgeomline& l : g.geoms) {
        const float dx = l.endx - l.startx, dy = l.endy - l.starty, l2 = dx * dx + dy * dy;
        const float t = l2 > 0 ? std::clamp(((x - l.startx) * dx + (y - l.starty) * dy) / l2, 0.0f, 1.0f) : 0.0f;
        if (std::hypot(l.startx + t * dx - x, l.starty + t * dy - y) < 4.0f) return true;
      }
      return false;
    };
    double length = 0, onoutline = 0;
    for (const zgeomline& l : a.geoms) {
      const double len = std::hypot(l.endx - l.startx, l.endy - l.starty);
      length += len;
      if (near((l.startx + l.endx) / 2, (l.starty + l.endy) / 2)) onoutline += len;
    }
    EXPECT_GT(onoutline, 0.9 * length) << thick;
    EXPECT_GT(length, 0.5 * totallength(groups)) << thick;
    ideletetree_impl(&groups);
    ideletetree_impl(&alt);
  }
  clearmsg();
}

TEST(FaceIdentities, TheCounterStartsAgainBeforeItCouldNameWhite) {
  EXPECT_EQ(nextidentity(10, 3), 13);
  EXPECT_EQ(nextidentity(kLastIdentity - 3, 3), kLastIdentity);
  EXPECT_EQ(nextidentity(kLastIdentity - 2, 3), 0);
  EXPECT_EQ(nextidentity(0x7FFFFFF0, 100), 0);
}

TEST_F(RenderEdgePass, TheFaceIdentityPassDrawsEachPartOfAFaceInItsOwnColour) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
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

namespace {

double totallength(zitemtree* tree) {
  treecount c;
  walk(tree, 0, &c);
  double l = 0;
  for (const zgeomline& g : c.geoms) l += std::hypot(g.endx - g.startx, g.endy - g.starty);
  return l;
}

TEST_F(RenderEdgePass, LaterTilesDrawTheChainsTheFirstOneFound) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  view_->winwidth = 1000;
  view_->winheight = 500;
  state()->viewmode = 2;
  int w = 0, h = 0;
  zitemtree* one = calcedgetree(doc_, view_, &w, &h);
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(renderstate().lasttiles.columns, 1);
  // Tiles of 1024: 2400 x 1200 in 3 x 2.
  state()->outofmemory = 1;
  zitemtree* tiled = calcedgetree(doc_, view_, &w, &h);
  state()->outofmemory = 0;
  ASSERT_NE(tiled, nullptr);
  EXPECT_EQ(renderstate().lasttiles.columns, 3);
  EXPECT_EQ(renderstate().lasttiles.rows, 2);
  // The same edges are found whichever tile their pixels fell in.
  const double a = totallength(one), b = totallength(tiled);
  EXPECT_GT(a, 1000.0);
  EXPECT_NEAR(b, a, 0.02 * a);
  ideletetree_impl(&one);
  ideletetree_impl(&tiled);
  // The pass itself: groups and stored paths belong to the first tile,
  // one path per group, and the tiled picture shows as many line pixels as
  // the one drawn whole.
  state()->viewmode = 4;
  state()->edgepass = 1;
  auto linepixels = [&](int outofmemory, size_t* groups) {
    state()->outofmemory = static_cast<int16_t>(outofmemory);
    zimageitem* im = offscreen3dimage(doc_, view_, 2400, 1200, nullptr, kRenderImage);
    state()->outofmemory = 0;
    *groups = edgepassgroups().size();
    int n = 0;
    for (int r = 0; im != nullptr && r < im->height; ++r)
      for (int c = 0; c < im->width; ++c) {
        uint8_t p[3];
        getimagepixel(im, r, c, p);
        const int32_t id = p[0] | (p[1] << 8) | (p[2] << 16);
        n += id >= 1 && id <= static_cast<int32_t>(*groups) ? 1 : 0;
      }
    destroyimageitem(&im);
    return n;
  };
  size_t wholegroups = 0, groups = 0;
  const int whole = linepixels(0, &wholegroups);
  const int parts = linepixels(1, &groups);
  state()->edgepass = 0;
  state()->viewmode = 2;
  EXPECT_EQ(renderstate().lasttiles.columns, 3);
  EXPECT_EQ(groups, wholegroups);
  EXPECT_GE(groups, 5u);
  ASSERT_EQ(edgepaths().size(), groups);
  for (size_t k = 0; k < groups; ++k) {
    EXPECT_EQ(edgepaths()[k].number, edgepassgroups()[k].number);
    EXPECT_EQ(edgepaths()[k].ends.size(), 6 * edgepassgroups()[k].lines.size());
  }
  EXPECT_GT(whole, 2000);
  EXPECT_NEAR(parts, whole, 0.03 * whole);
  free3dscratch();
  EXPECT_TRUE(edgepaths().empty());
}

// Placed models give their edges: two squares of 100 meeting at an edge,
// the second turned up about it.
class EdgePassModels : public RenderDocTest {
 protected:
  void place(float degrees, bool reversed) {
    const float a = degrees * 0.01745329f;
    z3dmesh p;
    const float x = 100 + 100 * std::cos(a), z = 100 * std::sin(a);
    p.vertices = {0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 100, 0, x, 0, z, x, 100, z};
    p.indices = {0, 1, 2, 3, 1, 4, 5, 2};
    if (reversed) p.indices = {3, 2, 1, 0, 2, 5, 4, 1};
    p.offsets = {0, 4, 8};
    p.colour.base = 0x00808080u;
    z3dmodel m;
    m.meshes.push_back(std::move(p));
    state()->scene.models.push_back(std::move(m));
    zfolddesign* d = design({});
    d->model = static_cast<int32_t>(state()->scene.models.size());
  }
};

TEST_F(EdgePassModels, SilhouettesAndSharpEdgesOfTheFacesSeen) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  const struct {
    int16_t mode;
    float degrees;
    bool reversed;
    int lines;  // in the tree; 0 none
  } cases[] = {
      {2, 10, false, 6},  // nearly flat: the shared edge shows nothing
      {2, 40, false, 7},  // a sharp edge, kept once
      {2, 10, true, 0},   // seen from behind: nothing
      {1, 10, false, 8},  // from the wire frame every edge of every polygon
      {1, 10, true, 8},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << k.degrees << " " << k.reversed);
    place(k.degrees, k.reversed);
    window800();
    // Fitted to this model, whole in the picture.
    view_->fitstate = 1;
    view_->fitdoc = nullptr;
    state()->viewmode = k.mode;
    zitemtree* tree = calcedgetree(doc_, view_, nullptr, nullptr);
    if (k.lines == 0) {
      EXPECT_EQ(tree, nullptr);
    } else {
      ASSERT_NE(tree, nullptr);
      treecount c;
      walk(tree, 0, &c);
      // A corner may leave a stub of a pixel or so of the edge it hides.
      int longer = 0;
      for (const zgeomline& g : c.geoms) longer += std::hypot(g.endx - g.startx, g.endy - g.starty) > 3 ? 1 : 0;
      EXPECT_EQ(longer, k.lines);
      ideletetree_impl(&tree);
    }
    // The next case's model alone is seen.
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) d->invisible = 1;
  }
}

}  // namespace

namespace {

// Two quads sharing the edge from vertex 1 to 4, seen from above (pixels
// are x, -y): flat they show no line between them, folded up sharply the
// shared edge shows, and a quad turned away gives nothing of its own.
TEST(SolidPartEdges, SmoothNeighboursHideTheirSharedEdge) {
  auto run = [](float lift, bool flipsecond, int mode) {
    z3dmesh part;
    part.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, lift, 1, 1, 0, 2, 1, lift};
    // 0 1 4 2 and 1 3 5 4, both counter-clockwise seen from above.
    part.indices = {0, 1, 4, 2, 1, 3, 5, 4};
    if (flipsecond) part.indices = {0, 1, 4, 2, 4, 5, 3, 1};
    part.offsets = {0, 4, 8};
    std::vector<float> pixels;
    for (size_t k = 0; k < part.vertices.size(); k += 3)
      pixels.insert(pixels.end(), {100 * part.vertices[k], -100 * part.vertices[k + 1]});
    const std::vector<uint8_t> placed(6, 1);
    std::vector<int32_t> out;
    solidpartedges(part, part.vertices.data(), pixels.data(), placed.data(), mode, &out);
    int lines = 0;
    bool shared = false;
    for (size_t k = 0; k + 1 < out.size(); k += 2) {
      if (out[k] < 0) continue;
      ++lines;
      shared = shared || (std::min(out[k], out[k + 1]) == 1 && std::max(out[k], out[k + 1]) == 4);
    }
    return std::make_pair(lines, shared);
  };
  EXPECT_EQ(run(0.0f, false, 0), std::make_pair(6, false));
  EXPECT_EQ(run(1.5f, false, 0), std::make_pair(8, true));
  // Every edge of every polygon in edge mode 1, however they meet.
  EXPECT_EQ(run(0.0f, false, 1), std::make_pair(8, true));
  // The second quad seen from behind: only the first's four, the shared
  // edge now a silhouette.
  EXPECT_EQ(run(0.0f, true, 0), std::make_pair(4, true));
}

}  // namespace
