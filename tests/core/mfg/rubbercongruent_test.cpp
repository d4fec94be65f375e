// Congruent rubber pieces of one type: which mirrors and turns count under
// each congruent mode, and the items of those pieces that take a nick edit.
#include "core/mfg/rubbercongruent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

using pts = std::vector<std::pair<float, float>>;

class RubberCongruent : public DesignTest {
 protected:
  // A closed outline of rule type 220 as the piece of that name and number,
  // its points taken through (sx, sy) and then moved by (dx, dy).
  zitemtree* piece(zitemtree* type, const char* name, int number, float sx, float sy, float dx, float dy) {
    zitemtree* s = addsection(type, name, number);
    for (size_t k = 0; k < ell.size(); ++k) {
      const auto& a = ell[k];
      const auto& b = ell[(k + 1) % ell.size()];
      additemnode(&doc,
                  line(100 * static_cast<int>(k + 1), a.first * sx + dx, a.second * sy + dy, b.first * sx + dx,
                       b.second * sy + dy, 220),
                  s, nullptr);
    }
    return s;
  }
  static zitemtree* at(zitemtree* section, int number) {
    zitemtree* found = nullptr;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->header != nullptr && n->firstnum == number) found = n;
    });
    return found;
  }
  // The type section holding the L, its mirror about the vertical axis, its
  // mirror about the horizontal axis and its half turn, side by side.
  zitemtree* fourvariants() {
    zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
    piece(rt, "R1N1", 10, 1, 1, 0, 0);
    piece(rt, "R2N1", 20, -1, 1, 100, 0);
    piece(rt, "R3N1", 30, 1, -1, 200, 0);
    piece(rt, "R4N1", 40, -1, -1, 300, 0);
    return rt;
  }
  // An L whose mirror images are no turns of it.
  const pts ell{{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 30}, {0, 30}};
};

TEST_F(RubberCongruent, ModeLimitsWhichMirrorsAndTurnsAreCongruent) {
  zitemtree* rt = fourvariants();
  struct tcase {
    int mode;
    std::vector<int> pieces;  // item numbers found, in order
  };
  const tcase cases[] = {{0, {10}}, {1, {10}}, {2, {10, 20}}, {3, {10, 20, 30, 40}}, {7, {10, 20, 30, 40}}};
  for (const tcase& c : cases) {
    zitemgroup* list = congruentrubberelements(&doc, c.mode, at(rt, 10));
    std::vector<int> got;
    for (zitemgroup* g = list; g != nullptr; g = g->next) {
      auto* n = static_cast<zitemtree*>(g->user);
      got.push_back(n != nullptr ? n->firstnum : -1);
      // Every transform carries the piece's own extent onto the copy's.
      zcoord_tag p{};
      transpoint(0, 0, &g->transform, &p);
      EXPECT_NEAR(p.x, 10.0f * static_cast<float>(n->firstnum - 10), 1e-3) << c.mode << " " << n->firstnum;
      EXPECT_NEAR(p.y, 0.0f, 1e-3) << c.mode << " " << n->firstnum;
      EXPECT_EQ(transmirrors(&g->transform), n->firstnum == 20 || n->firstnum == 30) << c.mode << " " << n->firstnum;
    }
    freeitemgroups(list);
    EXPECT_EQ(got, c.pieces) << "mode " << c.mode;
  }
}

// A piece that the numbering matched to no element (named N0) is a copy
// like any other; a piece of another size is none.
TEST_F(RubberCongruent, APieceOfNoElementIsStillACopy) {
  zitemtree* rt = fourvariants();
  piece(rt, "R5N0", 50, 1, 1, 400, 0);
  piece(rt, "R6N0", 60, 1.001f, 1, 500, 0);
  zitemgroup* list = congruentrubberelements(&doc, 3, at(rt, 10));
  std::vector<int> got;
  for (zitemgroup* g = list; g != nullptr; g = g->next) got.push_back(static_cast<zitemtree*>(g->user)->firstnum);
  freeitemgroups(list);
  EXPECT_EQ(got, (std::vector<int>{10, 20, 30, 40, 50}));
}

