// Dimensions, bar identification and the annotations of an output tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/mfg/creaseendgaps.h"
#include "core/mfg/loops.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/model/itemnumbers.h"
#include "core/style/fonts.h"
#include "tests/core/model/designfixture.h"

namespace {

class OutputExtras : public DesignTest {
 protected:
  static zitem* dims(int n) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (int k = 0; k < n; ++k) {
      zitem* d = nullptr;
      allocitem(&d, ITEM_DIM1);
      d->next = nullptr;
      appenditemtail(d, &head, &tail);
    }
    return head;
  }
  void rectsection(zitemtree* parent, const char* name, int number, float x0, float y0, int16_t rule = 1) {
    zitemtree* s = addsection(parent, name, number);
    int n = 100;
    for (zitem* i = makerectitems(x0, y0, x0 + 20, y0 + 20, rule); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(n);
      n += 10;
      additemnode(&doc, i, s, nullptr);
      i = next;
    }
  }
};

TEST_F(OutputExtras, DimensionsAreNumberedByTheStep) {
  zitemtree* root = newnamedtreenode("");
  zitemtree* t = newnamedtreenode("T");
  addsectionnode(t, "T", 200, root);
  EXPECT_EQ(outputdimensions(dims(3), 3, 20, false, t), 3);
  int step = 0;
  itemnumberstep(100, 29900, 3, curviewitemstep(), &step);
  std::vector<int> numbers;
  std::vector<std::string> names;
  foreachsectionentry(t, [&](zitemtree* n) {
    numbers.push_back(n->firstnum);
    names.push_back(name(n));
    EXPECT_EQ(n->header->classcode, 1000);
  });
  EXPECT_EQ(numbers, (std::vector<int>{100, 100 + step, 100 + 2 * step}));
  EXPECT_EQ(names, (std::vector<std::string>{"DIM1", "DIM2", "DIM3"}));
  // No room above the last number.
  zitemtree* full = newnamedtreenode("FULL");
  addsectionnode(full, "FULL", 29850, root);
  EXPECT_EQ(outputdimensions(dims(2), 3, 20, false, root), 0);
  EXPECT_EQ(code(), "UILSPA");
  clearmsg();
  ideletetree_impl(&root);
}

// Output kinds 4 and 5 take dimensions whole, kind 10 leaves them be; the
// others turn them into geometry.
TEST_F(OutputExtras, DimensionsStayWholeForTheKindsThatTakeThem) {
  for (const auto& [kind, whole] : {std::pair{3, false}, {4, true}, {5, true}, {10, true}}) {
    zitemtree* root = newnamedtreenode("");
    zitemtree* t = newnamedtreenode("T");
    addsectionnode(t, "T", 200, root);
    ASSERT_EQ(outputdimensions(dims(1), kind, 20, kind == 3, t), 1) << kind;
    zitemtree* dim = findsubsection(t, "DIM1");
    ASSERT_NE(dim, nullptr) << kind;
    int kept = 0;
    foreachsectionentry(dim, [&](zitemtree* n) {
      kept += n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_DIM1;
    });
    EXPECT_EQ(kept, whole ? 1 : 0) << kind;
    clearmsg();
    ideletetree_impl(&root);
  }
}

TEST_F(OutputExtras, BarIdentificationNeedsAToolForRuleEighteen) {
  zitemtree* frame = addsection(doc.rootsection, "BLKFRAME", 100);
  zitemtree* grid = addsection(frame, "GRID", 100);
  rectsection(grid, "N0", 100, 0, 0);
  rectsection(grid, "NX", 200, 30, 0);
  rectsection(grid, "N12", 300, 60, 0);
  zoutputsettings settings{};
  settings.baridentification = 1;
  settings.baridsize = 10;
  settings.pathmode = 0;
  zitem* texts = gridnumbertexts(&doc, nullptr, &settings, 0, 18);
  // N0 and N12 get their numbers, NX none.
  int count = 0;
  for (zitem* i = texts; i != nullptr; i = i->next) count += i->type == ITEM_TEXT;
  EXPECT_EQ(count, 2);
  idelitemlist_impl(&texts);
  zitemtree* root = newnamedtreenode("");
  // A filter whose only tool pair outputs nothing gives rule 18 no tool.
  zoutputfilter filter{};
  filter.paircount = 1;
  filter.pairs[0].tool = 0;
  zoutputtooling tooling{};
  tooling.filtercount = 1;
  tooling.filters = &filter;
  EXPECT_FALSE(outputbarid(&tooling, nullptr, root, &settings));
  EXPECT_EQ(outputcounterannotation(&doc.workenv, &settings, &tooling, &doc, nullptr), nullptr);
  EXPECT_EQ(outputcounterannotation(&doc.workenv, nullptr, nullptr, &doc, nullptr), nullptr);
  EXPECT_TRUE(outputbarid(nullptr, nullptr, root, &settings));
  zitemtree* barid = findsubsection(root, "BARID");
  ASSERT_NE(barid, nullptr);
  EXPECT_EQ(barid->firstnum, 710);
  settings.baridentification = 0;
  EXPECT_EQ(gridnumbertexts(&doc, nullptr, &settings, 0, 18), nullptr);
  clearmsg();
  ideletetree_impl(&root);
}

