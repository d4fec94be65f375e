// Changing the set of 3D designs: copies, deletion, grouping and moves of
// the selection, each one undo step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/dragpreview.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/scene/designset.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/levelling.h"
#include "core/fold/editservices.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldservices.h"
#include "core/fold/picklines.h"
#include "core/fold/teargroups.h"
#include "core/fold/toolrecords.h"
#include "core/fold/tearregions.h"
#include "3d/scene/selection.h"
#include "iface/select3d.h"
#include "core/fold/camera3d.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/facebends.h"
#include "core/fold/foldrecords.h"
#include "core/fold/render3d.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/fold/helpers3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "tests/facility.h"

namespace {

constexpr float kPi3 = 3.14159265f;

class SceneDesigns : public RenderDocTest {
 protected:
  void TearDown() override {
    while (zdesignrange* r = state()->ranges) {
      state()->ranges = r->next;
      delete r;
    }
    RenderDocTest::TearDown();
  }
  zfolddesign* nth(int n) {
    zfolddesign* d = state()->designlist;
    for (int k = 1; d != nullptr && k < n; ++k) d = d->next;
    return d;
  }
  void select(zfolddesign* d) {
    if (!design3dselected(state(), d)) toggle3ddesign(doc_, d);
  }
  // x of the first face's origin.
  static float originx(const zfolddesign* d) { return d->facelist->facetransform.m[9]; }
};

TEST_F(SceneDesigns, CopyByOffsetIsOneUndoStepAndBadCountsChangeNothing) {
  zfolddesign* a = carton();
  select(a);
  const float x0 = originx(a);
  EXPECT_EQ(copyselection3d(doc_, 1, 150, 0, 0), 1);
  ASSERT_EQ(designcount(doc_), 2);
  zfolddesign* c = nth(2);
  EXPECT_NEAR(originx(c), x0 + 150, 1e-3);
  EXPECT_EQ(c->masterp, a);
  EXPECT_EQ(undorecords3d(doc_), 1);
  // The copy is the selection now, ready to be moved.
  EXPECT_TRUE(design3dselected(state(), c));
  EXPECT_FALSE(design3dselected(state(), a));
  // The copy's empty section "D2" goes with it and comes back with it; a
  // section with items past the designs stays.
  zitemtree* u = findunfoldedsec(doc_);
  ASSERT_NE(findsubsection(u, "D2"), nullptr);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 1);
  EXPECT_EQ(findsubsection(u, "D2"), nullptr);
  clearmsg();
  EXPECT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(designcount(doc_), 2);
  EXPECT_NE(findsubsection(u, "D2"), nullptr);
  // The copy comes back unselected: the undo emptied the selection.
  EXPECT_FALSE(design3dselected(state(), c));
  select(c);

  // Counts out of range and offsets that are not numbers: nothing made, no
  // undo step.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Bad {
    int count;
    float dx;
  } bad[] = {{0, 10}, {-3, 10}, {100000, 10}, {1, nan}, {1, std::numeric_limits<float>::infinity()}};
  for (const Bad& b : bad) {
    EXPECT_EQ(copyselection3d(doc_, b.count, b.dx, 0, 0), 0) << b.count;
    EXPECT_EQ(designcount(doc_), 2);
    EXPECT_EQ(undorecords3d(doc_), 1);
  }
  // Along the move axis by steps; a design with a bent fold is not mirrored.
  state()->axisvec[0] = 1;
  state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = 0;
  icopy3ddesigns_impl(0, 2, 50);
  EXPECT_EQ(designcount(doc_), 4);
  // The axis goes on with the first copy; a copy refused leaves it.
  EXPECT_NEAR(state()->pickpt[0], 50, 1e-4);
  const int steps = undorecords3d(doc_);
  nth(4)->foldlist->bendradius = 5;
  icopy3ddesigns_impl(1, 1, 50);
  EXPECT_EQ(designcount(doc_), 4);
  EXPECT_EQ(undorecords3d(doc_), steps);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "MIRFLD");
  EXPECT_NEAR(state()->pickpt[0], 50, 1e-4);
  clearmsg();
  // Nothing selected: nothing copied.
  freesellist(&state()->designselection);
  EXPECT_EQ(copyselection3d(doc_, 2, 10, 0, 0), 0);
  EXPECT_EQ(designcount(doc_), 4);
}

TEST_F(SceneDesigns, AMirroredModelIsMirroredInXWithItsFacesOutwards) {
  // A placed model of one triangle, counter-clockwise seen from +z, placed
  // at x 20 and turned a quarter about z.
  zfolddesign* m = newfolddesign();
  appenddesign(state(), m);
  z3dmodel model;
  z3dmesh part;
  part.vertices = {0, 0, 0, 10, 0, 0, 0, 10, 2};
  part.indices = {0, 1, 2};
  part.offsets = {0, 3};
  model.meshes.push_back(part);
  state()->scene.models.push_back(model);
  m->model = 1;
  m->transform = {{0, 1, 0, -1, 0, 0, 0, 0, 1, 20, 0, 0}};
  select(m);
  // Mirrored in the plane x = 5 across the x axis, then 30 on along it.
  state()->axisvec[0] = 2, state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = 5, state()->pickpt[1] = 7;
  setcurdoc(doc_);
  icopy3ddesigns_impl(1, 1, 30);
  ASSERT_TRUE(msgok());
  ASSERT_EQ(designcount(doc_), 2);
  EXPECT_NEAR(state()->pickpt[0], 65, 1e-4);
  zfolddesign* c = nth(2);
  ASSERT_EQ(c->model, 2);
  EXPECT_TRUE(design3dselected(state(), c));
  const z3dmesh& got = state()->scene.models[1].meshes[0];
  const z3dmesh& was = state()->scene.models[0].meshes[0];
  auto world = [](const zfolddesign* d, const z3dmesh& p, int i) {
    const size_t k = static_cast<size_t>(p.indices[static_cast<size_t>(i)]) * 3;
    return xformpt3d({p.vertices[k], p.vertices[k + 1], p.vertices[k + 2]}, d->transform);
  };
  // Every corner lands on its mirror image: x goes to 2 x 5 + 30 - x.
  std::vector<zpt3> want, have;
  for (int i = 0; i < 3; ++i) {
    const zpt3 p = world(m, was, i);
    want.push_back({40 - p.x, p.y, p.z});
    have.push_back(world(c, got, i));
  }
  for (const zpt3& w : want) {
    bool found = false;
    for (const zpt3& h : have) found = found || dist3d(w, h) < 1e-4f;
    EXPECT_TRUE(found) << w.x << " " << w.y << " " << w.z;
  }
  // The triangle still faces +z (a mirror across x keeps that normal), and
  // the placement is a turn, not a reflection.
  auto normalz = [](const std::vector<zpt3>& t) {
    const zpt3 u = vec3::sub(t[1], t[0]), v = vec3::sub(t[2], t[0]);
    return u.x * v.y - u.y * v.x;
  };
  std::vector<zpt3> before;
  for (int i = 0; i < 3; ++i) before.push_back(world(m, was, i));
  EXPECT_GT(normalz(before), 0);
  EXPECT_GT(normalz(have), 0);
  const float* t = c->transform.m;
  const float det = t[0] * (t[4] * t[8] - t[7] * t[5]) - t[3] * (t[1] * t[8] - t[7] * t[2]) +
                    t[6] * (t[1] * t[5] - t[4] * t[2]);
  EXPECT_NEAR(det, 1, 1e-5);
  // The original model is untouched; undo takes the copy and its model
  // away, redo brings both back.
  EXPECT_FLOAT_EQ(was.vertices[3], 10);
  EXPECT_EQ(iget3dNumberDes_impl(doc_), 3);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 1);
  EXPECT_EQ(state()->scene.models.size(), 1u);
  EXPECT_EQ(iget3dNumberDes_impl(doc_), 2);
  EXPECT_EQ(apply3dundo(1), 1);
  ASSERT_EQ(state()->scene.models.size(), 2u);
  EXPECT_EQ(c->model, 2);
  EXPECT_FLOAT_EQ(state()->scene.models[1].meshes[0].vertices[3], -10);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(state()->scene.models.size(), 1u);
  // Without an axis nothing is mirrored.
  state()->axisvec[0] = 0;
  EXPECT_EQ(mirrorselection3d(doc_, 0), 0);
  EXPECT_EQ(designcount(doc_), 1);
  clearmsg();
}

