// Rubber edge kinds on a small layout: an edge shared by two one-ups, a
// bottom edge along the sheet's waste split off as its own group, free and
// inner edges, and the curve mode that treats curved rules as cuts.
#include "mfg/rubber/rubberclassify.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

// The fixture owns what it builds: path() results hang on layout, edge() results on groups, and
// TearDown frees both. A test that hands the list to a call that may replace its head must take it
// out of groups first.
class RubberClassify : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    layout.oneuppresent = 1;
    layout.layoutextent = {0, 20, 0, 10};
    layout.sheetextent = {-10, 30, -10, 20};
    // Two one-ups side by side, and the waste of the sheet round them.
    layout.oneups = path(rect(0, 0, 10, 10));
    layout.oneups->next = path(rect(10, 0, 20, 10));
    layout.wasteregions = path(rect(-10, -10, 30, 20));
    zitem* hole = nullptr;
    zitem* tail = nullptr;
    // The hole runs clockwise while rect() runs counter-clockwise, so the two loops of the waste
    // region have opposite directions.
    const pts inner = {{0, 0}, {0, 10}, {20, 10}, {20, 0}};
    for (size_t k = 0; k < inner.size(); ++k) {
      const auto& a = inner[k];
      const auto& b = inner[(k + 1) % inner.size()];
      appenditemtail(line(0, a.first, a.second, b.first, b.second, 14), &hole, &tail);
    }
    // Both loops sit in one region's chain, the layout being the hole in the sheet. The extent
    // worked out in path() still holds, since the hole lies inside the outer loop.
    laserpath::append(&layout.wasteregions->items, hole);
  }
  void TearDown() override {
    for (zpathlist** l : {&layout.oneups, &layout.wasteregions})
      while (*l != nullptr) {
        zpathlist* n = (*l)->next;
        idelitemlist_impl(&(*l)->items);
        delete *l;
        *l = n;
      }
    CleanUpHoleSecStruct_impl(&layout.enclosed);
    idelitemlist_impl(&layout.frontline);
    for (zitemgroup* g = groups; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(groups);
    RubberTest::TearDown();
  }
  static pts rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
  zpathlist* path(const pts& p) {
    zpathlist* l = new zpathlist{};
    zitem* tail = nullptr;
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& a = p[k];
      const auto& b = p[(k + 1) % p.size()];
      appenditemtail(line(0, a.first, a.second, b.first, b.second, 14), &l->items, &tail);
    }
    // The group on the stack only borrows the chain so that refreshedgegroup can work out its
    // extent; the items stay with the path entry.
    zitemgroup g{};
    g.items = l->items;
    refreshedgegroup(&g);
    l->extent = g.extent;
    return l;
  }
  zitemgroup* edge(const pts& p, int cls) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k + 1 < p.size(); ++k)
      appenditemtail(line(0, p[k].first, p[k].second, p[k + 1].first, p[k + 1].second, static_cast<int16_t>(cls)),
                     &head, &tail);
    zitemgroup* g = newedgegroup();
    g->items = head;
    g->edgeClass = cls;
    // No case of the kind table expects 9, so the check of edgeKind shows that the classification
    // stored its answer as well as returning it.
    g->edgeKind = 9;
    refreshedgegroup(g);
    appenditemgroup(g, &groups);
    return g;
  }
  zrubbercontext layout{};
  zitemgroup* groups = nullptr;
};

TEST_F(RubberClassify, EdgeKindsOnTheLayout) {
  struct tcase {
    pts p;
    int kind;
  };
  // The edge on x = 10 is the side both one-ups share, the one at y = 5 crosses the inside of the
  // first, and the one at y = 15 lies above the layout's top of 10 but within the sheet's 20.
  for (const tcase& c : {tcase{{{10, 2}, {10, 8}}, 0}, tcase{{{2, 5}, {8, 5}}, 7}, tcase{{{-5, 15}, {25, 15}}, 4}}) {
    zitemgroup* g = edge(c.p, 0);
    EXPECT_EQ(classifyRubberEdge(&layout, g), c.kind) << c.p[0].first << "," << c.p[0].second;
    EXPECT_EQ(g->edgeKind, c.kind);
  }
}

TEST_F(RubberClassify, BottomEdgeAlongTheSheetWasteIsItsOwnGroup) {
  // Up the left side of the first one-up, then along the layout's bottom.
  zitemgroup* g = edge({{-3, 5}, {0, 5}, {0, 0}, {10, 0}}, 0);
  zitemgroup* lone = edge({{2, 0}, {8, 0}}, 0);
  (void)g;
  EXPECT_EQ(splitSheetSideEdges(lone, &layout), 1);
  int bottoms = 0;
  zitemgroup* first = groups;
  EXPECT_EQ(splitSheetSideEdges(first, &layout), 4);
  // The count starts at the list's head and takes in groups that the split linked in, and lone
  // too: just one of them may have kind 1.
  for (zitemgroup* x = groups; x != nullptr; x = x->next) bottoms += x->edgeKind == 1;
  EXPECT_EQ(bottoms, 1);
}

TEST_F(RubberClassify, CurveModeTurnsCurvedRulesIntoCuts) {
  for (int mode : {0, 1}) {
    zRubberParams params{};
    params.curveMode = mode;
    zitemgroup* g = edge({{2, 5}, {8, 5}}, 10);
    float table[kMaxRubberThicknesses] = {0.7f};
    zitemgroup* list = g;
    // From here list alone holds the group. The call gets the head by address, and groups must not
    // keep a second pointer to what the call may replace.
    groups = nullptr;
    classifyRubberEdges(nullptr, &params, &layout, nullptr, 0, table, nullptr, &list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->edgeClass, mode == 1 ? 0 : 10);
    EXPECT_FLOAT_EQ(list->edgeOffset, 0.7f);
    groups = list;
    for (zitemgroup* x = groups; x != nullptr; x = x->next) idelitemlist_impl(&x->items);
    freeitemgroups(groups);
    groups = nullptr;
  }
}

