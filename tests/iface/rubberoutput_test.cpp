// Rubber sheet output through the export: the rubber layout's sheets become
// tool paths of their pieces under the output section.
#include <gtest/gtest.h>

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
    int n = 100;
    for (zitem* i = makerectitems(0, 0, 2, 2, 220); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(n++);
      additemnode(&doc, i, p, nullptr);
      i = next;
    }
    for (zitem* i = makerectitems(5, 0, 5 + 4.56155f, 0.43845f, 220); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(n++);
      additemnode(&doc, i, p, nullptr);
      i = next;
    }
  }
  int itemsbelow(zitemtree* node) {
    int count = 0;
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
  setoutputtoolingslot(nullptr);
}

TEST_F(IfaceRubberOutput, UnnumberedPiecesAreReported) {
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  zitemtree* s1 = addsection(rl, "S1RT1", 100);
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
  addline(sheet, 100, -10, -10, 40, -10);
  addline(sheet, 101, 40, -10, 40, 30);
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

TEST_F(IfaceRubberOutput, WithoutRubberLayoutTheOldOutputStays) {
  zitemtree* old = addsection(doc.rootsection, "TEMPOUTPUT", 29200);
  addline(old, 100, 0, 0, 1, 1);
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, nullptr, &errors), 0);
  EXPECT_EQ(sec(":TEMPOUTPUT"), old);
  // A layout with no usable child answers 0 too.
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 500);
  addsection(rl, "X1", 100);
  EXPECT_EQ(imakeRubberOutput(&doc, 0, nullptr, nullptr, &errors), 0);
}

}  // namespace
