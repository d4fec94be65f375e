// The small operations of the loop engine at their edges: retraces and
// coverage of items, cuts at crossings, piece classes, the joining of runs,
// chaining item lists into loop records and the nesting of loops.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/geom/itemintersect.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/crossings.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/pieces.h"
#include "tests/core/mfg/loopfixtures.h"

using namespace loopfix;

namespace {

zitem* bezier(zcoord_tag a, zcoord_tag b, zcoord_tag c, zcoord_tag d, int code = 1) {
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  zcoord_tag* p = asbezier(bz)->p;
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
  asbezier(bz)->typecode = static_cast<int16_t>(code);
  return bz;
}

zitem* chain(std::vector<zitem*> items) {
  zitem* head = nullptr;
  for (zitem* it : items) head = join(head, it);
  return head;
}

zcoord_tag startof(const zitem* it) {
  zcoord_tag p;
  itemstartpt(it, &p);
  return p;
}

zcoord_tag endof(const zitem* it) {
  zcoord_tag p;
  itemendpt(it, &p);
  return p;
}

int16_t code(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }

zholesec* record(zitem* items, int16_t nesting) {
  zholesec* r = nullptr;
  newloop(&r);
  r->items = items;
  r->nesting = nesting;
  return r;
}

zholesec* linked(std::vector<zholesec*> recs) {
  for (size_t k = 0; k + 1 < recs.size(); ++k) recs[k]->next = recs[k + 1];
  return recs.empty() ? nullptr : recs.front();
}

}  // namespace

TEST(LoopEdges, RetraceTests) {
  struct Case {
    const char* what;
    zitem* a;
    zitem* b;
    bool retrace;
  };
  const float kPi = 3.14159265f;
  Case cases[] = {
      {"line back", line(0, 0, 5, 0), line(5, 0, 0, 0), true},
      {"line on", line(0, 0, 5, 0), line(5, 0, 5, 3), false},
      {"arcs one way", arc(0, 0, 2, 0, kPi / 2), arc(0, 0, 2, kPi / 2, kPi / 2), false},
      {"arc back", arc(0, 0, 2, 0, kPi / 2), arc(0, 0, 2, kPi / 2, -kPi / 2), true},
      {"line then arc", line(2, 0, 0, 2), arc(0, 0, 2, kPi / 2, -kPi / 2), false},
      {"bezier back", bezier({0, 0}, {1, 2}, {3, 2}, {4, 0}), bezier({4, 0}, {3, 2}, {1, 2}, {0, 0}), true},
      {"bezier on", bezier({0, 0}, {1, 2}, {3, 2}, {4, 0}), bezier({4, 0}, {5, -2}, {7, -2}, {8, 0}), false},
  };
  for (Case& c : cases) {
    EXPECT_EQ(itemsretrace(c.a, c.b), c.retrace) << c.what;
    ideleteitem_impl(&c.a);
    ideleteitem_impl(&c.b);
  }
}

TEST(LoopEdges, RetracesRemovedInsideAndAcrossTheClosingPoint) {
  // A, B, B', A': B and its retrace go; A is the first item and never tested.
  zitem* list = chain({line(0, 0, 1, 0), line(1, 0, 2, 0), line(2, 0, 1, 0), line(1, 0, 0, 0)});
  zitem* first = list;
  removeretraces(&list);
  ASSERT_EQ(list, first);
  ASSERT_EQ(count(list), 2);
  EXPECT_FLOAT_EQ(endof(list->next).x, 0.0f);
  idelitemlist_impl(&list);

  // A square with a spike across its closing point, and a short item.
  zitem* spiked = chain({line(-3, 0, 0, 0), line(0, 0, 10, 0), line(10, 0, 10, 0.002f), line(10, 0.002f, 10, 10),
                         line(10, 10, 0, 10), line(0, 10, 0, 0), line(0, 0, -3, 0)});
  removeclosingretraces(&spiked);
  EXPECT_EQ(count(spiked), 4);
  EXPECT_TRUE(closedchain(spiked));
  EXPECT_NEAR(calcchainarea(spiked), 100.0f, 0.05f);
  idelitemlist_impl(&spiked);
}

