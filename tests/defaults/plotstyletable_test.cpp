// The plotting style table: its style files written and read back, damaged
// and foreign files refused, and the system and user parts with the
// current name.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/defaults.h"

namespace {

// The process id keeps runs at the same time apart. Removing the folder first matters because
// every test of one process gets the same path and must not see the files of the test before it.
std::filesystem::path scratch() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qb_plotstyletable_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Binary mode keeps the line ends exactly as given, and the temporary stream closes at the end of
// the statement, so the file is complete before a table reads it.
void writefile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so callers must check for expected content.
std::string readfile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both options files (and so both style files) in a scratch folder.
class PlotStyleFiles : public ::testing::Test {
 protected:
  // The reset comes last, once the paths and the stored name are in place, so that the table a
  // test fetches next is built from the scratch folder and not from an earlier state.
  void SetUp() override {
    dir_ = scratch();
    std::filesystem::create_directories(dir_ / "sys");
    std::filesystem::create_directories(dir_ / "user");
    CDefaultContainer::SetDefaultsFilePath(kDefaultsSystem, (dir_ / "sys" / "options.reg").string());
    CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, (dir_ / "user" / "options.reg").string());
    // The start-up style name lives in the settings store, which outlives
    // the scratch folder: start from none and put back what was there.
    CStartupDefaultPlottingStyle startup;
    // When the load fails, stored_ stays empty, and an empty name is what TearDown then writes
    // back.
    if (startup.Load(kDefaultsSystemThenUser, true) == 0) stored_ = startup.GetText("Name");
    // If this fails, gtest skips the test body but still runs TearDown, so the earlier name is
    // written back either way.
    ASSERT_TRUE(StoreCurrentStyleName("")) << "the settings store does not take the start-up style name";
    ResetPlottingStyleTable();
  }
  void TearDown() override {
    StoreCurrentStyleName(stored_);
    ResetPlottingStyleTable();
    CDefaultContainer::SetDefaultsFilePath(kDefaultsSystem, "");
    CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, "");
  }
  std::filesystem::path dir_;
  std::string stored_;
};

// A '#' line opens a group and '_' closes the innermost open one, so the last three close
// LineType7, Thin and the table. NumAdvanced is hexadecimal (a is 10), while LineAttr holds
// decimal pen, width, style and tool numbers: 26 18 70 4 gives pen 26, width 18, tool 4. LineType1
// has no LineTypeID line yet reads back as 1.
const char* const kOneStyle =
    "DEFAULTS\nPlotting Style Catalog\n\n#Thin\nIsOutputOnly=0\nIsAdvanced=1\nNumAdvanced=a\n\n"
    "#LineType1\nLineSel=Cut\nLineAttr=3 2 10 0\n\n_\n"
    "#LineType7\nLineTypeID=7\nLineAttr=26 18 70 4\n\n_\n_\n_\n";

TEST(PlotStyleFile, WrittenTextReadsBackTheSameStyles) {
  CPlottingStyleTable part;
  ASSERT_TRUE(ReadStyleFileText(kOneStyle, &part));
  ASSERT_EQ(part.Count(), 1u);
  CDefaultContainer* row = part.At<CDefaultContainer>(0);
  EXPECT_EQ(row->GetKeyName(), "Thin");
  EXPECT_EQ(row->GetInt("NumAdvanced"), 10);
  EXPECT_TRUE(row->GetBool("IsAdvanced"));
  // The row's first three children are its plain values, so the line types start at index 3, in
  // file order.
  auto* cut = row->At<CPlottingStyleLineType>(3);
  auto* seven = row->At<CPlottingStyleLineType>(4);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(cut->GetInt("LineTypeID"), 1);
  EXPECT_EQ(cut->GetText("LineSel"), "Cut");
  EXPECT_EQ(cut->GetInt("PenNum"), 3);
  EXPECT_EQ(cut->GetInt("StyleNum"), 10);
  EXPECT_EQ(seven->GetInt("PenWidth"), 18);
  EXPECT_EQ(seven->GetInt("ToolNum"), 4);
  // The writer's text is the reader's input, line for line.
  EXPECT_EQ(WriteStyleFileText(&part), kOneStyle);
}

