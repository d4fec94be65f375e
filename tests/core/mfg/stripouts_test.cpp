// Strip-out pieces merged into the stripping outlines they cross: regions
// added and taken away, pieces that merge into nothing reported, outlines
// offset into tooling with their codes.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/rulechains.h"
#include "core/mfg/stripouts.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

// Joins consecutive points with lines that all carry the given code, so n points give n - 1 lines,
// and a single point gives a null chain. With close set, the first point is repeated at the end
// and the last line returns to the start; this needs at least one point.
zitem* path(std::initializer_list<std::pair<float, float>> pts, int code, bool close = false) {
  std::vector<std::pair<float, float>> v(pts);
  if (close) v.push_back(v.front());
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k + 1 < v.size(); ++k) {
    zlineitem* l = newlinexy(v[k].first, v[k].second, v[k + 1].first, v[k + 1].second);
    l->typecode = static_cast<int16_t>(code);
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// Puts the chain itself in the group, not a copy, so releasing the group list later frees the
// chain. The extent is taken here, so the chain must already be complete. Nested calls build a
// list from its tail forwards.
zitemgroup* group(zitem* chain, zitemgroup* next = nullptr) {
  zitemgroup* g = allocitemgroup();
  g->items = chain;
  itemlistextent(chain, &g->extent);
  g->next = next;
  return g;
}

// The points run counter-clockwise, which calcchainarea counts as a positive area, here 10000. The
// third item is the top side, running from (100, 100) to (0, 100).
zitem* square(int code) { return path({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, code, true); }

// Gathers the items of the groups into one list and frees that. The caller's pointer is passed by
// value and keeps its old address, so it must be set again before any further use.
void release(zitemgroup* g) {
  zitem* all = groupstolist(g);
  idelitemlist_impl(&all);
}

class StripOuts : public DesignTest {};

TEST_F(StripOuts, PiecesAddAndTakeAwayTheirRegions) {
  struct Case {
    const char* what;
    int code;
    std::vector<std::pair<float, float>> piece;
    float area;
  };
  // Each piece spans x 30 to 70, so it is 40 wide. Dipping to y = -20 adds 40 * 20 = 800, and
  // reaching up to y = 10 removes 40 * 10 = 400.
  const std::vector<Case> cases = {
      // Ends inside, dipping out below: the region outside is added.
      {"adds", 180, {{30, 10}, {30, -20}, {70, -20}, {70, 10}}, 10000 + 800},
      // Ends outside, reaching in from below: the region inside goes.
      {"takes away", 181, {{30, -20}, {30, 10}, {70, 10}, {70, -20}}, 10000 - 400},
      // Ends lying on the outline: touching there counts as meeting it.
      {"adds, ends on the outline", 180, {{30, 0}, {30, -20}, {70, -20}, {70, 0}}, 10000 + 800},
      {"takes away, ends on the outline", 181, {{30, 0}, {30, 10}, {70, 10}, {70, 0}}, 10000 - 400},
  };
  for (const Case& c : cases) {
    zitem* piece = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k + 1 < c.piece.size(); ++k) {
      zlineitem* l = newlinexy(c.piece[k].first, c.piece[k].second, c.piece[k + 1].first, c.piece[k + 1].second);
      l->typecode = static_cast<int16_t>(c.code);
      appenditemtail(l, &piece, &tail);
    }
    // The leading line of code 1 is neither an outline nor a piece. It must come through in first
    // place, with the merged outline behind it and the piece's group gone.
    zitemgroup* list = group(path({{0, 200}, {50, 200}}, 1), group(square(175), group(piece)));
    zlaserprocesserrors report{};
    initlaserprocesserrors(&report);
    mergestripouts(&list, 0, 0, &report);
    ASSERT_NE(list, nullptr) << c.what;
    EXPECT_EQ(chainrulecode(list->items), 1) << c.what;
    ASSERT_NE(list->next, nullptr) << c.what;
    EXPECT_EQ(list->next->next, nullptr) << c.what;
    const zitem* outline = list->next->items;
    EXPECT_NEAR(calcchainarea(outline), c.area, 1) << c.what;
    // The sides that came from the piece must have taken the outline's code too, so no 180 or 181
    // may remain.
    for (const zitem* it = outline; it != nullptr; it = it->next) EXPECT_EQ(chainrulecode(it), 175) << c.what;
    EXPECT_EQ(laserreportcount(&report), 0) << c.what;
    freelaserprocesserrors(&report);
    release(list);
  }
}

// A piece whose ends lie on the side its code would add or take away
// encloses nothing there: the outline keeps its region, its code and its
// bridges (a bridge on the top edge here).
TEST_F(StripOuts, PiecesEnclosingNothingOnTheirSideLeaveTheOutline) {
  struct Case {
    const char* what;
    int code;
    std::vector<std::pair<float, float>> piece;
  };
  // These are the first two shapes of the previous test with their codes exchanged, so each piece
  // is open on the very side its code works on.
  const std::vector<Case> cases = {
      {"adds, ends outside", 180, {{30, -20}, {30, 10}, {70, 10}, {70, -20}}},
      {"takes away, ends inside", 181, {{30, 10}, {30, -20}, {70, -20}, {70, 10}}},
  };
  for (const Case& c : cases) {
    zitem* outline = square(175);
    zitem* top = outline->next->next;
    auto rec = std::make_unique<zbridgedata>();
    // The record is filled from the item before single fields are changed and the whole is written
    // back. The centre at 50 is the middle of the 100 long top side.
    igetbridgedata_impl(top, rec.get());
    rec->kind = 3;
    rec->style = 3;
    rec->count = 1;
    rec->width = 3;
    rec->centres[0] = 50;
    rec->widths[0] = 3;
    setitembridges(rec.get(), top);
    zitem* piece = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k + 1 < c.piece.size(); ++k) {
      zlineitem* l = newlinexy(c.piece[k].first, c.piece[k].second, c.piece[k + 1].first, c.piece[k + 1].second);
      l->typecode = static_cast<int16_t>(c.code);
      appenditemtail(l, &piece, &tail);
    }
    zitemgroup* list = group(outline, group(piece));
    zlaserprocesserrors report{};
    initlaserprocesserrors(&report);
    mergestripouts(&list, 0, 0, &report);
    ASSERT_NE(list, nullptr) << c.what;
    EXPECT_EQ(list->next, nullptr) << c.what;
    EXPECT_NEAR(calcchainarea(list->items), 10000, 1) << c.what;
    zcoord_tag s, e;
    chainends(list->items, &s, &e);
    EXPECT_NEAR(s.x, e.x, 0.005) << c.what;
    EXPECT_NEAR(s.y, e.y, 0.005) << c.what;
    // Bridges are counted over the whole chain because the merge need not keep the top side at its
    // old place in the list. The one found must sit on an item that starts at y = 100.
    int bridges = 0;
    for (zitem* it = list->items; it != nullptr; it = it->next) {
      EXPECT_EQ(chainrulecode(it), 175) << c.what;
      igetbridgedata_impl(it, rec.get());
      for (int k = 0; k < rec->count; ++k) {
        ++bridges;
        itemends(it, &s, &e);
        EXPECT_NEAR(s.y, 100, 0.01) << c.what;
      }
    }
    EXPECT_EQ(bridges, 1) << c.what;
    EXPECT_EQ(laserreportcount(&report), 0) << c.what;
    freelaserprocesserrors(&report);
    release(list);
  }
}

