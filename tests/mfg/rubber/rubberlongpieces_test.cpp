// Long rubber pieces cut across the strip, and the split positions and
// corner counts the cuts are planned with.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mfg/laserhelpers.h"
#include "core/mfg/rubberpieceprep.h"
#include "core/mfg/rubbersplitspread.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberlongpieces.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberselect.h"
#include "rubberfixture.h"

namespace {

// Longest stretch between positions, an open outline's ends included.
float longeststretch(const float* p, int n, float length, bool closed) {
  // Without positions the whole length is one stretch; this also keeps p[0] and p[n - 1] from
  // being read when there are none.
  if (n == 0) return length;
  float m = 0;
  for (int k = 0; k + 1 < n; ++k) m = std::max(m, p[k + 1] - p[k]);
  // On a closed outline the last stretch runs on through the start to the first position. With
  // positions 10 and 390 on a length of 400 it is 10 + 400 - 390 = 20.
  if (closed) return std::max(m, p[0] + length - p[n - 1]);
  return std::max({m, p[0], length - p[n - 1]});
}

// Covers open and closed outlines, with and without positions given beforehand. A length of 250
// with a maximum of 100 needs at least two cuts when open, but three when closed.
TEST(RubberSplitSpread, NoStretchOutgrowsTheMaximum) {
  struct row {
    float length, maxlength;
    bool closed;
    std::vector<float> given;
  } rows[] = {
      {250, 100, false, {}},
      {250, 100, true, {}},
      {100, 30, false, {50}},
      {400, 90, true, {10, 10.001f, 390}},
      {80, 100, false, {}},
  };
  for (const row& r : rows) {
    // The positions are added in place and n is both input and output, so the array has the full
    // capacity from the start.
    float p[kMaxSplitPositions]{};
    int n = static_cast<int>(r.given.size());
    for (int k = 0; k < n; ++k) p[k] = r.given[static_cast<size_t>(k)];
    spreadsplitpositions(nullptr, r.maxlength, 0, 0, r.length, 0.5f, r.closed, &n, p);
    // Strictly rising order also rules out equal positions, which the given pair 10 and 10.001
    // puts to the test.
    for (int k = 0; k + 1 < n; ++k) EXPECT_LT(p[k], p[k + 1]) << r.length;
    if (r.length > r.maxlength) EXPECT_LE(longeststretch(p, n, r.length, r.closed), r.maxlength + 0.01f) << r.length;
    else EXPECT_EQ(n, 0);
  }
}

TEST(RubberSplitSpread, TheCountStaysBounded) {
  float p[kMaxSplitPositions]{};
  int n = 0;
  // A maximum of 1 on a length of 10000 asks for 9999 positions. The count must stop at the
  // capacity, or the writes would run past p.
  spreadsplitpositions(nullptr, 1, 0, 0, 10000, 0.1f, false, &n, p);
  EXPECT_EQ(n, kMaxSplitPositions);
  int bad = -7;
  // With no length to split, even a negative count coming in is set to 0.
  spreadsplitpositions(nullptr, 10, 0, 0, 0, 0.5f, false, &bad, p);
  EXPECT_EQ(bad, 0);
}

// Fixture for cutting strips: it owns the list of pieces, which split() passes by address because
// cutting adds groups to it. The settings allow 100 of length and take a slot of 1 at each cut.
class RubberLongPieces : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    // Splitting takes place only while this is not zero; a test below sets it to 0 to switch the
    // cuts off.
    params.extraEdgeLines = 1;
    params.maxLengthOutside = 100;
    params.maxLengthInside = 100;
    params.splitSlotWidth = 1;
    params.splitSpacing = 20;
    sel.stripWidth = 5;
  }
  void TearDown() override {
    freeitemgroups(pieces);
    pieces = nullptr;
    RubberTest::TearDown();
  }
  // A strip along the x axis: its lower side is the outline edge, the other
  // three sides split edges.
  zitemgroup* strip(float length, float width) {
    // Corners run counter-clockwise from the origin, so side 0 is the lower one and the only side
    // given rule 220.
    const float x[] = {0, length, length, 0}, y[] = {0, 0, width, width};
    zitem* items = nullptr;
    for (int k = 0; k < 4; ++k)
      appenditem(&items, line(0, x[k], y[k], x[(k + 1) % 4], y[(k + 1) % 4], k == 0 ? 220 : 221));
    zitemgroup* g = newedgegroup();
    g->items = items;
    g->selIndex = 0;
    // Comes after the items are set, since the extent that the tests read is worked out from them.
    refreshedgegroup(g);
    appenditemgroup(g, &pieces);
    // The list keeps ownership; the pointer is for setting up and checking the piece, not for
    // freeing it.
    return g;
  }
  int split() {
    splitLongPieces(&doc, &params, nullptr, &sel, 1, nullptr, 0, &pieces);
    int n = 0;
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) ++n;
    return n;
  }
  float area() {
    float a = 0;
    for (zitemgroup* g = pieces; g != nullptr; g = g->next) a += outlinearea(g->items);
    return a;
  }
  zRubberParams params{};
  zRubberTypeSelect sel{};
  zitemgroup* pieces = nullptr;
};

