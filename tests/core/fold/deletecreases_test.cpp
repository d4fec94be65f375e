// Deleting creases of designs drawn by command lines and folded: the faces
// a crease joins become one face, the base face survives.
#include "core/fold/deletecreases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../cmds/cmdfixture.h"
#include "core/fold/conlines3d.h"
#include "core/fold/convertto3d.h"
#include "core/fold/designmoves.h"
#include "core/fold/editservices.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/modelediting.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/view.h"
#include "core/mfg/loops.h"
#include "korvid/context.h"

namespace {

int faces(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}
int folds(const zfolddesign* d) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  return n;
}
zsize_tag extent(const zfoldface* f) {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zsize_tag b{};
    iitemextent_impl(i, &b);
    e = {std::min(e.xmin, b.xmin), std::max(e.xmax, b.xmax), std::min(e.ymin, b.ymin), std::max(e.ymax, b.ymax)};
  }
  return e;
}

class DeleteCreases : public CmdTest {
 protected:
  void TearDown() override {
    if (temp_ != nullptr) {
      setcur3dstate(nullptr);
      destroydoc(temp_);
      std::free(temp_);
      freeview(&tview_);
    }
    CmdTest::TearDown();
  }
  // A 90 x 50 carton creased at the given x positions.
  zfolddesign* draw(std::initializer_list<int> creases) {
    for (const char* l : {"FROM 0,0 TO 90,0 TYPE 1", "FROM 90,0 TO 90,50 TYPE 1", "FROM 90,50 TO 0,50 TYPE 1",
                          "FROM 0,50 TO 0,0 TYPE 1"})
      EXPECT_EQ(run(l), "      ") << l;
    for (int x : creases) EXPECT_EQ(run("FROM " + std::to_string(x) + ",0 TO " + std::to_string(x) + ",50 TYPE 2"), "      ");
    iinitview_impl(&tview_);
    int result = -1;
    temp_ = convertto3d(&doc_, &tview_, 1, 0, &result);
    EXPECT_EQ(result, kTo3dDone);
    return temp_ != nullptr && temp_->foldmodel != nullptr ? temp_->foldmodel->designlist : nullptr;
  }
  void select(zfolddesign* d, zfold* f) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->fold = f;
    temp_->foldmodel->foldselection = n;
  }
  zdoc_tag* temp_ = nullptr;
  zview_tag tview_{};
};

// The closed loops the list is made of, end to start; -1 when an item does
// not follow on from the one before (nor the list close a loop there).
int closedloops(const zitem* list, float* area) {
  int loops = 0;
  *area = 0.0f;
  zcoord_tag first{}, last{};
  bool open = false;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
    if (!open) {
      first = s;
      open = true;
    } else if (std::hypot(s.x - last.x, s.y - last.y) > 0.01f) {
      return -1;
    }
    *area += 0.5f * (s.x * e.y - e.x * s.y);
    last = e;
    if (std::hypot(e.x - first.x, e.y - first.y) <= 0.01f) {
      ++loops;
      open = false;
    }
  }
  return open ? -1 : loops;
}

TEST_F(DeleteCreases, AHoleInTheKeptFaceStaysAHole) {
  ASSERT_EQ(run("FROM 10,20 TO 10,30 TYPE 1"), "      ");
  ASSERT_EQ(run("FROM 10,30 TO 20,30 TYPE 1"), "      ");
  ASSERT_EQ(run("FROM 20,30 TO 20,20 TYPE 1"), "      ");
  ASSERT_EQ(run("FROM 20,20 TO 10,20 TYPE 1"), "      ");
  zfolddesign* d = draw({45});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(faces(d), 2);
  float area = 0.0f;
  // The refold rebuilt the first face's outline into its loops: the outer
  // one and the hole.
  EXPECT_EQ(closedloops(d->facelist->outlineitems, &area), 2);
  deletecrease(temp_, d, d->foldlist);
  ASSERT_EQ(faces(d), 1);
  EXPECT_EQ(closedloops(d->facelist->outlineitems, &area), 2);
  EXPECT_NEAR(area, 4400.0f, 0.5f);
}