// The numbers are texts in the current text font, centred on their point;
// in path mode 1 they stay texts, in the built-in font under the given rule
// type.
TEST_F(OutputExtras, GridNumbersUseTheCurrentTextFont) {
  zitemtree* frame = addsection(doc.rootsection, "BLKFRAME", 100);
  zitemtree* grid = addsection(frame, "GRID", 100);
  rectsection(grid, "N7", 100, 0, 0);
  zoutputsettings settings{};
  settings.baridentification = 1;
  settings.baridsize = 10;
  int16_t number = -1;
  getcurtextfont(&doc, &number);
  clearmsg();
  zitem* texts = gridnumbertexts(&doc, nullptr, &settings, 0, 18);
  ASSERT_NE(texts, nullptr);
  ASSERT_EQ(texts->type, ITEM_TEXT);
  EXPECT_EQ(ashdr(texts)->typecode, number);
  EXPECT_EQ(astext(texts)->justify, 4);
  EXPECT_NEAR(astext(texts)->cell.size, 2.54f, 1e-4f);
  idelitemlist_impl(&texts);
  zitem* strokes = gridnumbertexts(&doc, nullptr, &settings, 1, 18);
  ASSERT_NE(strokes, nullptr);
  EXPECT_EQ(strokes->next, nullptr);
  ASSERT_EQ(strokes->type, ITEM_TEXT);
  EXPECT_EQ(ashdr(strokes)->typecode, 18);
  EXPECT_EQ(longstrlen(astext(strokes)->text), 1);
  idelitemlist_impl(&strokes);
  clearmsg();
}

TEST_F(OutputExtras, ClassesOfTheOutputDocumentStay) {
  zdoc_tag other{};
  initdoc(&other);
  EXPECT_EQ(carryruletype(&doc, &doc, 1500), 1500);
  EXPECT_EQ(carryruletype(&other, &doc, 900), 900);
  EXPECT_EQ(carryruletype(&other, &doc, 2000), 2000);
  freedoc(&other);
}

}  // namespace

namespace {

// The annotation is the crease-end marks of the design's own cuts and
// creases: a crease whose end nicks are too short for the cuts beside them
// gets a mark at each end.
TEST_F(OutputExtras, TheCounterAnnotationMarksTheCreaseEnds) {
  // clearmsg blanks only the first byte; an earlier test's code would still
  // show in the rest, so the whole code starts blank for the check below.
  setmsg("      ");
  auto rule = [](float x1, float y1, float x2, float y2, int16_t type) {
    zlineitem* l = newlinexy(x1, y1, x2, y2);
    l->typecode = type;
    l->pointage = 2;
    return l;
  };
  zitemtree* root = doc.rootsection;
  additemnode(&doc, rule(2, -10, 2, 10, 1), root, nullptr);
  additemnode(&doc, rule(28, -10, 28, 10, 1), root, nullptr);
  zlineitem* crease = rule(0, 0, 30, 0, 2);
  zgaplists ends;
  ends.nicks = {{0.5f, 1.0f}, {29.5f, 1.0f}};
  storegaplists(crease, ends);
  additemnode(&doc, crease, root, nullptr);
  zoutputsettings settings{};
  settings.optionword = 0x800;
  zitem* marks = outputcounterannotation(&doc.workenv, &settings, nullptr, &doc, nullptr);
  int texts = 0;
  for (const zitem* i = marks; i != nullptr; i = i->next) texts += i->type == ITEM_TEXT;
  EXPECT_EQ(texts, 2);
  idelitemlist_impl(&marks);
  EXPECT_EQ(code(), "      ");
}

TEST_F(OutputExtras, RubberFillsGoUnderTheirNamesWhenAskedFor) {
  zitemtree* rt = addsection(addsection(doc.rootsection, "RUBBER", 100), "RT1", 100);
  rectsection(rt, "R1N1", 10, 0, 0, 220);
  rectsection(rt, "R2N1", 20, 40, 0, 220);
  zoutputsettings settings{};
  settings.rubberfill = 1;
  const ztransform_tag shift{5, 0, 1, 0, 0, 1};
  zitemtree* root = newnamedtreenode("");
  // Both bits asked; the document has no rubber layout.
  outputrubberfills(nullptr, &shift, false, 3, false, false, false, root, &settings);
  zitemtree* fill = findsubsection(root, "RUBFILL");
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->firstnum, 10);
  EXPECT_NEAR(fill->extent.xmin, 5, 0.01);
  EXPECT_NEAR(fill->extent.xmax, 65, 0.01);
  EXPECT_EQ(findsubsection(root, "RLFILL"), nullptr);
  EXPECT_TRUE(msgok());
  ideletetree_impl(&root);
  // Without the fill flag, or without the rubber bit, no fill.
  for (int bits : {0, 2}) {
    settings.rubberfill = bits == 0 ? 0 : 1;
    root = newnamedtreenode("");
    outputrubberfills(nullptr, nullptr, false, bits == 0 ? 1 : bits, false, false, false, root, &settings);
    EXPECT_EQ(findsubsection(root, "RUBFILL"), nullptr) << bits;
    ideletetree_impl(&root);
  }
  EXPECT_TRUE(msgok());
}

}  // namespace
