// Settings exports of changed groups, read back into a fresh tree, and the
// user's options file taken in by the user set's load.
#include <gtest/gtest.h>

#include <unistd.h>
#include <tuple>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "defaults/catalogue/group.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"

namespace {

// The folder name carries the process id, so test processes running side by side do not share
// files. It is emptied before use, and a second call in the same process gives the same path and
// deletes what the first caller put there.
std::filesystem::path scratch() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qb_regexport_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Binary mode keeps the line ends as stored, so the comparisons with "\n" see the real bytes. A
// file that cannot be opened gives an empty string, not an error.
std::string readfile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One value of each stored form: whole number, length, text and list of strings. The constructor
// only takes its parent; putting the group into the parent's child list is left to the caller's
// Add.
class Inner : public CDefaultData {
 public:
  explicit Inner(CDefaultContainer* parent) : CDefaultData(parent, "Inner", "") {
    qbdef::addint(this, "Count", 3);
    qbdef::addlength(this, "Gap", 1.5f);
    qbdef::addtext(this, "Name", "plain");
    qbdef::addstrings(this, "Items");
  }
  const char* ClassName() const override { return "Inner"; }
};

// The tests reach the children by place, so the order of the adds matters: the value "On" is 0,
// Inner is 1 and the plain group is 2.
class Outer : public CDefaultSet {
 public:
  Outer() : CDefaultSet(nullptr, "Outer", "") {
    qbdef::addbool(this, "On", 1);
    Add(new Inner(this));
    Add(new CDefaultData(this, "Untouched", ""));
    // Values count as children too, so 2 is the group added just before. This line has to come
    // after that Add.
    qbdef::addint(At<CDefaultContainer>(2), "Kept", 5);
  }
  const char* ClassName() const override { return "Outer"; }
};

// The sink is a plain function without a context argument, so the last notice is kept in a
// variable of the namespace for the tests to read.
std::string gnotice;
void notice(const std::string& caption, const std::string& text) { gnotice = caption + "|" + text; }

TEST(RegExport, ChangedGroupsRoundTripInEveryStoredForm) {
  const std::filesystem::path dir = scratch();
  Outer tree;
  Inner* inner = tree.At<Inner>(1);
  inner->SetNumber("Count", -7);
  // 0.1 has no exact binary form, so a stored form that drops digits would show up when the value
  // is read back.
  inner->SetNumber("Gap", 0.1f);
  // Quotes, a line break and a backslash would each break a quoted one-line entry if the export
  // did not escape them and the import did not undo it.
  inner->SetText("Name", "two \"quoted\"\nlines \\ here");
  // The empty item in the middle catches a reader that takes an empty string for the end of the
  // list.
  inner->SetList("Items", {"a", "", "b\\c"});
  // The export picks groups by this mark, and setting a value does not set it: "Kept" is given 9
  // further down and its group still counts as unchanged at the end.
  inner->SetModified(true);
  const std::string file = (dir / "opts.reg").string();
  ASSERT_EQ(tree.ExportRegFile(file, kDefaultsUser), 0) << DefaultsErrorText();

  const std::string text = readfile(file);
  // rfind with position 0 can match only at the very start, so this checks a prefix. Only Inner
  // was marked, yet its parent's section with "On" is written as well, ahead of it.
  EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_PLENOR_CAD\\Outer]\n\"On\"=dword:00000001\n", 0), 0u) << text;
  // A negative number is stored as its 32-bit two's complement: 0x100000000 - 7 = 0xfffffff9.
  EXPECT_NE(text.find("[HKEY_PLENOR_CAD\\Outer\\Inner]\n\"Count\"=dword:fffffff9\n"), std::string::npos) << text;
  // A group nobody changed is left out.
  EXPECT_EQ(text.find("Untouched"), std::string::npos) << text;
  // The export works in a file named "tmp." plus the target's name in the same folder; after a
  // success it must be gone.
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp.opts.reg"));

  Outer back;
  // 9 is neither the factory value 5 nor in the file, so it tells an import that leaves
  // unmentioned values alone from one that resets the tree first.
  back.At<CDefaultContainer>(2)->SetNumber("Kept", 9);
  ASSERT_EQ(back.ImportFile(file), 0) << DefaultsErrorText();
  const Inner* got = back.At<Inner>(1);
  EXPECT_EQ(got->GetInt("Count"), -7);
  EXPECT_FLOAT_EQ(got->GetFloat("Gap"), 0.1f);
  EXPECT_EQ(got->GetText("Name"), "two \"quoted\"\nlines \\ here");
  EXPECT_EQ(got->GetList("Items"), (std::vector<std::string>{"a", "", "b\\c"}));
  EXPECT_EQ(back.At<CDefaultContainer>(2)->GetInt("Kept"), 9);
  // What the file set counts as changed, so the next export writes it again.
  EXPECT_TRUE(got->IsModified());
  EXPECT_FALSE(back.At<CDefaultContainer>(2)->IsModified());
  const std::string again = (dir / "again.reg").string();
  ASSERT_EQ(back.ExportRegFile(again, kDefaultsUser), 0);
  // Byte equality covers section order, escapes and number forms at once. Had the import marked
  // the "Kept" group, its section would appear here and the texts would differ.
  EXPECT_EQ(readfile(again), text);
}

