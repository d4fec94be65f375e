// Customisation groups: the fixed definition rows, definition files, tool
// bars carried over from their older layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "buildpaths.h"
#include "defaults/catalogue/customise.h"
#include "defaults/catalogue/reports.h"
#include "defaults/catalogue/roots.h"
#include "defaults/catalogue/viewgroups.h"
#include "defaults/defaults.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"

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

std::filesystem::path outdir() {
  std::filesystem::path dir = std::filesystem::path(QB_TEST_OUTPUT_DIR);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string filename(CDefault* row) { return static_cast<CParameterSetTableData*>(row)->GetFileName(); }

TEST(DialogDefinitions, TheTableRepairsItsFixedRows) {
  CCustomDBDlgTable table(nullptr, "DBDlgCustimizationTable");
  ASSERT_EQ(table.Count(), 2u);
  EXPECT_EQ(table.Child(0)->GetKeyName(), "DBDlgDesignDef");
  EXPECT_EQ(filename(table.Child(1)), "DBDlgMFGDef.xml");
  EXPECT_EQ(table.At<CParameterSetTableData>(0)->GetFileDefault()->GetFactoryText(), "Parameters.reg");
  EXPECT_EQ(table.At<CParameterSetTableData>(0)->GetFileExtension(), ".XML");
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_EQ(table.GetSetFlag(), 1);
  EXPECT_EQ(table.CreateRow("x"), nullptr);

  // Only the manufacturing row left: the design row comes back in front.
  CCustomDBDlgTable& t = table;
  CDefault* kept = t.Child(1);
  t.Children().erase(0);
  CTableData* design = t.AddRow("dbdlgdesigndef");
  ASSERT_EQ(t.Count(), 2u);
  EXPECT_EQ(design, t.Child(0));
  EXPECT_EQ(filename(t.Child(0)), "DBDlgDesignDef.xml");
  EXPECT_EQ(t.Child(1), kept);
  EXPECT_EQ(t.AddRow("Other"), nullptr);
  EXPECT_EQ(t.AddRow("DBDLGMFGDEF"), kept);

  CCustomDlgTableData project(nullptr, "DBDlgProjectDef");
  ASSERT_EQ(project.Count(), 1u);
  EXPECT_EQ(filename(project.Child(0)), "DBDlgProjectDef.xml");
  EXPECT_EQ(project.AddRow("Else"), project.Child(0));
  CCustomDlgTableData unnamed(nullptr, "");
  EXPECT_EQ(filename(unnamed.Child(0)), ".xml");
}

TEST(DialogDefinitions, FilesImportAsOneTextAndExport) {
  const std::filesystem::path file = outdir() / "definition.xml";
  {
    std::ofstream out(file, std::ios::binary);
    out << "a\r\nb\nc";
  }
  CCustomDBDlgFileData data(nullptr, "Other");
  EXPECT_EQ(data.GetKeyName(), "Parameters");
  ASSERT_EQ(data.Import(file.string()), 0);
  EXPECT_EQ(data.At<CCADDefault>(0)->GetText(), "abc");
  EXPECT_TRUE(data.IsLoaded());

  EXPECT_EQ(data.Export(""), kDefaultsWriteFailed);
  const std::filesystem::path back = outdir() / "definition-back.xml";
  ASSERT_EQ(data.Export(back.string()), 0);
  std::ifstream in(back, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc");

  EXPECT_EQ(data.Import((outdir() / "no-such-file.xml").string()), kDefaultsReadFailed);
  EXPECT_NE(DefaultsErrorText().find("no-such-file.xml"), std::string::npos);
  EXPECT_EQ(data.At<CCADDefault>(0)->GetText(), "");
  EXPECT_FALSE(data.IsLoaded());
  EXPECT_EQ(data.Export((outdir() / "no-such-folder" / "x.xml").string()), kDefaultsWriteFailed);

  // A definition row reads its file as the text it is, and the set's
  // export through the framework writes it out the same.
  CCustomDBDlgTable table(nullptr, "");
  auto* row = table.At<CParameterSetTableData>(0);
  row->SetText("PathName", file.string());
  ASSERT_EQ(row->Load(kDefaultsParameterFile), 0) << DefaultsErrorText();
  CDefaultContainer* set = row->GetParameters();
  EXPECT_EQ(set->At<CCADDefault>(0)->GetText(), "abc");
  const std::filesystem::path again = outdir() / "definition-again.xml";
  ASSERT_EQ(set->ExportFile(again.string(), true), 0);
  std::ifstream reread(again, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reread), {}), "abc");
}