TEST_F(RubberLongPieces, ALongStripComesApartIntoShortPieces) {
  strip(250, 5);
  // The outline's ends lie level: a cut in its middle, one more each side.
  ASSERT_EQ(split(), 4);
  // Three cuts each take a slot 1 long and 5 wide, so 1250 - 15 = 1235 of the area remains.
  EXPECT_NEAR(area(), 250 * 5 - 3 * 5, 0.5f);
  bool middle = false;
  // The middle cut is centred on 125 and spans 124.5 to 125.5, so one piece must begin at 125.5.
  // The halves of 124.5 are still over 100, hence one more cut in each.
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) middle = middle || std::fabs(g->extent.xmin - 125.5f) < 0.01f;
  EXPECT_TRUE(middle);
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    EXPECT_LE(g->extent.xmax - g->extent.xmin, 100.01f);
    // Each part keeps the selection of the strip it was cut from.
    EXPECT_EQ(g->selIndex, 0);
  }
}

// Each row has one reason to stay whole. In the second, twice the strip width is 4 and the piece
// is 5 wide, so it is left alone although it is 250 long.
TEST_F(RubberLongPieces, PiecesWithinTheLengthOrTooWideStay) {
  struct row {
    float length, width, stripwidth;
    uint32_t on;
  } rows[] = {
      {100.005f, 5, 5, 1},  // exactly the allowed length
      {250, 5, 2, 1},       // the rubber widens past twice the strip width
      {250, 5, 5, 0},       // splitting off
  };
  for (const row& r : rows) {
    freeitemgroups(pieces);
    pieces = nullptr;
    sel.stripWidth = r.stripwidth;
    params.extraEdgeLines = r.on;
    strip(r.length, r.width);
    EXPECT_EQ(split(), 1) << r.length << " " << r.stripwidth;
    EXPECT_NEAR(area(), r.length * r.width, 0.05f);
    // Four items as before: the outline has not been broken up or given extra points.
    EXPECT_EQ(countlist(pieces->items), 4);
  }
}

TEST_F(RubberLongPieces, SharpCornersBetweenLongOutlineEdgesAreCounted) {
  zitem* items = nullptr;
  const float x[] = {0, 40, 40, 5, 5, 0}, y[] = {0, 0, 5, 5, 40, 40};
  // The two edges of rule 220 are the first and the last, both 40 long and meeting at right angles
  // at (0, 0). The other corners touch a split edge, which leaves one to count.
  const int16_t codes[] = {220, 221, 221, 221, 221, 220};
  for (int k = 0; k < 6; ++k) appenditem(&items, line(0, x[k], y[k], x[(k + 1) % 6], y[(k + 1) % 6], codes[k]));
  zitemgroup* g = newedgegroup();
  g->items = items;
  g->typeCode = 0;
  appenditemgroup(g, &pieces);
  EXPECT_EQ(treatrubbercorners(&doc, g, 0), 1);
  // A type of profile 2 has none.
  real("RUBT.R1.PROFIL", 2);
  // The group is unchanged, so the different answer comes from the profile setting alone; type
  // code 0 goes with R1.
  EXPECT_EQ(treatrubbercorners(&doc, g, 0), 0);
}