TEST(LoopEdges, CoverageOfChains) {
  zitem* cover = chain({line(0, 0, 10, 0), line(10, 0, 10, 10)});
  zitem* dots = chain({line(3, 3, 3, 3), line(20, 20, 20, 20)});
  zitem* along = chain({line(2, 0.01f, 6, 0.01f), line(10, 2, 10, 9)});
  zitem* off = chain({line(2, 0, 6, 0), line(9, 2, 9, 9)});
  EXPECT_TRUE(chaincovered(dots, cover));
  EXPECT_TRUE(chaincovered(along, cover));
  EXPECT_FALSE(chaincovered(off, cover));
  // The coverage test leaves both lists whole.
  EXPECT_EQ(count(cover), 2);
  EXPECT_EQ(count(along), 2);
  for (zitem** l : {&cover, &dots, &along, &off}) idelitemlist_impl(l);
}

TEST(LoopEdges, LargestLoop) {
  zholesec* same = linked({record(square(0, 0, 4), 1000), record(square(10, 0, 4), 1000)});
  EXPECT_EQ(findlargestloop(same), same);
  zholesec* flat = linked({record(line(1, 1, 1, 1), 1000), record(line(2, 2, 2, 2), 1000)});
  EXPECT_EQ(findlargestloop(flat), nullptr);
  // Of the degenerate loops one is kept, the others freed.
  keeplargestloop(&flat);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->next, nullptr);
  zholesec* one = record(square(0, 0, 1), 1000);
  zholesec* before = one;
  keeplargestloop(&one);
  EXPECT_EQ(one, before);
  zholesec* three = linked({record(square(0, 0, 2), 1000), record(square(5, 0, 6), 1000), record(square(20, 0, 3), 1000)});
  keeplargestloop(&three);
  ASSERT_EQ(countloops(three), 1);
  EXPECT_NEAR(calcchainarea(three->items), 36.0f, 1e-3);
  for (zholesec** l : {&same, &flat, &one, &three}) CleanUpHoleSecStruct_impl(l);
}

TEST(LoopEdges, StraightBeziersAndDoubledBridges) {
  zitem* list = chain({line(-5, 0, 0, 0), bezier({0, 0}, {3, 0.001f}, {6, -0.001f}, {9, 0}, 7),
                       bezier({9, 0}, {10, 3}, {12, 3}, {13, 0})});
  straightenbeziers(&list);
  ASSERT_EQ(count(list), 3);
  const zitem* mid = list->next;
  EXPECT_EQ(mid->type, ITEM_LINE);
  EXPECT_EQ(code(mid), 7);
  EXPECT_FLOAT_EQ(endof(mid).x, 9.0f);
  EXPECT_EQ(list->next->next->type, ITEM_BEZIER);
  idelitemlist_impl(&list);

  zitem* bridges = chain({line(0, 0, 5, 5, 99), line(5, 5, 0, 0, 99), line(20, 0, 25, 5, 99), line(20, 0, 25, 5, 99),
                          line(5, 5, 0, 0, 1)});
  markretracedbridges(bridges);
  std::vector<int> codes;
  for (zitem* it = bridges; it != nullptr; it = it->next) codes.push_back(code(it));
  EXPECT_EQ(codes, (std::vector<int>{32767, 32767, 99, 99, 1}));
  idelitemlist_impl(&bridges);
}

TEST(LoopEdges, CutsNearEndsAndNearEachOther) {
  // Crossings (points along a line of length 10) and the pieces they give.
  struct Case {
    std::vector<float> at;
    int mark;
    std::vector<float> cuts;  // the ends of the pieces but the last
    bool marked;
  };
  const Case cases[] = {
      {{9.997f}, 1, {}, true},          // too near the end: whole, still marked
      {{9.997f}, 2, {}, false},         // mark mode 2 marks only a cut item
      {{6.0f, 6.004f}, 2, {6.004f}, true},  // beyond the middle: the later one
      {{3.0f, 3.004f}, 0, {3.0f}, false},   // before it: the earlier one
      {{2.0f, 7.0f}, 1, {2.0f, 7.0f}, true},
  };
  for (const Case& c : cases) {
    zitemtree* t = treeof(line(0, 0, 10, 0));
    std::vector<intentry> table;
    for (float x : c.at) table.push_back({x, 0.0f, x / 10.0f, 0.5f});
    splitleafitem(table.data(), static_cast<int>(table.size()), c.mark, t);
    zitem* items = nullptr;
    gettreeitems(t, &items);
    ASSERT_EQ(count(items), static_cast<int>(c.cuts.size()) + 1) << c.at[0];
    size_t k = 0;
    for (zitem* it = items; it != nullptr; it = it->next, ++k) {
      EXPECT_EQ(code(it) >= kLoopMark, c.marked) << c.at[0];
      const float end = k < c.cuts.size() ? c.cuts[k] : 10.0f;
      EXPECT_NEAR(endof(it).x, end, 1e-4) << c.at[0];
    }
    ideletetree_impl(&t);
  }
}

