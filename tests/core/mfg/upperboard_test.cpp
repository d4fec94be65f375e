// The male stripping board repair: elements filed by whether they lie in
// a female hole, loose items regrouped, modifications sent to the female
// board, and a repaired board left alone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripcomponents.h"
#include "core/mfg/upperboard.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/structuredump.h"

namespace {

class UpperBoard : public DesignTest {
 protected:
  zitemtree* sec(const char* path) { return findsection(&doc, doc.rootsection, path); }
  void rect(zitemtree* s, int first, float x0, float y0, float x1, float y1, int16_t rule) {
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(first + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule), s, nullptr);
  }
  // A female board with one hole 0..100 x 0..100 and the male board's
  // sections.
  void boards() {
    zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 500);
    zitemtree* die = addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100);
    rect(addsection(die, "FIXED", 300), 100, -50, -50, 400, 150, 175);
    rect(addsection(addsection(fs, "STRIPIN", 200), "H1", 100), 100, 0, 0, 100, 100, 176);
    ms = addsection(doc.rootsection, "MSTRIP", 600);
    addsection(addsection(ms, "STRIPOUT", 100), "GUL", 100);
    addsection(sec("MSTRIP"), "STRIPIN", 200);
    addsection(sec("MSTRIP"), "GEOM", 300);
    addsection(sec("MSTRIP"), "AIRH", 400);
    ms = sec("MSTRIP");
  }
  static std::vector<std::string> childnames(zitemtree* s) {
    std::vector<std::string> out;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      std::string name(n->header->name, 10);
      name.erase(name.find_last_not_of(' ') + 1);
      out.push_back(name + "@" + std::to_string(n->firstnum) + "/" + std::to_string(n->header->classcode));
    });
    return out;
  }
  // Nodes move as sections are added beside them: looked up each time.
  zitemtree* ms = nullptr;
  zitemtree* gul() { return sec("MSTRIP:STRIPOUT:GUL"); }
  zitemtree* in() { return sec("MSTRIP:STRIPIN"); }
};

TEST_F(UpperBoard, ElementsInPlaceUnchanged) {
  EXPECT_EQ(ifixUpperBoard_impl(&doc), 0);  // no male board
  boards();
  rect(addsection(in(), "GT100", 100, 700), 100, 10, 10, 40, 40, 190);
  zitemtree* blk = addsection(gul(), "BLK100", 100, 1000);
  rect(addsection(blk, "BLK", 100, 950), 100, 200, 10, 260, 60, 184);
  const std::string before = structuredump(&doc);
  EXPECT_EQ(ifixUpperBoard_impl(&doc), 0);
  EXPECT_EQ(structuredump(&doc), before);
}

TEST_F(UpperBoard, LooseItemsFiledAsElements) {
  boards();
  zlineitem* rule = asline(line(100, 20, 50, 80, 50, 186));
  rule->pointage = 2;
  additemnode(&doc, rule, gul(), nullptr);                           // over the hole
  additemnode(&doc, line(110, 200, 80, 260, 80, 186), gul(), nullptr);  // off it
  additemnode(&doc, line(120, 300, 10, 310, 10, 180), gul(), nullptr);  // a female modification
  rect(gul(), 200, 320, 10, 330, 20, 191);                             // an air hole
  // An open block outline: two sides only.
  additemnode(&doc, line(300, 200, 100, 220, 100, 184), gul(), nullptr);
  additemnode(&doc, line(310, 220, 100, 220, 120, 184), gul(), nullptr);
  rect(sec("MSTRIP:AIRH"), 100, 340, 10, 350, 20, 191);  // stays where it is
  EXPECT_EQ(ifixUpperBoard_impl(&doc), 1);
  EXPECT_EQ(childnames(in()), std::vector<std::string>{"RULE100@100/1000"});
  EXPECT_EQ(childnames(gul()), std::vector<std::string>{"RULE100@100/1000"});
  EXPECT_EQ(childnames(sec("MSTRIP:AIRH")), std::vector<std::string>{"H131@131/953"});
  EXPECT_EQ(childnames(sec("FSTRIP:MOD")), std::vector<std::string>{"M100@100/1000"});
  EXPECT_EQ(childnames(sec("MSTRIP:GEOM")), std::vector<std::string>{"U1@15000/0"});
  EXPECT_EQ(childnames(sec("MSTRIP:GEOM:U1")), std::vector<std::string>{"G1@100/0"});
  const std::string once = structuredump(&doc);
  EXPECT_EQ(ifixUpperBoard_impl(&doc), 0);
  EXPECT_EQ(structuredump(&doc), once);
}