TEST_F(RubberLongPieces, ChainsTurnToTheirGapAndLowCorner) {
  // A closed chain with a gap after its second item.
  zitem* c = nullptr;
  appenditem(&c, line(0, 0, 0, 10, 0, 220));
  appenditem(&c, line(0, 10, 0, 10, 5, 220));
  appenditem(&c, line(0, 10, 6, 0, 6, 220));
  appenditem(&c, line(0, 0, 6, 0, 0, 220));
  // The gap lies between (10, 5) and (10, 6), so the third item becomes the first and the chain
  // starts at y = 6.
  rotateChainToGap(&c);
  zcoord_tag s{};
  itemstartpt(c, &s);
  EXPECT_NEAR(s.y, 6, 0.001f);
  idelitemlist_impl(&c);
  appenditem(&c, line(0, 10, 0, 10, 6, 220));
  appenditem(&c, line(0, 10, 6, 0, 6, 220));
  appenditem(&c, line(0, 0, 6, 0, 0, 220));
  appenditem(&c, line(0, 0, 0, 10, 0, 220));
  // The chain is built starting at (10, 0); its last item starts at (0, 0) and has to move to the
  // front.
  rotateToLowCorner(&c);
  itemstartpt(c, &s);
  EXPECT_NEAR(s.x, 0, 0.001f);
  EXPECT_NEAR(s.y, 0, 0.001f);
  // nthItem counts from 1. A fourth item with nothing after it shows that the turned list lost no
  // item and was not left as a ring.
  EXPECT_EQ(nthItem(c, 4)->next, nullptr);
  EXPECT_EQ(nthItem(c, 5), nullptr);
  idelitemlist_impl(&c);
}

TEST_F(RubberLongPieces, SetAsideHolesReturnToThePieceAroundThem) {
  zitemgroup* g = strip(50, 5);
  zitemgroup* aside = nullptr;
  for (float x : {10.0f, 80.0f}) {
    zitem* h = nullptr;
    appenditem(&h, line(0, x, 1, x, 3, 220));
    appenditem(&h, line(0, x, 3, x + 2, 3, 220));
    appenditem(&h, line(0, x + 2, 3, x + 2, 1, 220));
    appenditem(&h, line(0, x + 2, 1, x, 1, 220));
    zitemgroup* a = newedgegroup();
    a->items = h;
    refreshedgegroup(a);
    appenditemgroup(a, &aside);
  }
  // The hole at 10 to 12 lies within the strip of 0 to 50 and moves into its items, 4 + 4 = 8. The
  // one at 80 lies outside and stays in the list, which the test then has to free.
  keepPiecesInside(&aside, g);
  EXPECT_EQ(countlist(g->items), 8);
  ASSERT_NE(aside, nullptr);
  EXPECT_EQ(aside->next, nullptr);
  EXPECT_NEAR(aside->extent.xmin, 80, 0.01f);
  freeitemgroups(aside);
}

