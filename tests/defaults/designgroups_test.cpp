// Dimension, detail and database record groups: texts cut to their record
// fields, readers' positions, each person with a company of its own; the
// digitizer parameter file's export and import.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/digitizer.h"

namespace {

// Record fields have a fixed size, so ToRecord shortens long texts and FromRecord can only give
// back the shortened form. The two texts cover a plain cut and a cut that meets a double-byte
// character.
TEST(DesignGroups, DimensionStyleTextsAreCutToTheRecord) {
  CDimensionDefaults dims(nullptr, "");
  ASSERT_EQ(dims.Count(), 22u);
  // EXPECT_EQ compares exactly, so the expected value repeats the arithmetic: 0.254f is widened to
  // double, multiplied by 20 and rounded to float once.
  EXPECT_EQ(dims.At<CCADDefault>(2)->GetFloat(), static_cast<float>(static_cast<double>(0.254f) * 20.0));
  dims.At<CCADDefault>(0)->SetText(std::string(60, 'F'));
  // A double-byte character across the limit is left out whole.
  dims.At<CCADDefault>(1)->SetText(std::string(19, 'w') + "\xb5\xc4");
  DimensionStyleRecord record;
  // Filling the record with non-zero bytes first means that a text copied without its terminator
  // would run on into 0x7f bytes and fail the comparisons below.
  std::memset(static_cast<void*>(&record), 0x7f, sizeof record);
  dims.ToRecord(&record);
  EXPECT_EQ(std::string(record.fontname), std::string(51, 'F'));
  // The text is 19 + 2 = 21 bytes long. Keeping one byte of the pair would leave half a character,
  // so neither byte is copied and 19 remain.
  EXPECT_EQ(std::string(record.fontfile), std::string(19, 'w'));
  EXPECT_EQ(record.format, 'F');
  // The line width, not the text size: a new user's dimensions are drawn
  // with thin lines.
  EXPECT_FLOAT_EQ(record.width, 0.508f);
  // With a width of 0.508 this holds when the text size is above 2.54, so a mix-up of the two
  // fields would show.
  EXPECT_LT(record.width, record.size / 5.0f);
  CDimensionDefaults back(nullptr, "");
  back.FromRecord(record);
  EXPECT_EQ(back.At<CCADDefault>(0)->GetText(), std::string(51, 'F'));
  EXPECT_EQ(back.At<CCADDefault>(4)->GetInt(), 70);

  CDimensionFormatDefaults format(nullptr, "");
  EXPECT_EQ(format.At<CCADDefault>(7)->GetName(), "ConsistentDim");
  EXPECT_EQ(format.At<CCADDefault>(8)->GetName(), "WarningRoundDim");
  EXPECT_EQ(CDimensionDefaults(nullptr, "Mine").GetKeyName(), "Mine");
}

// The application's record works both ways here: a new group takes its values from it, and
// WriteAppSettings puts the group's values back.
TEST(DesignGroups, DetailTextIsCutWhenHandedToTheApplication) {
  DetailSettingsRecord app;
  app.shape = 7;
  std::strcpy(app.text, "Bubble");
  // This has to come before the group is constructed, because the constructor is what picks up
  // "Bubble" and 7.
  SetAppDetailSettings(&app);
  CDetailDefaults detail(nullptr, "");
  EXPECT_EQ(detail.At<CCADDefault>(0)->GetText(), "Bubble");
  EXPECT_EQ(detail.At<CCADDefault>(1)->GetInt(), 7);
  // The application's text replaces the current value, while the factory text stays what it was.
  EXPECT_EQ(detail.At<CCADDefault>(0)->GetFactoryText(), "Detail");
  detail.At<CCADDefault>(0)->SetText(std::string(300, 'x'));
  detail.At<CCADDefault>(2)->SetInt(5);
  detail.WriteAppSettings();
  EXPECT_EQ(std::strlen(app.text), 199u);
  // The value 5 reaches the record as 1, so the field holds a plain yes or no.
  EXPECT_EQ(app.usetext, 1);
  // The record is a local variable, so its address is withdrawn before it goes out of scope.
  SetAppDetailSettings(nullptr);

  CDesShortcutTable shortcuts(nullptr, "Other");
  // The name passed in is ignored; this table keeps its fixed key.
  EXPECT_EQ(shortcuts.GetKeyName(), "Design Shortcuts");
  EXPECT_TRUE(shortcuts.IsLoaded() && shortcuts.IsModified());
  EXPECT_EQ(shortcuts.Count(), 0u);
  CDesignChecks checks(nullptr, "");
  checks.AddPropertyPages(nullptr, false);
  EXPECT_EQ(checks.At<CLengthDefault>(0)->DisplayAsLength(), 0);
  EXPECT_EQ(checks.At<CCADDefault>(5)->GetName(), "DlgPoxY");
}

// Designer and salesperson both hold a person whose fourth child is a company. A company shared
// between them would show "Acme" on both sides.
TEST(DesignGroups, EachPersonOwnsItsCompany) {
  CDefaultDBDesigner designer(nullptr, "");
  CDefaultDBSalesperson sales(nullptr, "");
  ASSERT_EQ(designer.Count(), 1u);
  CDefaultContainer* person = designer.At<CDefaultContainer>(0);
  ASSERT_EQ(person->Count(), 4u);
  CDefaultContainer* company = person->At<CDefaultContainer>(3);
  ASSERT_NE(company, nullptr);
  ASSERT_EQ(company->Count(), 9u);
  for (size_t k = 0; k < 9; ++k) EXPECT_EQ(company->At<CCADDefault>(k)->GetText(), "");
  company->SetText("Name", "Acme");
  EXPECT_EQ(sales.At<CDefaultContainer>(0)->At<CDefaultContainer>(3)->GetText("Name"), "");
}

// Only builds a path and creates nothing. The same name gives the same path again, so tests
// writing different files need different names.
std::string tempfile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("qbdigitizer-") + name)).string();
}

