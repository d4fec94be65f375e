/*
 * Drives the file-backed registry store through the qb::reg functions and checks it from two
 * sides: what the calls answer, and what stands in the files. CurrentUser is kept in user.reg and
 * LocalMachine in system.reg, both in the folder that QUORBYX_REGISTRY_DIR names while it is set.
 * The fixture points that variable at a temporary folder, so the order is set the variable,
 * reload, run, restore, reload. Calls to regReload between a write and a read make the answer come
 * from the file instead of memory. Later tests plant damaged, unreadable or foreign files and
 * check that a rewrite loses nothing.
 */
#include "platform/base/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qb::RegRoot;
using qb::RegType;
using qb::RegValue;

// Stays a plain pointer, so a subkey path needs a std::string on one side of the plus, as in kKey
// + std::string("\\A").
const char* const kKey = "Software\\Plenor\\Quorbyx";

// Every test gets its own empty registry folder.
class Registry : public ::testing::Test {
 protected:
  // The reload comes last, once the variable names the new empty folder, so that nothing loaded
  // for an earlier test answers in this one.
  void SetUp() override {
    // The text is copied at once because the setenv below may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv("QUORBYX_REGISTRY_DIR")) saved_ = old, hadsaved_ = true;
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/qbregXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("QUORBYX_REGISTRY_DIR", dir_.c_str(), 1);
    qb::regReload();
  }
  void TearDown() override {
    if (hadsaved_)
      ::setenv("QUORBYX_REGISTRY_DIR", saved_.c_str(), 1);
    else
      ::unsetenv("QUORBYX_REGISTRY_DIR");
    // Reloaded after the variable is back, so that values of this test's folder do not linger in
    // the process.
    qb::regReload();
    fs::remove_all(dir_);
  }
  // Binary mode keeps line ends as they are stored, which the exact text comparisons need. A file
  // that cannot be opened reads as an empty string.
  std::string readfile(const char* name) const {
    std::ifstream f(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Goes behind the store's back. Use it before the store first reads that file, or call regReload
  // afterwards, as ChangeCountMovesWithEveryChange does. The temporary stream closes at the end of
  // the statement, so the text is on disk on return.
  void writefile(const char* name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  fs::path dir_;
  std::string saved_;
  // Tells a variable that was unset from one set to an empty text; TearDown unsets it or puts it
  // back accordingly.
  bool hadsaved_ = false;
};

RegValue sz(const std::string& s) {
  RegValue v;
  v.type = RegType::Sz;
  v.text = s;
  return v;
}

// Compares the one field that the type selects, since the other fields carry no meaning for that
// type. None has no data, so equal types are enough.
void expectsame(const RegValue& a, const RegValue& b) {
  EXPECT_EQ(a.type, b.type);
  switch (a.type) {
    case RegType::Sz: EXPECT_EQ(a.text, b.text); break;
    case RegType::Dword: EXPECT_EQ(a.dword, b.dword); break;
    case RegType::Binary: EXPECT_EQ(a.binary, b.binary); break;
    case RegType::MultiSz: EXPECT_EQ(a.multi, b.multi); break;
    case RegType::None: break;
  }
}

TEST_F(Registry, EveryValueTypeSurvivesAReload) {
  std::vector<std::pair<std::string, RegValue>> values;
  // Holds a backslash, quotes and bytes above 0x7F: the first two must be escaped in the file, the
  // last must pass through untouched.
  values.emplace_back("Text", sz("C:\\Jobs\\\"quoted\" \xB4\xED\xCE\xF3"));
  values.emplace_back("Lines", sz("one\r\ntwo"));
  // The empty name is the key's default value, written as @ in the file.
  values.emplace_back("", sz("default"));
  values.emplace_back("Empty", sz(""));
  RegValue d;
  d.type = RegType::Dword;
  d.dword = 42;
  values.emplace_back("Count", d);
  d.dword = 0xFFFFFFFFu;
  values.emplace_back("Max", d);
  RegValue b;
  b.type = RegType::Binary;
  b.binary = {0x01, 0x02, 0x00, 0xFF};
  values.emplace_back("Blob", b);
  b.binary.clear();
  values.emplace_back("NoBytes", b);
  RegValue m;
  m.type = RegType::MultiSz;
  // The empty item in the middle must not be taken for the end of the list when it is read back.
  m.multi = {"first", "", "\xB4\xED"};
  values.emplace_back("List", m);
  m.multi.clear();
  values.emplace_back("NoList", m);

  for (const auto& [name, v] : values) ASSERT_TRUE(qb::regSetValue(RegRoot::CurrentUser, kKey, name, v)) << name;
  // Pass 0 reads what the writes left in the process; pass 1 runs after a reload and so reads what
  // the file holds.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [name, v] : values) {
      RegValue got;
      ASSERT_TRUE(qb::regGetValue(RegRoot::CurrentUser, kKey, name, got)) << name << " pass " << pass;
      expectsame(got, v);
    }
    qb::regReload();
  }

  const std::string text = readfile("user.reg");
  // rfind with position 0 can match at the start only, so this is a "begins with" test. The parent
  // key Software gets a section of its own although no value was set in it.
  EXPECT_EQ(text.rfind("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n", 0), 0u) << text;
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx]\n"), std::string::npos);
  EXPECT_NE(text.find("\"Text\"=\"C:\\\\Jobs\\\\\\\"quoted\\\" \xB4\xED\xCE\xF3\"\n"), std::string::npos);
  EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos);
  // 42 is 0x2a, written as eight lower-case hex digits.
  EXPECT_NE(text.find("\"Count\"=dword:0000002a\n"), std::string::npos);
  EXPECT_NE(text.find("\"Blob\"=hex:01,02,00,ff\n"), std::string::npos);
  // Read in bytes: 66 to 74 is "first" and 00 ends it, the next 00 is the empty item, b4 ed 00 is
  // the third item, and the last 00 closes the list.
  EXPECT_NE(text.find("\"List\"=hex(7):66,69,72,73,74,00,00,b4,ed,00,00\n"), std::string::npos);
  EXPECT_EQ(text.find("one\r"), std::string::npos);  // line breaks never written raw

  std::string s;
  uint32_t n = 0;
  EXPECT_TRUE(qb::regGetDword(RegRoot::CurrentUser, kKey, "count", n));
  EXPECT_EQ(n, 42u);
  EXPECT_FALSE(qb::regGetString(RegRoot::CurrentUser, kKey, "Count", s));  // another type
  EXPECT_FALSE(qb::regGetDword(RegRoot::CurrentUser, kKey, "Missing", n));
  EXPECT_TRUE(fs::exists(dir_ / "user.reg"));
  // Neither the writes to the other root nor the reloads create a file for LocalMachine.
  EXPECT_FALSE(fs::exists(dir_ / "system.reg"));
}