TEST_F(RubberLongPieces, ASmallHoleStaysInThePartAroundItAfterCutting) {
  // A ring of rubber round a long window, with a small hole in its
  // material: the cuts leave the hole in the part it lies in, once.
  auto box = [](float x0, float y0, float x1, float y1, int16_t rule, bool hole) {
    const zcoord_tag c[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    zitem* out = nullptr;
    for (int k = 0; k < 4; ++k) {
      // A hole visits the corners in the order 0, 3, 2, 1, clockwise, against 0, 1, 2, 3 for an
      // outer loop.
      const zcoord_tag a = hole ? c[(4 - k) % 4] : c[k], b = hole ? c[(3 - k + 4) % 4] : c[(k + 1) % 4];
      appenditem(&out, line(0, a.x, a.y, b.x, b.y, rule));
    }
    return out;
  };
  zitem* items = box(-5, -5, 305, 15, 221, false);
  laserpath::append(&items, box(0, 0, 300, 10, 220, true));
  // The small hole sits in the lower bar of the ring, which runs from y = -5 to 0, near the middle
  // of its length where a cut is likely to fall.
  laserpath::append(&items, box(150, -3.5f, 151.5f, -2, 220, true));
  zitemgroup* g = newedgegroup();
  g->items = items;
  g->selIndex = 0;
  refreshedgegroup(g);
  appenditemgroup(g, &pieces);
  ASSERT_GT(split(), 2);
  int holders = 0;
  for (zitemgroup* p = pieces; p != nullptr; p = p->next) {
    int small = 0;
    for (const zitem* it = p->items; it != nullptr; it = it->next) {
      zcoord_tag a{}, b{};
      itemstartpt(it, &a);
      itemendpt(it, &b);
      // An edge counts only if both its ends lie in the hole's box, widened by a small tolerance;
      // this leaves out the outline, the window and the cuts.
      small += a.x >= 149.99f && a.x <= 151.51f && b.x >= 149.99f && b.x <= 151.51f && a.y < -1.9f && b.y < -1.9f &&
               a.y > -3.6f && b.y > -3.6f;
    }
    if (small == 0) continue;
    ++holders;
    EXPECT_EQ(small, 4);
    EXPECT_LE(p->extent.xmin, 150);
    EXPECT_GE(p->extent.xmax, 151.5f);
  }
  // One holder with all four edges means the hole was neither lost, shared between two parts nor
  // copied into both.
  EXPECT_EQ(holders, 1);
}

// What the separator placement saw of the pieces.
int gsplitsseen = -1;
int gtypeseen = -1;
// The placer is a plain function without a context argument, so it reports through the two
// globals. It looks at the first group only, which is enough for a single strip.
void countingplacer(zdoc_tag*, const zRubberParams*, const zitem*, const zRubberTypeSelect*, int, const zRubberType*,
                    int, zitemgroup* groups) {
  // Starts again at each call, so the second pass does not add to the count of the first.
  gsplitsseen = 0;
  for (const zitem* it = groups->items; it != nullptr; it = it->next) gsplitsseen += laserpath::codeof(it) == 221;
  gtypeseen = groups->uservals[0];
}

TEST_F(RubberLongPieces, OpenOutsStayOutOfTheSeparatorPlacement) {
  for (int flag : {1, 0}) {
    freeitemgroups(pieces);
    pieces = nullptr;
    zitemgroup* g = strip(50, 5);
    // An open-out: a split line into the piece and back.
    appenditem(&g->items, line(0, 20, 0, 20, 3, 221));
    appenditem(&g->items, line(0, 20, 3, 20, 0, 221));
    g->typeCode = 2;
    // Differs from the type code 2 on purpose: the placer must find 2 in this slot, and the 7 must
    // be back afterwards.
    g->uservals[0] = 7;
    setrubberseparatorplacer(countingplacer);
    prepareautorubberpieces(&doc, &params, nullptr, &sel, 1, nullptr, 0, flag, 0, pieces);
    setrubberseparatorplacer(nullptr);
    // The strip has three split sides and the open-out adds two lines. With the flag set the
    // placer sees 3, without it all 5.
    EXPECT_EQ(gsplitsseen, flag != 0 ? 3 : 5);
    EXPECT_EQ(gtypeseen, 2);
    EXPECT_EQ(g->uservals[0], 7);
    // Lines held back from the placer are returned to the piece, so all six items are there in
    // both passes.
    EXPECT_EQ(countlist(g->items), 6);
  }
}

}  // namespace