TEST(ToolBars, OlderToolBarsBecomeRows) {
  startuppaths();
  clearstore();
  const std::string older = "Software\\Plenor\\Quorbyx\\Defaults\\Customized toolbars\\DesCustomToolBar";
  for (const auto& [name, entries] : std::initializer_list<std::pair<const char*, std::vector<std::string>>>{
           {"CustomTB2", {"57600", "57601"}},
           {"CustomGM2", {"1"}},
           {"CustomTB5", {"57603"}},
           {"DesToolBarColor", std::vector<std::string>(26, "")}}) {
    qb::RegValue v;
    v.type = qb::RegType::MultiSz;
    v.multi = entries;
    if (std::string(name) == "DesToolBarColor") v.multi[22] = "255";
    ASSERT_TRUE(qb::regSetValue(qb::RegRoot::CurrentUser, older, name, v));
  }
  CDesCustomToolbarsTable table(nullptr, "");
  EXPECT_EQ(table.GetKeyName(), "Design toolbars table");
  EXPECT_TRUE(table.IsModified());
  ASSERT_EQ(table.Load(kDefaultsSystemThenUser), 0) << DefaultsErrorText();
  ASSERT_EQ(table.Count(), 2u);
  EXPECT_EQ(table.Child(0)->GetKeyName(), "Custom Toolbar 2");
  EXPECT_EQ(table.Child(1)->GetKeyName(), "Custom Toolbar 5");
  CDefaultContainer* row = table.At<CDefaultContainer>(0);
  EXPECT_EQ(row->At<CCADDefault>(0)->List(), (std::vector<std::string>{"57600", "57601"}));
  EXPECT_EQ(row->At<CCADDefault>(1)->List(), (std::vector<std::string>{"1"}));
  EXPECT_EQ(row->At<CCADDefault>(2)->GetText(), "255");
  EXPECT_EQ(table.At<CDefaultContainer>(1)->At<CCADDefault>(2)->GetText(), "");

  // Saved as rows, they load as rows: nothing is carried over twice.
  ASSERT_EQ(table.Save(kDefaultsUser), 0);
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults\\Customized toolbars");
  CCustomizedToolbarsData data(nullptr, "");
  ASSERT_EQ(data.Load(kDefaultsSystemThenUser), 0);
  EXPECT_EQ(data.At<CDefaultContainer>(0)->Count(), 2u);
  EXPECT_EQ(data.Child(1)->GetSetFlag(), 1);
  clearstore();
}

TEST(ToolBars, ColoursFallBackOnTheOlderLayout) {
  startuppaths();
  clearstore();
  qb::RegValue v;
  v.type = qb::RegType::MultiSz;
  v.multi = {"12632256", "255"};
  ASSERT_TRUE(qb::regSetValue(qb::RegRoot::LocalMachine,
                              "Software\\Plenor\\Quorbyx\\Defaults\\Customized toolbars\\DesCustomToolBar",
                              "DesToolBarColor", v));
  CQVELToolbarsColors colours(nullptr, "");
  ASSERT_EQ(colours.Load(kDefaultsSystem), 0);
  EXPECT_EQ(colours.At<CCADDefault>(0)->List(), v.multi);
  CQVELToolbarsHoverColor hover(nullptr, "");
  EXPECT_EQ(hover.At<CCADDefault>(0)->GetInt(), 39935);
  clearstore();
}

