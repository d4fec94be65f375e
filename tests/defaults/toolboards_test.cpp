// Stripping tools, tack bridges and the wooden boards: what a fresh group
// gives a document, whatever path its parent has.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/ws/tempdocs.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/layoutboards.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/pins.h"
#include "defaults/catalogue/striptools.h"
#include "defaults/catalogue/tackbridges.h"
#include "defaults/catalogue/woodgroups.h"

namespace {

struct document {
  zdoc_tag* doc = new zdoc_tag();
  explicit document(float unit) {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    doc->unitscale = unit;
  }
  ~document() {
    idestroydoc_impl(doc);
    delete doc;
  }
  float real(const char* name) {
    float v = -999;
    EXPECT_EQ(getrealvarbyname(doc, name, &v), 1) << name;
    return v;
  }
  bool has(const char* name) { return varexists(doc, name) != 0; }
  std::string text(const char* name) {
    char buf[kVarTextSize + 1] = {};
    EXPECT_NE(gettextvarbyname(doc, name, buf, kVarTextSize), 0) << name;
    return buf;
  }
};

TEST(StrippingTools, KeysPathsAndFactoryChoices) {
  CDefaultSet parent(nullptr, "Elsewhere", "fstr.wood.");
  auto* general = parent.Add(new CStrippingGeneral(&parent, ""));
  auto* bridges = parent.Add(new CStrippingBridges(&parent, ""));
  auto* hooks = parent.Add(new CStrippingHookOptions(&parent, ""));
  auto* dims = parent.Add(new CStrippingHookDimensions(&parent, ""));
  auto* edge = parent.Add(new CStrippingEdge(&parent, ""));
  auto* named = parent.Add(new CStrippingEdge(&parent, "Mine"));
  EXPECT_EQ(general->GetKeyName(), "General");
  EXPECT_EQ(bridges->GetKeyName(), "Bridges");
  EXPECT_EQ(hooks->GetKeyName(), "Options");
  EXPECT_EQ(dims->GetKeyName(), "Dimensions");
  EXPECT_EQ(edge->GetKeyName(), "Stripping edge");
  EXPECT_EQ(named->GetKeyName(), "Mine");
  EXPECT_TRUE(general->IsInTable());

  // Choices: "Option" 7 of 7, "BasedOn" 2 of 3, "HookTo" 2 of 2.
  auto* option = bridges->At<CRadioButtonDefault>(1);
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->GetInt(), 7);
  EXPECT_EQ(option->Choices().at(6), 26659u);
  EXPECT_EQ(edge->At<CRadioButtonDefault>(4)->Choices().at(edge->GetInt("BasedOn") - 1), 26682u);
  EXPECT_EQ(dims->At<CRadioButtonDefault>(0)->Choices().at(dims->GetInt("HookTo") - 1), 26667u);
  EXPECT_EQ(dims->At<CCADDefault>(3)->GetName(), "Angle");

  document d(25.4f);
  ASSERT_EQ(parent.WriteToDocument(d.doc, 1), 0);
  EXPECT_FLOAT_EQ(d.real("strip.wbri"), 5.55625f / 25.4f);
  EXPECT_FALSE(d.has("fstr.wood.wbri"));
  EXPECT_FLOAT_EQ(d.real("strip.spoff"), 2.38125f / 25.4f);
  EXPECT_FLOAT_EQ(d.real("strip.grid.bnln"), 0);
  EXPECT_FLOAT_EQ(d.real("strip.nbri"), 7);
  EXPECT_FLOAT_EQ(d.real("strip.hkang"), 90);
  // Offsets 2 to 8 live only in the options store.
  for (int k = 1; k < 8; ++k) EXPECT_EQ(general->At<CCADDefault>(2 + k)->GetCoreVariableName(), "") << k;
}

