// Die edges matched to rubber selections, split where a selection serves
// part of the chain only.
#include "mfg/rubber/rubberselect.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/rubbercontext.h"
#include "rubberfixture.h"

namespace {

class RubberSelect : public RubberTest {
 protected:
  void TearDown() override {
    for (zitemgroup* g : groups) freeitemgroups(g);
    RubberTest::TearDown();
  }
  zitemgroup* edge(zitem* items, int cls, int kind = 0) {
    zitemgroup* g = newedgegroup();
    g->items = items;
    g->edgeClass = cls;
    g->edgeKind = kind;
    refreshedgegroup(g);
    groups.push_back(g);
    return g;
  }
  static zRubberTypeSelect entry(int type, std::initializer_list<int> classes) {
    zRubberTypeSelect s{};
    s.rubberType = type;
    s.inUse = 1;
    for (int c : classes) s.classOn[c] = 1;
    return s;
  }
  static int count(const zitemgroup* g) {
    int n = 0;
    for (; g != nullptr; g = g->next) ++n;
    return n;
  }
  std::vector<zitemgroup*> groups;
};

TEST_F(RubberSelect, ClassKindAndSideTests) {
  // No selection array: type 0 and index 0.
  zitemgroup* g = edge(line(0, 0, 0, 10, 0), 3);
  pickRubberSelection(&doc, nullptr, nullptr, 0, g, nullptr, 0);
  EXPECT_EQ(g->typeCode, 0);
  EXPECT_EQ(g->selIndex, 0);
  zRubberTypeSelect all = entry(7, {});
  for (int c = 0; c < kRubberEdgeClasses; ++c) all.classOn[c] = 1;
  zRubberTypeSelect sels[3] = {entry(4, {5}), all, entry(9, {0})};
  sels[0].inUse = 0;
  struct tcase {
    int cls, kind, side;
    int type, index, other;
  };
  const tcase cases[] = {
      {5, 0, 0, 7, 1, 1},     // the first entry is not in use
      {24, 0, 0, -1, -1, -1}, // class 24 never matches
      {0, 0, 2, -1, -1, 1},   // side mode 2 writes the other side only
      {0, 0, 1, 7, 1, -1},    // side mode 1 never the other side
  };
  for (const tcase& c : cases) {
    zitemgroup* e = edge(line(0, 0, 0, 10, 0), c.cls, c.kind);
    pickRubberSelection(&doc, nullptr, sels, 3, e, nullptr, c.side);
    EXPECT_EQ(e->typeCode, c.type) << c.cls << " " << c.side;
    EXPECT_EQ(e->selIndex, c.index) << c.cls;
    EXPECT_EQ(e->otherSelIndex, c.other) << c.cls;
  }
  // Kinds: an entry testing kinds accepts kind 1 through its kind 8 flag.
  zRubberTypeSelect kinds = entry(3, {0});
  kinds.useKinds = 1;
  kinds.kindOn[2] = 1;
  zitemgroup* k1 = edge(line(0, 0, 0, 1, 0), 0, 1);
  pickRubberSelection(&doc, nullptr, &kinds, 1, k1, nullptr, 0);
  EXPECT_EQ(k1->selIndex, -1);
  kinds.kindOn[8] = 1;
  pickRubberSelection(&doc, nullptr, &kinds, 1, k1, nullptr, 0);
  EXPECT_EQ(k1->typeCode, 3);
  // A crease under a plastic cover takes an entry for plain cut rules.
  zrubbercontext layout{};
  layout.covermode = 1;
  zitemgroup* crease = edge(line(0, 0, 0, 1, 0), 6);
  zRubberTypeSelect plain = entry(2, {0});
  pickRubberSelection(&doc, nullptr, &plain, 1, crease, nullptr, 0);
  EXPECT_EQ(crease->selIndex, -1);
  pickRubberSelection(&doc, &layout, &plain, 1, crease, nullptr, 0);
  EXPECT_EQ(crease->typeCode, 2);
  // Sides: an edge of class 19 is served by side 1 only.
  zRubberTypeSelect side = entry(5, {2});
  side.sideCheck = 1;
  side.side = 0;
  zitemgroup* s19 = edge(line(0, 0, 0, 1, 0), 19, 3);
  pickRubberSelection(&doc, nullptr, &side, 1, s19, nullptr, 0);
  EXPECT_EQ(s19->selIndex, -1);
  side.side = 1;
  pickRubberSelection(&doc, nullptr, &side, 1, s19, nullptr, 0);
  EXPECT_EQ(s19->typeCode, 5);
}

TEST_F(RubberSelect, DirectionSplitsTheChain) {
  // Right, up, right: the vertical test splits it in three runs and fails
  // for the first (horizontal) run.
  zitem* chain = line(0, 0, 0, 10, 0);
  appenditem(&chain, line(0, 10, 0, 10, 10));
  appenditem(&chain, line(0, 10, 10, 20, 10));
  zitemgroup* g = edge(chain, 0);
  zRubberTypeSelect s = entry(1, {0});
  s.angleCheck = 1;
  s.angleDir = 1;
  s.angleDeg = 0;
  pickRubberSelection(&doc, nullptr, &s, 1, g, nullptr, 0);
  EXPECT_EQ(g->selIndex, -1);
  ASSERT_EQ(count(g), 3);
  EXPECT_FLOAT_EQ(g->endPt.x, 10);
  EXPECT_FLOAT_EQ(g->endPt.y, 0);
  // Pointage restored on every piece.
  for (zitemgroup* p = g; p != nullptr; p = p->next) EXPECT_EQ(static_cast<zlineitem*>(p->items)->pointage, 0);
  zitemgroup* up = g->next;
  pickRubberSelection(&doc, nullptr, &s, 1, up, nullptr, 0);
  EXPECT_EQ(up->typeCode, 1);
  EXPECT_EQ(count(g), 3);
}

TEST_F(RubberSelect, BridgeStretchesBecomeTheirOwnEdges) {
  struct tcase {
    int mode;
    int groups;
    bool first;
  };
  // One line of 100 with bridges at 25 and 75 (even spacing), stretches of
  // +-5 round them.
  const tcase cases[] = {{0, 5, false}, {1, 3, false}, {2, 1, true}};
  for (const tcase& c : cases) {
    zitem* l = line(0, 0, 0, 100, 0);
    auto r = std::make_unique<zbridgedata>();
    igetbridgedata_impl(l, r.get());
    r->kind = 1;
    r->count = 2;
    r->width = 1;
    setitembridges(r.get(), l);
    zitemgroup* g = edge(l, 0);
    zRubberTypeSelect s = entry(2, {0});
    s.bridgeCheck = 1;
    s.bridgeMode = c.mode;
    s.bridgeClear = 5;
    pickRubberSelection(&doc, nullptr, &s, 1, g, nullptr, 0);
    EXPECT_EQ(count(g), c.groups) << c.mode;
    EXPECT_EQ(g->selIndex, c.first ? 0 : -1) << c.mode;
    if (c.mode == 0) {
      EXPECT_FLOAT_EQ(g->endPt.x, 20);
      EXPECT_FLOAT_EQ(g->next->endPt.x, 30);
      pickRubberSelection(&doc, nullptr, &s, 1, g->next, nullptr, 0);
      EXPECT_EQ(g->next->typeCode, 2);
    }
  }
}

// Slot outline pieces become a slot edge and its reversed twin after the
// group, unless an edge of the list already runs along them, either way.
TEST_F(RubberSelect, SlotOutlinePiecesAreAddedOnce) {
  for (bool already : {false, true}) {
    zitemgroup* g = edge(line(0, 0, 0, 10, 0), 0);
    if (already) {
      // The slot's side, drawn the other way.
      g->next = newedgegroup();
      g->next->items = line(0, 10, 5, 0, 5);
      refreshedgegroup(g->next);
    }
    const int before = count(g);
    addSlotOutlineGroups(g, line(0, 0, 5, 10, 5, 101));
    if (already) {
      EXPECT_EQ(count(g), before);
    } else {
      ASSERT_EQ(count(g), before + 2);
      EXPECT_EQ(g->next->slotState, 2);
      EXPECT_EQ(g->next->next->slotState, 1);
      EXPECT_EQ(g->next->next->edgeClass, 20);
      EXPECT_EQ(g->next->next->edgeKind, 4);
    }
  }
}

}  // namespace
