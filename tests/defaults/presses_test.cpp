// Printing press sets name themselves in the document, sheet edges follow
// the press kind, and the reference point keeps its absolute variables.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/presses.h"

namespace {

// An owned, empty document in inches: a group's 25.4 mm reads back as 1. Not to be copied, as the
// destructor frees the document.
struct inchdocument {
  zdoc_tag* doc = new zdoc_tag();
  inchdocument() {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    doc->unitscale = 25.4f;
  }
  ~inchdocument() {
    idestroydoc_impl(doc);
    delete doc;
  }
  // A missing variable fails the EXPECT and returns -999, so the caller's comparison fails as
  // well.
  float real(const char* name) {
    float v = -999;
    EXPECT_EQ(getrealvarbyname(doc, name, &v), 1) << name;
    return v;
  }
  std::string text(const char* name) {
    char buf[kVarTextSize + 1] = {};
    EXPECT_EQ(gettextvarbyname(doc, name, buf, kVarTextSize), 1) << name;
    return buf;
  }
};

TEST(PrintingPressSets, TheSetNamesItselfAndItsSheetEdgesFollowThePress) {
  CPrintingPressParamSets table(nullptr, "");
  auto* row = static_cast<CPrintingPressParamSetItem*>(table.AddRow("Offset 1"));
  // The row's only child is the file name. Its parameters hang beside the children and are reached
  // through GetParameters, so they are written by a call of their own below.
  ASSERT_EQ(row->Count(), 1u);
  EXPECT_EQ(row->At<CCADDefault>(0)->GetName(), "PathName");
  CDefaultContainer* params = row->GetParameters();
  ASSERT_NE(params, nullptr);
  CDefaultContainer* edges = params->At<CDefaultContainer>(0)->At<CDefaultContainer>(1);
  ASSERT_NE(edges, nullptr);
  edges->SetNumber("LeftEdge", 25.4);

  CPressDefaults press(nullptr, "");
  CDefaultContainer* die = press.At<CDefaultContainer>(3);  // the die press sheet
  // Both sheets name their value LeftEdge. Different amounts, 1 and 2 inches, show that pprs.left
  // and dprs.left do not overwrite each other in the shared document.
  die->At<CDefaultContainer>(1)->SetNumber("LeftEdge", 50.8);

  inchdocument d;
  ASSERT_EQ(params->WriteToDocument(d.doc, 1), 0);
  ASSERT_EQ(press.WriteToDocument(d.doc, 1), 0);
  EXPECT_EQ(d.text("pprs.name2$"), "Offset 1");
  EXPECT_FLOAT_EQ(d.real("pprs.left"), 1);
  EXPECT_FLOAT_EQ(d.real("dprs.left"), 2);
  EXPECT_FLOAT_EQ(d.real("ref.xoff"), 0);
  EXPECT_FLOAT_EQ(d.real("ref.yoff"), 0.75f);

  // The set's name is written even when the values do not overwrite.
  row->SetKeyName("Offset 2");
  // 50.8 mm would give 2 inches, but with force 0 the existing pprs.left stays 1.
  edges->SetNumber("LeftEdge", 50.8);
  ASSERT_EQ(params->WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.text("pprs.name2$"), "Offset 2");
  EXPECT_FLOAT_EQ(d.real("pprs.left"), 1);
}

}  // namespace
