// Options files read into groups: settings exports and the short form in
// both of its section namings, with damaged and foreign content.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/classes.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/frontwaste.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"
#include "platform/base/registry.h"

namespace {

// The folder carries the process id, so two runs at once do not overwrite each other's files; a
// second call with the same name replaces the text.
std::string writefile(const std::string& name, const std::string& text) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qb_importfile_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  // Binary mode keeps each \r\n exactly as the test spells it. The stream is a temporary, so the
  // file is closed before the path goes back to the caller.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A group whose hook leaves two traces: a count of its calls, and 99 in a value that is built as
// 1. Read from a section without lines, the 99 can only come from the hook.
class BeforeParseCounts : public CDefaultData {
 public:
  BeforeParseCounts() : CDefaultData(nullptr, "Counted", "") { qbdef::addint(this, "Value", 1); }
  const char* ClassName() const override { return "BeforeParseCounts"; }
  void BeforeParse() override {
    ++calls;
    SetNumber("Value", 99);
  }
  int calls = 0;
};

TEST(ImportFile, ShortFormRoundTripsThroughTheExport) {
  // The registered key paths are reached through static calls, not through a group, so they
  // outlive the groups of one test. Clearing them first drops what an earlier test registered, and
  // the clearing at the end does the same for later ones.
  CDefaultContainer::ClearRegisteredKeyPaths();
  CPlenorCADDefaults root(nullptr, "");
  CDefaultContainer::RegisterKeyPaths(&root);
  // The flag picks the export form and also the file name. Each pass builds new groups, so nothing
  // read in the first pass can satisfy the second.
  for (const bool parameters : {false, true}) {
    CHatchDefaults hatch(nullptr, "");
    hatch.SetNumber("AngleLine", 47.25);
    // Backslash, newline and bar are characters the form uses itself: a newline ends an entry and
    // a bar parts the items of a list. The text comes back whole only if writer and reader agree
    // on how to escape them.
    hatch.SetText("Name", "Line\\one\nline|two");
    // A value in a nested group checks that the export covers child groups too and that the reader
    // finds its way back to the same child, here by position 28.
    hatch.At<CLayerPlacementOptions>(28)->SetNumber("Class", 8);
    COpenDlgPosInfo positions(nullptr, "");
    // The empty file is only a way to get a path in the test folder; the export then fills it.
    const std::string file = writefile(parameters ? "hatch.par" : "hatch.def", "");
    ASSERT_EQ(hatch.ExportFile(file, parameters), 0);

    CHatchDefaults back(nullptr, "");
    ASSERT_EQ(back.ImportFile(file), 0) << DefaultsErrorText();
    EXPECT_FLOAT_EQ(back.GetFloat("AngleLine"), 47.25f);
    EXPECT_EQ(back.GetText("Name"), "Line\\one\nline|two");
    EXPECT_EQ(back.At<CLayerPlacementOptions>(28)->GetInt("Class"), 8);
  }
  CDefaultContainer::ClearRegisteredKeyPaths();
}

TEST(ImportFile, ListsRowsAndTheHookBeforeASection) {
  CLibFnctsTable table(nullptr, "");
  // The table starts without a row being added by hand. The last part of the section name, Trim,
  // is the row's name, so reading the section has to make the row before its values can be set.
  const std::string rows = writefile("rows.par",
                                     "PARAMETERS\n[Library Functions Catalog\\Trim]\nCmdFile=trim.cmd\n"
                                     "TrueLibFnction=0\n");
  ASSERT_EQ(table.ImportFile(rows), 0) << DefaultsErrorText();
  ASSERT_NE(table.FindRow("Trim"), nullptr);
  EXPECT_EQ(table.FindRow("Trim")->GetText("CmdFile"), "trim.cmd");

  COpenDlgPosInfo positions(nullptr, "");
  // In the file the value is 10|20\|5| since C++ halves the backslashes. A plain bar parts two
  // items, a bar after a backslash belongs to its item, and the closing bar opens a last, empty
  // one: three items in all.
  const std::string lists = writefile("lists.par", "PARAMETERS\n[OpenDlgPosInfo]\nOpenDlgPos=10|20\\|5|\n");
  ASSERT_EQ(positions.ImportFile(lists), 0);
  EXPECT_EQ(positions.GetList("OpenDlgPos"), (std::vector<std::string>{"10", "20|5", ""}));

  BeforeParseCounts counted;
  const std::string hook = writefile("hook.par", "PARAMETERS\n[Counted]\n");
  ASSERT_EQ(counted.ImportFile(hook), 0);
  EXPECT_EQ(counted.calls, 1);
  EXPECT_EQ(counted.GetInt("Value"), 99);
}

TEST(ImportFile, SettingsExportsReadByKey) {
  CFrontWasteSepManDefaults separator(nullptr, "");
  // A fractional value stands in a settings export as the bits of a 32-bit float: 40400000 has
  // exponent 1 and mantissa 1.5, so it reads as 3.0. A whole number is a plain dword, and Type
  // shows that a number held as text is read too.
  const std::string file = writefile("separator.reg",
                                     "REGEDIT4\r\n\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx\\Front Waste Separator\\Offsets]\r\n"
                                     "\"FollowOffset\"=dword:40400000\r\n"
                                     "\"UseMountingBar\"=dword:00000000\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx\\Front Waste Separator\\Wood corners]\r\n"
                                     "\"Type\"=\"2\"\r\n");
  ASSERT_EQ(separator.ImportFile(file), 0) << DefaultsErrorText();
  auto* offsets = separator.At<CFwsOffsetDefaults>(0);
  EXPECT_FLOAT_EQ(offsets->GetFloat("FollowOffset"), 3.0f);
  EXPECT_EQ(offsets->GetInt("UseMountingBar"), 0);
  EXPECT_EQ(separator.At<CWoodCorners>(1)->GetInt("Type"), 2);
}

TEST(ImportFile, DamagedAndForeignContentKeepsValues) {
  struct filecase {
    const char* name;
    std::string text;
    int status;  // 0 read, else refused or partly read
  };
  // Far longer than the 32767 characters that the check below allows a text value. The length
  // alone is no error: the expected status is 0 and the line after it must still be read.
  const std::string longtext(100000, 'x');
  // Taken from a group of the class itself, so the settings case names the section the reader
  // looks for even if the key changes.
  const std::string key = CHatchDefaults(nullptr, "").RegistryKey();
  // Status 3 means damaged lines were passed over and the rest was still read, as AngleLine=12
  // after a bad line shows. Status 2 means the first line is of no known form, so nothing is
  // taken. Unknown sections and values alone give 0.
  const filecase cases[] = {
      {"unknown.par", "PARAMETERS\n[No such group]\nWidth=1\n[Hatch]\nNoSuchValue=3\nAngleLine=12\n", 0},
      {"badline.par", "PARAMETERS\n[Hatch]\nthis line has no sign\nAngleLine=12\nWidth=abc\nCrossHatch=7\n", 3},
      {"badsection.par", "PARAMETERS\n[Hatch\nAngleLine=80\n[Hatch]\nAngleLine=12\n", 3},
      {"long.par", "PARAMETERS\n[Hatch]\nName=" + longtext + "\nAngleLine=12\n", 0},
      {"badreg.reg", "REGEDIT4\n[HKEY_CURRENT_USER\\" + key + "]\n\"AngleLine\"=dword:zz\n"
                     "\"Width\"=\"abc\"\n\"Name\"=hex(7):41,\\\n", 3},
      {"other.txt", "Some other file\n[Hatch]\nAngleLine=80\n", 2},
      {"empty.txt", "", 2},
  };
  for (const filecase& c : cases) {
    CHatchDefaults hatch(nullptr, "");
    const int status = hatch.ImportFile(writefile(c.name, c.text));
    EXPECT_EQ(status, c.status) << c.name;
    // A status other than 0 must come with a message, for partly read files as well as refused
    // ones.
    if (status != 0) {
      EXPECT_FALSE(DefaultsErrorText().empty()) << c.name;
    }
    // Width and CrossHatch keep the values they were built with in each case: abc is no number,
    // and CrossHatch=7 is not taken over either.
    EXPECT_FLOAT_EQ(hatch.GetFloat("Width"), 3.175f) << c.name;
    EXPECT_EQ(hatch.GetInt("CrossHatch"), 0) << c.name;
    // A refused file sets nothing, and the settings case holds no readable AngleLine (zz is not
    // hexadecimal). In the other cases a good AngleLine=12 follows the damage and must arrive.
    if (c.status != 2 && std::string(c.name) != "badreg.reg") {
      EXPECT_FLOAT_EQ(hatch.GetFloat("AngleLine"), 12.0f) << c.name;
    }
    EXPECT_LE(hatch.GetText("Name").size(), 32767u) << c.name;
  }
  CHatchDefaults hatch(nullptr, "");
  EXPECT_NE(hatch.ImportFile("/nonexistent/folder/file.par"), 0);
}

// Id 0 answers the very group that is asked. An id that it does not hold gives null, so a caller
// has to test the result before using it.
TEST(ImportFile, FindByIdAnswersTheGroupOrNone) {
  CPropertyDefaults properties(nullptr, "");
  EXPECT_EQ(properties.FindById(0), &properties);
  EXPECT_EQ(properties.FindById(7), nullptr);
}

}  // namespace

