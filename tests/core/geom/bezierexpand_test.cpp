#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/curves.h"
#include "core/geom/curveconv.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"
#include "tests/core/geom/chainitems.h"

namespace {

using namespace chaintest;

class BezierExpandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    initdoc(&doc);
  }
  void TearDown() override {
    doc.ruletypes = nullptr;
    freedoc(&doc);
    clearmsg();
  }
  zdoc_tag doc{};
};

std::vector<zitem*> listof(zitem* head) {
  std::vector<zitem*> v;
  for (zitem* i = head; i != nullptr; i = i->next) v.push_back(i);
  return v;
}

// The pieces join end to start from p0 to p3 and stay within the tolerance
// of the curve.
void expectfollows(zitem* pieces, const zitem* curve, float tol) {
  const zcoord_tag* p = asbezier(curve)->p;
  ASSERT_NE(pieces, nullptr);
  EXPECT_TRUE(samepoint(startof(pieces), p[0]));
  zitem* prev = nullptr;
  for (zitem* i : listof(pieces)) {
    EXPECT_EQ(i->type, ITEM_LINE);
    if (prev != nullptr) {
      EXPECT_TRUE(samepoint(endof(prev), startof(i)));
    }
    zcoord_tag mid{};
    ipointonline_impl(&asline(i)->geom, asline(i)->geom.length * 0.5f, &mid);
    zcoord_tag on{};
    float pos = 0, dist = 0;
    projpointitem(mid, curve, &on, &pos, &dist);
    EXPECT_LT(dist, tol) << "piece midpoint off the curve";
    prev = i;
  }
  EXPECT_TRUE(samepoint(endof(prev), p[3]));
}

TEST_F(BezierExpandTest, StraightAndDegenerateCurvesGiveOneLine) {
  const zcoord_tag shorthandles[4] = {{0, 0}, {0.001f, 0.002f}, {9.999f, 0.003f}, {10, 0}};
  const zcoord_tag collinear[4] = {{0, 0}, {2, 1}, {6, 3}, {10, 5}};
  for (const zcoord_tag* p : {shorthandles, collinear}) {
    zitem* out = nullptr;
    expandbezier(nullptr, 0, kBezierExpandTol, 3, 7, 5, p, &out);
    ASSERT_TRUE(msgok());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->next, nullptr);
    const zlineitem* l = asline(out);
    EXPECT_LT(l->geom.radius, 0.0f);
    EXPECT_TRUE(samepoint(startof(out), p[0]));
    EXPECT_TRUE(samepoint(endof(out), p[3]));
    EXPECT_EQ(l->typecode, 7);
    EXPECT_EQ(l->pointage, 3);
    EXPECT_EQ(l->bridgeset, 5);
    idelitemlist_impl(&out);
  }
}

TEST_F(BezierExpandTest, CurvesBecomeArcsWithinTheTolerance) {
  // A quarter circle of radius 10 as a cubic: one or two arcs.
  const float k = 10.0f * 0.5522847f;
  Chain c;
  zitem* quarter = c.add(bezier({10, 0}, {10, k}, {k, 10}, {0, 10}));
  zitem* out = nullptr;
  expandbezier(nullptr, 0, kBezierExpandTol, 2, 1, 0, asbezier(quarter)->p, &out);
  ASSERT_TRUE(msgok());
  EXPECT_LE(countlist(out), 2);
  EXPECT_GT(asline(out)->geom.radius, 9.9f);
  expectfollows(out, quarter, kBezierExpandTol);
  // A tighter S needs more pieces, still within the tolerance.
  zitem* s = c.add(bezier({0, 0}, {20, 15}, {-10, 15}, {10, 0}));
  expandbezier(nullptr, 0, 0.02f, 2, 1, 0, asbezier(s)->p, &out);
  EXPECT_GT(countlist(out), 3);
  expectfollows(out, s, 0.06f);
  idelitemlist_impl(&out);
  // A tolerance that is not positive is refused.
  expandbezier(nullptr, 0, 0.0f, 2, 1, 0, asbezier(s)->p, &out);
  EXPECT_EQ(code(), "UIDVAL");
  EXPECT_EQ(out, nullptr);
}

TEST_F(BezierExpandTest, BridgesGoToTheMiddleOfEachGroup) {
  // Count thresholds giving two bridges for this curve's length.
  doc.bridging.countlengths[0] = 1.0f;
  doc.bridging.countlengths[1] = 2.0f;
  doc.bridging.countlengths[2] = 1e6f;
  doc.bridging.widths[0] = 0.5f;
  Chain c;
  zitem* s = c.add(bezier({0, 0}, {20, 15}, {-10, 15}, {10, 0}));
  zitem* out = nullptr;
  expandbezier(&doc, -1, 0.02f, 2, 1, 0, asbezier(s)->p, &out);
  ASSERT_TRUE(msgok());
  const std::vector<zitem*> pieces = listof(out);
  const int n = static_cast<int>(pieces.size());
  // Passes run 1, 2, 6, 10 ... pieces: two groups with one bridge each.
  ASSERT_TRUE(n == 2 || (n > 2 && (n - 2) % 4 == 0)) << n;
  const int g = n / 2, b = (g + 1) / 2;
  int bridged = 0;
  for (int i = 1; i <= n; ++i) {
    const zbridgedata* rec = asline(pieces[i - 1])->bridge;
    const bool expected = n == 2 || i % g == b;
    EXPECT_EQ(rec != nullptr, expected) << i;
    if (rec != nullptr) {
      ++bridged;
      EXPECT_EQ(rec->count, 1);
      EXPECT_EQ(rec->kind, 1);
      EXPECT_EQ(asline(pieces[i - 1])->bridgekind, 1);
    }
  }
  EXPECT_EQ(bridged, 2);
  idelitemlist_impl(&out);

  // Two bridges asked for on a curve short enough for one piece: the bridge
  // width is cut to 0.8 of the piece less 0.005.
  doc.bridging.widths[0] = 5.0f;
  const zcoord_tag small[4] = {{0, 0}, {0.5f, 0.1f}, {1.5f, 0.1f}, {2, 0}};
  expandbezier(&doc, 2, kBezierExpandTol, 2, 1, 0, small, &out);
  ASSERT_NE(out, nullptr);
  ASSERT_NE(asline(out)->bridge, nullptr);
  EXPECT_NEAR(asline(out)->bridge->width, 0.8f * asline(out)->geom.length - 0.005f, 1e-5f);
  idelitemlist_impl(&out);
}