TEST_F(RubberClassify, ShortEdgesTakeTheirNeighboursSelection) {
  // s is 0.2 long, below the 1 passed to spreadSelections, while a and b are 5 and 4.8 long. Each
  // edge starts where the last one ends, which makes a and b the neighbours of s.
  zitemgroup* a = edge({{0, 20}, {5, 20}}, 0);
  zitemgroup* s = edge({{5, 20}, {5.2f, 20}}, 0);
  zitemgroup* b = edge({{5.2f, 20}, {10, 20}}, 0);
  a->selIndex = b->selIndex = 2;
  a->otherSelIndex = 1;
  b->otherSelIndex = 3;
  spreadSelections(1, groups);
  EXPECT_EQ(s->selIndex, 2);
  EXPECT_EQ(s->otherSelIndex, -1);  // the neighbours differ on it
}

}  // namespace

namespace {

class RubberCongruent : public RubberTest {
 protected:
  zitem* square(float x0, float y0, float x1, float y1) {
    const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < 4; ++k) appenditemtail(line(0, p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], 0), &head, &tail);
    return head;
  }
};

TEST_F(RubberCongruent, OneUpsWhoseHolesDifferAreSeparated) {
  for (float grow : {0.0f, 0.03f}) {
    zitemgroup* edges = nullptr;
    for (float dx : {0.0f, 20.0f}) {
      zitemgroup* g = newedgegroup();
      // With grow 0.03 the second hole runs from 23 to 27.03. Top and bottom each gain 0.03, so
      // its outline is 16.06 long against 16.
      g->items = square(3 + dx, 3, 7 + dx + (dx > 0 ? grow : 0), 7);
      g->edgeKind = 6;
      refreshedgegroup(g);
      appenditemgroup(g, &edges);
    }
    zitemgroup* cg = allocitemgroup();
    *cg = zitemgroup{};
    cg->items = square(0, 0, 10, 10);
    zitemgroup* members = nullptr;
    for (float dx : {0.0f, 20.0f}) {
      zitemgroup* m = allocitemgroup();
      *m = zitemgroup{};
      m->transform = ztransform_tag{dx, 0, 1, 0, 0, 1};
      appenditemgroup(m, &members);
    }
    cg->user = members;
    zitemgroup* list = cg;
    dropUnequalCongruentGroups(edges, &list);
    // Holes 0.06 longer in all: the one-ups are no longer congruent.
    EXPECT_EQ(list == nullptr, grow > 0) << grow;
    // For unequal holes the call has left a null head, so only the equal case still has a list to
    // free. The edge groups belong to the test in both cases.
    if (list != nullptr) freecongruentoneups(&list);
    for (zitemgroup* g = edges; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
    freeitemgroups(edges);
  }
}

TEST_F(RubberClassify, WasteTheOneUpsCloseRoundIsEnclosed) {
  // Eight 10 x 10 one-ups of one design in a ring round the cell (10..20,
  // 10..20); the sheet's waste round them is not enclosed, the cell is.
  addsection(doc.rootsection, "L1", 100);
  int number = 10;
  for (const auto& [x, y] : pts{{0, 0}, {10, 0}, {20, 0}, {0, 10}, {20, 10}, {0, 20}, {10, 20}, {20, 20}}) {
    zitemtree* n = newnamedtreenode("N");
    n->kind = TREE_INCLUDE;
    n->firstnum = n->lastnum = static_cast<int16_t>(number);
    number += 10;
    const ztransform_tag t{x, y, 1, 0, 0, 1};
    makeincludeplacement(n, "SQUARE", &t, &doc);
    zdoc_tag* d = n->header->placement->document;
    // All eight placements name the same design. Lines are drawn only into a document that has no
    // root section yet, so one that placements share gets its four sides once.
    if (d->rootsection == nullptr) {
      d->rootsection = newnamedtreenode("");
      initenviron(d, d->rootsection, &d->workenv);
      zitemtree* g = addsection(d->rootsection, "GEOM", 100);
      const pts sq = rect(0, 0, 10, 10);
      for (size_t k = 0; k < sq.size(); ++k)
        additemnode(d, line(100 * static_cast<int>(k + 1), sq[k].first, sq[k].second, sq[(k + 1) % 4].first,
                            sq[(k + 1) % 4].second),
                    g, nullptr);
    }
    ijointree_impl(n, findsection(&doc, doc.rootsection, "L1"));
  }
  // The cell is a second waste region next to the sheet's: position (10, 10) is the one the ring
  // leaves out, and four one-ups touch its sides.
  layout.wasteregions->next = path(rect(10, 10, 20, 20));
  buildLayoutFrame(&doc, &layout);
  ASSERT_NE(layout.enclosed, nullptr);
  EXPECT_EQ(layout.enclosed->next, nullptr);
  EXPECT_NEAR(std::fabs(calcchainarea(layout.enclosed->items)), 100, 0.01);
  // An edge in the open waste gave kind 4 in the table of EdgeKindsOnTheLayout; in the enclosed
  // cell it gives 5.
  zitemgroup* g = edge({{12, 15}, {18, 15}}, 0);
  EXPECT_EQ(classifyRubberEdge(&layout, g), 5);
  // Without the ring nothing is enclosed.
  buildLayoutFrame(nullptr, &layout);
  EXPECT_EQ(layout.enclosed, nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
