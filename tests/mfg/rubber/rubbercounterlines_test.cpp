// Rubber cut back at the counter plate's periphery lines, and slotted
// pieces cut down to their strip.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mfg/bridgedata.h"
#include "core/mfg/laserhelpers.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberpiecerepair.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

// Holds the pieces under test and the running item number, and builds both sides of a cut: counter
// lines go into the document, rubber pieces into the list.
class RubberCounterLines : public RubberTest {
 protected:
  // The piece list is freed before the base fixture is torn down. It may be null here, as tests
  // that build no pieces leave it so.
  void TearDown() override {
    freeitemgroups(pieces);
    pieces = nullptr;
    RubberTest::TearDown();
  }
  // Files the points as single lines in section L1, numbered on from the previous call. A closed
  // run gets one more line from the last point back to the first, so four points give four lines
  // closed and three open. The points must not be empty, as the open count subtracts one from an
  // unsigned size.
  void counterline(const pts& p, int16_t code, bool closed, bool bridged = false) {
    // Later calls must find the section made by the first, so that several runs end up side by
    // side in one L1.
    zitemtree* layer = findsection(&doc, doc.rootsection, "L1");
    if (layer == nullptr) layer = addsection(doc.rootsection, "L1", 150);
    const size_t n = closed ? p.size() : p.size() - 1;
    for (size_t k = 0; k < n; ++k) {
      const auto a = p[k], b = p[(k + 1) % p.size()];
      zitem* it = line(num += 10, a.first, a.second, b.first, b.second, code);
      if (bridged) {
        // Each line gets a bridge record of its own, none is shared.
        zbridgedata* rec = allocbridgedata(1, 2, 0, 0);
        rec->width = 3;
        linkbridgedata(rec);
        asline(it)->bridge = rec;
        asline(it)->bridgekind = 1;
      }
      additemnode(&doc, it, layer, nullptr);
    }
  }
  // Makes a closed outline in which rules[k] is the code of the side from point k to the next, so
  // there must be a rule for each point. The group belongs to the fixture's list; the returned
  // pointer is just for looking at it.
  zitemgroup* piece(const pts& p, const std::vector<int16_t>& rules) {
    zitem* items = nullptr;
    for (size_t k = 0; k < p.size(); ++k) {
      const auto a = p[k], b = p[(k + 1) % p.size()];
      appenditem(&items, line(0, a.first, a.second, b.first, b.second, rules[k]));
    }
    zitemgroup* g = newedgegroup();
    g->items = items;
    refreshedgegroup(g);
    appenditemgroup(g, &pieces);
    return g;
  }
  // A piece with code 220 on all four sides, appended to the list given.
  static zitemgroup* rect(float x0, float y0, float x1, float y1, zitemgroup** list) {
    zitem* items = nullptr;
    const pts p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (size_t k = 0; k < 4; ++k)
      appenditem(&items, line(0, p[k].first, p[k].second, p[(k + 1) % 4].first, p[(k + 1) % 4].second, 220));
    zitemgroup* g = newedgegroup();
    g->items = items;
    refreshedgegroup(g);
    appenditemgroup(g, list);
    return g;
  }
  int num = 100;
  zitemgroup* pieces = nullptr;
};

TEST_F(RubberCounterLines, CreaseEndLinesAreSplicedIntoThePeriphery) {
  counterline(box(40, 40), 103, true);
  // A crease end line bridging out from the bottom side.
  counterline({{10, 0}, {10, -3}, {30, -3}, {30, 0}}, 102, false);
  // Not counter lines: another rule type.
  counterline({{100, 0}, {110, 0}, {110, 10}}, 5, false);
  zitemgroup* lines = getCounterLines(&doc);
  ASSERT_NE(lines, nullptr);
  // One group means the crease end line replaced the stretch from x = 10 to 30 of the bottom side
  // instead of forming a loop of its own. It adds 20 x 3 = 60 to the area.
  EXPECT_EQ(lines->next, nullptr);
  EXPECT_NEAR(outlinearea(lines->items), 1600 + 60, 0.05f);
  EXPECT_NEAR(lines->extent.ymin, -3, 0.01f);
  for (const zitem* it = lines->items; it != nullptr; it = it->next) EXPECT_EQ(laserpath::codeof(it), 221);
  // The groups returned are the caller's to free; TearDown knows nothing of them.
  freeitemgroups(lines);
}

// The periphery's bridges belong to the counter plate: the cut lines made
// from it carry none into the rubber.
TEST_F(RubberCounterLines, CounterLinesLeaveTheirBridgesBehind) {
  counterline(box(40, 40), 103, true, true);
  zitemgroup* lines = getCounterLines(&doc);
  ASSERT_NE(lines, nullptr);
  for (const zitem* it = lines->items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) { EXPECT_EQ(asline(it)->bridge, nullptr); }
  freeitemgroups(lines);
}

