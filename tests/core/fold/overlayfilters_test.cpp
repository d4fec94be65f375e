// The overlay filters of the conversion: the shown overlays, the print
// item's, the kinds the shown ones lack, and the mate sections of the saved
// 3D designs; and how mate texts name their sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fold/boardtexture.h"
#include "core/fold/overlayfilters.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"

namespace {

// Builds item filters from shown overlays, print items and mate texts, and compares the number
// ranges they select. The tests lay out sections and variables in doc_, call conversionfilter,
// printitemfilter or addoverlayblocks, and read the resulting blocks back through firstranges.
// Filters own their blocks, so each is initialised before use and released afterwards, out_ by the
// fixture and the local ones by their test. The last test needs no document and checks how a
// section name is read from a mate text.
class OverlayFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc_);
    doc_->loaded = 1;
    if (doc_->rootsection == nullptr) doc_->rootsection = newnamedtreenode("");
    iinitseldata_impl(&out_);
    clearmsg();
  }
  void TearDown() override {
    idelseldata_impl(&out_);
    freedoc(doc_);
    std::free(doc_);
    clearmsg();
  }
  void section(const char* name, int number, int cls) { addsubsection(doc_, doc_->rootsection, name, number, cls); }
  // The records a dotted name lies in, then the name.
  void define(const std::string& name) {
    // For TYPES.I1.OV$ this defines TYPES., then TYPES.I1., and the full name follows after the
    // loop. A name without a dot skips the loop.
    for (size_t at = name.find('.'); at != std::string::npos; at = name.find('.', at + 1))
      definevarbyname(doc_, name.substr(0, at + 1).c_str());
    definevarbyname(doc_, name.c_str());
    clearmsg();
  }
  void real(const char* name, float v) {
    define(name);
    setrealvarbyname(doc_, name, v);
    ASSERT_TRUE(varexists(doc_, name)) << name << std::string(gwork->messagecode, 6);
  }
  void text(const char* name, const char* v) {
    define(name);
    settextvarbyname(doc_, name, v);
    ASSERT_TRUE(varexists(doc_, name)) << name << std::string(gwork->messagecode, 6);
  }
  // A saved 3D design whose mate texts are given.
  void mates(std::vector<const char*> texts) {
    real("FOLDA.NFOLDS", 1);
    real("FOLDA.NMATE", static_cast<float>(texts.size()));
    // The variables count from 1 while the vector counts from 0, so the first text goes to
    // FOLDA.MI1$.
    for (size_t k = 0; k < texts.size(); ++k) text(("FOLDA.MI" + std::to_string(k + 1) + "$").c_str(), texts[k]);
  }
  void printitem(const char* overlays) {
    real("TYPES.NITEMS", 1);
    real("TYPES.CITEM", 1);
    real("TYPES.I1.ID", 1);
    text("TYPES.I1.OV$", overlays);
  }
  static std::vector<int> firstranges(const zseldata& f) {
    std::vector<int> out;
    const zselblock* b = findselblock(&f, SELK_ITEMS);
    // Only the start of each range is collected, in chain order; a filter without an item block
    // gives an empty vector.
    for (const zselblock* r = b; r != nullptr; r = r->nextrange) out.push_back(r->u.i.rangefrom);
    return out;
  }
  zdoc_tag* doc_ = nullptr;
  zseldata out_{};
};

TEST_F(OverlayFilters, ViewOverlaysAndMateSectionsLeadTheFilter) {
  section("ART", 300, 0);
  section("PRINT", 500, 0);
  section("MATE1", 700, 0);
  // MATE1 adds 700 after the view's own ranges. ART:X is cut at the colon to ART, whose 300 the
  // view already has.
  mates({"(MATE1,1.00)", "(ART:X,2.00)", "(NOWHERE,1.00)"});
  zseldata view{};
  iinitseldata_impl(&view);
  appendselrange(&view, SELK_ITEMS, 300, 300);
  appendselrange(&view, SELK_ITEMS, 500, 500);
  conversionfilter(doc_, &view, false, &out_);
  // ART is covered already; the unknown section adds nothing.
  EXPECT_EQ(firstranges(out_), (std::vector<int>{300, 500, 700}));
  idelseldata_impl(&view);
}

