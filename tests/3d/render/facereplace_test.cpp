// A face given the outlines left by a cut: the largest stays the face, the
// others become faces with sections of their own, holes go with the outline
// around them, and the folds along the face follow the parts holding them.
#include "3d/render/facereplace.h"

#include <gtest/gtest.h>

#include <string>

#include "../renderfixture.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/geom/itemends.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int16_t kCrease = 2;

int facecount(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}

int foldcount(const zfolddesign* d) {
  int n = 0;
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) ++n;
  return n;
}

zfoldface* facen(zfolddesign* d, int n) {
  zfoldface* f = d->facelist;
  while (f != nullptr && --n > 0) f = f->next;
  return f;
}

float outlinearea(const zitem* outline) {
  float a = 0;
  zholesec* loops = splitclosedloops(icopyitemlist_impl(outline, nullptr));
  for (zholesec* l = loops; l != nullptr; l = l->next) a += calcchainarea(l->items);
  deletelooplist(&loops);
  return a;
}

std::string sectionname(const zitemtree* t) {
  if (t == nullptr || t->header == nullptr) return "";
  std::string s(t->header->name, sizeof t->header->name);
  return s.substr(0, s.find_first_of(std::string(" \0", 2)));
}

class FaceReplace : public RenderDocTest {
 protected:
  // Faces 100 and 50 wide, 40 high, joined by a crease at x = 100, with
  // their sections in the document.
  zfolddesign* twopanels() {
    zfolddesign* d = tube({100, 50}, 40, kPi);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (zitem* i = f->outlineitems; i != nullptr; i = i->next) {
        zlineitem* l = static_cast<zlineitem*>(i);
        if (l->geom.startx == 100 && l->geom.endx == 100) l->typecode = kCrease;
      }
    EXPECT_TRUE(adddessec(doc_, d));
    return d;
  }
  // A rectangle, counter-clockwise, its right edge a crease when asked.
  static zitem* rect(float x0, float y0, float x1, float y1, bool creaseright = false) {
    zitem* r = foldtest::outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    if (creaseright) static_cast<zlineitem*>(r->next)->typecode = kCrease;
    return r;
  }
  static void add(zholesec** loops, zitem* items) {
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = items;
    rec->next = *loops;
    *loops = rec;
  }
};

TEST_F(FaceReplace, FurtherOutlinesBecomeFacesWithSections) {
  zfolddesign* d = twopanels();
  zfoldface* face = d->facelist;
  zfold* fold = d->foldlist;
  zholesec* loops = nullptr;
  add(&loops, rect(0, 0, 60, 40));
  zitem* hole = foldtest::square(10, 10, 5);
  reverseitemlist(&hole);
  add(&loops, hole);
  add(&loops, rect(70, 0, 100, 40, true));
  EXPECT_EQ(replacefaceoutline(doc_, d, face, loops), 1);
  ASSERT_EQ(facecount(d), 3);
  zfoldface* made = facen(d, 3);
  // The larger outline keeps the hole inside it.
  EXPECT_NEAR(outlinearea(face->outlineitems), 2400 - 25, 0.01f);
  EXPECT_NEAR(outlinearea(made->outlineitems), 1200, 0.01f);
  ASSERT_NE(made->facesection, nullptr);
  EXPECT_EQ(sectionname(made->facesection), "FACE3");
  EXPECT_EQ(made->facesection->firstnum, 30);
  ASSERT_NE(made->outlinesection, nullptr);
  EXPECT_NE(made->outlinesection->left, nullptr);
  // Only the new face holds the crease: the fold moves to it.
  EXPECT_EQ(foldcount(d), 1);
  EXPECT_EQ(fold->firstface, made);
  EXPECT_EQ(fold->face1, 3);
  EXPECT_EQ(fold->secondface, facen(d, 2));
}

TEST_F(FaceReplace, AFoldHeldByBothPartsIsCopied) {
  zfolddesign* d = twopanels();
  zfoldface* face = d->facelist;
  zfold* fold = d->foldlist;
  zholesec* loops = nullptr;
  add(&loops, rect(0, 0, 100, 15, true));
  add(&loops, rect(0, 25, 100, 40, true));
  EXPECT_EQ(replacefaceoutline(doc_, d, face, loops), 1);
  ASSERT_EQ(foldcount(d), 2);
  zfold* copy = fold->masterlink;
  EXPECT_EQ(fold->firstface, face);
  EXPECT_EQ(copy->firstface, facen(d, 3));
  EXPECT_EQ(copy->secondface, fold->secondface);
  EXPECT_FLOAT_EQ(copy->start[0], fold->start[0]);
  EXPECT_FLOAT_EQ(copy->end[1], fold->end[1]);
  EXPECT_EQ(copy->number, 0);
  EXPECT_EQ(copy->name, nullptr);
  // It is on the working list too.
  bool working = false;
  for (zfold* f = d->workingfolds; f != nullptr; f = f->working) working = working || f == copy;
  EXPECT_TRUE(working);
}

TEST_F(FaceReplace, OnlyHolesLeaveTheFaceAlone) {
  zfolddesign* d = twopanels();
  zfoldface* face = d->facelist;
  const zitem* before = face->outlineitems;
  zholesec* loops = nullptr;
  zitem* hole = foldtest::square(10, 10, 5);
  reverseitemlist(&hole);
  add(&loops, hole);
  EXPECT_EQ(replacefaceoutline(doc_, d, face, loops), -1);
  EXPECT_EQ(face->outlineitems, before);
  EXPECT_EQ(facecount(d), 2);
}

}  // namespace