TEST_F(Registry, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Print", "PaperSize", "A4"));
  // Same key and value as above in another case, and with a trailing backslash: it must overwrite
  // A4 and not add a second entry.
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, "SOFTWARE\\plenor\\QUORBYX\\PRINT\\", "PAPERSIZE", "A3"));
  qb::regReload();
  std::string s;
  EXPECT_TRUE(qb::regGetString(RegRoot::CurrentUser, "software\\PLENOR\\quorbyx\\print", "papersize", s));
  EXPECT_EQ(s, "A3");
  EXPECT_EQ(qb::regValueNames(RegRoot::CurrentUser, kKey + std::string("\\print")),
            std::vector<std::string>{"PaperSize"});
  EXPECT_EQ(qb::regSubKeys(RegRoot::CurrentUser, "SOFTWARE\\PLENOR\\QUORBYX"), std::vector<std::string>{"Print"});
  // An empty path means the root itself, so this lists the top-level keys.
  EXPECT_EQ(qb::regSubKeys(RegRoot::CurrentUser, ""), std::vector<std::string>{"Software"});
  // ASCII folding only: a GBK trail byte is compared exactly.
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, kKey, "\xB0\x61", "x"));
  // The bytes 0x61 and 0x41 are 'a' and 'A' when they stand alone. Folding without regard to the
  // lead byte 0xB0 would merge two different characters and let this lookup succeed.
  EXPECT_FALSE(qb::regGetString(RegRoot::CurrentUser, kKey, "\xB0\x41", s));
}

