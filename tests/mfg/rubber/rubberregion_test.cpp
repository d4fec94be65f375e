// The rubber of a whole layout from its die rules: two congruent one-ups
// end to end, the network helpers, and random dies that must end in closed
// pieces inside the sheet.
#include "mfg/rubber/rubberregion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "../../core/mfg/wastefixture.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/rubbercontext.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberselect.h"

namespace {

class RubberRegion : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    sels[0] = zRubberTypeSelect{};
    sels[0].inUse = 1;
    sels[0].stripWidth = 1.5f;
    sels[0].ruleOffset = 0.3f;
    for (int c = 0; c < kRubberEdgeClasses; ++c) sels[0].classOn[c] = 1;
    params.separatorWidth = 0.2f;
    params.minPieceLength = 1;
  }
  static void freeall(zitemgroup* g) {
    for (zitemgroup* x = g; x != nullptr; x = x->next) idelitemlist_impl(&x->items);
    freeitemgroups(g);
  }
  // Every run of connected items comes back to its start (a ring holds
  // its outer and inner loops one after the other).
  static bool closedruns(const zitem* c) {
    const zitem* head = c;
    for (const zitem* it = c; it != nullptr; it = it->next) {
      if (it->next != nullptr && laserpath::same(laserpath::endof(it), laserpath::startof(it->next), 0.01f)) continue;
      if (!laserpath::same(laserpath::endof(it), laserpath::startof(head), 0.01f)) return false;
      head = it->next;
    }
    return c != nullptr;
  }
  // Runs the driver; every piece closed and inside the sheet.
  int run(const zsize_tag& sheetbox) {
    zrubbercontext layout;
    initrubbercontext(&doc, nullptr, 0, &layout);
    clearmsg();
    float table[kMaxRubberThicknesses]{};
    int entries = 0;
    zitem *creases = nullptr, *curves = nullptr;
    zitemgroup *edges = nullptr, *outlines = nullptr, *hollows = nullptr;
    zitemgroup* pieces = makeRegionRubber(&doc, types, 1, sels, 1, &params, &layout, table, &entries, &creases,
                                          &curves, &edges, &outlines, &hollows);
    EXPECT_LE(entries, kMaxRubberThicknesses);
    int n = 0;
    for (zitemgroup* g = pieces; g != nullptr; g = g->next, ++n) {
      EXPECT_TRUE(closedruns(g->items));
      EXPECT_GE(g->extent.xmin, sheetbox.xmin - 0.01f);
      EXPECT_LE(g->extent.xmax, sheetbox.xmax + 0.01f);
      EXPECT_GE(g->extent.ymin, sheetbox.ymin - 0.01f);
      EXPECT_LE(g->extent.ymax, sheetbox.ymax + 0.01f);
    }
    freeall(pieces);
    freeall(edges);
    freeall(outlines);
    freeall(hollows);
    idelitemlist_impl(&creases);
    idelitemlist_impl(&curves);
    freerubbercontext(&layout);
    return n;
  }
  zRubberTypeSelect sels[1];
  zRubberType types[1]{};
  zRubberParams params{};
};

TEST_F(RubberRegion, NoTypesOrEntriesGiveNothing) {
  sheet(0, 0, 100, 80);
  zrubbercontext layout;
  initrubbercontext(&doc, nullptr, 0, &layout);
  float table[kMaxRubberThicknesses]{};
  int entries = 0;
  zitemgroup* edges = reinterpret_cast<zitemgroup*>(1);
  EXPECT_EQ(makeRegionRubber(&doc, types, 0, sels, 1, &params, &layout, table, &entries, nullptr, nullptr, &edges,
                             nullptr, nullptr),
            nullptr);
  EXPECT_EQ(edges, nullptr);
  EXPECT_EQ(makeRegionRubber(&doc, types, 1, sels, 0, &params, &layout, table, &entries, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            nullptr);
  EXPECT_EQ(entries, 0);
  freerubbercontext(&layout);
}

TEST_F(RubberRegion, TwoCongruentOneUpsEndToEnd) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  oneup("BOX", 40, 20);
  // The one-ups' rules with their thickness in the die layer.
  zitemtree* die = addsection(doc.rootsection, "DIE", 200);
  int num = 100;
  for (float dx : {10.0f, 40.0f}) {
    const float ring[2][4][2] = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}};
    for (const auto& r : ring)
      for (int k = 0; k < 4; ++k) {
        zitem* l = line(num += 10, r[k][0] + dx, r[k][1] + 20, r[(k + 1) % 4][0] + dx, r[(k + 1) % 4][1] + 20, 1);
        asline(l)->pointage = 2;
        additemnode(&doc, l, die, nullptr);
      }
  }
  const int n = run({0, 100, 0, 80});
  // The holes of both one-ups and the waste round them get rubber.
  EXPECT_GE(n, 1);
}