TEST(PlotStyleFile, DamagedOrForeignTextsLeaveThePartEmpty) {
  const std::string good = kOneStyle;
  // Each text breaks one rule of the format. "no end" cuts the last "_\n", which leaves the table
  // open; "huge hex" has ten digits where 32 bits hold eight; "short pen text" gives two of the
  // four numbers.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"settings export", "REGEDIT4\n[HKEY_PLENOR_CAD\\Defaults]\n"},
      {"another table", "DEFAULTS\nBoards\n\n_\n"},
      {"no end", good.substr(0, good.size() - 2)},
      {"text after the end", good + "#More\n"},
      {"letters for a flag", "DEFAULTS\nPlotting Style Catalog\n#A\nIsAdvanced=zz\n_\n_\n"},
      {"huge hex", "DEFAULTS\nPlotting Style Catalog\n#A\nNumAdvanced=123456789a\n_\n_\n"},
      {"short pen text", "DEFAULTS\nPlotting Style Catalog\n#A\n#LineType1\nLineAttr=1 2\n_\n_\n_\n"},
      {"missing pen text", "DEFAULTS\nPlotting Style Catalog\n#A\n#LineType1\nLineSel=Cut\n_\n_\n_\n"},
      {"group not a line type", "DEFAULTS\nPlotting Style Catalog\n#A\n#Other\nLineAttr=1 2 3 4\n_\n_\n_\n"},
      {"unknown value", "DEFAULTS\nPlotting Style Catalog\n#A\nColour=3\n_\n_\n"},
      {"value outside a style", "DEFAULTS\nPlotting Style Catalog\nIsAdvanced=1\n_\n"},
  };
  for (const auto& c : cases) {
    CPlottingStyleTable part;
    // The row put in beforehand shows that a refused text clears the part, rather than leaving old
    // rows or half-read ones behind.
    part.AddRow("Left over");
    EXPECT_FALSE(ReadStyleFileText(c.text, &part)) << c.what;
    EXPECT_EQ(part.Count(), 0u) << c.what;
  }
  // Line ends of either kind read alike.
  std::string crlf;
  for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  CPlottingStyleTable part;
  EXPECT_TRUE(ReadStyleFileText(crlf, &part));
  EXPECT_EQ(part.Count(), 1u);
}

// With neither style file present, the table supplies one built-in system style and no user style,
// and that style is current because the stored name was emptied in SetUp.
TEST_F(PlotStyleFiles, NoFilesGiveTheFactoryStyleAsCurrent) {
  CPlottingStyleTable* table = GetPlottingStyleTable();
  ASSERT_EQ(table->GetSystemStyleCount(), 1u);
  EXPECT_EQ(table->GetStyleName(table->GetSystemStyle(0)), "Quorbyx Default");
  EXPECT_EQ(table->GetUserStyleCount(), 0u);
  EXPECT_EQ(table->GetCurrentStyleName(), "Quorbyx Default");
  // Indexes are checked: with no user styles 0 is already out of range, and with one system style
  // 1 is.
  EXPECT_THROW(table->GetUserStyle(0), std::out_of_range);
  EXPECT_THROW(table->GetSystemStyle(1), std::out_of_range);
  // The factory row lists a line type for every known rule type.
  EXPECT_GT(table->GetSystemStyle(0)->Count(), 3u);
}

TEST_F(PlotStyleFiles, DamagedSystemFileKeepsTheFactoryStyle) {
  // The line "bad" has no '=' and neither group is closed. Style X must not show up even in part;
  // the built-in style stays in its place.
  writefile(dir_ / "sys" / "Quorbyx Default Plotting Style.pst", "DEFAULTS\nPlotting Style Catalog\n#X\nbad\n");
  CPlottingStyleTable* table = GetPlottingStyleTable();
  ASSERT_EQ(table->GetSystemStyleCount(), 1u);
  EXPECT_EQ(table->GetStyleName(table->GetSystemStyle(0)), "Quorbyx Default");
}

TEST_F(PlotStyleFiles, UserStylesAreSavedFoundAndRemoved) {
  // A readable system file replaces the built-in style instead of adding to it, so the count stays
  // 1 and the only system style is Thin.
  writefile(dir_ / "sys" / "Quorbyx Default Plotting Style.pst", kOneStyle);
  CPlottingStyleTable* table = GetPlottingStyleTable();
  ASSERT_EQ(table->GetSystemStyleCount(), 1u);
  CTableData* mine = table->AddUserStyle("Mine", true);
  table->AddUserStyle("Thin", true);
  // A system style wins over a user style of the same name; names match
  // exactly.
  EXPECT_EQ(table->FindStyle("Thin"), table->GetSystemStyle(0));
  EXPECT_EQ(table->FindStyle("Mine"), mine);
  EXPECT_EQ(table->FindStyle("mine"), nullptr);
  table->SetCurrentStyle("Mine");
  ASSERT_TRUE(table->SaveUserStyles());
  const std::string text = readfile(dir_ / "user" / "Quorbyx User Plotting Style.pst");
  EXPECT_NE(text.find("#Mine\n"), std::string::npos);

  // The reset makes the next fetch build the table from the files, so table is assigned again and
  // mine must not be used past this point.
  ResetPlottingStyleTable();
  table = GetPlottingStyleTable();
  // Both user styles come back, including Thin, although the system style of that name hides it
  // from FindStyle.
  ASSERT_EQ(table->GetUserStyleCount(), 2u);
  EXPECT_EQ(table->GetCurrentStyleName(), "Mine");
  table->RemoveStyle(table->FindStyle("Mine"));
  EXPECT_EQ(table->GetUserStyleCount(), 1u);
  // The caller owns the merged copy. It keeps both styles named Thin, one system and one user,
  // hence 2 rows. The system one comes first: pen 26 at child 4 is the LineType7 of kOneStyle.
  std::unique_ptr<CPlottingStyleTable> merged(table->MakeMergedCopy());
  ASSERT_EQ(merged->Count(), 2u);
  EXPECT_EQ(merged->Child(0)->GetKeyName(), "Thin");
  EXPECT_EQ(merged->At<CDefaultContainer>(0)->At<CPlottingStyleLineType>(4)->GetInt("PenNum"), 26);
}

}  // namespace
