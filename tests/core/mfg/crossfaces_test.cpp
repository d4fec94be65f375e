// Loop sections of cross-section cuts: runs sorted by the sign of their
// area, loops sharing an edge joined, sections renumbered into another tree.
#include "core/mfg/crossfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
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

zitemtree* facetree(const std::vector<std::vector<std::vector<float>>>& faces) {
  zitemtree* tree = newnamedtreenode("");
  int n = 0;
  for (const auto& f : faces) {
    zitemtree* sub = nullptr;
    treeadditems(nullptr, polyline(f, true), 0, &sub);
    const std::string name = "F" + std::to_string(++n);
    addsectionnode(sub, name.c_str(), n, tree);
  }
  return tree;
}

std::vector<std::vector<float>> square(float x, float y, float side) {
  return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

TEST(CrossFaces, OverlappingFacesMergeIntoTheirUnion) {
  const float d = 0.05f;
  struct zcase {
    const char* what;
    std::vector<std::vector<std::vector<float>>> faces;
    std::vector<float> areas;  // of the faces left, before the widening
    std::vector<float> lengths;
  };
  const std::vector<zcase> cases = {
      {"overlapping", {square(0, 0, 10), square(5, 5, 10)}, {175}, {60}},
      {"sharing a side", {square(0, 0, 10), square(10, 0, 10)}, {200}, {60}},
      {"sharing part of a side", {square(0, 0, 10), {{5, 0}, {15, 0}, {15, 10}, {5, 10}}}, {150}, {50}},
      {"one inside the other", {square(0, 0, 10), square(3, 3, 4)}, {100, 16}, {40, 16}},
      {"apart", {square(0, 0, 10), square(20, 0, 10)}, {100, 100}, {40, 40}},
  };
  for (const zcase& c : cases) {
    zitemtree* tree = facetree(c.faces);
    tidyfaceoutlines(d, tree);
    const std::vector<zsec> s = sections(tree);
    ASSERT_EQ(s.size(), c.areas.size()) << c.what;
    for (size_t k = 0; k < s.size(); ++k) {
      // An outline of length L widened by d gains about L d + pi d^2.
      EXPECT_NEAR(s[k].area, c.areas[k] + c.lengths[k] * d + 3.1415927f * d * d, 0.05f) << c.what << " " << k;
      EXPECT_EQ(s[k].name[0], 'F') << c.what;
    }
    EXPECT_EQ(s[0].number, 1) << c.what;
    ideletetree_impl(&tree);
  }
}

TEST(CrossFaces, MergingTwoCrossingOutlines) {
  zitemtree* tree = facetree({square(0, 0, 10), square(5, 5, 10)});
  std::vector<zitemtree*> f;
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_LEAF) f.push_back(n);
  });
  ASSERT_EQ(f.size(), 2u);
  ASSERT_EQ(mergefaceoutlines(f[0], f[1]), 1);
  zitem* items = nullptr;
  gettreeitems(f[0], &items);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(countlist(items), 8);
  zitem* copy = icopyitemlist_impl(items, nullptr);
  EXPECT_NEAR(calcchainarea(copy), 175.0f, 1e-3f);
  for (zitem* i = copy; i != nullptr; i = i->next) EXPECT_EQ(asline(i)->typecode, 14);
  idelitemlist_impl(&copy);
  zitem* rest = nullptr;
  gettreeitems(f[1], &rest);
  EXPECT_EQ(rest, nullptr) << "the second is left empty";
  ideletetree_impl(&tree);
  // Outlines that do not cross are left alone.
  tree = facetree({square(0, 0, 10), square(3, 3, 4)});
  f.clear();
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_LEAF) f.push_back(n);
  });
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(mergefaceoutlines(f[0], f[1]), 0);
  EXPECT_EQ(sections(tree).size(), 2u);
  ideletetree_impl(&tree);
}

TEST(CrossFaces, ADetourBackAlongTheOutlineIsCut) {
  // A 20 x 10 outline whose top edge dips to (11, 9.9) and back to where it
  // left: the dip goes.
  zitem* c = polyline({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {11, 9.9f}, {10, 10}, {0, 10}}, true);
  cutdetours(&c);
  EXPECT_EQ(countlist(c), 5);
  EXPECT_NEAR(calcchainarea(c), 200.0f, 1e-3f);
  idelitemlist_impl(&c);
  // A deep notch, and a spike past the outline's extent, stay.
  for (float tip : {5.0f, 14.0f}) {
    zitem* notch = polyline({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {11, tip}, {10, 10}, {0, 10}}, true);
    cutdetours(&notch);
    EXPECT_EQ(countlist(notch), 7) << tip;
    idelitemlist_impl(&notch);
  }
}

