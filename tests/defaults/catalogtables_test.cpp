// Style, subtype and text library catalogues: styles taken from their
// sources, tree images by kind, subtype entries made ready for reading.
#include <gtest/gtest.h>

#include <string>

#include "defaults/catalogue/catalogtables.h"

namespace {

TEST(StyleCatalog, StylesFromTheirSources) {
  struct Case {
    const char* source;
    int type;
    const char* workspace;
  };
  for (const Case& c : {Case{"designs\\'lid'.qrd", 3, "LID"}, Case{"stdmenu\\'lid'", 6, "LIDW"},
                        Case{"carton.qrd", 3, "CARTON.QRD"}, Case{"StdMenu boxes", 6, "STDMENU BOXESW"},
                        Case{"one 'quote", 3, ""}, Case{"a 'b' c 'd'", 3, "B' C 'D"}}) {
    CStyleCatalogTable table(nullptr, "");
    auto* style = static_cast<CStyleCatalogItem*>(table.AddRow("Style"));
    style->TakeFromSource(c.source);
    EXPECT_EQ(style->GetInt("Type"), c.type) << c.source;
    EXPECT_EQ(style->GetText("Workspace"), c.workspace) << c.source;
  }
  CStyleCatalogTable table(nullptr, "");
  EXPECT_EQ(table.GetKeyName(), "Style catalog");
  auto* style = static_cast<CStyleCatalogItem*>(table.AddRow("Lids"));
  EXPECT_EQ(style->GetKeyName(), "Lids");
  EXPECT_EQ(style->GetInt("Type"), 2);
  EXPECT_EQ(style->TreeImage(1), 6);
  style->SetText("KorvidSetupFile", "setup.cmd");
  EXPECT_EQ(style->SetupFile(), "");
  style->SetNumber("Type", 3);
  EXPECT_EQ(style->TreeImage(1), 8);
  EXPECT_EQ(style->SetupFile(), "setup.cmd");
  for (const auto& [type, image] : {std::pair<int, int>{0, 4}, {1, 4}, {6, 4}, {4, 7}, {9, 6}}) {
    style->SetNumber("Type", type);
    EXPECT_EQ(style->TreeImage(0), image) << type;
  }
  style->SetText("Workspace", "LID");
  auto* folder = table.Add(new CStyleCatalogTable(&table, "Folder"));
  auto* inner = static_cast<CStyleCatalogItem*>(folder->AddRow("Inner"));
  inner->SetText("Workspace", "TRAYW");
  EXPECT_EQ(table.FindByWorkspace("lid"), style);
  EXPECT_EQ(table.FindByWorkspace("trayw"), inner);
  EXPECT_EQ(table.FindByWorkspace("box"), nullptr);
}

TEST(SubtypeCatalog, EntriesNumberedAndLookedUp) {
  CSubtypeCatalog catalog(nullptr, "");
  auto* row = static_cast<CSubtypeItem*>(catalog.AddRow("Trays"));
  row->SetNumber("SubtypeCount", 3);
  row->PrepareForLoading();
  ASSERT_EQ(row->Count(), 4u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(row->Child(k + 1)->GetKeyName(), "SubtypeNum" + std::to_string(k));
  row->PrepareForLoading();
  EXPECT_EQ(row->Count(), 4u);
  row->AddSubtype("SubtypeNum3", 12, "Deep");
  row->AddSubtype("SubtypeNum4", 12, "Second");
  EXPECT_EQ(row->GetInt("SubtypeCount"), 5);
  EXPECT_EQ(row->SubtypeName(12), "Deep");
  EXPECT_TRUE(row->HasSubtype(12));
  EXPECT_EQ(row->SubtypeName(99), "");
  EXPECT_FALSE(row->HasSubtype(99));
  CTLibFnctsTable lib(nullptr, "");
  CTableData* fn = lib.AddRow("Dates");
  EXPECT_EQ(fn->GetText("CmdFile"), "");
  EXPECT_EQ(fn->TreeImage(1), 39);
  EXPECT_EQ(row->TreeImage(0), 32);
}

}  // namespace
