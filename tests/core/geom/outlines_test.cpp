// Outlines and holes of item trees, doubled lines, and the AREa verb, with
// the loop services of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chainitems.h"
#include "core/geom/outlines.h"
#include "core/geom/points.h"
#include "core/mfg/loops.h"
#include "core/model/itemtrees.h"
#include "core/model/work.h"
#include "core/model/sectiontree.h"
#include "geomcmdfixture.h"

namespace {

using chaintest::Chain;

// The overlap removal of the tests: items of the first tree equal to an
// item of the second are taken out.
void removeequal(zenviron*, zdoc_tag*, zitemtree** first, zitemtree* second, const zseldata*, float, int) {
  zitem* list = nullptr;
  zitem* tail = nullptr;
  std::vector<zitemtree*> stack{second};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) {
        zitem* c = icopyitem_impl(n->item);
        c->next = nullptr;
        appenditemtail(c, &list, &tail);
      }
      continue;
    }
    stack.push_back(n->right);
    stack.push_back(n->left);
  }
  removeoutlineitems(list, first);
  idelitemlist_impl(&list);
}
void removeequaldefault(zenviron* env, zdoc_tag* doc, zitemtree** first, zitemtree* second, const zseldata* f,
                        float tol) {
  removeequal(env, doc, first, second, f, tol, 0);
}
void nosplits(zitemtree*, zitemtree*, float) {}
void samechain(zitem**) {}
void noretraces(zitem**) {}

class Outlines : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    gloopcalls.checkoverlap = removeequal;
    gloopcalls.checkoverlapdefault = removeequaldefault;
    gloopcalls.intersecttrees = nosplits;
    gloopcalls.rechainitems = samechain;
    gloopcalls.removeretraces = noretraces;
  }
  void TearDown() override {
    ideletetree_impl(&tree);
    GeomCommandTest::TearDown();
  }
  // A free tree of straight lines through each path's points.
  void build(std::initializer_list<std::initializer_list<zcoord_tag>> paths) {
    Chain c;
    for (const auto& p : paths) c.path(p);
    treeadditems(&doc, c.head, 0, &tree);
    c.head = c.tail = nullptr;
  }
  int treecount() {
    int n = 0;
    std::vector<zitemtree*> stack{tree};
    while (!stack.empty()) {
      zitemtree* t = stack.back();
      stack.pop_back();
      if (t == nullptr) continue;
      if (t->kind == TREE_LEAF) {
        n += t->item != nullptr ? 1 : 0;
        continue;
      }
      stack.push_back(t->left);
      stack.push_back(t->right);
    }
    return n;
  }
  zitemtree* tree = nullptr;
};

TEST_F(Outlines, ASquareDrawnTwiceLosesBothCopies) {
  build({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}});
  zitem* copies = removereverseddoubles(&tree);
  EXPECT_EQ(countlist(copies), 4);
  EXPECT_EQ(treecount(), 0);
  idelitemlist_impl(&copies);
}

TEST_F(Outlines, OnlyThePairsGoNotOtherItemsOfRuleCodeZero) {
  Chain c;
  c.line(0, 0, 10, 0, 0);   // a plain line of code 0 with no partner
  c.line(20, 0, 30, 0);
  c.line(30, 0, 20, 0);
  treeadditems(&doc, c.head, 0, &tree);
  c.head = c.tail = nullptr;
  zitem* copies = removereverseddoubles(&tree);
  EXPECT_EQ(countlist(copies), 1);
  idelitemlist_impl(&copies);
  ASSERT_EQ(treecount(), 1);
  zitem* left = gettreeitems(tree, nullptr);
  EXPECT_EQ(chaintest::endof(left).x, 10.0f);
  EXPECT_EQ(ashdr(left)->typecode, 0);
}

// The tree built again holds each item it keeps once: an image kept beside
// the pairs counts one holder more, as before, not two.
TEST_F(Outlines, AnImageKeptBesideThePairsCountsOneHolder) {
  Chain c;
  c.line(20, 0, 30, 0);
  c.line(30, 0, 20, 0);
  zitem* image = nullptr;
  allocitem(&image, ITEM_IMAGE);
  zimageitem shared{};
  shared.usecount = 1;
  asimage(image)->shared = reinterpret_cast<zimage*>(&shared);
  c.add(image);
  treeadditems(&doc, c.head, 0, &tree);
  c.head = c.tail = nullptr;
  ASSERT_EQ(shared.usecount, 2);
  zitem* copies = removereverseddoubles(&tree);
  EXPECT_EQ(countlist(copies), 1);
  idelitemlist_impl(&copies);
  EXPECT_EQ(treecount(), 1);
  EXPECT_EQ(shared.usecount, 2);
  ideletetree_impl(&tree);
  EXPECT_EQ(shared.usecount, 1);
}