TEST(CrossFaces, LoopsThatCrossAreNotJoined) {
  // The second loop runs back along the first's right side but also cuts
  // through its top: both stay as they are.
  zitemtree* tree = newnamedtreenode("");
  addclassedloop(polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), tree);
  addclassedloop(polyline({{10, 10}, {10, 0}, {14, 0}, {14, 14}, {5, 14}, {5, 5}}, true), tree);
  const std::vector<zsec> s = sections(tree);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].items, 4);
  EXPECT_EQ(s[1].name, "A2");
  ideletetree_impl(&tree);
  // A run turning straight back gets a stub at the turn.
  zitem* run = polyline({{0, 0}, {10, 0}, {0, 0.001f}}, false);
  insertjointstubs(run);
  ASSERT_EQ(countlist(run), 3);
  EXPECT_NEAR(itemlength(run->next), 0.0f, 1e-6f);
  idelitemlist_impl(&run);
}

TEST(CrossFaces, BentThinOutlinesAreWidenedAlongTheirBend) {
  const float x = 0.42f;
  // The outline round an L of two arms 10 long: x out on every side.
  auto check = [&](zitem* out, const char* what) {
    const float capped = x;
    ASSERT_NE(out, nullptr) << what;
    zsize_tag e;
    itemlistextent(out, &e);
    EXPECT_NEAR(e.xmin, -capped, 0.02f) << what;
    EXPECT_NEAR(e.ymin, -x, 0.02f) << what;
    EXPECT_NEAR(e.xmax, 10 + x, 0.03f) << what;
    EXPECT_NEAR(e.ymax, 10 + capped, 0.03f) << what;
    const float area = std::fabs(calcchainarea(out));
    EXPECT_GT(area, 2 * 10 * 2 * x - 4 * x * x) << what;
    EXPECT_LT(area, 2 * 10 * 2 * x + 4 * x * x) << what;
    zcoord_tag s{}, t{};
    chainends(out, &s, &t);
    EXPECT_LT(std::hypot(s.x - t.x, s.y - t.y), 0.01f) << what << ": closed";
  };
  zitem* arm = polyline({{0, 0}, {10, 0}, {10, 10}}, false);
  zitem* wide = widenthinchain(arm, x);
  check(wide, "a bent chain");
  idelitemlist_impl(&wide);
  idelitemlist_impl(&arm);
  {
    // The pieces of a cut come in any order: the slots still make one band.
    zitem* a = polyline({{0, 0}, {4, 0}}, false);
    zitem* c = polyline({{7, 0}, {10, 0}}, false);
    zitem* b = polyline({{4, 0}, {7, 0}}, false);
    a->next = c;
    c->next = b;
    zitem* band = widenthinchain(a, x);
    ASSERT_NE(band, nullptr);
    zsize_tag be;
    itemlistextent(band, &be);
    EXPECT_NEAR(be.xmin, -x, 0.02f);
    EXPECT_NEAR(be.xmax, 10 + x, 0.02f);
    idelitemlist_impl(&band);
    idelitemlist_impl(&a);
  }
  // A face cut edge-on along a bend, a sliver 0.01 wide: the band round its
  // centre line.
  zitem* sliver = polyline({{0, 0}, {10, 0}, {10, 10}, {9.99f, 10}, {9.99f, 0.01f}, {0, 0.01f}}, true);
  offsetthinoutline(&sliver, x);
  ASSERT_NE(sliver, nullptr);
  zsize_tag e;
  itemlistextent(sliver, &e);
  EXPECT_NEAR(e.xmin, -0.005f, 0.02f) << "a flat cap at the free end";
  EXPECT_NEAR(e.ymin, -x, 0.02f);
  EXPECT_NEAR(e.xmax, 10 + x, 0.03f);
  EXPECT_GE(e.ymax, 10.0f);
  EXPECT_LE(e.ymax, 10 + x + 0.03f);
  const float area = std::fabs(calcchainarea(sliver));
  EXPECT_GT(area, 2 * 10 * 2 * x - 4 * x * x);
  EXPECT_LT(area, 2 * 10 * 2 * x + 4 * x * x);
  idelitemlist_impl(&sliver);
}

TEST(CrossFaces, ARowOfOverlappingFacesBecomesOne) {
  // A hundred faces 2 wide, each overlapping the next: merging takes faces
  // out of the tree one after another while the rest are still to come.
  std::vector<std::vector<std::vector<float>>> f;
  for (int i = 0; i < 100; ++i) f.push_back({{0.9f * i, 0}, {0.9f * i + 2, 0}, {0.9f * i + 2, 20}, {0.9f * i, 20}});
  zitemtree* tree = facetree(f);
  const float d = 0.47f;
  tidyfaceoutlines(d, tree);
  const std::vector<zsec> s = sections(tree);
  ASSERT_EQ(s.size(), 1u);
  const float w = 0.9f * 99 + 2, h = 20;
  EXPECT_NEAR(s[0].area, w * h + 2 * (w + h) * d + 3.1415927f * d * d, 1.0f);
  ideletetree_impl(&tree);
}


// Every item of the outline in order, so a faster merge can be held to the
// same result item for item.
struct zprint {
  int items = 0;
  double length = 0, area = 0, weighted = 0;
};