TEST_F(RubberCounterLines, APeripheryWithSmallGapsIsClosed) {
  // A gap of 1.2 in the top side is bridged.
  counterline({{0, 0}, {40, 0}, {40, 40}, {20.6f, 40}}, 103, false);
  counterline({{19.4f, 40}, {0, 40}, {0, 0}}, 103, false);
  zitemgroup* lines = getCounterLines(&doc);
  ASSERT_NE(lines, nullptr);
  EXPECT_NEAR(outlinearea(lines->items), 1600, 0.05f);
  freeitemgroups(lines);
}

TEST_F(RubberCounterLines, PiecesAreCutClearOfThePeriphery) {
  zRubberParams params{};
  params.counterLineOffset = 1;
  // No counter lines: nothing to do.
  zitemgroup* a = rect(35, 10, 50, 20, &pieces);
  // The result is 0 when the document has no counter lines.
  EXPECT_EQ(cutAtCounterLines(&doc, &params, &pieces), 0);
  EXPECT_NEAR(outlinearea(a->items), 150, 0.01f);

  counterline(box(40, 40), 103, true);
  counterline({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 103, true);
  zitemgroup* b = rect(37, 25, 44, 35, &pieces);   // mostly over the plate: kept
  zitemgroup* c = rect(60, 0, 70, 10, &pieces);    // clear of it
  zitemgroup* d = rect(12, 12, 28, 28, &pieces);   // in the plate's hole
  EXPECT_EQ(cutAtCounterLines(&doc, &params, &pieces), 1);
  // The outer loop is widened by the offset of 1 to x = 41, so of 35..50 the part 41..50 remains:
  // 9 x 10 = 90.
  EXPECT_NEAR(outlinearea(a->items), 90, 0.05f);
  EXPECT_NEAR(a->extent.xmin, 41, 0.01f);
  // Just 3 of its 7 units of width lie beyond x = 41. Cutting would leave 30 of 70, so the piece
  // keeps its full area.
  EXPECT_NEAR(outlinearea(b->items), 70, 0.05f);
  EXPECT_NEAR(outlinearea(c->items), 100, 0.05f);
  // The hole 10..30 shrinks by the offset to 11..29, which still holds 12..28 whole.
  EXPECT_NEAR(outlinearea(d->items), 16 * 16, 0.05f);
  EXPECT_NEAR(d->extent.xmin, 12, 0.01f);
  // A piece reaching past the hole's shrunk edge is cut to it.
  zitemgroup* e = rect(10.5f, 12, 20, 28, &pieces);
  EXPECT_EQ(cutAtCounterLines(&doc, &params, &pieces), 1);
  EXPECT_NEAR(e->extent.xmin, 11, 0.01f);
  EXPECT_NEAR(outlinearea(e->items), 9 * 16, 0.05f);
}

TEST_F(RubberCounterLines, AnOpenPeripheryCutsNothing) {
  zRubberParams params{};
  params.counterLineOffset = 1;
  // A gap of 5 in the top side stays open: no loop to cut at.
  counterline({{0, 0}, {40, 0}, {40, 40}, {25, 40}}, 103, false);
  counterline({{20, 40}, {0, 40}, {0, 0}}, 103, false);
  zitemgroup* a = rect(35, 10, 50, 20, &pieces);
  // The result is 1 although the piece keeps its 150: it tells that counter lines were found, not
  // that rubber was cut. A null list gives the same answer.
  EXPECT_EQ(cutAtCounterLines(&doc, &params, &pieces), 1);
  EXPECT_NEAR(outlinearea(a->items), 150, 0.01f);
  EXPECT_EQ(cutAtCounterLines(&doc, &params, nullptr), 1);
}

// Adds one rubber selection with a strip width of 3 and the parameters for it. Both start zeroed,
// so mode is 0 unless a test sets it.
class RubberSlotPieces : public RubberCounterLines {
 protected:
  void SetUp() override {
    RubberCounterLines::SetUp();
    sel.inUse = 1;
    sel.stripWidth = 3;
    params.separatorWidth = 0.5f;
  }
  zRubberTypeSelect sel{};
  zRubberParams params{};
};

TEST_F(RubberSlotPieces, APieceIsCutToTheStripAlongItsRule) {
  zitemgroup* g = piece({{0, 0}, {30, 0}, {30, 10}, {0, 10}}, {220, 221, 221, 221});
  // One selection is handed over below, so 0 is the sole valid index.
  g->selIndex = 0;
  checkSlotPiece(&params, &sel, 1, pieces, g);
  ASSERT_NE(g->items, nullptr);
  EXPECT_NEAR(g->extent.ymin, 0, 0.01f);
  // The strip lies along the bottom side, the one with code 220, and comes out slightly higher
  // than the strip width, at 3.1 instead of 10.
  EXPECT_NEAR(g->extent.ymax, 3.1f, 0.05f);
  EXPECT_NEAR(outlinearea(g->items), 30 * 3.1f, 0.5f);
  int outline = 0;
  for (const zitem* it = g->items; it != nullptr; it = it->next) {
    EXPECT_TRUE(laserpath::codeof(it) == 220 || laserpath::codeof(it) == 221);
    outline += laserpath::codeof(it) == 220;
  }
  // The side on the rule keeps its 220; the shortened sides and the new cut edge must all carry
  // 221.
  EXPECT_EQ(outline, 1);
}

TEST_F(RubberSlotPieces, CornerRepairsCheckSlotsOutsideBoardMode) {
  for (int mode : {0, 2}) {
    // The piece of the previous round is freed first, so that the new one is alone in the list and
    // has no neighbour.
    freeitemgroups(pieces);
    pieces = nullptr;
    zitemgroup* g = piece({{0, 0}, {30, 0}, {30, 10}, {0, 10}}, {220, 221, 221, 221});
    g->selIndex = 0;
    params.mode = mode;
    repairPieceCorners(&params, &sel, 1, &pieces);
    ASSERT_EQ(pieces, g);
    // Mode 2 leaves the full 30 x 10; mode 0 leaves the strip of 30 x 3.1 = 93.
    EXPECT_NEAR(outlinearea(g->items), mode == 2 ? 300 : 93, 0.5f) << mode;
  }
}

TEST_F(RubberSlotPieces, PiecesThatDoNotQualifyStay) {
  struct row {
    std::vector<int16_t> rules;
    bool neighbour;
    float area;
  } rows[] = {
      {{220, 221, 220, 221}, false, 300},  // two outline runs
      {{220, 221, 221, 5}, false, 300},    // a foreign rule code
      {{220, 221, 221, 221}, true, 300},   // the part beyond lies against another piece
  };
  for (const row& r : rows) {
    freeitemgroups(pieces);
    pieces = nullptr;
    zitemgroup* g = piece({{0, 0}, {30, 0}, {30, 10}, {0, 10}}, r.rules);
    g->selIndex = 0;
    // The neighbour starts 0.2 above the piece's top side. The rules of this row are those of the
    // piece that is cut to 93 elsewhere, so the neighbour alone makes the difference.
    if (r.neighbour) rect(0, 10.2f, 30, 20, &pieces);
    checkSlotPiece(&params, &sel, 1, pieces, g);
    EXPECT_NEAR(outlinearea(g->items), r.area, 0.05f) << r.rules[3] << r.neighbour;
  }
  // Split edges only: a small sliver loses its outline, a large one stays.
  freeitemgroups(pieces);
  pieces = nullptr;
  zitemgroup* small = piece({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {221, 221, 221, 221});
  zitemgroup* large = piece({{10, 0}, {20, 0}, {20, 10}, {10, 10}}, {221, 221, 221, 221});
  small->selIndex = large->selIndex = 0;
  checkSlotPiece(&params, &sel, 1, pieces, small);
  checkSlotPiece(&params, &sel, 1, pieces, large);
  // Just the outline is gone: the emptied group stays in the list, and can be read here, until the
  // slim pieces are dropped.
  EXPECT_EQ(small->items, nullptr);
  EXPECT_NEAR(outlinearea(large->items), 100, 0.01f);
  // The emptied piece leaves the list with the slim ones.
  dropSlimPieces(&pieces);
  ASSERT_EQ(pieces, large);
  EXPECT_EQ(large->next, nullptr);
}

// The chain is a run of 10 along x with an end item standing at a right angle at either end. With
// a limit of 1, an end of 0.5 goes and one of 2 stays, each end judged by itself: 2 and 0.5 leave
// two items.
TEST_F(RubberSlotPieces, ShortEndItemsTurningSharplyAreTrimmed) {
  struct row {
    float first, last;
    int left;
  } rows[] = {{0.5f, 0.5f, 1}, {2, 0.5f, 2}, {0.5f, 2, 2}, {2, 2, 3}};
  for (const row& r : rows) {
    zitem* chain = nullptr;
    appenditem(&chain, line(0, 0, -r.first, 0, 0, 220));
    appenditem(&chain, line(0, 0, 0, 10, 0, 220));
    appenditem(&chain, line(0, 10, 0, 10, -r.last, 220));
    // The chain is passed by address because its first item may be the one removed.
    trimEndSpikes(1.0f, &chain);
    EXPECT_EQ(countlist(chain), r.left) << r.first << " " << r.last;
    idelitemlist_impl(&chain);
  }
}

}  // namespace