TEST_F(DeleteCreases, ACopyChangesAlike) {
  zfolddesign* d = draw({30, 60});
  ASSERT_NE(d, nullptr);
  zfolddesign* copy = copydesignrecord(temp_, d, false);
  appenddesign(temp_->foldmodel, copy);
  ASSERT_EQ(faces(copy), 3);
  // The copy's fold is picked: the master's at its place goes.
  zfold* picked = copy->foldlist;
  ASSERT_NE(picked, nullptr);
  select(copy, picked);
  // Con-lines on the face that goes, on the master and the copy, and one on
  // a face of the copy that stays.
  const zfold* mf = nearestfoldto(d, picked);
  ASSERT_NE(mf, nullptr);
  zfoldface* merged = mf->secondface == d->basefacep ? mf->firstface : mf->secondface;
  zfoldface* stays = merged == mf->firstface ? mf->secondface : mf->firstface;
  auto conline = [&](zfolddesign* on, zfoldface* face) {
    zsize_tag e = extent(face);
    auto* l = new z3dconlinerec;
    l->design = on;
    l->face = face;
    l->flatstart[0] = l->flatend[0] = 0.5f * (e.xmin + e.xmax);
    l->flatstart[1] = e.ymin + 10.0f;
    l->flatend[1] = e.ymax - 10.0f;
    l->next = temp_->foldmodel->conlines[0];
    temp_->foldmodel->conlines[0] = l;
    return l;
  };
  conline(d, merged);
  conline(copy, matchitembyplace(merged, copy->facelist));
  z3dconlinerec* kept = conline(copy, matchitembyplace(stays, copy->facelist));
  temp_->foldmodel->bendselection.push_back({merged, d, 1});
  EXPECT_EQ(iDeleteCreases_impl(temp_, nullptr), 1);
  EXPECT_TRUE(temp_->foldmodel->bendselection.empty());
  EXPECT_EQ(faces(d), 2);
  EXPECT_EQ(folds(d), 1);
  EXPECT_EQ(faces(copy), 2);
  EXPECT_EQ(folds(copy), 1);
  ASSERT_EQ(temp_->foldmodel->conlines[0], kept);
  EXPECT_EQ(kept->next, nullptr);
  bool listed = false;
  for (zfoldface* g = copy->facelist; g != nullptr; g = g->next) listed = listed || g == kept->face;
  EXPECT_TRUE(listed) << "the kept con-line names a face of the copy";
  for (zfold* f = copy->foldlist; f != nullptr; f = f->masterlink) {
    bool first = false, second = false;
    for (zfoldface* g = copy->facelist; g != nullptr; g = g->next) {
      first = first || g == f->firstface;
      second = second || g == f->secondface;
    }
    EXPECT_TRUE(first && second);
  }
  // Undo parts the faces again in both.
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  clearmsg();
  EXPECT_EQ(faces(d), 3);
  EXPECT_EQ(faces(copy), 3);
  setcurdoc(was);
}

TEST(CombineOutlines, ALoopAroundTheRemovedFaceIsNoHole) {
  zitem* outline = makerectitems(0, 0, 10, 10, 1);
  zholesec* loops = nullptr;
  for (float x : {30.0f, 0.0f}) {
    zholesec* l = allocholesec();
    l->items = makerectitems(x, 0, x + 10, 10, 1);
    l->next = loops;
    loops = l;
  }
  combineoutlines(&outline, &loops);
  EXPECT_EQ(outline, nullptr);
  ASSERT_NE(loops, nullptr);
  EXPECT_EQ(loops->next, nullptr);
  zsize_tag e{};
  itemlistextent(loops->items, &e);
  EXPECT_FLOAT_EQ(e.xmin, 30.0f);
  CleanUpHoleSecStruct_impl(&loops);
}