// A plastic cover beside the one-ups only still limits the rubber to the
// board: a ring runs round the cover area.
TEST_F(RubberRegion, ACoverBesideTheOneUpsGetsTheBoardRing) {
  sheet(0, 0, 100, 80);
  oneup("BOX", 10, 20);
  zitemtree* die = addsection(doc.rootsection, "DIE", 200);
  int num = 100;
  const float ring[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int k = 0; k < 4; ++k) {
    zitem* l = line(num += 10, ring[k][0] + 10, ring[k][1] + 20, ring[(k + 1) % 4][0] + 10, ring[(k + 1) % 4][1] + 20, 1);
    asline(l)->pointage = 2;
    additemnode(&doc, l, die, nullptr);
  }
  zrubbercoverrequest cover{};
  cover.state = 1;
  cover.alone = 1;
  zrubbercontext layout;
  initrubbercontext(&doc, &cover, 0, &layout);
  clearmsg();
  ASSERT_NE(layout.covermode, 0);
  ASSERT_NE(layout.coverflag, 0u);
  float table[kMaxRubberThicknesses]{};
  int entries = 0;
  zitemgroup* pieces = makeRegionRubber(&doc, types, 1, sels, 1, &params, &layout, table, &entries, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  bool board = false;
  for (const zitemgroup* g = pieces; g != nullptr; g = g->next)
    board = board || (std::fabs(g->extent.xmin - layout.coverextent.xmin) < 0.01f &&
                      std::fabs(g->extent.xmax - layout.coverextent.xmax) < 0.01f);
  EXPECT_TRUE(board);
  freeall(pieces);
  freerubbercontext(&layout);
}

TEST_F(RubberRegion, RandomDiesEndInClosedPiecesInsideTheSheet) {
  std::mt19937 rng(118);
  std::uniform_real_distribution<float> at(5, 95), len(0.01f, 8);
  sheet(0, 0, 100, 80);
  zitemtree* die = addsection(doc.rootsection, "DIE", 200);
  for (int k = 0; k < 300; ++k) {
    const float x = at(rng) * 0.9f, y = at(rng) * 0.7f, l = len(rng);  // rules inside the sheet
    const float a = static_cast<float>(k) * 0.7f;
    zitem* r = line(100 + k, x, y, x + l * std::cos(a), y + l * std::sin(a), 1);
    asline(r)->pointage = static_cast<int16_t>(1 + k % 3);
    additemnode(&doc, r, die, nullptr);
  }
  // A doubled and a zero-length rule.
  additemnode(&doc, line(1000, 20, 20, 30, 20, 1), die, nullptr);
  additemnode(&doc, line(1001, 20, 20, 30, 20, 1), die, nullptr);
  additemnode(&doc, line(1002, 50, 50, 50, 50, 1), die, nullptr);
  run({0, 100, 0, 80});
}

TEST_F(RubberRegion, NetworkHelpers) {
  // Slot widths within 0.005 count once.
  zRubberTypeSelect s[3]{};
  for (auto& e : s) {
    e.inUse = 1;
    e.slotOn = 1;
    e.classOn[0] = 1;
  }
  s[0].slotWidth = 8.0f;
  s[1].slotWidth = 8.004f;
  s[2].slotWidth = 8.006f;
  float widths[3];
  EXPECT_EQ(slotWidths(s, 2, widths, 3), 1);
  EXPECT_EQ(slotWidths(s, 3, widths, 3), 2);
  s[2].classOn[0] = 0;
  EXPECT_EQ(slotWidths(s, 3, widths, 3), 1);
  EXPECT_EQ(s[2].slotOn, 0);
  // The main entry: a plain type beats a slot entry.
  zRubberType t[2]{};
  t[1].profil = 2;
  zRubberTypeSelect m[3]{};
  m[0].rubberType = 0;
  m[0].slotOn = 1;
  m[1].rubberType = 1;
  m[2].rubberType = 0;
  EXPECT_EQ(pickMainSelection(m, 3, t, 2), 2);
  m[2].rubberType = -1;
  EXPECT_EQ(pickMainSelection(m, 3, t, 2), 1);
}

TEST_F(RubberRegion, GapsAndSplits) {
  auto group = [](float x0, float y0, float x1, float y1, int kind) {
    zitemgroup* g = newedgegroup();
    g->items = line(0, x0, y0, x1, y1);
    g->edgeKind = kind;
    refreshedgegroup(g);
    return g;
  };
  struct tcase {
    float gap;
    bool closed;
  };
  for (const tcase& c : {tcase{1.2f, false}, tcase{0.004f, false}, tcase{0.5f, true}}) {
    zitemgroup* a = group(-10, 0, 0, 0, 4);
    a->next = group(c.gap, 0, 10, 0, 4);
    closeGroupGaps(a);
    EXPECT_EQ(laserpath::dist(a->endPt, a->next->startPt) < 1e-4f, c.closed) << c.gap;
    freeall(a);
  }
  // Two groups shorter than the gap between them are joined as well.
  {
    zitemgroup* a = group(-0.5f, 0, 0, 0, 4);
    a->next = group(0.8f, 0, 1.3f, 0, 4);
    closeGroupGaps(a);
    EXPECT_LT(laserpath::dist(a->endPt, a->next->startPt), 1e-4f);
    freeall(a);
  }
  // A closed group is not halved, a class 17 one is.
  for (int cls : {0, 17}) {
    zitemgroup* g = newedgegroup();
    g->items = line(0, 0, 0, 10, 0);
    laserpath::append(&g->items, line(0, 10, 0, 10, 10));
    laserpath::append(&g->items, line(0, 10, 10, 0, 0));
    g->edgeClass = cls;
    refreshedgegroup(g);
    splitLongOpenGroups(g);
    EXPECT_EQ(countitemgroups(g), cls == 17 ? 2 : 1);
    freeall(g);
  }
  // A crossing within 0.1 of an end does not cut.
  zitemgroup* a = group(0, 0, 10, 0, 4);
  a->edgeClass = 6;
  zitemgroup* b = group(0.05f, -5, 0.05f, 5, 4);
  b->edgeClass = 6;
  a->next = b;
  splitCrossingGroups(&a);
  EXPECT_EQ(countitemgroups(a), 3);  // b is cut at its middle, a is not
  freeall(a);
}

TEST_F(RubberRegion, AFullOffsetTableReusesTheNearestEntry) {
  float table[kMaxRubberThicknesses];
  int n = 0;
  for (int k = 0; k < kMaxRubberThicknesses; ++k) adddistinctvalue(1.0f + 0.01f * static_cast<float>(k), table, &n);
  ASSERT_EQ(n, kMaxRubberThicknesses);
  EXPECT_EQ(adddistinctvalue(1.0f + 0.01f * 10.3f, table, &n), 10);
  EXPECT_EQ(n, kMaxRubberThicknesses);
}

}  // namespace

