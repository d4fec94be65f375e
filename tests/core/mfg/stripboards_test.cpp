// The female stripping board repair: older layouts rebuilt, stray loops
// filed as holes and die outlines, modifications gathered, and a second run
// that finds nothing to do.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripboards.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/structuredump.h"

namespace {

// Drives ifixLowerBoard_impl over small FSTRIP boards and checks the section tree it leaves
// behind. A test builds a board with addsection and rect, repairs it, then reads it back by path
// through sec, childnames, leaves and area. Outlines belong under STRIPOUT as rule 175, holes
// under STRIPIN as rule 176, and modifications under MOD sections. The return value alone does not
// tell whether the board changed: rebuilding an older layout returns 0, just like finding nothing
// to do. That is why several tests also compare structure dumps taken before and after a run.
class LowerBoard : public DesignTest {
 protected:
  zitemtree* board() { return findsection(&doc, doc.rootsection, "FSTRIP"); }
  // Looked up afresh on each call, because the repair moves and removes sections; a null result
  // means the path is gone, which some tests expect.
  zitemtree* sec(const char* path) { return findsection(&doc, doc.rootsection, path); }
  // A closed rectangle of four lines numbered from first in steps of 10;
  // clockwise when asked.
  void rect(zitemtree* s, int first, float x0, float y0, float x1, float y1, int16_t rule, bool clockwise = false) {
    // The fifth corner repeats the first, so side k can run from c[k] to c[k + 1] without
    // wrapping.
    float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    // Exchanging corners 1 and 3 walks the same rectangle the other way round from the same start,
    // with the line numbers still rising along the path.
    if (clockwise) std::swap(c[1], c[3]);
    for (int k = 0; k < 4; ++k)
      additemnode(&doc, line(first + 10 * k, c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], rule), s, nullptr);
  }
  // The pointers refer to items the tree still owns, so they must not be freed or kept across a
  // repair.
  static std::vector<zitem*> leaves(zitemtree* s) {
    std::vector<zitem*> out;
    collect(s, &out);
    return out;
  }
  // Gives each direct subsection as name@number, in tree order; entries without a header are plain
  // items and are left out.
  static std::vector<std::string> childnames(zitemtree* s) {
    std::vector<std::string> out;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      std::string name(n->header->name, 10);
      // Names are blank-padded to 10 characters. For an all-blank name find_last_not_of gives
      // npos, which wraps to 0 when 1 is added, so the name becomes empty.
      name.erase(name.find_last_not_of(' ') + 1);
      out.push_back(name + "@" + std::to_string(n->firstnum));
    });
    return out;
  }
  // Signed area of the section's loop, positive when it runs counter-clockwise. The chain is built
  // from copies, since linking the tree's own items into a list would disturb them, and the copies
  // are freed here.
  static float area(zitemtree* s) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (zitem* it : leaves(s)) appenditemtail(icopyitem_impl(it), &head, &tail);
    const float a = calcchainarea(head);
    idelitemlist_impl(&head);
    return a;
  }

 private:
  // Walks left before right, so items come out in tree order. Subsections are descended into as
  // well, so a count of leaves covers everything nested below the section.
  static void collect(zitemtree* n, std::vector<zitem*>* out) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) out->push_back(n->item);
      return;
    }
    collect(n->left, out);
    collect(n->right, out);
  }
};

TEST_F(LowerBoard, NoBoardNothingChanges) {
  addline(doc.rootsection, 100, 0, 0, 10, 0);
  const std::string before = structuredump(&doc);
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 0);
  EXPECT_EQ(structuredump(&doc), before);
}

// The old board has the rule types the other way round: outline 176 and holes 175. The repair has
// to swap them and replace the section names OLD and X0 to X11.
TEST_F(LowerBoard, OlderLayoutRebuiltFrameAndTwelveHoles) {
  zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 500);
  zitemtree* old = addsection(fs, "OLD", 100);
  rect(old, 100, 0, 0, 400, 100, 176);
  // Hole k spans x from 10 + 30k to 30 + 30k, so neighbours stay 10 apart and the last one ends at
  // 360, inside the outline's 400.
  for (int k = 0; k < 12; ++k) {
    zitemtree* h = addsection(fs, ("X" + std::to_string(k)).c_str(), 200 + 10 * k);
    // The first hole is drawn clockwise.
    rect(h, 100, 10 + 30 * k, 20, 30 + 30 * k, 60, 175, k == 0);
  }
  addline(old, 900, 5, 5, 6, 6);  // not a board loop: gone
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 0);
  EXPECT_EQ(childnames(board()), (std::vector<std::string>{"STRIPOUT@100", "STRIPIN@200"}));
  EXPECT_EQ(childnames(sec("FSTRIP:STRIPOUT")), std::vector<std::string>{"DIE@100"});
  zitemtree* fixed = sec("FSTRIP:STRIPOUT:DIE:FIXED");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->firstnum, 300);
  ASSERT_EQ(leaves(fixed).size(), 4u);
  for (zitem* it : leaves(fixed)) EXPECT_EQ(ashdr(it)->typecode, 175);
  std::vector<std::string> holes = childnames(sec("FSTRIP:STRIPIN"));
  ASSERT_EQ(holes.size(), 12u);
  EXPECT_EQ(holes.front(), "H1@100");
  // Hole numbers start at 100 and rise by 10, so the twelfth is 100 + 11 * 10 = 210.
  EXPECT_EQ(holes.back(), "H12@210");
  for (int k = 1; k <= 12; ++k) {
    zitemtree* h = sec(("FSTRIP:STRIPIN:H" + std::to_string(k)).c_str());
    ASSERT_NE(h, nullptr);
    for (zitem* it : leaves(h)) EXPECT_EQ(ashdr(it)->typecode, 176);
    EXPECT_GT(area(h), 0.0f) << k;  // every hole counter-clockwise
  }
  // Repaired once, the board is in place: the second run does nothing.
  const std::string once = structuredump(&doc);
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 0);
  EXPECT_EQ(structuredump(&doc), once);
}

