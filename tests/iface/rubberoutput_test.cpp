// Rubber sheet output through the export: the rubber layout's sheets become
// tool paths of their pieces under the output section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/func/docvars.h"
#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/outputslot.h"
#include "core/model/itemtrees.h"
#include "iface/mfgoutput.h"
#include "tests/core/model/designfixture.h"

namespace {

// Builds rubber layouts under ":RLAYOUT", runs imakeRubberOutput and inspects the line items that
// arrive in ":TEMPOUTPUT". The piece helper fills a sheet section such as S1RT1, and the tests
// walk the resulting tree to count items or read their codes and coordinates. The error record is
// set up before each test and freed after it, and collects what the output reports about pieces.
// Settings are handed over as a raw byte block, or as null.
class IfaceRubberOutput : public DesignTest {
 protected:
  zlaserprocesserrors errors{};
  void SetUp() override {
    DesignTest::SetUp();
    initlaserprocesserrors(&errors);
  }
  void TearDown() override {
    freelaserprocesserrors(&errors);
    DesignTest::TearDown();
  }
  // A rubber piece: a 2 x 2 square of code 220 and a slit loop of
  // perimeter 10 and area 2.
  void piece(zitemtree* sheet, const char* name, int number) {
    zitemtree* p = addsection(sheet, name, number);
    // One running number serves both loops, so the eight items of a piece are numbered 100 to 107
    // without a clash.
    int n = 100;
    // The items arrive as one linked list but are added one by one: next is read before the link
    // is cut, or the rest of the list would be lost.
    for (zitem* i = makerectitems(0, 0, 2, 2, 220); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(n++);
      additemnode(&doc, i, p, nullptr);
      i = next;
    }
    // Sides of 4.56155 and 0.43845 add up to 5, which makes the perimeter 10, and multiply to
    // about 2, the area.
    for (zitem* i = makerectitems(5, 0, 5 + 4.56155f, 0.43845f, 220); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(n++);
      additemnode(&doc, i, p, nullptr);
      i = next;
    }
  }
  // Counts the line items in the leaves at or below a node. A null node counts 0, so a section
  // that was not found fails the comparison instead of crashing the test.
  int itemsbelow(zitemtree* node) {
    int count = 0;
    // A local struct with a static function, because the walk has to call itself by name.
    struct walk {
      static void go(zitemtree* n, int* c) {
        if (n == nullptr) return;
        if (n->kind == TREE_LEAF) {
          *c += n->item != nullptr && n->item->type == ITEM_LINE;
          return;
        }
        go(n->left, c);
        go(n->right, c);
      }
    };
    walk::go(node, &count);
    return count;
  }
};

TEST_F(IfaceRubberOutput, SheetPiecesBecomeToolPaths) {
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  zitemtree* s1 = addsection(rl, "S1RT1", 100);
  piece(s1, "R1N1", 100);
  zitemtree* s2 = addsection(rl, "S1RT2", 200);
  piece(s2, "R2N1", 100);
  definevarbyname(&doc, "RUBT.");
  definevarbyname(&doc, "RUBT.R2.");
  // The sheet S1RT2 holds the same shapes as S1RT1; PROFIL 2 is set for its rubber type 2 alone,
  // and no section is expected for it below.
  ASSERT_EQ(isetirealvar_impl(&doc, "RUBT.R2.PROFIL", 2.0f), 1);
  clearmsg();
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, nullptr, &errors), 1);
  zitemtree* out = sec(":TEMPOUTPUT");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->firstnum, 29200);
  EXPECT_EQ(out->header->classcode, 99);
  zitemtree* sheet = sec(":TEMPOUTPUT:S1RT1");
  ASSERT_NE(sheet, nullptr);
  // Only the square's four items: the slit loop is too thin to cut.
  EXPECT_EQ(itemsbelow(sheet), 4);
  EXPECT_EQ(sec(":TEMPOUTPUT:S1RT2"), nullptr);
  EXPECT_EQ(laserreportcount(&errors), 0);
}

// A layout whose rubber layout stands after other layers, output for the
// first time: making the output section reshapes the root's tree, and the
// sheets are still found.
TEST_F(IfaceRubberOutput, TheFirstOutputBesideOtherLayersFindsTheSheets) {
  // Sections 100, 200 and 300 come before RLAYOUT at 400, so the root already holds four entries
  // when the output section is added.
  for (int k = 0; k < 3; ++k) {
    const char* names[] = {"L1", "SHEET", "RUBBER"};
    addsection(doc.rootsection, names[k], 100 * (k + 1));
  }
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 400);
  piece(addsection(rl, "S1RT1", 100), "R1N1", 100);
  clearmsg();
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, nullptr, &errors), 1);
  EXPECT_EQ(itemsbelow(sec(":TEMPOUTPUT:S1RT1")), 4);
}