// The older layout's two colour lists: the design side's colour of a bar,
// else the manufacturing side's; what does not read as a number is none.
TEST(ToolBars, OlderColoursMergeBothSides) {
  startuppaths();
  clearstore();
  const std::string older = "Software\\Plenor\\Quorbyx\\Defaults\\Customized toolbars\\";
  qb::RegValue des;
  des.type = qb::RegType::MultiSz;
  des.multi = {"255", "", "red", " 16711680 "};
  qb::RegValue mfg = des;
  mfg.multi = {"65280", "32768", "", "", "", "128"};
  ASSERT_TRUE(qb::regSetValue(qb::RegRoot::CurrentUser, older + "DesCustomToolBar", "DesToolBarColor", des));
  ASSERT_TRUE(qb::regSetValue(qb::RegRoot::CurrentUser, older + "MfgCustomToolBar", "MfgToolBarColor", mfg));
  CQVELToolbarsColors colours(nullptr, "");
  ASSERT_EQ(colours.Load(kDefaultsUser), 0);
  EXPECT_EQ(colours.At<CCADDefault>(0)->List(),
            (std::vector<std::string>{"255", "32768", "", "16711680", "", "128"}));

  // Colours of its own win: the older layout is not read.
  qb::RegValue own = des;
  own.multi = {"1"};
  ASSERT_TRUE(qb::regSetValue(qb::RegRoot::CurrentUser,
                              "Software\\Plenor\\Quorbyx\\Defaults\\Customized toolbars data\\PlenorCAD toolbars colors",
                              "ToolbarsColors", own));
  CQVELToolbarsColors mine(nullptr, "");
  ASSERT_EQ(mine.Load(kDefaultsUser), 0);
  EXPECT_EQ(mine.At<CCADDefault>(0)->List(), own.multi);
  clearstore();
}

// A set part of the tool bar data or of the reports makes every table of
// it count as set, after a load and after a section of an options file.
TEST(ToolBars, ASetPartMarksEveryTableSet) {
  CCustomizedToolbarsData data(nullptr, "");
  CDBReports reports(nullptr, "");
  struct Case {
    CDefaultContainer* set;
    size_t marker;  // the child set before the section is read
    std::vector<size_t> tables;
  };
  for (const Case& c : {Case{&data, 3, {0, 1}}, Case{&reports, 1, {0, 1, 2}}}) {
    for (CDefault* child : c.set->Children()) child->SetSetFlag(0);
    c.set->SetSetFlag(0);
    EXPECT_TRUE(c.set->ParseSection({}));
    for (size_t k : c.tables) EXPECT_EQ(c.set->Child(k)->GetSetFlag(), 0) << c.set->ClassName() << k;
    c.set->Child(c.marker)->SetSetFlag(1);
    EXPECT_TRUE(c.set->ParseSection({}));
    for (size_t k : c.tables) EXPECT_EQ(c.set->Child(k)->GetSetFlag(), 1) << c.set->ClassName() << k;
  }
  // The colour groups are not tables: they stay as they were.
  EXPECT_EQ(data.Child(2)->GetSetFlag(), 0);
}

TEST(ToolBars, TheDesignTableIsNotEditedInTheOptionsSheet) {
  SetDefaultsSheetEditor([](CDefaultContainer*, void*) { return 1; });
  CDesCustomToolbarsTable table(nullptr, "");
  CQVELToolbarsColors colours(nullptr, "");
  EXPECT_EQ(table.Edit(nullptr), 2);
  EXPECT_EQ(colours.Edit(nullptr), 1);
  SetDefaultsSheetEditor(nullptr);
}