namespace {

zpt3 column(const zmatrix3d& t, int k) { return {t.m[3 * k], t.m[3 * k + 1], t.m[3 * k + 2]}; }

float determinant(const zmatrix3d& m) {
  const float* t = m.m;
  return t[0] * (t[4] * t[8] - t[7] * t[5]) - t[3] * (t[1] * t[8] - t[7] * t[2]) + t[6] * (t[1] * t[5] - t[4] * t[2]);
}

// The x extent of a list of items.
std::pair<float, float> xrange(const zitem* list) { return itemsxrange(list); }

zitem* firstitem(zitemtree* section) {
  zitem* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* e) {
    if (found == nullptr && e->kind == TREE_LEAF) found = e->item;
  });
  return found;
}

}  // namespace

TEST_F(SceneDesigns, AMirroredCartonIsItsMirrorImageWithItsFacesOutwards) {
  zfolddesign* a = carton();
  zmatrix3d lift = kIdentity3d;
  lift.m[9] = 12, lift.m[10] = -4, lift.m[11] = 3;
  transformdesign(lift, a);
  a->basefacep = a->facelist;
  a->baseface = 1;
  // A print box on the second panel, left of its middle.
  printbox(a->facelist->next, 0, 20, 10, 40, 30);
  addoutlinefill(doc_, a->facelist->next);
  // A flexed flap's bend record and a closure still to be set up.
  const float flex[5] = {12, 30, 2.5f, 3.0f, 3.14159f};
  zfoldface* flexed = a->facelist->next->next;
  flexed->bendrecord = static_cast<float*>(std::malloc(sizeof flex));
  std::memcpy(flexed->bendrecord, flex, sizeof flex);
  a->closure = strdup("1 2: 3: 4: 5");
  select(a);
  // The mirror in the plane x = 5 across x, then 30 on: x -> 40 - x.
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = 5;
  setcurdoc(doc_);
  icopy3ddesigns_impl(1, 1, 30);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(designcount(doc_), 2);
  zfolddesign* c = nth(2);
  EXPECT_TRUE(design3dselected(state(), c));
  // Its own master, with its own flat design.
  EXPECT_EQ(c->masterp, c);
  EXPECT_EQ(c->model, 0);
  // The flap's record and the closure go with it as they are: the folds
  // keep their numbers and each face its sides.
  const float* cflex = c->facelist->next->next->bendrecord;
  ASSERT_NE(cflex, nullptr);
  EXPECT_NE(cflex, flexed->bendrecord);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(cflex[i], flex[i]) << i;
  ASSERT_NE(c->closure, nullptr);
  EXPECT_NE(c->closure, a->closure);
  EXPECT_STREQ(c->closure, "1 2: 3: 4: 5");
  auto mirrored = [](zpt3 p) { return zpt3{40 - p.x, p.y, p.z}; };
  // The middle of the tube: the mean of its panels' middles.
  auto centre = [](const zfolddesign* d) {
    zpt3 sum{0, 0, 0};
    int n = 0;
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++n) {
      const auto [lo, hi] = xrange(f->outlineitems);
      sum = vec3::add(sum, xformflatpt(0.5f * (lo + hi), 20, f->facetransform));
    }
    return vec3::mul(sum, 1.0f / static_cast<float>(n));
  };
  const zpt3 ca = centre(a), cc = centre(c);
  const zfoldface* g = a->facelist;
  int k = 1;
  for (const zfoldface* f = c->facelist; f != nullptr; f = f->next, g = g->next, ++k) {
    ASSERT_NE(g, nullptr);
    // A turn, its flat point (-x, y) where the original's (x, y) is mirrored.
    EXPECT_NEAR(determinant(f->facetransform), 1, 1e-4) << k;
    const auto [lo, hi] = xrange(g->outlineitems);
    const float x = 0.25f * lo + 0.75f * hi, y = 13;
    EXPECT_LT(dist3d(xformflatpt(-x, y, f->facetransform), mirrored(xformflatpt(x, y, g->facetransform))), 1e-3f) << k;
    // The normal is the original's mirrored, and faces away from the
    // tube's middle as the original's does.
    const zpt3 na = column(g->facetransform, 2), nc = column(f->facetransform, 2);
    EXPECT_LT(dist3d(nc, {-na.x, na.y, na.z}), 1e-4f) << k;
    const float outa = vec3::dot(vec3::sub(xformflatpt(x, y, g->facetransform), ca), na);
    const float outc = vec3::dot(vec3::sub(xformflatpt(-x, y, f->facetransform), cc), nc);
    EXPECT_GT(outa * outc, 0) << k;
    // The flat outline is mirrored in x and still runs counter-clockwise.
    const auto [clo, chi] = xrange(f->outlineitems);
    EXPECT_NEAR(clo, -hi, 1e-4) << k;
    EXPECT_NEAR(chi, -lo, 1e-4) << k;
    EXPECT_GT(calcchainarea(f->outlineitems), 0) << k;
    EXPECT_NEAR(calcchainarea(f->outlineitems), calcchainarea(g->outlineitems), 1e-2) << k;
    // Its sections are its own, the outline and print mirrored in them.
    ASSERT_NE(f->outlinesection, nullptr) << k;
    EXPECT_NE(f->outlinesection, g->outlinesection);
  }
  ASSERT_NE(c->facesection, nullptr);
  zfoldface* printed = c->facelist->next;
  ASSERT_NE(printed->printitems, nullptr);
  EXPECT_NE(printed->printitems, a->facelist->next->printitems);
  const zitem* box = firstitem(printed->printitems);
  ASSERT_NE(box, nullptr);
  zcoord_tag p{};
  itemstartpt(box, &p);
  EXPECT_LE(p.x, -20 + 1e-3);
  EXPECT_GE(p.x, -40 - 1e-3);
  // Its outline fill is made from its own outline, counter-clockwise.
  std::vector<zitemtree*> fills;
  foreachsectionentry(printed->printitems, [&](zitemtree* e) {
    if (isoutlinefill(e)) fills.push_back(e);
  });
  ASSERT_EQ(fills.size(), 1u);
  zitem* fill = nullptr;
  gettreeitems(fills[0], &fill);
  EXPECT_GT(calcchainarea(fill), 0);
  EXPECT_LT(xrange(fill).second, 1e-3f);
  // Folding it again from its base face keeps it where it stands.
  std::vector<zmatrix3d> placed;
  for (const zfoldface* f = c->facelist; f != nullptr; f = f->next) placed.push_back(f->facetransform);
  for (zfoldface* f = c->facelist->next; f != nullptr; f = f->next) f->facetransform = kIdentity3d;
  for (zfold* f = c->foldlist; f != nullptr; f = f->masterlink) calcft(doc_, c, f, true);
  k = 0;
  for (const zfoldface* f = c->facelist; f != nullptr; f = f->next, ++k)
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(f->facetransform.m[i], placed[static_cast<size_t>(k)].m[i], 1e-3f);
  // One undo step takes it away and brings it back.
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 1);
  clearmsg();
  EXPECT_EQ(apply3dundo(1), 1);
  ASSERT_EQ(designcount(doc_), 2);
  EXPECT_EQ(nth(2)->masterp, nth(2));
  EXPECT_NEAR(column(nth(2)->facelist->next->facetransform, 2).x, -column(a->facelist->next->facetransform, 2).x, 1e-4);
  clearmsg();
}