// STRIPOUT and STRIPIN are already in place here, so only the loop in GEOM has to move, and the
// repair reports 1.
TEST_F(LowerBoard, StrayHoleInGeometryMovesToTheHoles) {
  zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 500);
  zitemtree* die = addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100);
  rect(addsection(die, "FIXED", 300), 100, 0, 0, 200, 100, 175);
  rect(addsection(addsection(fs, "STRIPIN", 200), "H1", 100), 100, 10, 10, 30, 30, 176);
  zitemtree* nl = addsection(addsection(addsection(fs, "GEOM", 300), "U1", 15000), "NL1", 100);
  rect(nl, 100, 50, 10, 70, 30, 176);
  addline(nl, 500, 80, 80, 90, 90);
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 1);
  // The new hole takes the next name and the next number after H1 at 100, one step of 10 further
  // on.
  EXPECT_EQ(childnames(sec("FSTRIP:STRIPIN")), (std::vector<std::string>{"H1@100", "H2@110"}));
  // The line beside the loop came along into a new left-over group.
  zitemtree* u1 = sec("FSTRIP:GEOM:U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(childnames(u1), std::vector<std::string>{"NL1@100"});
  EXPECT_EQ(leaves(u1).size(), 1u);
  EXPECT_EQ(leaves(sec("FSTRIP:STRIPOUT:DIE:FIXED")).size(), 4u);
  const std::string once = structuredump(&doc);
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 0);
  EXPECT_EQ(structuredump(&doc), once);
}

// The one hole already sits at number 30000, which leaves no room for another behind it. The stray
// loop must then stay in the geometry and not be lost.
TEST_F(LowerBoard, StrayHoleKeptWhenTheHolesAreFull) {
  zitemtree *fs = addsection(doc.rootsection, "FSTRIP", 500);
  zitemtree *die = addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100);
  rect(addsection(die, "FIXED", 300), 100, 0, 0, 200, 100, 175);
  rect(addsection(addsection(fs, "STRIPIN", 200), "H2992", 30000), 100, 10, 10,
       30, 30, 176);
  zitemtree *nl = addsection(
      addsection(addsection(fs, "GEOM", 300), "U1", 15000), "NL1", 100);
  rect(nl, 100, 50, 10, 70, 30, 176);
  // The result is 1 even though the loop found no place among the holes.
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 1);
  EXPECT_EQ(childnames(sec("FSTRIP:STRIPIN")),
            (std::vector<std::string>{"H2992@30000"}));
  zitemtree *u1 = sec("FSTRIP:GEOM:U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(leaves(u1).size(), 4u);
}