TEST(RegExport, AFailedWriteKeepsTheOldFileAndTellsTheUser) {
  const std::filesystem::path dir = scratch();
  // The sink is set for no particular tree, so it outlives this one and has to be taken out again
  // at the end of the test.
  SetDefaultsNoticeSink(notice);
  Outer tree;
  tree.SetModified(true);
  // Emptied right before the export, so the caption checked below can only come from this failure.
  gnotice.clear();
  // The folders "no" and "such" do not exist and the export does not create them, so the file
  // cannot be opened for writing.
  const std::string missing = (dir / "no" / "such" / "opts.reg").string();
  EXPECT_EQ(tree.ExportRegFile(missing, kDefaultsUser), kDefaultsWriteFailed);
  EXPECT_NE(DefaultsErrorText().find(missing), std::string::npos) << DefaultsErrorText();
  // notice() joins caption and text with a bar, so the prefix pins the caption and leaves the
  // wording of the text free.
  EXPECT_EQ(gnotice.rfind("警告|", 0), 0u) << gnotice;

  // A folder where the file should be: nothing half-written is left.
  std::filesystem::create_directories(dir / "taken.reg" / "x");
  // The "x" inside keeps the folder from being empty, so a finished temporary file cannot simply
  // take over the name. The temporary file must then be removed on the failure path too.
  EXPECT_EQ(tree.ExportRegFile((dir / "taken.reg").string(), kDefaultsUser), kDefaultsWriteFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp.taken.reg"));
  SetDefaultsNoticeSink(nullptr);
}

TEST(RegExport, TheUserSetLoadsTheUsersFileAndRemembersItsExport) {
  const std::filesystem::path dir = scratch();
  const std::string file = (dir / "sub" / "user options.reg").string();
  // The folder "sub" does not exist yet. Setting the path and asking for it back must leave it in
  // place, as the directory check below shows, because an export does not make folders.
  CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, file);
  std::string path;
  ASSERT_EQ(CDefaultContainer::GetDefaultsFilePath(path, kDefaultsUser), 0);
  EXPECT_EQ(path, file);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));

  CPlenorCADUserDefaults user(nullptr, "");
  // The die-fixing line gaps: a plain group of numbers below the user set.
  CDefaultContainer* group = user.At<CDefaultContainer>(29)->At<CDefaultContainer>(5);
  CCADDefault* value = group->At<CCADDefault>(1);
  ASSERT_TRUE(value->IsNumber());
  // Flipping the lowest bit changes the word whatever the factory value is, for example 0 to 1 or
  // 0x40000000 to 0x40000001. Comparing words later also avoids any rounding question.
  value->SetCurrentWord(value->CurrentWord() ^ 1u);
  const uint32_t word = value->CurrentWord();
  group->SetModified(true);
  ASSERT_EQ(user.ExportRegFile(file, kDefaultsUser), 0);
  EXPECT_EQ(user.ExportedPath(), file);

  // A new tree starts from factory values, so the changed word can only have come from the file.
  CPlenorCADUserDefaults fresh(nullptr, "");
  EXPECT_EQ(fresh.Load(kDefaultsUser), 0) << DefaultsErrorText();
  CDefaultContainer* read = fresh.At<CDefaultContainer>(29)->At<CDefaultContainer>(5);
  EXPECT_TRUE(read->IsModified());
  EXPECT_EQ(read->Find(value->GetName())->CurrentWord(), word);
  // The path is a static setting of the class and would otherwise point later tests at this
  // folder.
  CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, "");
}

}  // namespace