TEST_F(StripOuts, UnmergedPiecesAreReported) {
  // One end inside, one outside; and a piece far away.
  zitemgroup* list = group(square(175), group(path({{50, 50}, {50, -30}}, 180), group(path({{300, 0}, {300, 5}}, 180))));
  zlaserprocesserrors report{};
  initlaserprocesserrors(&report);
  mergestripouts(&list, 0, 0, &report);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_NEAR(calcchainarea(list->items), 10000, 1);
  // Two pieces stay unmerged and both leave the list, yet a single entry is expected, so the count
  // is not one per piece.
  ASSERT_EQ(laserreportcount(&report), 1);
  EXPECT_EQ(laserreportcode(&report, 0), kStripOutUnmerged);
  freelaserprocesserrors(&report);
  release(list);
  // Without outlines nothing is reported.
  list = group(path({{300, 0}, {300, 5}}, 180));
  initlaserprocesserrors(&report);
  mergestripouts(&list, 0, 0, &report);
  // The piece is removed even with no outline to merge into, which empties the list and leaves
  // nothing to release.
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(laserreportcount(&report), 0);
  freelaserprocesserrors(&report);
}

TEST_F(StripOuts, ChainKeepsItsOrientationAndOffsetOutlinesTakeTheirCodes) {
  zitem* chain = square(1);
  reverseitemlist(&chain);
  // The piece is offset before it is combined: the notch grows by 0.5 all
  // round.
  mergestripoutsintochain(path({{30, -20}, {30, 10}, {70, 10}, {70, -20}}, 180), 0.5f, &chain);
  ASSERT_NE(chain, nullptr);
  // The reversed square runs clockwise, so its area is negative and must stay so. Grown by 0.5,
  // the notch spans 29.5 to 70.5 and reaches up to 10.5, which takes 41 * 10.5 = 430.5 away.
  EXPECT_NEAR(calcchainarea(chain), -(10000 - 41 * 10.5f), 3);
  idelitemlist_impl(&chain);

  struct Case {
    int source, chaincode, target, want;
  };
  // The wanted code depends on more than the target: the first two cases differ only in source and
  // give 177 and 96, while the last keeps the chain's own code 2.
  for (const Case& c : {Case{92, 95, 96, 177}, Case{95, 95, 96, 96}, Case{12, 4, 171, 171}, Case{1, 2, 96, 2}}) {
    zitem* out = nullptr;
    zitem* src = square(c.chaincode);
    offsetoutline(src, c.source, c.target, 3, 5, nullptr, &out);
    ASSERT_NE(out, nullptr) << c.source;
    EXPECT_EQ(chainrulecode(out), c.want) << c.source;
    // Moving each side out by 5 gives 110 by 110 = 12100. An offset of 3 would give 11236, well
    // beyond the tolerance of 200. The absolute value leaves the orientation open.
    EXPECT_NEAR(std::fabs(calcchainarea(out)), 110 * 110, 200) << c.source;
    idelitemlist_impl(&out);
    idelitemlist_impl(&src);
  }
  // An open chain is recoded as it stands.
  zitem* open = path({{0, 0}, {10, 0}}, 92);
  zitem* out = nullptr;
  offsetoutline(open, 92, 96, 3, 5, nullptr, &out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(chainrulecode(out), 96);
  // The line still lies at y = 0, so neither 3 nor 5 has moved it.
  EXPECT_FLOAT_EQ(asline(out)->geom.starty, 0);
  idelitemlist_impl(&out);
  idelitemlist_impl(&open);
}

// A piece that meets the outline only with a curve is merged like one of
// lines.
TEST_F(StripOuts, APieceCrossingWithACurveIsMerged) {
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  auto* b = static_cast<zbezieritem*>(curve);
  b->typecode = 180;
  // The curve starts and ends at y = -20 and peaks at (50, 25), halfway along, so it crosses the
  // bottom side twice.
  b->p[0] = {30, -20};
  b->p[1] = {30, 40};
  b->p[2] = {70, 40};
  b->p[3] = {70, -20};
  // The closing line stays at y = -20, clear of the outline, and makes the piece a closed region.
  // It is linked before group() is called so that the extent covers both items.
  zitem* back = path({{70, -20}, {30, -20}}, 180);
  curve->next = back;
  zitemgroup* list = group(square(175), group(curve));
  zlaserprocesserrors report{};
  initlaserprocesserrors(&report);
  mergestripouts(&list, 0, 0, &report);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  // The part below the outline is 20 deep and about 36 to 40 wide, so it adds more than 700. The
  // bound of 400 only has to show that the region was added.
  EXPECT_GT(calcchainarea(list->items), 10000 + 400);
  EXPECT_EQ(laserreportcount(&report), 0);
  freelaserprocesserrors(&report);
  release(list);
}

}  // namespace
