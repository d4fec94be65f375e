// The base face number every design carries and the order of the plain
// construction lines.
#include <gtest/gtest.h>

#include "../../core/fold/foldfixture.h"
#include "3d/edit/designbookkeeping.h"
#include "core/fold/conlines3d.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"

namespace {

class DesignBookkeeping : public FoldDocTest {
 protected:
  // Faces side by side, each folded onto the next; the first is the base.
  zfolddesign* strip(int faces) {
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    for (int k = 0; k < faces; ++k) {
      zfoldface* f = newfoldface();
      f->outlineitems = foldtest::square(10.0f * k, 0, 10);
      *slot = f;
      slot = &f->next;
    }
    appenddesign(state(), d);
    countfoldsfaces(d);
    zfoldface* f = d->facelist;
    for (int k = 1; k < faces; ++k, f = f->next) fold(d, f, f->next, 10.0f * k, 0, 10.0f * k, 10, 3.14159f);
    d->basefacep = d->facelist;
    d->baseface = 1;
    return d;
  }
};

TEST_F(DesignBookkeeping, EveryDesignTakesTheBaseFaceOfTheNumberGiven) {
  zfolddesign* a = strip(3);
  zfolddesign* b = strip(3);
  zfolddesign* small = strip(2);
  zfoldface* third = a->facelist->next->next;
  EXPECT_EQ(setbasefacenumber(doc_, a, true, third), 3);
  EXPECT_EQ(a->basefacep, third);
  EXPECT_EQ(b->basefacep, b->facelist->next->next);
  EXPECT_EQ(a->baseface, 3);
  EXPECT_EQ(b->baseface, 3);
  // Two faces have no third: that design keeps its own.
  EXPECT_EQ(small->basefacep, small->facelist);
  EXPECT_EQ(small->baseface, 1);

  // Without the flag the number is that of the design's base face; the
  // base faces stay.
  b->basefacep = b->facelist->next;
  EXPECT_EQ(setbasefacenumber(doc_, b, false, nullptr), 2);
  EXPECT_EQ(a->baseface, 2);
  EXPECT_EQ(small->baseface, 2);
  EXPECT_EQ(a->basefacep, third);
  // A face of no design, or no design: nothing.
  zfoldface stray;
  EXPECT_EQ(setbasefacenumber(doc_, a, true, &stray), 0);
  EXPECT_EQ(setbasefacenumber(doc_, nullptr, true, third), 0);
  EXPECT_EQ(a->baseface, 2);
}

TEST_F(DesignBookkeeping, PlainConstructionLinesSortByDesignThenFace) {
  zfolddesign* a = strip(2);
  zfolddesign* b = strip(2);
  struct {
    zfolddesign* design;
    int16_t face;
    int32_t id;
  } lines[] = {{b, 1, 1}, {a, 2, 2}, {a, 1, 3}, {b, 1, 4}, {a, 1, 5}};
  z3dconlinerec** slot = &state()->conlines[1];
  for (const auto& l : lines) {
    *slot = new z3dconlinerec;
    (*slot)->design = l.design;
    (*slot)->facenumber = l.face;
    (*slot)->toolentry = l.id;
    slot = &(*slot)->next;
  }
  sortconlines0(doc_);
  const int32_t want[] = {3, 5, 2, 1, 4};
  int k = 0;
  for (const z3dconlinerec* c = state()->conlines[1]; c != nullptr; c = c->next, ++k) {
    ASSERT_LT(k, 5);
    EXPECT_EQ(c->toolentry, want[k]) << k;
  }
  EXPECT_EQ(k, 5);
  EXPECT_EQ(state()->conlines[0], nullptr);
}

}  // namespace