TEST_F(SceneDesigns, AMirroredCartonIsSavedAndOpensAgainAsItStands) {
  zfolddesign* a = carton();
  a->basefacep = a->facelist;
  a->baseface = 1;
  select(a);
  state()->axisvec[1] = 1, state()->axisvec[0] = state()->axisvec[2] = 0;
  state()->pickpt[1] = -10;
  setcurdoc(doc_);
  icopy3ddesigns_impl(1, 1, 0);
  ASSERT_EQ(designcount(doc_), 2);
  zfolddesign* c = nth(2);
  flatsections(doc_);
  const ReopenedDoc reopened(doc_, "mirrored");
  zdoc_tag* again = reopened.doc();
  ASSERT_NE(again->foldmodel, nullptr);
  zfolddesign* back = again->foldmodel->designlist != nullptr ? again->foldmodel->designlist->next : nullptr;
  ASSERT_NE(back, nullptr);
  // Its own master, its faces placed as they were (turns, not mirrors),
  // each with its mirrored outline section.
  EXPECT_EQ(back->masterp, back);
  const zfoldface* g = c->facelist;
  int k = 1;
  for (const zfoldface* f = back->facelist; f != nullptr; f = f->next, g = g->next, ++k) {
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(f->facetransform.m[i], g->facetransform.m[i], 1e-3f) << k << " " << i;
    EXPECT_NEAR(determinant(f->facetransform), 1, 1e-4) << k;
    ASSERT_NE(f->facesection, nullptr) << k;
    const zitemtree* outside = findsubsection(f->facesection, "OUTSIDE");
    ASSERT_NE(outside, nullptr) << k;
    EXPECT_LT(outside->extent.xmax, 1e-3f) << k;
    EXPECT_LT(outside->extent.xmin, -10) << k;
  }
  EXPECT_EQ(g, nullptr);
  clearmsg();
}

TEST_F(SceneDesigns, AMirroredCartonShowsItsOutsideAsTheOriginalDoes) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  // Red outside, blue inside (red in the low byte).
  zfolddesign* a = tube({15, 100, 60, 100, 60}, 40, 1.5707964f, 0.5f, 0x000000E0u);
  setmaterialfromcolour(&a->inside, 0x00E00000u, 0.0f);
  a->basefacep = a->facelist;
  a->baseface = 1;
  select(a);
  // Mirrored in x = 0, then 60 back: the copy stands left of the original.
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  setcurdoc(doc_);
  window800();
  view_->camera.azimuth = 0.0f;
  view_->camera.elevation = 0.6f;
  view_->fitstate = 1;
  setcurview(view_);
  struct zside {
    int red = 0, blue = 0;
    double share() const { return red / double(red + blue); }
  };
  // Seen along the mirror's plane, the copy's picture is the original's
  // mirrored: its half of the window shows as much of the outside as the
  // original's half does (drawn inside out, its outside would be culled).
  auto halves = [&](const char* name, std::array<zside, 2>& side) {
    const zpt3 pa = xformflatpt(60, 20, a->facelist->next->facetransform);
    const float q[3] = {pa.x, pa.y, pa.z};
    const auto frame = windowframe(doc_, view_, 800, 600);
    z3dcamera cam = view_->camera;
    float ax = 0, ay = 0;
    project3dpoint(&cam, cam.view, q, &ax, &ay);
    const qb::RasterDC& dc = *frame;
    std::vector<uint8_t> rgba(800 * 600 * 4);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const uint32_t c = dc.getpixel(x, y);
        const int r = c & 0xFF, b = (c >> 16) & 0xFF;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * 800 + x) * 4];
        p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = 255;
        zside& s = side[x < 400 ? 0 : 1];
        if (r > b + 30) ++s.red;
        else if (b > r + 30) ++s.blue;
      }
    writepngrgba(800, 600, -1, rgba.data(), (outdir() / name).string().c_str(), nullptr);
    // The original stands on the right.
    ASSERT_GT(ax, 400);
    for (const zside& s : side) ASSERT_GT(s.red + s.blue, 2000);
    EXPECT_NEAR(side[0].share(), side[1].share(), 0.05)
        << name << ": " << side[0].red << " " << side[0].blue << " / " << side[1].red << " " << side[1].blue;
  };
  // The mirror drag shows the copy as it will be made.
  a->selected = 0;
  z3ddrag& g = drag3d();
  g = z3ddrag{};
  g.doc = doc_;
  g.dragmode = 4;
  g.dragdist = -60;
  std::array<zside, 2> preview{};
  halves("mirror-preview.png", preview);
  g = z3ddrag{};
  markdraggeddesigns(doc_);

  icopy3ddesigns_impl(1, 1, -60);
  ASSERT_EQ(designcount(doc_), 2);
  freesellist(&state()->designselection);
  refreshselstate3d(state());
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) d->selected = 0;
  std::array<zside, 2> made{};
  halves("mirror-copy.png", made);
  EXPECT_NEAR(preview[0].share(), made[0].share(), 0.05);
  clearmsg();
}

TEST_F(SceneDesigns, ManyCopiesRenumberTheSectionsFirst) {
  // A document whose design sections go in steps of 10.
  newfolddocument(doc_, true);
  ASSERT_EQ(unfoldednumstep(doc_), 10);
  for (int i = 0; i < 10; ++i) select(tube({20}, 20, 3.14159265f));
  ASSERT_EQ(designcount(doc_), 10);
  EXPECT_EQ(copyselection3d(doc_, 300, 0, 30, 0), 3000);
  EXPECT_EQ(designcount(doc_), 3010);
  EXPECT_EQ(unfoldednumstep(doc_), 1);
}

// Parts picked out of placed models are deleted alone and come back with
// undo; gathering them into a model of their own ends the undo history,
// whose steps name the models by number.
TEST_F(SceneDesigns, PickedPartsAreDeletedAloneAndGroupingThemEndsTheUndo) {
  z3dmodel m;
  for (float x : {0.0f, 10.0f, 20.0f}) {
    z3dmesh p;
    p.vertices = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
    p.indices = {0, 1, 2};
    p.offsets = {0, 3};
    m.meshes.push_back(std::move(p));
  }
  state()->scene.models.push_back(std::move(m));
  zfolddesign* d = design({});
  d->model = static_cast<int32_t>(state()->scene.models.size());
  auto pickpart = [&](size_t k) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->second = &state()->scene.models.back().meshes[k];
    n->next = state()->designselection;
    state()->designselection = n;
  };
  pickpart(1);
  idel3ddesigns_impl();
  EXPECT_EQ(designcount(doc_), 1);
  ASSERT_EQ(state()->scene.models.back().meshes.size(), 2u);
  EXPECT_EQ(undorecords3d(doc_), 1);
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_EQ(state()->scene.models.back().meshes.size(), 3u);
  EXPECT_FLOAT_EQ(state()->scene.models.back().meshes[1].vertices[0], 10.0f);
  ASSERT_EQ(apply3dundo(1), 1);
  pickpart(0);
  igroup3d_impl();
  EXPECT_EQ(state()->scene.models.size(), 2u);
  EXPECT_EQ(undorecords3d(doc_), 0);
  EXPECT_EQ(apply3dundo(0), 0);
}

