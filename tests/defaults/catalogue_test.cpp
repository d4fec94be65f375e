// Behaviour of catalogue groups beyond their items: set flags spread by
// loads, tuning-table names, writes into documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "defaults/catalogue/classes.h"
#include "defaults/catalogue/reports.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "platform/base/registry.h"

namespace {

void clearstore() {
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
  qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx");
}

void startuppaths() {
  CDefaultContainer::ClearRegisteredKeyPaths();
  CPlenorCADDefaults root(nullptr, "");
  CDefaultContainer::RegisterKeyPaths(&root);
}

TEST(Reports, OneStoredTableMarksAllThree) {
  startuppaths();
  clearstore();
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser,
                               "Software\\Plenor\\Quorbyx\\Defaults\\DBReports\\DB Mfg Reports Table\\Sheets\\General",
                               "TemplateFile", "sheets.xml"));
  CDBReports reports(nullptr, "");
  for (CDefault* table : reports.Children()) table->SetSetFlag(0);
  ASSERT_EQ(reports.Load(kDefaultsSystemThenUser), 0) << DefaultsErrorText();
  for (CDefault* table : reports.Children()) EXPECT_EQ(table->GetSetFlag(), 1) << table->ClassName();
  CDefaultContainer* mfg = reports.At<CDefaultContainer>(1);
  ASSERT_EQ(mfg->Count(), 1u);
  EXPECT_EQ(mfg->Child(0)->GetKeyName(), "Sheets");
  EXPECT_EQ(mfg->At<CDefaultContainer>(0)->At<CDefaultContainer>(0)->At<CCADDefault>(1)->GetText(), "sheets.xml");
  EXPECT_EQ(reports.At<CDefaultContainer>(0)->Count(), 0u);
  clearstore();
}

TEST(Reports, FieldsHoldTheirCaptions) {
  CEmbDesignDBReportsTable table(nullptr, "");
  EXPECT_TRUE(table.IsModified());
  CDefaultContainer* row = table.AddRow("Embedded");
  ASSERT_NE(row, nullptr);
  CDefaultContainer* emb = row->At<CDefaultContainer>(1);
  EXPECT_EQ(static_cast<uint32_t>(emb->At<CCADDefault>(0)->GetInt()) & 0x7fffffffu, 24514u);
  EXPECT_NE(emb->At<CDefaultContainer>(2), nullptr);
  EXPECT_NE(emb->At<CDefaultContainer>(4)->At<CDefaultContainer>(3), nullptr);
  EXPECT_EQ(emb->At<CDefaultContainer>(4)->At<CDefaultContainer>(3)->GetKeyName(), "Resource");
}

}  // namespace