// The pairs of a plain greedy pass: each line in the tree's order takes
// its earliest partner still free. The lines are told apart by rule code.
std::vector<int> greedypairs(const std::vector<zitem*>& lines) {
  std::vector<int> firsts;
  std::vector<bool> gone(lines.size(), false);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (gone[i]) continue;
    for (size_t j = 0; j < lines.size(); ++j) {
      if (j == i || gone[j]) continue;
      if (samepoint(chaintest::startof(lines[j]), chaintest::endof(lines[i])) &&
          samepoint(chaintest::endof(lines[j]), chaintest::startof(lines[i]))) {
        gone[i] = gone[j] = true;
        firsts.push_back(ashdr(lines[i])->typecode);
        break;
      }
    }
  }
  return firsts;
}

// Lines stacked on one another, few and so many that their partners are
// not listed but asked for line by line, pair as the plain pass pairs them.
TEST_F(Outlines, DoubledLinesPairAsAPlainGreedyPassPairsThem) {
  for (int stacked : {3, 40}) {
    ideletetree_impl(&tree);
    Chain c;
    int16_t code = 1;
    for (int k = 0; k < stacked; ++k) {
      // Ends a little apart within the tolerance, both ways round, and a
      // line of the square each time.
      const float d = 0.001f * static_cast<float>(k % 4);
      c.line(0 + d, 0, 10, 0 - d, code++);
      c.line(10, 0, 0, 0, code++);
      if (k % 3 == 0) c.line(10 + d, 0, 0, 0, code++);
      c.line(10, 0, 10, 10 + d, code++);
    }
    std::vector<zitem*> order;
    for (zitem* i = c.head; i != nullptr; i = i->next) order.push_back(i);
    const std::vector<int> expected = greedypairs(order);
    treeadditems(&doc, c.head, 0, &tree);
    c.head = c.tail = nullptr;
    zitem* copies = removereverseddoubles(&tree);
    std::vector<int> got;
    for (zitem* i = copies; i != nullptr; i = i->next) got.push_back(ashdr(i)->typecode);
    idelitemlist_impl(&copies);
    EXPECT_EQ(got, expected) << stacked;
    EXPECT_EQ(treecount(), static_cast<int>(order.size() - 2 * expected.size())) << stacked;
  }
}

// Many short lines between the points of a small lattice across zero, their
// ends moved by up to most of the tolerance, so that some lines pair and
// some just fail to, with midpoints on both sides of cell edges: spread over
// the lattice (few partners each) and heaped on a few edges (very many),
// they pair as the plain pass pairs them.
TEST_F(Outlines, ScatteredDoublesPairAsAPlainGreedyPassPairsThem) {
  std::mt19937 random(17);
  std::uniform_int_distribution<int> lattice(0, 10), step(-1, 1);
  std::uniform_real_distribution<float> jitter(-0.0035f, 0.0035f);
  for (int edges : {0, 5}) {
    ideletetree_impl(&tree);
    Chain c;
    int16_t code = 1;
    for (int k = 0; k < 1500; ++k) {
      int a = lattice(random), b = lattice(random), da = step(random), db = step(random);
      if (edges > 0) {
        a = k % edges;
        b = 2;
        da = 1;
        db = (k % edges) % 3 - 1;
      }
      if (da == 0 && db == 0) da = 1;
      float x0 = -0.2f + 0.04f * static_cast<float>(a), y0 = -0.2f + 0.04f * static_cast<float>(b);
      float x1 = x0 + 0.04f * static_cast<float>(da), y1 = y0 + 0.04f * static_cast<float>(db);
      if (random() % 2 == 0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
      }
      c.line(x0 + jitter(random), y0 + jitter(random), x1 + jitter(random), y1 + jitter(random), code++);
    }
    std::vector<zitem*> order;
    for (zitem* i = c.head; i != nullptr; i = i->next) order.push_back(i);
    const std::vector<int> expected = greedypairs(order);
    treeadditems(&doc, c.head, 0, &tree);
    c.head = c.tail = nullptr;
    zitem* copies = removereverseddoubles(&tree);
    std::vector<int> got;
    for (zitem* i = copies; i != nullptr; i = i->next) got.push_back(ashdr(i)->typecode);
    idelitemlist_impl(&copies);
    EXPECT_GT(expected.size(), 100u) << edges;
    EXPECT_EQ(got, expected) << edges;
    EXPECT_EQ(treecount(), static_cast<int>(order.size() - 2 * expected.size())) << edges;
  }
}

