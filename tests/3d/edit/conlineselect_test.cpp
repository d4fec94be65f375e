// Selecting construction lines one by one and by window, and toggling
// designs in the design selection.
#include "3d/edit/conlineselect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../renderfixture.h"
#include "3d/scene/selection.h"
#include "3d/scene/snap3d.h"
#include "core/fold/conlinegeometry.h"
#include "core/fold/conlines3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/helpers3d.h"
#include "core/fold/picture3d.h"
#include "core/fold/toolrecords.h"

namespace {

class ConlineSelect : public RenderDocTest {
 protected:
  // A line across the first face, appended to the list of its kind (the
  // lists hold kind 1 first, kind 0 second).
  z3dconlinerec* place(zfolddesign* d, int kind) {
    auto* l = new z3dconlinerec;
    l->design = d;
    l->face = d->facelist;
    l->facenumber = 1;
    l->flatstart[0] = 20;
    l->flatstart[1] = 10;
    l->flatend[0] = 80;
    l->flatend[1] = 30;
    z3dconlinerec** end = &state()->conlines[kind == 1 ? 0 : 1];
    while (*end != nullptr) end = &(*end)->next;
    *end = l;
    return l;
  }
  int selected(int kind) {
    int n = 0;
    for (zselnode3d* s = state()->conlinesel[kind == 1 ? 0 : 1]; s != nullptr; s = s->next) ++n;
    return n;
  }
  // The window pixels of the line's ends.
  void ends(z3dconlinerec* l, float a[2], float b[2]) {
    float a3[3], b3[3], n[3];
    conlineends(&view_->camera, l, a3, b3, n);
    projectpoint3d(&view_->camera, a3, a);
    projectpoint3d(&view_->camera, b3, b);
  }
};

TEST_F(ConlineSelect, ALineIsSelectedOnceInTheListOfItsKind) {
  zfolddesign* d = tube({100}, 40, 3.14159265f);
  z3dconlinerec* l = place(d, 1);
  EXPECT_EQ(selectconline(doc_, l, 1), 1);
  EXPECT_EQ(selectconline(doc_, l, 1), 2);
  EXPECT_EQ(selected(1), 1);
  EXPECT_EQ(selected(0), 0);
  EXPECT_EQ(selectconline(doc_, nullptr, 1), 0);
}

TEST_F(ConlineSelect, AWindowSelectsTheLinesOfTheKindsAskedFor) {
  window800();
  zfolddesign* d = tube({100}, 40, 3.14159265f);
  z3dconlinerec* zero = place(d, 0);
  place(d, 1);
  float a[2], b[2];
  ends(zero, a, b);
  // A window round the middle of the line, and one well away from it.
  const int mx = static_cast<int>((a[0] + b[0]) / 2), my = static_cast<int>((a[1] + b[1]) / 2);
  const int far = static_cast<int>(std::max({a[0], b[0], a[1], b[1]})) + 50;
  EXPECT_EQ(iSelectWindow3Dconline_impl(doc_, view_, nullptr, far, far, far + 10, far + 10, 2), 0);
  EXPECT_EQ(selected(0) + selected(1), 0);
  // Corners in either order; kind 1 only leaves the kind-0 line alone.
  EXPECT_EQ(iSelectWindow3Dconline_impl(doc_, view_, nullptr, mx + 3, my + 3, mx - 3, my - 3, 1), 1);
  EXPECT_EQ(selected(1), 1);
  EXPECT_EQ(selected(0), 0);
  // Lines already selected are not new.
  EXPECT_EQ(iSelectWindow3Dconline_impl(doc_, view_, nullptr, mx - 3, my - 3, mx + 3, my + 3, 1), 0);
  EXPECT_EQ(iSelectWindow3Dconline_impl(doc_, view_, nullptr, mx - 3, my - 3, mx + 3, my + 3, 0), 1);
  EXPECT_EQ(selected(0), 1);
  EXPECT_EQ(iSelectWindow3Dconline_impl(doc_, view_, nullptr, mx - 3, my - 3, mx + 3, my + 3, 2), 0);
  EXPECT_EQ(selected(0) + selected(1), 2);
}

TEST_F(ConlineSelect, APickSelectsTheLineUnderThePointOnce) {
  window800();
  zfolddesign* d = tube({100}, 40, 3.14159265f);
  z3dconlinerec* l = place(d, 0);
  float a[2], b[2];
  ends(l, a, b);
  const int mx = static_cast<int>(std::lround((a[0] + b[0]) / 2)), my = static_cast<int>(std::lround((a[1] + b[1]) / 2));
  EXPECT_EQ(iSelect3Dconline_impl(doc_, view_, nullptr, 2, 2, 4, 2), 0);
  EXPECT_EQ(iSelect3Dconline_impl(doc_, view_, nullptr, mx, my, 4, 2), 1);
  EXPECT_EQ(iSelect3Dconline_impl(doc_, view_, nullptr, mx, my, 4, 2), 2);
  EXPECT_EQ(selected(0), 1);
  // Asking for kind-1 lines only finds none there.
  EXPECT_EQ(iSelect3Dconline_impl(doc_, view_, nullptr, mx, my, 4, 1), 0);
}

TEST_F(ConlineSelect, ADesignTogglesInAndOutOfTheSelection) {
  zfolddesign* d = tube({100}, 40, 3.14159265f);
  iSelectFolddes_impl(doc_, view_, d);
  EXPECT_TRUE(design3dselected(state(), d));
  EXPECT_EQ(state()->selchanged, 1);
  iSelectFolddes_impl(doc_, view_, d);
  EXPECT_FALSE(design3dselected(state(), d));
  EXPECT_EQ(state()->designselection, nullptr);
}

TEST_F(ConlineSelect, AnglesAreMeasuredFromThePickedEdge) {
  window800();
  zfolddesign* d = tube({100}, 40, 3.14159265f);
  toggle3ddesign(doc_, d);
  // The middle of the face's lower edge, and a pixel far off the face.
  const zpt3 p = xformflatpt(50, 0, d->facelist->facetransform);
  const float q[3] = {p.x, p.y, p.z};
  float px[2];
  projectpoint3d(&view_->camera, q, px);
  EXPECT_EQ(iSelect3dAngleFrom_impl(doc_, view_, nullptr, 2, 2, 3), 0);
  EXPECT_EQ(state()->conlinedata, nullptr);
  ASSERT_EQ(iSelect3dAngleFrom_impl(doc_, view_, nullptr, static_cast<int>(px[0]), static_cast<int>(px[1]), 5), 1);
  // The design selection is given up for the tool.
  EXPECT_EQ(state()->designselection, nullptr);
  ASSERT_NE(state()->conlinedata, nullptr);
  const zpt3 e = vec3::sub(xformflatpt(100, 0, d->facelist->facetransform), xformflatpt(0, 0, d->facelist->facetransform));
  const zpt3 u = vec3::unit(e, 1e-12f);
  const float* r = state()->conlinedata->refdir;
  EXPECT_NEAR(std::fabs(r[0] * u.x + r[1] * u.y + r[2] * u.z), 1.0f, 1e-4f);
}

TEST_F(ConlineSelect, AnEdgeTooShortToGiveADirectionIsRefused) {
  window800();
  zfolddesign* d = tube({0.05f}, 0.05f, 3.14159265f);
  const zpt3 p = xformflatpt(0.025f, 0, d->facelist->facetransform);
  const float q[3] = {p.x, p.y, p.z};
  float px[2];
  projectpoint3d(&view_->camera, q, px);
  // The edge is there to snap to; it is only too short.
  z3dsnap snap;
  ASSERT_TRUE(snap3d(doc_, view_, std::floor(px[0]), std::floor(px[1]), 5, kSnapEdgeDirection, &snap));
  EXPECT_EQ(iSelect3dAngleFrom_impl(doc_, view_, nullptr, static_cast<int>(px[0]), static_cast<int>(px[1]), 5), 0);
  EXPECT_EQ(state()->conlinedata, nullptr);
}

}  // namespace