TEST_F(Registry, DeletingValuesAndKeys) {
  ASSERT_TRUE(qb::regSetDword(RegRoot::CurrentUser, kKey + std::string("\\A\\B"), "x", 1));
  ASSERT_TRUE(qb::regSetDword(RegRoot::CurrentUser, kKey + std::string("\\A"), "y", 2));
  // AB begins with the same letters as A, so deleting A by a bare text prefix, without the
  // separator, would take it too.
  ASSERT_TRUE(qb::regSetDword(RegRoot::CurrentUser, kKey + std::string("\\AB"), "z", 3));
  EXPECT_TRUE(qb::regKeyExists(RegRoot::CurrentUser, kKey + std::string("\\a\\b")));
  EXPECT_TRUE(qb::regDeleteValue(RegRoot::CurrentUser, kKey + std::string("\\a"), "Y"));
  EXPECT_FALSE(qb::regDeleteValue(RegRoot::CurrentUser, kKey + std::string("\\a"), "Y"));
  EXPECT_TRUE(qb::regDeleteKey(RegRoot::CurrentUser, kKey + std::string("\\a")));
  EXPECT_FALSE(qb::regDeleteKey(RegRoot::CurrentUser, kKey + std::string("\\a")));
  // The root cannot be deleted.
  EXPECT_FALSE(qb::regDeleteKey(RegRoot::CurrentUser, ""));
  // The checks below must see the deletion in the file, not just in memory.
  qb::regReload();
  EXPECT_FALSE(qb::regKeyExists(RegRoot::CurrentUser, kKey + std::string("\\A\\B")));
  EXPECT_FALSE(qb::regKeyExists(RegRoot::CurrentUser, kKey + std::string("\\A")));
  EXPECT_TRUE(qb::regKeyExists(RegRoot::CurrentUser, kKey + std::string("\\AB")));  // a sibling, not a child
  EXPECT_TRUE(qb::regKeyExists(RegRoot::CurrentUser, kKey));
}

TEST_F(Registry, WritesAtomicallyAndKeepsRootsApart) {
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, kKey, "a", "1"));
  ASSERT_TRUE(qb::regSetDword(RegRoot::LocalMachine, "Software\\Plenor\\PlenorCad", "ShowRevision", 1));
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, kKey, "b", "2"));
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"system.reg", "user.reg"}));  // no temporary left
  EXPECT_NE(readfile("system.reg").find("[HKEY_LOCAL_MACHINE\\Software\\Plenor\\PlenorCad]"), std::string::npos);
  EXPECT_EQ(readfile("user.reg").find("PlenorCad"), std::string::npos);
  uint32_t n = 0;
  EXPECT_FALSE(qb::regGetDword(RegRoot::CurrentUser, "Software\\Plenor\\PlenorCad", "ShowRevision", n));
  EXPECT_EQ(qb::regFilePath(RegRoot::LocalMachine), (dir_ / "system.reg").string());
}

TEST_F(Registry, FailedWriteChangesNothing) {
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, kKey, "a", "1"));
  // A folder where the file should be: the rename fails.
  fs::remove(dir_ / "user.reg");
  fs::create_directory(dir_ / "user.reg");
  // An entry inside keeps the folder from being removed like an empty one.
  fs::create_directory(dir_ / "user.reg" / "x");
  EXPECT_FALSE(qb::regSetString(RegRoot::CurrentUser, kKey, "a", "2"));
  std::string s;
  // The file that held "1" is gone by now, so this answer comes from memory: the failed write must
  // not have put "2" there.
  EXPECT_TRUE(qb::regGetString(RegRoot::CurrentUser, kKey, "a", s));
  EXPECT_EQ(s, "1");
  size_t count = 0;
  for (const auto& e : fs::directory_iterator(dir_)) (void)e, ++count;
  EXPECT_EQ(count, 1u);  // only the folder: the temporary file was removed
  // Names a text file cannot hold are refused.
  fs::remove_all(dir_ / "user.reg");
  // The blocking folder is removed first, so the refusal comes from the name itself: its line
  // break would split the entry over two lines.
  EXPECT_FALSE(qb::regSetString(RegRoot::CurrentUser, kKey, "two\nlines", "x"));
  EXPECT_FALSE(qb::regSetValue(RegRoot::CurrentUser, kKey, "none", RegValue()));
}

