#include "core/fold/contacts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/foldscene.h"
#include "core/model/sectiontree.h"

namespace {

zcontactseg* seg(float x0, float y0, float x1, float y1, zfoldface* face = nullptr) {
  const float a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
  return newcontactseg(a, b, face);
}

int length(const zcontactseg* s) {
  int n = 0;
  for (; s != nullptr; s = s->next) ++n;
  return n;
}

}  // namespace

TEST(Contacts, OverlappingCollinearSegmentsJoinButTouchingOnesStayApart) {
  zfoldface face;  // a face given: nothing is dropped as too short
  zcontactseg* list = seg(0, 0, 10, 0, &face);
  list->next = seg(15, 0, 6, 0, &face);  // runs the other way, overlaps
  mergecontacts(nullptr, 0.5f, &face, &list);
  ASSERT_EQ(length(list), 1);
  EXPECT_FLOAT_EQ(list->start[0], 0.0f);
  EXPECT_FLOAT_EQ(list->end[0], 15.0f);
  freecontacts(&list);

  list = seg(0, 0, 10, 0, &face);
  list->next = seg(10.002f, 0, 20, 0, &face);  // end to end within 0.005
  mergecontacts(nullptr, 0.5f, &face, &list);
  EXPECT_EQ(length(list), 2);
  freecontacts(&list);
}

TEST(Contacts, SplitAtAPointOrMarkTheNearEnd) {
  zcontactseg* s = seg(0, 0, 100, 0);
  const float p[3] = {40, 0, 0};
  EXPECT_EQ(splitcontactat(s, 40, 100, 5, p), 2);
  ASSERT_NE(s->next, nullptr);
  EXPECT_FLOAT_EQ(s->end[0], 40.0f);
  EXPECT_FLOAT_EQ(s->next->start[0], 40.0f);
  EXPECT_EQ(s->next->flags, 1);
  freecontacts(&s);

  // A split close to the start leaves a short piece marked.
  s = seg(0, 0, 100, 0);
  const float q[3] = {10, 0, 0};
  EXPECT_EQ(splitcontactat(s, 10, 100, 5, q), 6);
  freecontacts(&s);

  // Near an end: the end is to move to the point.
  s = seg(0, 0, 100, 0);
  const float r[3] = {-2, 0, 0};
  EXPECT_EQ(splitcontactat(s, -2, 100, 5, r), 1);
  EXPECT_FLOAT_EQ(s->startext, -2.0f);
  EXPECT_EQ(splitcontactat(s, 3, 100, 5, r), 1);  // a larger extension is not taken
  EXPECT_FLOAT_EQ(s->startext, -2.0f);
  freecontacts(&s);
}

TEST(Contacts, TooShortAgainstTheFacesSmallerSide) {
  zfoldface face;
  zitemtree* tree = newnamedtreenode("FACE1");
  tree->extent = {0, 100, 0, 80};
  face.outlinesection = tree;
  zcontactseg* s = seg(0, 0, 20, 0, &face);
  EXPECT_TRUE(contacttooshort(s));  // 0.6 x 80 > 20
  s->end[0] = 50;
  EXPECT_FALSE(contacttooshort(s));
  // A long narrow face is measured by its length.
  tree->extent = {0, 100, 0, 40};
  EXPECT_TRUE(contacttooshort(s));  // 0.6 x 100 > 50
  s->end[0] = 70;
  EXPECT_FALSE(contacttooshort(s));
  s->face = nullptr;
  EXPECT_TRUE(contacttooshort(s));
  freecontacts(&s);
  ideletetree_impl(&tree);
}
