/*
 * Checks the default number of bridges for a length, the folding of end bridges into a shortened
 * line and back, and the splitting of a bridged line into pieces. The lines run along x from the
 * origin, so an x coordinate is also a distance along the rule and can be compared directly with a
 * bridge centre. Nothing is added to a document, so each test deletes the lines it makes and the
 * piece lists it gets back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgeexpand.h"
#include "core/mfg/bridgerules.h"
#include "core/model/item.h"

namespace {

// Builds a line with explicit centres (kind 3), which the caller must delete. The record is shared
// between calls and is cleared first, or centres of a longer earlier list would stay in it. The
// centres are copied without a bound, so the list must fit the record's array.
zlineitem* bridgedline(float length, const std::vector<float>& centres, float width, int typecode) {
  zlineitem* line = newlinexy(0.0f, 0.0f, length, 0.0f);
  line->typecode = static_cast<int16_t>(typecode);
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 3;
  rec.count = static_cast<int16_t>(centres.size());
  rec.width = width;
  for (size_t k = 0; k < centres.size(); ++k) rec.centres[k] = centres[k];
  setitembridges(&rec, line);
  line->bridgekind = 3;
  return line;
}

// The next pointer is read before the delete, since the item is gone afterwards. The caller's own
// pointer is not reset and must not be used again.
void freelist(zitem* list) {
  while (list != nullptr) {
    zitem* next = list->next;
    ideleteitem_impl(&list);
    list = next;
  }
}

}  // namespace

TEST(BridgeRules, DefaultBridgeCount) {
  struct Case { bool arc; float length; int count; };
  // Cases sit at or near the lengths where the count changes. Past 300 another bridge comes every
  // 220: 520.005 is just over 300 + 220 and gives 4, and 1000 is over 300 + 3 * 220 = 960 and
  // gives 6. An arc of 5000 still gets one.
  const Case cases[] = {{false, 19.99f, 0}, {false, 20.0f, 1},  {false, 80.0f, 2},
                        {false, 300.0f, 3}, {false, 520.005f, 4}, {false, 1000.0f, 6},
                        {true, 59.0f, 0},   {true, 60.0f, 1},     {true, 5000.0f, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(defaultbridgecount(c.arc, c.length), c.count) << c.arc << " " << c.length;
  EXPECT_TRUE(msgok());
}

TEST(BridgeRules, EndBridgesFoldIntoTheLineAndBack) {
  struct Case { std::vector<float> centres; int code; float sx, ex; };
  // A bridge of width 4 centred at 2 covers 0 to 4, so the line then starts at 4 and code 252
  // records it. One at 98 covers 96 to 100 and gives 253; both together give 254 and a length of
  // 92. A bridge at 50 touches no end and leaves the line whole.
  const Case cases[] = {{{2.0f}, 252, 4.0f, 100.0f},
                        {{98.0f}, 253, 0.0f, 96.0f},
                        {{2.0f, 98.0f}, 254, 4.0f, 96.0f},
                        {{50.0f}, 0, 0.0f, 100.0f}};
  for (const Case& c : cases) {
    zlineitem* line = bridgedline(100.0f, c.centres, 4.0f, 1);
    zcoord_tag s{0.0f, 0.0f}, e{100.0f, 0.0f};
    float len = 100.0f;
    // Starts at a value no case expects, so the case with code 0 shows that the call really sets
    // it.
    int code = -1;
    encodeendbridges(line, &s, &e, &len, &code);
    EXPECT_EQ(code, c.code);
    EXPECT_NEAR(s.x, c.sx, 1e-4f);
    EXPECT_NEAR(e.x, c.ex, 1e-4f);
    EXPECT_NEAR(len, c.ex - c.sx, 1e-4f);
    if (code != 0) {
      // Reading the count back lengthens the trimmed line to the original.
      zlineitem* back = newlinexy(s.x, s.y, e.x, e.y);
      zbridgedata rec{};
      rec.kind = 1;
      // The code travels in the count field of a kind 1 record. Decoding replaces it with the true
      // number and explicit centres: 254 becomes two bridges, at 2 and 98.
      rec.count = static_cast<int16_t>(code);
      rec.width = 4.0f;
      decodeendbridges(back, &rec);
      EXPECT_EQ(rec.kind, 3);
      EXPECT_EQ(back->bridgekind, 3);
      ASSERT_EQ(rec.count, static_cast<int16_t>(c.centres.size()));
      for (size_t k = 0; k < c.centres.size(); ++k) EXPECT_NEAR(rec.centres[k], c.centres[k], 1e-4f);
      EXPECT_NEAR(back->geom.startx, 0.0f, 1e-4f);
      EXPECT_NEAR(back->geom.endx, 100.0f, 1e-4f);
      EXPECT_NEAR(back->geom.length, 100.0f, 1e-4f);
      zitem* b = back;
      ideleteitem_impl(&b);
    }
    zitem* l = line;
    ideleteitem_impl(&l);
  }
  EXPECT_TRUE(msgok());
}

TEST(BridgeExpand, SplitsIntoRulePiecesAndBridgeSegments) {
  zlineitem* line = bridgedline(100.0f, {20.0f, 50.0f, 80.0f}, 4.0f, 1);
  struct Piece { float a, b; int bridges; };
  // Cuts fall midway between neighbouring bridges, at 35 and 65. The outer cuts mirror these about
  // the end bridges, 20 - 15 = 5 and 80 + 15 = 95, so each bridge is in the middle of its piece.
  // Merging joins the three equal pieces of 30 into one with three bridges.
  const std::vector<Piece> single = {{0, 5, 0}, {5, 35, 1}, {35, 65, 1}, {65, 95, 1}, {95, 100, 0}};
  const std::vector<Piece> merged = {{0, 5, 0}, {5, 95, 3}, {95, 100, 0}};
  for (bool merge : {false, true}) {
    zitem* pieces = splitatbridges(line, 7, merge, false);
    const std::vector<Piece>& want = merge ? merged : single;
    size_t k = 0;
    for (zitem* p = pieces; p != nullptr; p = p->next, ++k) {
      // Stops before want is read past its end; the count after the loop catches too few pieces.
      ASSERT_LT(k, want.size());
      const zlineitem* piece = asline(p);
      EXPECT_NEAR(piece->geom.startx, want[k].a, 1e-4f) << merge << " " << k;
      EXPECT_NEAR(piece->geom.endx, want[k].b, 1e-4f) << merge << " " << k;
      EXPECT_EQ(piece->bridge ? piece->bridge->count : 0, want[k].bridges);
      // Pieces without bridges take the type passed to the split, 7, while bridged ones keep the
      // line's own type 1.
      EXPECT_EQ(piece->typecode, want[k].bridges ? 1 : 7);
    }
    EXPECT_EQ(k, want.size());
    freelist(pieces);
  }
  zitem* l = line;
  ideleteitem_impl(&l);
}

// The bridge covers 0 to 4 and so reaches the start of the line. With the last argument true the
// line comes back as one piece of full length; with false the same line gives two.
TEST(BridgeExpand, EndBridgeWithEndFlagStaysWhole) {
  zlineitem* line = bridgedline(100.0f, {2.0f}, 4.0f, 1);
  zitem* pieces = splitatbridges(line, 7, false, true);
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(pieces->next, nullptr);
  EXPECT_NEAR(asline(pieces)->geom.length, 100.0f, 1e-4f);
  freelist(pieces);
  pieces = splitatbridges(line, 7, false, false);
  int n = 0;
  for (zitem* p = pieces; p != nullptr; p = p->next) ++n;
  EXPECT_EQ(n, 2);
  freelist(pieces);
  zitem* l = line;
  ideleteitem_impl(&l);
}