TEST_F(Registry, DamagedLinesAreSkipped) {
  writefile("user.reg",
            "REGEDIT4\r\n"
            "\r\n"
            "\"Orphan\"=\"before any section\"\r\n"
            "[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx]\r\n"
            "\"Good\"=\"yes\"\r\n"
            "\"Unclosed=\"x\"\r\n"
            "\"BadDword\"=dword:xyz\r\n"
            "\"LongDword\"=dword:123456789\r\n"
            "\"BadHex\"=hex:0g,01\r\n"
            "\"TrailingComma\"=hex:01,\r\n"
            "\"Junk\"=\"a\" trailing\r\n"
            "garbage line\r\n"
            "; a comment\r\n"
            "\"Wrapped\"=hex:01,02,\\\r\n"
            "  03\r\n"
            "\"Count\"=dword:2A\r\n"
            "[HKEY_CLASSES_ROOT\\Other]\r\n"
            "\"Foreign\"=\"no\"\r\n"
            "[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx\r\n"
            "\"AfterBadHeader\"=\"no\"\r\n"
            "[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx]\r\n"
            "@=\"def\"\r\n"
            "\"Truncated\"=\"abc");
  // Good, Wrapped, Count and the default value remain, in file order. LongDword fails with nine
  // digits, TrailingComma for want of a byte after the comma, and AfterBadHeader because a broken
  // header must not leave its values to the section before it.
  EXPECT_EQ(qb::regValueNames(RegRoot::CurrentUser, kKey),
            (std::vector<std::string>{"Good", "Wrapped", "Count", ""}));
  RegValue v;
  ASSERT_TRUE(qb::regGetValue(RegRoot::CurrentUser, kKey, "wrapped", v));
  // The backslash at the line end joins the next line, and its leading spaces are ignored.
  EXPECT_EQ(v.binary, (std::vector<uint8_t>{1, 2, 3}));
  uint32_t n = 0;
  EXPECT_TRUE(qb::regGetDword(RegRoot::CurrentUser, kKey, "Count", n));
  EXPECT_EQ(n, 42u);
  // A section of a foreign root must not turn up as a key of CurrentUser.
  EXPECT_FALSE(qb::regKeyExists(RegRoot::CurrentUser, "Other"));

  // Binary garbage loads as an empty store.
  writefile("system.reg", std::string("\0\xFF\xFE[\n\"=\n@", 8));
  EXPECT_TRUE(qb::regValueNames(RegRoot::LocalMachine, "").empty());
}

TEST_F(Registry, RewriteKeepsLinesItDoesNotUnderstand) {
  // The first four lines are put in the Quorbyx section, the next two are a foreign section with
  // its value, and the last two a broken header with the value after it.
  const std::vector<std::string> damaged = {
      "\"Unclosed=\"x\"", "\"BadDword\"=dword:xyz", "garbage line", "; a comment",
      "[HKEY_CLASSES_ROOT\\Other]", "\"Foreign\"=\"no\"", "[HKEY_CURRENT_USER\\Broken",
      "\"AfterBadHeader\"=\"no\""};
  writefile("user.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx]\n\"Good\"=\"yes\"\n" +
                            damaged[0] + "\n" + damaged[1] + "\n" + damaged[2] + "\n" + damaged[3] + "\n" +
                            damaged[4] + "\n" + damaged[5] + "\n" + damaged[6] + "\n" + damaged[7] + "\n");
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, kKey, "New", "1"));
  const std::string after = readfile("user.reg");
  // The line breaks on both sides make sure the line is found whole and not as part of a longer
  // one.
  for (const std::string& line : damaged) EXPECT_NE(after.find("\n" + line + "\n"), std::string::npos) << line;
  // The damaged lines of the section stay in it; the new value and the good
  // one read back after a reload.
  EXPECT_LT(after.find("garbage line"), after.find("[HKEY_CLASSES_ROOT"));
  qb::regReload();
  std::string v;
  EXPECT_TRUE(qb::regGetString(RegRoot::CurrentUser, kKey, "Good", v));
  EXPECT_TRUE(qb::regGetString(RegRoot::CurrentUser, kKey, "New", v));
  // A second rewrite neither doubles nor moves them.
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, kKey, "New", "1"));
  // The store was reloaded from its own output and the same value set again, so the file must come
  // out byte for byte the same.
  EXPECT_EQ(readfile("user.reg"), after);
}

TEST_F(Registry, FileThatCannotBeReadIsNeverReplaced) {
  // A link that leads nowhere but to itself cannot be opened; only a missing
  // file reads as an empty store.
  fs::create_symlink("user.reg", dir_ / "user.reg");
  // Saving rewrites the whole file, so a store that could not read the old content has to refuse,
  // or that content would be lost.
  EXPECT_FALSE(qb::regSetString(RegRoot::CurrentUser, kKey, "a", "1"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "user.reg"));
  std::string v;
  EXPECT_FALSE(qb::regGetString(RegRoot::CurrentUser, kKey, "a", v));
  size_t count = 0;
  for (const auto& e : fs::directory_iterator(dir_)) (void)e, ++count;
  // The one entry is the link itself; no temporary file stays behind.
  EXPECT_EQ(count, 1u);
  // Once the file can be read the store works again.
  fs::remove(dir_ / "user.reg");
  EXPECT_TRUE(qb::regSetString(RegRoot::CurrentUser, kKey, "a", "1"));
}