#include <map>
#include <memory>

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/classes.h"
#include "tests/defaults/groupclasses.h"
#include "defaults/catalogue/costing.h"
#include "defaults/catalogue/diepress.h"

namespace {

// The argument picks one image of a pair: 1 gives the first and 0 the second, which in the pairs
// checked here is the next number. -1 means that the group names no image.
TEST(TreeImages, ClassPairsAndGroupsStoredWithAParameterSet) {
  C3DViewMode view(nullptr, "");
  CCounterSheet sheet(nullptr, "");
  EXPECT_EQ(view.TreeImage(1), 35);
  EXPECT_EQ(view.TreeImage(0), 36);
  EXPECT_EQ(sheet.TreeImage(1), 35);
  EXPECT_EQ(sheet.TreeImage(0), 36);
  // Property groups, start-up tool groups and design groups each name theirs.
  for (const auto& [cls, on, off] : std::vector<std::tuple<const char*, int, int>>{
           {"CGeometryDefaults", 31, 32}, {"CHatchDefaults", 31, 32}, {"CHatchToolOpt", 35, 36},
           {"CStartupSnapOptions", 35, 36}, {"CStretchByLassoOpt", 35, 36}, {"CStartupDefaultPlottingStyle", 37, 38}}) {
    // The caller owns the group made from a class name. A null result means that no group is built
    // under that name, which the loop over TreeImageClasses relies on.
    std::unique_ptr<CDefaultContainer> g(MakeDefaultsGroup(cls));
    ASSERT_NE(g, nullptr) << cls;
    EXPECT_EQ(g->TreeImage(1), on) << cls;
    EXPECT_EQ(g->TreeImage(0), off) << cls;
  }
  // Every class of the table is one the catalogue builds (a misspelt name
  // would quietly show no image).
  std::map<std::string, int> rows;
  // Row classes are reached through their tables, so each table makes one row and the map records
  // the image under the row's class name.
  for (const char* table : {"C3DOutputsTable", "CBlkMachineParamSets", "CBlankingParamSets", "CManDefaultsParamSets", "CBridgingDefaultsTable", "CBridgeOnTeethDfltTable",
                            "CCalcExpTable", "CDesCustomToolbarsTable", "CDiePressParamSets", "CSingleDesignParamSets", "CSpecialRuleTable",
                            "CFormCatalogTable", "CGeometryToolCatalogTable", "CHatchCatalog", "CHoleCatalog",
                            "CTackBridgeTable", "CSubtypeCatalog", "CTLibFnctsTable"}) {
    std::unique_ptr<CDefaultContainer> t(MakeDefaultsGroup(table));
    // The checked cast also fails on a null pointer, so the static casts that follow are reached
    // only with a real table.
    ASSERT_NE(dynamic_cast<CTableDefaults*>(t.get()), nullptr) << table;
    CTableData* row = static_cast<CTableDefaults*>(t.get())->AddRow("row");
    // The row belongs to the table, which dies at the end of this pass, so the name and image are
    // copied out now.
    rows[row->ClassName()] = row->TreeImage(1);
  }
  for (const std::string& cls : TreeImageClasses()) {
    std::unique_ptr<CDefaultContainer> g(MakeDefaultsGroup(cls));
    if (g == nullptr) {
      // count is asked first because rows[cls] would insert a missing class with 0, and 0 differs
      // from -1 and would pass.
      EXPECT_TRUE(rows.count(cls) != 0 && rows[cls] != -1) << cls;
      continue;
    }
    EXPECT_NE(g->TreeImage(1), -1) << cls;
  }
  // A group naming no pair leaves the tree's own image.
  Outer plain;
  EXPECT_EQ(plain.TreeImage(1), -1);

  CDiePressParamSets sets(nullptr, "");
  CParameterSetTableData* row = static_cast<CParameterSetTableData*>(sets.AddRow("Press A"));
  EXPECT_EQ(row->TreeImage(1), 45);
  EXPECT_EQ(row->TreeImage(0), 46);
  // The held set is not in the row's child list but still belongs to it.
  CDefaultContainer* held = row->GetParameters();
  ASSERT_NE(held, nullptr);
  CDefaultContainer* set = nullptr;
  CDefaultContainer* data = nullptr;
  for (CDefault* child : held->Children()) {
    if (!child->IsGroup()) continue;
    CDefaultContainer* g = static_cast<CDefaultContainer*>(child);
    if (!g->IsInTable()) continue;
    // The conditional keeps the first match of each sort: once set or data is filled, later
    // members do not replace it.
    if (dynamic_cast<CDefaultSet*>(g) != nullptr) set = set ? set : g;
    else data = data ? data : g;
  }
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->TreeImage(1), 47);
  EXPECT_EQ(set->TreeImage(0), 48);
  // A group of values one level further down asks the same row.
  for (CDefault* child : set->Children())
    if (child->IsGroup() && dynamic_cast<CDefaultData*>(child) != nullptr) data = static_cast<CDefaultContainer*>(child);
  // The loop above leaves the last group of values below the set in data. If the set has none,
  // data still holds the one found directly in the held parameters, if there was one.
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->TreeImage(1), 49);
  EXPECT_EQ(data->TreeImage(0), 50);
  // The press, its reference point and its sheet edges are not members of
  // the row: they keep the tree's own pictures, while the press's sheet
  // group and its sheet size are members again.
  CPressDefaults* press = held->At<CPressDefaults>(4);
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->TreeImage(1), -1);
  ASSERT_NE(press->At<CReferencePt>(1), nullptr);
  EXPECT_EQ(press->At<CReferencePt>(1)->TreeImage(1), -1);
  CDiePressSheetDefaults* presssheet = press->At<CDiePressSheetDefaults>(3);
  ASSERT_NE(presssheet, nullptr);
  EXPECT_EQ(presssheet->TreeImage(1), 47);
  EXPECT_EQ(presssheet->At<CDefaultContainer>(0)->TreeImage(1), 49);
  EXPECT_EQ(presssheet->At<CDefaultContainer>(1)->TreeImage(1), -1);
}