TEST_F(OverlayFilters, WithoutAViewThePrintItemsOverlaysAreUsed) {
  section("A", 300, 0);
  section("B", 500, 0);
  // The overlay list names sections by their number in hundreds: 3 stands for 300 and 5 for 500.
  printitem("3 5");
  text("STATE.OVSON$", "");
  conversionfilter(doc_, nullptr, false, &out_);
  EXPECT_EQ(firstranges(out_), (std::vector<int>{300, 500}));
  zseldata p{};
  iinitseldata_impl(&p);
  printitemfilter(doc_, 1, &p);
  EXPECT_EQ(firstranges(p), (std::vector<int>{300, 500}));
  // The filter still holds two ranges from the call before, so an empty result shows that item 0
  // clears it instead of leaving the old selection.
  printitemfilter(doc_, 0, &p);
  EXPECT_TRUE(firstranges(p).empty());
  idelseldata_impl(&p);
}

TEST_F(OverlayFilters, ThePrintItemFillsTheKindsTheShownOverlaysLack) {
  section("BACK", 300, 17);
  section("KNIFE", 400, 8);
  section("PLATE", 600, 12);
  printitem("3 4 6");
  zseldata view{};
  iinitseldata_impl(&view);
  appendselrange(&view, SELK_ITEMS, 300, 300);
  zseldata g{};
  iinitseldata_impl(&g);
  // Only 300, of class 17, is shown, so the print item supplies both 400 and 600. The ranges are
  // sorted before comparing, which leaves their order open.
  addoverlayblocks(doc_, &view, 1, false, &g);
  std::vector<int> r = firstranges(g);
  std::sort(r.begin(), r.end());
  EXPECT_EQ(r, (std::vector<int>{300, 400, 600}));
  idelseldata_impl(&g);
  // Both kinds shown: nothing is added.
  appendselrange(&view, SELK_ITEMS, 400, 400);
  iinitseldata_impl(&g);
  // Section 600 stays out this time although the view lacks it: with 400 shown, its kind counts as
  // present, so classes 8 and 12 are treated as one kind.
  addoverlayblocks(doc_, &view, 1, false, &g);
  EXPECT_EQ(firstranges(g), (std::vector<int>{300, 400}));
  idelseldata_impl(&g);
  idelseldata_impl(&view);
}

TEST(MateSectionName, ReadsUpToTheFirstSeparator) {
  struct Case {
    std::string text;
    bool ok;
    std::string name;
  };
  // A name starts after the opening parenthesis and ends at a comma, a colon, a zero byte or the
  // end of the text. Nine characters are accepted, ten are refused, and so is an empty name.
  const std::vector<Case> cases = {
      {"(MATE1,1.00)", true, "MATE1"},
      {"(MATE1:A:B,1.00)", true, "MATE1"},
      {"(NOSEP", true, "NOSEP"},
      {"(NINECHARS,1)", true, "NINECHARS"},
      {"(TENCHARSXX,1)", false, ""},
      {"(", false, ""},
      {"(,1.00)", false, ""},
      {"", false, ""},
      {std::string("(A\0B,1", 6), true, "A"},
  };
  for (const Case& k : cases) {
    // Starting from junk proves that a refused text also empties the name.
    std::string name = "junk";
    // Data and size are passed separately so that the text with a zero byte inside arrives at its
    // full length of 6.
    EXPECT_EQ(matesectionname(k.text.data(), k.text.size(), &name), k.ok) << k.text;
    EXPECT_EQ(name, k.name) << k.text;
  }
}

}  // namespace
