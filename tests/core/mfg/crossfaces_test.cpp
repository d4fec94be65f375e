// Loop sections of cross-section cuts: runs sorted by the sign of their
// area, loops sharing an edge joined, sections renumbered into another tree.
#include "core/mfg/crossfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

zitem* polyline(const std::vector<std::vector<float>>& pts, bool closed) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const size_t n = closed ? pts.size() : pts.size() - 1;
  for (size_t k = 0; k < n; ++k) {
    const auto& a = pts[k];
    const auto& b = pts[(k + 1) % pts.size()];
    appenditemtail(newlinexy(a[0], a[1], b[0], b[1]), &head, &tail);
  }
  return head;
}

struct zsec {
  std::string name;
  int number, items;
  float area;
};

std::vector<zsec> sections(zitemtree* tree) {
  std::vector<zsec> out;
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->header == nullptr || n->kind == TREE_LEAF) return;
    std::string s(n->header->name, 10);
    s = s.substr(0, s.find_last_not_of(' ') + 1);
    zitem* items = nullptr;
    gettreeitems(n, &items);
    zitem* copy = nullptr;
    zitem* last = nullptr;
    copy = icopyitemlist_impl(items, &last);
    out.push_back({s, n->firstnum, countlist(items), calcchainarea(copy)});
    idelitemlist_impl(&copy);
  });
  return out;
}

TEST(CrossFaces, LoopsSortedAndJoined) {
  zitemtree* tree = newnamedtreenode("");
  addclassedloop(polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), tree);
  addclassedloop(polyline({{10, 0}, {20, 0}, {20, 10}, {10, 10}}, true), tree);
  std::vector<zsec> s = sections(tree);
  ASSERT_EQ(s.size(), 1u) << "joined at the shared side";
  EXPECT_EQ(s[0].name, "A1");
  EXPECT_EQ(s[0].items, 6);
  EXPECT_NEAR(s[0].area, 200.0f, 1e-3f);
  // A straight run has no area; a clockwise loop its own class.
  addclassedloops(polyline({{30, 0}, {40, 0}, {50, 0}}, false), tree);
  addclassedloop(polyline({{60, 0}, {60, 10}, {70, 10}, {70, 0}}, true), tree);
  s = sections(tree);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].name, "Z2");
  EXPECT_EQ(s[2].name, "C3");
  ideletetree_impl(&tree);
}

TEST(CrossFaces, RunsSplitWhereTheyBreak) {
  zitemtree* tree = newnamedtreenode("");
  zitem* a = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  zitem* b = polyline({{50, 0}, {60, 0}, {60, 10}, {50, 10}}, true);
  zitem* t = a;
  while (t->next != nullptr) t = t->next;
  t->next = b;
  addclassedloops(a, tree);
  EXPECT_EQ(sections(tree).size(), 2u);
  zitemtree* target = newnamedtreenode("");
  addclassedloop(polyline({{0, 50}, {5, 50}, {5, 55}}, true), target);
  renumbersections(&tree, &target);
  EXPECT_EQ(tree, nullptr);
  const std::vector<zsec> s = sections(target);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].name, "A2");
  EXPECT_EQ(s[2].name, "A3");
  ideletetree_impl(&target);
}

TEST(CrossFaces, AThinFaceGetsAnOutlineAroundIt) {
  zitemtree* tree = newnamedtreenode("");
  // A sliver 10 long: there and back along the axis.
  zitem* face = polyline({{0, 0}, {10, 0}, {10, 0.005f}, {0, 0.005f}}, true);
  zitemtree* sub = nullptr;
  treeadditems(nullptr, face, 0, &sub);
  addsectionnode(sub, "F7", 7, tree);
  tidyfaceoutlines(0.42f, tree);
  const std::vector<zsec> s = sections(tree);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].name, "F7");
  EXPECT_EQ(s[0].number, 7);
  // The slot of half-width 0.42 round the 10 long axis.
  EXPECT_NEAR(s[0].area, 10 * 0.84f + 3.1415927f * 0.42f * 0.42f, 0.05f);
  ideletetree_impl(&tree);
}

TEST(CrossFaces, TrimmingHelpers) {
  // A figure eight through (10, 0): the larger lobe stays.
  zitem* eight = polyline({{10, 0}, {20, -5}, {20, 5}, {10, 0}, {0, 2}, {0, -2}}, true);
  keeplargestpart(&eight);
  EXPECT_EQ(countlist(eight), 3);
  EXPECT_NEAR(std::fabs(calcchainarea(eight)), 50.0f, 1e-3f);
  idelitemlist_impl(&eight);
  // A closing stub of rule 99 that retraces the first item goes with it.
  zitem* stub = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {10, 0}, {0, 0}}, false);
  zitem* last = stub;
  while (last->next != nullptr) last = last->next;
  asline(last)->typecode = 99;
  dropclosingstub(&stub);
  EXPECT_EQ(countlist(stub), 3);
  idelitemlist_impl(&stub);
}

}  // namespace