TEST(LoopEdges, BridgesStayWhereTheyStandOnTheSheet) {
  // A rule of 30 with bridges at 5, 15 and 25 cut at 10 and 20: each piece
  // keeps the one bridge that lies on it, at its place on the sheet.
  zitem* rule = line(0, 0, 30, 0);
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 3;
  rec.count = 3;
  rec.width = 1.0f;
  rec.centres[0] = 5;
  rec.centres[1] = 15;
  rec.centres[2] = 25;
  setitembridges(&rec, rule);
  asline(rule)->bridgekind = 3;
  zitemtree* t = treeof(rule);
  const intentry table[2] = {{10, 0, 10.0f / 30, 0.5f}, {20, 0, 20.0f / 30, 0.5f}};
  splitleafitem(table, 2, 0, t);
  zitem* items = nullptr;
  gettreeitems(t, &items);
  ASSERT_EQ(count(items), 3);
  float from = 0;
  for (zitem* it = items; it != nullptr; it = it->next) {
    copybridgedata(asline(it)->bridgekind, asline(it)->bridge, &rec);
    ASSERT_EQ(rec.count, 1) << "piece from " << from;
    float at = rec.centres[0];
    if (rec.kind != 3) at = asline(it)->geom.length / 2;  // one even bridge stands in the middle
    EXPECT_NEAR(startof(it).x + at, from + 5, 1e-3) << "piece from " << from;
    from += 10;
  }
  ideletetree_impl(&t);
}

TEST(LoopEdges, SquaresOverlappingAtACornerAreCutTwice) {
  zitemtree* a = treeof(square(0, 0, 10));
  zitemtree* b = treeof(square(5, 5, 10));
  intersecttrees(a, b, 0.005f);
  for (zitemtree* t : {a, b}) {
    zitem* items = nullptr;
    gettreeitems(t, &items);
    EXPECT_EQ(count(items), 6);
    // The pieces of the two cut sides are marked; the sides never met are not.
    int marked = 0;
    for (zitem* it = items; it != nullptr; it = it->next) marked += code(it) >= kLoopMark;
    EXPECT_EQ(marked, 4);
    EXPECT_TRUE(closedchain(items));
  }
  ideletetree_impl(&a);
  ideletetree_impl(&b);
}

TEST(LoopEdges, PieceClasses) {
  // Pieces against a 10 by 10 square with a slit: a line and its retrace
  // reaching in from the bottom side.
  zitemtree* t = treeof(chain({line(0, 0, 5, 0), line(5, 0, 5, 5), line(5, 5, 5, 0), line(5, 0, 10, 0),
                              line(10, 0, 10, 10), line(10, 10, 0, 10), line(0, 10, 0, 0)}));
  struct Case {
    const char* what;
    zitem* piece;
    uint16_t cls;
  };
  Case cases[] = {
      {"ends on, middle inside", line(0, 7, 10, 7), kPieceInside},
      {"shared edge", line(10, 2, 10, 8), kPieceOnBoundary},
      {"outside", line(12, 2, 12, 8), kPieceOutside},
      {"along the slit", line(5, 1, 5, 4), kPieceInside},
      {"zero length", line(3, 3, 3, 3), kPieceZeroLength},
  };
  for (Case& c : cases) {
    c.piece->next = nullptr;
    classifypieces(t, false, c.piece);
    EXPECT_EQ(ashdr(c.piece)->itemnum, c.cls) << c.what;
    ideleteitem_impl(&c.piece);
  }
  zcoord_tag p{4.99f, 2}, q{5.01f, 2};
  EXPECT_TRUE(isslit(t, p, q));
  zcoord_tag r{9.99f, 2}, s{10.01f, 2};
  EXPECT_FALSE(isslit(t, r, s));
  ideletetree_impl(&t);
}