TEST_F(RubberCongruent, OnlyAnExactCopyRuleTypeForRuleTypeIsCongruent) {
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  piece(rt, "R1N1", 10, 1, 1, 0, 0);
  piece(rt, "R2N1", 20, 1, 1, 100, 0);
  // The same outline with one edge of another rule type.
  zitemtree* retyped = piece(rt, "R3N1", 30, 1, 1, 200, 0);
  foreachsectionentry(retyped, [](zitemtree* n) {
    if (n->firstnum == 300 && n->item != nullptr) asline(n->item)->typecode = 221;
  });
  // The same outline with its long edge drawn in two pieces.
  zitemtree* split = addsection(rt, "R4N1", 40);
  additemnode(&doc, line(100, 300, 0, 320, 0, 220), split, nullptr);
  additemnode(&doc, line(150, 320, 0, 340, 0, 220), split, nullptr);
  for (size_t k = 1; k < ell.size(); ++k) {
    const auto& a = ell[k];
    const auto& b = ell[(k + 1) % ell.size()];
    additemnode(&doc, line(100 * static_cast<int>(k + 1), a.first + 300, a.second, b.first + 300, b.second, 220),
                split, nullptr);
  }
  zitemgroup* list = congruentrubberelements(&doc, 3, at(rt, 10));
  std::vector<int> got;
  for (zitemgroup* g = list; g != nullptr; g = g->next) got.push_back(static_cast<zitemtree*>(g->user)->firstnum);
  freeitemgroups(list);
  EXPECT_EQ(got, (std::vector<int>{10, 20}));
}

TEST_F(RubberCongruent, NickCopiesAreTheMatchingItemsOfTheCongruentPieces) {
  zitemtree* rt = fourvariants();
  // A piece of the same size but another shape is never taken: a box 40
  // by 30.
  zitemtree* other = addsection(rt, "R5N2", 50);
  const float box[4][4] = {{400, 0, 440, 0}, {440, 0, 440, 30}, {440, 30, 400, 30}, {400, 30, 400, 0}};
  for (int k = 0; k < 4; ++k) additemnode(&doc, line(100 * (k + 1), box[k][0], box[k][1], box[k][2], box[k][3], 220), other, nullptr);
  zenviron env{};
  initenviron(&doc, at(rt, 10), &env);
  // The long bottom edge (0,0)-(40,0).
  const std::vector<zrubbernickcopy> copies = congruentnickitems(&doc, &env, 100, 3);
  ASSERT_EQ(copies.size(), 4u);
  EXPECT_EQ(copies[0].env.node, at(rt, 10));
  EXPECT_EQ(copies[0].number, 100);
  EXPECT_FALSE(copies[0].reversed);
  std::vector<int> pieces;
  for (size_t k = 1; k < copies.size(); ++k) {
    const zrubbernickcopy& c = copies[k];
    pieces.push_back(c.env.node->firstnum);
    // The item at the moved place: on the x mirror the same edge, on the
    // y mirror and the half turn the edge at y = 0 as well.
    EXPECT_EQ(c.number, 100) << c.env.node->firstnum;
    // The pieces here were drawn through the transform, not reversed, so
    // every copy runs the way the moved item runs.
    EXPECT_FALSE(c.reversed) << c.env.node->firstnum;
    EXPECT_EQ(transmirrors(&c.transform), c.env.node->firstnum == 20 || c.env.node->firstnum == 30);
  }
  EXPECT_EQ(pieces, (std::vector<int>{20, 30, 40}));
  // Under mode 1 only the piece itself takes the edit.
  EXPECT_EQ(congruentnickitems(&doc, &env, 100, 1).size(), 1u);
}

TEST_F(RubberCongruent, ANickCopyRunningBackwardsIsMarkedReversed) {
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  piece(rt, "R1N1", 10, 1, 1, 0, 0);
  // The mirror image drawn counterclockwise again: the same outline, its
  // items in the opposite order and direction.
  zitemtree* m = addsection(rt, "R2N1", 20);
  for (size_t k = 0; k < ell.size(); ++k) {
    const auto& a = ell[(k + 1) % ell.size()];
    const auto& b = ell[k];
    additemnode(&doc, line(100 * static_cast<int>(k + 1), 100 - a.first, a.second, 100 - b.first, b.second, 220), m,
                nullptr);
  }
  zenviron env{};
  initenviron(&doc, at(rt, 10), &env);
  const std::vector<zrubbernickcopy> copies = congruentnickitems(&doc, &env, 100, 3);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1].env.node, at(rt, 20));
  EXPECT_EQ(copies[1].number, 100);
  EXPECT_TRUE(copies[1].reversed);
  EXPECT_TRUE(transmirrors(&copies[1].transform));
}

}  // namespace