zprint fingerprint(zitemtree* section) {
  zprint f;
  zitem* items = nullptr;
  gettreeitems(section, &items);
  zitem* last = nullptr;
  zitem* copy = icopyitemlist_impl(items, &last);
  f.area = calcchainarea(copy);
  f.length = listlength(copy);
  for (const zitem* i = copy; i != nullptr; i = i->next) {
    zcoord_tag s{}, e{}, mid{};
    if (i->type == ITEM_LINE) {
      s = {asline(i)->geom.startx, asline(i)->geom.starty};
      e = {asline(i)->geom.endx, asline(i)->geom.endy};
    }
    igetmidpt_impl(i, &mid);
    ++f.items;
    f.weighted += f.items * (5.0 * mid.x + 13.0 * mid.y);
    f.weighted += f.items * (s.x + 3.0 * s.y + 7.0 * e.x + 11.0 * e.y);
  }
  idelitemlist_impl(&copy);
  return f;
}

TEST(CrossFaces, ARowOfFacesMergesToTheSameOutlineItemForItem) {
  // Faces of steps in height, foot and width, each overlapping the next, and one
  // standing clear of the row: the outline's items, their order and their
  // ends are pinned.
  std::vector<std::vector<std::vector<float>>> f;
  for (int i = 0; i < 100; ++i) {
    const float x = 0.9f * i, w = 1.0f + 0.6f * (i % 2), y = 0.8f * (i % 5), h = 20 + 1.1f * (i % 3);
    f.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
  }
  f.push_back(square(200, 0, 5));
  zitemtree* tree = facetree(f);
  tidyfaceoutlines(0.47f, tree);
  std::vector<zitemtree*> faces;
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->header != nullptr && n->kind != TREE_LEAF && n->header->name[0] == 'F') faces.push_back(n);
  });
  ASSERT_EQ(faces.size(), 2u);
  const zprint row = fingerprint(faces[0]);
  EXPECT_EQ(row.items, 422);
  EXPECT_NEAR(row.length, 391.29718, 1e-3);
  EXPECT_NEAR(row.area, 2195.6152, 1e-3);
  // Each item's start, end and midpoint weighted by its place in the order.
  EXPECT_NEAR(row.weighted, 68923448.06, 0.05);
  EXPECT_EQ(fingerprint(faces[1]).items, 8) << "the face clear of the row stays as it was";
  ideletetree_impl(&tree);
}

}  // namespace

// Scenes of scattered faces of several shapes, many overlapping: faces that
// grow by several merges, merge again in a later pass, lie inside others or
// join nothing. The outlines are pinned item for item (the sums below came
// from the pairwise merging a face at a time).
TEST(CrossFaces, ScatteredFacesMergeToTheSameOutlinesItemForItem) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int sections = 0, items = 0;
  double sum = 0;
  for (int scene = 0; scene < 40; ++scene) {
    std::vector<std::vector<std::vector<float>>> f;
    for (int k = 0; k < 3 + scene; ++k) {
      const float cx = 30 * next(), cy = 20 * next();
      switch ((scene + k) % 4) {
        case 0: {
          const float w = 1 + 8 * next(), h = 1 + 8 * next();
          f.push_back({{cx, cy}, {cx + w, cy}, {cx + w, cy + h}, {cx, cy + h}});
          break;
        }
        case 1: {
          std::vector<std::vector<float>> p;
          const int m = 3 + static_cast<int>(5 * next());
          const float r = 1 + 4 * next();
          for (int j = 0; j < m; ++j) {
            const float a = 6.2831853f * static_cast<float>(j) / static_cast<float>(m) + 0.3f * next();
            p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
          }
          f.push_back(p);
          break;
        }
        case 2: {
          const float w = 0.2f + 0.5f * next(), h = 5 + 10 * next();
          f.push_back({{cx, cy}, {cx + w, cy}, {cx + w, cy + h}, {cx, cy + h}});
          break;
        }
        default: {
          const float x = std::floor(cx), y = std::floor(cy);
          f.push_back({{x, y}, {x + 4, y}, {x + 4, y + 2}, {x + 2, y + 2}, {x + 2, y + 4}, {x, y + 4}});
        }
      }
    }
    zitemtree* tree = facetree(f);
    tidyfaceoutlines(scene % 2 != 0 ? 0.47f : 0.05f, tree);
    if (scene % 3 == 0) tidyfaceoutlines(0.42f, tree);
    foreachsectionentry(tree, [&](zitemtree* n) {
      if (n->header == nullptr || n->kind == TREE_LEAF || n->header->name[0] != 'F') return;
      const zprint p = fingerprint(n);
      ++sections;
      items += p.items;
      sum += (scene + 1) * (p.weighted + 3 * p.length + 7 * p.area);
    });
    ideletetree_impl(&tree);
  }
  EXPECT_EQ(sections, 178);
  EXPECT_EQ(items, 5364);
  EXPECT_NEAR(sum, 2917278027.9357, 0.5);
}
