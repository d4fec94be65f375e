// Box trees of faces and designs, and the free travel interval list.
#include "core/fold/faceboxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foldfixture.h"

namespace {

zboxtree* leaf(float x0, float y0, float z0, float x1, float y1, float z1, int16_t kind = 0) {
  zboxtree* n = newboxnode();
  const float b[6] = {x0, y0, z0, x1, y1, z1};
  std::memcpy(n->box, b, sizeof b);
  n->payload = newpolygonrecord();
  n->kind = kind;
  return n;
}

TEST(FaceBoxes, InsertCopiesIntoAnEmptyRootAndSplitsForAFarBox) {
  zboxtree* root = newboxnode();
  zboxtree* a = leaf(0, 0, 0, 1, 1, 1, kBoxFace);
  zpolygonrec* pa = a->payload;
  boxtreeinsert(root, a);
  EXPECT_EQ(root->payload, pa);
  EXPECT_EQ(root->kind, kBoxFace);
  EXPECT_FLOAT_EQ(root->box[3], 1.0f);
  zboxtree* far = leaf(100, 100, 100, 101, 101, 101, kBoxFace);
  boxtreeinsert(root, far);
  EXPECT_EQ(root->payload, nullptr);
  ASSERT_NE(root->left, nullptr);
  EXPECT_EQ(root->left->payload, pa);
  EXPECT_EQ(root->right, far);
  EXPECT_EQ(far->parent, root);
  EXPECT_FLOAT_EQ(root->box[0], 0.0f);
  EXPECT_FLOAT_EQ(root->box[5], 101.0f);
  // An unkinded box inside the first goes down the side that grows least.
  zboxtree* inside = leaf(0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f);
  boxtreeinsert(root, inside);
  EXPECT_EQ(root->right, far);
  EXPECT_EQ(root->left->right, inside);
  // One that would grow both sides past 1.4 times its volume splits the root.
  zboxtree* between = leaf(50, 50, 50, 51, 51, 51);
  boxtreeinsert(root, between);
  EXPECT_EQ(root->right, between);
  EXPECT_EQ(root->left->right, far);
  freeboxnode(root);
}

TEST(FaceBoxes, VolumeAndPlaneHeight) {
  const float b[6] = {0, 0, 0, 1, 2, 3};
  EXPECT_NEAR(boxvolume(b), 1.01f * 2.01f * 3.01f, 1e-5f);
  zpolygonrec p{};
  p.normal = {0, 0.6f, 0.8f};
  p.corners[0] = {0, 0, 5};
  // The plane through (0, 0, 5) rising by 0.75 per unit of -y.
  EXPECT_NEAR(polygonzat(&p, 3, 0), 5.0f, 1e-5f);
  EXPECT_NEAR(polygonzat(&p, 0, -4), 8.0f, 1e-5f);
}

TEST(FaceBoxes, IntervalsMergeWithinTheGapAndStaySorted) {
  zintervallist l;
  l.gap = 0.5f;
  zboxtree n1{}, n2{}, n3{};
  EXPECT_TRUE(intervalinsert(&l, 10, 12, &n1, &n1));
  EXPECT_TRUE(intervalinsert(&l, 0, 2, &n2, &n2));
  ASSERT_EQ(l.count, 2);
  EXPECT_FLOAT_EQ(l.entries[0].lo, 0.0f);
  EXPECT_FLOAT_EQ(l.entries[1].lo, 10.0f);
  // Closer than the gap to both: one entry from 0 to 12.
  EXPECT_TRUE(intervalinsert(&l, 2.3f, 9.8f, &n3, &n3));
  ASSERT_EQ(l.count, 1);
  EXPECT_FLOAT_EQ(l.entries[0].lo, 0.0f);
  EXPECT_FLOAT_EQ(l.entries[0].hi, 12.0f);
  EXPECT_EQ(l.entries[0].lownode, &n2);
  EXPECT_EQ(l.entries[0].highnode, &n1);
  // A wider one takes over both ends.
  EXPECT_TRUE(intervalinsert(&l, -1, 13, &n3, &n3));
  EXPECT_EQ(l.entries[0].lownode, &n3);
  EXPECT_EQ(l.entries[0].highnode, &n3);
}

TEST(FaceBoxes, AFullIntervalListDropsWhatMergesWithNothing) {
  zintervallist l;
  l.gap = 0.1f;
  int refused = 0;
  // 200 separate candidates, in falling order so that every one moves the rest.
  for (int k = 199; k >= 0; --k) refused += intervalinsert(&l, 10.0f * k, 10.0f * k + 1, nullptr, nullptr) ? 0 : 1;
  EXPECT_EQ(l.count, kMaxIntervals);
  EXPECT_EQ(refused, 100);
  for (int k = 1; k < l.count; ++k) EXPECT_LT(l.entries[k - 1].hi, l.entries[k].lo);
  // One that merges still finds its entry.
  EXPECT_FLOAT_EQ(l.entries[0].lo, 1000.0f);
  EXPECT_TRUE(intervalinsert(&l, 1000.5f, 1003.0f, nullptr, nullptr));
  EXPECT_FLOAT_EQ(l.entries[0].hi, 1003.0f);
  EXPECT_EQ(l.count, kMaxIntervals);
}

class FaceBoxTree : public FoldDocTest {};

TEST_F(FaceBoxTree, FacesBecomeSlabsAcrossTheBoard) {
  // Drawn thin: the faces have no walls below their slabs.
  state()->thickflag = 0;
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  d->reals3[1] = 0.4f;
  zboxtree* t = faceboxtree(doc_, kIdentity3d, d);
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->box[0], 0.0f, 1e-5f);
  EXPECT_NEAR(t->box[3], 20.0f, 1e-5f);
  EXPECT_NEAR(t->box[2], -0.2f, 1e-5f);
  EXPECT_NEAR(t->box[5], 0.2f, 1e-5f);
  ASSERT_NE(t->left, nullptr);
  ASSERT_NE(t->right, nullptr);
  // Each face a slab of two polygons, the outer counter-clockwise at -c.
  const zboxtree* slab = t->left;
  EXPECT_EQ(slab->kind, kBoxFace);
  ASSERT_NE(slab->left, nullptr);
  ASSERT_NE(slab->left->payload, nullptr);
  EXPECT_NEAR(slab->left->payload->corners[0].z, -0.2f, 1e-6f);
  EXPECT_NEAR(slab->right->payload->corners[0].z, 0.2f, 1e-6f);
  EXPECT_NEAR(slab->left->payload->normal.z, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(slab->left->payload->caliper, 0.2f);
  freeboxnode(t);
  // A design without faces gives no tree; the document root stays empty.
  zfolddesign* none = design({});
  EXPECT_EQ(faceboxtree(doc_, kIdentity3d, none), nullptr);
  zboxtree* all = designboxtree(doc_, kIdentity3d, 0);
  ASSERT_NE(all, nullptr);
  EXPECT_NEAR(all->box[3], 20.0f, 1e-5f);
  freeboxnode(all);
  zboxtree* selected = designboxtree(doc_, kIdentity3d, 1);
  EXPECT_EQ(selected->left, nullptr);
  EXPECT_EQ(selected->payload, nullptr);
  freeboxnode(selected);
}

// Leaves of a tree, left to right.
void leaves(const zboxtree* n, std::vector<const zboxtree*>* out) {
  if (n == nullptr) return;
  if (n->payload != nullptr) out->push_back(n);
  leaves(n->left, out);
  leaves(n->right, out);
}

float outlinearea(const zpolyedge* e) {
  float a = 0.0f;
  for (; e != nullptr; e = e->next) a += e->start[0] * e->end[1] - e->end[0] * e->start[1];
  return a / 2.0f;
}

TEST_F(FaceBoxTree, SolidPartsBecomePolygonsInTheDesignsPlace) {
  zfolddesign* d = design({});
  d->transform.m[9] = 100.0f;  // placed 100 along x
  z3dmodel model;
  z3dmesh quad;  // a clockwise square
  quad.vertices = {0, 0, 1, 0, 4, 1, 4, 4, 1, 4, 0, 1};
  quad.indices = {0, 1, 2, 3};
  quad.offsets = {0, 4};
  z3dmesh tri;  // a clockwise triangle far off, and a polygon pointing past the vertices
  tri.vertices = {50, 50, 0, 50, 60, 0, 60, 50, 0};
  tri.indices = {0, 1, 2, 0, 1, 7};
  tri.offsets = {0, 3, 6};
  model.meshes = {quad, tri};
  state()->scene.models.push_back(model);
  d->model = 1;
  zboxtree* t = solidboxtree(doc_, kIdentity3d, d);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, kBoxSolid);
  ASSERT_NE(t->left, nullptr);
  ASSERT_NE(t->right, nullptr);
  EXPECT_EQ(t->left->kind, kBoxSolidPart);
  EXPECT_EQ(t->right->kind, kBoxSolidPart);
  std::vector<const zboxtree*> polys;
  leaves(t, &polys);
  ASSERT_EQ(polys.size(), 2u);
  // The square turned counter-clockwise, facing up, at x 100 .. 104.
  const zpolygonrec* q = polys[0]->payload;
  EXPECT_NEAR(polys[0]->box[0], 100.0f, 1e-5f);
  EXPECT_NEAR(polys[0]->box[3], 104.0f, 1e-5f);
  ASSERT_NE(q->outline, nullptr);
  EXPECT_GT(outlinearea(q->outline), 0.0f);
  EXPECT_NEAR(std::fabs(q->normal.z), 1.0f, 1e-6f);
  // The triangle keeps no outline; its corners swapped to face up.
  const zpolygonrec* r = polys[1]->payload;
  EXPECT_EQ(r->outline, nullptr);
  EXPECT_NEAR(r->normal.z, 1.0f, 1e-6f);
  EXPECT_NEAR(r->corners[1].x, 160.0f, 1e-5f);
  freeboxnode(t);
  // The document's tree takes the solid for that design.
  zboxtree* all = designboxtree(doc_, kIdentity3d, 0);
  EXPECT_NEAR(all->box[3], 160.0f, 1e-4f);
  freeboxnode(all);
  // Without a solid there is no tree.
  d->model = 0;
  EXPECT_EQ(solidboxtree(doc_, kIdentity3d, d), nullptr);
}