TEST_F(SceneDesigns, DeleteAndUndoBringsTheDesignsBack) {
  zfolddesign* a = carton();
  zfolddesign* b = carton();
  select(b);
  idel3ddesigns_impl();
  EXPECT_EQ(designcount(doc_), 1);
  EXPECT_EQ(state()->designlist, a);
  EXPECT_EQ(state()->designselection, nullptr);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 2);
  // A group of the deleted design goes with it; one before it stays.
  zfolddesign* c = carton();
  state()->ranges = new zdesignrange{2, 3, 1, new zdesignrange{1, 1, 0, nullptr}};
  freesellist(&state()->designselection);
  select(nth(2));
  idel3ddesigns_impl();
  EXPECT_EQ(designcount(doc_), 2);
  EXPECT_EQ(nth(2), c);
  ASSERT_NE(state()->ranges, nullptr);
  EXPECT_EQ(state()->ranges->first, 1);
  EXPECT_EQ(state()->ranges->next, nullptr);
  idel3ddesign_impl(a);
  EXPECT_EQ(designcount(doc_), 1);
  // A design that is not in the document is left alone.
  idel3ddesign_impl(a);
  EXPECT_EQ(designcount(doc_), 1);
}

TEST_F(SceneDesigns, GroupingPutsTheSelectionLastOnce) {
  zfolddesign* d[5];
  for (auto& p : d) p = tube({20}, 20, 3.14159265f);
  // An existing range over designs 4 and 5 follows its designs.
  state()->ranges = new zdesignrange{4, 5, 1, nullptr};
  select(d[0]);
  EXPECT_FALSE(groupselection3d(doc_));  // one design is no group
  select(d[2]);
  select(d[4]);
  const int before = undorecords3d(doc_);
  EXPECT_TRUE(groupselection3d(doc_));
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  const zfolddesign* order[5] = {d[1], d[3], d[0], d[2], d[4]};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(nth(k + 1), order[k]) << k;
  ASSERT_NE(state()->ranges, nullptr);
  EXPECT_EQ(state()->ranges->first, 3);
  EXPECT_EQ(state()->ranges->last, 5);
  // The old range (designs 4 and 5, now at 2 and 5) still names them.
  ASSERT_NE(state()->ranges->next, nullptr);
  EXPECT_EQ(state()->ranges->next->first, 2);
  EXPECT_EQ(state()->ranges->next->last, 5);
  // The same selection again is already one group: no step.
  EXPECT_FALSE(groupselection3d(doc_));
  EXPECT_EQ(undorecords3d(doc_), before + 1);
}

TEST_F(SceneDesigns, UndoingAGroupingRestoresTheOrderAndTheGroups) {
  zfolddesign* d[5];
  for (auto& p : d) p = tube({20}, 20, 3.14159265f);
  state()->ranges = new zdesignrange{4, 5, 1, nullptr};
  select(d[0]);
  select(d[2]);
  select(d[4]);
  ASSERT_TRUE(groupselection3d(doc_));
  ASSERT_EQ(apply3dundo(0), 1);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(nth(k + 1), d[k]) << k;
  ASSERT_NE(state()->ranges, nullptr);
  EXPECT_EQ(state()->ranges->first, 4);
  EXPECT_EQ(state()->ranges->last, 5);
  EXPECT_EQ(state()->ranges->next, nullptr);
  // Redone, the grouping is back as it was made.
  ASSERT_EQ(apply3dundo(1), 1);
  const zfolddesign* order[5] = {d[1], d[3], d[0], d[2], d[4]};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(nth(k + 1), order[k]) << k;
  ASSERT_NE(state()->ranges, nullptr);
  EXPECT_EQ(state()->ranges->first, 3);
  EXPECT_EQ(state()->ranges->last, 5);
  ASSERT_NE(state()->ranges->next, nullptr);
  EXPECT_EQ(state()->ranges->next->first, 2);
}

TEST_F(SceneDesigns, MovesAndTurnsWithUndo) {
  zfolddesign* a = carton();
  const float x0 = originx(a);
  EXPECT_FALSE(moveselection3d(doc_, 10, 0, 0));  // nothing selected
  select(a);
  EXPECT_TRUE(moveselection3d(doc_, 10, 0, 0));
  EXPECT_NEAR(originx(a), x0 + 10, 1e-4);
  EXPECT_FALSE(moveselection3d(doc_, std::nanf(""), 0, 0));
  EXPECT_NEAR(originx(a), x0 + 10, 1e-4);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(originx(a), x0, 1e-3);
  // Along the axis of the move tool: the axis point travels along, the
  // view keeps its camera, and the shadow, the picked drag plane and the
  // pending box go.
  state()->axisvec[0] = 0;
  state()->axisvec[1] = 1;
  state()->axisvec[2] = 0;
  darkshadowgrid(doc_);
  state()->planedragdata = new zplanedrag{};
  state()->bboxpending = 1;
  // Stops found along y, 30 to 40 from where the design stood.
  auto* stops = new zcollision{};
  stops->normal[1] = 1;
  stops->intervals = static_cast<zcollisioninterval*>(std::calloc(1, sizeof(zcollisioninterval)));
  stops->intervals[0].from = 30;
  stops->intervals[0].to = 40;
  stops->count = 1;
  state()->collisiondata = stops;
  view_->fitstate = 1;
  setcurview(view_);
  imove3ddesigns_impl(25);
  setcurview(nullptr);
  EXPECT_NEAR(a->facelist->facetransform.m[10], 25, 1e-3);
  EXPECT_NEAR(state()->pickpt[1], 25, 1e-4);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(state()->planedragdata, nullptr);
  EXPECT_EQ(state()->bboxpending, 0);
  EXPECT_EQ(view_->fitstate, 0);
  // The stops are carried along: 25 nearer now.
  EXPECT_FLOAT_EQ(stops->intervals[0].from, 5.0f);
  EXPECT_FLOAT_EQ(stops->intervals[0].to, 15.0f);
  // A turn clears a shadow cast since as well, and leaves no stops.
  darkshadowgrid(doc_);
  // A half turn about the z axis through the origin takes x to -x.
  const float p[3] = {0, 0, 0}, z[3] = {0, 0, 1}, none[3] = {0, 0, 0};
  const float x1 = a->facelist->next->facetransform.m[9], y1 = a->facelist->next->facetransform.m[10];
  EXPECT_FALSE(rotateselection3d(doc_, p, none, 1.0f));
  // A quarter turn about z, counter-clockwise: x goes to y, y to -x.
  EXPECT_TRUE(rotateselection3d(doc_, p, z, 3.14159265f / 2));
  EXPECT_NEAR(a->facelist->next->facetransform.m[9], -y1, 1e-2);
  EXPECT_NEAR(a->facelist->next->facetransform.m[10], x1, 1e-2);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(stops->count, 0);
  std::free(stops->intervals);
  delete stops;
  state()->collisiondata = nullptr;
}

// The export takes the turn in degrees, as every angle the front end hands
// over: 90 is a quarter turn, not a turn of 90 radians.
TEST_F(SceneDesigns, TheTurnExportTakesDegrees) {
  zfolddesign* a = carton();
  select(a);
  const float x1 = a->facelist->next->facetransform.m[9], y1 = a->facelist->next->facetransform.m[10];
  for (int k = 0; k < 3; ++k) state()->pickpt[k] = 0.0f;
  state()->axisvec[0] = state()->axisvec[1] = 0;
  state()->axisvec[2] = 1;
  irotate3ddesigns(doc_, view_, 90.0f);
  EXPECT_NEAR(a->facelist->next->facetransform.m[9], -y1, 1e-2);
  EXPECT_NEAR(a->facelist->next->facetransform.m[10], x1, 1e-2);
}