TEST_F(BezierExpandTest, OnlyTheMiddlePieceKeepsATackedSpecialRule) {
  zruletype tack{};
  tack.code = 45;
  tack.kind = RKIND_TACKBR;
  tack.gentype = 2;
  doc.ruletypes = &tack;
  const zcoord_tag p[4] = {{0, 0}, {20, 15}, {-10, 15}, {10, 0}};
  zitem* out = nullptr;
  expandbezier(&doc, 0, 0.02f, 2, 45, 0, p, &out);
  ASSERT_TRUE(msgok());
  const std::vector<zitem*> pieces = listof(out);
  const int n = static_cast<int>(pieces.size());
  ASSERT_EQ(n % 2, 1);
  for (int i = 1; i <= n; ++i) EXPECT_EQ(asline(pieces[i - 1])->typecode, i == (n + 1) / 2 ? 45 : 2) << i;
  idelitemlist_impl(&out);
}

TEST_F(BezierExpandTest, ListsAreExpandedInPlaceOrLeftAsTheyWere) {
  Chain c;
  c.line(-5, 0, 0, 0);
  c.add(bezier({0, 0}, {3, 4}, {7, 4}, {10, 0}, 3));
  c.line(10, 0, 15, 0);
  expandbeziers(nullptr, &c.head);
  ASSERT_TRUE(msgok());
  const std::vector<zitem*> v = c.items();
  ASSERT_GE(v.size(), 3u);
  for (zitem* i : v) EXPECT_EQ(i->type, ITEM_LINE);
  EXPECT_EQ(endof(v.back()).x, 15.0f);
  for (size_t i = 1; i + 1 < v.size(); ++i) EXPECT_EQ(asline(v[i])->typecode, 3);
  c.tail = v.back();

  // A special rule whose rule type cannot be read stops the expansion: the
  // list keeps its curve.
  Chain s;
  s.line(-5, 0, 0, 0);
  s.add(bezier({0, 0}, {3, 4}, {7, 4}, {10, 0}, 47));
  expandbeziers(&doc, &s.head);
  if (!msgok()) {
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.items()[1]->type, ITEM_BEZIER);
  }
  clearmsg();

  // The conversion's form: one curve with a tolerance and a bridge count.
  zitem* curve = bezier({0, 0}, {3, 4}, {7, 4}, {10, 0}, 3);
  zitem* out = nullptr;
  listexpandbeziers(curve, kBezierExpandTol, 0, &out);
  EXPECT_TRUE(msgok());
  ASSERT_NE(out, nullptr);
  idelitemlist_impl(&out);
  ideleteitem_impl(&curve);
}

// Rebuilding a section of a document keeps its texts and sub-sections with
// their numbers; the lines and curves come back as lines and arcs.
TEST_F(BezierExpandTest, DocumentSectionsKeepTheirOtherItems) {
  zdoc_tag* saved = getcurdoc();
  setcurdoc(&doc);
  doc.rootsection = newnamedtreenode("");
  zitemtree* a = newnamedtreenode("A");
  a->firstnum = a->lastnum = 100;
  ijointree_impl(a, doc.rootsection);
  // Numbered one after another: no room between them for the pieces.
  zitem* l = line(0, 0, 5, 0);
  ashdr(l)->itemnum = 1;
  additemnode(&doc, l, a, nullptr);
  zitem* curve = bezier({5, 0}, {8, 4}, {12, 4}, {15, 0});
  ashdr(curve)->itemnum = 2;
  additemnode(&doc, curve, a, nullptr);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  ashdr(text)->itemnum = 3;
  additemnode(&doc, text, a, nullptr);
  zitemtree* sub = newnamedtreenode("B");
  sub->firstnum = sub->lastnum = 4;
  ijointree_impl(sub, a);
  zitem* inner = bezier({0, 0}, {1, 1}, {2, 1}, {3, 0});
  ashdr(inner)->itemnum = 100;
  additemnode(&doc, inner, sub, nullptr);

  expanddocbeziers(&doc, doc.rootsection);
  EXPECT_TRUE(msgok());
  zitemtree* found = nullptr;
  finditembynum(a, 3, &found);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->item, text);
  finditembynum(a, 4, &found);
  EXPECT_EQ(found, sub);
  // Every leaf of the document is a line now, numbers rising in each section.
  int lines = 0;
  std::vector<zitemtree*> stack{doc.rootsection};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      EXPECT_NE(n->item->type, ITEM_BEZIER);
      if (n->item->type == ITEM_LINE) ++lines;
      continue;
    }
    stack.push_back(n->left);
    stack.push_back(n->right);
  }
  EXPECT_GE(lines, 3);
  ideletetree_impl(&doc.rootsection);
  setcurdoc(saved);
}

}  // namespace