namespace {

class WithPassword : public CDefaultData {
 public:
  WithPassword() : CDefaultData(nullptr, "Password test", "") {
    qbdef::addtext(this, "User", "");
    qbdef::addpassword(this, "Password");
  }
  const char* ClassName() const override { return "WithPassword"; }
};

TEST(Passwords, StoredAndExportedOnlyProtected) {
  // The store outlives the process, so what an earlier run left under this key has to go before
  // the test saves its own.
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Password test");
  WithPassword group;
  group.SetText("Password", "s3cret pass");
  ASSERT_EQ(group.Save(kDefaultsUser), 0) << DefaultsErrorText();
  std::string stored;
  // Reads the raw string past the group, since the group's own getter gives the password in plain
  // form.
  ASSERT_TRUE(qb::regGetString(qb::RegRoot::CurrentUser, group.RegistryKey(), "Password", stored));
  // A search that may only match at position 0 is a test for the prefix, which marks a sealed
  // value.
  EXPECT_EQ(stored.rfind("enc1:", 0), 0u);
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  const std::filesystem::path key =
      std::filesystem::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path() / "defaults.key";
  // The comparison is exact: with a read bit for the group or for others the test fails, just as
  // it does when the owner lacks one.
  EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A new group knows nothing but the store, so the right password here shows that the sealed form
  // can be opened again.
  WithPassword back;
  ASSERT_EQ(back.Load(kDefaultsUser), 0);
  EXPECT_EQ(back.GetText("Password"), "s3cret pass");

  const std::string file = writefile("password.par", "");
  ASSERT_EQ(group.ExportFile(file, true), 0);
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  WithPassword imported;
  ASSERT_EQ(imported.ImportFile(file), 0);
  EXPECT_EQ(imported.GetText("Password"), "s3cret pass");

  // Plain text of an older store still reads; a damaged sealed one is empty.
  for (const auto& [held, read] : std::vector<std::pair<std::string, std::string>>{
           {"plain old", "plain old"}, {"enc1:AAAA", ""}, {"enc1:not base64!", ""},
           {stored.substr(0, stored.size() - 4) + "AAA=", ""}}) {
    // Written straight to the store, because saving through the group would seal the text first.
    ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser, group.RegistryKey(), "Password", held));
    WithPassword again;
    // The status is left out on purpose of the check: what counts is that a value which cannot be
    // opened reads as empty and not as its sealed text.
    again.Load(kDefaultsUser);
    EXPECT_EQ(again.GetText("Password"), read) << held;
  }
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Password test");
}

}  // namespace