TEST_F(Outlines, SharpestTurnRunsCounterClockwiseOutside) {
  // A square with a diagonal inside: the walk keeps to the outside.
  build({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{10, 0}, {0, 10}}});
  zitem* outline = tightestturnoutline(tree);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(countlist(outline), 4);
  EXPECT_GT(calcchainarea(outline), 99.0f);
  idelitemlist_impl(&outline);
  // An open path never comes back.
  ideletetree_impl(&tree);
  build({{{0, 0}, {10, 0}, {10, 10}}});
  EXPECT_EQ(tightestturnoutline(tree), nullptr);
  // Nothing starts at the rightmost point: no step at all.
  ideletetree_impl(&tree);
  build({{{0, 0}, {10, 0}}});
  EXPECT_EQ(tightestturnoutline(tree), nullptr);
}

TEST_F(Outlines, AFigureEightOfTwoSquaresTouchingAtACorner) {
  build({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}});
  zitem* outline = tightestturnoutline(tree);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(countlist(outline), 8);
  idelitemlist_impl(&outline);
}

TEST_F(Outlines, ASquareInASquareAppendsTheHole) {
  // The walks follow the items' directions: the outer square runs
  // counter-clockwise, the hole clockwise.
  build({{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}}});
  int status = -1;
  zitem* outline = outlineoftree(&tree, true, kHolesAppend, &status);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(status, 2);
  ASSERT_EQ(countlist(outline), 8);
  zitem* inner = outline;
  Chain outer;
  for (int i = 0; i < 4; ++i) inner = inner->next;
  // The outer square counter-clockwise, then the inner one (a hole).
  zitem* cut = outline;
  for (int i = 0; i < 3; ++i) cut = cut->next;
  cut->next = nullptr;
  EXPECT_NEAR(calcchainarea(outline), 10000.0f, 1e-2f);
  EXPECT_NEAR(calcchainarea(inner), -400.0f, 1e-2f);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&inner);
  // An outer square drawn clockwise still comes first, turned.
  ideletetree_impl(&tree);
  build({{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, {{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}}});
  outline = outlineoftree(&tree, true, kHolesAppend, &status);
  ASSERT_EQ(countlist(outline), 8);
  EXPECT_EQ(status, 2);
  inner = outline;
  for (int i = 0; i < 4; ++i) inner = inner->next;
  cut = outline;
  for (int i = 0; i < 3; ++i) cut = cut->next;
  cut->next = nullptr;
  EXPECT_NEAR(calcchainarea(outline), 10000.0f, 1e-2f);
  EXPECT_NEAR(calcchainarea(inner), -400.0f, 1e-2f);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&inner);
  // Hole mode 1 only says there is one.
  ideletetree_impl(&tree);
  build({{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, {{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}}});
  outline = outlineoftree(&tree, true, kHolesReport, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(countlist(outline), 4);
  idelitemlist_impl(&outline);
}

TEST_F(Outlines, TheRealServicesGiveTheOutline) {
  gloopcalls = realloopcalls();
  build({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
  int status = -1;
  zitem* outline = outlineoftree(&tree, true, kHolesNone, &status);
  ASSERT_NE(outline, nullptr);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(calcchainarea(outline), 100.0f, 1e-2);
  EXPECT_EQ(status, 0);
  idelitemlist_impl(&outline);
  clearmsg();
}

// ---- AREa

zitem* rectangle(float w, float h) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const zcoord_tag p[5] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
  for (int i = 0; i < 4; ++i) appenditemtail(chaintest::line(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y), &head, &tail);
  return head;
}

float tracedgap = 0.0f;
zitem* outlineof100by50(zenviron*, const zseldata*, float gap) {
  tracedgap = gap;
  return rectangle(100, 50);
}

// Uses the tree up, as the real service does in these modes.
void twoloops(int kind, float, zitemtree* tree, zitem** gaps, float* area, float* less, int32_t* errors) {
  if (tree != nullptr) ideletetree_impl(&tree);
  *gaps = nullptr;
  *area = kind == 6 ? 1200.0f : 1000.0f;
  *less = 800.0f;
  *errors = 1;
}

class AreaCommand : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    gloopcalls.selectionoutline = outlineof100by50;
    gloopcalls.buildloops = twoloops;
  }
  void drawrectangle() {
    int n = 100;
    for (zitem* i = rectangle(100, 50); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      asline(i)->itemnum = static_cast<uint16_t>(n);
      n += 100;
      additemnode(&doc, i, doc.rootsection, nullptr);
      i = next;
    }
  }
};

