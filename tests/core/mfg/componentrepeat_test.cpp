// A stripping component repeated along every congruent stretch of the die
// outline.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/mfg/componentrepeat.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// Builds a die outline that steps down to the right, sets small stripping components on it, and
// checks where the component code would place copies and what it leaves in the section tree. The
// tests that look at places read a linked list whose first entry is the component's own place, and
// release it before going on. Copies and moved components are then looked up by section path,
// because a repeat can add sections or remove the one it was given.
class ComponentRepeat : public DesignTest {
 protected:
  zitemtree* sec(const char* path) { return findsection(&doc, doc.rootsection, path); }
  // Corner five repeats corner one, so four lines close the ring. They are numbered first, first +
  // 10, first + 20 and first + 30.
  void rect(zitemtree* s, int first, float x0, float y0, float x1, float y1, int16_t rule) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(first + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule), s, nullptr);
  }
  // A die outline stepping down to the right: stretches of 120, 120.01 and
  // 120.05, each between two steps down.
  // With split, the step after the second stretch is drawn as two lines.
  void stairs(bool split = false) {
    zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 500);
    zitemtree* fixed = addsection(addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100), "FIXED", 300);
    // Eleven points give ten lines, numbered 100 to 190, and the last point repeats the first to
    // close the outline. The top side is 410.06 long, a length no other side shares.
    std::vector<std::array<float, 2>> p = {{0, 200},      {0, 40},       {120, 40},      {120, 30},
                                           {240.01f, 30}, {240.01f, 20}, {360.06f, 20},  {360.06f, 10},
                                           {410.06f, 10}, {410.06f, 200}, {0, 200}};
    // Index 5 holds the corner (240.01, 20), so the new point lands halfway down the step from 30
    // to 20. The shape stays the same while the outline goes from ten lines to eleven.
    if (split) p.insert(p.begin() + 5, {240.01f, 25});
    for (size_t k = 0; k + 1 < p.size(); ++k)
      additemnode(&doc, line(100 + 10 * static_cast<int>(k), p[k][0], p[k][1], p[k + 1][0], p[k + 1][1], 175), fixed,
                  nullptr);
    addsection(sec("FSTRIP"), "STRIPIN", 200);
    // The component is 10 by 10 and centred at x 60, the middle of the first stretch, whose line
    // at y 40 runs through it.
    zitemtree* gul = addsection(addsection(addsection(doc.rootsection, "MSTRIP", 600), "STRIPOUT", 100), "GUL", 100);
    rect(addsection(gul, "GT100", 100, 701), 100, 55, 38, 65, 48, 190);
  }
  static std::vector<std::string> childnames(zitemtree* s) {
    std::vector<std::string> out;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      // The name is read as exactly 10 characters, padded with blanks that are cut off next. For
      // an all-blank name the search gives npos, and npos + 1 wraps to 0, so an empty string
      // remains.
      std::string name(n->header->name, 10);
      name.erase(name.find_last_not_of(' ') + 1);
      out.push_back(name);
    });
    return out;
  }
};

TEST_F(ComponentRepeat, CongruentDieStretchesGetCopies) {
  stairs();
  EXPECT_EQ(repeatcomponent(sec("MSTRIP:STRIPOUT:GUL:GT100"), &doc, 0), 0);
  EXPECT_EQ(childnames(sec("MSTRIP:STRIPOUT:GUL")).size(), 1u);
  zplacementnode* places = componentplacements(&doc, sec("MSTRIP:STRIPOUT:GUL:GT100"), 1);
  std::vector<std::pair<float, float>> shifts;
  for (zplacementnode* p = places; p != nullptr; p = p->next) shifts.push_back({p->transform.tx, p->transform.ty});
  freeplacementnodes(&places);
  // The stretch itself and the one 0.01 longer; not the one 0.05 longer.
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_NEAR(shifts[0].first, 0, 0.01);
  EXPECT_NEAR(shifts[1].first, 120, 0.01);
  // The first stretch lies at y 40 and the second at y 30, hence a shift of -10.
  EXPECT_NEAR(shifts[1].second, -10, 0.01);
  EXPECT_EQ(repeatcomponent(sec("MSTRIP:STRIPOUT:GUL:GT100"), &doc, 1), 1);
  EXPECT_EQ(childnames(sec("MSTRIP:STRIPOUT:GUL")), (std::vector<std::string>{"GT100", "GT101"}));
  EXPECT_EQ(sec("MSTRIP:STRIPOUT:GUL:GT101")->header->classcode, 701);
  // The original starts at x 55, and 55 + 120 = 175.
  EXPECT_NEAR(sec("MSTRIP:STRIPOUT:GUL:GT101")->extent.xmin, 175, 0.01);
}