TEST_F(IfaceRubberOutput, TheToolingRecordIsKeptForTheOutput) {
  // Two records, so that the address in the slot tells which call put it there: other goes with
  // the refused call, tooling with the one that succeeds.
  zoutputtooling tooling{};
  zoutputtooling other{};
  setoutputtoolingslot(nullptr);
  // Without a rubber layout nothing is output and the slot is left alone.
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, &other, &errors), 0);
  EXPECT_EQ(outputtoolingslot(), nullptr);
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  piece(addsection(rl, "S1RT1", 100), "R1N1", 100);
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, &tooling, &errors), 1);
  EXPECT_EQ(outputtoolingslot(), &tooling);
  EXPECT_NE(sec(":TEMPOUTPUT:S1RT1"), nullptr);
  // The slot holds the address of a local record, so it is emptied before that record goes out of
  // scope.
  setoutputtoolingslot(nullptr);
}

TEST_F(IfaceRubberOutput, UnnumberedPiecesAreReported) {
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  zitemtree* s1 = addsection(rl, "S1RT1", 100);
  // The N0 in the name makes this piece count as unnumbered. That is reported once, with code 23,
  // and the call still answers 1 and outputs the square's four items.
  piece(s1, "R1N0", 100);
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, nullptr, &errors), 1);
  ASSERT_EQ(laserreportcount(&errors), 1);
  EXPECT_EQ(laserreportcode(&errors, 0), 23);
  EXPECT_EQ(itemsbelow(sec(":TEMPOUTPUT:S1RT1")), 4);
}

TEST_F(IfaceRubberOutput, LabelsAndSheetMarks) {
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  zitemtree* s1 = addsection(rl, "S1RT1", 100);
  piece(s1, "R1N7", 100);
  zitemtree* sheet = addsection(s1, "SHEET1", 200);
  // These two lines give the sheet its extent: x from -10 to 40 and y from -10 to 30.
  addline(sheet, 100, -10, -10, 40, -10);
  addline(sheet, 101, 40, -10, 40, 30);
  // Zeroed first, so that only byte 94 and the height at offset 96 differ from nothing set; memcpy
  // puts the float into the bytes without a cast.
  unsigned char settings[128] = {};
  settings[94] = 1;
  const float height = 4.0f;
  std::memcpy(settings + 96, &height, sizeof height);
  EXPECT_EQ(imakeRubberOutput(&doc, 0, settings, nullptr, &errors), 1);
  std::vector<int> codes;
  struct walk {
    static void go(zitemtree* n, std::vector<int>* c) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE) c->push_back(asline(n->item)->typecode);
        return;
      }
      go(n->left, c);
      go(n->right, c);
    }
  };
  walk::go(sec(":TEMPOUTPUT:S1RT1"), &codes);
  // The marks must be exactly four of each code. The label lines, code 222, need only be present,
  // so the test does not depend on how many strokes draw the text.
  int marks97 = 0, marks98 = 0, labels = 0;
  for (int c : codes) {
    marks97 += c == 97;
    marks98 += c == 98;
    labels += c == 222;
  }
  EXPECT_EQ(marks97, 4);
  EXPECT_EQ(marks98, 4);
  EXPECT_GT(labels, 0);
}

TEST_F(IfaceRubberOutput, TheFullSheetHeightIsADocumentLength) {
  // An inch document: a full height of 1 marks the sheet 25.4 high.
  doc.unitscale = 25.4f;
  for (const char* name : {"RUBS.", "RUBS.S1.", "RUBS.S1.DYFULL"}) definevarbyname(&doc, name);
  setrealvarbyname(&doc, "RUBS.S1.DYFULL", 1.0f);
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  zitemtree* s1 = addsection(rl, "S1RT1", 100);
  piece(s1, "R1N7", 100);
  zitemtree* sheet = addsection(s1, "SHEET1", 200);
  addline(sheet, 100, -10, -10, 40, -10);
  addline(sheet, 101, 40, -10, 40, 30);
  unsigned char settings[128] = {};
  ASSERT_EQ(imakeRubberOutput(&doc, 0, settings, nullptr, &errors), 1);
  // Far below any coordinate, so the first line of code 98 replaces it; if there were none, the
  // value would stay and the check at the end would fail.
  float top = -1e11f;
  struct walk {
    static void go(zitemtree* n, float* t) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE && asline(n->item)->typecode == 98)
          *t = std::max({*t, asline(n->item)->geom.starty, asline(n->item)->geom.endy});
        return;
      }
      go(n->left, t);
      go(n->right, t);
    }
  };
  walk::go(sec(":TEMPOUTPUT:S1RT1"), &top);
  // The sheet's lower edge is at -10, so one inch up is 15.4, not the 30 that the sheet's own
  // right-hand line reaches.
  EXPECT_NEAR(top, -10.0f + 25.4f, 0.01f);
}