TEST_F(AreaCommand, VariablesInAnInchDocumentAndNothingPrinted) {
  doc.unitscale = 25.4f;
  ASSERT_EQ(exec("AREa VARiable A1 A2"), "      ");
  EXPECT_FLOAT_EQ(var("A1"), 5000.0f / (25.4f * 25.4f));
  EXPECT_NEAR(var("A1"), 7.750016f, 1e-5f);
  EXPECT_FLOAT_EQ(var("A2"), var("A1"));
  EXPECT_TRUE(lines().empty());
  // The section's own rule items with DN.
  drawrectangle();
  ASSERT_EQ(exec("AREa DN VARiable B"), "      ");
  EXPECT_NEAR(var("B"), 7.750016f, 1e-5f);
}

TEST_F(AreaCommand, ReportsTheAreaAndTheLoopsOfASelection) {
  ASSERT_EQ(exec("AREa"), "      ");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Area =  5000"}));
  ASSERT_EQ(exec("AREa SELection"), "      ");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Area =  1200  Area-holes =  800 (follow loop error - try changing gap)"}));
  ASSERT_EQ(exec("AREa FILL VARiable L H E"), "      ");
  EXPECT_EQ(var("L"), 1000.0f);
  EXPECT_EQ(var("H"), 800.0f);
  EXPECT_EQ(var("E"), 1.0f);
}

TEST_F(AreaCommand, TheOutlineIsTracedAcrossTheGapAsked) {
  ASSERT_EQ(exec("AREa VARiable A"), "      ");
  EXPECT_FLOAT_EQ(tracedgap, coresettings->followgap);
  ASSERT_EQ(exec("AREa GAP 2 VARiable A"), "      ");
  EXPECT_FLOAT_EQ(tracedgap, 2.0f);
  doc.unitscale = 25.4f;
  ASSERT_EQ(exec("AREa GAP 0.1 VARiable A"), "      ");
  EXPECT_FLOAT_EQ(tracedgap, 2.54f);
  // Never below the point tolerance.
  ASSERT_EQ(exec("AREa GAP 0 VARiable A"), "      ");
  EXPECT_FLOAT_EQ(tracedgap, 0.005f);
}

TEST_F(AreaCommand, AnEmptySectionHasNoRuleItems) {
  EXPECT_EQ(exec("AREa DN"), "WILNON");
  EXPECT_EQ(exec("AREa GAP 2000000"), "UILSIZ");
}

TEST_F(AreaCommand, FilledAndStrokedGroups) {
  // A filled group (class 1001, fill code 10) holding a 100 by 50
  // rectangle, and a stroked one (class 1002, code 1, width 2) holding a
  // line 30 long: 5000 + 60.
  zitemtree* fill = addsection(doc.rootsection, "G1", 100, 1001, 10);
  zitemtree* stroke = addsection(doc.rootsection, "G2", 200, 1002, 1);
  stroke->header->strokewidth = 2.0f;
  int n = 100;
  for (zitem* i = rectangle(100, 50); i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    asline(i)->itemnum = static_cast<uint16_t>(n);
    n += 100;
    additemnode(&doc, i, fill, nullptr);
    i = next;
  }
  addline(stroke, 100, 0, 0, 30, 0);
  ASSERT_EQ(exec("AREa (:,1,2) VARiable A"), "      ");
  EXPECT_NEAR(var("A"), 5060.0f, 1e-2f);
  ASSERT_EQ(exec("AREa (:,1,2) COLOR 2 VARiable B"), "      ");
  EXPECT_NEAR(var("B"), 60.0f, 1e-3f);
}

}  // namespace

namespace {

TEST_F(AreaCommand, TheLoopEngineMeasuresARingWithAHole) {
  gloopcalls = realloopcalls();
  int n = 100;
  const zcoord_tag p[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const zcoord_tag h[5] = {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}};
  for (const zcoord_tag* q : {p, h})
    for (int i = 0; i < 4; ++i) {
      zitem* l = chaintest::line(q[i].x, q[i].y, q[i + 1].x, q[i + 1].y);
      asline(l)->itemnum = static_cast<uint16_t>(n);
      n += 100;
      additemnode(&doc, l, doc.rootsection, nullptr);
    }
  ASSERT_EQ(exec("AREa FILL VARiable A1 A2"), "      ");
  EXPECT_NEAR(var("A1"), 100.0f, 1e-2);
  EXPECT_NEAR(var("A2"), 96.0f, 1e-2);
}

}  // namespace