// The manufacturing side's tool bar and report tables: their own name and
// label only when none is given, counted as loaded and changed from the
// start; a table made under one is of its class and takes the name given.
TEST(MfgTables, NamedByTheirClassOnlyWithoutANameAndMakeTablesOfTheirKind) {
  struct Case {
    std::unique_ptr<CTableDefaults> (*make)(CDefaultContainer*, const std::string&);
    CTableDefaults* (*sub)(CTableDefaults*, const std::string&);
    const char* key;
    uint32_t label;
  };
  const Case cases[] = {
      {[](CDefaultContainer* p, const std::string& n) -> std::unique_ptr<CTableDefaults> {
         return std::make_unique<CMfgCustomToolbarsTable>(p, n);
       },
       [](CTableDefaults* t, const std::string& n) -> CTableDefaults* {
         return static_cast<CMfgCustomToolbarsTable*>(t)->CreateSubTable(n);
       },
       "Mfg toolbars table", 26872},
      {[](CDefaultContainer* p, const std::string& n) -> std::unique_ptr<CTableDefaults> {
         return std::make_unique<CMfgDBReportsTable>(p, n);
       },
       [](CTableDefaults* t, const std::string& n) -> CTableDefaults* {
         return static_cast<CMfgDBReportsTable*>(t)->CreateSubTable(n);
       },
       "DB Mfg Reports Table", 24510},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CTableDefaults> plain = c.make(nullptr, "");
    EXPECT_EQ(plain->GetKeyName(), c.key);
    EXPECT_EQ(plain->GetLabelId(), c.label);
    EXPECT_EQ(plain->GetLabel(), qb::res::string(c.label));
    EXPECT_TRUE(plain->IsLoaded() && plain->IsModified() && plain->GetSetFlag() == 1) << c.key;
    std::unique_ptr<CTableDefaults> named = c.make(nullptr, "Mine");
    EXPECT_EQ(named->GetKeyName(), "Mine");
    EXPECT_EQ(named->GetLabel(), "Mine");
    EXPECT_TRUE(named->IsLoaded() && named->IsModified()) << c.key;
    std::unique_ptr<CTableDefaults> sub(c.sub(plain.get(), "Second"));
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(sub->ClassName(), plain->ClassName());
    EXPECT_EQ(sub->GetParent(), plain.get());
    EXPECT_EQ(sub->GetKeyName(), "Second");
    EXPECT_EQ(sub->GetLabel(), "Second");
    EXPECT_EQ(sub->Count(), 0u);
    EXPECT_EQ(plain->Count(), 0u) << "not appended";
  }
}

}  // namespace

// A table made under a table through the common table interface: of the
// class the table makes, named as asked, appended only by the adding form;
// a shortcut table of any window kind makes a plain shortcut table, and a
// table that holds no tables makes none.
TEST(SubTables, MadeThroughTheTableBaseAndAppendedOnlyWhenAdded) {
  CDesCustomToolbarsTable toolbars(nullptr, "");
  CTableDefaults& base = toolbars;
  const size_t before = toolbars.Count();
  std::unique_ptr<CTableDefaults> made(base.CreateSubTable("Made"));
  ASSERT_NE(dynamic_cast<CDesCustomToolbarsTable*>(made.get()), nullptr);
  EXPECT_EQ(made->GetKeyName(), "Made");
  EXPECT_EQ(made->GetParent(), &toolbars);
  EXPECT_EQ(toolbars.Count(), before);

  CTableDefaults* added = base.AddSubTable("Added");
  ASSERT_NE(dynamic_cast<CDesCustomToolbarsTable*>(added), nullptr);
  ASSERT_EQ(toolbars.Count(), before + 1);
  EXPECT_EQ(toolbars.Child(before), added);
  EXPECT_EQ(added->GetKeyName(), "Added");

  CEmbDesignDBReportsTable reports(nullptr, "");
  CTableDefaults* report = static_cast<CTableDefaults&>(reports).AddSubTable("R");
  EXPECT_NE(dynamic_cast<CEmbDesignDBReportsTable*>(report), nullptr);

  C3DShortcutTable shortcuts(nullptr, "");
  CTableDefaults* sub = static_cast<CTableDefaults&>(shortcuts).AddSubTable("S");
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(sub->ClassName(), "CShortcutTable");
  EXPECT_EQ(dynamic_cast<C3DShortcutTable*>(sub), nullptr);

  // The design tool bar table opens no options sheet, even with an editor.
  SetDefaultsSheetEditor([](CDefaultContainer*, void*) { return 1; });
  EXPECT_EQ(static_cast<CDefaultContainer&>(toolbars).Edit(nullptr), 2);
  EXPECT_EQ(static_cast<CDefaultContainer&>(reports).Edit(nullptr), 1);
  SetDefaultsSheetEditor(nullptr);

  CTableDefaults plain(nullptr, "Plain", "");
  EXPECT_EQ(plain.AddSubTable("None"), nullptr);
  EXPECT_EQ(plain.Count(), 0u);
}