// Points of the design within 0.05 of its lowest.
int onfloor(const zfolddesign* d) {
  float low = 1e30f;
  std::vector<float> zs;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      zcoord_tag p;
      itemstartpt(i, &p);
      zs.push_back(xformflatpt(p.x, p.y, f->facetransform).z);
      low = std::min(low, zs.back());
    }
  int n = 0;
  for (float z : zs) n += z < low + 0.05f ? 1 : 0;
  return n;
}

TEST_F(SceneDesigns, LevellingBringsATippedCartonBackFlat) {
  zfolddesign* a = carton();
  const int flat = onfloor(a);
  EXPECT_GE(flat, 4);
  // Already flat: nothing to turn.
  EXPECT_FALSE(leveldesigns(doc_));
  EXPECT_EQ(onfloor(a), flat);
  select(a);
  const float centre[3] = {150, 20, 20}, x[3] = {1, 0, 0};
  ASSERT_TRUE(rotateselection3d(doc_, centre, x, 10 * 0.017453292f));
  EXPECT_LT(onfloor(a), flat);
  const int before = undorecords3d(doc_);
  darkshadowgrid(doc_);
  EXPECT_TRUE(leveldesigns(doc_));
  EXPECT_EQ(onfloor(a), flat);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  float dx, dy, dz;
  iget3dExtent_impl(&dx, &dy, &dz);
  EXPECT_GT(dx, 50);
  freesellist(&state()->designselection);
  iget3dExtent_impl(&dx, &dy, &dz);
  EXPECT_EQ(dx, 0.0f);
}

// A placed model is levelled by its own points: a box model tipped by 10
// degrees comes back standing on four corners.
TEST_F(SceneDesigns, LevellingTurnsAPlacedModelByItsPoints) {
  float corners[24];
  for (int k = 0; k < 8; ++k) {
    corners[3 * k] = (k & 1) != 0 ? 10.0f : 0.0f;
    corners[3 * k + 1] = (k & 2) != 0 ? 10.0f : 0.0f;
    corners[3 * k + 2] = (k & 4) != 0 ? 10.0f : 0.0f;
  }
  zvertexblock part{8, corners, {5, 5, 5}, 8.7f, nullptr};
  zvertexrecord solid{8, corners, &part, {5, 5, 5}, 8.7f, nullptr};
  zfolddesign* m = design({});
  m->vertexdata = &solid;
  m->transform = kIdentity3d;
  select(m);
  const float centre[3] = {5, 5, 5}, x[3] = {1, 0, 0};
  ASSERT_TRUE(rotateselection3d(doc_, centre, x, 10 * 0.017453292f));
  auto spread = [&] {
    std::vector<float> zs;
    for (int k = 0; k < 8; ++k) zs.push_back(xformpt3d({corners[3 * k], corners[3 * k + 1], corners[3 * k + 2]},
                                                       m->transform).z);
    std::sort(zs.begin(), zs.end());
    return zs[3] - zs[0];
  };
  EXPECT_GT(spread(), 1.0f);
  EXPECT_TRUE(leveldesigns(doc_));
  EXPECT_LT(spread(), 0.05f);
  m->vertexdata = nullptr;
}

TEST_F(SceneDesigns, MastersFirstAndGroupsBeyondTheDesigns) {
  zfolddesign* a = tube({20}, 20, kPi3);
  zfolddesign* b = tube({20}, 20, kPi3);
  zfolddesign* c = tube({20}, 20, kPi3);
  a->masterp = c;
  b->masterp = c;
  mastersfirst(&state()->designlist);
  EXPECT_EQ(nth(1), c);
  EXPECT_EQ(nth(2), a);
  EXPECT_EQ(nth(3), b);
  mastersfirst(&state()->designlist);  // in order already: unchanged
  EXPECT_EQ(nth(1), c);
  a->masterp = b->masterp = nullptr;
  state()->ranges = new zdesignrange{2, 4, 0, new zdesignrange{1, 3, 0, nullptr}};
  dropgroupsbeyond(doc_);
  ASSERT_NE(state()->ranges, nullptr);
  EXPECT_EQ(state()->ranges->first, 1);
  EXPECT_EQ(state()->ranges->next, nullptr);
}

TEST_F(SceneDesigns, SelectionQueries) {
  zfolddesign* design = reinterpret_cast<zfolddesign*>(1);
  EXPECT_EQ(iGetSelectedFolddes_impl(doc_, &design), 0);
  EXPECT_EQ(design, nullptr);
  EXPECT_EQ(iIsSelectedCartons_impl(doc_), 0);
  zfolddesign* a = carton();
  zfolddesign* flat = tube({20}, 20, 3.14159265f);  // one face, no folds
  select(flat);
  EXPECT_EQ(iGetSelectedFolddes_impl(doc_, &design), 2);
  EXPECT_EQ(design, flat);
  select(a);
  EXPECT_EQ(iGetSelectedFolddes_impl(doc_, &design), 3);
  EXPECT_EQ(iIsSelectedCartons_impl(doc_), 1);
  freesellist(&state()->designselection);
  select(a);
  EXPECT_EQ(iGetSelectedFolddes_impl(doc_, &design), 1);
  // Copies count once, as their master.
  EXPECT_EQ(iget3dNumberDes_impl(doc_), 2);
  flat->masterp = a;
  EXPECT_EQ(iget3dNumberDes_impl(doc_), 1);
  flat->masterp = nullptr;
  EXPECT_EQ(iCheck3DExternal_impl(), 0);
  EXPECT_EQ(icheckgroup3dexternal_impl(), 0);
}

// A flap or label of the name on the design's second face.
zfoldmate* flapon(zfolddesign* a, const char* name) {
  zfoldmate* m = newfoldmate();
  std::strncpy(m->name, name, sizeof m->name - 1);
  m->design = a;
  m->face = a->facelist->next;
  m->point[0] = 30, m->point[1] = 20;
  m->shape = foldtest::square(20, 10, 20);
  a->mates = m;
  return m;
}

TEST_F(SceneDesigns, ACopyKeepsItsGlueFlapsAndBends) {
  zfolddesign* a = carton();
  zfoldmate* m = flapon(a, "glue");
  zfold* f = a->foldlist;
  f->bend = newbend();
  f->bend->face1 = f->firstface;
  f->bend->face2 = f->secondface;
  f->bend->nstrips = 1;
  makestrippoints(&f->bend->strips[0], 3);
  select(a);
  ASSERT_EQ(copyselection3d(doc_, 1, 150, 0, 0), 1);
  zfolddesign* c = nth(2);
  ASSERT_NE(c->mates, nullptr);
  EXPECT_NE(c->mates, m);
  EXPECT_EQ(c->mates->design, c);
  EXPECT_EQ(c->mates->face, c->facelist->next);
  EXPECT_EQ(c->mates->engaged, 0);
  ASSERT_NE(c->foldlist->bend, nullptr);
  EXPECT_NE(c->foldlist->bend, f->bend);
  EXPECT_EQ(c->foldlist->bend->face1, c->foldlist->firstface);
  EXPECT_EQ(c->foldlist->bend->face2, c->foldlist->secondface);
  // Its bent fold has no mirror image here: a mirror copy is refused.
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  EXPECT_EQ(mirrorselection3d(doc_, 0), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "MIRFLD");
  clearmsg();
}