TEST_F(ComponentRepeat, AStepDrawnInPiecesIsStillCongruent) {
  stairs(true);
  zplacementnode* places = componentplacements(&doc, sec("MSTRIP:STRIPOUT:GUL:GT100"), 1);
  std::vector<float> shifts;
  for (zplacementnode* p = places; p != nullptr; p = p->next) shifts.push_back(p->transform.tx);
  freeplacementnodes(&places);
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_NEAR(shifts[1], 120, 0.01);
}

TEST_F(ComponentRepeat, AStretchWithoutPeersKeepsItsOwnPlaceAlone) {
  stairs();
  zitemtree* top = addsection(sec("MSTRIP:STRIPOUT:GUL"), "GT300", 300, 701);
  // This component straddles the long top side at y 200, so no other stretch can match.
  rect(top, 100, 200, 195, 210, 205, 190);
  zplacementnode* places = componentplacements(&doc, sec("MSTRIP:STRIPOUT:GUL:GT300"), 3);
  ASSERT_NE(places, nullptr);
  EXPECT_EQ(places->next, nullptr);
  EXPECT_NEAR(places->transform.tx, 0, 1e-4);
  EXPECT_NEAR(places->transform.ty, 0, 1e-4);
  EXPECT_EQ(places->transform.m11, 1.0f);
  EXPECT_EQ(places->transform.m22, 1.0f);
  EXPECT_EQ(places->segment, 1);
  freeplacementnodes(&places);
  EXPECT_EQ(repeatcomponent(sec("MSTRIP:STRIPOUT:GUL:GT300"), &doc, 3), 0);
  EXPECT_EQ(childnames(sec("MSTRIP:STRIPOUT:GUL")), (std::vector<std::string>{"GT100", "GT300"}));
}

TEST_F(ComponentRepeat, PinsOnlyGoToTheFemaleBoardAndSymmetry) {
  stairs();
  zitemtree* pin = addsection(sec("MSTRIP:STRIPOUT:GUL"), "GT200", 200, 701);
  rect(pin, 100, 300, 100, 302, 102, 180);
  // The return value is 0 although the tree changes: the pin leaves its section and turns up under
  // FSTRIP:MOD.
  EXPECT_EQ(repeatcomponent(sec("MSTRIP:STRIPOUT:GUL:GT200"), &doc, 0), 0);
  EXPECT_EQ(sec("MSTRIP:STRIPOUT:GUL:GT200"), nullptr);
  ASSERT_NE(sec("FSTRIP:MOD:M100"), nullptr);
  EXPECT_EQ(sec("FSTRIP:MOD:M100")->header->classcode, 1000);
  zitem* square = makerectitems(0, 0, 10, 10, 190);
  ztransform_tag t{};
  EXPECT_TRUE(findmirroraxis(square, &t));
  zitem* notch = makerectitems(0, 0, 10, 4, 190);
  zcoord_tag c{5, 2};
  EXPECT_TRUE(mirrorsymmetric(c, notch, &t, {1, 0}));
  // A 10 by 4 rectangle mirrored about a diagonal through its centre would become 4 by 10, so it
  // cannot fall on itself.
  EXPECT_FALSE(mirrorsymmetric(c, notch, &t, {1, 1}));
  idelitemlist_impl(&square);
  idelitemlist_impl(&notch);
}

}  // namespace