TEST(Digitizer, ParameterFileRoundTripAndDamagedLines) {
  CDigitizerFileTable table(nullptr, "");
  CParameterSetTableData* row = static_cast<CParameterSetTableData*>(table.AddRow("Tablet"));
  ASSERT_EQ(row->Count(), 1u);
  EXPECT_EQ(row->GetFileExtension(), ".DTUNE");
  CDigitizerFileData* set = dynamic_cast<CDigitizerFileData*>(row->GetParameters());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(CDigitizerFileData(nullptr, "Other").GetKeyName(), "Parameters");
  CDigitizerFile* settings = set->At<CDigitizerFile>(0);
  // 37 values, of which one is the command list. That gives the 36 single lines counted below,
  // plus one line for each list entry.
  ASSERT_EQ(settings->Count(), 37u);
  settings->SetText("DeviceName", "COM 2");
  settings->SetNumber("XScale", 2540.5);
  settings->SetList("DigitizerCommandMapList", {"1 LINE", "2 ARC"});

  const std::string path = tempfile("a.DTUNE");
  ASSERT_EQ(set->Export(path), 0);
  std::ifstream in(path);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 36 + 2);  // one per value, a list one per entry

  CDigitizerFileData copy(nullptr, "");
  // The entry "old" shows that an import replaces the list instead of adding to it.
  copy.At<CDigitizerFile>(0)->SetList("DigitizerCommandMapList", {"old"});
  ASSERT_EQ(copy.Import(path), 0);
  EXPECT_TRUE(copy.IsLoaded());
  CDigitizerFile* got = copy.At<CDigitizerFile>(0);
  EXPECT_EQ(got->GetText("DeviceName"), "COM 2");
  EXPECT_FLOAT_EQ(got->GetFloat("XScale"), 2540.5f);
  EXPECT_EQ(got->GetList("DigitizerCommandMapList"), (std::vector<std::string>{"1 LINE", "2 ARC"}));

  // Comments, blank lines, unknown names and unreadable numbers are
  // skipped, the values keeping what they held.
  got->SetNumber("XSize", 9);
  // "many" is not a number, so XSize stays 9, and the carriage return after 8 does not spoil
  // YSize.
  copy.ImportText("! note\n\nXSize many\nNoSuchValue 4\nYSize 8\r\n");
  EXPECT_EQ(got->GetInt("XSize"), 9);
  EXPECT_EQ(got->GetInt("YSize"), 8);
  // A list is emptied by an import that has no line for it, unlike a single value, which keeps
  // what it held.
  EXPECT_TRUE(got->GetList("DigitizerCommandMapList").empty());

  // A failed import also takes back the loaded mark that the earlier import had set.
  EXPECT_EQ(copy.Import(tempfile("missing.DTUNE")), kDefaultsReadFailed);
  EXPECT_FALSE(copy.IsLoaded());
  // Export does not create missing folders; it reports the failure.
  EXPECT_EQ(set->Export(tempfile("no/such/folder/x.DTUNE")), kDefaultsWriteFailed);
  std::filesystem::remove(path);
}

// A row reads the file it names in the digitizer's own form, and the set's
// options-file export writes that form too.
TEST(Digitizer, RowLoadsItsFileInTheDigitizerForm) {
  const std::string path = tempfile("row.DTUNE");
  { std::ofstream(path) << "! tablet\nDeviceName COM 3\nXSize 7\nDigitizerCommandMapList 5 CIRCLE\n"; }
  CDigitizerFileTable table(nullptr, "");
  auto* row = static_cast<CParameterSetTableData*>(table.AddRow("Tablet"));
  // The path must be set before Load, which finds the file to read through it.
  row->SetText("PathName", path);
  row->SetLoaded(true);
  ASSERT_EQ(row->Load(kDefaultsParameterFile), 0);
  CDigitizerFile* got = row->GetParameters()->At<CDigitizerFile>(0);
  EXPECT_EQ(got->GetText("DeviceName"), "COM 3");
  EXPECT_EQ(got->GetInt("XSize"), 7);
  // The rest of the line after the name is one entry, blank included.
  EXPECT_EQ(got->GetList("DigitizerCommandMapList"), (std::vector<std::string>{"5 CIRCLE"}));

  const std::string out = tempfile("out.DTUNE");
  ASSERT_EQ(row->GetParameters()->ExportFile(out, true), 0);
  std::ifstream in(out);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "DeviceName COM 3");
  std::filesystem::remove(path);
  std::filesystem::remove(out);
}

}  // namespace