namespace {

// Slot regions of one width that share an edge: joined across it when it is
// a slot-region edge or both are slot-shaped, else the one with the longer
// slot-region edges stays alone.
TEST_F(RubberRegion, SlotRegionsSharingAnEdgeAreUnited) {
  auto rect = [](float x0, float x1, int bottom, int right, int left) {
    const float p[5][2] = {{x0, 0}, {x1, 0}, {x1, 10}, {x0, 10}, {x0, 0}};
    const int codes[4] = {bottom, right, 1, left};
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < 4; ++k) {
      zlineitem* l = newlinexy(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]);
      l->typecode = static_cast<int16_t>(codes[k]);
      appenditemtail(l, &head, &tail);
    }
    return head;
  };
  struct row {
    float width;
    int shared;  // code of the shared edge
    int bottoma;
    int count;
    float area;
    float xmax;
  };
  const row rows[] = {
      {0.5f, 101, 1, 1, 40, 4},  // a slot-region edge between them: one region
      {2.5f, 1, 1, 1, 40, 4},    // both slot-shaped: one region
      {0.5f, 1, 101, 1, 20, 2},  // neither: the one with slot-region edges alone
      {0.5f, 1, 1, 1, 20, 2},    // a tie keeps the first
  };
  for (const row& r : rows) {
    // A third region elsewhere shares nothing.
    std::vector<zitem*> v{rect(0, 2, r.bottoma, r.shared, 1), rect(2, 4, 1, 1, r.shared), rect(20, 22, 1, 1, 1)};
    uniteSlotRegions(r.width, &v);
    ASSERT_EQ(v.size(), static_cast<size_t>(r.count + 1));
    EXPECT_NEAR(std::fabs(calcchainarea(v[0])), r.area, 0.01f);
    EXPECT_TRUE(laserpath::same(laserpath::chainstart(v[0]), laserpath::chainend(v[0])));
    float xmax = -1e9f;
    for (const zitem* it = v[0]; it != nullptr; it = it->next) xmax = std::max(xmax, laserpath::startof(it).x);
    EXPECT_NEAR(xmax, r.xmax, 0.01f);
    EXPECT_NEAR(laserpath::startof(v[1]).x, 20, 0.01f);
    for (zitem*& c : v) idelitemlist_impl(&c);
  }
}

}  // namespace
