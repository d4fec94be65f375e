// The frame that carries a copied panel's fold edge onto a target edge.
#include "core/fold/panelcopyframe.h"

#include <cmath>

#include "core/fold/helpers3d.h"
#include "core/fold/toolrecords.h"
#include "core/geom/itemends.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

class PanelCopyFrame : public FoldDocTest {
 protected:
  // A body face with a panel above its top edge, and a target face 200
  // long beside it, all lying flat.
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({square(0, 0, 100), square(0, 100, 100), outline({{200, 0}, {400, 0}, {400, 100}, {200, 100}})});
    body_ = d_->facelist;
    panel_ = body_->next;
    target_ = panel_->next;
    hinge_ = fold(d_, body_, panel_, 0, 100, 100, 100, 3.14159265f);
    hinge_->items = newlinexy(0, 100, 100, 100);
    rec_.design = d_;
    rec_.panel = panel_;
    rec_.hinge = hinge_;
    rec_.target = target_;
    setedge(200, 400);
    rec_.refpt[0] = 300;
    rec_.refpt[1] = 50;
  }
  void setedge(float from, float to) {
    rec_.edge[0][0] = from;
    rec_.edge[0][1] = 100;
    rec_.edge[1][0] = to;
    rec_.edge[1][1] = 100;
    const float e[2][3] = {{from, 100, 0}, {to, 100, 0}};
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < 3; ++i) rec_.edge3d[k][i] = e[k][i];
  }
  zpt3 carried(float x, float y) const { return xformpt3d({x, y, 0}, rec_.copyframe); }
  zfolddesign* d_ = nullptr;
  zfoldface *body_ = nullptr, *panel_ = nullptr, *target_ = nullptr;
  zfold* hinge_ = nullptr;
  zcopypanel rec_{};
};

TEST_F(PanelCopyFrame, AlignmentPlacesTheCreaseAlongTheTargetEdge) {
  // The edge is 200 long and the crease 100: its middle lands 50, 100 or
  // 150 along the edge.
  const float at[3] = {250, 300, 350};
  for (int a = 0; a < 3; ++a) {
    rec_.alignment = static_cast<int16_t>(a);
    ASSERT_TRUE(panelcopyframe(&rec_)) << a;
    EXPECT_NEAR(rec_.point2d[0], at[a], 1e-3f) << a;
    EXPECT_NEAR(rec_.point3d[0], at[a], 1e-3f) << a;
    const zpt3 mid = carried(50, 100);
    EXPECT_NEAR(mid.x, at[a], 1e-3f) << a;
    EXPECT_NEAR(mid.y, 100.0f, 1e-3f) << a;
    EXPECT_NEAR(mid.z, 0.0f, 1e-4f) << a;
  }
  // The crease is taken the way the target's outline runs nearest it (the
  // top edge, leftwards), so the copy is turned half round; flipped it is
  // only moved.
  rec_.alignment = 0;
  ASSERT_TRUE(panelcopyframe(&rec_));
  EXPECT_NEAR(rec_.crease[0][0], 100.0f, 1e-4f);
  EXPECT_NEAR(carried(0, 100).x, 300.0f, 1e-3f);
  rec_.flip = 1;
  ASSERT_TRUE(panelcopyframe(&rec_));
  EXPECT_NEAR(carried(0, 100).x, 200.0f, 1e-3f);
  EXPECT_NEAR(carried(0, 150).y, 150.0f, 1e-3f);
  // An edge given the other way round is turned to run with the outline
  // item nearest the reference point.
  setedge(400, 200);
  ASSERT_TRUE(panelcopyframe(&rec_));
  EXPECT_NEAR(rec_.point2d[0], 250.0f, 1e-3f);
  EXPECT_TRUE(msgok());
}

TEST_F(PanelCopyFrame, IncompleteRecordsChangeNothing) {
  zcopypanel none{};
  EXPECT_FALSE(panelcopyframe(&none));
  EXPECT_FALSE(panelcopyframe(nullptr));
  setedge(200, 200);
  EXPECT_FALSE(panelcopyframe(&rec_));
  EXPECT_FLOAT_EQ(rec_.copyframe.m[0], 1.0f);
  EXPECT_FALSE(copypanelframe(doc_));  // the state holds no record
  EXPECT_TRUE(msgok());
}

TEST(PanelCopyFit, TheCopyLandsOnTheTargetTurnedAndMoved) {
  // The target: the source square turned by 30 degrees about its corner
  // and moved by (50, -20).
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  const ztransform_tag turn{50, -20, c, -s, s, c};
  zpanelcopyfit source{square(0, 0, 10), {0, 0, 1, 0, 0, 1}};
  zpanelcopyfit target{itransitemlist_impl(&turn, square(0, 0, 10)), {0, 0, 1, 0, 0, 1}};
  zitem* want = itransitemlist_impl(&turn, square(0, 0, 10));
  ASSERT_TRUE(alignpanelcopy(&source, &target));
  const zitem* w = want;
  for (const zitem* i = target.items; i != nullptr; i = i->next, w = w->next) {
    ASSERT_NE(w, nullptr);
    zcoord_tag p{}, q{};
    itemstartpt(i, &p);
    itemstartpt(w, &q);
    EXPECT_NEAR(p.x, q.x, 1e-3f);
    EXPECT_NEAR(p.y, q.y, 1e-3f);
  }
  // The target's transform takes the fitted copy back to the source.
  const zcoord_tag back{target.xform.tx + target.xform.m11 * 50 + target.xform.m12 * -20,
                        target.xform.ty + target.xform.m21 * 50 + target.xform.m22 * -20};
  EXPECT_NEAR(back.x, 0.0f, 1e-3f);
  EXPECT_NEAR(back.y, 0.0f, 1e-3f);
  zpanelcopyfit empty{};
  EXPECT_FALSE(alignpanelcopy(&empty, &target));
  idelitemlist_impl(&want);
  idelitemlist_impl(&source.items);
  idelitemlist_impl(&target.items);
}

TEST(PanelCopyFit, SecondPointsShareTheFirstPointsMean) {
  std::vector<zpanelendpair> e(2);
  e[0].first[0] = 0, e[0].second[0] = 3, e[0].second[1] = 1;
  e[1].first[0] = 10, e[1].second[0] = 13, e[1].second[1] = 1;
  shiftpanelends(&e);
  EXPECT_FLOAT_EQ(e[0].second[0], 0.0f);
  EXPECT_FLOAT_EQ(e[1].second[0], 10.0f);
  EXPECT_FLOAT_EQ(e[1].second[1], 0.0f);
  EXPECT_FLOAT_EQ(e[0].first[0], 0.0f);
}