// A flat design of its own: a panel 130 x 60 creased at x 50 by an arc
// bulging 5 into the wider side, which the conversion turns into a curved
// fold with a tab on each side. Freed with the test.
class CurvedFoldMirror : public SceneDesigns {
 protected:
  void TearDown() override {
    if (flat_ != nullptr) {
      iClearUnfolddocPtr_impl(doc_, flat_);
      freedoc(flat_);
      std::free(flat_);
    }
    SceneDesigns::TearDown();
  }
  zfolddesign* converted() {
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    uint16_t number = 100;
    auto add = [&](zlineitem* l, int16_t type) {
      l->typecode = type;
      l->itemnum = number;
      number = static_cast<uint16_t>(number + 100);
      additemnode(flat_, l, flat_->rootsection, nullptr);
    };
    const float xs[] = {0, 130, 130, 0}, ys[] = {0, 0, 60, 60};
    for (int k = 0; k < 4; ++k) add(newlinexy(xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4]), 1);
    zlineitem* arc = newlinexy(50, 0, 50, 60);
    const float sag = 5, r = (900.0f + sag * sag) / (2.0f * sag), half = std::asin(30.0f / r);
    arc->geom.radius = r;
    arc->geom.centrex = 50 + sag - r;
    arc->geom.centrey = 30;
    arc->geom.sweep = 2 * half;
    arc->geom.length = r * 2 * half;
    add(arc, 2);
    setcurdoc(doc_);
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    int code = -1, images = 0;
    char partflag = 0;
    zitem *errors = nullptr, *r24 = nullptr, *r3 = nullptr;
    zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code, &errors,
                                       &r24, &r3, &partflag, &images);
    idelitemlist_impl(&errors);
    idelitemlist_impl(&r24);
    idelitemlist_impl(&r3);
    EXPECT_EQ(code, 0);
    return d;
  }
  zdoc_tag* flat_ = nullptr;
};

// The bend strips and face tables of a curved fold are built from the flat
// design: the mirror copy is that flat design mirrored and converted again,
// posed as the original's mirror image with its faces facing outwards.
TEST_F(CurvedFoldMirror, AMirroredCurvedFoldStandsWhereTheMirrorPutsIt) {
  zfolddesign* a = converted();
  ASSERT_NE(a, nullptr);
  ASSERT_FALSE(mirrorablefolded(a));
  zfold* crease = a->foldlist;
  ASSERT_NE(crease, nullptr);
  ASSERT_NE(crease->masterlink, nullptr) << "the arc is a curved fold with tabs";
  crease->angle = 1.5707964f;
  refolddesignfaces(doc_, a);
  clearmsg();
  const zsize_tag flatextent = flat_->rootsection->extent;
  select(a);
  // The mirror in the plane x = 5 across x, then 30 on: x -> 40 - x.
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = 5;
  setcurdoc(doc_);
  icopy3ddesigns_impl(1, 1, 30);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(designcount(doc_), 2);
  zfolddesign* c = nth(2);
  EXPECT_EQ(c->masterp, c);
  EXPECT_EQ(getcurdoc(), doc_);
  // The flat design is given back as it was.
  EXPECT_FLOAT_EQ(flat_->rootsection->extent.xmin, flatextent.xmin);
  EXPECT_FLOAT_EQ(flat_->rootsection->extent.xmax, flatextent.xmax);
  int faces = 0;
  for (const zfoldface* f = a->facelist; f != nullptr; f = f->next) ++faces;
  // The copy's flat design is the original's mirrored in x, wherever the
  // conversion centred it: (x, y) of the original is tocopy(x, y).
  auto flatbox = [](const zfolddesign* d) {
    std::array<float, 4> b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      float e[4];
      if (!faceflatbox(f, e)) continue;
      b = {std::min(b[0], e[0]), std::min(b[1], e[1]), std::max(b[2], e[2]), std::max(b[3], e[3])};
    }
    return b;
  };
  const std::array<float, 4> ba = flatbox(a), bc = flatbox(c);
  EXPECT_NEAR(bc[2] - bc[0], ba[2] - ba[0], 0.05);
  auto tocopy = [&](float x, float y) { return std::pair<float, float>{bc[0] + (ba[2] - x), bc[1] + (y - ba[1])}; };
  auto placed = [](const zfolddesign* d, const zfoldface* f, float x, float y) {
    return xformflatpt(x, y, followedby(f->facetransform, d->transform));
  };
  auto placedcopy = [&](const zfoldface* f, float x, float y) {
    const auto [u, v] = tocopy(x, y);
    return placed(c, f, u, v);
  };
  auto mirrored = [](zpt3 p) { return zpt3{40 - p.x, p.y, p.z}; };
  // The original's face at the mirrored flat place of a face of the copy.
  auto originalof = [&](const zfoldface* f) -> const zfoldface* {
    float e[4];
    if (f == nullptr || !faceflatbox(f, e)) return nullptr;
    for (const zfoldface* o = a->facelist; o != nullptr; o = o->next) {
      float g[4];
      if (!faceflatbox(o, g)) continue;
      const auto [x0, y0] = tocopy(g[2], g[1]);
      const auto [x1, y1] = tocopy(g[0], g[3]);
      if (std::fabs(x0 - e[0]) < 0.05f && std::fabs(x1 - e[2]) < 0.05f && std::fabs(y0 - e[1]) < 0.05f &&
          std::fabs(y1 - e[3]) < 0.05f && o->kind == f->kind)
        return o;
    }
    return nullptr;
  };
  int k = 0;
  for (const zfoldface* f = c->facelist; f != nullptr; f = f->next, ++k) {
    const zfoldface* g = originalof(f);
    ASSERT_NE(g, nullptr) << k;
    EXPECT_GT(calcchainarea(f->outlineitems), 0) << k;
    EXPECT_NEAR(calcchainarea(f->outlineitems), calcchainarea(g->outlineitems), 5.0) << k;
    const zmatrix3d tg = followedby(g->facetransform, a->transform), tf = followedby(f->facetransform, c->transform);
    EXPECT_NEAR(determinant(tf), 1, 1e-3) << k;
    float box[4];
    faceflatbox(g, box);
    const float x = 0.25f * box[0] + 0.75f * box[2], y = box[1] + 20;
    EXPECT_LT(dist3d(placedcopy(f, x, y), mirrored(placed(a, g, x, y))), 0.05f) << k;
    // Its normal is the original's mirrored: the face looks outwards as the
    // original's does.
    const zpt3 na = column(tg, 2), nc = column(tf, 2);
    EXPECT_LT(dist3d(nc, {-na.x, na.y, na.z}), 1e-3f) << k;
    ASSERT_NE(f->outlinesection, nullptr) << k;
    EXPECT_NE(f->outlinesection, g->outlinesection) << k;
  }
  EXPECT_EQ(k, faces);
  // Every fold folds as the original's between the same faces; the curved
  // crease bends where the mirror puts the original's.
  const zfold* cf = nullptr;
  for (const zfold* f = c->foldlist; f != nullptr; f = f->masterlink) {
    const zfoldface *p = originalof(f->firstface), *q = originalof(f->secondface);
    const zfold* o = nullptr;
    for (const zfold* g = a->foldlist; g != nullptr; g = g->masterlink)
      if ((g->firstface == p && g->secondface == q) || (g->firstface == q && g->secondface == p)) o = g;
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(f->angle, o->angle);
    if (o == crease) cf = f;
  }
  ASSERT_NE(cf, nullptr);
  const float cm[2] = {0.5f * (crease->start[0] + crease->end[0]), 0.5f * (crease->start[1] + crease->end[1])};
  const auto [u, v] = tocopy(cm[0], cm[1]);
  EXPECT_LT(dist3d(placed(c, cf->firstface, u, v), mirrored(placed(a, crease->firstface, cm[0], cm[1]))), 0.05f);
  // One undo step takes it away.
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 1);
  clearmsg();
}

