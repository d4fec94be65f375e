#include "core/fold/panelreform.h"

#include <cmath>

#include "core/fold/foldrecords.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

class PanelReform : public FoldDocTest {};

// A far-side loop that misses the old face gets a border with it: the
// face's cut edge nearest the loop is carried over to the loop's edge and
// joined to its old ends by cuts.
TEST_F(PanelReform, ALoopBesideAFaceIsJoinedAtTheNearestCutEdge) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfoldface* f = d->facelist;
  zitem* loop = foldtest::square(12, 2, 6);
  EXPECT_EQ(joinatnearestcutedge(d->facelist, loop, nullptr, 1.5f), f);
  // The face now reaches x = 12 along the loop's edge, with two cuts to
  // it: four items became six and the outline is still closed.
  int n = 0;
  float far = 0.0f;
  zcoord_tag first{}, last{};
  itemstartpt(f->outlineitems, &first);
  for (zitem* i = f->outlineitems; i != nullptr; i = i->next, ++n) {
    zcoord_tag s, e;
    itemstartpt(i, &s);
    itemendpt(i, &e);
    far = std::fmax(far, std::fmax(s.x, e.x));
    EXPECT_EQ(static_cast<zlineitem*>(i)->typecode, 1);
    if (i->next == nullptr) last = e;
  }
  EXPECT_EQ(n, 6);
  EXPECT_NEAR(far, 12.0f, 1e-4f);
  EXPECT_NEAR(first.x, last.x, 1e-4f);
  EXPECT_NEAR(first.y, last.y, 1e-4f);
  // The loop itself is left as it was; another winner keeps its outline.
  zfoldface* other = newfoldface();
  EXPECT_EQ(joinatnearestcutedge(d->facelist, loop, other, 1.5f), nullptr);
  freefoldface(other);
  idelitemlist_impl(&loop);
  EXPECT_TRUE(msgok());
}

}  // namespace
