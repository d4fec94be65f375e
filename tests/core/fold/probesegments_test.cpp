// Probe segments over the board surfaces of faces and along scene lines.
#include "core/fold/probesegments.h"

#include "core/fold/facecontacts.h"
#include "foldfixture.h"

using foldtest::square;

class ProbeSegments : public FoldDocTest {};

TEST_F(ProbeSegments, ThreeEachWayOverBothSurfaces) {
  zfolddesign* d = design({square(0, 0, 10), square(20, 0, 4)});
  d->reals3[1] = 2.0f;
  std::vector<zfacesolid> solids = designfacesolids(d, nullptr);
  ASSERT_EQ(solids.size(), 2u);
  zprobesegment* list = nullptr;
  // Only the first face: 2 surfaces x 6.
  EXPECT_EQ(facecontactsegments(solids, 1, &list), 12);
  int n = 0;
  for (const zprobesegment* s = list; s != nullptr; s = s->next, ++n) {
    EXPECT_EQ(s->face, d->facelist);
    EXPECT_EQ(s->flags, 0);
    EXPECT_FLOAT_EQ(std::fabs(s->start[2]), 1.0f);  // half the caliper off the face
  }
  EXPECT_EQ(n, 12);
  // The first runs along x at the least y; the fourth along y at the least x.
  EXPECT_FLOAT_EQ(list->start[0], 0.0f);
  EXPECT_FLOAT_EQ(list->end[0], 10.0f);
  EXPECT_FLOAT_EQ(list->next->start[1], 5.0f);
  const zprobesegment* fourth = list->next->next->next;
  EXPECT_FLOAT_EQ(fourth->start[1], 0.0f);
  EXPECT_FLOAT_EQ(fourth->end[1], 10.0f);
  // More than there are: all of them.
  EXPECT_EQ(facecontactsegments(solids, 5, &list), 24);
  const float p[3] = {1, 2, 3}, s[3] = {1, 0, 0};
  zprobesegment* made = addsegment(&list, p, s, -1, 4, d, d->facelist, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->next, nullptr);
  EXPECT_FLOAT_EQ(made->start[0], 0.0f);
  EXPECT_FLOAT_EQ(made->end[0], 5.0f);
  EXPECT_EQ(made->flags, 8);
  freeprobesegments(&list);
  EXPECT_EQ(list, nullptr);
  freefacesolids(&solids);
  EXPECT_TRUE(msgok());
}