// A carton whose tear lines part it into two pieces, each piece a design
// of the group lying on the carton's first faces.
TEST_F(SceneDesigns, ATearGroupMirroredWholeIsATearGroupOfTheCopies) {
  zfolddesign* whole = carton();
  whole->basefacep = whole->facelist;
  whole->tearparts = 2;
  whole->teargroup = 1;
  // Its regions: the second panel, cut off along its right edge, then the
  // third panel.
  whole->npieces = 2;
  whole->pieces = static_cast<zregion**>(std::calloc(3, sizeof(zregion*)));
  const float lefts[2] = {15, 115}, rights[2] = {115, 175};
  zfoldface* on[2] = {whole->facelist->next, whole->facelist->next->next};
  for (int k = 0; k < 2; ++k) {
    zregion* r = newregion();
    r->face = on[k];
    r->piecenum = static_cast<int16_t>(k);
    r->items = foldtest::outline({{lefts[k], 0}, {rights[k], 0}, {rights[k], 40}, {lefts[k], 40}});
    setregionextent(r);
    whole->pieces[k] = r;
  }
  zfold* cut = newfold();
  cut->start[0] = cut->end[0] = 115;
  cut->end[1] = 40;
  cut->direction[1] = 1;
  cut->items = newlinexy(115, 0, 115, 40);
  cut->firstface = on[0];
  whole->pieces[0]->folds = cut;
  std::vector<zfolddesign*> pieces;
  for (int k = 1; k <= 2; ++k) {
    zfolddesign* p = tube({15, 100}, 40, 1.5707964f);
    p->basefacep = p->facelist;
    p->tearpart = static_cast<int16_t>(k);
    p->tearparts = 2;
    p->teargroup = 1;
    pieces.push_back(p);
  }
  for (zfolddesign* d : {whole, pieces[0], pieces[1]}) select(d);
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  setcurdoc(doc_);
  ASSERT_EQ(mirrorselection3d(doc_, -60), 3);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  zfolddesign* cw = nth(4);
  zfolddesign* cp[2] = {nth(5), nth(6)};
  // A group of their own, each copy the part its original is.
  EXPECT_EQ(cw->teargroup, 2);
  EXPECT_EQ(cw->tearpart, 0);
  EXPECT_EQ(cw->tearparts, 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(cp[k]->teargroup, 2) << k;
    EXPECT_EQ(cp[k]->tearpart, k + 1) << k;
  }
  // The regions are mirrored with the faces: on the copy's face at their
  // original's place, mirrored in x and still counter-clockwise, and the cut
  // fold mirrored with its ends swapped.
  ASSERT_EQ(cw->npieces, 2);
  ASSERT_NE(cw->pieces, nullptr);
  for (int k = 0; k < 2; ++k) {
    const zregion* r = cw->pieces[k];
    ASSERT_NE(r, nullptr) << k;
    EXPECT_EQ(r->face, k == 0 ? cw->facelist->next : cw->facelist->next->next) << k;
    EXPECT_NE(r->items, whole->pieces[k]->items) << k;
    EXPECT_NEAR(r->extent.xmin, -rights[k], 1e-4) << k;
    EXPECT_NEAR(r->extent.xmax, -lefts[k], 1e-4) << k;
    EXPECT_GT(calcchainarea(r->items), 0) << k;
  }
  const zfold* cc = cw->pieces[0]->folds;
  ASSERT_NE(cc, nullptr);
  EXPECT_NE(cc, cut);
  EXPECT_EQ(cc->firstface, cw->facelist->next);
  EXPECT_FLOAT_EQ(cc->start[0], -115);
  EXPECT_FLOAT_EQ(cc->start[1], 40);
  EXPECT_FLOAT_EQ(cc->end[1], 0);
  EXPECT_EQ(itemsxrange(cc->items).first, -115);
  // The group works as one: pieces moved off are laid onto the mirrored
  // carton again.
  shiftdesign(doc_, cp[0], 0, 0, 80);
  placeteargroup(doc_, cw, true);
  for (const zfoldface *f = cp[0]->facelist, *g = cw->facelist; f != nullptr; f = f->next, g = g->next)
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(f->facetransform.m[i], g->facetransform.m[i], 1e-3) << i;
  // A piece mirrored without its carton stands alone.
  freesellist(&state()->designselection);
  refreshselstate3d(state());
  for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) d->selected = 0;
  select(pieces[0]);
  ASSERT_EQ(mirrorselection3d(doc_, -60), 1);
  EXPECT_EQ(nth(7)->teargroup, 0);
  EXPECT_EQ(nth(7)->tearpart, 0);
  clearmsg();
}

// With frames that move the scene, a mirror copy is posed in them where
// the mirror puts it, not where its original stands.
TEST_F(SceneDesigns, AMirrorCopyIsPosedInTheFramesAsItStands) {
  zfolddesign* a = carton();
  a->basefacep = a->facelist;
  a->baseface = 1;
  z3danimation* anim = newanimation(doc_, 0);
  anim->ahead = newchange();
  anim->ahead->next = newchange();
  anim->ahead->next->frameoffset[0] = 40;
  anim->framecount = 3;
  state()->curanim = anim;
  select(a);
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = 5;
  setcurdoc(doc_);
  ASSERT_EQ(mirrorselection3d(doc_, 30), 1);
  zfolddesign* c = nth(2);
  int entries = 0;
  for (const z3dchange* r = anim->ahead; r != nullptr; r = r->next)
    for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
      if (e->design != c) continue;
      ++entries;
      for (int i = 0; i < 12; ++i) EXPECT_NEAR(e->placement.m[i], c->basefacep->facetransform.m[i], 1e-4) << i;
    }
  EXPECT_EQ(entries, 2);
  clearmsg();
}

// A label placed with a plain design is mirrored with its face and comes
// out on its own, the plain design left where it stands.
TEST_F(SceneDesigns, AMirrorCopyTakesALabelPlacedWithAPlainDesignUnplaced) {
  zfolddesign* a = carton();
  zfolddesign* plain = newfolddesign();
  appenddesign(state(), plain);
  zfoldmate* m = flapon(a, "label");
  m->engaged = 2;
  m->partnerdesign = plain;
  m->placement.m[9] = 12.0f;
  select(a);
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  ASSERT_EQ(mirrorselection3d(doc_, 0), 1) << std::string(gwork->messagecode, 6);
  zfolddesign* c = nth(3);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->mates, nullptr);
  const zfoldmate* l = c->mates;
  EXPECT_EQ(l->engaged, 0);
  EXPECT_EQ(l->partnerdesign, nullptr);
  EXPECT_FLOAT_EQ(l->placement.m[9], 0.0f);
  EXPECT_FLOAT_EQ(l->point[0], -30.0f);
  // The original keeps its place at the plain design.
  EXPECT_EQ(m->partnerdesign, plain);
  EXPECT_FLOAT_EQ(m->placement.m[9], 12.0f);
  EXPECT_TRUE(msgok());
}

