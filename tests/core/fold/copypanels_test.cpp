#include "core/fold/copypanels.h"

#include <algorithm>

#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

void extentof(const zfoldface* f, float box[4]) {
  box[0] = box[1] = 1e30f;
  box[2] = box[3] = -1e30f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag p{};
    itemstartpt(i, &p);
    box[0] = std::min(box[0], p.x);
    box[1] = std::min(box[1], p.y);
    box[2] = std::max(box[2], p.x);
    box[3] = std::max(box[3], p.y);
  }
}

}  // namespace

// A base face 10 square with a flap 5 deep on its top edge.
class CopyPanelsTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    d_ = design({square(0, 0, 10), outline({{0, 10}, {10, 10}, {10, 15}, {0, 15}})});
    base_ = d_->facelist;
    flap_ = base_->next;
    hinge_ = fold(d_, base_, flap_, 0, 10, 10, 10, 1.5f);
    zlineitem* crease = newlinexy(0, 10, 10, 10);
    crease->typecode = 2;
    hinge_->items = crease;
  }
  // The flap copied onto the base's edge from a to b, landing at a.
  zcopypanel* record(float ax, float ay, float bx, float by) {
    zcopypanel* c = new zcopypanel{nullptr, nullptr, 0};
    c->design = d_;
    c->target = base_;
    c->faces = {flap_};
    c->folds = {hinge_};
    c->edge[0][0] = ax;
    c->edge[0][1] = ay;
    c->edge[1][0] = bx;
    c->edge[1][1] = by;
    c->place[0] = 10;
    c->place[1] = 10;
    c->cosine = -1.0f;  // the hinge turned to run along +x from its far end
    c->sine = 0.0f;
    c->position[0] = ax;
    c->position[1] = ay;
    state()->copypaneldata = c;
    return c;
  }
  zfolddesign* d_ = nullptr;
  zfoldface* base_ = nullptr;
  zfoldface* flap_ = nullptr;
  zfold* hinge_ = nullptr;
};

TEST_F(CopyPanelsTest, FlapCopiedOntoTheBottomEdge) {
  // The bottom edge run from (10, 0) to (0, 0): the copy hangs below it.
  record(10, 0, 0, 0);
  hinge_->refpoint[0] = 2;  // off the hinge's middle
  hinge_->refpoint[1] = 10;
  // Turned by the half turn about (10, 10) the flap lies below the hinge;
  // the target edge turns it back over, then down along -x.
  ASSERT_EQ(copypanels(doc_), 1);
  EXPECT_EQ(state()->copypaneldata, nullptr);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 3);
  EXPECT_EQ(d_->nfolds, 2);
  zfoldface* copy = flap_->next;
  ASSERT_NE(copy, nullptr);
  float box[4];
  extentof(copy, box);
  EXPECT_NEAR(box[0], 0, 1e-4f);
  EXPECT_NEAR(box[2], 10, 1e-4f);
  EXPECT_NEAR(std::min(std::fabs(box[1]), std::fabs(box[3])), 0, 1e-4f);
  EXPECT_NEAR(std::max(std::fabs(box[1]), std::fabs(box[3])), 5, 1e-4f);
  // The new fold joins the base and the copy at the base's bottom edge,
  // with the hinge's angle.
  zfold* made = hinge_->masterlink;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->firstface, base_);
  EXPECT_EQ(made->secondface, copy);
  EXPECT_FLOAT_EQ(made->angle, 1.5f);
  EXPECT_NEAR(made->start[1], 0, 1e-4f);
  EXPECT_NEAR(made->end[1], 0, 1e-4f);
  EXPECT_NEAR(std::fabs(made->end[0] - made->start[0]), 10, 1e-4f);
  EXPECT_NEAR(made->refpoint[0], 2, 1e-4f);
  EXPECT_NEAR(made->refpoint[1], 0, 1e-4f);
  // The base's bottom edge is a crease now; its top edge, fitted to the
  // hinge at the refold, carries the hinge's crease; its sides are still
  // cuts.
  int creases = 0;
  for (const zitem* i = base_->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    const int16_t code = static_cast<const zlineitem*>(i)->typecode;
    if (std::fabs(a.y) < 1e-4f && std::fabs(b.y) < 1e-4f) {
      EXPECT_EQ(code, 2);
      ++creases;
    } else {
      const bool top = std::fabs(a.y - 10) < 1e-4f && std::fabs(b.y - 10) < 1e-4f;
      EXPECT_EQ(code, top ? 2 : 1) << a.x << "," << a.y << " " << b.x << "," << b.y;
    }
  }
  EXPECT_EQ(creases, 1);
  // The refold reaches the board look, another service not built yet.
  EXPECT_TRUE(msgok() || msgis("NOTIMP"));
  clearmsg();
}

TEST_F(CopyPanelsTest, CopyOntoPartOfAnEdgeSplitsIt) {
  // A target edge from (6, 0) on: the copy's fold runs from 6 down to -4,
  // so the base's bottom edge splits at 6.
  record(6, 0, 0, 0);
  ASSERT_EQ(copypanels(doc_), 1);
  int pieces = 0;
  for (const zitem* i = base_->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag a{}, b{};
    itemstartpt(i, &a);
    itemendpt(i, &b);
    if (std::fabs(a.y) < 1e-4f && std::fabs(b.y) < 1e-4f) ++pieces;
  }
  EXPECT_EQ(pieces, 2);
  // The refold reaches the board look, another service not built yet.
  EXPECT_TRUE(msgok() || msgis("NOTIMP"));
  clearmsg();
}

TEST_F(CopyPanelsTest, NothingToCopy) {
  EXPECT_EQ(copypanels(doc_), 0);
  EXPECT_EQ(copypanels(nullptr), 0);
  // No faces; a target edge of no length: nothing made, the record freed.
  record(10, 0, 0, 0)->faces.clear();
  EXPECT_EQ(copypanels(doc_), 0);
  EXPECT_EQ(state()->copypaneldata, nullptr);
  record(5, 0, 5, 0);
  EXPECT_EQ(copypanels(doc_), 0);
  EXPECT_EQ(state()->copypaneldata, nullptr);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 2);
  EXPECT_TRUE(msgok());
}