TEST(LoopEdges, ZeroLengthPiecesDoNotBreakARun) {
  zitem* list = chain({line(0, 0, 2, 0), line(2, 0, 2, 0), line(2, 0, 4, 0), line(4, 0, 6, 0)});
  const uint16_t classes[] = {kPieceInside, kPieceZeroLength, kPieceInside, kPieceOutside};
  int k = 0;
  for (zitem* it = list; it != nullptr; it = it->next) ashdr(it)->itemnum = classes[k++];
  zpiecerun* kept = nullptr;
  zpiecerun* boundary = nullptr;
  selectpieces(list, 1, false, &kept, &boundary);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_EQ(count(kept->items), 2);
  EXPECT_FLOAT_EQ(kept->end.x, 4.0f);
  EXPECT_EQ(boundary, nullptr);
  freepieceruns(&kept);
  idelitemlist_impl(&list);
}

TEST(LoopEdges, SharedBoundaryLoopsKeptOnceOrDropped) {
  for (bool samesense : {true, false}) {
    zpiecerun* boundary = nullptr;
    for (bool ccw : {true, samesense}) {
      zpiecerun* r = newpiecerun();
      r->items = square(0, 0, 10, ccw);
      r->start = r->end = startof(r->items);
      r->next = boundary;
      boundary = r;
    }
    zholesec* out = nullptr;
    chainpieces(nullptr, boundary, true, false, &out);
    EXPECT_EQ(countloops(out), samesense ? 1 : 0);
    if (out != nullptr) {
      EXPECT_NEAR(std::fabs(calcchainarea(out->items)), 100.0f, 1e-3);
      EXPECT_EQ(out->nesting, 1000);
      EXPECT_EQ(out->sectionname[0], 'H');
    }
    CleanUpHoleSecStruct_impl(&out);
  }
}

TEST(LoopEdges, ClosingRetraceDropped) {
  // The last item goes back over the first across the closing point.
  zitem* loop = chain({line(-3, 0, 0, 0), line(0, 0, 10, 0), line(10, 0, 10, 10), line(10, 10, 0, 10),
                       line(0, 10, 0, 0), line(0, 0, -3, 0)});
  EXPECT_TRUE(dropclosingretrace(&loop));
  EXPECT_EQ(count(loop), 4);
  EXPECT_FALSE(dropclosingretrace(&loop));
  EXPECT_EQ(count(loop), 4);
  idelitemlist_impl(&loop);
}

TEST(LoopEdges, ChainsToLoopRecords) {
  // Two triangles given one after the other, the first clockwise.
  zitem* two = chain({line(0, 0, 0, 4), line(0, 4, 4, 0), line(4, 0, 0, 0), line(10, 0, 14, 0), line(14, 0, 10, 4),
                      line(10, 4, 10, 0)});
  zholesec* out = nullptr;
  chainstoloops(true, 0, false, two, &out);
  ASSERT_EQ(countloops(out), 2);
  for (zholesec* r = out; r != nullptr; r = r->next) {
    EXPECT_EQ(r->nesting, 1000);
    EXPECT_GT(calcchainarea(r->items), 0.0f);
    ASSERT_NE(r->tree, nullptr);
    EXPECT_EQ(r->tree->firstnum, 100);
  }
  EXPECT_EQ(count(two), 6);  // the input stays as it was
  CleanUpHoleSecStruct_impl(&out);
  idelitemlist_impl(&two);

  // A square given in two halves, the second half first.
  zitem* halves = chain({line(10, 10, 0, 10), line(0, 10, 0, 0), line(0, 0, 10, 0), line(10, 0, 10, 10)});
  zitem* second = halves->next->next;
  halves->next->next = nullptr;
  zitem* reordered = join(second, halves);
  chainstoloops(false, 0, false, reordered, &out);
  ASSERT_EQ(countloops(out), 1);
  EXPECT_EQ(count(out->items), 4);
  EXPECT_TRUE(closedchain(out->items));
  CleanUpHoleSecStruct_impl(&out);
  idelitemlist_impl(&reordered);
}

TEST(LoopEdges, MergedGroups) {
  const int16_t codes[] = {1000, 0, 0, 1000, 0};
  std::vector<zholesec*> recs;
  for (int k = 0; k < 5; ++k) recs.push_back(record(square(static_cast<float>(10 * k), 0, 2), codes[k]));
  zholesec* list = linked(recs);
  mergeloopgroups(list);
  ASSERT_EQ(countloops(list), 2);
  EXPECT_EQ(count(list->items), 12);
  EXPECT_EQ(count(list->next->items), 8);
  CleanUpHoleSecStruct_impl(&list);
}