// A scene is heavy with more than 20 designs of their own, or when a solid
// of many polygons is shown by many designs; an empty scene never is.
TEST_F(SceneDesigns, AHeavySceneByItsDesignsAndTheirPolygons) {
  EXPECT_EQ(is3dheavy(doc_), 0);
  zfolddesign* a = carton();
  EXPECT_EQ(is3dheavy(doc_), 0);
  // 51 copies of the carton: more than 50 designs show it.
  for (int k = 0; k < 51; ++k) {
    zfolddesign* c = newfolddesign();
    c->masterp = a;
    appenddesign(state(), c);
  }
  EXPECT_EQ(iget3dNumberDes_impl(doc_), 1);
  EXPECT_EQ(is3dheavy(doc_), 1);
  // A solid of 30,000 polygons: heavy once six designs show it.
  for (zfolddesign* d = a->next; d != nullptr; d = d->next) d->masterp = d;
  freedesignlist(&a->next, 0);
  state()->scene.models.resize(1);
  z3dmesh& mesh = state()->scene.models[0].meshes.emplace_back();
  mesh.offsets.resize(30001);
  for (int k = 0; k < 6; ++k) {
    zfolddesign* p = newfolddesign();
    p->model = 1;
    appenddesign(state(), p);
    EXPECT_EQ(is3dheavy(doc_), k == 5 ? 1 : 0) << k;
  }
  // More than 20 designs of their own, whatever they hold.
  for (int k = 0; k < 20; ++k) tube({20}, 20, 3.14159265f);
  EXPECT_EQ(is3dheavy(doc_), 1);
}

}  // namespace

namespace {

// The array copies' mirror: the plane across the axis through the pick
// point, the copy carried on along the axis; the pick point itself lands
// the distance on, whatever the axis's length or direction.
TEST_F(SceneDesigns, TheCopyMirrorReflectsAcrossTheAxisThroughThePickPoint) {
  struct Case {
    float axis[3], pick[3], distance;
  } cases[] = {{{1, 0, 0}, {20, 5, -3}, 30}, {{0, 0, 4}, {1, 2, 3}, -7}, {{1, 2, 2}, {-4, 0, 9}, 12}};
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      state()->axisvec[k] = c.axis[k];
      state()->pickpt[k] = c.pick[k];
    }
    zmatrix3d m;
    ASSERT_TRUE(mirrorcopytransform(doc_, c.distance, &m));
    const float l = std::hypot(c.axis[0], c.axis[1], c.axis[2]);
    const float a[3] = {c.axis[0] / l, c.axis[1] / l, c.axis[2] / l};
    auto apply = [&](const float p[3], float out[3]) {
      for (int r = 0; r < 3; ++r) out[r] = m.m[r] * p[0] + m.m[3 + r] * p[1] + m.m[6 + r] * p[2] + m.m[9 + r];
    };
    float q[3];
    apply(c.pick, q);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], c.pick[k] + c.distance * a[k], 1e-3) << k;
    // A point one unit ahead of the pick point along the axis comes out one
    // unit behind the moved pick point; a point beside the axis keeps its
    // side.
    const float ahead[3] = {c.pick[0] + a[0], c.pick[1] + a[1], c.pick[2] + a[2]};
    apply(ahead, q);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], c.pick[k] + (c.distance - 1) * a[k], 1e-3) << k;
    float side[3] = {a[1] - a[2], a[2] - a[0], a[0] - a[1]};  // across the axis
    float beside[3];
    for (int k = 0; k < 3; ++k) beside[k] = c.pick[k] + side[k];
    apply(beside, q);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], c.pick[k] + c.distance * a[k] + side[k], 1e-3) << k;
  }
  // No axis, or a distance that is no number: no transform.
  zmatrix3d m;
  for (float& v : state()->axisvec) v = 0.0f;
  EXPECT_FALSE(mirrorcopytransform(doc_, 5, &m));
  state()->axisvec[0] = 1;
  EXPECT_FALSE(mirrorcopytransform(doc_, std::numeric_limits<float>::quiet_NaN(), &m));
}

// Undoing a copy takes the copies out of the selection with them; the
// selection may not keep naming designs the undo list now owns.
TEST_F(SceneDesigns, UndoingACopyLeavesNoSelectionOfTheCopies) {
  zfolddesign* a = carton();
  select(a);
  ASSERT_EQ(copyselection3d(doc_, 2, 150, 0, 0), 2);
  ASSERT_EQ(designcount(doc_), 3);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 1);
  for (const zselnode3d* n = state()->designselection; n != nullptr; n = n->next)
    EXPECT_TRUE(designexists(doc_, n->design));
  // A new step drops the redo list and the copies with it: nothing left
  // selected may name them.
  select(a);
  EXPECT_EQ(copyselection3d(doc_, 1, 80, 0, 0), 1);
  for (const zselnode3d* n = state()->designselection; n != nullptr; n = n->next)
    EXPECT_TRUE(designexists(doc_, n->design));
}

}  // namespace

namespace {

// A master standing after its copy (the list was reordered) comes back
// ahead of it when their deletion is undone.
TEST_F(SceneDesigns, UndoingADeletionPutsEachMasterBeforeItsCopies) {
  zfolddesign* a = carton();
  select(a);
  ASSERT_EQ(copyselection3d(doc_, 1, 150, 0, 0), 1);
  zfolddesign* c = nth(2);
  ASSERT_EQ(c->masterp, a);
  zfolddesign* b = carton();
  // The copy first, then the other design, then the master.
  state()->designlist = c;
  c->next = b;
  b->next = a;
  a->next = nullptr;
  freesellist(&state()->designselection);
  select(c);
  select(a);
  idel3ddesigns_impl();
  ASSERT_EQ(designcount(doc_), 1);
  EXPECT_EQ(apply3dundo(0), 1);
  ASSERT_EQ(designcount(doc_), 3);
  EXPECT_EQ(nth(1), b);
  EXPECT_EQ(nth(2), a);
  EXPECT_EQ(nth(3), c);
  EXPECT_EQ(c->masterp, a);
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(c->selected, 0);
}

}  // namespace

namespace {

// A group over designs a copy added goes with them when the copy is undone,
// and comes back with them on redo; a group over the designs left stays.
TEST_F(SceneDesigns, UndoingACopyTakesTheGroupOverTheCopiesAlong) {
  zfolddesign* a = tube({20}, 20, 3.14159265f);
  zfolddesign* b = tube({20}, 20, 3.14159265f);
  select(a);
  select(b);
  ASSERT_TRUE(groupselection3d(doc_));
  ASSERT_EQ(copyselection3d(doc_, 1, 80, 0, 0), 2);
  ASSERT_EQ(designcount(doc_), 4);
  zdesignrange** tail = &state()->ranges;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = new zdesignrange{3, 4, 1, nullptr};
  auto spans = [&] {
    std::vector<std::pair<int, int>> v;
    for (const zdesignrange* r = state()->ranges; r != nullptr; r = r->next) v.emplace_back(r->first, r->last);
    return v;
  };
  using spanlist = std::vector<std::pair<int, int>>;
  ASSERT_EQ(spans(), (spanlist{{1, 2}, {3, 4}}));
  ASSERT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 2);
  EXPECT_EQ(spans(), (spanlist{{1, 2}}));
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(designcount(doc_), 4);
  EXPECT_EQ(spans(), (spanlist{{3, 4}, {1, 2}}));
  // Undone again, a fresh step drops the redo list with the group it kept.
  ASSERT_EQ(apply3dundo(0), 1);
  select(a);
  ASSERT_EQ(copyselection3d(doc_, 1, 80, 0, 0), 1);
  EXPECT_EQ(spans(), (spanlist{{1, 2}}));
  // A deleted group's designs come back with their group.
  freesellist(&state()->designselection);
  select(a);
  select(b);
  idel3ddesigns_impl();
  ASSERT_EQ(designcount(doc_), 1);
  EXPECT_EQ(spans(), spanlist{});
  ASSERT_EQ(apply3dundo(0), 1);
  ASSERT_EQ(designcount(doc_), 3);
  EXPECT_EQ(spans(), (spanlist{{2, 3}}));
  EXPECT_EQ(nth(2), a);
  EXPECT_EQ(nth(3), b);
  ASSERT_EQ(apply3dundo(1), 1);
  EXPECT_EQ(designcount(doc_), 1);
  EXPECT_EQ(spans(), spanlist{});
}

}  // namespace
