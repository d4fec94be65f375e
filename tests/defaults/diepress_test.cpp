// Die press sets: the set's name in the document, new rows copied from the
// start-up set, the die side's texts; the default bridging formula.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/blankingsets.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/diepress.h"
#include "platform/base/registry.h"

namespace {

// Deletes the saved settings under both registry roots. Tests call it first and last, so they
// neither find old settings nor leave their own behind.
void clearstore() {
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
  qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx");
}

// Owns a document for the length of a test. Its contents are torn down by idestroydoc_impl before
// the memory itself is deleted.
struct document {
  zdoc_tag* doc = new zdoc_tag();
  document() {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    doc->unitscale = 1.0f;
  }
  ~document() {
    idestroydoc_impl(doc);
    delete doc;
  }
  std::string text(const char* name) {
    // The buffer is zeroed and one byte longer than the size passed on, so even a text that fills
    // it ends with a zero.
    char buf[kVarTextSize + 1] = {};
    EXPECT_EQ(gettextvarbyname(doc, name, buf, kVarTextSize), 1) << name;
    return buf;
  }
};

TEST(DiePress, TheSetsNameGoesFirstAndStaysUnlessForced) {
  CDiePressParamSets table(nullptr, "");
  CParameterSetTableData* row = dynamic_cast<CParameterSetTableData*>(table.AddRow("Press A"));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->Count(), 1u);
  EXPECT_EQ(row->GetFileName(), "Parameters.reg");
  CDefaultContainer* set = row->GetParameters();
  EXPECT_EQ(set->GetKeyName(), "Parameters");
  EXPECT_EQ(set->Count(), 9u);
  EXPECT_EQ(CDiePressDefaults(nullptr, "Other").GetKeyName(), "Parameters");

  document d;
  // With 0 as the last argument a missing name is filled in but one already in the document stays;
  // 1 overwrites it.
  ASSERT_EQ(set->WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.text("dprs.name2$"), "Press A");
  ASSERT_EQ(settextvarbyname(d.doc, "dprs.name2$", "Kept"), 1);
  ASSERT_EQ(set->WriteToDocument(d.doc, 0), 0);
  EXPECT_EQ(d.text("dprs.name2$"), "Kept");
  ASSERT_EQ(set->WriteToDocument(d.doc, 1), 0);
  EXPECT_EQ(d.text("dprs.name2$"), "Press A");
}

TEST(DiePress, NewRowsCopyTheStartupSet) {
  clearstore();
  // Comes before the saving and looking up of sets below.
  CDefaultContainer::RegisterStartupKeyPaths();
  {
    CDiePressParamSets table(nullptr, "");
    CParameterSetTableData* row = dynamic_cast<CParameterSetTableData*>(table.AddRow("Bobst"));
    CDefaultContainer* press = row->GetParameters()->At<CDefaultContainer>(4);  // Die press
    press->At<CDefaultContainer>(4)->At<CCADDefault>(0)->SetFloat(700);       // Die size: MaxHeight
    ASSERT_EQ(table.Save(kDefaultsUser), 0) << DefaultsErrorText();
    CDefaultParameterSets sets(nullptr, "");
    // The start-up set refers to a die press set by its key path, whose last part must match the
    // name of the row saved above.
    sets.SetText("DiePress", "Defaults\\Die press parameter sets\\Bobst");
    ASSERT_EQ(sets.Save(kDefaultsUser), 0) << DefaultsErrorText();
  }
  // This table was not loaded and has no rows, so the 700 found in the new row can only come from
  // the saved set.
  CDiePressParamSets table(nullptr, "");
  CTableData* fresh = table.CreateRow("New");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(table.Count(), 0u);  // made, not appended
  CDefaultContainer* set = static_cast<CParameterSetTableData*>(fresh)->GetParameters();
  EXPECT_FLOAT_EQ(set->At<CDefaultContainer>(4)->At<CDefaultContainer>(4)->At<CCADDefault>(0)->GetFloat(), 700);
  EXPECT_EQ(set->GetSetFlag(), 1);
  EXPECT_EQ(fresh->GetKeyName(), "New");
  // CreateRow does not add the row to the table, so the caller has to delete it.
  delete fresh;
  clearstore();
}

TEST(DiePress, DieSideTextsAndName) {
  CDieSideDefaults side(nullptr, "Anything");
  EXPECT_EQ(side.GetKeyName(), "Die side defaults");
  ASSERT_EQ(side.Count(), 3u);
  EXPECT_EQ(side.GetValueTextId(1), 26539u);
  EXPECT_EQ(side.GetValueTextId(2), 26540u);
}

// Keeps the last record received and the number of calls, because the receiver is a plain function
// without state of its own.
zbritune greceived{};
int greceivecount = 0;
void receive(const zbritune& record) {
  greceived = record;
  ++greceivecount;
}

TEST(DiePress, DefaultBridgingFindsItsFormula) {
  clearstore();
  CDefaultContainer::RegisterStartupKeyPaths();
  {
    CBridgingDefaultsTable table(nullptr, "");
    CTableData* row = table.AddRow("Wide");
    row->SetNumber("LineLength0", 2.5f);  // the first width
    ASSERT_EQ(table.Save(kDefaultsUser), 0) << DefaultsErrorText();
  }
  CDefaultBridging bridging(nullptr, "");
  document d;
  // A copy, so that the comparison does not look at the document's own record.
  const zbritune before = d.doc->bridging;
  bridging.ApplyToDocument(d.doc, false, true);  // nothing named: unchanged
  EXPECT_EQ(d.doc->bridging.widths[0], before.widths[0]);
  SetAppBridgingReceiver(receive);
  // A receiver is set but no formula is named, so nothing is handed over and the result is 0.
  EXPECT_EQ(bridging.ApplyFormula(), 0);

  bridging.SetText("BriFormulaRegKey", "Defaults\\Bridging\\Wide");
  bridging.ApplyToDocument(d.doc, false, true);
  EXPECT_FLOAT_EQ(d.doc->bridging.widths[0], 2.5f);
  EXPECT_EQ(bridging.ApplyFormula(), 1);
  // ApplyToDocument changed the document without calling the receiver; the single call came from
  // ApplyFormula.
  EXPECT_EQ(greceivecount, 1);
  EXPECT_FLOAT_EQ(greceived.widths[0], 2.5f);
  SetAppBridgingReceiver(nullptr);
  // The formula is still named, but without a receiver the result is 0 again.
  EXPECT_EQ(bridging.ApplyFormula(), 0);
  clearstore();
}

}  // namespace