// Modifications come from three places: a group inside FIXED, loose lines in GEOM, and an element
// section in GEOM. Each has its own destination.
TEST_F(LowerBoard, ModificationsAndFixedGroupsGathered) {
  zitemtree* fs = addsection(doc.rootsection, "FSTRIP", 500);
  zitemtree* die = addsection(addsection(fs, "STRIPOUT", 100), "DIE", 100);
  zitemtree* fixed = addsection(die, "FIXED", 300);
  rect(fixed, 100, 0, 0, 200, 100, 175);
  // This group does not belong to the fixed outline; it should end up as G1 in the die's own MOD,
  // with class 1000.
  addline(addsection(fixed, "S", 1000), 100, 1, 1, 2, 2);
  addsection(fs, "STRIPIN", 200);
  zitemtree* geom = addsection(fs, "GEOM", 300);
  additemnode(&doc, line(100, 10, 10, 20, 10, 180), geom, nullptr);
  additemnode(&doc, line(110, 20, 10, 20, 20, 180), geom, nullptr);
  additemnode(&doc, line(120, 50, 50, 60, 50, 180), geom, nullptr);
  zitemtree* element = addsection(geom, "GT1", 200, 700);
  additemnode(&doc, line(100, 70, 70, 80, 70, 180), element, nullptr);
  additemnode(&doc, line(110, 70, 70, 80, 80, 190), element, nullptr);
  zitemtree* mixed = addsection(geom, "GT2", 210, 701);
  additemnode(&doc, line(100, 70, 90, 80, 90, 180), mixed, nullptr);
  // The line of rule 1 makes this element more than a modification, so GT2 stays whole in GEOM,
  // while GT1 with rules 180 and 190 is gathered.
  additemnode(&doc, line(110, 70, 90, 80, 95, 1), mixed, nullptr);
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 1);
  EXPECT_EQ(childnames(sec("FSTRIP:STRIPOUT:DIE:MOD")), std::vector<std::string>{"G1@100"});
  EXPECT_EQ(sec("FSTRIP:STRIPOUT:DIE:MOD:G1")->header->classcode, 1000);
  EXPECT_EQ(sec("FSTRIP:STRIPOUT:DIE:FIXED:S"), nullptr);
  // Two connected groups of loose modifications and the element's one.
  std::vector<std::string> mods = childnames(sec("FSTRIP:MOD"));
  ASSERT_EQ(mods.size(), 3u);
  EXPECT_EQ(mods[0], "M100@100");
  EXPECT_EQ(mods[2], "M102@102");
  EXPECT_EQ(childnames(sec("FSTRIP:GEOM")), std::vector<std::string>{"GT2@210"});
  EXPECT_EQ(ifixLowerBoard_impl(&doc), 0);
}

// Damaged boards of random make: loops of either rule type and either
// orientation at any depth, open and doubled outlines, modifications and
// stray lines. The first repair may move things; the second finds them all
// in place.
TEST_F(LowerBoard, RandomBoardsSettleAfterOneRepair) {
  // The standard fixes the sequence mt19937 gives for a seed, so a failing round can be run again.
  std::mt19937 rng(107);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* names[] = {"STRIPOUT", "STRIPIN", "GEOM", "MOD", "DIE", "FIXED", "H3", "F1", "U1", "NL2", "X"};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    addsection(doc.rootsection, "FSTRIP", 500);
    // Paths, not nodes: a node moves as sections are added beside it.
    std::vector<std::string> secs{"FSTRIP"};
    const int nsec = 1 + pick(8);
    for (int k = 0; k < nsec; ++k) {
      // Any section made so far may be the parent, so sections can nest in places where the layout
      // does not expect them.
      const std::string parent = secs[static_cast<size_t>(pick(static_cast<int>(secs.size())))];
      const char* name = names[pick(11)];
      // A second child of the same name would make the path ambiguous, so the draw is dropped and
      // the board may get fewer than nsec sections.
      if (boardchild(sec(parent.c_str()), name) != nullptr) continue;
      addsection(sec(parent.c_str()), name, 100 + 100 * (k + 1), pick(4) == 0 ? 1000 : 0);
      secs.push_back(parent + ":" + name);
    }
    const int nitems = pick(12);
    for (int k = 0; k < nitems; ++k) {
      zitemtree* s = sec(secs[static_cast<size_t>(pick(static_cast<int>(secs.size())))].c_str());
      // Each shape has a block of 100 numbers: a rectangle uses first to first + 30 and its double
      // first + 50 to first + 80, so numbers never clash within a section.
      const int first = 10000 + 100 * k;
      const float x = float(pick(300)), y = float(pick(200)), w = 5.0f + float(pick(100)), h = 5.0f + float(pick(60));
      // Draws 3 and 4 both reach the default, so closed outlines come up twice as often as each
      // other shape.
      switch (pick(5)) {
        case 0:
          additemnode(&doc, line(first, x, y, x + w, y, 180), s, nullptr);
          break;
        case 1:  // an open outline
          additemnode(&doc, line(first, x, y, x + w, y, 176), s, nullptr);
          additemnode(&doc, line(first + 10, x + w, y, x + w, y + h, 176), s, nullptr);
          break;
        case 2:
          additemnode(&doc, line(first, x, y, x + w, y + h, 1), s, nullptr);
          break;
        default:
          rect(s, first, x, y, x + w, y + h, pick(2) == 0 ? 175 : 176, pick(2) == 0);
          if (pick(4) == 0) rect(s, first + 50, x, y, x + w, y + h, 176);  // doubled
      }
    }
    // The first result is not checked, since it depends on what the random board holds.
    ifixLowerBoard_impl(&doc);
    const std::string once = structuredump(&doc);
    EXPECT_EQ(ifixLowerBoard_impl(&doc), 0);
    EXPECT_EQ(structuredump(&doc), once);
    // The document is shared by all rounds, so the board has to go before the next one is added.
    deletedocsection(&doc, ":FSTRIP");
  }
}

}  // namespace
