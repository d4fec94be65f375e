// Changing the set of 3D designs: copies, deletion, grouping and moves of
// the selection, each one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/scene/designset.h"
#include "3d/scene/levelling.h"
#include "3d/scene/selection.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/fold/helpers3d.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/sectionpath.h"
#include "core/model/work.h"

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
  // Along the move axis by steps; a folded design is never mirrored.
  state()->axisvec[0] = 1;
  state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = 0;
  icopy3ddesigns_impl(0, 2, 50);
  EXPECT_EQ(designcount(doc_), 4);
  // The axis goes on with the first copy; a copy refused leaves it.
  EXPECT_NEAR(state()->pickpt[0], 50, 1e-4);
  const int steps = undorecords3d(doc_);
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
  // The original model is untouched; undo takes the copy away.
  EXPECT_FLOAT_EQ(was.vertices[3], 10);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_EQ(designcount(doc_), 1);
  // Without an axis nothing is mirrored.
  state()->axisvec[0] = 0;
  EXPECT_EQ(mirrorselection3d(doc_, 0), 0);
  EXPECT_EQ(designcount(doc_), 1);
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
  // Along the axis of the move tool: the axis point travels along.
  state()->axisvec[0] = 0;
  state()->axisvec[1] = 1;
  state()->axisvec[2] = 0;
  imove3ddesigns_impl(25);
  EXPECT_NEAR(a->facelist->facetransform.m[10], 25, 1e-3);
  EXPECT_NEAR(state()->pickpt[1], 25, 1e-4);
  // A half turn about the z axis through the origin takes x to -x.
  const float p[3] = {0, 0, 0}, z[3] = {0, 0, 1}, none[3] = {0, 0, 0};
  const float x1 = a->facelist->next->facetransform.m[9], y1 = a->facelist->next->facetransform.m[10];
  EXPECT_FALSE(rotateselection3d(doc_, p, none, 1.0f));
  // A quarter turn about z, counter-clockwise: x goes to y, y to -x.
  EXPECT_TRUE(rotateselection3d(doc_, p, z, 3.14159265f / 2));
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
  EXPECT_TRUE(leveldesigns(doc_));
  EXPECT_EQ(onfloor(a), flat);
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  float dx, dy, dz;
  iget3dExtent_impl(&dx, &dy, &dz);
  EXPECT_GT(dx, 50);
  freesellist(&state()->designselection);
  iget3dExtent_impl(&dx, &dy, &dz);
  EXPECT_EQ(dx, 0.0f);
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

}  // namespace
