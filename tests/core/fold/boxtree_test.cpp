/*
 * Checks the binary tree of 3D boxes together with the vector, outline, list and projection
 * helpers that go with it. Leaves are made first and handed to buildboxtree as an array; it links
 * them under inner nodes whose boxes enclose their children, and freeing the root ends the tree's
 * use. Nodes, polygon records and list entries are taken and returned through paired calls, so a
 * test must not touch one after giving it back.
 */
#include "core/fold/boxtree.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/fold/foldscene.h"

namespace {

// Makes a unit cube starting at x. The box holds the three minimums first and then the three
// maximums, so box[3] is the far x side.
zboxtree* leafat(float x) {
  zboxtree* n = newboxnode();
  n->box[0] = x;
  n->box[1] = n->box[2] = 0.0f;
  n->box[3] = x + 1.0f;
  n->box[4] = n->box[5] = 1.0f;
  n->payload = newpolygonrecord();
  return n;
}

int countleaves(const zboxtree* n) {
  // A missing left child marks a leaf; an inner node is taken to have both children, since the
  // right one is followed unchecked.
  if (n->left == nullptr) return 1;
  return countleaves(n->left) + countleaves(n->right);
}

}  // namespace

TEST(BoxTree, FiveLeavesSplitTwoAndThreeKeepingOrder) {
  std::vector<zboxtree*> leaves;
  for (int i = 0; i < 5; ++i) leaves.push_back(leafat(10.0f * i));
  // The count is halved downwards at each level: 5 gives 2 and 3, and the 3 gives 1 and 2. So
  // leaves[2] hangs directly under the right child, while leaves[3] and leaves[4] lie one level
  // deeper. The last cube starts at 40, which puts the root's far side at 41.
  zboxtree* root = buildboxtree(leaves.data(), 5);
  ASSERT_NE(root->left, nullptr);
  EXPECT_EQ(countleaves(root->left), 2);
  EXPECT_EQ(countleaves(root->right), 3);
  EXPECT_EQ(root->left->left, leaves[0]);
  EXPECT_EQ(root->left->right, leaves[1]);
  EXPECT_EQ(root->right->left, leaves[2]);
  EXPECT_EQ(root->right->right->right, leaves[4]);
  EXPECT_EQ(leaves[3]->parent->parent, root->right);
  EXPECT_EQ(root->box[0], 0.0f);
  EXPECT_EQ(root->box[3], 41.0f);
  EXPECT_EQ(root->right->box[0], 20.0f);
  EXPECT_EQ(root->parent, nullptr);
  freeboxnode(root);
  // Freed nodes come back cleared, with an empty box.
  zboxtree* again = newboxnode();
  EXPECT_EQ(again->left, nullptr);
  EXPECT_EQ(again->payload, nullptr);
  // The empty box is inside out, with its minimum far above its maximum, so the first real box
  // merged into it replaces both.
  EXPECT_EQ(again->box[0], 1e11f);
  EXPECT_EQ(again->box[5], -1e11f);
  giveboxnode(again);
}

TEST(BoxTree, OneLeafIsItsOwnRoot) {
  zboxtree* leaf = leafat(0.0f);
  EXPECT_EQ(buildboxtree(&leaf, 1), leaf);
  freeboxnode(leaf);
}

TEST(BoxTree, PointInBoxIsStrict) {
  const float box[6] = {0, 0, 0, 10, 10, 10};
  EXPECT_TRUE(pointinbox3d({5, 5, 5}, box, 0.0f));
  // Widening by 1 moves the side from 10 to 11, and a point exactly on it counts as outside.
  EXPECT_FALSE(pointinbox3d({11, 5, 5}, box, 1.0f));  // on the widened side
  EXPECT_TRUE(pointinbox3d({10.5f, 5, 5}, box, 1.0f));
  EXPECT_FALSE(pointinbox3d({5, 5, -1.5f}, box, 1.0f));
}

