// Helpers of report window content: layers by flag words, the rubber sheet
// of a window, rubber labels cropped to the window, calc texts stripped.
#include <gtest/gtest.h>

#include <cstring>

#include "core/lang/longstr.h"
#include "core/mfg/windowhelpers.h"
#include "core/model/item.h"
#include "core/model/selfilter.h"
#include "tests/core/model/designfixture.h"

namespace {

// Builds small section trees in the fixture's document and runs the window helpers on them
// directly. Results are read back from the filter blocks, the remaining item numbers or the texts
// themselves, and a blank message code shows that an empty result raised no error.
class WindowHelpers : public DesignTest {
 protected:
  ztextitem* calctext(zitemtree* section, int number, const char* expr, int window) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ztextitem* x = astext(t);
    x->itemnum = static_cast<uint16_t>(number);
    if (expr != nullptr) setlongstr(&x->calctext, expr, static_cast<int>(std::strlen(expr)));
    x->filenum = static_cast<int16_t>(window);
    additemnode(&doc, t, section, nullptr);
    return x;
  }
  // Blocks hang together by nextblock and the ranges of one block by nextrange, so both chains are
  // walked to count the item ranges.
  static int ranges(const zseldata& f) {
    int n = 0;
    for (const zselblock* b = f.blocks; b != nullptr; b = b->nextblock)
      if (b->kind == SELK_ITEMS)
        for (const zselblock* r = b; r != nullptr; r = r->nextrange) ++n;
    return n;
  }
};

TEST_F(WindowHelpers, OneUpLayersAreAddedUpToTheFirstMissingOne) {
  for (int k = 1; k <= 5; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "L1O%d", k);
    addsection(doc.rootsection, name, 100 * k);
  }
  addsection(doc.rootsection, "L1O7", 700);
  addsection(doc.rootsection, "DIE", 800);
  zseldata f{};
  iinitseldata_impl(&f);
  // L1O1 to L1O5 sit at 100 to 500 and give five ranges; as L1O6 is absent, the search ends there
  // and L1O7 at 700 is not reached.
  EXPECT_EQ(layerwindowfilter(&doc, 0x8000, 0, &f), 1);
  EXPECT_EQ(ranges(f), 5);
  EXPECT_TRUE(selkindhasvalue(&f, SELK_ITEMS, 500));
  EXPECT_FALSE(selkindhasvalue(&f, SELK_ITEMS, 700));
  zseldata g{};
  iinitseldata_impl(&g);
  // The position of a flag word matters: 0x8000 picked the one-up layers as the first word, but as
  // the second it adds none of them.
  EXPECT_EQ(layerwindowfilter(&doc, 0x80000, 0x8000, &g), 1) << "the die; no rule path";
  EXPECT_TRUE(selkindhasvalue(&g, SELK_ITEMS, 800));
  EXPECT_FALSE(selkindhasvalue(&g, SELK_ITEMS, 100));
  zseldata h{};
  iinitseldata_impl(&h);
  EXPECT_EQ(layerwindowfilter(&doc, 0x1000, 0x4000, &h), 0);
  EXPECT_EQ(h.blocks, nullptr);
  EXPECT_EQ(code()[0], ' ');
  zseldata c{};
  iinitseldata_impl(&c);
  EXPECT_EQ(copysectionfilter(&g, &c), 1);
  EXPECT_TRUE(selkindhasvalue(&c, SELK_ITEMS, 800));
  EXPECT_EQ(copysectionfilter(&h, &c), 0);
  idelseldata_impl(&f);
  idelseldata_impl(&g);
  idelseldata_impl(&h);
  idelseldata_impl(&c);
}

TEST_F(WindowHelpers, ExactlyOneTextMustNameTheRubberSheet) {
  zitemtree* a = addsection(doc.rootsection, "A", 100);
  calctext(a, 100, "RUBT.R[RUBS.S2.TYPE].NAME$", 1);
  EXPECT_EQ(windowrubbersheet(a), 2);
  calctext(a, 200, "RUBT.R[RUBS.S3.TYPE].NAME$", 1);
  EXPECT_EQ(windowrubbersheet(a), -1);
  zitemtree* b = addsection(doc.rootsection, "B", 200);
  calctext(b, 100, "RUBT.R[RUBS.S2.TYPE].NAME$", 1);
  calctext(b, 200, "RUBT.R[RUBS.S2.TYPE].CODE$", 1);
  // Both texts name S2, yet the result is -1: a second match is enough, even when the two agree.
  EXPECT_EQ(windowrubbersheet(b), -1);
  EXPECT_EQ(windowrubbersheet(addsection(doc.rootsection, "C", 300)), -1);
}

TEST_F(WindowHelpers, RubberLabelsOutsideTheWindowGo) {
  zitemtree* content = addsection(doc.rootsection, "CONTENT", 100);
  zitemtree* labels = addsection(content, "RUBELN", 100);
  // Centres 0.004 and 0.006 right of the window's edge at x = 10.
  addline(labels, 100, 9.004f, 5, 11.004f, 5);
  addline(labels, 200, 9.006f, 6, 11.006f, 6);
  addline(labels, 300, 4, 4, 6, 4);
  croprubberlabels(zsize_tag{0, 10, 0, 10}, content);
  EXPECT_EQ(numbers(labels), std::vector<int>({100, 300}));
}

TEST_F(WindowHelpers, CopiedTextsLoseTheirExpressions) {
  zitemtree* s = addsection(doc.rootsection, "S", 100);
  ztextitem* a = calctext(s, 100, "NAME$", 2);
  ztextitem* b = calctext(s, 200, nullptr, 3);
  ztextitem* c = calctext(s, 300, nullptr, -2);
  ztextitem* d = calctext(s, 400, "NAME$", -2);
  stripcalctexts(s);
  EXPECT_EQ(a->calctext, nullptr);
  EXPECT_EQ(a->filenum, 0);
  EXPECT_EQ(b->filenum, 0);
  EXPECT_EQ(c->filenum, -2) << "a plain text keeps a window number below 1";
  EXPECT_EQ(d->calctext, nullptr);
  // An expression resets the window number even when it is below 1, unlike the plain text c with
  // the same -2.
  EXPECT_EQ(d->filenum, 0);
}

}  // namespace

namespace {

TEST_F(WindowHelpers, RubberSheetLayoutsAndFilteredExtents) {
  zitemtree* rl = addsection(doc.rootsection, "RLAYOUT", 100);
  addsection(rl, "S1RT3", 100);
  zitemtree* two = addsection(rl, "S2RT4", 200);
  zenviron root{};
  initenviron(&doc, doc.rootsection, &root);
  // The number sought is the one after the S: 2 finds S2RT4.
  EXPECT_EQ(findrubbersheetlayout(&root, 2), two);
  EXPECT_EQ(findrubbersheetlayout(&root, 5), nullptr);
  addline(two, 100, 1, 2, 11, 2);
  zitemtree* images = addsection(two, "IMG", 200, 992);
  addline(images, 100, 20, 0, 30, 5);
  zenviron env{};
  initenviron(&doc, two, &env);
  zsize_tag e{};
  // With no filter, nested sections count too: xmin 1 comes from the line in the layout itself,
  // xmax 30 from the one in IMG.
  filteredextent(nullptr, &env, &e);
  EXPECT_NEAR(e.xmin, 1, 1e-4);
  EXPECT_NEAR(e.xmax, 30, 1e-4);
  EXPECT_EQ(oneupofdesign(&doc), 0) << "no layout";
  EXPECT_EQ(code()[0], ' ');
}

}  // namespace