TEST_F(FaceBoxTree, AFaceDrawnThickCarriesItsWallsBelowItsSlab) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 0.4f;
  state()->thickflag = 1;
  zboxtree* t = faceboxes(doc_, kIdentity3d, d, d->facelist);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, kBoxFace);
  ASSERT_NE(t->right, nullptr);
  EXPECT_EQ(t->right->kind, kBoxHoles);
  std::vector<const zboxtree*> walls;
  leaves(t->right, &walls);
  ASSERT_EQ(walls.size(), 4u);
  for (const zboxtree* w : walls) {
    // Upright quads across the board along the square's sides.
    EXPECT_LT(std::fabs(w->payload->normal.z), 1e-4f);
    EXPECT_NEAR(w->box[5] - w->box[2], 0.4f, 1e-4f);
    EXPECT_FLOAT_EQ(w->payload->caliper, 0.0f);
  }
  // The slab itself, both surfaces, sits on the left.
  std::vector<const zboxtree*> slab;
  leaves(t->left, &slab);
  EXPECT_EQ(slab.size(), 2u);
  freeboxnode(t);
  // Drawn thin, the face is its slab alone.
  state()->thickflag = 0;
  zfolddesign* thin = design({foldtest::square(0, 0, 10)});
  thin->reals3[1] = 0.4f;
  zboxtree* s = faceboxes(doc_, kIdentity3d, thin, thin->facelist);
  std::vector<const zboxtree*> two;
  leaves(s, &two);
  EXPECT_EQ(two.size(), 2u);
  freeboxnode(s);
}

}  // namespace