TEST(BoxTree, SnapToAxis) {
  struct Case {
    zpt3 v;
    // The axis with the largest absolute value wins and the sign is dropped, so -0.9 along y
    // becomes +1. In the third case y and z tie at 0.5 and the earlier axis is taken.
    int axis;
  } cases[] = {{{0.6f, 0.6f, 0.2f}, 0}, {{0.1f, -0.9f, 0.2f}, 1}, {{0, 0.5f, -0.5f}, 1}, {{0, 0, -3}, 2}};
  for (const Case& c : cases) {
    zpt3 v = c.v;
    EXPECT_EQ(snaptoaxis(&v), c.axis);
    EXPECT_EQ(v.x, c.axis == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(v.y, c.axis == 1 ? 1.0f : 0.0f);
    EXPECT_EQ(v.z, c.axis == 2 ? 1.0f : 0.0f);
  }
}

TEST(BoxTree, ReverseOutlineSwapsEndsAndHeights) {
  zpolyedge* b = new zpolyedge{{1, 0}, {1, 1}, 3, 4, nullptr};
  zpolyedge* a = new zpolyedge{{0, 0}, {1, 0}, 1, 2, b};
  zpolyedge* list = a;
  // Both the list order and each edge turn round: b ran from (1, 0) at height 3 to (1, 1) at
  // height 4, and now leads the list starting at (1, 1) with height 4.
  reverseoutline3d(&list);
  ASSERT_EQ(list, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(b->start[1], 1.0f);
  EXPECT_EQ(b->startheight, 4.0f);
  EXPECT_EQ(a->end[0], 0.0f);
  EXPECT_EQ(a->endheight, 1.0f);
  zpolygonrec* rec = newpolygonrecord();
  rec->outline = list;
  givepolygonrecord(rec);  // takes the outline with it
}

TEST(BoxTree, ListEntriesAndSmallHelpers) {
  int x = 0, y = 0, z = 0;
  zedgenode* head = nullptr;
  // Pushing z, y, x at the head leaves the list in the order x, y, z.
  for (void* o : {static_cast<void*>(&z), static_cast<void*>(&y), static_cast<void*>(&x)}) {
    zedgenode* n = newedgenode();
    n->object = o;
    n->next = head;
    head = n;
  }
  int other = 0;
  EXPECT_FALSE(removelistentry(&other, &head));
  EXPECT_TRUE(removelistentry(&y, &head));
  ASSERT_EQ(head->object, &x);
  EXPECT_EQ(head->next->object, &z);
  zedgenode* last = head->next;
  // Unlinking only takes the node out and clears its next pointer; the caller still holds it and
  // gives it back.
  unlinklistnode(last, &head);
  EXPECT_EQ(head->next, nullptr);
  EXPECT_EQ(last->next, nullptr);
  giveedgenode(last);
  EXPECT_TRUE(removelistentry(&x, &head));
  EXPECT_EQ(head, nullptr);

  const int values[] = {3, 7, 9};
  EXPECT_TRUE(intinlist(9, values, 3));
  // The count limits the search: the first two values are 3 and 7, so 9 is not found.
  EXPECT_FALSE(intinlist(9, values, 2));

  float p[2];
  const float v[2] = {2, 1};
  perpvector2d(v, p);
  EXPECT_EQ(p[0], -1.0f);
  EXPECT_EQ(p[1], 2.0f);

  zsegment3d s{{{0, 0}, {4, 0}}, {{0, 0, 0}, {0, 0, 2}}, {0, 0, 1}};
  reversesegment(&s);
  EXPECT_EQ(s.flat[0][0], 4.0f);
  EXPECT_EQ(s.ends[0].z, 2.0f);
  EXPECT_FLOAT_EQ(s.direction.z, -1.0f);
}

TEST(BoxTree, ProjectDepthScalesOnlyWithPerspective) {
  z3dcamera cam{};
  cam.distance = 100.0f;
  zmatrix3d shift = kIdentity3d;
  shift.m[10] = 50.0f;  // depth along y
  float out[2];
  EXPECT_EQ(projectdepth(&cam, {10, 0, 20}, shift, out), 50.0f);
  EXPECT_EQ(out[0], 10.0f);
  EXPECT_EQ(out[1], 20.0f);
  cam.perspective = 1;
  // The returned depth stays at 50; with a camera distance of 100 the flat position doubles, from
  // (10, 20) to (20, 40).
  EXPECT_EQ(projectdepth(&cam, {10, 0, 20}, shift, out), 50.0f);
  EXPECT_EQ(out[0], 20.0f);
  EXPECT_EQ(out[1], 40.0f);
}

TEST(BoxTree, LocalRotationUndoesThePlacement) {
  zfolddesign d;
  // Placed turned a quarter about z and moved away.
  d.transform = {{0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7}};
  // A quarter turn about the scene's x axis.
  const zmatrix3d t = {{1, 0, 0, 0, 0, 1, 0, -1, 0, 1, 2, 3}};
  const zmatrix3d r = designlocalrotation(t, &d);
  EXPECT_EQ(r.m[9], 0.0f);
  EXPECT_EQ(r.m[11], 0.0f);
  // Conjugated: P, then T, then P undone, is a quarter turn about P^-1 x = -y.
  const zpt3 ex = vec3::rotateonly({1, 0, 0}, r);
  // The placement takes x to y, the turn takes y to z, and undoing the placement leaves z alone,
  // so x ends up along z.
  EXPECT_NEAR(ex.x, 0.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(ex.z), 1.0f, 1e-6f);
  const zpt3 ey = vec3::rotateonly({0, 1, 0}, r);
  EXPECT_NEAR(std::fabs(ey.y), 1.0f, 1e-6f);
}
