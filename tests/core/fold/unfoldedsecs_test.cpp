// The face sections of the 3D designs: the outline fill of a face and the
// lookups that find a design's section again once it went stale.
#include <gtest/gtest.h>

#include "core/fold/unfolded.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

class UnfoldedSecsTest : public FoldDocTest {
 protected:
  static zitemtree* outlinefill(zfoldface* f) {
    zitemtree* found = nullptr;
    foreachsectionentry(f->printitems, [&](zitemtree* e) {
      if (e->firstnum == kOutlineFillNumber) found = e;
    });
    return found;
  }
  static int count(zitemtree* section) {
    zitem* flat = nullptr;
    gettreeitems(section, &flat);
    int n = 0;
    for (const zitem* i = flat; i != nullptr; i = i->next) ++n;
    return n;
  }
  static void append(zitem** list, zitem* more) {
    zitem* tail = nullptr;
    lastitem(*list, &tail);
    tail->next = more;
  }
};

}  // namespace

// The fill of a face's outline paints what the outline encloses: the
// back-and-forth spur a trace leaves and an open piece of a broken outline
// enclose nothing and stay out of it, while the outline section keeps all.
TEST_F(UnfoldedSecsTest, TheOutlineFillHoldsOnlyTheClosedLoopWithoutRetraces) {
  zitem* spur = foldtest::outline({{0, 0}, {-3, 0}});  // out and back
  zitem* open = newlinexy(20, 20, 30, 20);
  static_cast<zitemhdr*>(open)->typecode = 1;
  struct c {
    const char* what;
    zitem* extra;
    int outside;
  };
  for (const c& k : {c{"retraced spur", spur, 6}, c{"open piece", open, 5}}) {
    zitem* o = foldtest::square(0, 0, 10);
    append(&o, k.extra);
    zfolddesign* d = design({o});
    ASSERT_TRUE(adddessec(doc_, d)) << k.what;
    zfoldface* f = d->facelist;
    EXPECT_EQ(count(findsubsection(f->facesection, "OUTSIDE")), k.outside) << k.what;
    zitemtree* fill = outlinefill(f);
    ASSERT_NE(fill, nullptr) << k.what;
    EXPECT_EQ(count(fill), 4) << k.what;
    zitem* flat = nullptr;
    gettreeitems(fill, &flat);
    for (const zitem* i = flat; i != nullptr; i = i->next) EXPECT_EQ(static_cast<const zitemhdr*>(i)->typecode, 14);
  }
}

// A design that shows an earlier design's faces finds that design's section
// again when both references went stale, rather than losing its faces.
TEST_F(UnfoldedSecsTest, AStaleDesignShowingAnEarlierOnesFacesFindsThemAgain) {
  zfolddesign* a = design({foldtest::square(0, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, a));
  zfolddesign* b = design({foldtest::square(0, 0, 10)});
  ASSERT_TRUE(adddessec(doc_, b));
  zitemtree* d1 = findsubsection(findsubsection(doc_->rootsection, "UNFOLDED"), "D1");
  ASSERT_NE(d1, nullptr);
  b->designnumber = 1;
  a->designnumber = 1;
  a->facesection = nullptr;
  zitemtree* empty = newnamedtreenode("EMPTY");
  b->facesection = empty;
  getfacesec(doc_, b);
  EXPECT_EQ(b->facesection, d1);
  EXPECT_EQ(a->facesection, d1);
  EXPECT_EQ(b->facelist->facesection, findsubsection(d1, "FACE1"));
  ideletetree_impl(&empty);
}
