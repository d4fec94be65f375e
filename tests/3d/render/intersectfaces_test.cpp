// Folds finding their faces again after a cut, by the fold items of the
// face outlines, and the walk from the base face that turns folds round or
// breaks them.
#include "3d/render/intersectfaces.h"

#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "core/fold/foldscene.h"
#include "core/model/item.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int16_t kCrease = 2;

class FoldRelink : public RenderDocTest {
 protected:
  // Panels 10, 20 and 30 wide, their shared edges drawn as creases.
  zfolddesign* panels() {
    zfolddesign* d = tube({10, 20, 30}, 5, kPi);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (zitem* i = f->outlineitems; i != nullptr; i = i->next) {
        zlineitem* l = static_cast<zlineitem*>(i);
        const bool upright = l->geom.startx == l->geom.endx;
        const bool outer = l->geom.startx == 0 || l->geom.startx == 60;
        if (upright && !outer) l->typecode = kCrease;
      }
    return d;
  }
  static zfoldface* face(zfolddesign* d, int n) {
    zfoldface* f = d->facelist;
    while (--n > 0) f = f->next;
    return f;
  }
};

TEST_F(FoldRelink, FoldsFindTheirFacesByTheirFoldItems) {
  zfolddesign* d = panels();
  zfold* a = d->foldlist;
  zfold* b = a->masterlink;
  a->firstface = a->secondface = nullptr;
  std::swap(b->firstface, b->secondface);
  EXPECT_EQ(relinkfolds(doc_, d), 2);
  EXPECT_EQ(a->firstface, face(d, 1));
  EXPECT_EQ(a->secondface, face(d, 2));
  EXPECT_EQ(b->firstface, face(d, 2));
  EXPECT_EQ(b->secondface, face(d, 3));
  EXPECT_EQ(b->face1, 2);
  EXPECT_EQ(b->face2, 3);
  // Without a fold item on both sides a fold keeps the faces it had.
  for (zitem* i = face(d, 3)->outlineitems; i != nullptr; i = i->next) static_cast<zlineitem*>(i)->typecode = 1;
  std::swap(b->firstface, b->secondface);
  EXPECT_EQ(relinkfolds(doc_, d), 1);
  EXPECT_EQ(b->firstface, face(d, 3));
  EXPECT_EQ(b->secondface, face(d, 2));
}

TEST_F(FoldRelink, TheWalkFromTheBaseFaceTurnsOrBreaksFolds) {
  zfolddesign* d = panels();
  zfold* a = d->foldlist;
  zfold* b = a->masterlink;
  // A third fold closing the panels into a loop.
  zfold* c = fold(d, face(d, 1), face(d, 3), 0, 0, 0, 5, kPi);
  a->angle2 = 0.25f;
  d->basefacep = face(d, 2);
  choosebaseface(d);
  // The first fold led into the base face: it now leads out of it.
  EXPECT_EQ(a->firstface, face(d, 2));
  EXPECT_EQ(a->secondface, face(d, 1));
  EXPECT_FLOAT_EQ(a->start[1], 5);
  EXPECT_FLOAT_EQ(a->end[1], 0);
  EXPECT_FLOAT_EQ(a->angle2, -0.25f);
  EXPECT_EQ(a->excluded, 0);
  EXPECT_EQ(b->firstface, face(d, 2));
  EXPECT_EQ(b->excluded, 0);
  // Both of its faces were reached already.
  EXPECT_EQ(c->excluded, 1);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) EXPECT_EQ(f->reached, 1);
}

}  // namespace