TEST(TackBridges, NamesAndSpacingsInDocumentUnits) {
  CTackBridgesDefaults tacks(nullptr, "");
  EXPECT_EQ(tacks.GetKeyName(), "Tack bridges");
  ASSERT_EQ(tacks.Count(), 30u);
  for (float unit : {1.0f, 25.4f}) {
    document d(unit);
    ASSERT_EQ(tacks.WriteToDocument(d.doc, 1), 0);
    EXPECT_EQ(d.text("tack.strip.ahole.name$"), "Stripping board interior tack");
    EXPECT_EQ(d.text("tack.blk.extr.name$"), "Stripping board exterior tack");
    for (const char* wide : {"tack.die.tkdis", "tack.strip.extr.tkdis", "tack.blk.intr.tkdis", "tack.blk.extr.tkdis"})
      EXPECT_FLOAT_EQ(d.real(wide), 254 / unit) << wide;
    for (const char* narrow : {"tack.strip.intr.tkdis", "tack.strip.ahole.tkdis"})
      EXPECT_FLOAT_EQ(d.real(narrow), 101.6f / unit) << narrow;
    EXPECT_FLOAT_EQ(d.real("tack.blk.intr.type"), 3);
  }
  CTackBridgeTable table(nullptr, "");
  CTableData* row = table.AddRow("Carton tack");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetKeyName(), "Carton tack");
  EXPECT_EQ(table.FindRow("carton TACK"), row);
  EXPECT_FLOAT_EQ(row->GetFloat("TackDistance"), 254);
  EXPECT_EQ(row->TreeImage(1), 31);
  EXPECT_EQ(row->TreeImage(0), 32);
}

TEST(WoodGroups, BoardPathsAndOwnPaths) {
  CDieBoardDiePressDefaults die(nullptr, "");
  document d(1);
  ASSERT_EQ(die.WriteToDocument(d.doc, 1), 0);
  EXPECT_FLOAT_EQ(d.real("die.def.yd"), 1016);
  EXPECT_FLOAT_EQ(d.real("die.cln"), 2);

  CUpperStripDiePressDefaults upper(nullptr, "");
  EXPECT_EQ(upper.GetKeyName(), "Upper stripping board");
  ASSERT_EQ(upper.Count(), 4u);
  EXPECT_EQ(upper.At<CDefaultContainer>(3)->GetKeyName(), "Die size");
  document u(25.4f);
  upper.At<CDefaultContainer>(3)->SetNumber("MaxHeight", 508);
  ASSERT_EQ(upper.WriteToDocument(u.doc, 1), 0);
  EXPECT_FLOAT_EQ(u.real("mstrp.def.yd"), 40);
  EXPECT_FLOAT_EQ(u.real("mstrp.sugg"), 3);
  EXPECT_FLOAT_EQ(u.real("dprs.umaxh"), 20);
  EXPECT_FALSE(u.has("mstrp.umaxh"));

  CDefaultSet parent(nullptr, "Any", "BLK.LEDGE.");
  auto* tabs = parent.Add(new CWoodCornersTabs(&parent, ""));
  document t(1);
  ASSERT_EQ(parent.WriteToDocument(t.doc, 1), 0);
  EXPECT_EQ(tabs->GetKeyName(), "Wood corners");
  EXPECT_FLOAT_EQ(t.real("fstr.wood.crad"), 1);
  EXPECT_FLOAT_EQ(t.real("fstr.mktab"), 1);
  EXPECT_FALSE(t.has("BLK.LEDGE.wood.crad"));
}

// The upper stripping board of a manufacturing set lives in the set's row
// like its sibling boards: the row gives its tree image, and its pin tables
// keep keys of their own beside the older sets' "Block pins" and "Push pins".
TEST(WoodGroups, UpperStrippingBoardOfAManufacturingRow) {
  CManDefaultsParamSets sets(nullptr, "");
  auto* row = dynamic_cast<CManDefaultsParamSetItem*>(sets.AddRow("M"));
  ASSERT_NE(row, nullptr);
  CDefaultContainer* upper = nullptr;
  std::vector<CDefaultContainer*> todo{row};
  while (!todo.empty() && upper == nullptr) {
    CDefaultContainer* at = todo.back();
    todo.pop_back();
    if (dynamic_cast<CUpperStripManDefaults*>(at) != nullptr) upper = at;
    for (size_t k = 0; k < at->Count(); ++k)
      if (auto* g = at->At<CDefaultContainer>(k)) todo.push_back(g);
    if (auto* p = dynamic_cast<CParameterSetTableData*>(at))
      if (p->GetParameters() != nullptr) todo.push_back(p->GetParameters());
  }
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->TreeImage(1), 65);
  EXPECT_EQ(upper->TreeImage(0), 66);
  ASSERT_EQ(upper->Count(), 4u);
  EXPECT_EQ(upper->At<CDefaultContainer>(2)->GetKeyName(), "Block Pins Table");
  EXPECT_EQ(upper->At<CDefaultContainer>(3)->GetKeyName(), "Push Pins Table");
}

}  // namespace
