// Style, subtype and text library catalogues: styles taken from their
// sources, tree images by kind, subtype entries made ready for reading.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "defaults/catalogue/catalogtables.h"
#include "defaults/catalogue/tackbridges.h"

namespace {

TEST(StyleCatalog, StylesFromTheirSources) {
  struct Case {
    const char* source;
    int type;
    const char* workspace;
  };
  // With quotes, the name is what stands between the first and the last one, so "a 'b' c 'd'"
  // gives B' C 'D; a single quote leaves it empty. Without quotes the whole source is taken. Names
  // are put in capitals. A source starting with "stdmenu", in any case, gives type 6 and a W at
  // the end: 'lid' becomes LIDW.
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
  // The setup file is stored in the row but handed out only when the type carries one: nothing for
  // type 2, "setup.cmd" once the type is 3.
  EXPECT_EQ(style->SetupFile(), "");
  style->SetNumber("Type", 3);
  EXPECT_EQ(style->TreeImage(1), 8);
  EXPECT_EQ(style->SetupFile(), "setup.cmd");
  // Types 0, 1 and 6 share one image. 9 stands for a type without an image of its own and gets 6,
  // the image a new row of type 2 showed above.
  for (const auto& [type, image] : {std::pair<int, int>{0, 4}, {1, 4}, {6, 4}, {4, 7}, {9, 6}}) {
    style->SetNumber("Type", type);
    EXPECT_EQ(style->TreeImage(0), image) << type;
  }
  style->SetText("Workspace", "LID");
  auto* folder = dynamic_cast<CStyleCatalogTable*>(table.AddSubTable("Folder"));
  ASSERT_NE(folder, nullptr);
  auto* inner = static_cast<CStyleCatalogItem*>(folder->AddRow("Inner"));
  inner->SetText("Workspace", "TRAYW");
  // The search ignores case and goes down into folders: "trayw" is found in the row inside Folder.
  EXPECT_EQ(table.FindByWorkspace("lid"), style);
  EXPECT_EQ(table.FindByWorkspace("trayw"), inner);
  EXPECT_EQ(table.FindByWorkspace("box"), nullptr);
}

TEST(StyleCatalog, PathsOfAStyleInUse) {
  CStyleCatalogTable table(nullptr, "");
  auto* folder = table.Add(new CStyleCatalogTable(&table, "Cartons"));
  auto* style = static_cast<CStyleCatalogItem*>(folder->AddRow("Tray"));
  // The path is split up: the folder without its last slash becomes Directory, and the quoted name
  // becomes the workspace in capitals.
  style->TakeFromFile("/srv/styles/'tray'.qrd", "TRAY.RES");
  EXPECT_EQ(style->GetInt("Type"), STYLE_WORKSPACE);
  EXPECT_EQ(style->GetText("Workspace"), "TRAY");
  EXPECT_EQ(style->GetText("Directory"), "/srv/styles");
  EXPECT_EQ(style->GetText("Resource"), "TRAY.RES");
  // A path names each folder down to the row, with either slash and in any case. The row's name
  // alone is not enough, and a path that ends at a folder gives null because only rows are
  // answered.
  EXPECT_EQ(table.FindByPath("cartons\\TRAY"), style);
  EXPECT_EQ(table.FindByPath("Cartons/Tray"), style);
  EXPECT_EQ(table.FindByPath("Tray"), nullptr);
  EXPECT_EQ(table.FindByPath("Cartons"), nullptr);
  EXPECT_EQ(table.FindByPath(""), nullptr);
  style->SetText("KorvidSetupFile", "tray.cmd");
  CStylePaths p = style->ResolvePaths("/usr/share/styles");
  EXPECT_EQ(p.type, STYLE_WORKSPACE);
  // The style's own directory goes before the folder passed in.
  EXPECT_EQ(p.folder, "/srv/styles");
  EXPECT_EQ(p.setupfile, "tray.cmd");
  EXPECT_EQ(p.resource, "TRAY.RES");
  // Kinds 0 and 1 are used as standard menus, which carry no setup file;
  // without a directory of its own the style's files are in the folder given.
  style->SetText("Directory", "");
  for (int type : {0, 1}) {
    style->SetNumber("Type", type);
    p = style->ResolvePaths("/usr/share/styles");
    EXPECT_EQ(p.type, STYLE_STANDARDMENU) << type;
    EXPECT_EQ(p.folder, "/usr/share/styles");
    EXPECT_EQ(p.setupfile, "");
  }
  // The standard menu type is given only in the result; the row itself keeps the type it had.
  EXPECT_EQ(style->GetInt("Type"), 1);
  style->TakeFromFile("STDMENU.MNU", "");
  // Without quotes the extension stays part of the name, and the W goes after it. The directory is
  // set to empty because the source has none.
  EXPECT_EQ(style->GetText("Workspace"), "STDMENU.MNUW");
  EXPECT_EQ(style->GetText("Directory"), "");
}

TEST(SubtypeCatalog, EntriesNumberedAndLookedUp) {
  CSubtypeCatalog catalog(nullptr, "");
  auto* row = static_cast<CSubtypeItem*>(catalog.AddRow("Trays"));
  row->SetNumber("SubtypeCount", 3);
  // The entries are made from the count: 3 gives SubtypeNum0 to SubtypeNum2, which with the count
  // item itself makes 4 children. A second call must add nothing.
  row->PrepareForLoading();
  ASSERT_EQ(row->Count(), 4u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(row->Child(k + 1)->GetKeyName(), "SubtypeNum" + std::to_string(k));
  row->PrepareForLoading();
  EXPECT_EQ(row->Count(), 4u);
  row->AddSubtype("SubtypeNum3", 12, "Deep");
  row->AddSubtype("SubtypeNum4", 12, "Second");
  EXPECT_EQ(row->GetInt("SubtypeCount"), 5);
  // Number 12 was added twice, and the first entry answers. The count still covers both, going
  // from 3 to 5.
  EXPECT_EQ(row->SubtypeName(12), "Deep");
  EXPECT_TRUE(row->HasSubtype(12));
  EXPECT_EQ(row->SubtypeName(99), "");
  // An unknown number gives an empty name, so HasSubtype is what tells it from an entry whose name
  // is empty.
  EXPECT_FALSE(row->HasSubtype(99));
  CTLibFnctsTable lib(nullptr, "");
  CTableData* fn = lib.AddRow("Dates");
  EXPECT_EQ(fn->GetText("CmdFile"), "");
  EXPECT_EQ(fn->TreeImage(1), 39);
  EXPECT_EQ(row->TreeImage(0), 32);
}

TEST(SubtypeCatalog, AssignAsksBeforeUnsavedChangesGo) {
  CSubtypeCatalog catalog(nullptr, "");
  auto* from = static_cast<CSubtypeItem*>(catalog.AddRow("From"));
  from->AddSubtype("SubtypeNum0", 4, "Lid");
  from->AddSubtype("SubtypeNum1", 7, "Base");
  auto* into = static_cast<CSubtypeItem*>(catalog.AddRow("Into"));
  into->AddSubtype("SubtypeNum0", 1, "Old");
  into->AddSubtype("SubtypeNum1", 2, "Older");
  into->AddSubtype("SubtypeNum2", 3, "Oldest");
  std::vector<std::string> asked;
  bool answer = false;
  // The function holds references to the test's local variables, so it must not stay installed
  // after the test; setting it to nullptr near the end sees to that.
  SetCatalogQuestion([&](const std::string& caption, const std::string& text) {
    asked.push_back(caption + "|" + text);
    return answer;
  });
  // "No" keeps the unsaved row as it was.
  ASSERT_TRUE(into->IsModified());
  // Assign returns 7 when the row is kept and 6 when it was overwritten.
  EXPECT_EQ(into->Assign(*from, true), 7);
  ASSERT_EQ(asked.size(), 1u);
  // The text shown must contain the row's name in place of the %1 mark.
  EXPECT_NE(asked[0].find("Into"), std::string::npos);
  EXPECT_EQ(asked[0].find("%1"), std::string::npos);
  EXPECT_EQ(into->GetInt("SubtypeCount"), 3);
  EXPECT_EQ(into->SubtypeName(3), "Oldest");
  // "Yes", or no confirmation wanted: the row becomes the copy.
  answer = true;
  EXPECT_EQ(into->Assign(*from, true), 6);
  EXPECT_EQ(into->GetInt("SubtypeCount"), 2);
  // Three entries are replaced by two, so the third must go: the count item and two entries make 3
  // children. The row keeps its own key name.
  EXPECT_EQ(into->Count(), 3u);
  EXPECT_EQ(into->Child(2)->GetKeyName(), "SubtypeNum1");
  EXPECT_EQ(into->SubtypeName(7), "Base");
  EXPECT_FALSE(into->HasSubtype(3));
  EXPECT_EQ(into->GetKeyName(), "Into");
  // A saved row, or one overwritten without confirmation, is not asked about.
  into->SetModified(false);
  EXPECT_EQ(into->Assign(*from, true), 6);
  EXPECT_EQ(from->Assign(*into, false), 6);
  // Neither of the last two calls asked, so the number of questions is still 2.
  EXPECT_EQ(asked.size(), 2u);
  // Nobody to ask: the unsaved row stays.
  SetCatalogQuestion(nullptr);
  from->AddSubtype("SubtypeNum2", 9, "Extra");
  // The mark was cleared before the last copy into this row, so it is the copying itself that
  // marks the row as modified again.
  ASSERT_TRUE(into->IsModified());
  EXPECT_EQ(into->Assign(*from, true), 7);
  EXPECT_EQ(into->GetInt("SubtypeCount"), 2);
}

// Each catalogue holds folders of its own kind, whose rows are its rows.
TEST(CatalogFolders, EachTableMakesFoldersOfItsOwnClass) {
  CSubtypeCatalog subtypes(nullptr, "");
  CTLibFnctsTable functions(nullptr, "");
  CTackBridgeTable tacks(nullptr, "");
  // The list's type is written out because the three addresses have different types and no common
  // one would be deduced.
  for (CTableDefaults* table : std::initializer_list<CTableDefaults*>{&subtypes, &functions, &tacks}) {
    CTableDefaults* folder = table->AddSubTable("Shop");
    ASSERT_NE(folder, nullptr) << table->ClassName();
    EXPECT_STREQ(folder->ClassName(), table->ClassName());
    EXPECT_EQ(folder->GetParent(), table);
    EXPECT_EQ(folder->GetKeyName(), "Shop");
    EXPECT_EQ(table->Count(), 1u);
    CTableData* row = folder->AddRow("Entry");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetKeyName(), "Entry");
  }
  // The names alone would not show the row's class, so the casts check that a row made in a folder
  // is of the catalogue's own kind.
  EXPECT_NE(dynamic_cast<CSubtypeItem*>(subtypes.At<CTableDefaults>(0)->Child(0)), nullptr);
  EXPECT_NE(dynamic_cast<CTackBridgeItem*>(tacks.At<CTableDefaults>(0)->Child(0)), nullptr);
}

}  // namespace