TEST(LoopEdges, NestingOfLoops) {
  // Two squares apart, plain mode: the one found last (the smaller reach)
  // comes first.
  {
    zholesec* list = linked({record(square(20, 0, 5), 1000), record(square(0, 0, 5), 1000)});
    int16_t counter = 0;
    nestloops(0, &list, &counter);
    ASSERT_EQ(countloops(list), 2);
    zsize_tag e;
    loopextent(list, &e);
    EXPECT_FLOAT_EQ(e.xmax, 5.0f);
    for (zholesec* r = list; r != nullptr; r = r->next) EXPECT_EQ(r->cls, 1);
    CleanUpHoleSecStruct_impl(&list);
  }
  // Loops of different nesting codes are never holes of each other.
  {
    zholesec* list = linked({record(square(0, 0, 10), 1000), record(square(2, 2, 4), 2000)});
    int16_t counter = 0;
    nestloops(0, &list, &counter);
    ASSERT_EQ(countloops(list), 2);
    for (zholesec* r = list; r != nullptr; r = r->next) {
      EXPECT_EQ(r->cls, 1);
      EXPECT_GT(calcchainarea(r->items), 0.0f);
    }
    CleanUpHoleSecStruct_impl(&list);
  }
  // Three squares one in another, bridged: the outer and the middle one
  // make one group, the innermost a group of its own.
  {
    zholesec* list = linked({record(square(4, 4, 2), 1000), record(square(0, 0, 10), 1000), record(square(2, 2, 6), 1000)});
    int16_t counter = 0;
    nestloops(1, &list, &counter);
    mergeloopgroups(list);
    ASSERT_EQ(countloops(list), 2);
    std::vector<float> areas;
    for (zholesec* r = list; r != nullptr; r = r->next) {
      EXPECT_TRUE(closedchain(r->items));
      int bridges = 0;
      for (zitem* it = r->items; it != nullptr; it = it->next) bridges += code(it) == kHoleBridgeCode;
      areas.push_back(calcchainarea(r->items));
      EXPECT_EQ(bridges, areas.size() == 1 ? 2 : 0);
    }
    EXPECT_NEAR(areas[0], 64.0f, 1e-2);
    EXPECT_NEAR(areas[1], 4.0f, 1e-3);
    CleanUpHoleSecStruct_impl(&list);
  }
}

// A ray from a hole that meets its outer loop exactly at the loop's start
// opens the outer loop a little along its first item, whichever of the two
// items meeting at that corner the ray reported.
TEST(LoopEdges, HoleRayAtTheOuterLoopsStartMovesAlongItsFirstItem) {
  const std::vector<zcoord_tag> corners = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
  // Whole sides; the first side in two (the ray's tie then reports the
  // last side, which starts further left); the last side in two.
  for (int variant : {0, 1, 2}) {
    std::vector<zitem*> order;
    for (int k = 0; k < 4; ++k) {
      const zcoord_tag a = corners[k], b = corners[(k + 1) % 4];
      const zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
      if ((variant == 1 && k == 0) || (variant == 2 && k == 3)) {
        order.push_back(line(a.x, a.y, m.x, m.y));
        order.push_back(line(m.x, m.y, b.x, b.y));
      } else {
        order.push_back(line(a.x, a.y, b.x, b.y));
      }
    }
    zitem* outer = chain(order);
    zitem* hole = chain({line(1, 0, 0, -1), line(0, -1, -1, 0), line(-1, 0, 0, 1), line(0, 1, 1, 0)});
    zholesec* list = linked({record(outer, 1000), record(hole, 1000)});
    int16_t counter = 0;
    nestloops(1, &list, &counter);
    ASSERT_EQ(countloops(list), 3) << variant;
    // Outer part up to the opening, the hole with its bridges, the rest.
    const zholesec* h = list->next;
    const zitem* in = h->items;
    ASSERT_EQ(code(in), kHoleBridgeCode);
    const zcoord_tag x = startof(in);
    const float d = 0.1f / std::sqrt(2.0f);
    EXPECT_NEAR(x.x, 10.0f - d, 1e-4) << variant;
    EXPECT_NEAR(x.y, d, 1e-4) << variant;
    EXPECT_NEAR(endof(in).x, 1.0f, 1e-4);
    mergeloopgroups(list);
    ASSERT_EQ(countloops(list), 1);
    EXPECT_TRUE(closedchain(list->items));
    EXPECT_NEAR(calcchainarea(list->items), 200.0f - 2.0f, 1e-2);
    CleanUpHoleSecStruct_impl(&list);
  }
}
