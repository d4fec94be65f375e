// Layout gutters and the lower stripping boards: what they give a document,
// and the lower board's limits kept under their own prefix.
#include <gtest/gtest.h>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/layoutboards.h"

namespace {

// An open, empty document measured in inches. It owns the core document, which the destructor
// first clears and then frees.
struct inchdocument {
  zdoc_tag* doc = new zdoc_tag();
  inchdocument() {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    // Millimetres per document unit: a length held as 254 mm reaches the document as 254 / 25.4 =
    // 10.
    doc->unitscale = 25.4f;
  }
  ~inchdocument() {
    idestroydoc_impl(doc);
    delete doc;
  }
  float real(const char* name) {
    // A value no test expects, so a variable that was never set also stands out in the comparison
    // that follows; the failed check here does not stop the test.
    float v = -999;
    EXPECT_EQ(getrealvarbyname(doc, name, &v), 1) << name;
    return v;
  }
};

TEST(LayoutGutters, FactoryGuttersReachTheBleedVariablesInDocumentUnits) {
  CLayoutGutterDefaults gutters(nullptr, "");
  inchdocument d;
  ASSERT_EQ(gutters.WriteToDocument(d.doc, 1), 0);
  EXPECT_EQ(d.real("lay.usebld"), 0);
  EXPECT_EQ(d.real("lay.usegut"), 1);
  EXPECT_FLOAT_EQ(d.real("lay.bleed"), 0);
  // Lengths are scaled on the way, switches are not: 3.175 mm / 25.4 gives 0.125, while lay.usegut
  // stays a plain 1.
  EXPECT_FLOAT_EQ(d.real("lay.bleed1"), 0.125f);
  EXPECT_FLOAT_EQ(d.real("lay.bleed2"), 0.25f);
  EXPECT_FLOAT_EQ(d.real("lay.bleed3"), 0.375f);
}

TEST(LowerStrippingBoards, SizeLimitsKeepTheirOwnPrefixInsideTheWoodSet) {
  CLowerStripDiePressDefaults press(nullptr, "");
  CLowerStripManDefaults man(nullptr, "");
  EXPECT_EQ(press.GetKeyName(), "Lower stripping board");
  EXPECT_EQ(man.GetKeyName(), "Lower stripping board");
  EXPECT_EQ(press.GetLabelId(), man.GetLabelId());

  ASSERT_EQ(press.Count(), 4u);
  auto* sizes = press.At<CLowerSizeDefaults>(3);
  ASSERT_NE(sizes, nullptr);
  inchdocument d;
  sizes->SetNumber("MaxHeight", 254);
  ASSERT_EQ(press.WriteToDocument(d.doc, 1), 0);
  EXPECT_FLOAT_EQ(d.real("dprs.lmaxh"), 10);
  // The same limit must not turn up under the wood prefix as well; the lookup answers 0 for a
  // variable the document does not have.
  float v = 0;
  EXPECT_EQ(getrealvarbyname(d.doc, "fstr.wood.lmaxh", &v), 0);
}

}  // namespace

namespace {

TEST(StrippingRules, TheSetsPathIsItsOwnWhateverItsParent) {
  // The parent brings a prefix of its own. If the set joined it to its path, the names below would
  // start with "fstr." and not with "strip.".
  CDefaultSet parent(nullptr, "Any", "fstr.");
  CStripManDefaults* set = parent.Add(new CStripManDefaults(&parent, ""));
  EXPECT_EQ(set->GetCoreVariableName(), "strip.");
  ASSERT_EQ(set->Count(), 5u);
  for (size_t k = 0; k < set->Count(); ++k) EXPECT_EQ(set->At<CDefaultContainer>(k)->GetCoreVariableName(), "strip.");
  EXPECT_EQ(set->At<CDefaultContainer>(4)->GetKeyName(), "Stripping edge");
}

}  // namespace
