// Extra items of a flat design drawn on the faces of its 3D design.
#include "core/fold/faceextras.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "tests/core/fold/foldfixture.h"

namespace {

// The defaults make a plain line of code 2; tear() passes 3 for both the code and pointage.
zitem* line(float x0, float y0, float x1, float y1, int16_t code = 2, int16_t cls = 0) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = code;
  l->pointage = cls;
  return l;
}

int count(const zitem* i) {
  int n = 0;
  for (; i != nullptr; i = i->next) ++n;
  return n;
}

class FaceExtras : public FoldDocTest {
 protected:
  // The outlines may be left out, since the tear tests need a design only for its caliper.
  zfolddesign* board(float caliper, std::initializer_list<zitem*> outlines = {}) {
    zfolddesign* d = design(outlines);
    d->reals3[1] = caliper;
    return d;
  }
  // The line starts at the origin and runs along x, so a bridge centre is also its x coordinate.
  // The record is deleted as soon as setitembridges returns, while the line stays in use; the
  // caller frees the line.
  zitem* tear(float length, float bridgeat) {
    zitem* t = line(0, 0, length, 0, 3, 3);
    zbridgedata* rec = new zbridgedata{};
    rec->kind = 3;
    rec->count = 1;
    rec->width = 1;
    rec->centres[0] = bridgeat;
    setitembridges(rec, t);
    delete rec;
    return t;
  }
};

TEST_F(FaceExtras, TearBridgeGapWidths) {
  struct Case {
    float caliper, gap;
  };
  // The expected widths agree with 0.03 times the caliper, held between 0.08 and 0.36. Caliper 5
  // gives 0.15, calipers 0.1 and 2 give 0.003 and 0.06 and rise to 0.08, and 20 gives 0.6 and
  // drops to 0.36.
  for (Case c : {Case{5, 0.15f}, Case{0.1f, 0.08f}, Case{20, 0.35999998f}, Case{2, 0.08f}})
    EXPECT_FLOAT_EQ(tearbridgegap(board(c.caliper)), c.gap) << c.caliper;
}

TEST_F(FaceExtras, TearSplitAtItsBridges) {
  zfolddesign* d = board(5);
  zitem* list = tear(10, 5);
  cuttearbridges(d, &list);
  ASSERT_EQ(count(list), 2);
  // Caliper 5 has a gap of 0.15, half of it on each side of the centre, so the pieces run 0 ..
  // 4.925 and 5.075 .. 10.
  EXPECT_NEAR(asline(list)->geom.endx, 5 - 0.075f, 1e-4f);
  EXPECT_NEAR(asline(list->next)->geom.startx, 5 + 0.075f, 1e-4f);
  EXPECT_NEAR(asline(list->next)->geom.endx, 10, 1e-4f);
  idelitemlist_impl(&list);
  // Two bridges closer than a gap width cut one gap covering both.
  list = tear(10, 5);
  {
    zbridgedata* rec = new zbridgedata{};
    rec->kind = 3;
    rec->count = 2;
    rec->width = 1;
    rec->centres[0] = 5;
    rec->centres[1] = 5.1f;
    setitembridges(rec, list);
    delete rec;
  }
  // The gaps 4.925 .. 5.075 and 5.025 .. 5.175 overlap, so nothing may remain between them: one
  // piece ends at 4.925 and the next starts at 5.175.
  cuttearbridges(d, &list);
  ASSERT_EQ(count(list), 2);
  EXPECT_NEAR(asline(list)->geom.endx, 5 - 0.075f, 1e-4f);
  EXPECT_NEAR(asline(list->next)->geom.startx, 5.1f + 0.075f, 1e-4f);
  idelitemlist_impl(&list);
  // The limit here is 0.1 + 0.075 = 0.175, so a bridge at 0.17 is too near the end and the line
  // stays in one piece.
  list = tear(10, 0.17f);  // within 0.1 + b/2 of the start
  cuttearbridges(d, &list);
  EXPECT_EQ(count(list), 1);
  idelitemlist_impl(&list);
}