TEST_F(IfaceRubberOutput, LabelsReadAlongASlantedStrip) {
  // A strip 60 long and 8 wide running at 45 degrees.
  for (const char* name : {"RUBT.", "RUBT.R1.", "RUBT.R1.WIDTH"}) definevarbyname(&doc, name);
  setrealvarbyname(&doc, "RUBT.R1.WIDTH", 8.0f);
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  zitemtree* s1 = addsection(rl, "S1RT1", 100);
  zitemtree* p = addsection(s1, "R1N11111", 100);
  // The sides split along 45 degrees: a is about 42.43 and b about 5.66, which puts the corners
  // near (0, 0), (42.4, 42.4), (36.8, 48.1) and (-5.7, 5.7). The fifth point repeats the first, so
  // edge k can run from point k to k + 1 and close the strip.
  const float a = 60.0f / std::sqrt(2.0f), b = 8.0f / std::sqrt(2.0f);
  const float xs[5] = {0, a, a - b, -b, 0}, ys[5] = {0, a, a + b, b, 0};
  for (int k = 0; k < 4; ++k) {
    zitem* edge = line(100 + k, xs[k], ys[k], xs[k + 1], ys[k + 1], 220);
    additemnode(&doc, edge, p, nullptr);
  }
  unsigned char settings[128] = {};
  settings[94] = 1;
  const float height = 10.0f;
  std::memcpy(settings + 96, &height, sizeof height);
  ASSERT_EQ(imakeRubberOutput(&doc, 0, settings, nullptr, &errors), 1);
  // The spread of the label's ends lies along the strip.
  std::vector<zcoord_tag> ends;
  struct walk {
    static void go(zitemtree* n, std::vector<zcoord_tag>* e) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE && asline(n->item)->typecode == 222) {
          const zgeomline& g = asline(n->item)->geom;
          e->push_back({g.startx, g.starty});
          e->push_back({g.endx, g.endy});
        }
        return;
      }
      go(n->left, e);
      go(n->right, e);
    }
  };
  walk::go(sec(":TEMPOUTPUT:S1RT1"), &ends);
  // Must hold before the means are taken, since they divide by the number of ends.
  ASSERT_FALSE(ends.empty());
  double mx = 0, my = 0;
  for (const zcoord_tag& e : ends) {
    mx += e.x;
    my += e.y;
  }
  mx /= ends.size();
  my /= ends.size();
  // Second moments about the centre. They are not divided by the count, because the angle below
  // depends only on their ratio.
  double sxx = 0, syy = 0, sxy = 0;
  for (const zcoord_tag& e : ends) {
    sxx += (e.x - mx) * (e.x - mx);
    syy += (e.y - my) * (e.y - my);
    sxy += (e.x - mx) * (e.y - my);
  }
  // The main axis of the points. For ends spread along 45 degrees sxx and syy are nearly equal and
  // sxy is positive, so atan2 gives about pi / 2 and half of it is pi / 4. An axis has no sense of
  // direction: text read from either end passes. The tolerance of 0.2 is about 11 degrees.
  const double axis = 0.5 * std::atan2(2 * sxy, sxx - syy);
  EXPECT_NEAR(axis, M_PI / 4, 0.2);
}

TEST_F(IfaceRubberOutput, WithoutRubberLayoutTheOldOutputStays) {
  zitemtree* old = addsection(doc.rootsection, "TEMPOUTPUT", 29200);
  addline(old, 100, 0, 0, 1, 1);
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, nullptr, &errors), 0);
  // The same node, not an equal one: a refused output does not touch the earlier result.
  EXPECT_EQ(sec(":TEMPOUTPUT"), old);
  // A layout with no usable child answers 0 too.
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  addsection(rl, "X1", 100);
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, nullptr, &errors), 0);
}

}  // namespace