// Blanking and manufacturing sets: the row, the sets and the groups of
// values of its parameter data each have their pair; the bleed group of a
// single design set shows its own.
TEST(TreeImages, BlankingAndManufacturingSetsAndTheBleedGroup) {
  for (const char* table : {"CBlankingParamSets", "CManDefaultsParamSets"}) {
    std::unique_ptr<CDefaultContainer> t(MakeDefaultsGroup(table));
    ASSERT_NE(t, nullptr) << table;
    auto* row = static_cast<CParameterSetTableData*>(static_cast<CTableDefaults*>(t.get())->AddRow("Set"));
    ASSERT_NE(row, nullptr) << table;
    EXPECT_EQ(row->TreeImage(1), 63) << table;
    EXPECT_EQ(row->TreeImage(0), 64) << table;
    CDefaultContainer* set = nullptr;
    CDefaultContainer* data = nullptr;
    // A vector used as a stack: the last group pushed is opened first, so the search goes down
    // through the levels without recursion.
    std::vector<CDefaultContainer*> open{row->GetParameters()};
    while (!open.empty() && (set == nullptr || data == nullptr)) {
      CDefaultContainer* g = open.back();
      open.pop_back();
      for (CDefault* child : g->Children()) {
        if (!child->IsGroup()) continue;
        auto* c = static_cast<CDefaultContainer*>(child);
        // Pushed before the membership test, because a group that is not a member can still have
        // members below it, as the press and its sheet group show.
        open.push_back(c);
        if (!c->IsInTable()) continue;
        if (dynamic_cast<CDefaultSet*>(c) != nullptr) set = set ? set : c;
        else data = data ? data : c;
      }
    }
    ASSERT_NE(set, nullptr) << table;
    ASSERT_NE(data, nullptr) << table;
    EXPECT_EQ(set->TreeImage(1), 65) << table;
    EXPECT_EQ(set->TreeImage(0), 66) << table;
    // Which group is found depends on the order of the tree, so the message names its class.
    EXPECT_EQ(data->TreeImage(1), 67) << table << " " << data->ClassName();
    EXPECT_EQ(data->TreeImage(0), 68) << table << " " << data->ClassName();
  }
  std::unique_ptr<CDefaultContainer> bleed(MakeDefaultsGroup("CBleedVarnishDefaults"));
  ASSERT_NE(bleed, nullptr);
  EXPECT_EQ(bleed->TreeImage(1), 31);
  EXPECT_EQ(bleed->TreeImage(0), 32);
}

}  // namespace