TEST_F(FaceExtras, ItemsOnOutlineDropped) {
  zitem* o = foldtest::square(0, 0, 10);
  zitem* list = line(10, 5, 10.6f, 5);  // an end on the outline, 0.6 long
  iappitemlist_impl(line(0, 5, 5, 5), &list);  // longer, touching at an end
  iappitemlist_impl(line(0, 2, 0, 8), &list);  // lying on the outline
  // With the limit at 0.75, the first line goes because it is 0.6 long and touches the outline.
  // The third is 6 long but goes because it lies on the left side. Only the line ending at x = 5
  // may remain.
  dropitemsonoutline(o, &list, 0.75f);
  ASSERT_EQ(count(list), 1);
  EXPECT_FLOAT_EQ(asline(list)->geom.endx, 5);
  idelitemlist_impl(&list);
  idelitemlist_impl(&o);
}

TEST_F(FaceExtras, CreaseAddedOnceInsideFace) {
  zfolddesign* d = board(0.5f, {foldtest::square(0, 0, 20), foldtest::square(30, 0, 20)});
  zfoldface* face = d->facelist;
  face->insidelines = line(2, 10.1f, 18, 10.1f);  // already drawn there
  zitemgroup* groups = allocitemgroup();
  groups->items = line(2, 10, 18, 10);
  refreshgroup(groups);
  zitemgroup* other = allocitemgroup();
  other->items = line(5, 5, 15, 5);
  refreshgroup(other);
  appenditemgroup(other, &groups);
  addextrastofaces(doc_, d, groups);
  ASSERT_EQ(count(face->insidelines), 2);
  // The drawn line is 16 long and the new one 10. Had the crease at y = 10 been added beside the
  // one at 10.1, there would be three items with a total of 42.
  EXPECT_NEAR(listlength(face->insidelines), 16.0f + 10.0f, 0.01f);
  EXPECT_EQ(face->next->insidelines, nullptr);  // the second face lies apart
  freeitemgroups(groups);
}

TEST_F(FaceExtras, FaceLinesSnapToExtraEnds) {
  zfolddesign* d = board(0.5f, {foldtest::square(0, 0, 20)});
  zfoldface* face = d->facelist;
  face->insidelines = line(2, 5, 9.95f, 5);  // stops just short of the extra crease
  zitemgroup* groups = allocitemgroup();
  groups->items = line(10, 5, 18, 5);
  refreshgroup(groups);
  addextrastofaces(doc_, d, groups);
  bool own = false, extra = false;
  // The lines are recognised by their far ends, x = 2 and x = 18, which snapping leaves alone, so
  // the order of the list does not matter.
  for (const zitem* i = face->insidelines; i != nullptr; i = i->next) {
    const zgeomline& g = asline(i)->geom;
    if (std::fabs(g.startx - 2) < 1e-4f) {
      own = true;
      EXPECT_FLOAT_EQ(g.endx, 10);  // the face's line moved, not the extra item
    }
    if (std::fabs(g.endx - 18) < 1e-4f) {
      extra = true;
      EXPECT_FLOAT_EQ(g.startx, 10);
    }
  }
  // Without this, a line missing from the list would skip its check in the loop and the test would
  // still pass.
  EXPECT_TRUE(own && extra);
  freeitemgroups(groups);
}

TEST_F(FaceExtras, LaidOutFaceSectionTakesTheNewLines) {
  zfolddesign* d = board(0.5f, {foldtest::square(0, 0, 20)});
  zfoldface* face = d->facelist;
  zitemtree* section = newnamedtreenode("FACE1");
  zitemtree* inside = newnamedtreenode("INSIDE");
  addsectionnode(inside, "INSIDE", 200, section);
  face->facesection = section;
  zitemgroup* groups = allocitemgroup();
  groups->items = line(3, 10, 17, 10);
  refreshgroup(groups);
  addextrastofaces(doc_, d, groups);
  ASSERT_NE(face->insidelines, nullptr);
  // The new line runs from x = 3 to 17, so these limits show that the INSIDE node took it in and
  // updated its extent.
  EXPECT_NEAR(inside->extent.xmin, 3.0f, 0.01f);
  EXPECT_NEAR(inside->extent.xmax, 17.0f, 0.01f);
  // The test deletes the tree itself, so the face must let go of it first or it would keep a
  // dangling pointer.
  face->facesection = nullptr;
  ideletetree_impl(&section);
  freeitemgroups(groups);
}

}  // namespace