TEST_F(Registry, FilesFollowTheEnvironment) {
  ::unsetenv("QUORBYX_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  qb::regSetSystemFolder((dir_ / "inst").string());
  // Without QUORBYX_REGISTRY_DIR the two roots part: CurrentUser goes to the quorbyx folder under
  // XDG_CONFIG_HOME, LocalMachine to the system folder.
  EXPECT_EQ(qb::regFilePath(RegRoot::CurrentUser), (dir_ / "quorbyx" / "user.reg").string());
  EXPECT_EQ(qb::regFilePath(RegRoot::LocalMachine), (dir_ / "inst" / "system.reg").string());
  ASSERT_TRUE(qb::regSetString(RegRoot::CurrentUser, kKey, "where", "xdg"));
  EXPECT_TRUE(fs::exists(dir_ / "quorbyx" / "user.reg"));  // folder made on the way
  // The system folder is state of the process, so emptying it also keeps it from reaching later
  // tests.
  qb::regSetSystemFolder("");
  EXPECT_FALSE(qb::regSetDword(RegRoot::LocalMachine, kKey, "n", 1));  // nowhere to keep it
  ::unsetenv("XDG_CONFIG_HOME");
}

// Readers keep what they read while the count stays; it must move whenever a
// read could answer differently, and only then.
TEST_F(Registry, ChangeCountMovesWithEveryChange) {
  const RegRoot cu = RegRoot::CurrentUser;
  ASSERT_TRUE(qb::regSetString(cu, kKey, "a", "1"));
  uint64_t c = qb::regChangeCount(cu);
  std::string v;
  EXPECT_TRUE(qb::regGetString(cu, kKey, "a", v));
  EXPECT_FALSE(qb::regGetString(cu, "Software\\Other", "a", v));
  // The failed lookup of Software\Other counts as a read too.
  EXPECT_EQ(qb::regChangeCount(cu), c);  // reads change nothing

  // Each write of this process, to a key read before or not.
  ASSERT_TRUE(qb::regSetString(cu, kKey, "a", "2"));
  // Asks for a greater count, not for a step of one; how far it moves is left open.
  EXPECT_GT(qb::regChangeCount(cu), c);
  c = qb::regChangeCount(cu);
  ASSERT_TRUE(qb::regSetString(cu, "Software\\Other", "a", "x"));
  EXPECT_GT(qb::regChangeCount(cu), c);
  EXPECT_TRUE(qb::regGetString(cu, "Software\\Other", "a", v));  // a key missing before is found now
  EXPECT_EQ(v, "x");
  c = qb::regChangeCount(cu);
  ASSERT_TRUE(qb::regDeleteKey(cu, "Software\\Other"));
  EXPECT_GT(qb::regChangeCount(cu), c);
  EXPECT_FALSE(qb::regGetString(cu, "Software\\Other", "a", v));
  c = qb::regChangeCount(cu);
  EXPECT_FALSE(qb::regDeleteValue(cu, kKey, "missing"));  // nothing changed
  EXPECT_EQ(qb::regChangeCount(cu), c);

  // The file changed by another program: seen at the re-read.
  writefile("user.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Plenor\\Quorbyx]\n\"a\"=\"3\"\n");
  qb::regReload();
  EXPECT_GT(qb::regChangeCount(cu), c);
  EXPECT_TRUE(qb::regGetString(cu, kKey, "a", v));
  EXPECT_EQ(v, "3");

  // Another file altogether, when the environment moves the store.
  c = qb::regChangeCount(cu);
  // Made inside dir_, so TearDown removes it with the rest.
  fs::create_directory(dir_ / "moved");
  ::setenv("QUORBYX_REGISTRY_DIR", (dir_ / "moved").c_str(), 1);
  // No regReload here: asking for the count is enough to notice that the store now lies elsewhere.
  EXPECT_GT(qb::regChangeCount(cu), c);
  EXPECT_FALSE(qb::regGetString(cu, kKey, "a", v));
  ::setenv("QUORBYX_REGISTRY_DIR", dir_.c_str(), 1);
  EXPECT_TRUE(qb::regGetString(cu, kKey, "a", v));
  EXPECT_EQ(v, "3");

  // A failed write leaves the count where it was.
  c = qb::regChangeCount(cu);
  EXPECT_FALSE(qb::regSetString(cu, kKey, "two\nlines", "x"));
  // A reader that kept "3" may go on using it, because the refused write touched nothing.
  EXPECT_EQ(qb::regChangeCount(cu), c);
}

}  // namespace