TEST_F(UpperBoard, ElementsMovedAndPinsPutIntoBlocks) {
  boards();
  // A block in() GUL lying in() the hole moves to STRIPIN and is renumbered.
  zitemtree* blk = addsection(gul(), "BLK7", 100, 1000);
  rect(addsection(blk, "BLK", 100, 950), 100, 10, 10, 90, 90, 184);
  // A pin beside it, in() its own element, goes into the block.
  rect(addsection(in(), "BPIN150", 150, 952), 100, 40, 40, 50, 50, 181);
  // A component element in() STRIPIN off every hole goes to GUL.
  rect(addsection(in(), "GT160", 160, 700), 100, 200, 10, 240, 40, 190);
  EXPECT_EQ(ifixUpperBoard_impl(&doc), 1);
  std::vector<std::string> names = childnames(in());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].substr(0, 3), "BLK");
  zitemtree* moved = nullptr;
  foreachsectionentry(in(), [&](zitemtree* n) { moved = n; });
  std::vector<std::string> inside = childnames(moved);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0], "BLK@100/950");
  EXPECT_EQ(inside[1].substr(0, 3), "PIN");
  EXPECT_EQ(childnames(gul()), std::vector<std::string>{"GT100@100/700"});
  const std::string once = structuredump(&doc);
  EXPECT_EQ(ifixUpperBoard_impl(&doc), 0);
  EXPECT_EQ(structuredump(&doc), once);
}

TEST_F(UpperBoard, AFullTargetLosesNothing) {
  boards();
  // GUL has no number left; what would go there stays or is kept in GEOM.
  addsection(gul(), "GT30000", 30000, 700);
  rect(sec("MSTRIP:STRIPOUT:GUL:GT30000"), 100, 300, 10, 310, 20, 190);
  rect(addsection(in(), "GT160", 160, 700), 100, 200, 10, 240, 40, 190);
  additemnode(&doc, line(100, 200, 80, 260, 80, 186), in(), nullptr);
  ifixUpperBoard_impl(&doc);
  EXPECT_EQ(childnames(in()), std::vector<std::string>{"GT160@160/700"});
  EXPECT_EQ(childnames(gul()), std::vector<std::string>{"GT30000@30000/700"});
  zitem *kept = getsectionitemsofrule(&doc, sec("MSTRIP:GEOM"), -1);
  ASSERT_EQ(countlist(kept), 1);
  EXPECT_EQ(ashdr(kept)->typecode, 186);
  idelitemlist_impl(&kept);
}

TEST_F(UpperBoard, FootprintsAndBands) {
  zlineitem* rule = asline(line(0, 0, 0, 10, 0, 186));
  rule->pointage = 2;
  zitem* fp = elementfootprint(rule, 0.1f, 0.0f);
  ASSERT_NE(fp, nullptr);
  zsize_tag e{};
  itemlistextent(fp, &e);
  // The band of half width 0.7112 with its round ends.
  EXPECT_NEAR(e.xmin, -0.7112, 1e-3);
  EXPECT_NEAR(e.xmax, 10.7112, 1e-3);
  EXPECT_NEAR(e.ymax, 0.7112, 1e-3);
  idelitemlist_impl(&fp);
  zitem* none = nullptr;
  EXPECT_EQ(elementfootprint(none, 0.1f, 0.0f), nullptr);
  zitem* r = rule;
  ideleteitem_impl(&r);
}

// Damaged male and female boards at random: after one repair of both, a
// second finds nothing to do.
TEST_F(UpperBoard, RandomBoardsSettleAfterOneRepair) {
  std::mt19937 rng(4711);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* names[] = {"STRIPOUT", "STRIPIN", "GEOM", "AIRH", "GUL", "BLK3", "GT1", "PIN2", "RULE4", "X", "GEOMX"};
  const int16_t classes[] = {0, 700, 701, 950, 951, 952, 953, 1000};
  const int16_t rules[] = {186, 184, 180, 181, 187, 191, 190, 1, 176, 175};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    boards();
    std::vector<std::string> secs{"MSTRIP", "MSTRIP:STRIPOUT:GUL", "MSTRIP:STRIPIN", "MSTRIP:AIRH", "MSTRIP:GEOM",
                                  "FSTRIP:STRIPIN"};
    const int nsec = pick(8);
    for (int k = 0; k < nsec; ++k) {
      const std::string parent = secs[static_cast<size_t>(pick(static_cast<int>(secs.size())))];
      const char* name = names[pick(11)];
      if (boardchild(sec(parent.c_str()), name) != nullptr) continue;
      addsection(sec(parent.c_str()), name, 1000 + 100 * k, classes[pick(8)]);
      secs.push_back(parent + ":" + name);
    }
    const int nitems = pick(10);
    for (int k = 0; k < nitems; ++k) {
      zitemtree* s = sec(secs[static_cast<size_t>(pick(static_cast<int>(secs.size())))].c_str());
      const float x = float(pick(300)) - 50, y = float(pick(150)) - 20, w = 2.0f + float(pick(60)), h = 2.0f + float(pick(40));
      const int16_t rule = rules[pick(10)];
      const int first = 20000 + 100 * k;
      if (pick(3) == 0) additemnode(&doc, line(first, x, y, x + w, y + h, rule), s, nullptr);
      else rect(s, first, x, y, x + w, y + h, rule);
    }
    repairstripboards(&doc);
    const std::string once = structuredump(&doc);
    EXPECT_EQ(ifixLowerBoard_impl(&doc), 0);
    EXPECT_EQ(ifixUpperBoard_impl(&doc), 0);
    EXPECT_EQ(structuredump(&doc), once);
    for (const char* path : {":MSTRIP", ":FSTRIP"}) deletedocsection(&doc, path);
  }
}

}  // namespace