TEST_F(DeleteCreases, TheLastCreaseLeavesOneFace) {
  zfolddesign* d = draw({45});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(faces(d), 2);
  EXPECT_EQ(iDeleteCreases_impl(temp_, nullptr), 0);
  select(d, d->foldlist);
  // A mate hung on the crease lets go of it with the crease.
  zfoldmate* mate = newfoldmate();
  mate->design = d;
  mate->face = d->facelist;
  mate->fold = d->foldlist;
  mate->next = d->mates;
  d->mates = mate;
  EXPECT_EQ(iDeleteCreases_impl(temp_, nullptr), 1);
  EXPECT_EQ(mate->fold, nullptr);
  EXPECT_EQ(temp_->foldmodel->foldselection, nullptr);
  ASSERT_EQ(faces(d), 1);
  EXPECT_EQ(folds(d), 0);
  const zsize_tag e = extent(d->facelist);
  EXPECT_NEAR(e.xmin, 0.0f, 0.01f);
  EXPECT_NEAR(e.xmax, 90.0f, 0.01f);
  EXPECT_NEAR(e.ymax, 50.0f, 0.01f);
  EXPECT_EQ(d->basefacep, d->facelist);
  // Undo parts the faces again at the crease; redo joins them.
  zdoc_tag* was = getcurdoc();
  setcurdoc(temp_);
  ASSERT_EQ(apply3dundo(0), 1);
  clearmsg();
  EXPECT_EQ(faces(d), 2);
  EXPECT_EQ(folds(d), 1);
  EXPECT_EQ(d->nfaces, 2);
  ASSERT_NE(d->foldlist, nullptr);
  EXPECT_NE(d->foldlist->firstface, nullptr);
  EXPECT_NE(d->foldlist->secondface, nullptr);
  EXPECT_NEAR(extent(d->facelist).xmax, 45.0f, 0.01f);
  ASSERT_EQ(apply3dundo(1), 1);
  clearmsg();
  EXPECT_EQ(faces(d), 1);
  EXPECT_EQ(folds(d), 0);
  setcurdoc(was);
}

TEST_F(DeleteCreases, TheBaseFaceSurvivesAndOtherFoldsFollowTheKeptFace) {
  zfolddesign* d = draw({30, 60});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(faces(d), 3);
  ASSERT_EQ(folds(d), 2);
  zfoldface* base = d->basefacep;
  ASSERT_NE(base, nullptr);
  zfold* touching = nullptr;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == base || f->secondface == base) touching = f;
  ASSERT_NE(touching, nullptr);
  deletecrease(temp_, d, touching);
  ASSERT_EQ(faces(d), 2);
  ASSERT_EQ(folds(d), 1);
  EXPECT_EQ(d->basefacep, base);
  bool listed = false;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) listed = listed || f == base;
  EXPECT_TRUE(listed);
  zfold* left = d->foldlist;
  EXPECT_TRUE(left->firstface == base || left->secondface == base);
  const zsize_tag e = extent(base);
  EXPECT_NEAR(e.xmax - e.xmin, 60.0f, 0.01f);
  // A fold that is no longer the design's changes nothing.
  deletecrease(temp_, d, touching == left ? nullptr : touching);
  EXPECT_EQ(faces(d), 2);
}

}  // namespace

#include "foldfixture.h"

namespace {

class DeleteTwinCrease : public FoldDocTest {};

TEST_F(DeleteTwinCrease, AFaceJoinedTwiceStaysApart) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  d->basefacep = a;
  zfold* f1 = fold(d, a, b, 10, 0, 10, 4, 3.14159265f);
  fold(d, a, b, 10, 6, 10, 10, 3.14159265f);
  deletecrease(doc_, d, f1);
  EXPECT_EQ(d->facelist, a);
  EXPECT_EQ(a->next, b);
  ASSERT_NE(d->foldlist, nullptr);
  EXPECT_EQ(d->foldlist->masterlink, nullptr);
  clearmsg();
}

}  // namespace
